#pragma once
// A text engine layout as the text mesh provider reads it: the layout's records turned one by
// one into the render side's (font records name a TextMeshFontSource made once per font, frame
// colours become the text's background, highlight backgrounds become rectangles, font handles
// are dropped), the text filter's blur and shadow as the glyph parameters, and the layout's
// view and clip rectangles.

#include "uikit/orl/text/text_layout.h"
#include "uikit/render/text/text_mesh_layout.h"

#include <cstddef>
#include <vector>

namespace Calyxa::Orl {

class Font;
class TextMeshFontSource;

class TextLayoutMeshSource final : public Render::TextMeshLayout {
 public:
  // Keeps a reference to the layout (which may be null: a text without records).
  explicit TextLayoutMeshSource(TextLayout* layout);
  ~TextLayoutMeshSource();
  TextLayoutMeshSource(const TextLayoutMeshSource&) = delete;
  TextLayoutMeshSource& operator=(const TextLayoutMeshSource&) = delete;

  TextLayout* GetLayout() const { return layout_; }

  bool ReadRecord(size_t* position, Render::TextMeshRecord* out) const override;
  const Render::TextMeshParams& GetParams() const override { return params_; }
  Render::RectF GetRect() const override;
  Render::RectF GetClipRect() const override;

  // The render side's font of an engine font, made on first use and kept with the source.
  TextMeshFontSource* GetFontSource(Font* font) const;

 private:
  TextLayout* layout_;
  Render::TextMeshParams params_;
  mutable std::vector<TextMeshFontSource*> fonts_;
};

// The glyph parameters of a text filter: blur and strength in sixteenths, the shadow's colour
// and offset (no shadow colour when the shadow is fully transparent), knockout as shadow only.
Render::TextMeshParams TextMeshParamsFromFilter(const TextFilterDesc& filter);

}  // namespace Calyxa::Orl
