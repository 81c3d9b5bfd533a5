#pragma once
// A movie's font: it answers the text engine, the glyph cache and the font manager which glyph
// a character maps to and what the glyph looks like. Metrics are in em units (1024 to the em);
// glyph index 0xFFFF is no glyph. This holds what binding a movie needs of a font: its name, its
// style flags, and whether it has glyphs; the glyph tables, metrics and the other font kinds
// come with the font tag readers.

#include "uikit/kernel/hash_table.h"
#include "uikit/kernel/array_buf.h"
#include "uikit/kernel/ref_count.h"

#include <cstdint>

namespace Calyxa::Orl {

class GlyphShapeData;

class Font : public RefCountBase {
 public:
  enum Flags : uint32_t {
    Flag_Italic = 0x0001,
    Flag_Bold = 0x0002,
    Flag_DeviceFont = 0x0010,
    Flag_NotResolved = 0x0040,  // a placeholder: the glyphs are to come from a font library
    Flag_CodePageAnsi = 0x0100,
    Flag_CodePageShiftJis = 0x0200,
    Flag_NoGlyphShapes = 0x1000,
    Flag_HasLayout = 0x2000,
    Flag_WideCodes = 0x4000,
    Flag_SmallText = 0x8000,
  };

  // Null or a zero-terminated name.
  virtual const char* GetName() const = 0;
  virtual uint32_t GetGlyphShapeCount() const { return 0; }
  virtual bool HasGlyphs() const { return true; }

  uint32_t GetFontFlags() const { return flags_; }
  void SetFontFlags(uint32_t flags) { flags_ = flags; }
  // The style and code-page bits under `mask` agree.
  bool MatchesStyle(const Font& other, uint32_t mask) const { return (flags_ & mask) == (other.flags_ & mask); }
  // Names compare without case; a font without a name matches no name.
  bool HasName(const char* name) const;

  float Ascent = 0, Descent = 0, Leading = 0;

 protected:
  ~Font() override = default;

  uint32_t flags_ = 0;
};

// Character codes hash by themselves.
struct FontCodeHash {
  uint64_t operator()(uint16_t code) const { return code; }
};

// A font read from DefineFont, DefineFont2 or DefineFont3 (or made empty, with a name, as the
// placeholder of a font to come from a font library): glyph shapes by glyph index and the table
// from character code to glyph index.
class FontData : public Font {
 public:
  FontData() = default;
  // Has layout (0x2000) besides `flags`; the name is copied to the font's heap.
  FontData(const char* name, uint32_t flags);

  const char* GetName() const override { return name_; }
  uint32_t GetGlyphShapeCount() const override { return uint32_t(glyphShapes_.GetSize()); }
  // The code table has an entry.
  bool HasGlyphs() const override { return codeTable_.GetSize() > 0; }
  // Appends the shape (counted; may be null) as the next glyph and maps the code to it.
  bool AddGlyph(uint16_t code, GlyphShapeData* shape);
  GlyphShapeData* GetGlyphShape(uint32_t index) const {
    return index < glyphShapes_.GetSize() ? glyphShapes_[index] : nullptr;
  }
  // The glyph index of the code, or -1.
  int32_t GetGlyphIndex(uint16_t code) const;

 protected:
  ~FontData() override;

 private:
  char* name_ = nullptr;
  ArrayBuf<GlyphShapeData*, ContainerHeap::Owner> glyphShapes_;
  mutable HashTable<uint16_t, uint16_t, FontCodeHash, std::equal_to<uint16_t>, ContainerHeap::Owner> codeTable_;
};

}  // namespace Calyxa::Orl
