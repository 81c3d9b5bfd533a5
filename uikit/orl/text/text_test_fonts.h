#pragma once
// Test support for the text tests: a font of box glyphs whose advances are known by hand, so that
// line breaks and layout positions can be worked out in the test. Glyph index = character code;
// 'i' and ' ' are 256 em units wide, 'W' 1024, every other character 512; each box spans its
// advance from the baseline up to 800 units (y down is positive, so -800 to 0).

#include "uikit/orl/font/font.h"
#include "uikit/orl/font/font_resource.h"
#include "uikit/orl/movie/font_handle.h"

namespace Calyxa::Testing {

class BoxFont : public Orl::Font {
 public:
  BoxFont() {
    Ascent = 800;
    Descent = 224;
  }
  static float AdvanceOf(uint32_t code) { return code == 'i' || code == ' ' ? 256.0f : code == 'W' ? 1024.0f : 512.0f; }
  const char* GetName() const override { return "Box"; }
  int32_t GetGlyphIndex(uint16_t code) const override { return code == 10 || code == 13 ? -1 : int32_t(code); }
  float GetAdvance(uint32_t index) const override { return AdvanceOf(index); }
  float GetKerningAdjustment(uint16_t, uint16_t) const override { return 0; }
  float GetGlyphWidth(uint32_t index) const override { return AdvanceOf(index); }
  float GetGlyphHeight(uint32_t) const override { return 800; }
  Render::RectF GetGlyphBounds(uint32_t index) const override { return Render::RectF{0, -800, AdvanceOf(index), 0}; }
};

// A font handle over a fresh box font (no manager, no source); the caller releases it.
inline Orl::FontHandle* MakeBoxFontHandle(uint32_t handleFlags = 0) {
  auto* font = new BoxFont;
  auto* resource = new Orl::FontResource(font, Orl::ResourceKey());
  font->Release();
  auto* handle = new Orl::FontHandle(nullptr, resource, "Box", handleFlags, nullptr);
  resource->Release();
  return handle;
}

}  // namespace Calyxa::Testing
