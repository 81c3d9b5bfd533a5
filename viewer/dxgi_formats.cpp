/*
 * Gives the bits per pixel and the GPU layer's format for the DXGI numbers of the header;
 * DxgiBitsPerPixel answers 0 only outside 1 to 99, and DxgiToGpuFormat answers kUnknown for every
 * number without a case.
 */
#include "viewer/dxgi_formats.h"

// The range tests run in order and anything left in 1 to 99 is 32: kDxgiR16G16B16A16Float (10)
// stops at the third test with 64, kDxgiBc1Unorm (71) reaches the 70 to 72 range for 4, and
// kDxgiR8G8B8A8Unorm (28) falls through to 32.
uint32_t DxgiBitsPerPixel(uint32_t f) {
  if (f == 0 || f > 99) return 0;
  if (f <= 4) return 128;
  if (f <= 8) return 96;
  if (f <= 22) return 64;
  if ((f >= 48 && f <= 59) || f == 85 || f == 86) return 16;
  if ((f >= 60 && f <= 65) || (f >= 73 && f <= 78) || (f >= 82 && f <= 84) || f >= 94) return 8;
  if (f == 66) return 1;
  if ((f >= 70 && f <= 72) || (f >= 79 && f <= 81)) return 4;
  return 32;
}

GpuFormat DxgiToGpuFormat(uint32_t format) {
  switch (format) {
    case kDxgiR32G32B32A32Float: return GpuFormat::kRgba32F;
    case kDxgiR16G16B16A16Float: return GpuFormat::kRgba16F;
    case kDxgiR16G16B16A16Unorm: return GpuFormat::kRgba16;
    case kDxgiR16G16B16A16Snorm: return GpuFormat::kRgba16Snorm;
    case kDxgiR32G32Float: return GpuFormat::kRg32F;
    case kDxgiR10G10B10A2Unorm: return GpuFormat::kRgb10A2;
    case kDxgiR8G8B8A8Unorm: return GpuFormat::kRgba8;
    case kDxgiR16G16Float: return GpuFormat::kRg16F;
    case kDxgiR16G16Unorm: return GpuFormat::kRg16;
    case kDxgiR32Float: return GpuFormat::kR32F;
    case kDxgiR8G8Unorm: return GpuFormat::kRg8;
    case kDxgiR16Float: return GpuFormat::kR16F;
    case kDxgiR16Unorm: return GpuFormat::kR16;
    case kDxgiR8Unorm: return GpuFormat::kR8;
    case kDxgiA8Unorm: return GpuFormat::kA8;
    case kDxgiBc1Unorm: return GpuFormat::kBc1;
    case kDxgiBc2Unorm: return GpuFormat::kBc2;
    case kDxgiBc3Unorm: return GpuFormat::kBc3;
    case kDxgiBc4Unorm: return GpuFormat::kBc4;
    case kDxgiBc4Snorm: return GpuFormat::kBc4Snorm;
    case kDxgiBc5Unorm: return GpuFormat::kBc5;
    case kDxgiBc5Snorm: return GpuFormat::kBc5Snorm;
    case kDxgiB5G6R5Unorm: return GpuFormat::kB5G6R5;
    case kDxgiB5G5R5A1Unorm: return GpuFormat::kB5G5R5A1;
    case kDxgiB8G8R8A8Unorm: return GpuFormat::kBgra8;
    // The X8 variant shares kBgra8 with the A8 one.
    case kDxgiB8G8R8X8Unorm: return GpuFormat::kBgra8;
    case kDxgiBc7Unorm: return GpuFormat::kBc7;
    default: return GpuFormat::kUnknown;
  }
}
