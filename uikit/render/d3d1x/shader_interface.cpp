/*
 * Binds shader programs, uniforms and input layouts for one draw at a time. SetStaticShader picks
 * the vertex and pixel entries of a kind at the manager's level, making missing programs and the
 * format's layout. The SetUniform family writes into a float shadow, redirecting batch uniforms to
 * their array slot, and flags each uniform written. Finish copies written uniforms into freshly
 * mapped ring buffers and binds programs and layout only where they differ from the last bind;
 * BeginUniforms opens each set of writes.
 */
#include "uikit/render/d3d1x/shader_interface.h"

#include "platform/gpu/gpu_context.h"
#include "platform/gpu/gpu_device.h"
#include "uikit/render/hal/matrix_state.h"
#include "uikit/render/image/texture.h"
#include "uikit/render/mesh/matrix_pool.h"

#include <algorithm>
#include <cstring>

namespace Calyxa::Render::D3D1x {

namespace {

// Per uniform id: bit 0 not taken from user data, bit 1 its first two values are divided by the
// bound texture's size.
constexpr uint8_t kUserDataFlags[Uniform_Count] = {
    1, 0, 0, 0, 1, 1, 0, 1, 0, 1, 0, 1, 1, 1, 2, 0, 0, 0, 1, 0, 1, 1, 2, 1, 1,
};

}  // namespace

InputLayoutHolder::~InputLayoutHolder() { GpuRelease(Layout); }

// The manager calls this through ReleaseFormatData when it drops a format's HAL data.
void InputLayoutHolder::Release(void* holder) { delete static_cast<InputLayoutHolder*>(holder); }

bool ShaderInterface::SetStaticShader(uint32_t kind, const VertexFormat* format) {
  const int32_t level = manager_->GetShaderLevel();
  vertex_ = manager_->GetVertexEntry(manager_->GetVertexIndex(kind, level));
  pixel_ = manager_->GetPixelEntry(manager_->GetPixelIndex(kind, level));
  format_ = format;
  if (!vertex_ || !pixel_) return false;
  if (!manager_->CreateProgram(vertex_, false) || !manager_->CreateProgram(pixel_, true)) return false;
  // The layout is built once per format and kept in its HalData, so later kinds drawing with the
  // same format reuse it even if their attributes differ.
  if (format && !format->HalData) LayoutFor(format);
  return format != nullptr;
}

bool ShaderInterface::HasInputLayout() const {
  return format_ && format_->HalData && static_cast<InputLayoutHolder*>(format_->HalData)->Layout;
}

GpuInputLayout* ShaderInterface::LayoutFor(const VertexFormat* format) {
  if (format->HalData) return static_cast<InputLayoutHolder*>(format->HalData)->Layout;
  auto* holder = new (GlobalHeap) InputLayoutHolder;
  if (!holder) return nullptr;
  // HalData is set before the layout is tried, so a failed attempt is not repeated: the holder
  // stays with a null Layout.
  format->HalData = holder;
  if (!manager_->ReleaseFormatData) manager_->ReleaseFormatData = &InputLayoutHolder::Release;
  const ShaderRecord* record = vertex_ ? vertex_->Record : nullptr;
  if (!record || !manager_->GetDevice()) return nullptr;
  // Offsets come from the format itself: a batch format keeps its batch index inside the
  // factor slot, where a layout laid out attribute after attribute would misplace it.
  bool complete = true;
  // Each shader attribute needs a matching format element; at most 8 are kept, and the layout is
  // made only when every attribute found one.
  for (uint32_t a = 0; a < record->AttributeCount && holder->Count < 8; ++a) {
    const ShaderAttribute& attribute = record->Attributes[a];
    GpuVertexAttribute out;
    out.location = attribute.Location;
    bool found = false;
    const bool factor = (attribute.Code & 0xFF0F) == (Attribute_Factor & 0xFF0F);
    for (const VertexElement* e = format->Elements; e && e->Attribute; ++e) {
      const uint32_t usage = e->Attribute & 0xF00;
      const uint32_t index = (e->Attribute >> 12) & 0xF;
      if (factor) {
        // The factor attribute takes the lowest offset among color-usage elements of index 1 or 2
        // without bit 0x10000, read as four normalized bytes.
        if (usage != 0x200 || (index != 1 && index != 2) || (e->Attribute & 0x10000)) continue;
        if (!found || e->Offset < out.offset) out.offset = e->Offset;
        out.components = 4;
        out.type = GpuAttribType::kUByteNorm;
        found = true;
        continue;
      }
      if ((e->Attribute & 0xFF00) != (attribute.Code & 0xFF00)) continue;
      out.offset = e->Offset;
      // Usage 0x400 elements are four normalized bytes below level 2 and one unsigned integer byte
      // from level 2 on; usages other than 0x200 take the element's component count as floats.
      if (usage == 0x400) {
        out.components = record->Level < 2 ? 4 : 1;
        out.type = record->Level < 2 ? GpuAttribType::kUByteNorm : GpuAttribType::kUByteInt;
      } else if (usage == 0x200) {
        out.components = 4;
        out.type = GpuAttribType::kUByteNorm;
      } else {
        out.components = int32_t(e->Attribute & 0xF);
        out.type = GpuAttribType::kFloat;
      }
      found = true;
      break;
    }
    if (!found) {
      complete = false;
      break;
    }
    holder->Attributes[holder->Count++] = out;
  }
  if (complete) manager_->GetDevice()->CreateInputLayout(holder->Attributes, int32_t(holder->Count), &holder->Layout);
  return holder->Layout;
}

void ShaderInterface::BeginUniforms() {
  if (open_) return;
  open_ = true;
  // Only the flags are cleared; the shadow keeps earlier values, so a uniform not rewritten keeps
  // its last value but is not uploaded.
  std::memset(written_, 0, sizeof(written_));
}

uint32_t ShaderInterface::GetBatchFloats(uint32_t u) const {
  if (u >= Uniform_Count) return 0;
  for (const ShaderEntry* entry : {vertex_, pixel_}) {
    if (!entry || !entry->Record) continue;
    const BatchUniformRecord& b = entry->Record->BatchUniforms[u];
    // A batch uniform reports its array element size in floats (Size counts vec4s), otherwise a
    // plain uniform's total size; the vertex program is asked first.
    if (b.Array < Uniform_Count) return uint32_t(b.Size) * 4;
    const UniformRecord& r = entry->Record->Uniforms[u];
    if (r.Size > 0 && !r.Sampler) return uint32_t(r.Size);
  }
  return 0;
}

void ShaderInterface::SetUniform(uint32_t u, const float* values, uint32_t n, uint32_t e, uint32_t i) {
  if (u >= Uniform_Count || !values) return;
  uint32_t target = u;
  for (const ShaderEntry* entry : {vertex_, pixel_}) {
    if (!entry || !entry->Record) continue;
    const BatchUniformRecord& b = entry->Record->BatchUniforms[u];
    if (b.Array >= Uniform_Count) continue;
    target = b.Array;
    // For a batched uniform the write moves to the array uniform: element e is shifted by the
    // batch offset plus i slots of BatchSize elements, taken from the first program that batches
    // it.
    e += uint32_t(b.Offset) + i * entry->Record->Uniforms[b.Array].BatchSize;
    break;
  }
  for (const ShaderEntry* entry : {vertex_, pixel_}) {
    if (!entry || !entry->Record) continue;
    const UniformRecord& r = entry->Record->Uniforms[target];
    if (r.Size <= 0 || r.Location < 0) continue;
    // Nothing is written past the uniform or the shadow buffer.
    const uint32_t start = uint32_t(r.ShadowOffset) + e * r.ElementSize;
    // Samplers get a zero limit and are never written. Example: ShadowOffset 40, Size 8,
    // ElementSize 4 and e 1 give start 44 and at most 4 floats copied.
    const uint32_t limit = uint32_t(r.ShadowOffset) + uint32_t(r.Size) * (r.Sampler ? 0u : 1u);
    if (start >= limit || start + n > uint32_t(ShaderTable::kShadowFloats)) continue;
    std::memcpy(shadow_ + start, values, sizeof(float) * std::min<uint32_t>(n, limit - start));
  }
  written_[target] = true;
}

void ShaderInterface::SetMatrixUniform(uint32_t u, const Matrix2x4& meshMatrix, const MatrixHandle& instance,
                                       HalMatrixState* state, uint32_t e, uint32_t i) {
  if (!state) return;
  // A 3D instance goes through the full 4x4 matrix state; a 2D one is the product of mesh,
  // instance and the state's combined 2D matrix, 8 floats per element, so the element index
  // doubles.
  if (instance.Is3D()) {
    Matrix3x4 placed;
    placed.SetProductWith2D(instance.GetMatrix3D(), meshMatrix);
    Matrix4x4 full;
    full.SetProduct(state->GetFullMatrix(), placed);
    SetUniform(u, &full.M[0][0], 16, e, i);
    return;
  }
  Matrix2x4 m;
  m.SetToProduct3(meshMatrix, instance.GetMatrix2D(), state->Combined2D);
  SetUniform(u, &m.M[0][0], 8, e * 2, i);
}

void ShaderInterface::SetUserDataUniforms(const MatrixHandle& instance, uint32_t i) {
  const uint8_t* data = instance.GetUserData();
  if (!data) return;
  float values[16];
  uint32_t used = 0;
  for (uint32_t u = 0; u < Uniform_Count; ++u) {
    // User data is packed floats in uniform id order, taken only for uniforms whose bit 0 is clear
    // and that the programs have; the walk stops at the first that would pass 16 floats.
    if (kUserDataFlags[u] & 1) continue;
    const uint32_t c = GetBatchFloats(u);
    if (c == 0) continue;
    if (c > 16 || used + c > 16) break;
    std::memcpy(values, data + used * sizeof(float), c * sizeof(float));
    used += c;
    SetUniform(u, values, c, 0, i);
  }
}

void ShaderInterface::SetTexture(uint32_t u, Render::Texture* texture, uint32_t samplerMode, uint32_t index) {
  if (!texture || !pixel_ || !pixel_->Record || u >= Uniform_Count) return;
  const UniformRecord& r = pixel_->Record->Uniforms[u];
  if (r.Location < 0 || !r.Sampler) return;
  // A sampler's Location is its texture unit; index moves on to following units for extra planes
  // or textures.
  texture->ApplyTexture(uint32_t(r.Location) + index, samplerMode);
}

void ShaderInterface::Finish() {
  open_ = false;
  GpuBuffer* buffers[2] = {nullptr, nullptr};
  uint8_t* mapped[2] = {nullptr, nullptr};
  if (context_) {
    for (uint32_t u = 0; u < Uniform_Count; ++u) {
      if (!written_[u]) continue;
      // A uniform both programs read goes to the pixel stage's buffer only.
      int stage = -1;
      const ShaderEntry* entry = nullptr;
      if (pixel_ && pixel_->Offsets[u] >= 0 && !pixel_->Record->Uniforms[u].Sampler) {
        stage = 1, entry = pixel_;
      } else if (vertex_ && vertex_->Offsets[u] >= 0) {
        stage = 0, entry = vertex_;
      }
      if (stage < 0) continue;
      if (!buffers[stage]) {
        // Each stage maps one buffer, sized for its program's constant block, on the first written
        // uniform it receives; a stage with no written uniform keeps whatever buffer was bound
        // before.
        buffers[stage] = supply_ ? supply_->NextConstantBuffer(entry->ConstantBytes) : nullptr;
        mapped[stage] = buffers[stage] ? static_cast<uint8_t*>(context_->Map(buffers[stage], true)) : nullptr;
        // Ring memory holds whatever was written there before. A software rasteriser keeps
        // the pixel constants with its per-draw state and compares the whole bound range: left
        // over bytes would make equal constants look new and cost a fresh state every draw.
        if (stage == 1 && mapped[stage]) std::memset(mapped[stage], 0, buffers[stage]->GetSize());
      }
      if (!mapped[stage]) continue;
      const UniformRecord& r = entry->Record->Uniforms[u];
      const uint32_t bytes = uint32_t(r.Size) * sizeof(float);
      // A uniform that would run past the end of the supplied buffer is skipped, not clipped.
      if (uint32_t(entry->Offsets[u]) + bytes > buffers[stage]->GetSize()) continue;
      std::memcpy(mapped[stage] + entry->Offsets[u], shadow_ + r.ShadowOffset, bytes);
    }
    for (int stage = 0; stage < 2; ++stage) {
      if (!buffers[stage]) continue;
      if (mapped[stage]) context_->Unmap(buffers[stage]);
      context_->SetConstantBuffer(stage ? GpuStage::kPixel : GpuStage::kVertex, 0, buffers[stage]);
    }
  }
  std::memset(written_, 0, sizeof(written_));
  if (!context_) return;
  GpuProgram* vertexProgram = vertex_ ? vertex_->Program : nullptr;
  GpuProgram* pixelProgram = pixel_ ? pixel_->Program : nullptr;
  GpuInputLayout* layout = format_ && format_->HalData ? static_cast<InputLayoutHolder*>(format_->HalData)->Layout : nullptr;
  if (vertexProgram != boundVertex_) context_->SetProgram(GpuStage::kVertex, vertexProgram), boundVertex_ = vertexProgram;
  // layoutBound_ makes the first Finish after a reset bind the layout even when it is null, since
  // a null boundLayout_ would otherwise match.
  if (!layoutBound_ || layout != boundLayout_) context_->SetInputLayout(layout), boundLayout_ = layout, layoutBound_ = true;
  if (pixelProgram != boundPixel_) context_->SetProgram(GpuStage::kPixel, pixelProgram), boundPixel_ = pixelProgram;
}

void ShaderInterface::ResetContext() {
  if (context_) {
    context_->SetProgram(GpuStage::kHull, nullptr);
    context_->SetProgram(GpuStage::kDomain, nullptr);
  }
  boundVertex_ = boundPixel_ = nullptr;
  boundLayout_ = nullptr;
  layoutBound_ = false;
}

}  // namespace Calyxa::Render::D3D1x
