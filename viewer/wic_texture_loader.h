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

// The most bytes one image's top level may take on the device. A small file can decode to a
// huge image (a 1 MB PNG to 16384 x 16384); uploaded whole, with its mips, it can take the
// driver down. Larger images are scaled down to fit.
constexpr uint64_t kMaxTextureUploadBytes = uint64_t{256} << 20;

// Shrinks width and height by one factor, keeping the aspect (truncated, at least 1), until
// width x height x bytesPerPixel fits the budget; unchanged when it already fits.
void ScaleToMemoryBudget(uint32_t* width, uint32_t* height, uint32_t bytesPerPixel, uint64_t budget);

// The DXGI format a decoded image is uploaded in; RGBA8 when the device does not support the
// image's own format as a 2D texture.
uint32_t ChooseImageTextureFormat(const DecodedImage& layout, bool deviceSupportsOwnFormat);
// The DXGI format the decoded layout maps to before the device's support is asked.
uint32_t ImageOwnTextureFormat(const DecodedImage& layout);

// Texture and view are one object here; each output wanted gets its own reference. A context
// lets the device generate mips when it can for the format.
int32_t CreateWicTextureFromMemory(GpuDevice* device, GpuContext* context, const uint8_t* data, uint64_t size,
                                   uint32_t maxSize, GpuTexture** texture, GpuTexture** view);
