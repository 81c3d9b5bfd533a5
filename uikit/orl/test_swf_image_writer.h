#pragma once
// Test support: the image tags of SWF movies (JPEGTables, DefineBits, DefineBitsJPEG2/3/4,
// DefineBitsLossless/2) and the kit's image tags (DefineExternalImage, DefineExternalGradientImage,
// DefineSubImage, FontTextureInfo), written from their public layouts. Pixel bodies are given
// already packed; Zlib() compresses them.

#include "uikit/orl/test_swf_writer.h"

#include <string>
#include <utility>
#include <vector>

namespace Calyxa::Testing {

inline SwfBytes SwfZlib(const SwfBytes& data) { return SwfMovie::Deflate(data); }
inline SwfBytes SwfBytesOf(const std::string& s) { return SwfBytes(s.begin(), s.end()); }

inline SwfBytes SwfJpegTablesTag(const SwfBytes& tables) { return SwfTag(8, tables, true); }

// DefineBits (6) or DefineBitsJPEG2 (21): the id, then the JPEG stream.
inline SwfBytes SwfDefineBitsTag(uint32_t type, uint16_t id, const SwfBytes& jpeg) {
  SwfBitWriter w;
  w.U16(id);
  w.Bytes(jpeg);
  return SwfTag(type, w.Data(), true);
}

// DefineBitsJPEG3 (35) or DefineBitsJPEG4 (90, with DeblockParam): the JPEG stream, then the
// zlib-compressed alpha plane. `alphaOffset` < 0 writes the stream's true length.
inline SwfBytes SwfDefineBitsJpeg3Tag(uint16_t id, const SwfBytes& jpeg, const SwfBytes& alphaZlib, bool jpeg4 = false,
                                      int64_t alphaOffset = -1) {
  SwfBitWriter w;
  w.U16(id);
  w.U32(alphaOffset < 0 ? uint32_t(jpeg.size()) : uint32_t(alphaOffset));
  if (jpeg4) w.U16(0x0100);
  w.Bytes(jpeg);
  w.Bytes(alphaZlib);
  return SwfTag(jpeg4 ? 90 : 35, w.Data(), true);
}

// DefineBitsLossless (20) or DefineBitsLossless2 (36). `tableSize` (the stored count - 1) is
// written for format 3 only; `zlibBody` is the compressed table and rows.
inline SwfBytes SwfDefineBitsLosslessTag(bool version2, uint16_t id, uint8_t format, uint16_t width, uint16_t height,
                                         uint8_t tableSize, const SwfBytes& zlibBody) {
  SwfBitWriter w;
  w.U16(id);
  w.U8(format);
  w.U16(width);
  w.U16(height);
  if (format == 3) w.U8(tableSize);
  w.Bytes(zlibBody);
  return SwfTag(version2 ? 36 : 20, w.Data(), true);
}

// DefineExternalImage (1009).
inline SwfBytes SwfDefineExternalImageTag(uint32_t id, uint16_t format, uint16_t targetWidth, uint16_t targetHeight,
                                          const std::string& exportName, const std::string& fileName) {
  SwfBitWriter w;
  w.U32(id);
  w.U16(format);
  w.U16(targetWidth);
  w.U16(targetHeight);
  w.StringWithLength(exportName);
  w.StringWithLength(fileName);
  return SwfTag(1009, w.Data(), true);
}

// DefineExternalGradientImage (1003).
inline SwfBytes SwfDefineExternalGradientImageTag(uint16_t id, uint16_t format, uint16_t size, const std::string& fileName) {
  SwfBitWriter w;
  w.U16(id);
  w.U16(format);
  w.U16(size);
  w.StringWithLength(fileName);
  return SwfTag(1003, w.Data(), true);
}

// DefineSubImage (1008).
inline SwfBytes SwfDefineSubImageTag(uint16_t id, uint16_t imageId, uint16_t left, uint16_t top, uint16_t right,
                                     uint16_t bottom) {
  SwfBitWriter w;
  for (uint32_t v : {uint32_t(id), uint32_t(imageId), uint32_t(left), uint32_t(top), uint32_t(right), uint32_t(bottom)}) {
    w.U16(v);
  }
  return SwfTag(1008, w.Data(), true);
}

// FontTextureInfo (1002): a texture file, its glyph records (x1, y1, x2, y2, originX, originY)
// and per font the {index in font, index in texture} pairs.
struct SwfTextureFont {
  uint16_t FontId = 0;
  std::vector<std::pair<uint16_t, uint16_t>> Pairs;
};
inline SwfBytes SwfFontTextureInfoTag(uint32_t textureId, uint16_t format, const std::string& fileName, uint16_t width,
                                      uint16_t height, uint8_t pad, uint16_t nominalSize,
                                      const std::vector<std::vector<float>>& glyphs, const std::vector<SwfTextureFont>& fonts) {
  SwfBitWriter w;
  w.U32(textureId);
  w.U16(format);
  w.StringWithLength(fileName);
  w.U16(width);
  w.U16(height);
  w.U8(pad);
  w.U16(nominalSize);
  w.U16(uint32_t(glyphs.size()));
  for (const auto& g : glyphs) {
    for (size_t i = 0; i < 6; ++i) {
      const float v = i < g.size() ? g[i] : 0.0f;
      uint32_t bits;
      std::memcpy(&bits, &v, 4);
      w.U32(bits);
    }
  }
  w.U16(uint32_t(fonts.size()));
  for (const SwfTextureFont& f : fonts) {
    w.U16(f.FontId);
    w.U16(uint32_t(f.Pairs.size()));
    for (const auto& p : f.Pairs) {
      w.U16(p.first);
      w.U16(p.second);
    }
  }
  return SwfTag(1002, w.Data(), true);
}

// A one-frame movie of the tags.
inline SwfBytes SwfMovieOf(const std::vector<SwfBytes>& tags, uint8_t version = 10) {
  SwfMovie movie;
  movie.Version = version;
  movie.Tags = tags;
  movie.Tags.push_back(SwfShowFrameTag());
  movie.Tags.push_back(SwfEndTag());
  return movie.Bytes();
}

}  // namespace Calyxa::Testing
