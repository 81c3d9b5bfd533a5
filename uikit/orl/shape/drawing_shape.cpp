/*
 * Encodes and decodes the packed byte form of a drawing's paths and keeps its fill and line style
 * tables. Writes go through Room, which reserves each record's longest encoding against kMaxBytes
 * and, once it refuses, refuses every later write until SetBytes. The bytes themselves are built
 * by a Render::ShapeData writer. Reads walk the bytes with a ShapePathState: a path header (type,
 * fill0, fill1 and line indices, and a start point), then edges until an end code, then the next
 * header, until a type 0 ends the shape. Positions are integer units, and each edge carries deltas
 * from the running point.
 */
#include "uikit/orl/shape/drawing_shape.h"

#include <cmath>

namespace Calyxa::Orl {

namespace {

// Bytes following the first byte of an edge, by its code.
constexpr uint8_t kEdgeExtra[16] = {1, 3, 1, 3, 1, 2, 3, 7, 2, 3, 4, 5, 6, 7, 15, 0};
// Value width and count by code (codes 0-3: one value, 4-7: two, 8-14: four).
constexpr uint8_t kEdgeBits[16] = {12, 28, 12, 28, 6, 10, 14, 30, 5, 7, 9, 11, 13, 15, 31, 0};

// Keeps the low `bits` bits and reads them as two's complement: flipping the sign bit and then
// subtracting it maps 0x7FF (12 bits) to 2047 and 0xFFF to -1. `bits` must be from 1 to 63.
int32_t SignExtend(uint64_t v, unsigned bits) {
  const uint64_t sign = uint64_t(1) << (bits - 1);
  return int32_t(int64_t((v & ((sign << 1) - 1)) ^ sign) - int64_t(sign));
}

// Reads one varint of 6 to 30 bits. The first byte's low 2 bits count the bytes that follow (0-3),
// its top 6 bits are the low value bits, and each following byte adds 8 higher bits. For example,
// 0x05 0x02 gives n = 1 and 1 | 2 << 6 = 129. If the data ends first, it fails and leaves *pos
// unchanged.
bool ReadUnsigned(const uint8_t* data, uint32_t size, uint32_t* pos, uint32_t* out) {
  if (*pos >= size) return false;
  const uint32_t n = data[*pos] & 3;
  // The check is written as size - pos - 1 because pos < size here, so it cannot wrap.
  if (n > size - *pos - 1) return false;
  uint32_t v = data[*pos] >> 2;
  for (uint32_t i = 1; i <= n; ++i) v |= uint32_t(data[*pos + i]) << (6 + 8 * (i - 1));
  *pos += n + 1;
  *out = v;
  return true;
}

bool ReadSigned(const uint8_t* data, uint32_t size, uint32_t* pos, int32_t* out) {
  // The byte count is peeked before reading, so the sign sits at the top of the 6 + 8n bits
  // actually written: a lone 0xFC is 63 unsigned and -1 signed.
  const uint32_t n = *pos < size ? data[*pos] & 3u : 0;
  uint32_t u;
  if (!ReadUnsigned(data, size, pos, &u)) return false;
  *out = SignExtend(u, 6 + 8 * n);
  return true;
}

// Twips to written units, truncated, kept where deltas of two of them fit in 30 bits.
int32_t ToUnits(float v) {
  // The limit is ±(2^28 - 64), so the difference of two clamped values stays under 2^29, inside a
  // 30-bit signed delta.
  constexpr float kLimit = float((1 << 28) - 64);
  // NaN compares unequal to itself and is written as 0; infinities clamp to the limit.
  if (!(v == v)) return 0;
  return int32_t(std::trunc(std::fmax(-kLimit, std::fmin(kLimit, v))));
}

}  // namespace

// Reads one path header at state->Packed: a type of 7 or 15 bits, then the three style indices and
// a signed start point, all as varints. Type 0 ends the shape and returns 0, with Packed moved
// past its byte. Truncated data also returns 0 but moves Packed to the end, so every later read
// ends too. The start point is kept in the state as units and returned scaled.
int ReadPackedPathHeader(const uint8_t* data, uint32_t size, ShapePathState* state, float scale, float start[2],
                         uint32_t styles[3]) {
  uint32_t pos = state->Packed;
  state->Started = true;
  if (!data || pos >= size) return 0;
  uint32_t type = data[pos] >> 1;
  // A set low bit means a second byte holding the type's next 8 bits: 0x05 0x01 gives 2 | 1 << 7 =
  // 130.
  if (data[pos] & 1) {
    if (pos + 1 >= size) {
      state->Packed = size;
      return 0;
    }
    type |= uint32_t(data[pos + 1]) << 7;
    ++pos;
  }
  ++pos;
  if (type == 0) {
    state->Packed = pos;
    return 0;
  }
  int32_t x, y;
  if (!ReadUnsigned(data, size, &pos, &styles[0]) || !ReadUnsigned(data, size, &pos, &styles[1]) ||
      !ReadUnsigned(data, size, &pos, &styles[2]) || !ReadSigned(data, size, &pos, &x) ||
      !ReadSigned(data, size, &pos, &y)) {
    state->Packed = size;
    return 0;
  }
  state->Packed = pos;
  state->X = x;
  state->Y = y;
  start[0] = float(x) * scale;
  start[1] = float(y) * scale;
  return int(type);
}

// Reads one edge. The low 4 bits of the first byte are the code; the rest of that byte and
// kEdgeExtra[code] more bytes hold `count` values of kEdgeBits[code] bits each, least significant
// first. Each code fills its bytes exactly: code 5 is 4 + 2 × 10 = 24 bits in 3 bytes. Codes 0-1
// move X, 2-3 move Y, 4-7 move both, 8-14 give a curve, and 15 ends the path.
int ReadPackedEdge(const uint8_t* data, uint32_t size, ShapePathState* state, float scale, float* coords) {
  const uint32_t pos = state->Packed;
  if (!data || pos >= size) return 0;
  const uint32_t code = data[pos] & 15;
  if (code == 15) {
    // The end byte is consumed so that the next header read starts after it.
    state->Packed = pos + 1;
    return 0;
  }
  const uint32_t extra = kEdgeExtra[code];
  // pos < size here, so the remaining count cannot wrap; a short edge ends the walk for good.
  if (extra > size - pos - 1) {
    state->Packed = size;
    return 0;
  }
  uint64_t word[2] = {0, 0};
  // Up to 16 bytes go into two 64-bit words, little endian; only code 14 reaches word[1].
  for (uint32_t i = 0; i <= extra; ++i) word[i >> 3] |= uint64_t(data[pos + i]) << (8 * (i & 7));
  state->Packed = pos + 1 + extra;
  const unsigned bits = kEdgeBits[code];
  const unsigned count = code < 4 ? 1 : code < 8 ? 2 : 4;
  int32_t v[4];
  unsigned at = 4;
  for (unsigned i = 0; i < count; ++i, at += bits) {
    // A value may straddle the two words: code 14's second value starts at bit 35 and ends at bit
    // 65, so its top bits come from word[1].
    const unsigned w = at >> 6, b = at & 63;
    uint64_t raw = word[w] >> b;
    if (b + bits > 64) raw |= word[w + 1] << (64 - b);
    v[i] = SignExtend(raw, bits);
  }
  // Deltas wrap in 32 bits rather than overflow: damaged input gives odd points, not UB.
  auto add = [](int32_t a, int32_t d) { return int32_t(uint32_t(a) + uint32_t(d)); };
  if (code < 2) {
    state->X = add(state->X, v[0]);
  } else if (code < 4) {
    state->Y = add(state->Y, v[0]);
  } else if (code < 8) {
    state->X = add(state->X, v[0]);
    state->Y = add(state->Y, v[1]);
  } else {
    // Both curve deltas are taken from the current point: the anchor is relative to the start of
    // the edge, not to the control point, which matches what WriteCurve writes.
    coords[0] = float(add(state->X, v[0])) * scale;
    coords[1] = float(add(state->Y, v[1])) * scale;
    state->X = add(state->X, v[2]);
    state->Y = add(state->Y, v[3]);
    coords[2] = float(state->X) * scale;
    coords[3] = float(state->Y) * scale;
    return ShapeData::Edge_Curve;
  }
  coords[0] = float(state->X) * scale;
  coords[1] = float(state->Y) * scale;
  return ShapeData::Edge_Line;
}

DrawingShape::DrawingShape() : writer_(new Render::ShapeData()) {}

DrawingShape::~DrawingShape() {
  if (writer_) writer_->Release();
}

bool DrawingShape::IsEmpty() const { return GetSize() == 0; }

// Overflow is sticky: once a record would pass kMaxBytes or the writer fails, every later write is
// refused until SetBytes resets it.
bool DrawingShape::Room(uint32_t bytes) {
  if (overflow_ || !writer_) return false;
  if (writer_->HasFailed() || GetSize() + uint64_t(bytes) > kMaxBytes) {
    overflow_ = true;
    return false;
  }
  return true;
}

// Indices are 1-based (the size after the push), since 0 in a path header means no style.
uint32_t DrawingShape::AddFillStyle(const FillStyle& style) {
  fills_.push_back(style);
  return uint32_t(fills_.size());
}

uint32_t DrawingShape::AddLineStyle(const StrokeStyle& style) {
  lines_.push_back(style);
  return uint32_t(lines_.size());
}

bool DrawingShape::GetFillStyle(uint32_t index, FillStyle* out) const {
  if (index < 1 || index > fills_.size()) return false;
  *out = fills_[index - 1];
  return true;
}

bool DrawingShape::GetStrokeStyle(uint32_t index, StrokeStyle* out) const {
  if (index < 1 || index > lines_.size()) return false;
  *out = lines_[index - 1];
  return true;
}

void DrawingShape::WritePathHeader(Render::PathWriteState* position, uint32_t type, uint32_t fill0, uint32_t fill1,
                                   uint32_t line, float x, float y) {
  // The longest header: two type bytes, three four-byte indices, two four-byte points.
  if (!Room(22)) return;
  // The start point is truncated to units, like every edge.
  writer_->StartPath(position, type, fill0, fill1, line, float(ToUnits(x)), float(ToUnits(y)));
}

void DrawingShape::WriteLine(Render::PathWriteState* position, float x, float y) {
  // 8 bytes is the longest line (code 7). Deltas are taken between truncated absolute positions.
  if (!Room(8)) return;
  writer_->WriteLine(position, ToUnits(x) - position->X, ToUnits(y) - position->Y);
}

void DrawingShape::WriteCurve(Render::PathWriteState* position, float cx, float cy, float ax, float ay) {
  // 16 bytes is the longest curve (code 14).
  if (!Room(16)) return;
  writer_->WriteCurve(position, ToUnits(cx) - position->X, ToUnits(cy) - position->Y, ToUnits(ax) - position->X,
                      ToUnits(ay) - position->Y);
}

// Replaces all the bytes while keeping the styles. Overflow is reset first so that a shape which
// overflowed can take new data; then the whole size is checked against the cap. A refused size
// leaves the shape empty and marked as overflowed.
bool DrawingShape::SetBytes(const uint8_t* data, uint32_t size) {
  if (!writer_) return false;
  writer_->ClearBytes();
  overflow_ = false;
  if (!Room(size)) return false;
  writer_->AppendBytes(data, size);
  return !writer_->HasFailed();
}

void DrawingShape::WriteEndOfPath() {
  if (Room(1)) writer_->EndPath();
}

void DrawingShape::WriteEndOfShape() {
  if (Room(1)) writer_->EndShape();
}

// Indices past the style tables read as 0, so damaged or loaded bytes never point outside fills_
// or lines_. Type 2 maps to Path_NewStyles, and any other non-zero type to Path_Next.
int DrawingShape::ReadPathInfo(ShapePathState* state, float start[2], uint32_t styles[3]) const {
  const int type = ReadPackedPathHeader(GetBytes(), GetSize(), state, 1.0f, start, styles);
  if (type == 0) return Path_End;
  if (styles[0] > fills_.size()) styles[0] = 0;
  if (styles[1] > fills_.size()) styles[1] = 0;
  if (styles[2] > lines_.size()) styles[2] = 0;
  return type == 2 ? Path_NewStyles : Path_Next;
}

int DrawingShape::ReadEdge(ShapePathState* state, float* coords) const {
  return ReadPackedEdge(GetBytes(), GetSize(), state, 1.0f, coords);
}

// Moves the state past the rest of the current path's edges, including its end byte.
void DrawingShape::SkipPathData(ShapePathState* state) const {
  float coords[6];
  while (ReadEdge(state, coords) != Edge_End) {
  }
}

// The copy has its own styles and bytes, so later writes here do not reach it. On failure the
// partial copy is released and null is returned.
ShapeData* DrawingShape::Clone() const {
  auto* copy = new DrawingShape();
  if (!copy || !copy->writer_) {
    if (copy) copy->Release();
    return nullptr;
  }
  copy->fills_ = fills_;
  copy->lines_ = lines_;
  copy->writer_->AppendBytes(GetBytes(), GetSize());
  if (copy->writer_->HasFailed()) {
    copy->Release();
    return nullptr;
  }
  return copy;
}

}  // namespace Calyxa::Orl
