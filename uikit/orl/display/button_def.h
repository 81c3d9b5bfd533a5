#pragma once
// A button's definition: its records of characters per state, read from DefineButton tags. Every
// movie also holds an empty one for scripts. Reading buttons belongs to the button loader.

#include "uikit/orl/character_def.h"

namespace Calyxa::Orl {

class ButtonDef : public CharacterDef {
 public:
  uint32_t GetResourceTypeCode() const override { return ResourceType_ButtonDef; }
  uint32_t GetCharacterKind() const override { return CharacterKind_Button; }
};

}  // namespace Calyxa::Orl
