// The GPU bodies of the drawable-image commands, run on the render thread with the target's
// render target bound. Commands with a source draw through the HAL's drawable operations into
// a temporary target of the destination rectangle's size (their results depend on the
// destination, which must not be sampled while it is drawn into) and copy the result back.

#include "uikit/render/drawable/drawable_command.h"

#include "uikit/render/drawable/drawable_image.h"
#include "uikit/render/hal/hal.h"
#include "uikit/render/hal/matrix_state.h"
#include "uikit/render/hal/render_buffer_manager.h"
#include "uikit/render/image/texture.h"

#include <algorithm>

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
