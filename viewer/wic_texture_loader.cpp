/*
 * Turns an encoded image held in memory into a GPU texture. CreateWicTextureFromMemory checks its
 * arguments, then reads only the image's layout to settle a size and a format. The size comes from
 * ScaleToMaximumSize against the caller's or device's limit, then ScaleToMemoryBudget against
 * kMaxTextureUploadBytes. The format is the image's own if the device supports it, else RGBA8. It
 * then decodes, resizes when needed, converts to RGBA8 bytes when falling back, and uploads,
 * generating mips through the context when it can. After a successful decode, the decoded image is
 * freed on every path.
 */
#include "viewer/wic_texture_loader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/gpu/gpu_device.h"
#include "platform/image/image_decoder.h"
#include "viewer/dxgi_formats.h"
#include "viewer/texture_result_codes.h"

void ScaleToMaximumSize(uint32_t width, uint32_t height, uint32_t maxSize, uint32_t* outWidth, uint32_t* outHeight) {
  uint32_t w = width, h = height;
  // maxSize 0 means no limit. A square image takes the else branch, so 8192x8192 at 4096 becomes
  // 4096x4096.
  if (maxSize > 0 && (width > maxSize || height > maxSize)) {
    if (width > height) {
      w = maxSize;
      // The max with 1 keeps a thin side from truncating to 0: 100000x3 at 16384 gives 16384 x
      // 0.49, which becomes 1.
      h = std::max<uint32_t>(1, static_cast<uint32_t>(float(maxSize) * (float(height) / float(width))));
    } else {
      h = maxSize;
      w = std::max<uint32_t>(1, static_cast<uint32_t>(float(maxSize) * (float(width) / float(height))));
    }
  }
  if (outWidth) *outWidth = w;
  if (outHeight) *outHeight = h;
}

void ScaleToMemoryBudget(uint32_t* width, uint32_t* height, uint32_t bytesPerPixel, uint64_t budget) {
  if (!width || !height || bytesPerPixel == 0) return;
  // The product is computed in 64 bits, so 16384 x 16384 x 16 does not wrap.
  auto bytes = [&] { return uint64_t(*width) * *height * bytesPerPixel; };
  if (bytes() <= budget) return;
  // The square root is taken because both sides shrink by the factor, so the area shrinks by its
  // square. For example, 16384 x 16384 at 4 bytes is 1 GiB against a 256 MiB budget, giving a
  // factor of 0.5 and so 8192x8192.
  const double factor = std::sqrt(double(budget) / double(bytes()));
  *width = std::max<uint32_t>(1, static_cast<uint32_t>(*width * factor));
  *height = std::max<uint32_t>(1, static_cast<uint32_t>(*height * factor));
  // Rounding can leave it a row over; one more step down each side settles it.
  while (bytes() > budget && (*width > 1 || *height > 1)) {
    // The longer side loses a pixel first, to keep the aspect; the loop stops at 1x1 even if still
    // over budget.
    if (*width >= *height && *width > 1) {
      --*width;
    } else {
      --*height;
    }
  }
}

// One channel maps to a one-channel format and anything else to four channels; a type other than
// Unorm8 or Unorm16 is taken as 32-bit float.
uint32_t ImageOwnTextureFormat(const DecodedImage& layout) {
  if (layout.channels == 1) {
    return layout.type == DecodedPixelType::kUnorm8    ? kDxgiR8Unorm
           : layout.type == DecodedPixelType::kUnorm16 ? kDxgiR16Unorm
                                                       : kDxgiR32Float;
  }
  return layout.type == DecodedPixelType::kUnorm8    ? kDxgiR8G8B8A8Unorm
         : layout.type == DecodedPixelType::kUnorm16 ? kDxgiR16G16B16A16Unorm
                                                     : kDxgiR32G32B32A32Float;
}

uint32_t ChooseImageTextureFormat(const DecodedImage& layout, bool deviceSupportsOwnFormat) {
  return deviceSupportsOwnFormat ? ImageOwnTextureFormat(layout) : kDxgiR8G8B8A8Unorm;
}

namespace {

// Reads the channel value at index as a byte: 16-bit keeps its high byte, and a float is clamped
// to [0,1] and rounded, so 0.5 gives 128.
uint8_t WicToByte(const DecodedImage& image, size_t index) {
  switch (image.type) {
    case DecodedPixelType::kUnorm8: return static_cast<const uint8_t*>(image.pixels)[index];
    case DecodedPixelType::kUnorm16: return static_cast<uint8_t>(static_cast<const uint16_t*>(image.pixels)[index] >> 8);
    case DecodedPixelType::kFloat32: {
      float v = static_cast<const float*>(image.pixels)[index];
      // v != v holds only for NaN, which becomes 0.
      v = v != v ? 0.0f : std::clamp(v, 0.0f, 1.0f);
      return static_cast<uint8_t>(v * 255.0f + 0.5f);
    }
  }
  return 0;
}

// Any decoded layout as RGBA, 8 bits a channel; grey spreads over red, green and blue.
std::vector<uint8_t> WicToRgba8(const DecodedImage& image) {
  // Images that are not grey are read as four values per pixel.
  size_t pixels = size_t(image.width) * size_t(image.height);
  std::vector<uint8_t> out(pixels * 4);
  for (size_t i = 0; i < pixels; ++i) {
    if (image.channels == 1) {
      uint8_t g = WicToByte(image, i);
      out[i * 4] = out[i * 4 + 1] = out[i * 4 + 2] = g;
      out[i * 4 + 3] = 255;
    } else {
      for (size_t c = 0; c < 4; ++c) out[i * 4 + c] = WicToByte(image, i * 4 + c);
    }
  }
  return out;
}

}  // namespace

int32_t CreateWicTextureFromMemory(GpuDevice* device, GpuContext* context, const uint8_t* data, uint64_t size,
                                   uint32_t maxSize, GpuTexture** texture, GpuTexture** view) {
  if (texture) *texture = nullptr;
  if (view) *view = nullptr;
  // The outputs were cleared above, so callers see null on any failure.
  if (!device || !data || (!texture && !view)) return kTextureInvalidArg;
  if (size == 0) return kTextureFail;
  if (size > 0xFFFFFFFFull) return kTextureFileTooLarge;
  if (!device->IsCreated()) return kTextureNoInterface;

  DecodedImage layout;
  // Only the layout is read here, so the size and format are settled before the pixels are
  // decoded.
  ImageDecodeResult read = ReadImageLayout(data, size, &layout);
  // Images whose pixels alone pass the decoder's cap are refused before they are decoded.
  if (read == ImageDecodeResult::kTooLarge) return kTextureNotSupported;
  if (read != ImageDecodeResult::kOk) return kTextureFail;

  // 0: what a 11_0 device takes, and never more than the GL context does.
  uint32_t limit = maxSize ? maxSize : 16384;
  // A non-positive device maximum leaves the limit alone.
  if (device->GetMaxTextureSize() > 0) limit = std::min(limit, static_cast<uint32_t>(device->GetMaxTextureSize()));
  uint32_t width = 0, height = 0;
  ScaleToMaximumSize(uint32_t(layout.width), uint32_t(layout.height), limit, &width, &height);

  // Support is asked for the image's own format; if it is refused, RGBA8 is used.
  uint32_t dxgi = ChooseImageTextureFormat(layout, device->SupportsFormat(DxgiToGpuFormat(ImageOwnTextureFormat(layout))));
  GpuFormat format = DxgiToGpuFormat(dxgi);
  // A format with no known bit size stops here, before the bytes-per-pixel figure is taken from
  // it.
  if (DxgiBitsPerPixel(dxgi) == 0) return kTextureFail;
  ScaleToMemoryBudget(&width, &height, std::max<uint32_t>(1, DxgiBitsPerPixel(dxgi) / 8), kMaxTextureUploadBytes);

  DecodedImage image;
  ImageDecodeResult decoded = DecodeImage(data, size, &image);
  if (decoded == ImageDecodeResult::kOutOfMemory) return kTextureOutOfMemory;
  if (decoded != ImageDecodeResult::kOk) return kTextureFail;
  if (uint32_t(image.width) != width || uint32_t(image.height) != height) {
    DecodedImage scaled;
    ImageDecodeResult resized = ResizeDecodedImage(image, int32_t(width), int32_t(height), &scaled);
    FreeDecodedImage(&image);
    if (resized != ImageDecodeResult::kOk) return resized == ImageDecodeResult::kOutOfMemory ? kTextureOutOfMemory : kTextureFail;
    image = scaled;
  }
  std::vector<uint8_t> converted;
  const void* pixels = image.pixels;
  uint32_t rowPitch = uint32_t(width) * DecodedBytesPerPixel(image);
  // Conversion happens only on the RGBA8 fallback when the pixels are not already 4-channel 8-bit;
  // own formats upload as decoded.
  if (format == GpuFormat::kRgba8 && !(image.channels == 4 && image.type == DecodedPixelType::kUnorm8)) {
    converted = WicToRgba8(image);
    pixels = converted.data();
    rowPitch = width * 4;
  }

  GpuTextureDesc desc;
  desc.format = format;
  desc.width = int32_t(width);
  desc.height = int32_t(height);
  // A grey file shows grey, not red.
  desc.greyFromRed = image.channels == 1 && format != GpuFormat::kRgba8;
  // Generated mips need a context to build them and a view to use them. With mipLevels 0 no
  // initial data is passed, and the top level is filled through UpdateTexture afterwards.
  const bool autoMips = context && view && device->SupportsMipGeneration(format);
  desc.mipLevels = autoMips ? 0 : 1;
  GpuSubresourceData first{pixels, rowPitch, rowPitch * height};
  GpuTexture* created = nullptr;
  bool ok = device->CreateTexture(desc, autoMips ? nullptr : &first, &created);
  if (ok && autoMips) {
    context->UpdateTexture(created, 0, pixels, rowPitch);
    context->GenerateMips(created);
  }
  // The converted copy, if any, is released when the vector leaves scope.
  FreeDecodedImage(&image);
  if (!ok) return kTextureFail;
  // Texture and view are one object: when both are asked for, AddRef gives the second its own
  // reference, and when only one is, the creation reference goes to it.
  if (texture) {
    *texture = created;
    if (view) created->AddRef();
  }
  if (view) *view = created;
  return kTextureOk;
}
