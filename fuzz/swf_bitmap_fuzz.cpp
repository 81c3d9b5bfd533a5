// libFuzzer target of the lossless bitmap tags. The first byte picks DefineBitsLossless (20, even)
// or DefineBitsLossless2 (36, odd); the rest is the tag's body (id 1 first). The image is loaded in
// a one-frame movie and decoded completely.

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
  if (size < 1 || size > (1u << 22)) return 0;
  const uint32_t tag = (data[0] & 1) ? 36 : 20;
  const Calyxa::Testing::SwfBytes body(data + 1, data + size);
  const uint32_t id = size >= 3 ? uint32_t(data[1] | data[2] << 8) : 0;
  BitmapTagFuzz::LoadAndDecode({}, Calyxa::Testing::SwfTag(tag, body, true), id);
  return 0;
}
