#pragma once
// The fifth of the definitions every movie holds for scripts (type code 0x8600, kind 7): it shows
// nothing and refers to nothing.

#include "uikit/orl/character_def.h"

#include <cstdint>

namespace Calyxa::Orl {

class EmptyCharacterDef : public CharacterDef {
 public:
  uint32_t GetResourceTypeCode() const override { return ResourceType_EmptyDef; }
  uint32_t GetCharacterKind() const override { return CharacterKind_Empty; }

  // Its record as every movie holds it: no reference, two zero words and the byte 2.
  Resource* Reference = nullptr;
  uint32_t Word = 0;
  uint16_t Half = 0;
  uint8_t Byte = 2;
};

}  // namespace Calyxa::Orl
