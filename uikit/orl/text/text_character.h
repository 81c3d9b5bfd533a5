#pragma once
// A static text's definition: the runs of positioned glyphs that one DefineText or DefineText2
// tag gives, kept exactly as the tag has them (glyph indices, advances, fonts, colours, heights,
// positions). Every static text placed from the character shares it; the display object turns
// the runs into the text engine's lines.

#include "uikit/kernel/array_buf.h"
#include "uikit/orl/character_def.h"
#include "uikit/orl/resource_handle.h"

#include <cstdint>

namespace Calyxa::Orl {

struct GlyphEntry {
  uint32_t Index = 0xFFFFFFFFu;  // as read; a new, unread entry holds -1
  float Advance = 0;             // twips
};

// One glyph run, on the heap of the definition that owns it.
struct TextRecord : public HeapObject {
  ArrayBuf<GlyphEntry, ContainerHeap::Owner> Glyphs;
  ResourceHandle RunFont;
  uint32_t Color = 0xFF000000u;  // ARGB
  float X = 0, Y = 0;            // the first glyph's baseline origin, twips
  float TextHeight = 1.0f;       // twips
  uint16_t FontId = 0;
};

class TextCharacter : public CharacterDef {
 public:
  enum Flags : uint8_t {
    AdvancedAA = 0x01,      // a CSMTextSettings tag named this character
    ImportsChecked = 0x02,  // the imported-font warning was looked for
  };

  TextCharacter() { Matrix.SetIdentity(); }
  ~TextCharacter() override {
    for (size_t i = 0; i < Records.GetSize(); ++i) delete Records[i];
    Records.Clear();
  }

  uint32_t GetResourceTypeCode() const override { return ResourceType_TextDef; }
  uint32_t GetCharacterKind() const override { return CharacterKind_StaticText; }
  // Edges count as inside.
  bool DefPointTestLocal(float x, float y, bool testShape) const override {
    (void)testShape;
    return TextRect.x1 <= x && x <= TextRect.x2 && TextRect.y1 <= y && y <= TextRect.y2;
  }
  RectF GetBoundsLocal(float morphRatio = 0) const override { return (void)morphRatio, TextRect; }

  // The new record, appended; null when the heap refuses.
  TextRecord* AddRecord(MemoryHeap* heap) {
    auto* record = new (heap) TextRecord;
    if (!record) return nullptr;
    if (!Records.PushBack(record)) {
      delete record;
      return nullptr;
    }
    return record;
  }

  RectF TextRect;
  Render::Matrix2x4 Matrix;
  ArrayBuf<TextRecord*, ContainerHeap::Owner> Records;
  uint8_t TextFlags = 0;
};

}  // namespace Calyxa::Orl
