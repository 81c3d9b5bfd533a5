#pragma once
// A text field's definition: what one DefineEditText tag says about a text field. Every movie
// also holds one with the defaults for text fields that no tag describes. Reading the tag belongs
// to the text loaders.

#include "uikit/kernel/kit_string.h"
#include "uikit/orl/character_def.h"
#include "uikit/orl/resource_handle.h"

#include <cstdint>

namespace Calyxa::Orl {

class EditTextChar : public CharacterDef {
 public:
  enum Flags : uint16_t {
    WordWrap = 0x0001,
    Multiline = 0x0002,
    Password = 0x0004,
    ReadOnly = 0x0008,
    AutoSize = 0x0010,
    Selectable = 0x0020,
    Border = 0x0040,
    Html = 0x0080,
    UseDeviceFont = 0x0100,
    HasLayout = 0x0200,
    AdvancedAA = 0x0400,
    DefaultDefinition = 0x0800,
    WasStatic = 0x1000,
  };

  uint32_t GetResourceTypeCode() const override { return ResourceType_EditTextDef; }
  uint32_t GetCharacterKind() const override { return CharacterKind_TextField; }

  // The defaults of text fields that no tag describes: 12-point black text, read-only and
  // selectable, in device fonts with advanced anti-aliasing.
  void SetBuiltInDefaults() {
    TextHeight = 240;
    Color = 0xFF000000u;
    TextFlags |= ReadOnly | Selectable | UseDeviceFont | AdvancedAA | DefaultDefinition;
  }

  ResourceHandle Font;
  uint32_t FontId = 0;
  String FontClass;
  RectF TextRect;
  float TextHeight = 1.0f;
  uint32_t Color = 0xFF000000u;
  int32_t MaxLength = 0;
  float LeftMargin = 0, RightMargin = 0, Indent = 0, Leading = 0;
  String InitialText;
  String VariableName;
  uint16_t TextFlags = 0;
  uint32_t Alignment = 0;
};

}  // namespace Calyxa::Orl
