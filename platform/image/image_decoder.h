#pragma once
// Decodes an image file held in memory (PNG, JPEG, BMP, TGA, GIF, PSD, HDR) into the pixel
// layout closest to the file's own, and resamples decoded images. The size is checked in
// 64 bits against a cap before anything is allocated for the pixels.
#include <cstdint>

enum class DecodedPixelType : int32_t { kUnorm8, kUnorm16, kFloat32 };

struct DecodedImage {
  int32_t width = 0;
  int32_t height = 0;
  // 1 (grey) or 4 (RGBA); grey with alpha and RGB files come out as RGBA.
  int32_t channels = 0;
  DecodedPixelType type = DecodedPixelType::kUnorm8;
  void* pixels = nullptr;  // rows top first, packed
  uint64_t bytes = 0;
};

enum class ImageDecodeResult : int32_t { kOk, kNotAnImage, kTooLarge, kOutOfMemory };

// Images with more pixel bytes than this are refused before decoding.
constexpr uint64_t kMaxDecodedImageBytes = uint64_t{1} << 30;

// The channel count and type a file decodes to, from its header alone.
ImageDecodeResult ReadImageLayout(const void* data, uint64_t size, DecodedImage* layout);
ImageDecodeResult DecodeImage(const void* data, uint64_t size, DecodedImage* image);
void FreeDecodedImage(DecodedImage* image);

// Resamples to width x height (both at least 1) into a new image of the same layout.
ImageDecodeResult ResizeDecodedImage(const DecodedImage& source, int32_t width, int32_t height, DecodedImage* out);

uint32_t DecodedBytesPerPixel(const DecodedImage& image);
