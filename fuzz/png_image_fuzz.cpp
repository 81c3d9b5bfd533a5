// libFuzzer target of the UI kit's PNG reader (libpng): any bytes give no image or a bounded one.

#include "fuzz/image_file_fuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartKitOnce();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ReadWith(Calyxa::Render::GetPngReader(), data, size);
  return 0;
}
