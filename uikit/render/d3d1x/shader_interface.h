#pragma once
// The back end's binding state: for a shader kind and a vertex format it selects the vertex and
// pixel program of the current level (making what is still missing: the programs, the format's
// input layout), keeps the shadow copy of the uniforms the drawing side writes, uploads the
// written ones into constant buffers of the HAL's ring and binds programs and layout on the
// context, each only when it differs from what is bound.

#include "platform/gpu/gpu_types.h"
#include "uikit/kernel/ref_count.h"
#include "uikit/kernel/render_matrix.h"
#include "uikit/render/d3d1x/shader_manager.h"

#include <cstdint>

class GpuBuffer;
class GpuContext;
class GpuInputLayout;
class GpuProgram;

namespace Calyxa::Render {
class HalMatrixState;
class MatrixHandle;
class Texture;
}  // namespace Calyxa::Render

namespace Calyxa::Render::D3D1x {

// The GPU input layout of a vertex format, kept in the format's HAL data; the format owns it.
class InputLayoutHolder : public HeapObject {
 public:
  ~InputLayoutHolder();
  static void Release(void* holder);

  GpuInputLayout* Layout = nullptr;  // null when it could not be made
  GpuVertexAttribute Attributes[8];
  uint32_t Count = 0;
};

// Where the shader interface takes the constant buffer of each upload.
class ConstantBufferSupply {
 public:
  virtual ~ConstantBufferSupply() = default;
  // A buffer of at least `bytes` (the largest there is when none is that big).
  virtual GpuBuffer* NextConstantBuffer(uint32_t bytes) = 0;
};

class ShaderInterface {
 public:
  ShaderInterface(ShaderManager* manager, ConstantBufferSupply* supply) : manager_(manager), supply_(supply) {}
  ShaderInterface(const ShaderInterface&) = delete;
  ShaderInterface& operator=(const ShaderInterface&) = delete;

  void SetContext(GpuContext* context) { context_ = context; }
  // False when the kind has no programs at the level, a program cannot be made, or there is
  // no format. A format whose input layout fails still binds (with no layout).
  bool SetStaticShader(uint32_t kind, const VertexFormat* format);
  // Opens a uniform set: the written flags are cleared when none is open.
  void BeginUniforms();
  // Stores n floats of uniform u at element e of batch slot i (see the class comment) in every
  // bound program that has it, and flags it.
  void SetUniform(uint32_t u, const float* values, uint32_t n, uint32_t e, uint32_t i);
  // The instance's matrix, placed by the mesh matrix and the HAL's matrix state: 16 floats for
  // a 3D instance, else 8 (at twice the element).
  void SetMatrixUniform(uint32_t u, const Matrix2x4& meshMatrix, const MatrixHandle& instance, HalMatrixState* state,
                        uint32_t e, uint32_t i);
  // The instance's user data for the uniforms the programs keep per batch slot.
  void SetUserDataUniforms(const MatrixHandle& instance, uint32_t i);
  void SetTexture(uint32_t u, Render::Texture* texture, uint32_t samplerMode, uint32_t index);
  // Uploads the written uniforms, then binds programs and layout.
  void Finish();
  // Forgets what was bound (the context's state may have been changed by others).
  void ResetContext();

  bool IsComplete() const { return vertex_ && pixel_ && vertex_->Program && pixel_->Program && format_; }
  bool HasInputLayout() const;
  const ShaderEntry* GetVertexEntry() const { return vertex_; }
  const ShaderEntry* GetPixelEntry() const { return pixel_; }
  const float* GetShadow() const { return shadow_; }
  bool IsWritten(uint32_t u) const { return u < Uniform_Count && written_[u]; }
  // Floats per element the bound programs take of u in one batch slot (0: neither has it).
  uint32_t GetBatchFloats(uint32_t u) const;
  // Test support: binds an entry pair without the table.
  void SetEntriesForTest(ShaderEntry* vertex, ShaderEntry* pixel) { vertex_ = vertex, pixel_ = pixel; }

 private:
  GpuInputLayout* LayoutFor(const VertexFormat* format);

  ShaderManager* manager_;
  ConstantBufferSupply* supply_;
  GpuContext* context_ = nullptr;
  float shadow_[ShaderTable::kShadowFloats] = {};
  bool written_[Uniform_Count] = {};
  bool open_ = false;
  ShaderEntry* vertex_ = nullptr;
  ShaderEntry* pixel_ = nullptr;
  const VertexFormat* format_ = nullptr;
  GpuProgram* boundVertex_ = nullptr;
  GpuProgram* boundPixel_ = nullptr;
  GpuInputLayout* boundLayout_ = nullptr;
  bool layoutBound_ = false;
};

}  // namespace Calyxa::Render::D3D1x
