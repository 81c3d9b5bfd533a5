#pragma once
// Image files other than DDS: decoded by the platform's image decoder, scaled down to the
// device's maximum size, and uploaded in the format closest to the file's pixels that the
// device takes.
#include <cstdint>

struct DecodedImage;
class GpuContext;
class GpuDevice;
class GpuTexture;

// The size an image takes on the device: unchanged when both sides fit, else the longer side
// becomes the maximum and the other keeps the aspect ratio (truncated, at least 1).
void ScaleToMaximumSize(uint32_t width, uint32_t height, uint32_t maxSize, uint32_t* outWidth, uint32_t* outHeight);

// The DXGI format a decoded image is uploaded in; RGBA8 when the device does not support the
// image's own format as a 2D texture.
uint32_t ChooseImageTextureFormat(const DecodedImage& layout, bool deviceSupportsOwnFormat);
// The DXGI format the decoded layout maps to before the device's support is asked.
uint32_t ImageOwnTextureFormat(const DecodedImage& layout);

// Texture and view are one object here; each output wanted gets its own reference. A context
// lets the device generate mips when it can for the format.
int32_t CreateWicTextureFromMemory(GpuDevice* device, GpuContext* context, const uint8_t* data, uint64_t size,
                                   uint32_t maxSize, GpuTexture** texture, GpuTexture** view);
