#pragma once
// The movie layer's font kinds: FontData (SWF glyph shapes in hashed tables), BoundFont (a font
// with a movie's own glyph textures) and, in compacted_font.h, CompactedFont and
// CompactedFontPaged (one packed byte block); the abstract Font they implement is in
// render/text/font.h.

#include "uikit/kernel/array_buf.h"
#include "uikit/kernel/hash_table.h"
#include "uikit/kernel/kit_string.h"
#include "uikit/render/text/font.h"

#include <cstdint>

namespace Calyxa {
namespace Render {
class ShapeData;
}  // namespace Render

namespace Orl {

class GlyphShapeData;
class ResourceBinding;
class TextureGlyph;
class TextureGlyphData;

// Inclusive runs of character codes, as fonts list them for the missing-glyph warning.
struct CodeRange {
  uint16_t Start, End;
};

// "0x20-0x7e, 0xa0, ...": touching or overlapping ranges (sorted by start) joined, at most five
// written, then " (truncated)".
String FormatCodeRanges(const CodeRange* ranges, size_t count);

// Character codes hash by themselves.
struct FontCodeHash {
  uint64_t operator()(uint16_t code) const { return code; }
};

// A kerning pair hashes its four bytes, code2's high byte first, down to code1's low byte.
struct KerningPair {
  uint16_t Code1, Code2;
  bool operator==(const KerningPair& o) const { return Code1 == o.Code1 && Code2 == o.Code2; }
};
struct KerningPairHash {
  uint64_t operator()(const KerningPair& p) const {
    uint64_t h = 5381;
    for (uint32_t b : {uint32_t(p.Code2 >> 8), uint32_t(p.Code2 & 0xFF), uint32_t(p.Code1 >> 8), uint32_t(p.Code1 & 0xFF)}) {
      h = h * 65599 + b;
    }
    return h;
  }
};

// Per glyph: the advance (em units) and the bounds in 1/20 em unit (all zero when unknown).
struct AdvanceRecord {
  float Advance = 0;
  int16_t XMin = 0, YMin = 0, Width = 0, Height = 0;
};

// A font read from DefineFont, DefineFont2 or DefineFont3 (or made empty, with a name, as the
// placeholder of a font to come from a font library).
class FontData : public Font {
 public:
  using CodeTable = HashTable<uint16_t, uint16_t, FontCodeHash, std::equal_to<uint16_t>, ContainerHeap::Owner>;
  using KerningTable = HashTable<KerningPair, float, KerningPairHash, std::equal_to<KerningPair>, ContainerHeap::Owner>;

  FontData() = default;
  // Has layout (0x2000) besides `flags`; the name is copied to the font's heap.
  FontData(const char* name, uint32_t flags);

  const char* GetName() const override { return name_; }
  int32_t GetGlyphIndex(uint16_t code) const override;
  float GetAdvance(uint32_t index) const override;
  float GetKerningAdjustment(uint16_t code1, uint16_t code2) const override;
  float GetGlyphWidth(uint32_t index) const override;
  float GetGlyphHeight(uint32_t index) const override;
  RectF GetGlyphBounds(uint32_t index) const override;
  TextureGlyph* GetTextureGlyph(uint32_t index) const override;
  TextureGlyphData* GetTextureGlyphData() const override { return textureData_; }
  void SetTextureGlyphData(TextureGlyphData* data) override;
  float GetTextureGlyphHeight() const override;
  GlyphShapeData* GetGlyphShape(uint32_t index) const override {
    return index < glyphShapes_.GetSize() ? glyphShapes_[index] : nullptr;
  }
  int32_t GetCharCode(uint32_t index) const override;
  uint32_t GetGlyphShapeCount() const override { return glyphCount_; }
  // The code table has an entry.
  bool HasGlyphs() const override { return codeTable_.GetSize() > 0; }
  String GetCharRanges() const override;

  // Appends the shape (counted; may be null) as the next glyph and maps the code to it.
  bool AddGlyph(uint16_t code, GlyphShapeData* shape);

  // For the tag readers.
  void SetName(char* name);  // takes a block of the font's heap (or null)
  char* TakeName();
  // Sizes the glyph shapes array (new entries null; shapes cut off are released).
  bool ResizeGlyphShapes(uint32_t count);
  // Stores the counted shape at the index (below the size), releasing what was there.
  void SetGlyphShape(uint32_t index, GlyphShapeData* shape);
  ArrayBuf<AdvanceRecord, ContainerHeap::Owner>& GetAdvanceTable() { return advances_; }
  const ArrayBuf<AdvanceRecord, ContainerHeap::Owner>& GetAdvanceTable() const { return advances_; }
  const CodeTable& GetCodeTable() const { return codeTable_; }
  // Empties the code table, with room for `capacity` codes.
  void ClearCodes(size_t capacity);
  KerningTable& GetKerningTable() { return kerning_; }
  // Of two glyphs with one code the later is found. It replaces the earlier entry rather than
  // chaining beside it: a tag of many equal codes would otherwise fill one chain, each insert
  // probing past all before it.
  bool AddCode(uint16_t code, uint16_t index);

 protected:
  ~FontData() override;

 private:
  // Stored shapes reach `index`, the new ones null; false when the heap refuses.
  bool StoreShapesUpTo(uint32_t index);

  char* name_ = nullptr;
  TextureGlyphData* textureData_ = nullptr;
  // The glyph count, and the shapes up to the last one set (a tag of a few bytes may declare
  // 65535 glyphs without outlines): the glyphs beyond have none.
  uint32_t glyphCount_ = 0;
  ArrayBuf<GlyphShapeData*, ContainerHeap::Owner> glyphShapes_;
  mutable CodeTable codeTable_;
  // The code table read backwards, so that asking a glyph's code does not walk every slot: the
  // code of each index, kNoCode for none, kManyCodes where several codes share the index (the
  // slot walk then decides, as it always did). Unused once an allocation for it failed.
  static constexpr int32_t kNoCode = -1, kManyCodes = -2;
  ArrayBuf<int32_t, ContainerHeap::Owner> charCodes_;
  bool charCodesLost_ = false;
  ArrayBuf<AdvanceRecord, ContainerHeap::Owner> advances_;
  mutable KerningTable kerning_;
};

// A movie's view of a shared font: every answer comes from the wrapped font except the glyph
// textures, which are this movie's own copy bound to its images.
class BoundFont : public Font {
 public:
  // Keeps a reference to `font`; copies and binds its texture glyph data through `binding`.
  BoundFont(Font* font, ResourceBinding* binding);

  Font* GetWrappedFont() const { return font_; }
  const char* GetName() const override { return font_->GetName(); }
  int32_t GetGlyphIndex(uint16_t code) const override { return font_->GetGlyphIndex(code); }
  float GetAdvance(uint32_t index) const override { return font_->GetAdvance(index); }
  float GetKerningAdjustment(uint16_t c1, uint16_t c2) const override { return font_->GetKerningAdjustment(c1, c2); }
  float GetGlyphWidth(uint32_t index) const override { return font_->GetGlyphWidth(index); }
  float GetGlyphHeight(uint32_t index) const override { return font_->GetGlyphHeight(index); }
  RectF GetGlyphBounds(uint32_t index) const override { return font_->GetGlyphBounds(index); }
  TextureGlyph* GetTextureGlyph(uint32_t index) const override;
  TextureGlyphData* GetTextureGlyphData() const override { return textureData_; }
  float GetTextureGlyphHeight() const override { return font_->GetTextureGlyphHeight(); }
  GlyphShapeData* GetGlyphShape(uint32_t index) const override { return font_->GetGlyphShape(index); }
  bool DecodeGlyphShape(uint32_t index, Render::ShapeData* sink) const override {
    return font_->DecodeGlyphShape(index, sink);
  }
  int32_t GetCharCode(uint32_t index) const override { return font_->GetCharCode(index); }
  uint32_t GetGlyphShapeCount() const override { return font_->GetGlyphShapeCount(); }
  bool HasGlyphs() const override { return font_->HasGlyphs(); }
  String GetCharRanges() const override { return font_->GetCharRanges(); }
  float GetNominalGlyphWidth() const override { return font_->GetNominalGlyphWidth(); }
  float GetNominalGlyphHeight() const override { return font_->GetNominalGlyphHeight(); }

 protected:
  ~BoundFont() override;

 private:
  Font* font_;
  TextureGlyphData* textureData_ = nullptr;
};

}  // namespace Orl
}  // namespace Calyxa
