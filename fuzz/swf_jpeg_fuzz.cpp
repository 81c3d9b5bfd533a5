// libFuzzer target of the JPEG image tags. The first byte picks the form: 0 JPEGTables then
// DefineBits (the tables' length in the next two bytes, little-endian), 1 DefineBitsJPEG2,
// 2 DefineBitsJPEG3 and 3 DefineBitsJPEG4 (with their alpha offset and zlib alpha plane inside
// the body). The image of id 1 is loaded in a one-frame movie and decoded completely.

#include "fuzz/bitmap_tag_fuzz.h"
#include "fuzz/type_check_cache.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  BitmapTagFuzz::StartLoader();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Calyxa::Fuzz::ForgetCheckedTypes();
  using Calyxa::Testing::SwfBytes;
  using Calyxa::Testing::SwfTag;
  if (size < 1 || size > (1u << 22)) return 0;
  const uint8_t form = data[0] & 3;
  ++data, --size;
  std::vector<SwfBytes> before;
  if (form == 0) {
    if (size < 2) return 0;
    size_t length = size_t(data[0] | data[1] << 8);
    data += 2, size -= 2;
    if (length > size) length = size;
    before.push_back(SwfTag(8, SwfBytes(data, data + length), true));
    data += length, size -= length;
  }
  static const uint32_t kTags[4] = {6, 21, 35, 90};
  SwfBytes body = {1, 0};
  body.insert(body.end(), data, data + size);
  BitmapTagFuzz::LoadAndDecode(before, SwfTag(kTags[form], body, true), 1);
  return 0;
}
