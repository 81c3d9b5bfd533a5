#pragma once
// Test support: writes SWF movies from the public SWF file format, so that tests, fuzz seeds and
// benchmarks make their movies themselves. Little-endian integers, most-significant-bit-first
// bit fields, RECT/MATRIX/CXFORM records, short and long tag headers, strings, EncodedU32, and
// the four container magics: "FWS" plain, "CWS" with a zlib body, and the kit's own "ORL" and
// "CZL". Header-only and outside the library; later movie features add their tags here.

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace Calyxa::Testing {

using SwfBytes = std::vector<uint8_t>;

// Bytes and bit fields, as SWF packs them.
class SwfBitWriter {
 public:
  // Starting with room also keeps GCC 12's -O3 from misreading the first growth of an empty
  // vector as an overflow (-Wstringop-overflow).
  SwfBitWriter() { bytes_.reserve(64); }
  void U8(uint32_t v) {
    Align();
    bytes_.push_back(uint8_t(v));
  }
  void U16(uint32_t v) {
    U8(v & 0xFF);
    U8((v >> 8) & 0xFF);
  }
  void U32(uint32_t v) {
    U16(v & 0xFFFF);
    U16(v >> 16);
  }
  void Bytes(const SwfBytes& data) {
    Align();
    bytes_.insert(bytes_.end(), data.begin(), data.end());
  }
  void Bytes(const std::string& text) {
    Align();
    bytes_.insert(bytes_.end(), text.begin(), text.end());
  }
  // Zero-terminated.
  void String(const std::string& text) {
    Bytes(text);
    U8(0);
  }
  // A u8 length, then the bytes.
  void StringWithLength(const std::string& text) {
    U8(uint32_t(text.size()));
    Bytes(text);
  }
  void EncodedU32(uint32_t v) {
    do {
      const uint32_t group = v & 0x7F;
      v >>= 7;
      U8(group | (v ? 0x80 : 0));
    } while (v);
  }
  // The low `bits` bits of v, most significant first.
  void UBits(unsigned bits, uint32_t v) {
    for (unsigned i = bits; i-- > 0;) {
      if (bitCount_ == 0) bytes_.push_back(0);
      if (i < 32 && ((v >> i) & 1)) bytes_.back() |= uint8_t(0x80 >> bitCount_);
      bitCount_ = (bitCount_ + 1) & 7;
    }
  }
  void SBits(unsigned bits, int32_t v) { UBits(bits, uint32_t(v)); }
  void Align() { bitCount_ = 0; }

  // Bits a signed value needs, sign included.
  static unsigned SignedBits(int32_t v) {
    unsigned n = 1;
    while (n < 32 && (v < -(int64_t(1) << (n - 1)) || v >= (int64_t(1) << (n - 1)))) ++n;
    return n;
  }
  static unsigned SignedBits(std::initializer_list<int32_t> values) {
    unsigned n = 0;
    for (int32_t v : values) {
      const unsigned b = SignedBits(v);
      if (b > n) n = b;
    }
    return n;
  }

  // RECT in twips with the smallest field size.
  void Rect(int32_t xMin, int32_t xMax, int32_t yMin, int32_t yMax) {
    Align();
    const unsigned n = SignedBits({xMin, xMax, yMin, yMax});
    UBits(5, n);
    SBits(n, xMin);
    SBits(n, xMax);
    SBits(n, yMin);
    SBits(n, yMax);
    Align();
  }
  // MATRIX: scale and rotate in 16.16 fixed point, translation in twips; absent parts are left
  // out (a scale of 1 and no rotation).
  void Matrix(bool hasScale, int32_t scaleX, int32_t scaleY, bool hasRotate, int32_t rotate0, int32_t rotate1,
              int32_t translateX, int32_t translateY) {
    Align();
    UBits(1, hasScale);
    if (hasScale) {
      const unsigned n = SignedBits({scaleX, scaleY});
      UBits(5, n);
      SBits(n, scaleX);
      SBits(n, scaleY);
    }
    UBits(1, hasRotate);
    if (hasRotate) {
      const unsigned n = SignedBits({rotate0, rotate1});
      UBits(5, n);
      SBits(n, rotate0);
      SBits(n, rotate1);
    }
    const unsigned n = (translateX || translateY) ? SignedBits({translateX, translateY}) : 0;
    UBits(5, n);
    if (n) {
      SBits(n, translateX);
      SBits(n, translateY);
    }
    Align();
  }
  // CXFORM (three terms) or CXFORMWITHALPHA (four): multipliers in 8.8, additions in 0..255.
  void Cxform(bool withAlpha, bool hasMult, const int32_t mult[4], bool hasAdd, const int32_t add[4]) {
    Align();
    const unsigned terms = withAlpha ? 4 : 3;
    unsigned n = 1;
    for (unsigned i = 0; i < terms; ++i) {
      if (hasMult && SignedBits(mult[i]) > n) n = SignedBits(mult[i]);
      if (hasAdd && SignedBits(add[i]) > n) n = SignedBits(add[i]);
    }
    UBits(1, hasAdd);
    UBits(1, hasMult);
    UBits(4, n);
    if (hasMult) {
      for (unsigned i = 0; i < terms; ++i) SBits(n, mult[i]);
    }
    if (hasAdd) {
      for (unsigned i = 0; i < terms; ++i) SBits(n, add[i]);
    }
    Align();
  }

  const SwfBytes& Data() const { return bytes_; }
  SwfBytes Take() { return std::move(bytes_); }

 private:
  SwfBytes bytes_;
  unsigned bitCount_ = 0;  // bits used of the last byte; 0 = byte aligned
};

// One tag record: a short header for bodies under 63 bytes, else (or when asked) a long one.
inline SwfBytes SwfTag(uint32_t type, const SwfBytes& body, bool longHeader = false) {
  SwfBitWriter w;
  const bool isLong = longHeader || body.size() >= 63;
  w.U16((type << 6) | (isLong ? 0x3F : uint32_t(body.size())));
  if (isLong) w.U32(uint32_t(body.size()));
  w.Bytes(body);
  return w.Take();
}

// A tag header that claims `length` bytes, whatever follows it.
inline SwfBytes SwfTagHeader(uint32_t type, uint32_t length, bool longHeader) {
  SwfBitWriter w;
  w.U16((type << 6) | (longHeader ? 0x3F : (length & 0x3F)));
  if (longHeader) w.U32(length);
  return w.Take();
}

inline SwfBytes SwfFileAttributesTag(uint32_t flags) {
  SwfBitWriter w;
  w.U32(flags);
  return SwfTag(69, w.Data());
}

inline SwfBytes SwfSetBackgroundColorTag(uint8_t r, uint8_t g, uint8_t b) { return SwfTag(9, SwfBytes{r, g, b}); }

inline SwfBytes SwfShowFrameTag() { return SwfTag(1, {}); }

inline SwfBytes SwfEndTag() { return SwfTag(0, {}); }

// A Metadata tag (77) whose body is `length` bytes of text: 62 bytes take a short header, 63 a
// long one.
inline SwfBytes SwfMetadataTag(size_t length) {
  std::string text;
  while (text.size() < length) text += char('a' + text.size() % 26);
  SwfBitWriter w;
  w.Bytes(text);
  return SwfTag(77, w.Data());
}

// The kit's ExporterInfo tag (1000): Flags only above version 0x109, the value list only above
// 0x400.
inline SwfBytes SwfExporterInfoTag(uint32_t version, uint32_t flags, uint32_t format, const std::string& prefix,
                                   const std::string& swfName, const std::vector<uint32_t>& values = {}) {
  SwfBitWriter w;
  w.U16(version);
  if (version > 0x109) w.U32(flags);
  w.U16(format);
  w.StringWithLength(prefix);
  w.StringWithLength(swfName);
  if (version > 0x400) {
    w.U16(uint32_t(values.size()));
    for (uint32_t v : values) w.U32(v);
  }
  return SwfTag(1000, w.Data());
}

// FrameLabel (43).
inline SwfBytes SwfFrameLabelTag(const std::string& label) {
  SwfBitWriter w;
  w.String(label);
  return SwfTag(43, w.Data());
}

// ExportAssets (56): {id, name} pairs.
inline SwfBytes SwfExportAssetsTag(const std::vector<std::pair<uint16_t, std::string>>& exports) {
  SwfBitWriter w;
  w.U16(uint32_t(exports.size()));
  for (const auto& e : exports) {
    w.U16(e.first);
    w.String(e.second);
  }
  return SwfTag(56, w.Data());
}

// ImportAssets (57), or ImportAssets2 (71) with its two reserved bytes: {id, name} pairs from
// the URL.
inline SwfBytes SwfImportAssetsTag(const std::string& url, const std::vector<std::pair<uint16_t, std::string>>& items,
                                   bool version2 = false) {
  SwfBitWriter w;
  w.String(url);
  if (version2) w.U16(1);
  w.U16(uint32_t(items.size()));
  for (const auto& item : items) {
    w.U16(item.first);
    w.String(item.second);
  }
  return SwfTag(version2 ? 71 : 57, w.Data());
}

// DefineSceneAndFrameLabelData (86): scenes {offset, name}, then labels {frame, name}.
inline SwfBytes SwfSceneAndFrameLabelDataTag(const std::vector<std::pair<uint32_t, std::string>>& scenes,
                                             const std::vector<std::pair<uint32_t, std::string>>& labels) {
  SwfBitWriter w;
  w.EncodedU32(uint32_t(scenes.size()));
  for (const auto& scene : scenes) {
    w.EncodedU32(scene.first);
    w.String(scene.second);
  }
  w.EncodedU32(uint32_t(labels.size()));
  for (const auto& label : labels) {
    w.EncodedU32(label.first);
    w.String(label.second);
  }
  return SwfTag(86, w.Data());
}

// PlaceObject2 (26) placing a character at a depth with a translation; `move` sets the move flag
// (and leaves out the character when id is 0).
inline SwfBytes SwfPlaceObject2Tag(uint16_t depth, uint16_t id, int32_t x, int32_t y, bool move = false) {
  SwfBitWriter w;
  w.U8((id ? 0x02 : 0) | 0x04 | (move ? 0x01 : 0));
  w.U16(depth);
  if (id) w.U16(id);
  w.Matrix(false, 0, 0, false, 0, 0, x, y);
  return SwfTag(26, w.Data());
}

// A PlaceObject2 (26) or PlaceObject3 (70) body with any of its optional fields; a field below 0
// (or an empty text) is left out. `filters` is a whole FILTERLIST (see SwfFilterList).
struct SwfPlace {
  bool placeObject3 = false;
  bool move = false;
  uint16_t depth = 1;
  int32_t id = -1;
  bool matrix = false;
  int32_t tx = 0, ty = 0;
  bool cxform = false;
  int32_t mult[4] = {256, 256, 256, 256};
  int32_t add[4] = {0, 0, 0, 0};
  int32_t ratio = -1;
  std::string name;
  int32_t clipDepth = -1;
  std::string className;
  SwfBytes filters;
  int32_t blend = -1;
  int32_t cacheAsBitmap = -1;
  int32_t visible = -1;
};

inline SwfBytes SwfPlaceBody(const SwfPlace& p) {
  SwfBitWriter w;
  w.U8((p.move ? 0x01 : 0) | (p.id >= 0 ? 0x02 : 0) | (p.matrix ? 0x04 : 0) | (p.cxform ? 0x08 : 0) |
       (p.ratio >= 0 ? 0x10 : 0) | (!p.name.empty() ? 0x20 : 0) | (p.clipDepth >= 0 ? 0x40 : 0));
  if (p.placeObject3) {
    w.U8((!p.filters.empty() ? 0x01 : 0) | (p.blend >= 0 ? 0x02 : 0) | (p.cacheAsBitmap >= 0 ? 0x04 : 0) |
         (!p.className.empty() ? 0x08 : 0) | (p.visible >= 0 ? 0x20 : 0));
  }
  w.U16(p.depth);
  if (p.placeObject3 && !p.className.empty()) w.String(p.className);
  if (p.id >= 0) w.U16(uint32_t(p.id));
  if (p.matrix) w.Matrix(false, 0, 0, false, 0, 0, p.tx, p.ty);
  if (p.cxform) w.Cxform(true, true, p.mult, true, p.add);
  if (p.ratio >= 0) w.U16(uint32_t(p.ratio));
  if (!p.name.empty()) w.String(p.name);
  if (p.clipDepth >= 0) w.U16(uint32_t(p.clipDepth));
  if (p.placeObject3) {
    if (!p.filters.empty()) w.Bytes(p.filters);
    if (p.blend >= 0) w.U8(uint32_t(p.blend));
    if (p.cacheAsBitmap >= 0) w.U8(uint32_t(p.cacheAsBitmap));
    if (p.visible >= 0) w.U8(uint32_t(p.visible));
  }
  return w.Data();
}

inline SwfBytes SwfPlaceTag(const SwfPlace& p) { return SwfTag(p.placeObject3 ? 70 : 26, SwfPlaceBody(p)); }

// RemoveObject (5) and RemoveObject2 (28).
inline SwfBytes SwfRemoveObjectTag(uint16_t id, uint16_t depth) {
  SwfBitWriter w;
  w.U16(id);
  w.U16(depth);
  return SwfTag(5, w.Data());
}
inline SwfBytes SwfRemoveObject2Tag(uint16_t depth) {
  SwfBitWriter w;
  w.U16(depth);
  return SwfTag(28, w.Data());
}

// DefineScalingGrid (78): a character's grid in twips.
inline SwfBytes SwfDefineScalingGridTag(uint16_t id, int32_t xMin, int32_t xMax, int32_t yMin, int32_t yMax) {
  SwfBitWriter w;
  w.U16(id);
  w.Rect(xMin, xMax, yMin, yMax);
  return SwfTag(78, w.Data());
}

// FILTERLIST records and the list itself (a count byte, then the records).
inline SwfBytes SwfBlurFilter(uint32_t blurX16, uint32_t blurY16, uint8_t passes) {
  SwfBitWriter w;
  w.U8(1);
  w.U32(blurX16);
  w.U32(blurY16);
  w.U8(uint32_t(passes) << 3);
  return w.Data();
}
inline SwfBytes SwfDropShadowFilter(uint32_t rgba, uint32_t blur16, uint32_t angle16, uint32_t distance16,
                                    uint16_t strength88, uint8_t flags) {
  SwfBitWriter w;
  w.U8(0);
  w.U8(rgba >> 24);
  w.U8((rgba >> 16) & 0xFF);
  w.U8((rgba >> 8) & 0xFF);
  w.U8(rgba & 0xFF);
  w.U32(blur16);
  w.U32(blur16);
  w.U32(angle16);
  w.U32(distance16);
  w.U16(strength88);
  w.U8(flags);
  return w.Data();
}
inline SwfBytes SwfColorMatrixFilter(const float (&m)[20]) {
  SwfBitWriter w;
  w.U8(6);
  for (float v : m) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    w.U32(bits);
  }
  return w.Data();
}
inline SwfBytes SwfConvolutionFilter(uint8_t width, uint8_t height) {
  SwfBitWriter w;
  w.U8(5);
  w.U8(width);
  w.U8(height);
  for (unsigned i = 0; i < 13u + 4u * width * height; ++i) w.U8(0);
  return w.Data();
}
inline SwfBytes SwfFilterList(const std::vector<SwfBytes>& records) {
  SwfBitWriter w;
  w.U8(uint32_t(records.size()));
  for (const SwfBytes& r : records) w.Bytes(r);
  return w.Data();
}

// DefineSprite (39): the id, the frame count and the sprite's own tags (with their End tag).
inline SwfBytes SwfDefineSpriteTag(uint16_t id, uint16_t frames, const std::vector<SwfBytes>& tags) {
  SwfBitWriter w;
  w.U16(id);
  w.U16(frames);
  for (const SwfBytes& tag : tags) w.Bytes(tag);
  return SwfTag(39, w.Data());
}

// DoABC (82): flags, name and the ABC bytes.
inline SwfBytes SwfDoAbcTag(uint32_t flags, const std::string& name, const SwfBytes& abc) {
  // Built in one vector sized up front: GCC 12's overflow check misreads the bit writer's growth
  // here once inlined into a Release build.
  SwfBytes body;
  body.reserve(4 + name.size() + 1 + abc.size());
  for (int shift = 0; shift < 32; shift += 8) body.push_back(uint8_t(flags >> shift));
  body.insert(body.end(), name.begin(), name.end());
  body.push_back(0);
  body.insert(body.end(), abc.begin(), abc.end());
  return SwfTag(82, body);
}

// SymbolClass (76): {id, class name} pairs.
inline SwfBytes SwfSymbolClassTag(const std::vector<std::pair<uint16_t, std::string>>& symbols) {
  SwfBitWriter w;
  w.U16(uint32_t(symbols.size()));
  for (const auto& symbol : symbols) {
    w.U16(symbol.first);
    w.String(symbol.second);
  }
  return SwfTag(76, w.Data());
}

// The four container forms and the header flags each sets (1 compressed, 16 the kit's own format).
struct SwfForm {
  const char* magic;
  uint32_t flags;
};
inline constexpr SwfForm kSwfForms[] = {{"FWS", 0}, {"CWS", 1}, {"ORL", 16}, {"CZL", 17}};

struct SwfMovie {
  std::string Magic = "FWS";  // "FWS", "CWS", "ORL" or "CZL"
  uint8_t Version = 10;
  int32_t XMin = 0, XMax = 11000, YMin = 0, YMax = 8000;  // twips
  uint16_t FrameRate = 0x1800;                           // 8.8 fixed point
  uint16_t FrameCount = 1;
  std::vector<SwfBytes> Tags;
  // 0 writes the true length; otherwise this value goes into the header's length field.
  uint32_t DeclaredLength = 0;

  // RECT, rate, count and the tags, as they follow the 8-byte header.
  SwfBytes Body() const {
    SwfBitWriter w;
    w.Rect(XMin, XMax, YMin, YMax);
    w.U16(FrameRate);
    w.U16(FrameCount);
    for (const SwfBytes& tag : Tags) w.Bytes(tag);
    return w.Take();
  }

  // The whole file; a compressed magic deflates the body with zlib.
  SwfBytes Bytes() const {
    const SwfBytes body = Body();
    SwfBitWriter w;
    w.Bytes(Magic.substr(0, 3));
    w.U8(Version);
    w.U32(DeclaredLength ? DeclaredLength : uint32_t(8 + body.size()));
    if (Magic == "CWS" || Magic == "CZL") {
      w.Bytes(Deflate(body));
    } else {
      w.Bytes(body);
    }
    return w.Take();
  }

  static SwfBytes Deflate(const SwfBytes& data) {
    uLongf size = compressBound(uLong(data.size()));
    SwfBytes out(size);
    if (compress2(out.data(), &size, data.data(), uLong(data.size()), Z_BEST_COMPRESSION) != Z_OK) return {};
    out.resize(size);
    return out;
  }
};

// The body the loader tests share: FWS version 10, 550 x 400 pixels, 24 frames a second, three
// frames, FileAttributes 0x08 (ActionScript 3), a background colour and three ShowFrames.
inline SwfMovie SwfThreeFrameMovie(const std::string& magic = "FWS") {
  SwfMovie movie;
  movie.Magic = magic;
  movie.FrameCount = 3;
  if (magic == "ORL" || magic == "CZL") movie.Tags.push_back(SwfExporterInfoTag(0x10A, 0, 11, "img_", "menu.swf"));
  movie.Tags.push_back(SwfFileAttributesTag(0x08));
  movie.Tags.push_back(SwfSetBackgroundColorTag(0x33, 0x66, 0x99));
  for (int i = 0; i < 3; ++i) movie.Tags.push_back(SwfShowFrameTag());
  movie.Tags.push_back(SwfEndTag());
  return movie;
}

}  // namespace Calyxa::Testing
