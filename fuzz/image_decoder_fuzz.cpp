// libFuzzer target: decodes arbitrary bytes as a texture image through stb (PNG, JPEG, BMP,
// TGA, GIF, PSD, HDR) as the viewer does, reading the layout first, then resamples a small
// result down.

#include <cstddef>
#include <cstdint>

#include "fuzz/type_check_cache.h"
#include "platform/image/image_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Calyxa::Fuzz::ForgetCheckedTypes();
  DecodedImage layout;
  if (ReadImageLayout(data, size, &layout) != ImageDecodeResult::kOk) return 0;
  // A header of a few bytes can declare an image near the decoder's 1 GiB cap, whose decode
  // and release took longer than the run's time-out on a busy machine: the large-image path
  // has tests of its own, and the fuzzer spends its time on the parsing instead. Up to a
  // million pixels (4 MB decoded) every row and format path is reached; sixteen million made
  // each worker of a full run write 64 MB per input, and eight of them at once spent their time
  // waiting on memory (244 inputs per second each).
  if (int64_t(layout.width) * int64_t(layout.height) > (int64_t(1) << 20)) return 0;
  DecodedImage image;
  if (DecodeImage(data, size, &image) != ImageDecodeResult::kOk) return 0;
  if (image.width <= 256 && image.height <= 256) {
    DecodedImage smaller;
    if (ResizeDecodedImage(image, image.width / 2 + 1, image.height / 2 + 1, &smaller) == ImageDecodeResult::kOk) {
      FreeDecodedImage(&smaller);
    }
  }
  FreeDecodedImage(&image);
  return 0;
}
