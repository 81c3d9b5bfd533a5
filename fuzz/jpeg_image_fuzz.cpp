// libFuzzer target of the UI kit's JPEG reader (libjpeg). The first byte picks the way in:
//   0 a file; 1 a movie stream that may start with tables; 2 a tables stream (its length in the
//   next two bytes, little-endian) followed by the image; 3 a memory decoder over the bytes.

#include "fuzz/image_file_fuzz.h"
#include "fuzz/type_check_cache.h"
#include "uikit/render/image/jpeg_image_file.h"
#include "uikit/render/image/jpeg_tables_data.h"

#include <cstring>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartKitOnce();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Calyxa::Fuzz::ForgetCheckedTypes();
  using namespace Calyxa::Render;
  if (size < 1) return 0;
  JpegImageFileReader* reader = GetJpegReader();
  const uint8_t mode = data[0] & 3;
  ++data, --size;
  if (mode == 0) {
    ReadWith(reader, data, size);
  } else if (mode == 1) {
    Calyxa::File* file = FuzzFile(data, size);
    ImageSource* source = reader->ReadImageSourceWithTables(file, ImageCreateArgs(), nullptr, 0, true);
    DecodeSource(source);
    if (source) source->Release();
    file->Release();
  } else if (mode == 2) {
    if (size < 2) return 0;
    size_t length = size_t(data[0] | data[1] << 8);
    data += 2, size -= 2;
    if (length > size) length = size;
    Calyxa::Orl::JPEGTablesData* tables = Calyxa::Orl::JPEGTablesData::Create(uint32_t(length));
    if (!tables) return 0;
    if (length) std::memcpy(tables->Data, data, length);
    Calyxa::File* file = FuzzFile(data + length, size - length);
    ImageSource* source = reader->ReadImageSourceWithTables(file, ImageCreateArgs(), tables, 0, false);
    DecodeSource(source);
    if (source) source->Release();
    file->Release();
    tables->Release();
  } else {
    JpegDecoder* decoder = reader->CreateDecoderFromMemory(data, size);
    if (decoder && decoder->StartImage()) {
      RawImage* raw = RawImage::Create(Format_R8G8B8, 1, decoder->GetSize(), 0, nullptr, nullptr);
      if (raw) {
        DecodeJpegRows(decoder, 0, &raw->GetData(), CopyScanline, nullptr);
        decoder = nullptr;
        raw->Release();
      }
    }
    delete decoder;
  }
  return 0;
}
