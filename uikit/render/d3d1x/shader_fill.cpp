// The shader manager's fill binding: which kind a draw takes and the uniforms its fill and
// instances give.
#include "uikit/render/color.h"
#include "uikit/render/d3d1x/shader_interface.h"
#include "uikit/render/d3d1x/shader_manager.h"
#include "uikit/render/hal/hal.h"
#include "uikit/render/image/image_format.h"
#include "uikit/render/image/texture.h"
#include "uikit/render/mesh/matrix_pool.h"
#include "uikit/render/mesh/primitive_fill.h"

namespace Calyxa::Render::D3D1x {

namespace {

// Entries is an array of stride-byte records, each beginning with a MatrixHandle; i picks the
// record.
const MatrixHandle& EntryMatrix(const uint8_t* entries, uint32_t stride, uint32_t i) {
  return *reinterpret_cast<const MatrixHandle*>(entries + size_t(i) * stride);
}

void ColorFloats(uint32_t color, float out[4]) { Orl::Color(color).GetRGBAFloats(out); }

}  // namespace

// A missing fill blends; types 0 and 1 never do; type 2 blends unless the color's top byte is
// 0xFF; types 5, 9 and 11 blend when any present texture is outside the six listed formats; every
// other type blends.
bool ShaderManager::FillNeedsBlending(const PrimitiveFill* fill) {
  if (!fill) return true;
  const uint32_t type = fill->GetType();
  if (type <= 1) return false;
  if (type == 2) return (fill->GetColor() >> 24) != 0xFF;
  if (type == 5 || type == 9 || type == 11) {
    for (unsigned i = 0; i < 2; ++i) {
      const Render::Texture* t = fill->GetTexture(i);
      if (!t) continue;
      const uint32_t f = uint32_t(t->GetFormat()) & Format_CodeMask;
      if (f != Format_R8G8B8 && f != Format_B8G8R8 && f != Format_Packed4 && f != Format_Packed2 && f != Format_Block8 &&
          f != Format_Y8U2V2) {
        return true;
      }
    }
    return false;
  }
  return true;
}

bool ShaderManager::SetFill(const PrimitiveFill* fill, uint32_t* flags, int32_t batchType, const VertexFormat* format,
                            uint32_t count, HalMatrixState* state, const uint8_t* entries, uint32_t stride,
                            const Matrix2x4* meshMatrix, ShaderInterface* shaders) {
  ProfileModifier* modifier = hal_ ? hal_->GetProfileModifier() : nullptr;
  const uint32_t type = fill ? fill->GetType() : 0;
  const uint32_t f = modifier ? modifier->RemapFillType(type) : type;
  uint32_t fl = *flags;
  // Flag 0x20 marks blending. The cxform scan below runs only while 0x28 is not fully set, and the
  // first non-identity instance cxform adds 0x8, with 0x20 too when its fourth multiplier is below
  // 1.
  if (!(fl & 0x20) && FillNeedsBlending(fill)) fl |= 0x20;
  if ((fl & 0x28) != 0x28) {
    for (uint32_t i = 0; i < count && entries; ++i) {
      Cxform cx = EntryMatrix(entries, stride, i).GetCxform();
      if (modifier) cx = modifier->RemapCxform(cx);
      if (!cx.IsIdentity()) {
        fl |= cx.M[Cxform::Mult][3] < 1.0f ? 0x28 : 0x8;
        break;
      }
    }
  }
  // The kind lookup may add or clear 0x8 (type 12 forces it, unknown types drop it), so the
  // per-instance cxform upload further down follows the returned flags, not the scan.
  const uint32_t kind = StaticShaderForFill(fill, &fl, batchType);
  *flags = fl;
  if (!shaders->SetStaticShader(kind, format)) return false;
  float values[16];
  // f is the remapped type: types up to 2 take the fill color as one cxmul, texture types above 4
  // bind the first texture and, for 9 and 10, the second at the unit after the first's planes.
  if (f <= 2 && fill) {
    ColorFloats(modifier ? modifier->RemapColor(fill->GetColor()) : fill->GetColor(), values);
    shaders->SetUniform(Uniform_cxmul, values, 4, 0, 0);
  } else if (f > 4 && fill) {
    if (Render::Texture* t0 = fill->GetTexture(0)) {
      shaders->SetTexture(Uniform_tex, t0, fill->GetSamplerFlags(0), 0);
      if ((f == 9 || f == 10) && fill->GetTexture(1)) {
        shaders->SetTexture(Uniform_tex, fill->GetTexture(1), fill->GetSamplerFlags(1), t0->GetPlaneCount());
      }
    }
  }
  if (f == 13) {
    for (uint32_t i = 0; i < count && entries; ++i) shaders->SetUserDataUniforms(EntryMatrix(entries, stride, i), i);
  }
  // Each texgen matrix is 8 floats, so this counts matrices per batch slot; at most two are
  // uploaded, at elements 0 and 2.
  const uint32_t texgen = shaders->GetBatchFloats(Uniform_texgen) / 8;
  for (uint32_t i = 0; i < count && entries; ++i) {
    const MatrixHandle& instance = EntryMatrix(entries, stride, i);
    Matrix2x4 mesh;
    mesh.SetIdentity();
    // Without a mesh matrix the identity is used, for both the mvp and the texture matrices.
    if (meshMatrix) mesh = *meshMatrix;
    shaders->SetMatrixUniform(Uniform_mvp, mesh, instance, state, 0, i);
    if (f == 1) {
      ColorFloats(modifier ? modifier->RemapColor(0x80800000u) : 0x80800000u, values);
      shaders->SetUniform(Uniform_cxmul, values, 4, 0, i);
    } else if (fl & 0x8) {
      const Cxform cx = instance.GetCxform();
      shaders->SetUniform(Uniform_cxmul, cx.M[Cxform::Mult], 4, 0, i);
      shaders->SetUniform(Uniform_cxadd, cx.M[Cxform::Add], 4, 0, i);
    }
    for (uint32_t j = 0; j < texgen && j < 2; ++j) {
      Matrix2x4 t = instance.GetTextureMatrix(j);
      t.Append(mesh);
      shaders->SetUniform(Uniform_texgen, &t.M[0][0], 8, 2 * j, i);
    }
  }
  return true;
}

}  // namespace Calyxa::Render::D3D1x
