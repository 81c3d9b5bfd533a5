// The path reader: walks a record block path by path and edge by edge for a caller-owned state,
// which packs its resume point into one word. Style indices get the base of the latest
// style-base marker; bits past the block read as zeros.

#include "uikit/orl/shape/shape_bit_cursor.h"
#include "uikit/orl/shape/shape_data.h"
#include "uikit/render/mesh/path_bounds.h"

namespace Calyxa::Orl {

namespace {

// Resumes or starts the walk.
ShapeBitCursor ShapeBeginWalk(const ShapeData& shape, ShapePathState* state) {
  ShapeBitCursor cursor(shape.GetRecords(), shape.GetRecordsSize());
  // Glyph-unit shapes scale coordinates by 0.05, so 20 record units make one output unit.
  state->Scale = (shape.GetFlags() & ShapeData::Flag_GlyphUnits) ? 0.05f : 1.0f;
  if (state->Started) {
    // A started walk resumes at the byte and bit that ShapeEndWalk packed; the bit widths and
    // style bases stay in the state's own fields.
    cursor.Seek(state->Packed >> 11, state->Packed & 7);
    return cursor;
  }
  state->FillBase = state->LineBase = 0;
  // Before the first walk, a nonzero Packed is a start given by the caller that carries its own
  // bit widths; zero reads the block's 4-bit widths from byte 0.
  if (state->Packed != 0) {
    cursor.Seek(state->Packed >> 11, state->Packed & 7);
    state->FillBits = (state->Packed >> 7) & 15;
    state->LineBits = (state->Packed >> 3) & 15;
  } else {
    state->FillBits = cursor.Read(4);
    state->LineBits = cursor.Read(4);
  }
  state->X = state->Y = 0;
  state->Fill0 = state->Fill1 = state->Line = 0;
  state->Started = true;
  return cursor;
}

void ShapeEndWalk(const ShapeBitCursor& cursor, ShapePathState* state) {
  // Bits 0–2 hold the bit, 3–6 LineBits, 7–10 FillBits and 11 up the byte: byte 5, bit 3, FillBits
  // 1, LineBits 2 give 10240 + 128 + 16 + 3 = 10387.
  state->Packed = (cursor.Byte() << 11) | ((state->FillBits & 15) << 7) | ((state->LineBits & 15) << 3) | cursor.Bit();
}

}  // namespace

int ShapeData::ReadPathInfo(ShapePathState* state, float start[2], uint32_t styles[3]) const {
  ShapeBitCursor cursor = ShapeBeginWalk(*this, state);
  // With style tables, an index beyond them names no style.
  const bool checked = (flags_ & Flag_WithStyles) != 0;
  // Index 0 names no style and stays 0; otherwise the latest base is added, so base 3 and index 2
  // give 5, which becomes 0 if only 4 fills exist.
  auto fillIndex = [&](uint32_t v) { return v == 0 || (checked && v + state->FillBase > GetFillStyleCount()) ? 0 : v + state->FillBase; };
  auto lineIndex = [&](uint32_t v) { return v == 0 || (checked && v + state->LineBase > GetStrokeStyleCount()) ? 0 : v + state->LineBase; };
  int result = Path_Next;
  for (;;) {
    // An edge record ends the style changes without being consumed, so the next ReadEdge starts at
    // it.
    if (cursor.PeekBit()) {
      styles[0] = state->Fill0;
      styles[1] = state->Fill1;
      styles[2] = state->Line;
      start[0] = float(state->X) * state->Scale;
      start[1] = float(state->Y) * state->Scale;
      break;
    }
    cursor.Read(1);
    const uint32_t flags = cursor.Read(5);
    // Five zero flag bits are the end record; Path_End replaces any Path_NewStyles seen before it.
    if (flags == 0) {
      result = Path_End;
      break;
    }
    if (flags & 0x01) {
      const unsigned bits = cursor.Read(5);
      state->X = cursor.ReadSigned(bits);
      state->Y = cursor.ReadSigned(bits);
    }
    if ((flags & 0x02) && state->FillBits) state->Fill0 = fillIndex(cursor.Read(state->FillBits));
    if ((flags & 0x04) && state->FillBits) state->Fill1 = fillIndex(cursor.Read(state->FillBits));
    if ((flags & 0x08) && state->LineBits) state->Line = lineIndex(cursor.Read(state->LineBits));
    // A new-styles record clears the styles and reads the byte-aligned markers: a nonzero fill
    // marker is followed by a 24-bit base, a line marker of 0xFF by one, and then come fresh 4-bit
    // widths.
    if (flags & 0x10) {
      state->Fill0 = state->Fill1 = state->Line = 0;
      cursor.Align();
      state->FillBase = cursor.Read(8) ? cursor.ReadU24() : 0;
      const uint32_t lineMarker = cursor.Read(8);
      state->LineBase = lineMarker == 0xFF ? cursor.ReadU24() : lineMarker;
      state->FillBits = cursor.Read(4);
      state->LineBits = cursor.Read(4);
      result = Path_NewStyles;
    }
  }
  ShapeEndWalk(cursor, state);
  return result;
}

int ShapeData::ReadEdge(ShapePathState* state, float coords[4]) const {
  ShapeBitCursor cursor = ShapeBeginWalk(*this, state);
  // A zero bit starts a style record, which is left unread for ReadPathInfo.
  if (!cursor.PeekBit()) {
    ShapeEndWalk(cursor, state);
    return Edge_End;
  }
  cursor.Read(1);
  const bool straight = cursor.Read(1) != 0;
  const unsigned bits = cursor.Read(4) + 2;
  int result;
  if (straight) {
    if (cursor.Read(1)) {
      state->X += cursor.ReadSigned(bits);
      state->Y += cursor.ReadSigned(bits);
    } else if (cursor.Read(1)) {
      state->Y += cursor.ReadSigned(bits);
    } else {
      state->X += cursor.ReadSigned(bits);
    }
    coords[0] = float(state->X) * state->Scale;
    coords[1] = float(state->Y) * state->Scale;
    result = Edge_Line;
  } else {
    // A curve holds the control delta and then the anchor delta, taken from the control.
    state->X += cursor.ReadSigned(bits);
    state->Y += cursor.ReadSigned(bits);
    coords[0] = float(state->X) * state->Scale;
    coords[1] = float(state->Y) * state->Scale;
    state->X += cursor.ReadSigned(bits);
    state->Y += cursor.ReadSigned(bits);
    coords[2] = float(state->X) * state->Scale;
    coords[3] = float(state->Y) * state->Scale;
    result = Edge_Curve;
  }
  ShapeEndWalk(cursor, state);
  return result;
}

void ShapeData::SkipPathData(ShapePathState* state) const {
  float coords[6];
  while (ReadEdge(state, coords) != Edge_End) {
  }
}

RectF ComputeBounds(const ShapeData& shape) {
  Render::OutlineBounds bounds;
  ShapePathState state;
  float start[2];
  uint32_t styles[3];
  while (shape.ReadPathInfo(&state, start, styles) != ShapeData::Path_End) {
    // Only paths with exactly one fill side count: fills 2 and 0 are bounded, while 0 and 0 or 2
    // and 3 are skipped whole.
    if ((styles[0] != 0) == (styles[1] != 0)) {
      shape.SkipPathData(&state);
      continue;
    }
    bounds.StartPath(start[0], start[1]);
    float c[6];
    for (int edge; (edge = shape.ReadEdge(&state, c)) != ShapeData::Edge_End;) {
      if (edge == ShapeData::Edge_Line) {
        bounds.LineTo(c[0], c[1]);
      } else if (edge == ShapeData::Edge_Cubic) {
        // The hull holds the curve; the exact extremes come from the shape bounds.
        bounds.LineTo(c[0], c[1]);
        bounds.LineTo(c[2], c[3]);
        bounds.LineTo(c[4], c[5]);
      } else {
        bounds.QuadTo(c[0], c[1], c[2], c[3]);
      }
    }
  }
  return bounds.Bounds;
}

}  // namespace Calyxa::Orl
