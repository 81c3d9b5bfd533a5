/*
 * Decodes the byte stream that ShapeData writes. Single values come from ReadPathKind,
 * ReadUnsigned and ReadSigned; an edge is loaded into two 64-bit words by Bits and cut into
 * sign-extended fields. The reader keeps the current point in x_ and y_, which turns relative
 * edges into absolute points, and uses inPath_ to know whether edges remain, so NextPath can skip
 * any edges the caller left unread. Every short read moves p_ to end_, so all later calls return
 * false instead of reading past the bytes.
 */
#include "uikit/render/text/packed_path_reader.h"

#include "uikit/render/text/packed_path_data.h"

#include <cmath>

namespace Calyxa::Render {

namespace {

// Keeps the low `bits` bits and flips then subtracts the sign bit. For bits = 6 and v = 62: m =
// 32, 62 ^ 32 = 30, 30 - 32 = -2. Callers here pass at most 31 bits.
int32_t SignExtend(uint64_t v, unsigned bits) {
  const uint64_t m = uint64_t(1) << (bits - 1);
  v &= (uint64_t(1) << bits) - 1;
  return int32_t(int64_t((v ^ m)) - int64_t(m));
}

}  // namespace

// Keeps pointers into the shape's bytes, so those bytes must stay as they are while the reader is
// used.
PackedPathReader::PackedPathReader(const ShapeData& shape) : PackedPathReader(shape.GetBytes(), shape.GetSize()) {}

// The low bit of the first byte asks for a second byte, which adds 8 more bits above the first
// byte's 7, so a kind is at most 32767.
bool PackedPathReader::ReadPathKind(uint32_t* v) {
  if (p_ >= end_) return false;
  const uint8_t b = *p_++;
  if (!(b & 1)) {
    *v = b >> 1;
    return true;
  }
  if (p_ >= end_) return false;
  *v = (b >> 1) | (uint32_t(*p_++) << 7);
  return true;
}

// The low 2 bits give the count of extra bytes (0 to 3) above 6 bits, so a value has up to 30
// bits. The length is checked before anything is consumed, so a short value leaves p_ unmoved.
bool PackedPathReader::ReadUnsigned(uint32_t* v) {
  if (p_ >= end_) return false;
  const unsigned extra = *p_ & 3;
  if (size_t(end_ - p_) < extra + 1) return false;
  uint32_t r = *p_++ >> 2;
  for (unsigned i = 0; i < extra; ++i) r |= uint32_t(*p_++) << (6 + 8 * i);
  *v = r;
  return true;
}

bool PackedPathReader::ReadSigned(int32_t* v) {
  if (p_ >= end_) return false;
  // Reads the width ahead of ReadUnsigned, which consumes the byte: 6 + 8 × extra bits is the sign
  // position.
  const unsigned extra = *p_ & 3;
  uint32_t u;
  if (!ReadUnsigned(&u)) return false;
  *v = SignExtend(u, 6 + 8 * extra);
  return true;
}

bool PackedPathReader::NextPath(PackedPath* path) {
  if (inPath_) SkipPath();
  uint32_t kind;
  // A kind of 0 is the byte EndShape writes. If the stream ends or a header is cut short, later
  // calls fail too; fields read before the cut may already be in *path.
  if (!ReadPathKind(&kind) || kind == 0) {
    p_ = end_;
    return false;
  }
  path->Kind = kind;
  if (!ReadUnsigned(&path->Fill0) || !ReadUnsigned(&path->Fill1) || !ReadUnsigned(&path->Stroke) ||
      !ReadSigned(&path->StartX) || !ReadSigned(&path->StartY)) {
    p_ = end_;
    return false;
  }
  // The first edge is relative to the start point.
  x_ = path->StartX;
  y_ = path->StartY;
  inPath_ = true;
  ++pathsRead_;
  return true;
}

bool PackedPathReader::NextFilledPath(PackedPath* path) {
  while (NextPath(path)) {
    // A kind-2 path after the first one begins a second sub-shape. It ends reading for good, and
    // clearing inPath_ keeps a later NextPath from walking its edges.
    if (path->Kind == 2 && pathsRead_ > 1) {
      inPath_ = false;
      p_ = end_;
      return false;
    }
    // A path with the same style on both sides is passed over; the next NextPath call skips its
    // edges.
    if (path->Fill0 != path->Fill1) return true;
  }
  return false;
}

bool PackedPathReader::Bits(uint64_t* word0, uint64_t* word1, unsigned extraBytes) {
  if (size_t(end_ - p_) < extraBytes + 1) return false;
  uint64_t w[2] = {0, 0};
  // Little-endian: byte i lands in word i / 8 at bit 8 × (i % 8). The widest edge, 16 bytes, fills
  // both words.
  for (unsigned i = 0; i <= extraBytes; ++i) w[i >> 3] |= uint64_t(p_[i]) << ((i & 7) * 8);
  p_ += extraBytes + 1;
  *word0 = w[0];
  *word1 = w[1];
  return true;
}

bool PackedPathReader::NextEdge(PackedEdge* edge) {
  if (!inPath_) return false;
  if (p_ >= end_) {
    inPath_ = false;
    return false;
  }
  const unsigned type = *p_ & 15;
  if (type == ShapeData::kEndOfPath) {
    ++p_;
    inPath_ = false;
    return false;
  }
  // Extra bytes per type: 4 type bits plus its fields, rounded up to bytes. For example, type 5
  // has 4 + 2 × 10 = 24 bits, so 3 bytes and 2 extra.
  static const uint8_t kExtra[15] = {1, 3, 1, 3, 1, 2, 3, 7, 2, 3, 4, 5, 6, 7, 15};
  uint64_t w0, w1;
  if (!Bits(&w0, &w1, kExtra[type])) {
    p_ = end_;
    inPath_ = false;
    return false;
  }
  // The value of `bits` bits at bit position pos of the two words.
  auto field = [&](unsigned pos, unsigned bits) -> int32_t {
    // A field may straddle the words. For type 14 the 31-bit fields sit at 4, 35, 66 and 97, and
    // the one at 35 takes bits 35 to 63 of w0 and 0 to 1 of w1.
    uint64_t v = pos < 64 ? w0 >> pos : w1 >> (pos - 64);
    if (pos < 64 && pos + bits > 64) v |= w1 << (64 - pos);
    return SignExtend(v, bits);
  };
  edge->EdgeType = PackedEdge::Line;
  edge->CX = edge->CY = 0;
  if (type <= 3) {
    // Types 0 and 1 are horizontal, 2 and 3 vertical; the odd types carry 28 bits and the even
    // ones 12.
    const unsigned bits = type & 1 ? 28 : 12;
    const int32_t d = field(4, bits);
    if (type < 2) {
      x_ += d;
    } else {
      y_ += d;
    }
  } else if (type <= 7) {
    static const uint8_t kBits[4] = {6, 10, 14, 30};
    const unsigned bits = kBits[type - 4];
    x_ += field(4, bits);
    y_ += field(4 + bits, bits);
  } else {
    // Types 8 to 13 give 5, 7, 9, 11, 13 and 15 bits; type 14 gives 5 + 12 + 14 = 31.
    const unsigned bits = 5 + 2 * (type - 8) + (type == 14 ? 14 : 0);
    const int32_t cx = field(4, bits), cy = field(4 + bits, bits);
    const int32_t ax = field(4 + 2 * bits, bits), ay = field(4 + 3 * bits, bits);
    edge->EdgeType = PackedEdge::Curve;
    // The control point is taken before x_ moves, because both points are offsets from where the
    // curve starts.
    edge->CX = x_ + cx;
    edge->CY = y_ + cy;
    x_ += ax;
    y_ += ay;
  }
  edge->AX = x_;
  edge->AY = y_;
  return true;
}

void PackedPathReader::SkipPath() {
  PackedEdge e;
  while (NextEdge(&e)) {
  }
}

void CubicExtrema(float a, float b, float c, float d, float* t1, float* t2) {
  *t1 = *t2 = -1.0f;
  // The derivative is 3(A t² + 2B t + C), which gives roots (-B ± √(B² − AC)) / A. When A is near
  // 0, the linear case gives t = -C / 2B, and when both are near 0 there is no root.
  const float A = d - 3 * c + 3 * b - a;
  const float B = c - 2 * b + a;
  const float C = b - a;
  if (std::fabs(A) > 0.001f) {
    const float D = B * B - C * A;
    if (D > 0) {
      const float s = std::sqrt(D);
      *t1 = (s - B) / A;
      *t2 = (-B - s) / A;
    } else if (D == 0) {
      *t1 = -B / A;
    }
  } else if (std::fabs(B) > 0.001f) {
    *t1 = -C / (2 * B);
  }
}

}  // namespace Calyxa::Render
