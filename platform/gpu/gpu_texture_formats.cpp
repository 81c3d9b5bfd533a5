/*
 * Maps each GpuFormat to what GL needs to create and fill a texture of it: the internal storage
 * format, the client pixel format and type that uploads use, whether the data comes in compressed
 * blocks, and the bytes per pixel or per 4 x 4 block. Any value the switch does not match,
 * kUnknown included, gets the zeroed default record, whose internalFormat of 0 marks the format as
 * absent.
 */
#include "platform/gpu/gpu_texture_formats.h"

#include <epoxy/gl.h>

GpuTextureFormatInfo GpuTextureFormat(GpuFormat format) {
  switch (format) {
    case GpuFormat::kRgba8: return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, false, 4};
    // Stored as RGBA8 like kRgba8. Only the upload order differs: GL_BGRA makes GL swap blue and
    // red as the pixels come in.
    case GpuFormat::kBgra8: return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, false, 4};
    case GpuFormat::kR8: return {GL_R8, GL_RED, GL_UNSIGNED_BYTE, false, 1};
    case GpuFormat::kA8: return {GL_R8, GL_RED, GL_UNSIGNED_BYTE, false, 1};
    case GpuFormat::kRg8: return {GL_RG8, GL_RG, GL_UNSIGNED_BYTE, false, 2};
    case GpuFormat::kR16: return {GL_R16, GL_RED, GL_UNSIGNED_SHORT, false, 2};
    case GpuFormat::kRg16: return {GL_RG16, GL_RG, GL_UNSIGNED_SHORT, false, 4};
    case GpuFormat::kRgba16: return {GL_RGBA16, GL_RGBA, GL_UNSIGNED_SHORT, false, 8};
    case GpuFormat::kRgba16Snorm: return {GL_RGBA16_SNORM, GL_RGBA, GL_SHORT, false, 8};
    case GpuFormat::kR16F: return {GL_R16F, GL_RED, GL_HALF_FLOAT, false, 2};
    case GpuFormat::kRg16F: return {GL_RG16F, GL_RG, GL_HALF_FLOAT, false, 4};
    case GpuFormat::kRgba16F: return {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, false, 8};
    case GpuFormat::kR32F: return {GL_R32F, GL_RED, GL_FLOAT, false, 4};
    case GpuFormat::kRg32F: return {GL_RG32F, GL_RG, GL_FLOAT, false, 8};
    case GpuFormat::kRgba32F: return {GL_RGBA32F, GL_RGBA, GL_FLOAT, false, 16};
    // Direct3D's packed formats name their channels from the lowest bits; GL's reversed
    // packings do the same.
    case GpuFormat::kRgb10A2: return {GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV, false, 4};
    // With the non-reversed 5_6_5 packing and RGB order, red sits in the top five bits and blue in
    // the lowest, which is where B5G6R5 keeps them.
    case GpuFormat::kB5G6R5: return {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, false, 2};
    case GpuFormat::kB5G5R5A1: return {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, false, 2};
    // Compressed uploads take no client format or type, so both stay 0. Bytes is per 4 x 4 block:
    // 8 for BC1 and BC4, 16 for the rest.
    case GpuFormat::kBc1: return {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0, true, 8};
    case GpuFormat::kBc2: return {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, true, 16};
    case GpuFormat::kBc3: return {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, true, 16};
    case GpuFormat::kBc4: return {GL_COMPRESSED_RED_RGTC1, 0, 0, true, 8};
    case GpuFormat::kBc4Snorm: return {GL_COMPRESSED_SIGNED_RED_RGTC1, 0, 0, true, 8};
    case GpuFormat::kBc5: return {GL_COMPRESSED_RG_RGTC2, 0, 0, true, 16};
    case GpuFormat::kBc5Snorm: return {GL_COMPRESSED_SIGNED_RG_RGTC2, 0, 0, true, 16};
    case GpuFormat::kBc7: return {GL_COMPRESSED_RGBA_BPTC_UNORM, 0, 0, true, 16};
    // 24 depth bits and 8 stencil bits pack into one 4-byte word per pixel.
    case GpuFormat::kDepth24Stencil8: return {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, false, 4};
    case GpuFormat::kDepth32F: return {GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT, false, 4};
    // Falls out of the switch to the empty record below.
    case GpuFormat::kUnknown: break;
  }
  return {};
}
