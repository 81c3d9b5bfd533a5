#pragma once
// The abstract font of the movie layer (Orl::Font; its kinds FontData, CompactedFont and
// BoundFont are the movie layer's, uikit/orl/font): it answers the text engine, the glyph cache
// and the font manager which glyph a character maps to, the glyph's advance, bounds, kerning and
// outline. Metrics are in em units (1024 to the em); glyph index 0xFFFF is no glyph. Declared
// here, below the movie layer, because the glyph cache registers the fonts it draws from and
// measures their hinting heights.

#include "uikit/kernel/kit_string.h"
#include "uikit/kernel/ref_count.h"
#include "uikit/kernel/render_matrix.h"

#include <atomic>
#include <cstdint>

namespace Calyxa {
namespace Render {
class FontRegistry;
struct FontRegistryNode;
class ShapeData;
}  // namespace Render

namespace Orl {

using RectF = Render::RectF;

class GlyphShapeData;
class TextureGlyph;
class TextureGlyphData;

class Font : public RefCountBase {
 public:
  static constexpr uint32_t kNoGlyph = 0xFFFF;
  enum Flags : uint32_t {
    Flag_Italic = 0x0001,
    Flag_Bold = 0x0002,
    Flag_DeviceFont = 0x0010,
    Flag_NotResolved = 0x0040,  // a placeholder: the glyphs are to come from a font library
    Flag_TextMeshHint = 0x0080,
    Flag_CodePageAnsi = 0x0100,
    Flag_CodePageShiftJis = 0x0200,
    Flag_NoGlyphShapes = 0x1000,
    Flag_HasLayout = 0x2000,
    Flag_WideCodes = 0x4000,
    Flag_SmallText = 0x8000,
  };

  // Null or a zero-terminated name.
  virtual const char* GetName() const = 0;
  // The glyph of the code, or -1.
  virtual int32_t GetGlyphIndex(uint16_t code) const = 0;
  virtual float GetAdvance(uint32_t index) const = 0;
  virtual float GetKerningAdjustment(uint16_t code1, uint16_t code2) const = 0;
  virtual float GetGlyphWidth(uint32_t index) const = 0;
  virtual float GetGlyphHeight(uint32_t index) const = 0;
  // (left, top, right, bottom) in x1, y1, x2, y2; y grows downwards.
  virtual RectF GetGlyphBounds(uint32_t index) const = 0;
  virtual TextureGlyph* GetTextureGlyph(uint32_t index) const { return (void)index, nullptr; }
  virtual TextureGlyphData* GetTextureGlyphData() const { return nullptr; }
  virtual void SetTextureGlyphData(TextureGlyphData* data) { (void)data; }
  virtual float GetTextureGlyphHeight() const { return 0; }
  virtual GlyphShapeData* GetGlyphShape(uint32_t index) const { return (void)index, nullptr; }
  // The glyph's outline written into the sink's path data at the sink's write scale; false for a
  // font without packed outlines, an index past the glyphs, or a sink out of memory.
  virtual bool DecodeGlyphShape(uint32_t index, Render::ShapeData* sink) const { return (void)index, (void)sink, false; }
  // The code of the glyph, or -1.
  virtual int32_t GetCharCode(uint32_t index) const { return (void)index, -1; }
  virtual uint32_t GetGlyphShapeCount() const { return 0; }
  virtual bool HasGlyphs() const { return true; }
  virtual String GetCharRanges() const { return String(); }
  virtual float GetNominalGlyphWidth() const { return 512; }
  virtual float GetNominalGlyphHeight() const { return 1024; }

  uint32_t GetFontFlags() const { return flags_; }
  void SetFontFlags(uint32_t flags) { flags_ = flags; }
  // The style and code-page bits under `mask` agree.
  bool MatchesStyle(const Font& other, uint32_t mask) const { return (flags_ & mask) == (other.flags_ & mask); }
  // Names compare without case; a font without a name matches no name.
  bool HasName(const char* name) const;

  // The glyph cache's hold on this font: the registry (counted) and this font's node in it. The
  // registry pointer is taken over by an atomic exchange, so that of a font dying on one thread
  // and the cache clearing on another exactly one detaches the node.
  std::atomic<Render::FontRegistry*> CacheRegistry{nullptr};
  Render::FontRegistryNode* CacheNode = nullptr;
  void DetachFromGlyphCache();

  float Ascent = 0, Descent = 0, Leading = 0;
  // Hinting heights in em units above the baseline: 0 not measured yet, -1 none found.
  int16_t LowerCaseTop = 0, CapitalTop = 0;

 protected:
  ~Font() override { DetachFromGlyphCache(); }

  uint32_t flags_ = 0;
};

}  // namespace Orl
}  // namespace Calyxa
