#pragma once
// The DXGI pixel-format numbers that texture files name (DDS headers carry them as they are),
// their sizes, and the GPU layer's format for each.
#include <cstdint>

#include "platform/gpu/gpu_types.h"

enum DxgiFormat : uint32_t {
  kDxgiUnknown = 0,
  kDxgiR32G32B32A32Float = 2,
  kDxgiR16G16B16A16Float = 10,
  kDxgiR16G16B16A16Unorm = 11,
  kDxgiR16G16B16A16Snorm = 13,
  kDxgiR32G32Float = 16,
  kDxgiR10G10B10A2Unorm = 24,
  kDxgiR8G8B8A8Unorm = 28,
  kDxgiR16G16Float = 34,
  kDxgiR16G16Unorm = 35,
  kDxgiR32Float = 41,
  kDxgiR8G8Unorm = 49,
  kDxgiR16Float = 54,
  kDxgiR16Unorm = 56,
  kDxgiR8Unorm = 61,
  kDxgiA8Unorm = 65,
  kDxgiR8G8B8G8Unorm = 68,
  kDxgiG8R8G8B8Unorm = 69,
  kDxgiBc1Unorm = 71,
  kDxgiBc2Unorm = 74,
  kDxgiBc3Unorm = 77,
  kDxgiBc4Unorm = 80,
  kDxgiBc4Snorm = 81,
  kDxgiBc5Unorm = 83,
  kDxgiBc5Snorm = 84,
  kDxgiB5G6R5Unorm = 85,
  kDxgiB5G5R5A1Unorm = 86,
  kDxgiB8G8R8A8Unorm = 87,
  kDxgiB8G8R8X8Unorm = 88,
  kDxgiR10G10B10XrBiasA2Unorm = 89,
  kDxgiBc7Unorm = 98,
};

// Bits per pixel of formats 1 to 99; 0 for no such format.
uint32_t DxgiBitsPerPixel(uint32_t format);
// The GPU layer's format, or kUnknown when it has none. The two packed 4:2:2 formats have
// none: they are converted to RGBA first.
GpuFormat DxgiToGpuFormat(uint32_t format);
