// libFuzzer target of the UI kit's TGA and DDS readers. The first byte picks the reader (bit 0:
// DDS) and the requested format (its upper bits: none, RGBA, RGB, P8), the rest is the file.

#include "fuzz/image_file_fuzz.h"
#include "fuzz/type_check_cache.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartKitOnce();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Calyxa::Fuzz::ForgetCheckedTypes();
  using namespace Calyxa::Render;
  if (size < 1) return 0;
  ImageFileReader* reader = (data[0] & 1) ? GetDdsReader() : GetTgaReader();
  static const ImageFormat kTargets[4] = {0, Format_R8G8B8A8, Format_R8G8B8, Format_P8};
  Calyxa::File* file = FuzzFile(data + 1, size - 1);
  if (reader->MatchFormat(file, nullptr, 0)) {
    ImageCreateArgs args;
    args.Format = kTargets[(data[0] >> 1) & 3];
    ImageSource* source = reader->ReadImageSource(file, args);
    DecodeSource(source);
    if (source) source->Release();
  }
  file->Release();
  return 0;
}
