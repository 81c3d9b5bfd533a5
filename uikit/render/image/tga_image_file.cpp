/*
 * Reads uncompressed TGA images. MatchFormat checks the 18-byte header without consuming it.
 * ReadImageSource builds a TgaImageSource and runs ReadHeader, which records the size, formats,
 * descriptor byte and palette, and leaves DataStart at the first pixel row. Decode later rewinds
 * there and reads each row, either straight into the destination or through a ScanlineBuffer
 * conversion.
 */
#include "uikit/render/image/tga_image_file.h"

#include "uikit/kernel/file.h"
#include "uikit/render/image/file_bytes.h"
#include "uikit/render/image/image_convert.h"

namespace Calyxa::Render {

namespace {

// Map type 1 with image type 1 is colour-mapped and map type 0 with image type 2 is true colour;
// MatchFormat and ReadHeader both apply this same test.
bool KnownLayout(uint8_t mapType, uint8_t imageType, uint8_t entrySize, uint8_t depth) {
  return ((mapType == 1 && imageType == 1) || (mapType == 0 && imageType == 2)) &&
         (entrySize == 0 || entrySize == 24 || entrySize == 32) && (depth == 8 || depth == 16 || depth == 24 || depth == 32);
}

}  // namespace

TgaImageSource::~TgaImageSource() {
  if (Pal) Pal->Release();
}

bool TgaImageSource::ReadHeader(MemoryHeap* heap) {
  FieldReader in(File_);
  const uint8_t idLength = in.U8();
  const uint8_t mapType = in.U8();
  const uint8_t imageType = in.U8();
  // Skips the first colour-map index, since entries are stored from index 0.
  in.U16();
  const uint16_t mapLength = in.U16();
  const uint8_t entrySize = in.U8();
  if (entrySize > 32 || (entrySize != 0 && entrySize != 24 && entrySize != 32)) return false;
  in.U16(), in.U16();
  Width = in.U16();
  Height = in.U16();
  const uint8_t depth = in.U8();
  if (!KnownLayout(mapType, imageType, entrySize, depth) || !WithinImageBudget(Width, Height)) return false;
  Descriptor = in.U8();
  // A short read anywhere in the header shows in in.ok; the image ID field is skipped unread.
  if (!in.ok || !in.Skip(idLength)) return false;
  switch (depth) {
    case 8: SourceFormat = Format_P8; break;
    case 16: SourceFormat = Format_X1R5G5B5; break;
    case 24: SourceFormat = Format_B8G8R8; break;
    default: SourceFormat = Format_B8G8R8A8; break;
  }
  // A target of 0 means none was asked for. Indexed data then expands to 24-bit colour, or to
  // 32-bit when the map entries carry alpha; other data keeps its own format.
  if (TargetFormat == 0) TargetFormat = SourceFormat == Format_P8 ? (entrySize < 32 ? Format_B8G8R8 : Format_B8G8R8A8) : SourceFormat;
  // A repeated call replaces the palette of the earlier one.
  if (Pal) Pal->Release(), Pal = nullptr;
  if (mapType == 1) {
    Pal = Palette::Create(mapLength, entrySize == 32, heap);
    if (!Pal) return false;
    const uint32_t entryBytes = entrySize == 32 ? 4 : 3;
    uint8_t entry[4];
    for (uint32_t i = 0; i < mapLength; ++i) {
      if (!in.Bytes(entry, entryBytes)) return false;
      // Entries are stored blue, green, red and then alpha if present; they are packed as
      // 0xAARRGGBB, with alpha 255 for 24-bit entries.
      const uint32_t alpha = entryBytes == 4 ? entry[3] : 255;
      Pal->Colors()[i] = alpha << 24 | uint32_t(entry[2]) << 16 | uint32_t(entry[1]) << 8 | entry[0];
    }
  } else if (SourceFormat == Format_P8) {
    // 8-bit true colour carries no colour map: its values are grey levels.
    Pal = Palette::Create(256, false, heap);
    if (!Pal) return false;
    for (uint32_t i = 0; i < 256; ++i) Pal->Colors()[i] = 0xFF000000u | i << 16 | i << 8 | i;
  }
  // RewindToData in Decode returns here; a negative position fails the header.
  DataStart = File_->LTell();
  return DataStart >= 0;
}

bool TgaImageSource::Decode(ImageData* dest, ScanlineFunc f, void* arg) const {
  if (!RewindToData()) return false;
  const ImagePlane& plane = dest->Planes[0];
  // The plane must have exactly the header's size; a zero-height image may have no data.
  if (plane.Width != Width || plane.Height != Height || (Height && !plane.Data)) return false;
  uint8_t stack[4096];
  ScanlineBuffer buffer;
  buffer.Init(SourceFormat, Width, TargetFormat, stack, sizeof(stack));
  if (!buffer.SourceRow) return false;
  // With bit 0x20 set, the first stored row is the top one; otherwise rows fill from the bottom,
  // so with Height 3, file row 0 goes to plane row 2.
  const bool topDown = (Descriptor & 0x20) != 0;
  // Rows that need neither conversion nor a caller's row function are read into their place.
  const bool direct = !buffer.Converter && f == CopyScanline && plane.Pitch >= buffer.SourceBytes;
  for (uint32_t r = 0; r < Height; ++r) {
    uint8_t* row = plane.Data + (topDown ? r : Height - 1 - r) * plane.Pitch;
    if (File_->Read(direct ? row : buffer.SourceRow, int32_t(buffer.SourceBytes)) != int32_t(buffer.SourceBytes)) return false;
    if (!direct) buffer.StoreRow(row, Pal, f, arg);
  }
  if (TargetFormat == Format_P8) dest->SetPalette(Pal);
  return true;
}

bool TgaImageFileReader::MatchFormat(File* file, const uint8_t* header, uint32_t headerLength) const {
  uint8_t scratch[18];
  const uint8_t* h = PeekHeader(file, header, headerLength, scratch, 18);
  if (!h || !KnownLayout(h[1], h[2], h[7], h[16]) || (h[17] & 0xC0)) return false;
  // The rest of the file must hold the header plus width × height × depth/8 bytes: 4 × 2 pixels at
  // 24 bits need 18 + 24 = 42.
  const uint64_t pixels = uint64_t(Le16(h + 12)) * Le16(h + 14) * (h[16] / 8);
  const int64_t available = file->LGetLength() - file->LTell();
  return available >= 0 && uint64_t(available) >= pixels + 18;
}

ImageSource* TgaImageFileReader::ReadImageSource(File* file, const ImageCreateArgs& args) const {
  if (!file || !file->IsValid()) return nullptr;
  auto* source = new TgaImageSource(file, args.Format);
  // A source whose header fails is released, so the caller gets either a ready source or null.
  if (source && !source->ReadHeader(args.Heap)) {
    source->Release();
    return nullptr;
  }
  return source;
}

ImageFileReader* GetTgaReader() {
  // One reader instance serves every call.
  static TgaImageFileReader reader;
  return &reader;
}

}  // namespace Calyxa::Render
