#pragma once
// Compacted fonts: one self-contained little-endian byte block per font holding the name, the
// metrics, every glyph outline in a packed edge encoding, a glyph table sorted by character code
// and a sorted kerning table. Lookups are binary searches on the block; outlines are decoded on
// demand. CompactedFont keeps the block of a DefineCompactedFont tag in one buffer;
// CompactedFontPaged keeps a block compacted at load time in 4096-byte pages.
//
// Block: name and NUL; u16 flags, u16 nominal size n, s16 ascent, descent, leading, u32 glyph
// count, u32 glyph data size; glyph data; glyph table (u16 code, s16 advance, u32 outline offset);
// varint2 kerning count; kerning table (u16 code1, u16 code2, s16 adjustment). Coordinates are in
// units of n to the em; every metric a font returns is value x 1024 / n.
//
// The block comes from the movie: every offset and count is checked against the block, edge
// references must name an inline edge list, and a block with n = 0 has no glyphs.

#include "uikit/kernel/array_buf.h"
#include "uikit/orl/font/font.h"

#include <cstdint>

namespace Calyxa::Orl {

class MovieLoadTask;
struct TagInfo;

// Where a view fetches its bytes; bytes past the end read as 0.
class CompactedFontBytes {
 public:
  virtual uint32_t GetSize() const = 0;
  // Copies count bytes from pos; bytes past the end are zero. False when any was past the end.
  virtual bool Read(uint32_t pos, uint8_t* out, uint32_t count) const = 0;

 protected:
  ~CompactedFontBytes() = default;
};

// One glyph outline being walked.
struct CompactedGlyphReader {
  int32_t XMin = 0, YMin = 0, XMax = 0, YMax = 0;
  uint32_t PathCount = 0;
  uint32_t Pos = 0;  // the next path record
};

// One path of a glyph: its start and where its edges are.
struct CompactedPath {
  int32_t X = 0, Y = 0;
  uint32_t EdgeCount = 0;
  uint32_t EdgePos = 0;
  bool Inline = true;
};

// One decoded edge, relative: a line (Dx, Dy), or a curve with the control point at (Cx, Cy) from
// the current point and the anchor at (Ax, Ay) from the control point.
struct CompactedEdge {
  bool Curve = false;
  int32_t Cx = 0, Cy = 0, Ax = 0, Ay = 0;
};

class CompactedFontView {
 public:
  explicit CompactedFontView(const CompactedFontBytes* bytes) : bytes_(bytes) {}

  // Parses the header from `start`; the size of the block, or 0 when fewer than 15 bytes follow
  // `start` (nothing is read then).
  uint32_t ReadHeader(uint32_t start);
  // Binary search on the code; -1 when absent.
  int32_t FindGlyph(uint16_t code) const;
  // The adjustment of the pair in font units, 0 when absent.
  int32_t GetKerning(uint16_t code1, uint16_t code2) const;
  // The glyph record; false past the count.
  bool GetGlyphRecord(uint32_t index, uint16_t* code, int16_t* advance, uint32_t* outline) const;
  bool ReadGlyphHeader(uint32_t index, CompactedGlyphReader* reader) const;
  // The next path of the reader; false when none is left or the record is out of the block.
  bool ReadPath(CompactedGlyphReader* reader, CompactedPath* path) const;
  // The edge at *pos, which moves past it; false when it lies out of the block.
  bool ReadEdge(uint32_t* pos, CompactedEdge* edge) const;

  const char* GetName() const { return name_.GetSize() ? reinterpret_cast<const char*>(name_.GetData()) : ""; }
  uint32_t GetFlags() const { return flags_; }
  uint32_t GetNominalSize() const { return nominalSize_; }
  uint32_t GetGlyphCount() const { return glyphCount_; }
  uint32_t GetKerningCount() const { return kerningCount_; }
  float Ascent = 0, Descent = 0, Leading = 0;  // font units

 private:
  uint32_t U16(uint32_t pos) const;
  uint32_t U32(uint32_t pos) const;
  int32_t SVar15(uint32_t* pos) const;
  uint32_t UVar15(uint32_t* pos) const;
  uint32_t VarInt2(uint32_t* pos) const;

  const CompactedFontBytes* bytes_;
  uint32_t glyphCount_ = 0, glyphTable_ = 0, kerningCount_ = 0, kerningTable_ = 0;
  uint32_t dataStart_ = 0, dataEnd_ = 0;  // the glyph data, where outlines may lie
  ArrayBuf<uint8_t> name_;
  uint32_t flags_ = 0;
  uint32_t nominalSize_ = 0;
};

// The Font operations over a view, shared by both kinds.
class CompactedFontBase : public Font, protected CompactedFontBytes {
 public:
  const char* GetName() const override { return view_.GetName(); }
  int32_t GetGlyphIndex(uint16_t code) const override { return view_.FindGlyph(code); }
  float GetAdvance(uint32_t index) const override;
  float GetKerningAdjustment(uint16_t code1, uint16_t code2) const override;
  float GetGlyphWidth(uint32_t index) const override;
  float GetGlyphHeight(uint32_t index) const override;
  RectF GetGlyphBounds(uint32_t index) const override;
  bool DecodeGlyphShape(uint32_t index, Render::ShapeData* sink) const override;
  int32_t GetCharCode(uint32_t index) const override;
  uint32_t GetGlyphShapeCount() const override { return view_.GetGlyphCount(); }
  bool HasGlyphs() const override { return GetGlyphShapeCount() != 0; }
  String GetCharRanges() const override;

  const CompactedFontView& GetView() const { return view_; }
  // After the block is complete: the view reads its header. The block's size, or 0.
  uint32_t ReadHeader() { return view_.ReadHeader(0); }

 protected:
  CompactedFontBase() : view_(this) {}
  bool IsDefaultIndex(uint32_t index) const { return index == kNoGlyph || index >= view_.GetGlyphCount(); }
  float Scale() const { return 1024.0f / float(view_.GetNominalSize()); }

  CompactedFontView view_;
};

// DefineCompactedFont: the block in one buffer.
class CompactedFont : public CompactedFontBase {
 public:
  CompactedFont() = default;
  // The block, for the reader and tests; ReadHeader afterwards.
  ArrayBuf<uint8_t>& GetBuffer() { return data_; }

 protected:
  uint32_t GetSize() const override { return uint32_t(data_.GetSize()); }
  bool Read(uint32_t pos, uint8_t* out, uint32_t count) const override;

 private:
  ArrayBuf<uint8_t> data_;
};

// Compacted while loading DefineFont2/3: the block in 4096-byte pages.
class CompactedFontPaged : public CompactedFontBase {
 public:
  static constexpr uint32_t kPageSize = 4096;

  CompactedFontPaged() = default;
  uint32_t GetGlyphShapeCount() const override { return TagGlyphCount; }
  // Appends bytes at the end of the block; false when memory is short.
  bool Append(const uint8_t* data, uint32_t count);
  uint32_t TagGlyphCount = 0;

 protected:
  ~CompactedFontPaged() override;
  uint32_t GetSize() const override { return size_; }
  bool Read(uint32_t pos, uint8_t* out, uint32_t count) const override;

 private:
  ArrayBuf<uint8_t*> pages_;
  uint32_t size_ = 0;
};

// The DefineCompactedFont (1005) reader: the block after the font id.
void ReadDefineCompactedFont(CompactedFont* font, MovieLoadTask* task, const TagInfo& info);

}  // namespace Calyxa::Orl
