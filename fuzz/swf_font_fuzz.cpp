// libFuzzer target of the UI kit's font readers. The first byte picks the tag the rest is read
// as: DefineFont (10), DefineFont2 (48), DefineFont3 (75), DefineFontInfo (13) or
// DefineFontInfo2 (62) after a DefineFont of two glyphs, DefineCompactedFont (1005), or
// DefineFont2 compacted while loading. Every glyph of the font is then asked its index, advance,
// bounds, kerning and outline, the character ranges are formatted, and the first glyphs are
// fitted and rasterized at 16 px.

#include "fuzz/swf_tag_fuzz.h"
#include "fuzz/type_check_cache.h"
#include "uikit/orl/font/font.h"
#include "uikit/orl/font/font_tag_readers.h"
#include "uikit/orl/movie_data_def.h"
#include "uikit/orl/shape/shape_data.h"
#include "uikit/orl/test_swf_font_writer.h"
#include "uikit/render/text/cell_rasterizer.h"
#include "uikit/render/text/font_hinting.h"
#include "uikit/render/text/glyph_fitter.h"
#include "uikit/render/text/packed_path_data.h"

#include <cstddef>
#include <cstdint>
#include <vector>

using namespace Calyxa;

namespace {

constexpr uint32_t kTagTypes[7] = {10, 48, 75, 13, 62, 1005, 48};

// Fits and rasterizes the glyph's outline at 16 px.
void Rasterize(const Orl::Font& font, uint32_t index, Render::GlyphFitter* fitter, Render::CellRasterizer* raster) {
  fitter->Clear();
  raster->Clear();
  const float scale = 16.0f / 1024.0f;
  if (const Orl::ShapeData* shape = font.GetGlyphShape(index)) {
    Orl::ShapePathState state;
    float start[2], c[4];
    uint32_t styles[3];
    while (shape->ReadPathInfo(&state, start, styles) != Orl::ShapeData::Path_End) {
      fitter->MoveTo(start[0], start[1]);
      for (int e; (e = shape->ReadEdge(&state, c)) != Orl::ShapeData::Edge_End;) {
        e == Orl::ShapeData::Edge_Line ? fitter->LineTo(c[0], c[1]) : fitter->LineTo(c[2], c[3]);
      }
      fitter->ClosePath();
    }
  }
  fitter->SetNominalSize(1024);
  fitter->FitGlyph(16, 0, font.LowerCaseTop > 0 ? font.LowerCaseTop : 0, font.CapitalTop > 0 ? font.CapitalTop : 0);
  for (size_t k = 0; k < fitter->GetContourCount(); ++k) {
    const uint32_t first = fitter->GetContourStart(k);
    for (uint32_t i = 0; i < fitter->GetContourCount(k); ++i) {
      const float x = float(fitter->FitX(fitter->GetPointX(first + i))) * scale;
      const float y = float(fitter->FitY(fitter->GetPointY(first + i))) * scale;
      i == 0 ? raster->MoveTo(x, y) : raster->LineTo(x, y);
    }
    raster->ClosePath();
  }
  if (!raster->SortCells()) return;
  const int32_t width = raster->GetMaxX() - raster->GetMinX() + 1;
  if (width > 4096) return;
  std::vector<uint8_t> row(static_cast<size_t>(width));
  for (int32_t y = 0; y <= raster->GetMaxY() - raster->GetMinY() && y < 4096; ++y) raster->RenderRow(y, row.data(), 1, 0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SwfTagFuzz::GetLoader();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Calyxa::Fuzz::ForgetCheckedTypes();
  if (size < 1 || size > (1u << 20)) return 0;
  const uint8_t selector = data[0] % 7;
  const uint32_t tagType = kTagTypes[selector];
  std::vector<Testing::SwfBytes> before;
  if (tagType == 13 || tagType == 62) {
    Testing::SwfGlyphRecords a(2), b(2);
    a.Rect(0, -700, 500, 0);
    b.Rect(0, -500, 400, 0);
    before.push_back(Testing::SwfDefineFontTag(1, {a.Finish(), b.Finish()}));
  }
  Loader* loader = SwfTagFuzz::GetLoader();
  if (selector == 6) {
    auto* params = new Orl::FontCompactorParams(256, true);
    loader->SetState(State_FontCompactorParams, params);
    params->Release();
  }
  Orl::MovieDefImpl* def =
      SwfTagFuzz::LoadTagMovie(before, Testing::SwfTag(tagType, Testing::SwfBytes(data + 1, data + size), true));
  loader->SetState(State_FontCompactorParams, nullptr);
  if (!def) return 0;
  const uint32_t id = tagType == 13 || tagType == 62 ? 1 : (size >= 3 ? uint32_t(data[1] | (data[2] << 8)) : 0);
  if (Orl::Font* font = def->GetDataDef()->FindFont(id)) {
    font->GetCharRanges();
    Render::CalcHintingHeights(font, nullptr);
    auto* sink = new Render::ShapeData;
    Render::GlyphFitter fitter;
    Render::CellRasterizer raster;
    const uint32_t count = font->GetGlyphShapeCount();
    // GetCharCode walks the code table: asked of the first glyphs only, the rest by position.
    for (uint32_t i = 0; i < count && i < 1024; ++i) {
      const int32_t code = i < 32 ? font->GetCharCode(i) : int32_t(i);
      if (code >= 0) font->GetGlyphIndex(uint16_t(code));
      font->GetAdvance(i);
      font->GetGlyphBounds(i);
      font->GetGlyphWidth(i);
      font->GetGlyphHeight(i);
      font->GetKerningAdjustment(uint16_t(code), uint16_t(i));
      font->DecodeGlyphShape(i, sink);
      if (i < 8) Rasterize(*font, i, &fitter, &raster);
    }
    sink->Release();
  }
  def->Release();
  return 0;
}
