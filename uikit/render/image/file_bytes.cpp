/*
 * Reads little-endian header fields through a kit file, zeroing the output and clearing `ok`
 * whenever the file runs short. Nothing sets `ok` back to true, so a run of reads can be checked
 * once at the end.
 */
#include "uikit/render/image/file_bytes.h"

#include "uikit/render/image/raw_image.h"

#include <cstring>

namespace Calyxa::Render {

uint64_t FieldReader::Read(uint32_t n) {
  uint8_t b[8] = {};
  if (!Bytes(b, n)) return 0;
  uint64_t v = 0;
  // The loop counts down so the last byte read ends highest: bytes 01 02 with n = 2 give 0x0201.
  for (uint32_t i = n; i-- > 0;) v = v << 8 | b[i];
  return v;
}

bool FieldReader::Bytes(uint8_t* out, uint32_t n) {
  std::memset(out, 0, n);
  if (n == 0) return true;
  if (file_->Read(out, int32_t(n)) != int32_t(n)) {
    std::memset(out, 0, n);
    ok = false;
    return false;
  }
  return true;
}

bool FieldReader::Skip(uint32_t n) {
  if (n == 0) return true;
  const int64_t at = file_->LTell();
  const int64_t length = file_->LGetLength();
  if (at < 0 || length < at + int64_t(n) || file_->LSeek(at + n, File::Seek_Set) != at + int64_t(n)) {
    ok = false;
    return false;
  }
  return true;
}

uint32_t MaxMipLevels(uint32_t width, uint32_t height) {
  uint32_t side = width > height ? width : height;
  uint32_t levels = 1;
  while (side > 1) side >>= 1, ++levels;
  return levels;
}

bool WithinImageBudget(uint32_t width, uint32_t height) {
  return width && height && width <= kMaxImageSide && height <= kMaxImageSide && uint64_t(width) * height <= kMaxImagePixels;
}

}  // namespace Calyxa::Render
