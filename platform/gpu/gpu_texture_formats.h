#pragma once
// The GL side of each texture format: how it is stored, how its pixels are handed over, and
// how many bytes a pixel (or a 4 x 4 block of a compressed format) takes.
#include <cstdint>

#include "platform/gpu/gpu_types.h"

struct GpuTextureFormatInfo {
  uint32_t internalFormat = 0;  // 0: the layer has no such format
  uint32_t pixelFormat = 0;
  uint32_t pixelType = 0;
  bool compressed = false;
  uint32_t bytes = 0;  // a pixel, or a block of a compressed format
};

GpuTextureFormatInfo GpuTextureFormat(GpuFormat format);
