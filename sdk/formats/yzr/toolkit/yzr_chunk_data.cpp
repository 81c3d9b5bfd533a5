/*
 * Each chunk id is mapped to an in-memory record layout, and that record is moved between the
 * chunk's file bytes and memory. YzrLayoutOf picks the layout and YzrRecordSize gives the record's
 * byte size. One field list, YzrCodeRecord, runs with either YzrDataReader (decoding from the
 * chunk's source file, never past its payload) or YzrDataWriter (encoding through the write
 * primitives), so reading and writing always share one field order. Raw chunks keep their payload
 * bytes verbatim. Data is read once and cached in chunk->data; copying memcpys the record and then
 * YzrDeepenRecord duplicates its strings and arrays, which YzrFreeRecordContents later frees.
 */
#include "sdk/formats/yzr/toolkit/yzr_chunk_data.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_file.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/formats/yzr/toolkit/yzr_chunk.h"
#include "sdk/formats/yzr/toolkit/yzr_chunk_ids.h"
#include "sdk/formats/yzr/toolkit/yzr_chunk_names.h"
#include "sdk/formats/yzr/toolkit/yzr_errors.h"

namespace {

// Each kind except Container and Raw names a record struct (through YzrRecordSize) and a field
// order (through YzrCodeRecord). Container chunks hold only sub-chunks; Raw chunks keep their
// payload bytes as they are.
enum class YzrLayout {
  Container, Name63, NameBounded, Dword, Float, Word, Short, Byte, Color24, ColorF, Point, Fog,
  LayerFog, View, ViewUser, PointArray, PointFlagArray, FaceArray, TexVerts, SmoothGroup,
  MshMatGroup, MeshMatrix, MeshTextureInfo, BoxMap, Spotlight, LocalShadow2, Camera, CamRanges,
  ViewportLayout, ViewportData, ViewportSize, AutoCubic, ByteBlock, KfSeg, KfHdr, NodeHdr,
  BoundBox, Track, Raw,
};

// Order matters: container and track ids are decided before the MAT_SXP range and the switch, so
// those two tests win for any id they accept. In the MAT_SXP span only even ids become byte
// blocks; odd ids there fall through to the switch.
YzrLayout YzrLayoutOf(uint32_t id) {
  if (YzrIsContainerId(id)) return YzrLayout::Container;
  if (YzrIsTrackId(id)) return YzrLayout::Track;
  if (id >= MAT_SXP_TEXT_DATA && id <= MAT_SXP_REFL_MASKDATA && id != 0xA323 && (id & 1) == 0) {
    return YzrLayout::ByteBlock;
  }
  switch (id) {
    case MAT_SXP_TEXT2_DATA: case MAT_SXP_SPEC_DATA: case PROC_DATA: case XDATA_ENTRY:
      return YzrLayout::ByteBlock;
    case NAMED_OBJECT: case BIT_MAP: case VIEW_CAMERA: case PROC_NAME: case DL_SPOT_PROJECTOR:
    case DL_EXCLUDE: case MAT_NAME: case MAT_MAPNAME: case INSTANCE_NAME:
      return YzrLayout::Name63;
    case XDATA_APPNAME: case XDATA_STRING: case PARENT_NAME:
      return YzrLayout::NameBounded;
    case M3D_VERSION: case MESH_VERSION: case SHADOW_RANGE: case KFCURTIME:
      return YzrLayout::Dword;
    case FLOAT_PERCENTAGE: case MASTER_SCALE: case V_GRADIENT: case LO_SHADOW_BIAS:
    case HI_SHADOW_BIAS: case SHADOW_FILTER: case RAY_BIAS: case DL_SPOT_ROLL: case DL_SPOT_ASPECT:
    case DL_RAY_BIAS: case DL_INNER_RANGE: case DL_OUTER_RANGE: case DL_MULTIPLIER:
    case MAT_WIRESIZE: case MAT_MAP_TEXBLUR: case MAT_MAP_USCALE: case MAT_MAP_VSCALE:
    case MAT_MAP_UOFFSET: case MAT_MAP_VOFFSET: case MAT_MAP_ANG: case MORPH_SMOOTH:
      return YzrLayout::Float;
    case INT_PERCENTAGE: case SHADOW_MAP_SIZE: case SHADOW_SAMPLES: case MAT_SHADING:
    case MAT_BUMP_PERCENT: case NODE_ID:
      return YzrLayout::Word;
    case MAT_MAP_TILING: return YzrLayout::Short;
    case MESH_COLOR: return YzrLayout::Byte;
    case COLOR_24: case LIN_COLOR_24: case MAT_MAP_COL1: case MAT_MAP_COL2: case MAT_MAP_RCOL:
    case MAT_MAP_GCOL: case MAT_MAP_BCOL:
      return YzrLayout::Color24;
    case COLOR_F: case LIN_COLOR_F: return YzrLayout::ColorF;
    case O_CONSTS: case N_DIRECT_LIGHT: case PIVOT: return YzrLayout::Point;
    case FOG: case DISTANCE_CUE: return YzrLayout::Fog;
    case LAYER_FOG: return YzrLayout::LayerFog;
    case VIEW_TOP: case VIEW_BOTTOM: case VIEW_LEFT: case VIEW_RIGHT: case VIEW_FRONT:
    case VIEW_BACK:
      return YzrLayout::View;
    case VIEW_USER: return YzrLayout::ViewUser;
    case POINT_ARRAY: return YzrLayout::PointArray;
    case POINT_FLAG_ARRAY: return YzrLayout::PointFlagArray;
    case FACE_ARRAY: return YzrLayout::FaceArray;
    case TEX_VERTS: return YzrLayout::TexVerts;
    case SMOOTH_GROUP: return YzrLayout::SmoothGroup;
    case MSH_MAT_GROUP: return YzrLayout::MshMatGroup;
    case MESH_MATRIX: return YzrLayout::MeshMatrix;
    case MESH_TEXTURE_INFO: return YzrLayout::MeshTextureInfo;
    case MSH_BOXMAP: return YzrLayout::BoxMap;
    case DL_SPOTLIGHT: return YzrLayout::Spotlight;
    case DL_LOCAL_SHADOW2: return YzrLayout::LocalShadow2;
    case N_CAMERA: return YzrLayout::Camera;
    case CAM_RANGES: return YzrLayout::CamRanges;
    case VIEWPORT_LAYOUT: return YzrLayout::ViewportLayout;
    case VIEWPORT_DATA: case VIEWPORT_DATA_3: return YzrLayout::ViewportData;
    case VIEWPORT_SIZE: return YzrLayout::ViewportSize;
    case MAT_ACUBIC: return YzrLayout::AutoCubic;
    case KFSEG: return YzrLayout::KfSeg;
    case KFHDR: return YzrLayout::KfHdr;
    case NODE_HDR: return YzrLayout::NodeHdr;
    case BOUNDBOX: return YzrLayout::BoundBox;
    // Any unlisted id is Raw, so its payload survives read, copy and write byte for byte.
    default: return YzrLayout::Raw;
  }
}

// Size of the in-memory record, not of the file layout. Container and Raw give 0, and callers then
// take Raw's size from the chunk length instead.
size_t YzrRecordSize(YzrLayout layout) {
  switch (layout) {
    case YzrLayout::Name63: case YzrLayout::NameBounded: return sizeof(YzrNameData);
    case YzrLayout::Dword: return sizeof(YzrDwordData);
    case YzrLayout::Float: return sizeof(YzrFloatData);
    case YzrLayout::Word: return sizeof(YzrWordData);
    case YzrLayout::Short: return sizeof(YzrShortData);
    case YzrLayout::Byte: return sizeof(YzrByteData);
    case YzrLayout::Color24: return sizeof(YzrColor24Data);
    case YzrLayout::ColorF: return sizeof(YzrColorFData);
    case YzrLayout::Point: return sizeof(YzrPoint);
    case YzrLayout::Fog: return sizeof(YzrFogData);
    case YzrLayout::LayerFog: return sizeof(YzrLayerFogData);
    case YzrLayout::View: return sizeof(YzrViewData);
    case YzrLayout::ViewUser: return sizeof(YzrViewUserData);
    case YzrLayout::PointArray: return sizeof(YzrPointArrayData);
    case YzrLayout::PointFlagArray: return sizeof(YzrPointFlagArrayData);
    case YzrLayout::FaceArray: return sizeof(YzrFaceArrayData);
    case YzrLayout::TexVerts: return sizeof(YzrTexVertsData);
    case YzrLayout::SmoothGroup: return sizeof(YzrSmoothGroupData);
    case YzrLayout::MshMatGroup: return sizeof(YzrMshMatGroupData);
    case YzrLayout::MeshMatrix: return sizeof(YzrMeshMatrixData);
    case YzrLayout::MeshTextureInfo: return sizeof(YzrMeshTextureInfoData);
    case YzrLayout::BoxMap: return sizeof(YzrBoxMapData);
    case YzrLayout::Spotlight: return sizeof(YzrSpotlightData);
    case YzrLayout::LocalShadow2: return sizeof(YzrLocalShadow2Data);
    case YzrLayout::Camera: return sizeof(YzrCameraData);
    case YzrLayout::CamRanges: return sizeof(YzrCamRangesData);
    case YzrLayout::ViewportLayout: return sizeof(YzrViewportLayoutData);
    case YzrLayout::ViewportData: return sizeof(YzrViewportData);
    case YzrLayout::ViewportSize: return sizeof(YzrViewportSizeData);
    case YzrLayout::AutoCubic: return sizeof(YzrAutoCubicData);
    case YzrLayout::ByteBlock: return sizeof(YzrByteBlockData);
    case YzrLayout::KfSeg: return sizeof(YzrKfSegData);
    case YzrLayout::KfHdr: return sizeof(YzrKfHdrData);
    case YzrLayout::NodeHdr: return sizeof(YzrNodeHdrData);
    case YzrLayout::BoundBox: return sizeof(YzrBoundBoxData);
    case YzrLayout::Track: return sizeof(YzrTrackData);
    case YzrLayout::Container: case YzrLayout::Raw: return 0;
  }
  return 0;
}

// Payload bytes after the header. A length at or below the header size gives 0 instead of wrapping
// the unsigned subtraction; with the 6-byte header, length 10 gives 4 and length 4 gives 0.
uint32_t YzrRawSize(const YzrChunk* chunk) {
  return chunk->length > kYzrChunkHeaderSize ? chunk->length - kYzrChunkHeaderSize : 0;
}

// Swaps the words of an array read in file order on a big-endian host.
void YzrFromFileWords(void* data, size_t bytes, size_t wordSize) {
  // Each wordSize-byte group is reversed in place, and a trailing partial group is left alone. For
  // example, 12 bytes with wordSize 4 means three 4-byte reversals. On little-endian hosts nothing
  // changes.
  if constexpr (std::endian::native == std::endian::big) {
    auto* p = static_cast<uint8_t*>(data);
    for (size_t i = 0; i + wordSize <= bytes; i += wordSize) std::reverse(p + i, p + i + wordSize);
  } else {
    (void)data, (void)bytes, (void)wordSize;
  }
}

// Decodes from the chunk's source file, never past the chunk's end.
class YzrDataReader {
 public:
  // Lets the shared templates allocate and bounds-check only when decoding.
  static constexpr bool kReading = true;
  // available is the chunk's payload size, so no read can reach the next chunk.
  YzrDataReader(ZnxFile* file, uint64_t available) : mFile(file), mLeft(available) {}

  // Payload still unread: bytes not yet pulled from the file plus bytes buffered but not yet
  // consumed.
  uint64_t Left() const { return mLeft + (mEnd - mNext); }

  // Any failure zero-fills the destination, so callers see zeros rather than stale memory. Once
  // mFailed is set, every later Take fails at once, which lets long loops end without checking
  // each call.
  bool Take(void* out, size_t size) {
    if (mFailed || size > Left()) {
      std::memset(out, 0, size);
      Fail(ERR_READING_FILE);
      return false;
    }
    auto* to = static_cast<uint8_t*>(out);
    // Buffered bytes are served first.
    const size_t buffered = std::min(size, mEnd - mNext);
    std::memcpy(to, mBuffer + mNext, buffered);
    mNext += buffered;
    size -= buffered;
    to += buffered;
    if (size == 0) return true;
    // A request at least as large as the buffer bypasses it and reads straight into the
    // destination.
    if (size >= sizeof(mBuffer)) {
      const uint64_t got = mFile->Read(to, size);
      mLeft -= got;
      if (got != size) {
        std::memset(to + got, 0, size - got);
        Fail(ERR_READING_FILE);
        return false;
      }
      return true;
    }
    // The refill is capped by mLeft so it never reads past the chunk. For example, with 100
    // payload bytes left only 100 are read, not 4096.
    const uint64_t want = std::min<uint64_t>(sizeof(mBuffer), mLeft);
    const uint64_t got = mFile->Read(mBuffer, want);
    mLeft -= got;
    mNext = 0;
    mEnd = size_t(got);
    if (got == 0) {
      // The file ended before the chunk did (it shrank since it was opened).
      std::memset(to, 0, size);
      Fail(ERR_READING_FILE);
      return false;
    }
    // Serves the rest from the refilled buffer. Each round consumes at least one file byte, so the
    // recursion ends.
    return Take(to, size);
  }

  // Reads one scalar in file byte order, swapping on big-endian hosts; a failed read leaves value
  // at 0.
  template <typename T>
  void Word(T& value) {
    uint8_t bytes[sizeof(T)];
    if (Take(bytes, sizeof(T))) {
      YzrFromFileWords(bytes, sizeof(T), sizeof(T));
      std::memcpy(&value, bytes, sizeof(T));
    } else {
      value = T(0);
    }
  }
  void V(uint8_t& v) { Word(v); }
  void V(uint16_t& v) { Word(v); }
  void V(int16_t& v) { Word(v); }
  void V(uint32_t& v) { Word(v); }
  void V(int32_t& v) { Word(v); }
  void V(float& v) { Word(v); }
  // A point is coded as x, y, z in that order.
  void V(YzrPoint& p) { V(p.x), V(p.y), V(p.z); }
  // Frame and spline flags come first. Then one float follows for each of the low five flag bits
  // that is set, in the order tension, continuity, bias, ease-to, ease-from; absent ones stay 0.
  // For example, flags 0x5 reads tension and bias only.
  void V(YzrKeyHeader& key) {
    key = YzrKeyHeader{0, 0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    V(key.frame);
    V(key.splineFlags);
    float* values[5] = {&key.tension, &key.continuity, &key.bias, &key.easeTo, &key.easeFrom};
    for (int32_t bit = 0; bit < 5; ++bit) {
      if (key.splineFlags & (1u << bit)) V(*values[bit]);
    }
  }

  // A NUL-terminated text of at most maxLength characters and never past the chunk's end.
  void Name(char*& out, uint32_t maxLength) {
    out = nullptr;
    char text[kYzrMaxKfHdrNameLength + 1];
    const uint64_t limit = std::min<uint64_t>(uint64_t(maxLength) + 1, Left());
    const uint32_t used = ReadText(text, uint32_t(std::min<uint64_t>(limit, sizeof(text))));
    if (used == 0) return;
    out = YzrStrDup(text);
  }

  // A name of any length up to the chunk's end, kept as the first `width` characters.
  void NameInto(char* field, uint32_t width) {
    field[0] = '\0';
    uint32_t used = 0;
    for (;;) {
      uint8_t byte = 0;
      if (!Take(&byte, 1)) return;
      if (byte == 0) break;
      if (used < width) field[used++] = char(byte);
    }
    field[used] = '\0';
  }

  // The field occupies width bytes in the file: text through its NUL, then padding skipped so
  // later fields line up. For example, width 64 holding "Cam" uses 4 bytes and skips 60. Padding
  // that the payload cannot hold is not skipped.
  void FixedName(char*& out, uint32_t width) {
    out = nullptr;
    char text[65];
    const uint32_t used = ReadText(text, std::min<uint32_t>(width, sizeof(text)));
    if (used == 0) return;
    if (used < width && Left() >= width - used) Skip(width - used);
    out = YzrStrDup(text);
  }

  // A count whose elements the rest of the chunk cannot hold is damage.
  bool Fits(uint64_t count, uint64_t elementSize) {
    if (count * elementSize <= Left()) return true;
    Fail(ERR_INVALID_CHUNK);
    return false;
  }

  // Allocates zeroed storage, takes all elements in one Take, then swaps each wordSize unit. Count
  // 0 gives null. Callers check Fits first, so the allocation never exceeds the bytes the chunk
  // holds.
  template <typename T>
  void Array(T*& array, uint32_t count, size_t wordSize) {
    array = nullptr;
    if (count == 0) return;
    array = static_cast<T*>(ZnxCalloc(count, sizeof(T)));
    if (Take(array, size_t(count) * sizeof(T))) YzrFromFileWords(array, size_t(count) * sizeof(T), wordSize);
  }

  // Opaque bytes, taken without any swapping.
  void Bytes(uint8_t*& bytes, uint32_t size) {
    bytes = nullptr;
    if (size == 0) return;
    bytes = static_cast<uint8_t*>(ZnxMalloc(size));
    Take(bytes, size);
  }

  bool Failed() const { return mFailed; }

 private:
  // Only the first failure pushes an error, so one damaged chunk reports one error.
  void Fail(int32_t code) {
    if (!mFailed) YzrPushError(code);
    mFailed = true;
  }
  // Discards bytes in 64-byte steps through Take and stops once reading has failed.
  void Skip(uint64_t size) {
    uint8_t scratch[64];
    while (size > 0 && !mFailed) {
      const size_t step = size_t(std::min<uint64_t>(size, sizeof(scratch)));
      Take(scratch, step);
      size -= step;
    }
  }
  // Reads up to `size` bytes through the first NUL; 0 (and ERR_READING_FILE) without one.
  uint32_t ReadText(char* text, uint32_t size) {
    for (uint32_t used = 0; used < size; ++used) {
      uint8_t byte = 0;
      if (!Take(&byte, 1)) return 0;
      text[used] = char(byte);
      if (byte == 0) return used + 1;
    }
    Fail(ERR_READING_FILE);
    return 0;
  }

  // Source stream, already positioned at the payload by the caller.
  ZnxFile* mFile;
  // Payload bytes not yet read from the file.
  uint64_t mLeft;
  // Holds file bytes from mNext up to mEnd that have not yet been consumed.
  uint8_t mBuffer[4096];
  size_t mNext = 0;
  size_t mEnd = 0;
  // Sticky: set by the first failure and never cleared.
  bool mFailed = false;
};

// Encodes to the current file with the primitives; every field is written even after a
// failed one.
class YzrDataWriter {
 public:
  static constexpr bool kReading = false;
  void V(uint8_t& v) { YzrWriteByte(v); }
  void V(uint16_t& v) { YzrWriteWord(v); }
  void V(int16_t& v) { YzrWriteShort(v); }
  void V(uint32_t& v) { YzrWriteDword(v); }
  void V(int32_t& v) { YzrWriteLong(v); }
  void V(float& v) { YzrWriteFloat(v); }
  void V(YzrPoint& p) { V(p.x), V(p.y), V(p.z); }
  void V(YzrKeyHeader& key) { YzrWriteKeyHeader(key); }
  // A null name is written as an empty string, so the field is still present.
  void Name(char*& text, uint32_t) { YzrWriteString(text ? text : ""); }
  void NameInto(char* field, uint32_t) { YzrWriteString(field); }
  void FixedName(char*& text, uint32_t width) { YzrWriteFixedString(text ? text : "", width); }
  // Writing trusts the stored counts.
  bool Fits(uint64_t, uint64_t) { return true; }
  template <typename T>
  void Array(T*& array, uint32_t count, size_t wordSize) {
    // A null array writes no elements.
    if (!array) return;
    // Elements are written as words. For example, 10 points of 12 bytes with wordSize 4 give 30
    // words.
    YzrWriteWords(array, uint32_t(size_t(count) * sizeof(T) / wordSize), uint32_t(wordSize));
  }
  void Bytes(uint8_t*& bytes, uint32_t size) { YzrWriteBytes(size, bytes); }
};

// Codes each element of a fixed-size array in index order.
template <typename Io, typename T, size_t N>
void YzrCodeEach(Io& io, T (&values)[N]) {
  for (T& value : values) io.V(value);
}

// Four header fields, then for each key its key header followed by its value. The morph track's
// value is a 13-byte name slot; other values are floats.
template <typename Io>
void YzrCodeTrack(Io& io, uint32_t id, YzrTrackData& track) {
  YzrTrackHeader& h = track.header;
  io.V(h.flags);
  io.V(h.word1);
  io.V(h.word2);
  io.V(h.keyCount);
  const uint32_t valueSize = id == MORPH_TRACK_TAG ? kYzrMorphNameSlot : YzrTrackValueSize(id);
  if constexpr (Io::kReading) {
    track.keys = nullptr;
    track.values = nullptr;
    // Every key takes at least its frame, its flags and its value (a morph name its NUL).
    const uint32_t least = 6 + (id == MORPH_TRACK_TAG ? 1 : valueSize);
    if (!io.Fits(h.keyCount, least)) h.keyCount = 0;
    if (h.keyCount == 0) return;
    track.keys = static_cast<YzrKeyHeader*>(ZnxCalloc(h.keyCount, sizeof(YzrKeyHeader)));
    if (valueSize > 0) track.values = ZnxCalloc(h.keyCount, valueSize);
  }
  auto* values = static_cast<uint8_t*>(track.values);
  // The loop is skipped when keys is null. A null values pointer, as for a track with 0-byte
  // values, skips the value part of every key.
  for (uint32_t k = 0; k < h.keyCount && track.keys; ++k) {
    io.V(track.keys[k]);
    if (!values) continue;
    uint8_t* value = values + size_t(k) * valueSize;
    if (id == MORPH_TRACK_TAG) {
      // Stores up to 12 characters plus the NUL in the key's slot.
      io.NameInto(reinterpret_cast<char*>(value), kYzrMorphNameSlot - 1);
    } else {
      // A value is valueSize/4 floats, for example 4 floats for rotation's 16 bytes.
      for (uint32_t f = 0; f < valueSize / 4; ++f) io.V(reinterpret_cast<float*>(value)[f]);
    }
    if constexpr (Io::kReading) {
      // Stops at the first failure; keys not yet read stay zeroed from the calloc.
      if (io.Failed()) return;
    }
  }
}

// The fields of every fixed layout, in file order.
template <typename Io>
void YzrCodeRecord(Io& io, YzrLayout layout, uint32_t id, void* record) {
  // On read, each count is checked with Fits before its array, so a damaged count becomes 0 and
  // nothing is allocated for it.
  switch (layout) {
    case YzrLayout::Name63: io.Name(static_cast<YzrNameData*>(record)->name, kYzrMaxNameLength); break;
    case YzrLayout::NameBounded: io.Name(static_cast<YzrNameData*>(record)->name, kYzrMaxKfHdrNameLength); break;
    case YzrLayout::Dword: io.V(static_cast<YzrDwordData*>(record)->value); break;
    case YzrLayout::Float: io.V(static_cast<YzrFloatData*>(record)->value); break;
    case YzrLayout::Word: io.V(static_cast<YzrWordData*>(record)->value); break;
    case YzrLayout::Short: io.V(static_cast<YzrShortData*>(record)->value); break;
    case YzrLayout::Byte: io.V(static_cast<YzrByteData*>(record)->value); break;
    case YzrLayout::Color24: {
      auto* c = static_cast<YzrColor24Data*>(record);
      io.V(c->red), io.V(c->green), io.V(c->blue);
      break;
    }
    case YzrLayout::ColorF: {
      auto* c = static_cast<YzrColorFData*>(record);
      io.V(c->red), io.V(c->green), io.V(c->blue);
      break;
    }
    case YzrLayout::Point: io.V(*static_cast<YzrPoint*>(record)); break;
    case YzrLayout::Fog: {
      auto* f = static_cast<YzrFogData*>(record);
      io.V(f->nearPlane), io.V(f->nearDensity), io.V(f->farPlane), io.V(f->farDensity);
      break;
    }
    case YzrLayout::LayerFog: {
      auto* f = static_cast<YzrLayerFogData*>(record);
      io.V(f->zMin), io.V(f->zMax), io.V(f->density), io.V(f->type);
      break;
    }
    case YzrLayout::View: {
      auto* v = static_cast<YzrViewData*>(record);
      // File order differs from the struct's member order: width comes before target.
      io.V(v->width), io.V(v->target);
      break;
    }
    case YzrLayout::ViewUser: {
      auto* v = static_cast<YzrViewUserData*>(record);
      io.V(v->width), io.V(v->horizontalAngle), io.V(v->verticalAngle), io.V(v->bankAngle);
      io.V(v->target);
      break;
    }
    case YzrLayout::PointArray: {
      auto* a = static_cast<YzrPointArrayData*>(record);
      io.V(a->count);
      // 12 bytes per point, swapped as 4-byte words.
      if (!io.Fits(a->count, 12)) a->count = 0;
      io.Array(a->points, a->count, 4);
      break;
    }
    case YzrLayout::PointFlagArray: {
      auto* a = static_cast<YzrPointFlagArrayData*>(record);
      io.V(a->count);
      // 2 bytes per flag.
      if (!io.Fits(a->count, 2)) a->count = 0;
      io.Array(a->flags, a->count, 2);
      break;
    }
    case YzrLayout::FaceArray: {
      auto* a = static_cast<YzrFaceArrayData*>(record);
      io.V(a->count);
      // 8 bytes per face, swapped as 2-byte words.
      if (!io.Fits(a->count, 8)) a->count = 0;
      io.Array(a->faces, a->count, 2);
      break;
    }
    case YzrLayout::TexVerts: {
      auto* a = static_cast<YzrTexVertsData*>(record);
      io.V(a->count);
      // 8 bytes per texture vertex, swapped as 4-byte words.
      if (!io.Fits(a->count, 8)) a->count = 0;
      io.Array(a->texVerts, a->count, 4);
      break;
    }
    case YzrLayout::SmoothGroup: {
      auto* a = static_cast<YzrSmoothGroupData*>(record);
      // The file stores no count: reading takes 4 bytes per group from what is left, capped at
      // 0xFFFF, so 40 bytes give 10 groups. Writing uses the stored count.
      if constexpr (Io::kReading) a->count = uint16_t(std::min<uint64_t>(io.Left() / 4, 0xFFFF));
      io.Array(a->groups, a->count, 4);
      break;
    }
    case YzrLayout::MshMatGroup: {
      auto* g = static_cast<YzrMshMatGroupData*>(record);
      // The material name precedes the face count.
      io.Name(g->name, kYzrMaxNameLength);
      io.V(g->count);
      if (!io.Fits(g->count, 2)) g->count = 0;
      io.Array(g->faces, g->count, 2);
      break;
    }
    case YzrLayout::MeshMatrix: YzrCodeEach(io, static_cast<YzrMeshMatrixData*>(record)->values); break;
    case YzrLayout::MeshTextureInfo: {
      auto* t = static_cast<YzrMeshTextureInfoData*>(record);
      io.V(t->mappingType);
      YzrCodeEach(io, t->tiling);
      io.V(t->position), io.V(t->scale);
      YzrCodeEach(io, t->matrix);
      YzrCodeEach(io, t->planeSize);
      io.V(t->cylinderHeight);
      break;
    }
    case YzrLayout::BoxMap:
      // Six names in a row, each NUL-terminated.
      for (char*& name : static_cast<YzrBoxMapData*>(record)->names) io.Name(name, kYzrMaxNameLength);
      break;
    case YzrLayout::Spotlight: {
      auto* s = static_cast<YzrSpotlightData*>(record);
      io.V(s->target), io.V(s->hotspot), io.V(s->falloff);
      break;
    }
    case YzrLayout::LocalShadow2: {
      auto* s = static_cast<YzrLocalShadow2Data*>(record);
      io.V(s->bias), io.V(s->filter), io.V(s->mapSize);
      break;
    }
    case YzrLayout::Camera: {
      auto* c = static_cast<YzrCameraData*>(record);
      io.V(c->position), io.V(c->target), io.V(c->roll), io.V(c->lens);
      break;
    }
    case YzrLayout::CamRanges: {
      auto* r = static_cast<YzrCamRangesData*>(record);
      io.V(r->nearRange), io.V(r->farRange);
      break;
    }
    case YzrLayout::ViewportLayout: YzrCodeEach(io, static_cast<YzrViewportLayoutData*>(record)->values); break;
    case YzrLayout::ViewportData: {
      auto* v = static_cast<YzrViewportData*>(record);
      YzrCodeEach(io, v->values);
      io.V(v->zoom), io.V(v->center), io.V(v->horizontalAngle), io.V(v->verticalAngle);
      // The camera name occupies a fixed 64-byte field.
      io.FixedName(v->cameraName, 64);
      break;
    }
    case YzrLayout::ViewportSize: YzrCodeEach(io, static_cast<YzrViewportSizeData*>(record)->values); break;
    case YzrLayout::AutoCubic: {
      auto* a = static_cast<YzrAutoCubicData*>(record);
      io.V(a->shadeLevel), io.V(a->antiAlias), io.V(a->flags), io.V(a->mapSize), io.V(a->frameInterval);
      break;
    }
    case YzrLayout::ByteBlock: {
      auto* b = static_cast<YzrByteBlockData*>(record);
      // The file stores no size: reading takes the whole rest of the payload, capped at INT32_MAX.
      if constexpr (Io::kReading) b->size = int32_t(std::min<uint64_t>(io.Left(), INT32_MAX));
      io.Bytes(b->bytes, uint32_t(b->size));
      break;
    }
    case YzrLayout::KfSeg: {
      auto* s = static_cast<YzrKfSegData*>(record);
      io.V(s->first), io.V(s->last);
      break;
    }
    case YzrLayout::KfHdr: {
      auto* h = static_cast<YzrKfHdrData*>(record);
      io.V(h->revision);
      io.Name(h->name, kYzrMaxKfHdrNameLength);
      io.V(h->animationLength);
      break;
    }
    case YzrLayout::NodeHdr: {
      auto* h = static_cast<YzrNodeHdrData*>(record);
      io.Name(h->name, kYzrMaxNameLength);
      io.V(h->flags1), io.V(h->flags2), io.V(h->parentId);
      break;
    }
    case YzrLayout::BoundBox: {
      auto* b = static_cast<YzrBoundBoxData*>(record);
      io.V(b->minimum), io.V(b->maximum);
      break;
    }
    // The id decides each key's value size.
    case YzrLayout::Track: YzrCodeTrack(io, id, *static_cast<YzrTrackData*>(record)); break;
    case YzrLayout::Container: case YzrLayout::Raw: break;
  }
}

// A null string stays null instead of becoming an empty copy.
char* YzrDupOrNull(const char* text) { return text ? YzrStrDup(text) : nullptr; }

// A null or empty array gives null; otherwise count elements are copied bitwise into a new
// allocation.
template <typename T>
T* YzrDupArray(const T* array, size_t count) {
  if (!array || count == 0) return nullptr;
  auto* copy = static_cast<T*>(ZnxMalloc(count * sizeof(T)));
  std::memcpy(copy, array, count * sizeof(T));
  return copy;
}

// Gives a shallow copy of a record its own strings and arrays.
void YzrDeepenRecord(YzrLayout layout, uint32_t id, void* record) {
  switch (layout) {
    case YzrLayout::Name63: case YzrLayout::NameBounded: {
      auto* n = static_cast<YzrNameData*>(record);
      n->name = YzrDupOrNull(n->name);
      break;
    }
    case YzrLayout::PointArray: {
      auto* a = static_cast<YzrPointArrayData*>(record);
      a->points = YzrDupArray(a->points, a->count);
      break;
    }
    case YzrLayout::PointFlagArray: {
      auto* a = static_cast<YzrPointFlagArrayData*>(record);
      a->flags = YzrDupArray(a->flags, a->count);
      break;
    }
    case YzrLayout::FaceArray: {
      auto* a = static_cast<YzrFaceArrayData*>(record);
      a->faces = YzrDupArray(a->faces, a->count);
      break;
    }
    case YzrLayout::TexVerts: {
      auto* a = static_cast<YzrTexVertsData*>(record);
      a->texVerts = YzrDupArray(a->texVerts, a->count);
      break;
    }
    case YzrLayout::SmoothGroup: {
      auto* a = static_cast<YzrSmoothGroupData*>(record);
      a->groups = YzrDupArray(a->groups, a->count);
      break;
    }
    case YzrLayout::MshMatGroup: {
      auto* g = static_cast<YzrMshMatGroupData*>(record);
      g->name = YzrDupOrNull(g->name);
      g->faces = YzrDupArray(g->faces, g->count);
      break;
    }
    case YzrLayout::BoxMap:
      for (char*& name : static_cast<YzrBoxMapData*>(record)->names) name = YzrDupOrNull(name);
      break;
    case YzrLayout::ViewportData: {
      auto* v = static_cast<YzrViewportData*>(record);
      v->cameraName = YzrDupOrNull(v->cameraName);
      break;
    }
    case YzrLayout::ByteBlock: {
      auto* b = static_cast<YzrByteBlockData*>(record);
      // A negative size is treated as 0, giving null.
      b->bytes = YzrDupArray(b->bytes, size_t(std::max(b->size, 0)));
      break;
    }
    case YzrLayout::KfHdr: {
      auto* h = static_cast<YzrKfHdrData*>(record);
      h->name = YzrDupOrNull(h->name);
      break;
    }
    case YzrLayout::NodeHdr: {
      auto* h = static_cast<YzrNodeHdrData*>(record);
      h->name = YzrDupOrNull(h->name);
      break;
    }
    case YzrLayout::Track: {
      auto* t = static_cast<YzrTrackData*>(record);
      const uint32_t valueSize = id == MORPH_TRACK_TAG ? kYzrMorphNameSlot : YzrTrackValueSize(id);
      t->keys = YzrDupArray(t->keys, t->header.keyCount);
      // Values span keyCount * valueSize bytes; a 0-byte value size gives null.
      t->values = YzrDupArray(static_cast<uint8_t*>(t->values), size_t(t->header.keyCount) * valueSize);
      break;
    }
    default: break;
  }
}

// Frees only the record's pointer fields; the caller frees the record itself. Records from the
// reader start zeroed, so unread pointers are null.
void YzrFreeRecordContents(YzrLayout layout, void* record) {
  switch (layout) {
    case YzrLayout::Name63: case YzrLayout::NameBounded: ZnxFree(static_cast<YzrNameData*>(record)->name); break;
    case YzrLayout::PointArray: ZnxFree(static_cast<YzrPointArrayData*>(record)->points); break;
    case YzrLayout::PointFlagArray: ZnxFree(static_cast<YzrPointFlagArrayData*>(record)->flags); break;
    case YzrLayout::FaceArray: ZnxFree(static_cast<YzrFaceArrayData*>(record)->faces); break;
    case YzrLayout::TexVerts: ZnxFree(static_cast<YzrTexVertsData*>(record)->texVerts); break;
    case YzrLayout::SmoothGroup: ZnxFree(static_cast<YzrSmoothGroupData*>(record)->groups); break;
    case YzrLayout::MshMatGroup: {
      auto* g = static_cast<YzrMshMatGroupData*>(record);
      ZnxFree(g->name);
      ZnxFree(g->faces);
      break;
    }
    case YzrLayout::BoxMap:
      for (char* name : static_cast<YzrBoxMapData*>(record)->names) ZnxFree(name);
      break;
    case YzrLayout::ViewportData: ZnxFree(static_cast<YzrViewportData*>(record)->cameraName); break;
    case YzrLayout::ByteBlock: ZnxFree(static_cast<YzrByteBlockData*>(record)->bytes); break;
    case YzrLayout::KfHdr: ZnxFree(static_cast<YzrKfHdrData*>(record)->name); break;
    case YzrLayout::NodeHdr: ZnxFree(static_cast<YzrNodeHdrData*>(record)->name); break;
    case YzrLayout::Track: {
      auto* t = static_cast<YzrTrackData*>(record);
      ZnxFree(t->keys);
      ZnxFree(t->values);
      break;
    }
    default: break;
  }
}

}  // namespace

// Bytes per key value: 12 for three-float tracks, 16 for rotation, 4 for single-float tracks, and
// the slot size for morph names.
uint32_t YzrTrackValueSize(uint32_t id) {
  switch (id) {
    case POS_TRACK_TAG: case SCL_TRACK_TAG: case COL_TRACK_TAG: return 12;
    case ROT_TRACK_TAG: return 16;
    case FOV_TRACK_TAG: case ROLL_TRACK_TAG: case HOT_TRACK_TAG: case FALL_TRACK_TAG: return 4;
    case MORPH_TRACK_TAG: return kYzrMorphNameSlot;
    default: return 0;
  }
}

// Track ids form one contiguous range from the position track through the hide track.
bool YzrIsTrackId(uint32_t id) { return id >= POS_TRACK_TAG && id <= HIDE_TRACK_TAG; }

// Besides the listed ids, every id from AMBIENT_NODE_TAG through SPOTLIGHT_NODE_TAG is a
// container.
bool YzrIsContainerId(uint32_t id) {
  switch (id) {
    case M3DMAGIC: case SMAGIC: case LMAGIC: case MDATA: case MLIBMAGIC: case MATMAGIC: case CMAGIC:
    case XDATA_SECTION: case XDATA_GROUP: case N_TRI_OBJECT: case SOLID_BGND: case AMBIENT_LIGHT:
    case DEFAULT_VIEW: case MAT_ENTRY: case KFDATA: case MAT_AMBIENT: case MAT_DIFFUSE:
    case MAT_SPECULAR: case MAT_SHININESS: case MAT_SHIN2PCT: case MAT_SHIN3PCT:
    case MAT_TRANSPARENCY: case MAT_XPFALL: case MAT_REFBLUR: case MAT_SELF_ILPCT: case MAT_TEXMAP:
    case MAT_SPECMAP: case MAT_OPACMAP: case MAT_REFLMAP: case MAT_BUMPMAP: case MAT_TEX2MAP:
    case MAT_SHINMAP: case MAT_SELFIMAP: case MAT_TEXMASK: case MAT_TEX2MASK: case MAT_OPACMASK:
    case MAT_BUMPMASK: case MAT_SHINMASK: case MAT_SPECMASK: case MAT_SELFIMASK: case MAT_REFLMASK:
      return true;
    default:
      return id >= AMBIENT_NODE_TAG && id <= SPOTLIGHT_NODE_TAG;
  }
}

// Gives a chunk built in memory an uninitialized record of its layout's size. Containers get null.
// A Raw chunk with no payload returns chunk->data unchanged.
void* YzrAllocChunkData(YzrChunk* chunk) {
  if (!chunk) {
    YzrPushError(ERR_INVALID_ARG);
    return nullptr;
  }
  // Keeps the chunk id traced for the rest of the call.
  const YzrTraceScope trace(chunk->id);
  const YzrLayout layout = YzrLayoutOf(chunk->id);
  if (layout == YzrLayout::Container) {
    chunk->data = nullptr;
    return nullptr;
  }
  const size_t size = layout == YzrLayout::Raw ? YzrRawSize(chunk) : YzrRecordSize(layout);
  if (size == 0) return chunk->data;
  chunk->data = ZnxMalloc(size);
  if (!chunk->data) YzrPushError(ERR_NO_MEM);
  return chunk->data;
}

// Reads lazily: data already present, whether read earlier or set in memory, is returned without
// touching the file.
void* YzrReadChunkData(YzrChunk* chunk) {
  if (!chunk) {
    // A null chunk is reported through the status sink, when there is one, instead of the error
    // stack.
    if (ZnxStatus* sink = YzrStatusSink()) sink->SetCodeFormatted(3, "%s", YzrErrorText(ERR_INVALID_CHUNK));
    return nullptr;
  }
  if (chunk->data) return chunk->data;
  const YzrTraceScope trace(chunk->id);
  const YzrLayout layout = YzrLayoutOf(chunk->id);
  // A chunk built in memory has nothing to read; containers hold no data.
  if (layout == YzrLayout::Container || !YzrIsFileSlotOpen(chunk->sourceSlot)) return nullptr;
  const size_t size = layout == YzrLayout::Raw ? YzrRawSize(chunk) : YzrRecordSize(layout);
  if (size == 0) return nullptr;
  YzrSelectFile(chunk->sourceSlot);
  ZnxFile* file = YzrGetCurrentStream();
  if (!file) return nullptr;
  // Moves to the payload, which starts one header size after the chunk's position.
  file->Seek(int64_t(chunk->position) + kYzrChunkHeaderSize, 0);
  YzrDataReader reader(file, YzrRawSize(chunk));
  // Zeroed so fields after a failed read stay 0 or null, and releasing the record stays valid.
  void* record = ZnxCalloc(1, size);
  if (layout == YzrLayout::Raw) {
    // A Raw record is the payload itself, copied verbatim.
    reader.Take(record, size);
  } else {
    YzrCodeRecord(reader, layout, chunk->id, record);
  }
  // The record is cached even after a failed read, with zeroed fields past the failure; the error
  // is already pushed.
  chunk->data = record;
  return record;
}

// Chunks without data, NULL_CHUNK and PARENT_NAME write no payload. Output goes to the chunk's
// destination file.
void YzrWriteChunkData(YzrChunk* chunk) {
  if (!chunk || !chunk->data || chunk->id == NULL_CHUNK || chunk->id == PARENT_NAME) return;
  YzrSelectFile(chunk->destinationSlot);
  const YzrLayout layout = YzrLayoutOf(chunk->id);
  if (layout == YzrLayout::Raw) {
    // Writes the payload only when the length says one exists.
    if (chunk->length > kYzrChunkHeaderSize) {
      YzrWriteBytes(YzrRawSize(chunk), static_cast<const uint8_t*>(chunk->data));
    }
    return;
  }
  // An extension entry's bytes are its sub-chunks: with those in the tree they are written
  // as chunks of their own.
  if (chunk->id == XDATA_ENTRY && chunk->firstChild) return;
  YzrDataWriter writer;
  YzrCodeRecord(writer, layout, chunk->id, chunk->data);
}

void YzrCopyChunkData(const YzrChunk* source, YzrChunk* destination) {
  // Copies only into a destination that has no data yet, so existing data is never overwritten.
  if (!source || !destination || !source->data || destination->data) return;
  const YzrTraceScope trace(source->id);
  const YzrLayout layout = YzrLayoutOf(source->id);
  if (layout == YzrLayout::Container) return;
  // Raw size comes from the source's length.
  const size_t size = layout == YzrLayout::Raw ? YzrRawSize(source) : YzrRecordSize(layout);
  if (size == 0) return;
  destination->data = ZnxMalloc(size);
  std::memcpy(destination->data, source->data, size);
  // Raw payloads hold no pointers, so the byte copy already owns everything.
  if (layout != YzrLayout::Raw) YzrDeepenRecord(layout, source->id, destination->data);
}

void YzrReleaseChunkData(YzrChunk* chunk) {
  // Contents are freed before the record, and data is then nulled so a second release does
  // nothing.
  if (!chunk || !chunk->data) return;
  YzrFreeRecordContents(YzrLayoutOf(chunk->id), chunk->data);
  ZnxFree(chunk->data);
  chunk->data = nullptr;
}
