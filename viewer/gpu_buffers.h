#pragma once
// How the renderer and the drawables create their GPU buffers and simple textures, write
// per-frame constants and issue simple draws. Every creation failure goes to SetLastErrorText
// with a fixed message and leaves the output null.
#include <cstdint>

#include "platform/gpu/gpu_types.h"

class GpuBuffer;
class GpuContext;
class GpuDevice;
class GpuTexture;

// The largest constant buffer, after rounding up to a multiple of 16.
constexpr uint32_t kMaxConstantBufferSize = 65536;

bool CreateConstantBuffer(GpuBuffer** out, uint32_t size, GpuDevice* device);
bool CreateDynamicVertexBuffer(GpuBuffer** out, uint32_t size, GpuDevice* device);
bool CreateStaticIndexBuffer(GpuBuffer** out, uint32_t size, const void* data, GpuDevice* device);
bool CreateStaticVertexBuffer(GpuBuffer** out, uint32_t size, const void* data, GpuDevice* device);
// An R8G8B8A8 texture with its full mip chain when the device generates mips for that
// format, else one level; the caller judges success by the output being set.
void CreateRgbaTexture(GpuTexture** out, int32_t width, int32_t height, uint32_t size,
                       const void* pixels, GpuDevice* device, GpuContext* context);
// Map with discard, copy, unmap.
bool WriteBuffer(GpuBuffer* buffer, uint32_t length, const void* source, GpuContext* context);
bool DrawBuffers(GpuBuffer* vertexBuffer, uint32_t vertexCount, uint32_t stride,
                 GpuTopology topology, GpuBuffer* indexBuffer, uint32_t indexCount,
                 GpuContext* context);

void ToFloat4(const double* source, float* destination);
void ToFloatMatrix(const double* source, float* destination);
// The SDK's row-vector matrix as the constant buffers store it: transposed.
void ToFloatMatrixTransposed(const double* source, float* destination);
