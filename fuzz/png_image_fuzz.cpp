// libFuzzer target of the UI kit's PNG reader (libpng): any bytes give no image or a bounded one.

#include "fuzz/image_file_fuzz.h"
#include "fuzz/type_check_cache.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartKitOnce();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Calyxa::Fuzz::ForgetCheckedTypes();
  ReadWith(Calyxa::Render::GetPngReader(), data, size);
  return 0;
}
