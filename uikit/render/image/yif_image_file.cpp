/*
 * Reads YIF files, whose pixel data already has a raw image's layout. ReadHeader parses and checks
 * the fixed header and records DataStart. Decode rewinds there, copies each destination plane's
 * bytes once its pitch and size match the file's, then reads the optional palette.
 */
#include "uikit/render/image/yif_image_file.h"

#include "uikit/kernel/file.h"
#include "uikit/render/image/file_bytes.h"

#include <cstring>

namespace Calyxa::Render {

bool YifImageSource::ReadHeader() {
  FieldReader in(File_);
  uint8_t magic[4];
  if (!in.Bytes(magic, 4) || std::memcmp(magic, "YIF ", 4) != 0) return false;
  if (in.U8() != 17) return false;
  FileFormat = in.U32();
  Hint = in.U32();
  // The heap-ownership flag describes the destination's memory, so it is cleared.
  DataFlags = uint8_t(in.U8() & ~ImageData::Flag_PlanesOnHeap);
  MipLevels = in.U8();
  PlaneCount = in.U16();
  // A 4-bit packed format stored with two planes is read as its alpha-plane variant, so the
  // plane-count check below passes.
  if (FileFormat == Format_Packed4B && PlaneCount == 2) FileFormat = Format_Packed4B_AlphaPlane;
  TargetFormat = FileFormat;
  Width = in.U32();
  Height = in.U32();
  // A zero pitch for a 64-pixel row rejects a format with no raw layout; the plane count, size
  // budget and mip count must also fit the format and size.
  if (!in.ok) return false;
  // What a raw image of this header would be is checked before one is made for it.
  if (GetPitch(FileFormat, 64) == 0 || PlaneCount != GetPlaneCount(FileFormat) || !WithinImageBudget(Width, Height) ||
      GetMipmapCount() > MaxMipLevels(Width, Height)) {
    return false;
  }
  DataStart = File_->LTell();
  return DataStart >= 0;
}

namespace {

// File::Read takes a 32-bit count, so the data is read in pieces of at most 2^30 bytes: 3 × 2^30 +
// 5 bytes take three full pieces and one of 5.
bool ReadAll(File* file, uint8_t* out, uint64_t n) {
  while (n) {
    const int32_t chunk = n > (uint64_t(1) << 30) ? int32_t(1) << 30 : int32_t(n);
    if (file->Read(out, chunk) != chunk) return false;
    out += chunk;
    n -= uint64_t(chunk);
  }
  return true;
}

}  // namespace

bool YifImageSource::Decode(ImageData* dest, ScanlineFunc, void*) const {
  if (!RewindToData()) return false;
  FieldReader in(File_);
  // The loop follows the destination's planes; a plane whose pitch or size differs from the file's
  // fails the decode before its data is copied.
  for (uint32_t i = 0; i < dest->PlaneCount; ++i) {
    if (i > 0) in.U32(), in.U32();
    const uint32_t pitch = in.U32();
    const uint32_t size = in.U32();
    const ImagePlane& entry = dest->Planes[i];
    if (!in.ok || !entry.Data || pitch != entry.Pitch || size != entry.DataSize) return false;
    if (!ReadAll(File_, entry.Data, size)) return false;
  }
  const uint16_t count = in.U16();
  if (!in.ok) return false;
  // A count of 0 clears any palette the destination had.
  if (count == 0) {
    dest->SetPalette(nullptr);
    return true;
  }
  const bool hasAlpha = in.U8() != 0;
  Palette* palette = Palette::Create(count, hasAlpha, GlobalHeap);
  if (!palette) return false;
  uint8_t colour[4];
  // Reading stops at the first short read; the palette is attached only when every colour arrived,
  // and the reference from Create is released either way.
  for (uint32_t i = 0; i < count && in.Bytes(colour, 4); ++i) palette->Colors()[i] = Le32(colour);
  if (in.ok) dest->SetPalette(palette);
  palette->Release();
  return in.ok;
}

bool YifImageFileReader::MatchFormat(File* file, const uint8_t* header, uint32_t headerLength) const {
  uint8_t scratch[4];
  const uint8_t* h = PeekHeader(file, header, headerLength, scratch, 4);
  return h && std::memcmp(h, "YIF ", 4) == 0;
}

ImageSource* YifImageFileReader::ReadImageSource(File* file, const ImageCreateArgs&) const {
  if (!file || !file->IsValid()) return nullptr;
  auto* source = new YifImageSource(file);
  if (source && !source->ReadHeader()) {
    source->Release();
    return nullptr;
  }
  return source;
}

ImageFileReader* GetYifReader() {
  static YifImageFileReader reader;
  return &reader;
}

}  // namespace Calyxa::Render
