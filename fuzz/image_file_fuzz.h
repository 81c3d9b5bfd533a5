#pragma once
// What the UI kit's image file targets share: the kit started once, the input as a memory file,
// and a source decoded both at once and through an on-demand image.

#include "uikit/kernel/memory_file.h"
#include "uikit/kernel/system.h"
#include "uikit/render/image/image_convert.h"
#include "uikit/render/image/image_file_handler.h"
#include "uikit/render/image/raw_image.h"

#include <cstddef>
#include <cstdint>

inline void StartKitOnce() { static Calyxa::System system; }

inline Calyxa::File* FuzzFile(const uint8_t* data, size_t size) {
  return new Calyxa::MemoryFile("fuzz", data, int32_t(size > size_t(INT32_MAX) ? 0 : size));
}

// Every way a movie's image reaches pixels: an image made at once (a mapped use), and one
// decoded later from its own copy of the bytes.
inline void DecodeSource(Calyxa::Render::ImageSource* source) {
  using namespace Calyxa::Render;
  if (!source) return;
  for (uint32_t use : {uint32_t(ImageUse_MapRead), 0u}) {
    ImageCreateArgs args;
    args.Use = use;
    Image* image = source->CreateImage(args);
    if (!image) continue;
    if (image->GetImageType() != ImageKind_Raw) {
      RawImage* raw = RawImage::Create(image->GetFormat() ? image->GetFormat() : Format_R8G8B8, 1, image->GetSize(), 0,
                                       nullptr, nullptr);
      if (raw) {
        image->Decode(&raw->GetData(), CopyScanline, nullptr);
        raw->Release();
      }
    }
    image->Release();
  }
}

inline void ReadWith(Calyxa::Render::ImageFileReader* reader, const uint8_t* data, size_t size) {
  Calyxa::File* file = FuzzFile(data, size);
  if (reader->MatchFormat(file, nullptr, 0)) {
    Calyxa::Render::ImageSource* source = reader->ReadImageSource(file, Calyxa::Render::ImageCreateArgs());
    DecodeSource(source);
    if (source) source->Release();
  }
  file->Release();
}
