/*
 * Wraps GpuDevice and GpuContext calls that create constant, vertex and index buffers and RGBA
 * textures, overwrite a buffer's contents and issue one draw with or without indices. Each creator
 * first nulls a non-null output, so a failed call leaves it null, and reports failure through
 * SetLastErrorText. The To* helpers narrow the SDK's double vectors and matrices to the floats
 * that constant buffers hold.
 */
#include "viewer/gpu_buffers.h"

#include <cstring>

#include "platform/gpu/gpu_device.h"
#include "viewer/error_text.h"

bool CreateConstantBuffer(GpuBuffer** out, uint32_t size, GpuDevice* device) {
  if (!out) return false;
  *out = nullptr;
  // Rounds up to a multiple of 16 in 64 bits, so a size near UINT32_MAX cannot wrap to a small
  // value before the limit check. For example, 20 becomes 32, 32 stays 32 and 0 stays 0.
  uint64_t rounded = (uint64_t{size} + 15) & ~uint64_t{15};
  // 65530 rounds to 65536 and passes; 65537 rounds to 65552 and fails.
  if (rounded > kMaxConstantBufferSize) {
    SetLastErrorText("Constant buffer is too large!");
    return false;
  }
  // A null device gets the same message as a device failure. The cast cannot truncate because the
  // check above keeps rounded at or below 65536.
  if (!device || !device->CreateBuffer(GpuBufferKind::kConstant, GpuUsage::kDynamic,
                                       static_cast<uint32_t>(rounded), nullptr, out)) {
    SetLastErrorText("Failed to create constant buffer!");
    return false;
  }
  return true;
}

bool CreateDynamicVertexBuffer(GpuBuffer** out, uint32_t size, GpuDevice* device) {
  if (!out) return false;
  *out = nullptr;
  // Has no initial data; its contents come later through WriteBuffer.
  if (!device || !device->CreateBuffer(GpuBufferKind::kVertex, GpuUsage::kDynamic, size, nullptr, out)) {
    SetLastErrorText("Failed to create dynamic vertex buffer!");
    return false;
  }
  return true;
}

bool CreateStaticIndexBuffer(GpuBuffer** out, uint32_t size, const void* data, GpuDevice* device) {
  if (!out) return false;
  *out = nullptr;
  // The contents are given at creation; data is passed through to the device unchecked.
  if (!device || !device->CreateBuffer(GpuBufferKind::kIndex, GpuUsage::kDefault, size, data, out)) {
    SetLastErrorText("Failed to create static index buffer!");
    return false;
  }
  return true;
}

bool CreateStaticVertexBuffer(GpuBuffer** out, uint32_t size, const void* data, GpuDevice* device) {
  if (!out) return false;
  *out = nullptr;
  if (!device || !device->CreateBuffer(GpuBufferKind::kVertex, GpuUsage::kDefault, size, data, out)) {
    SetLastErrorText("Failed to create static vertex buffer!");
    return false;
  }
  return true;
}

void CreateRgbaTexture(GpuTexture** out, int32_t width, int32_t height, uint32_t size,
                       const void* pixels, GpuDevice* device, GpuContext* context) {
  if (!out) return;
  *out = nullptr;
  // The pixels must cover the whole first level.
  uint64_t needed = uint64_t(width > 0 ? width : 0) * uint64_t(height > 0 ? height : 0) * 4;
  // needed is computed in 64 bits, and a negative dimension counts as 0, so it is rejected. A
  // 256x128 image needs 131072 bytes; extra bytes in size are ignored.
  if (!device || !context || !pixels || needed == 0 || size < needed) {
    SetLastErrorText("Failed to create 2D texture!");
    return;
  }
  bool autoMips = device->SupportsMipGeneration(GpuFormat::kRgba8);
  // With generated mips the texture asks for 0 levels and no initial data; level 0 is uploaded and
  // the chain filled below. Otherwise one level is initialised straight from pixels.
  if (!device->CreateTexture2D(GpuFormat::kRgba8, width, height, autoMips ? 0 : 1,
                               autoMips ? nullptr : pixels, out)) {
    SetLastErrorText("Failed to create 2D texture!");
    return;
  }
  if (autoMips) {
    // The row pitch assumes tightly packed rows: width 256 gives 1024 bytes per row.
    context->UpdateTexture(*out, 0, pixels, static_cast<uint32_t>(width) * 4);
    context->GenerateMips(*out);
  }
}

bool WriteBuffer(GpuBuffer* buffer, uint32_t length, const void* source, GpuContext* context) {
  if (!buffer || !context || !source) return false;
  // Clamping keeps the copy inside the mapped buffer; a longer source is truncated to the buffer's
  // size.
  if (length > buffer->GetSize()) length = buffer->GetSize();
  void* mapped = context->Map(buffer, true);
  if (!mapped) {
    SetLastErrorText("Failed to map subresource data!");
    return false;
  }
  std::memcpy(mapped, source, length);
  context->Unmap(buffer);
  return true;
}

bool DrawBuffers(GpuBuffer* vertexBuffer, uint32_t vertexCount, uint32_t stride,
                 GpuTopology topology, GpuBuffer* indexBuffer, uint32_t indexCount,
                 GpuContext* context) {
  if (!vertexBuffer || vertexCount == 0 || stride == 0 || !context) return false;
  context->SetTopology(topology);
  context->SetVertexBuffer(vertexBuffer, stride, 0);
  if (indexBuffer) {
    // The topology and vertex buffer are already bound when this rejects a zero index count.
    if (indexCount == 0) return false;
    context->SetIndexBuffer(indexBuffer);
    context->DrawIndexed(indexCount, 0, 0);
  } else {
    // Clears the index binding so a buffer left from an earlier indexed draw stays unused.
    context->SetIndexBuffer(nullptr);
    context->Draw(vertexCount, 0);
  }
  return true;
}

// source and destination need at least 4 elements each.
void ToFloat4(const double* source, float* destination) {
  for (int i = 0; i < 4; ++i) destination[i] = static_cast<float>(source[i]);
}

// Copies 16 elements in the same order, without transposing.
void ToFloatMatrix(const double* source, float* destination) {
  for (int i = 0; i < 16; ++i) destination[i] = static_cast<float>(source[i]);
}

void ToFloatMatrixTransposed(const double* source, float* destination) {
  for (int r = 0; r < 4; ++r) {
    // Row r, column c moves to row c, column r: source[1] (row 0, column 1) lands in
    // destination[4].
    for (int c = 0; c < 4; ++c) destination[c * 4 + r] = static_cast<float>(source[r * 4 + c]);
  }
}
