/*
 * Turns an in-memory image file into packed pixels and resamples decoded images. ReadImageLayout
 * reads only the header and picks one or four channels of 8-bit, 16-bit or float samples. It then
 * computes the byte size and checks it against kMaxDecodedImageBytes. DecodeImage runs that check
 * first and only then asks the decoder for pixels converted to the chosen layout, keeping them
 * only if the dimensions match the header. Decoded and resampled pixels are both released through
 * FreeDecodedImage.
 */
#include "platform/image/image_decoder.h"

#include <stb_image.h>
#include <stb_image_resize.h>

#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

uint32_t ImageChannelBytes(DecodedPixelType type) {
  // 1 byte for kUnorm8, 2 for kUnorm16, and 4 for anything else, which is kFloat32.
  return type == DecodedPixelType::kUnorm8 ? 1u : type == DecodedPixelType::kUnorm16 ? 2u : 4u;
}

}  // namespace

uint32_t DecodedBytesPerPixel(const DecodedImage& image) {
  return static_cast<uint32_t>(image.channels) * ImageChannelBytes(image.type);
}

ImageDecodeResult ReadImageLayout(const void* data, uint64_t size, DecodedImage* layout) {
  if (!data || !layout || size == 0) return ImageDecodeResult::kNotAnImage;
  // The decoder takes an int length.
  if (size > static_cast<uint64_t>(INT_MAX)) return ImageDecodeResult::kTooLarge;
  const auto* bytes = static_cast<const stbi_uc*>(data);
  const int length = static_cast<int>(size);
  int width = 0, height = 0, components = 0;
  // A header with a zero or negative side counts as no image, so the sizes below are never zero.
  if (!stbi_info_from_memory(bytes, length, &width, &height, &components) || width < 1 || height < 1) {
    return ImageDecodeResult::kNotAnImage;
  }
  DecodedImage result;
  result.width = width;
  result.height = height;
  result.channels = components == 1 ? 1 : 4;
  // HDR is checked first, so an HDR file decodes to float whatever else it reports. Otherwise a
  // 16-bit file gives kUnorm16 and the rest kUnorm8.
  result.type = stbi_is_hdr_from_memory(bytes, length)      ? DecodedPixelType::kFloat32
                : stbi_is_16_bit_from_memory(bytes, length) ? DecodedPixelType::kUnorm16
                                                             : DecodedPixelType::kUnorm8;
  // The product is taken in 64 bits so int-sized sides cannot overflow. For example, 17000 x 17000
  // x 4 = 1,156,000,000 bytes, which is above the 1,073,741,824 cap.
  result.bytes = uint64_t(width) * uint64_t(height) * DecodedBytesPerPixel(result);
  *layout = result;
  // The layout is written even when it is refused, so a caller can see how large the image would
  // have been.
  return result.bytes > kMaxDecodedImageBytes ? ImageDecodeResult::kTooLarge : ImageDecodeResult::kOk;
}

ImageDecodeResult DecodeImage(const void* data, uint64_t size, DecodedImage* image) {
  if (!image) return ImageDecodeResult::kNotAnImage;
  *image = DecodedImage();
  DecodedImage layout;
  ImageDecodeResult checked = ReadImageLayout(data, size, &layout);
  if (checked != ImageDecodeResult::kOk) return checked;
  const auto* bytes = static_cast<const stbi_uc*>(data);
  // ReadImageLayout has already refused sizes above INT_MAX, so this cast cannot truncate.
  const int length = static_cast<int>(size);
  int width = 0, height = 0, components = 0;
  void* pixels = nullptr;
  switch (layout.type) {
    case DecodedPixelType::kFloat32:
      // Passing layout.channels as the requested count makes the decoder convert grey+alpha and
      // RGB to RGBA, and keep grey as one channel.
      pixels = stbi_loadf_from_memory(bytes, length, &width, &height, &components, layout.channels);
      break;
    case DecodedPixelType::kUnorm16:
      pixels = stbi_load_16_from_memory(bytes, length, &width, &height, &components, layout.channels);
      break;
    case DecodedPixelType::kUnorm8:
      pixels = stbi_load_from_memory(bytes, length, &width, &height, &components, layout.channels);
      break;
  }
  // A file whose body is damaged after a sound header decodes to nothing.
  if (!pixels || width != layout.width || height != layout.height) {
    if (pixels) stbi_image_free(pixels);
    // The decoder's last failure text tells an allocation failure apart from bad data. Anything
    // else, or no text at all, is reported as not an image.
    const char* reason = stbi_failure_reason();
    return reason && std::strcmp(reason, "outofmem") == 0 ? ImageDecodeResult::kOutOfMemory
                                                          : ImageDecodeResult::kNotAnImage;
  }
  // layout.bytes, computed from the header, holds because the decoded width and height were just
  // checked against it.
  layout.pixels = pixels;
  *image = layout;
  return ImageDecodeResult::kOk;
}

void FreeDecodedImage(DecodedImage* image) {
  if (!image) return;
  // Images from the decoder and from the resampler both come from malloc.
  if (image->pixels) stbi_image_free(image->pixels);
  image->pixels = nullptr;
  // Width, height, channels and type are kept; only the pixels and their size are cleared.
  image->bytes = 0;
}

ImageDecodeResult ResizeDecodedImage(const DecodedImage& source, int32_t width, int32_t height, DecodedImage* out) {
  if (!out || !source.pixels || width < 1 || height < 1 || source.width < 1 || source.height < 1) {
    return ImageDecodeResult::kNotAnImage;
  }
  *out = DecodedImage();
  // Copying the source carries over its channels and type, so the result has the same layout at
  // the new size.
  DecodedImage result = source;
  result.width = width;
  result.height = height;
  result.bytes = uint64_t(width) * uint64_t(height) * DecodedBytesPerPixel(source);
  if (result.bytes > kMaxDecodedImageBytes) return ImageDecodeResult::kTooLarge;
  result.pixels = std::malloc(static_cast<size_t>(result.bytes));
  if (!result.pixels) return ImageDecodeResult::kOutOfMemory;
  // RGBA names channel 3 as alpha, and with no flags the resampler weights colour by alpha. Grey
  // has no alpha channel.
  const int alpha = source.channels == 4 ? 3 : STBIR_ALPHA_CHANNEL_NONE;
  int done = 0;
  switch (source.type) {
    case DecodedPixelType::kUnorm8:
      // Strides of 0 mean packed rows. A linear colour space means no sRGB conversion is applied
      // around the filter.
      done = stbir_resize_uint8_generic(static_cast<const unsigned char*>(source.pixels), source.width, source.height, 0,
                                        static_cast<unsigned char*>(result.pixels), width, height, 0, source.channels,
                                        alpha, 0, STBIR_EDGE_CLAMP, STBIR_FILTER_DEFAULT, STBIR_COLORSPACE_LINEAR, nullptr);
      break;
    case DecodedPixelType::kUnorm16:
      done = stbir_resize_uint16_generic(static_cast<const stbir_uint16*>(source.pixels), source.width, source.height, 0,
                                         static_cast<stbir_uint16*>(result.pixels), width, height, 0, source.channels,
                                         alpha, 0, STBIR_EDGE_CLAMP, STBIR_FILTER_DEFAULT, STBIR_COLORSPACE_LINEAR, nullptr);
      break;
    case DecodedPixelType::kFloat32:
      // The float path uses the simple call, with no alpha weighting and default edge and filter
      // choices.
      done = stbir_resize_float(static_cast<const float*>(source.pixels), source.width, source.height, 0,
                                static_cast<float*>(result.pixels), width, height, 0, source.channels);
      break;
  }
  // The resampler returns 0 on failure. The buffer is freed here and out stays cleared.
  if (!done) {
    std::free(result.pixels);
    return ImageDecodeResult::kOutOfMemory;
  }
  *out = result;
  return ImageDecodeResult::kOk;
}
