/*
 * Builds TGA, DDS and YIF test files as byte vectors, field by field in little-endian order
 * through Put16 and Put32, and wraps bytes in a kit file. Each header struct carries defaults, so
 * a test changes only the field it probes before calling the matching builder.
 */
#pragma once
// Test support: TGA, DDS and YIF files built byte by byte from their header layouts, for the
// readers' tests and the fuzzers' seeds, and kit files over bytes.

#include "uikit/kernel/memory_file.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace Calyxa::Render::Testing {

// A kit file over a copy of the bytes.
inline File* BytesFile(const std::vector<uint8_t>& bytes) {
  // The file is made over the filled buffer and handed the buffer as its last argument before this
  // function drops its own reference.
  auto* buffer = new MemoryBuffer;
  buffer->Bytes.Resize(bytes.size());
  // The copy is skipped for empty input, where data() may be null.
  if (!bytes.empty()) std::memcpy(buffer->Bytes.GetData(), bytes.data(), bytes.size());
  File* file = new MemoryFile("bytes", buffer->GetData(), int32_t(bytes.size()), buffer);
  buffer->Release();
  return file;
}

// Low byte first; Put32 writes the low half then the high half, so 0x12345678 becomes 78 56 34 12.
inline void Put16(std::vector<uint8_t>& b, uint32_t v) { b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8)); }
inline void Put32(std::vector<uint8_t>& b, uint32_t v) { Put16(b, v & 0xFFFF), Put16(b, v >> 16); }

struct TgaHeader {
  uint8_t mapType = 0, imageType = 2, entrySize = 0, depth = 24, descriptor = 0;
  uint16_t mapLength = 0, width = 2, height = 2;
  uint8_t idLength = 0;
};

// Header, identification bytes (0x49 each), colour map (entry bytes i, i+1, ...) and then `pixels`.
inline std::vector<uint8_t> BuildTga(const TgaHeader& h, const std::vector<uint8_t>& pixels) {
  // Eighteen header bytes: id length, map type, image type, map first index (0), map length, entry
  // size, x and y origin (0), width, height, depth, descriptor.
  std::vector<uint8_t> b = {h.idLength, h.mapType, h.imageType};
  Put16(b, 0), Put16(b, h.mapLength);
  b.push_back(h.entrySize);
  Put16(b, 0), Put16(b, 0), Put16(b, h.width), Put16(b, h.height);
  b.push_back(h.depth), b.push_back(h.descriptor);
  b.insert(b.end(), h.idLength, 0x49);
  // Entries are 4 bytes when entrySize is 32 and 3 otherwise; with mapType 0 no map bytes are
  // written whatever mapLength says. E.g. mapLength 2 with 24-bit entries writes bytes 0 to 5.
  const uint32_t entryBytes = h.mapType ? (h.entrySize == 32 ? 4 : 3) : 0;
  for (uint32_t i = 0; i < h.mapLength * entryBytes; ++i) b.push_back(uint8_t(i));
  b.insert(b.end(), pixels.begin(), pixels.end());
  return b;
}

struct DdsHeader {
  uint32_t headerSize = 124, flags = 0x1007, height = 4, width = 4, mipCount = 0;
  uint32_t pfSize = 32, pfFlags = 0x4;
  char fourCC[5] = "DXT1";
  uint32_t bits = 0, masks[4] = {};
  bool dx10 = false;
  uint32_t dxgiFormat = 98;
};

inline std::vector<uint8_t> BuildDds(const DdsHeader& h, const std::vector<uint8_t>& payload) {
  // After the magic come 124 header bytes: size, flags, height, width, two zero words, mip count,
  // 44 zero bytes, the 32-byte pixel format and 20 zero bytes.
  std::vector<uint8_t> b = {'D', 'D', 'S', ' '};
  Put32(b, h.headerSize), Put32(b, h.flags), Put32(b, h.height), Put32(b, h.width), Put32(b, 0), Put32(b, 0);
  Put32(b, h.mipCount);
  b.insert(b.end(), 44, 0);
  Put32(b, h.pfSize), Put32(b, h.pfFlags);
  b.insert(b.end(), h.fourCC, h.fourCC + 4);
  Put32(b, h.bits);
  for (uint32_t m : h.masks) Put32(b, m);
  b.insert(b.end(), 20, 0);
  // The DX10 extension adds 20 bytes: the format word, then 16 zero bytes.
  if (h.dx10) {
    Put32(b, h.dxgiFormat);
    b.insert(b.end(), 16, 0);
  }
  b.insert(b.end(), payload.begin(), payload.end());
  return b;
}

struct YifPlane {
  uint32_t pitch, size;
};

struct YifHeader {
  uint8_t version = 17;
  uint32_t format = 1, hint = 0;
  uint8_t flags = 0, mips = 1;
  uint16_t planes = 1;
  uint32_t width = 4, height = 4;
  std::vector<YifPlane> records = {};  // data bytes are (plane index + 1) * 16 + i
  std::vector<uint32_t> palette = {};  // none when empty
  bool paletteAlpha = false;
};

inline std::vector<uint8_t> BuildYif(const YifHeader& h) {
  std::vector<uint8_t> b = {'Y', 'I', 'F', ' ', h.version};
  Put32(b, h.format), Put32(b, h.hint);
  b.push_back(h.flags), b.push_back(h.mips);
  Put16(b, h.planes), Put32(b, h.width), Put32(b, h.height);
  for (size_t p = 0; p < h.records.size(); ++p) {
    // Planes after the first are preceded by two zero words.
    if (p > 0) Put32(b, 0), Put32(b, 0);
    Put32(b, h.records[p].pitch), Put32(b, h.records[p].size);
    // Bytes wrap at 8 bits: plane 0 gives 16, 17, ..., plane 1 gives 32, 33, ....
    for (uint32_t i = 0; i < h.records[p].size; ++i) b.push_back(uint8_t((p + 1) * 16 + i));
  }
  // The count is always written; the alpha byte and the 32-bit entries follow only when it is
  // non-zero.
  Put16(b, uint32_t(h.palette.size()));
  if (!h.palette.empty()) {
    b.push_back(h.paletteAlpha ? 1 : 0);
    for (uint32_t c : h.palette) Put32(b, c);
  }
  return b;
}

}  // namespace Calyxa::Render::Testing
