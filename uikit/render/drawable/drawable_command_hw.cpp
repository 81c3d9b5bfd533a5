// The GPU bodies of the drawable-image commands, run on the render thread with the target's
// render target bound. Commands with a source draw through the HAL's drawable operations into
// a temporary target of the destination rectangle's size (their results depend on the
// destination, which must not be sampled while it is drawn into) and copy the result back.

#include "uikit/render/drawable/drawable_command.h"

#include "uikit/render/context/filter_set.h"
#include "uikit/render/drawable/drawable_image.h"
#include "uikit/render/hal/hal.h"
#include "uikit/render/hal/matrix_state.h"
#include "uikit/render/hal/queue_items.h"
#include "uikit/render/hal/render_buffer_manager.h"
#include "uikit/render/image/texture.h"

#include <algorithm>
#include <cmath>

namespace Calyxa::Render {

namespace {

// The blend mode that writes the drawn colour and alpha as they are.
constexpr uint32_t kOverwrite = 16;

// The unit square onto the pixel rectangle of a target of w x h, in device coordinates.
Matrix2x4 PlaceInTarget(const Rect& r, uint32_t w, uint32_t h) {
  const float fw = float(std::max<uint32_t>(w, 1)), fh = float(std::max<uint32_t>(h, 1));
  Matrix2x4 m;
  m.SetIdentity();
  m.M[0][0] = 2.0f * float(int64_t(r.x2) - r.x1) / fw;
  m.M[0][3] = 2.0f * float(r.x1) / fw - 1.0f;
  m.M[1][1] = -2.0f * float(int64_t(r.y2) - r.y1) / fh;
  m.M[1][3] = 1.0f - 2.0f * float(r.y1) / fh;
  return m;
}

// The unit square onto w x h texels of the texture from (x, y).
Matrix2x4 TexelsOf(const Texture* t, int32_t x, int32_t y, int32_t w, int32_t h) {
  const float tw = float(std::max<uint32_t>(t->GetWidth(), 1)), th = float(std::max<uint32_t>(t->GetHeight(), 1));
  Matrix2x4 m;
  m.SetIdentity();
  m.M[0][0] = float(w) / tw;
  m.M[1][1] = float(h) / th;
  m.M[0][3] = float(x) / tw;
  m.M[1][3] = float(y) / th;
  return m;
}

const Matrix2x4& FullTarget(HAL* hal) { return hal->GetMatrixState()->GetNormalizedDeviceMatrix(); }

// Channel selectors (1, 2, 4, 8) to their row in the HAL's colour matrices (red 0 ... alpha 3).
int32_t ChannelIndex(int32_t selector) {
  switch (selector) {
    case 1: return 0;
    case 2: return 1;
    case 4: return 2;
    case 8: return 3;
    default: return -1;
  }
}

// The unit square onto a pixel rectangle.
Matrix2x4 UnitTo(float x1, float y1, float x2, float y2) {
  Matrix2x4 m;
  m.SetIdentity();
  m.M[0][0] = x2 - x1, m.M[0][3] = x1;
  m.M[1][1] = y2 - y1, m.M[1][3] = y1;
  return m;
}

// `texels` of `texture` (straight colours, or premultiplied ones) drawn at pixel rectangle `dest`
// of the bound target through a layer of `filter` over the pixel rectangle `layer`, the layer's
// result replacing the target's pixels (premultiplied, as the HAL's layers hold them).
void DrawThroughFilter(HAL* hal, Filter* filter, const RectF& layer, Texture* texture, bool premultiplied, const Rect& dest,
                       const Matrix2x4& texels) {
  auto* set = new FilterSet(filter);
  auto* filters = set ? new FilterPrimitive(set) : nullptr;
  auto* blend = new BlendPrimitive(kOverwrite);
  const Matrix2x4 bounds = UnitTo(layer.x1, layer.y1, layer.x2, layer.y2);
  if (filters && blend && filters->InsertMatrix(0, hal->GetMatrixPool()->CreateMatrix2D(bounds)) &&
      blend->InsertMatrix(0, hal->GetMatrixPool()->CreateMatrix2D(bounds))) {
    hal->PushBlendMode(blend);
    hal->PushFilters(filters);
    Matrix2x4 place;
    place.SetToProduct(UnitTo(float(dest.x1), float(dest.y1), float(dest.x2), float(dest.y2)), hal->GetMatrixState()->Combined2D);
    // Straight pixels drawn over the cleared layer come out premultiplied.
    if (premultiplied) {
      hal->applyBlendMode(kOverwrite, true, true);
    } else {
      hal->applyBlendMode(1, false, false);
    }
    hal->DrawableCopyback(texture, place, texels);
    hal->PopFilters();
    hal->PopBlendMode();
  }
  if (filters) filters->Release();
  if (blend) blend->Release();
  if (set) set->Release();
}

}  // namespace

void DICreateRenderTarget::ExecuteHW(HAL* hal) {
  if (image_) image_->EnsureRenderTarget(hal, hal->GetTextureManager());
}

void DIClear::ExecuteHW(HAL* hal) {
  const ImageSize s = image_->GetSize();
  hal->applyBlendMode(kOverwrite, true, true);
  hal->ClearSolidRectangle(RectI{-1, -1, int32_t(s.Width) + 1, int32_t(s.Height) + 1}, color_, false);
  hal->applyBlendMode(0, false, false);
}

void DIFillRect::ExecuteHW(HAL* hal) {
  const ImageSize s = image_->GetSize();
  const RectI r{std::max(rect_.x1, 0), std::max(rect_.y1, 0), int32_t(std::min<int64_t>(rect_.x2, s.Width)),
                int32_t(std::min<int64_t>(rect_.y2, s.Height))};
  if (r.x2 <= r.x1 || r.y2 <= r.y1) return;
  hal->applyBlendMode(kOverwrite, true, true);
  hal->ClearSolidRectangle(r, image_->IsTransparent() ? color_ : color_ | 0xFF000000u, false);
  hal->applyBlendMode(0, false, false);
}

void DIApplyFilter::DrawFilterHW(HAL* hal) {
  TextureManager* manager = hal->GetTextureManager();
  SourceClip clip;
  if (!filter_ || !manager || !hal->GetMatrixState() || !ClipRects(&clip)) return;
  Texture* texture = source_->GetSourceTexture(manager);
  if (!texture) return;
  // The source part that lands in the image, and the area the filter reaches around it (in
  // twips, as the filters count, widened by half a pixel and rounded out to whole pixels).
  const Rect& d = clip.Dest;
  RectF reach{float(d.x1) * 20.0f, float(d.y1) * 20.0f, float(d.x2) * 20.0f, float(d.y2) * 20.0f};
  filter_->ExpandBounds(&reach);
  const float l = std::floor((reach.x1 - 10.0f) / 20.0f), t = std::floor((reach.y1 - 10.0f) / 20.0f);
  const float r = std::ceil((reach.x2 + 10.0f) / 20.0f), b = std::ceil((reach.y2 + 10.0f) / 20.0f);
  if (!(r > l && b > t)) return;
  DrawThroughFilter(hal, filter_, RectF{l, t, r, b}, texture, false, d, TexelsOf(texture, d.x1 - clip.OffsetX, d.y1 - clip.OffsetY, d.x2 - d.x1, d.y2 - d.y1));
  // The layer's result replaced the pixels premultiplied; a transparent image keeps straight
  // colours. An opaque one keeps what the layer gave, its colours already weighed by alpha 1.
  const ImageSize size = image_->GetSize();
  const Rect area{int32_t(std::max(l, 0.0f)), int32_t(std::max(t, 0.0f)), int32_t(std::min(r, float(size.Width))),
                  int32_t(std::min(b, float(size.Height)))};
  if (image_->IsTransparent() && area.x2 > area.x1 && area.y2 > area.y1) StraightenHW(hal, area);
}

void DIApplyFilter::StraightenHW(HAL* hal, const Rect& area) {
  TextureManager* manager = hal->GetTextureManager();
  Texture* image = image_->GetTexture(manager);
  const int32_t w = area.x2 - area.x1, h = area.y2 - area.y1;
  const ImageSize size = image_->GetSize();
  if (!image) return;
  // The premultiplied area kept aside: its alpha is the result's.
  RenderTarget* premultiplied = hal->CreateTempRenderTarget(w, h, false);
  RenderTarget* result = premultiplied ? hal->CreateTempRenderTarget(w, h, false) : nullptr;
  auto* divide = result ? new Filter(Filter::Type_ColorMatrix) : nullptr;
  if (!divide || !hal->PushRenderTarget(premultiplied, HAL::Push_NoClear | HAL::Push_TargetViewport, RectI{0, 0, w, h}, 0)) {
    if (divide) divide->Release();
    if (result) result->Release();
    if (premultiplied) premultiplied->Release();
    return;
  }
  hal->applyBlendMode(kOverwrite, true, true);
  hal->DrawableCopyback(image, FullTarget(hal), TexelsOf(image, area.x1, area.y1, w, h));
  hal->PopRenderTarget(0);
  // The colour matrix layer divides the colours by their alpha: the identity on them, alpha 1
  // so that nothing weighs them again.
  divide->ColorMatrix[15] = 0.0f;
  divide->ColorMatrix[19] = 1.0f;
  Texture* kept = premultiplied->GetTexture();
  DrawThroughFilter(hal, divide, RectF{float(area.x1), float(area.y1), float(area.x2), float(area.y2)}, kept, true, area,
                    TexelsOf(kept, 0, 0, w, h));
  divide->Release();
  // The straight colours with the kept alpha, written back over the area.
  if (hal->PushRenderTarget(result, HAL::Push_NoClear | HAL::Push_TargetViewport, RectI{0, 0, w, h}, 0)) {
    Texture* textures[2] = {image, kept};
    const Matrix2x4 matrices[2] = {TexelsOf(image, area.x1, area.y1, w, h), TexelsOf(kept, 0, 0, w, h)};
    float values[32] = {};
    for (int k = 0; k < 3; ++k) values[k * 5] = 1.0f;
    values[16 + 15] = 1.0f;
    hal->applyBlendMode(kOverwrite, true, true);
    hal->DrawableMerge(textures, matrices, values);
    hal->PopRenderTarget(0);
    hal->applyBlendMode(kOverwrite, true, true);
    hal->DrawableCopyback(result->GetTexture(), PlaceInTarget(area, size.Width, size.Height), TexelsOf(result->GetTexture(), 0, 0, w, h));
  }
  hal->applyBlendMode(0, false, false);
  result->Release();
  premultiplied->Release();
}

// Commands with a source

uint32_t DICommandWithSource::GetSourceTextures(TextureManager* manager, const SourceClip& clip, Texture** textures,
                                                int32_t* origins) const {
  textures[0] = source_ ? source_->GetSourceTexture(manager) : nullptr;
  origins[0] = clip.Dest.x1 - clip.OffsetX;
  origins[1] = clip.Dest.y1 - clip.OffsetY;
  return textures[0] ? 1 : 0;
}

uint32_t DICommandWithSource::GetImageAndSourceTextures(TextureManager* manager, const SourceClip& clip,
                                                        Texture** textures, int32_t* origins) const {
  textures[0] = image_->GetTexture(manager);
  origins[0] = clip.Dest.x1;
  origins[1] = clip.Dest.y1;
  textures[1] = source_->GetSourceTexture(manager);
  origins[2] = clip.Dest.x1 - clip.OffsetX;
  origins[3] = clip.Dest.y1 - clip.OffsetY;
  return textures[0] && textures[1] ? 2 : 0;
}

void DICommandWithSource::ExecuteSourceHW(HAL* hal) {
  TextureManager* manager = hal->GetTextureManager();
  SourceClip clip;
  if (!manager || !hal->GetMatrixState() || !ClipRects(&clip)) return;
  const int32_t w = clip.Dest.x2 - clip.Dest.x1, h = clip.Dest.y2 - clip.Dest.y1;
  if (w <= 0 || h <= 0) return;
  Texture* textures[3] = {};
  int32_t origins[6] = {};
  const uint32_t n = GetSourceTextures(manager, clip, textures, origins);
  if (!n) return;
  Matrix2x4 matrices[3];
  for (uint32_t i = 0; i < n; ++i) matrices[i] = TexelsOf(textures[i], origins[2 * i], origins[2 * i + 1], w, h);

  RenderTarget* result = hal->CreateTempRenderTarget(w, h, false);
  if (!result) return;
  if (!hal->PushRenderTarget(result, HAL::Push_NoClear | HAL::Push_TargetViewport, RectI{0, 0, w, h}, 0)) {
    result->Release();
    return;
  }
  hal->applyBlendMode(kOverwrite, true, true);
  DrawHW(hal, textures, matrices);
  hal->PopRenderTarget(0);

  // An opaque image keeps alpha 255 whatever the operation gave.
  if (!image_->IsTransparent()) {
    RenderTarget* opaque = hal->CreateTempRenderTarget(w, h, false);
    if (opaque && hal->PushRenderTarget(opaque, HAL::Push_NoClear | HAL::Push_TargetViewport, RectI{0, 0, w, h}, 0)) {
      Cxform solid;
      solid.M[Cxform::Mult][3] = 0.0f;
      solid.M[Cxform::Add][3] = 1.0f;
      hal->applyBlendMode(kOverwrite, true, true);
      hal->DrawableCxform(result->GetTexture(), TexelsOf(result->GetTexture(), 0, 0, w, h), solid);
      hal->PopRenderTarget(0);
      result->Release();
      result = opaque;
    } else if (opaque) {
      opaque->Release();
    }
  }

  const ImageSize size = image_->GetSize();
  hal->applyBlendMode(kOverwrite, true, true);
  hal->DrawableCopyback(result->GetTexture(), PlaceInTarget(clip.Dest, size.Width, size.Height), TexelsOf(result->GetTexture(), 0, 0, w, h));
  hal->applyBlendMode(0, false, false);
  result->Release();
}

uint32_t DICopyChannel::GetSourceTextures(TextureManager* manager, const SourceClip& clip, Texture** textures, int32_t* origins) const {
  return GetImageAndSourceTextures(manager, clip, textures, origins);
}

void DICopyChannel::DrawHW(HAL* hal, Texture* const* textures, const Matrix2x4* textureMatrices) {
  const int32_t from = ChannelIndex(sourceChannel_), to = ChannelIndex(destChannel_);
  if (from < 0 || to < 0) return;
  // The destination with the written channel cleared, plus the source channel moved into it.
  float values[32] = {};
  for (int k = 0; k < 4; ++k) values[k * 5] = k == to ? 0.0f : 1.0f;
  values[16 + to * 4 + from] = 1.0f;
  hal->DrawableCopyChannel(textures, textureMatrices, values);
}

uint32_t DIMerge::GetSourceTextures(TextureManager* manager, const SourceClip& clip, Texture** textures, int32_t* origins) const {
  return GetImageAndSourceTextures(manager, clip, textures, origins);
}

void DIMerge::DrawHW(HAL* hal, Texture* const* textures, const Matrix2x4* textureMatrices) {
  // Each channel moves from the destination towards the source by its multiplier / 256.
  float values[32] = {};
  for (int k = 0; k < 4; ++k) {
    const float f = float(std::clamp(multipliers_[k], 0, 256)) / 256.0f;
    values[k * 5] = 1.0f - f;
    values[16 + k * 5] = f;
  }
  hal->DrawableMerge(textures, textureMatrices, values);
}

uint32_t DICopyPixels::GetSourceTextures(TextureManager* manager, const SourceClip& clip, Texture** textures, int32_t* origins) const {
  if (GetImageAndSourceTextures(manager, clip, textures, origins) == 0) return 0;
  if (!alpha_) return 2;
  textures[2] = alpha_->GetSourceTexture(manager);
  origins[4] = int32_t(int64_t(origins[2]) - rect_.x1 + alphaX_);
  origins[5] = int32_t(int64_t(origins[3]) - rect_.y1 + alphaY_);
  return textures[2] ? 3 : 0;
}

void DICopyPixels::DrawHW(HAL* hal, Texture* const* textures, const Matrix2x4* textureMatrices) {
  // An opaque target takes the colour moved towards the source by the source's alpha; a
  // transparent one composes alphas when asked to merge them.
  const bool transparent = image_->IsTransparent();
  hal->DrawableCopyPixels(textures, textureMatrices, alpha_ ? 3 : 2, FullTarget(hal), 0, transparent ? mergeAlpha_ : true, transparent);
}

void DIColorTransform::DrawHW(HAL* hal, Texture* const* textures, const Matrix2x4* textureMatrices) {
  Cxform cx = cx_;
  // An opaque image has no alpha to change: the alpha row scales the colours instead.
  if (!image_->IsTransparent()) {
    const float s = cx.M[Cxform::Mult][3] + cx.M[Cxform::Add][3];
    for (int i = 0; i < 3; ++i) cx.M[Cxform::Mult][i] *= s, cx.M[Cxform::Add][i] *= s;
    cx.M[Cxform::Mult][3] = 1;
    cx.M[Cxform::Add][3] = 0;
  }
  hal->DrawableCxform(textures[0], textureMatrices[0], cx);
}

uint32_t DICompare::GetSourceTextures(TextureManager* manager, const SourceClip& clip, Texture** textures, int32_t* origins) const {
  textures[0] = source_->GetSourceTexture(manager);
  textures[1] = second_ ? second_->GetSourceTexture(manager) : nullptr;
  origins[0] = origins[2] = clip.Dest.x1 - clip.OffsetX;
  origins[1] = origins[3] = clip.Dest.y1 - clip.OffsetY;
  return textures[0] && textures[1] ? 2 : 0;
}

void DICompare::DrawHW(HAL* hal, Texture* const* textures, const Matrix2x4* textureMatrices) {
  hal->DrawableCompare(textures, textureMatrices);
}

void DIPaletteMap::DrawHW(HAL* hal, Texture* const* textures, const Matrix2x4* textureMatrices) {
  if (table_) hal->DrawablePaletteMap(textures[0], textureMatrices[0], FullTarget(hal), 0, present_, table_);
}

void DIScroll::DrawHW(HAL* hal, Texture* const* textures, const Matrix2x4* textureMatrices) {
  hal->DrawableCopyback(textures[0], FullTarget(hal), textureMatrices[0]);
}

}  // namespace Calyxa::Render
