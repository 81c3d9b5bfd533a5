/*
 * Encodes shape paths into a byte stream. StartPath writes the path kind, two fill indices, a
 * stroke index and the scaled start point. Each edge then writes a 4-bit type followed by its
 * signed deltas, packed at the narrowest width that holds them. PathWriteState tracks the current
 * and start points, so edges are relative and WriteClosingLine can return to the start. The style
 * getters give a default style for any index outside their table.
 */
#include "uikit/render/text/packed_path_data.h"

#include <cmath>

namespace Calyxa::Render {

namespace {

bool Within(int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; }

// Scales and truncates toward zero, clamping to the signed 30-bit range. The negated comparison
// also sends NaN to the lower edge.
int32_t ScaleTrunc(float v, float scale) {
  const double d = std::trunc(double(v) * double(scale));
  // Coordinates past the 30-bit edge range cannot be written faithfully; keep them in it.
  if (!(d >= -536870912.0)) return -536870912;
  if (d > 536870911.0) return 536870911;
  return int32_t(d);
}

// The style a path names by a 1-based index; false for an index outside the table.
template <typename Style>
bool CopyStyle(const ArrayBuf<Style>& styles, uint32_t index, Style* out) {
  if (index < 1 || index > styles.GetSize()) return false;
  *out = styles[index - 1];
  return true;
}

}  // namespace

void ShapeData::GetFillStyle(uint32_t index, FillStyle* out) const {
  // A null out is ignored.
  if (out && !CopyStyle(fillStyles_, index, out)) *out = FillStyle();
}

void ShapeData::GetStrokeStyle(uint32_t index, StrokeStyle* out) const {
  if (!out || CopyStyle(strokeStyles_, index, out)) return;
  // All zero, unlike a fresh style's units and miter limit.
  *out = StrokeStyle();
  out->Units = 0;
  out->MiterLimit = 0;
}

// Kinds below 128 take one byte with low bit 0. Larger kinds set the low bit and add a byte
// holding kind >> 7, so 200 writes 0x91, 0x01.
void ShapeData::WritePathKind(uint32_t kind) {
  if (kind < 128) {
    Put(uint8_t(kind * 2));
  } else {
    Put(uint8_t(kind * 2 + 1));
    Put(uint8_t(kind >> 7));
  }
}

// The low two bits of the first byte count the extra bytes, and the value follows from bit 2
// upward, little-endian. Example: 100 gives 100 << 2 | 1 = 401, low byte 0x91, then 100 >> 6 = 1.
// The four-byte form holds 30 bits.
void ShapeData::WriteUnsigned(uint32_t v) {
  if (v < 64) {
    Put(uint8_t(v << 2));
  } else if (v < 0x4000) {
    Put(uint8_t((v << 2) + 1));
    Put(uint8_t(v >> 6));
  } else if (v < 0x400000) {
    Put(uint8_t((v << 2) + 2));
    Put(uint8_t(v >> 6));
    Put(uint8_t(v >> 14));
  } else {
    Put(uint8_t((v << 2) + 3));
    Put(uint8_t(v >> 6));
    Put(uint8_t(v >> 14));
    Put(uint8_t(v >> 22));
  }
}

// Same layout in two's complement, so a reader sign-extends from 6, 14, 22 or 30 bits; -1 writes
// 0xFC.
void ShapeData::WriteSigned(int32_t v) {
  const uint32_t u = uint32_t(v);
  if (Within(v, -32, 31)) {
    Put(uint8_t(u << 2));
  } else if (Within(v, -8192, 8191)) {
    Put(uint8_t((u << 2) + 1));
    Put(uint8_t(u >> 6));
  } else if (Within(v, -0x200000, 0x1FFFFF)) {
    Put(uint8_t((u << 2) + 2));
    Put(uint8_t(u >> 6));
    Put(uint8_t(u >> 14));
  } else {
    Put(uint8_t((u << 2) + 3));
    Put(uint8_t(u >> 6));
    Put(uint8_t(u >> 14));
    Put(uint8_t(u >> 22));
  }
}

void ShapeData::StartPath(PathWriteState* state, uint32_t kind, uint32_t fill0, uint32_t fill1, uint32_t stroke,
                          float x, float y) {
  WritePathKind(kind);
  WriteUnsigned(fill0);
  WriteUnsigned(fill1);
  WriteUnsigned(stroke);
  // The start point is both the current point and the target of WriteClosingLine.
  state->StartX = state->X = ScaleTrunc(x, WriteScale);
  state->StartY = state->Y = ScaleTrunc(y, WriteScale);
  WriteSigned(state->X);
  WriteSigned(state->Y);
}

// Puts type in the low 4 bits, then each value's low bits in turn, and writes extraBytes + 1 bytes
// little-endian. Example: 6-bit values dx 3 and dy -1 give 4 | 3 << 4 | 63 << 10 = 0xFC34, written
// as 0x34, 0xFC.
void ShapeData::PutPacked(uint32_t type, const int32_t* values, unsigned count, unsigned bits, unsigned extraBytes) {
  // At most 4 + 4 x 31 bits: two 64-bit words hold every layout.
  uint64_t word[2] = {type, 0};
  unsigned pos = 4;
  const uint64_t mask = (uint64_t(1) << bits) - 1;
  for (unsigned i = 0; i < count; ++i) {
    const uint64_t v = uint64_t(uint32_t(values[i])) & mask;
    const unsigned w = pos >> 6, b = pos & 63;
    word[w] |= v << b;
    // A value that straddles bit 64 puts its high bits into the second word.
    if (b + bits > 64) word[w + 1] |= v >> (64 - b);
    pos += bits;
  }
  for (unsigned i = 0; i <= extraBytes; ++i) Put(uint8_t(word[i >> 3] >> ((i & 7) * 8)));
}

void ShapeData::WriteHLine(PathWriteState* state, int32_t dx) {
  // Deltas within ±2048 take 12 bits, for 2 bytes; others take 28 bits, for 4 bytes.
  if (Within(dx, -2048, 2047)) {
    PutPacked(0, &dx, 1, 12, 1);
  } else {
    PutPacked(1, &dx, 1, 28, 3);
  }
  state->X += dx;
}

void ShapeData::WriteVLine(PathWriteState* state, int32_t dy) {
  if (Within(dy, -2048, 2047)) {
    PutPacked(2, &dy, 1, 12, 1);
  } else {
    PutPacked(3, &dy, 1, 28, 3);
  }
  state->Y += dy;
}

void ShapeData::WriteLine(PathWriteState* state, int32_t dx, int32_t dy) {
  // A zero-length edge is written as a horizontal line of 0.
  if (dy == 0) return WriteHLine(state, dx);
  if (dx == 0) return WriteVLine(state, dy);
  const int32_t v[2] = {dx, dy};
  // Both deltas use the smallest of 6, 10, 14 or 30 bits, giving 2, 3, 4 or 8 bytes.
  if (Within(dx, -32, 31) && Within(dy, -32, 31)) {
    PutPacked(4, v, 2, 6, 1);
  } else if (Within(dx, -512, 511) && Within(dy, -512, 511)) {
    PutPacked(5, v, 2, 10, 2);
  } else if (Within(dx, -8192, 8191) && Within(dy, -8192, 8191)) {
    PutPacked(6, v, 2, 14, 3);
  } else {
    PutPacked(7, v, 2, 30, 7);
  }
  state->X += dx;
  state->Y += dy;
}

void ShapeData::WriteCurve(PathWriteState* state, int32_t cx, int32_t cy, int32_t ax, int32_t ay) {
  const int32_t v[4] = {cx, cy, ax, ay};
  int32_t lo = cx, hi = cx;
  for (int32_t x : v) {
    if (x < lo) lo = x;
    if (x > hi) hi = x;
  }
  // Types 8 to 13 use 5 to 15 bits in steps of 2, whichever range first holds all four values;
  // otherwise type 14 with 31 bits. Example: all values within -16 to 15 gives type 8, 24 bits, 3
  // bytes.
  unsigned type = 14, bits = 31, extra = 15;
  for (unsigned k = 0; k < 6; ++k) {
    const unsigned b = 5 + 2 * k;
    const int32_t limit = int32_t(1) << (b - 1);
    if (lo >= -limit && hi < limit) {
      type = 8 + k;
      bits = b;
      extra = (4 + 4 * b) / 8 - 1;
      break;
    }
  }
  PutPacked(type, v, 4, bits, extra);
  state->X += ax;
  state->Y += ay;
}

void ShapeData::WriteClosingLine(PathWriteState* state) {
  // Writes nothing when the current point is already the start.
  if (state->X == state->StartX && state->Y == state->StartY) return;
  WriteLine(state, state->StartX - state->X, state->StartY - state->Y);
}

}  // namespace Calyxa::Render
