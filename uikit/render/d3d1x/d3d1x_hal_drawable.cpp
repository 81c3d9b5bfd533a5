// Drawable-image operations on two or three textures: compare, merge (and copy channel through
// it) and copy pixels. Each binds its kind, places the textures with setDrawableQuad and draws
// one screen quad into the current target; the caller has chosen the blend mode.

#include "uikit/render/d3d1x/d3d1x_hal.h"

namespace Calyxa::Render::D3D1x {

namespace {

// A null array, or a null among the first `count` entries, fails; count 0 with an array passes.
bool AllPresent(Render::Texture* const* textures, uint32_t count) {
  if (!textures) return false;
  for (uint32_t i = 0; i < count; ++i) {
    if (!textures[i]) return false;
  }
  return true;
}

}  // namespace

// Dropping the alpha image subtracts 0x80: merged over destination alpha gives 0x3800C0 with an
// alpha image, 0x380040 without.
uint32_t HAL::CopyPixelsKind(bool alphaImage, bool mergeAlpha, bool destinationAlpha) {
  const uint32_t kind = !mergeAlpha ? 0x3800A0 : destinationAlpha ? 0x3800C0 : 0x380080;
  return alphaImage ? kind : kind - 0x80;
}

void HAL::DrawableCompare(Render::Texture* const* textures, const Matrix2x4* textureMatrices) {
  GetEvents()->Begin(16, "HAL::DrawableCompare");
  // Compare needs the matrix state because it places the quad by the normalized device matrix with
  // flags 0.
  if (!AllPresent(textures, 2) || !textureMatrices || !GetMatrixState() || !interface_.SetStaticShader(0x480000, quad5_[1])) {
    CountSkip();
    GetEvents()->End(16);
    return;
  }
  interface_.BeginUniforms();
  setDrawableQuad(textures, textureMatrices, 2, GetMatrixState()->GetNormalizedDeviceMatrix(), 0);
  interface_.Finish();
  drawScreenQuad();
  GetEvents()->End(16);
}

void HAL::DrawableMerge(Render::Texture* const* textures, const Matrix2x4* textureMatrices, const float* values) {
  GetEvents()->Begin(16, "HAL::DrawableMerge");
  if (!AllPresent(textures, 2) || !textureMatrices || !GetMatrixState() || !values || !interface_.SetStaticShader(0x400000, quad5_[1])) {
    CountSkip();
    GetEvents()->End(16);
    return;
  }
  interface_.BeginUniforms();
  setDrawableQuad(textures, textureMatrices, 2, GetMatrixState()->GetNormalizedDeviceMatrix(), 0);
  // values holds 32 floats: the first 16 go to cxmul, the next 16 to cxmul1.
  interface_.SetUniform(Uniform_cxmul, values, 16, 0, 0);
  interface_.SetUniform(Uniform_cxmul1, values + 16, 16, 0, 0);
  interface_.Finish();
  drawScreenQuad();
  GetEvents()->End(16);
}

void HAL::DrawableCopyPixels(Render::Texture* const* textures, const Matrix2x4* textureMatrices, uint32_t count, const Matrix2x4& matrix,
                             uint32_t flags, bool mergeAlpha, bool destinationAlpha) {
  GetEvents()->Begin(16, "HAL::DrawableCopyPixels");
  // Three or more textures mean an alpha image; extras are ignored, and a count below 2 still
  // requires two textures.
  const bool alphaImage = count >= 3;
  count = alphaImage ? 3 : 2;
  if (!AllPresent(textures, count) || !textureMatrices ||
      !interface_.SetStaticShader(CopyPixelsKind(alphaImage, mergeAlpha, destinationAlpha), quad5_[1])) {
    CountSkip();
    GetEvents()->End(16);
    return;
  }
  interface_.BeginUniforms();
  // Copy uses the caller's matrix and flags rather than the matrix state, so it needs no matrix
  // state.
  setDrawableQuad(textures, textureMatrices, count, matrix, flags);
  interface_.Finish();
  drawScreenQuad();
  GetEvents()->End(16);
}

}  // namespace Calyxa::Render::D3D1x
