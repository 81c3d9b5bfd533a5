/*
 * Rewrites a start shape and an end shape into two path streams that hold the same commands in the
 * same order, then reads the pair back blended at a ratio. PrepareMorph walks both shapes through
 * one MorphSide each and writes one edge to each stream per step. It raises mismatched edge kinds
 * and carries a path's surplus edges into the other side's next path. It also links gradients that
 * differ. MorphShapeReader then reads stream A with the caller's state and stream B with its own
 * cursor, so B follows only the reads made through the reader.
 */
#include "uikit/orl/shape/shape_morph.h"

#include "uikit/render/image/gradient_data.h"

#include <cstring>

namespace Calyxa::Orl {

MorphShapeData::MorphShapeData(ShapeData* end) : end_(end), a_(new ShapePathData()), b_(new ShapePathData()) {
  if (end_) end_->AddRef();
}

MorphShapeData::~MorphShapeData() {
  if (b_) b_->Release();
  if (a_) a_->Release();
  if (end_) end_->Release();
}

namespace {

struct Pt {
  float x, y;
};

// One side of the pairing: its reader, walk and pen.
struct MorphSide {
  const ShapeData& shape;
  ShapePathData* out;
  ShapePathState state{};
  // The last point written to `out`; it is the start of the next edge whenever a line or quadratic
  // is raised to another kind.
  Pt pen{0, 0};
};

// The edge as a cubic from `from`: lines and quadratic curves raised without changing them.
void AsCubic(Pt from, int kind, const float* c, float out[6]) {
  if (kind == ShapeData::Edge_Cubic) {
    std::memcpy(out, c, 6 * sizeof(float));
  } else if (kind == ShapeData::Edge_Curve) {
    // Quadratic to cubic: each control lies two thirds of the way from an end point toward the
    // quadratic's control, e.g. from (0,0) with control (3,3) and anchor (6,0) this gives (2,2)
    // and (4,2).
    out[0] = from.x + (c[0] - from.x) * (2.0f / 3.0f);
    out[1] = from.y + (c[1] - from.y) * (2.0f / 3.0f);
    out[2] = c[2] + (c[0] - c[2]) * (2.0f / 3.0f);
    out[3] = c[3] + (c[1] - c[3]) * (2.0f / 3.0f);
    out[4] = c[2];
    out[5] = c[3];
  } else {
    // A line gets controls at one and two thirds of its length: from (0,0) to (9,0) they are (3,0)
    // and (6,0).
    out[0] = from.x + (c[0] - from.x) / 3.0f;
    out[1] = from.y + (c[1] - from.y) / 3.0f;
    out[2] = from.x + (c[0] - from.x) * (2.0f / 3.0f);
    out[3] = from.y + (c[1] - from.y) * (2.0f / 3.0f);
    out[4] = c[0];
    out[5] = c[1];
  }
}

// Writes one edge and moves the pen to its last point; any kind other than line or quadratic is
// written as a cubic, so `c` then needs six floats.
void Emit(MorphSide& side, int kind, const float* c) {
  switch (kind) {
    case ShapeData::Edge_Line:
      side.out->LineTo(c[0], c[1]);
      side.pen = {c[0], c[1]};
      break;
    case ShapeData::Edge_Curve:
      side.out->CurveTo(c[0], c[1], c[2], c[3]);
      side.pen = {c[2], c[3]};
      break;
    default:
      side.out->CubicTo(c[0], c[1], c[2], c[3], c[4], c[5]);
      side.pen = {c[4], c[5]};
      break;
  }
}

// Writes exactly one command of one kind to each side, which keeps the two streams the same
// command for command; equal kinds pass through unchanged.
void EmitPair(MorphSide& s, int ks, const float* sc, MorphSide& e, int ke, const float* ec) {
  if (ks == ke) {
    Emit(s, ks, sc);
    Emit(e, ke, ec);
    return;
  }
  if (ks != ShapeData::Edge_Cubic && ke != ShapeData::Edge_Cubic) {
    // A line against a quadratic curve: the line becomes a curve through its own middle.
    const bool sLine = ks == ShapeData::Edge_Line;
    MorphSide& line = sLine ? s : e;
    const float* lc = sLine ? sc : ec;
    // The control is the midpoint of the pen and the line's end, e.g. pen (10,0) and end (10,10)
    // give (10,5), so the curve still draws the straight segment.
    const float q[4] = {(line.pen.x + lc[0]) * 0.5f, (line.pen.y + lc[1]) * 0.5f, lc[0], lc[1]};
    if (sLine) {
      Emit(s, ShapeData::Edge_Curve, q);
      Emit(e, ke, ec);
    } else {
      Emit(s, ks, sc);
      Emit(e, ShapeData::Edge_Curve, q);
    }
    return;
  }
  // A pairing that includes a cubic raises both sides, and each AsCubic must read its pen before
  // Emit moves it.
  float a[6], b[6];
  AsCubic(s.pen, ks, sc, a);
  AsCubic(e.pen, ke, ec, b);
  Emit(s, ShapeData::Edge_Cubic, a);
  Emit(e, ShapeData::Edge_Cubic, b);
}

}  // namespace

namespace {

// Gives the start gradient the end one as its morph end when the two differ.
bool LinkGradients(const Render::PaintFill* startFill, const Render::PaintFill* endFill) {
  Render::GradientData* a = startFill ? startFill->GetGradient() : nullptr;
  Render::GradientData* b = endFill ? endFill->GetGradient() : nullptr;
  // With no gradient on either side, or with equal gradients, the start gradient is left untouched
  // and no difference is reported.
  if (!a || !b || *a == *b) return false;
  a->SetMorphEnd(b);
  return true;
}

}  // namespace

bool PrepareMorph(const ShapeData& start, const ShapeData& end, MorphShapeData* morph) {
  if (!morph || !morph->IsValid()) return false;
  bool gradientsDiffer = false;
  // Style indices count from 1; an index the end shape lacks is skipped, and one differing pair is
  // enough to make the answer true.
  for (uint32_t i = 1; i <= start.GetFillStyleCount(); ++i) {
    FillStyle a, b;
    if (start.GetFillStyle(i, &a) && end.GetFillStyle(i, &b)) gradientsDiffer |= LinkGradients(a.Fill, b.Fill);
  }
  for (uint32_t i = 1; i <= start.GetStrokeStyleCount(); ++i) {
    StrokeStyle a, b;
    if (start.GetStrokeStyle(i, &a) && end.GetStrokeStyle(i, &b)) gradientsDiffer |= LinkGradients(a.Fill, b.Fill);
  }
  MorphSide s{start, morph->GetA()};
  MorphSide e{end, morph->GetB()};
  s.out->Clear();
  e.out->Clear();
  s.out->CopyStyles(start);
  e.out->CopyStyles(end);

  float sp[2], ep[2];
  uint32_t sst[3], est[3];
  int rs = start.ReadPathInfo(&s.state, sp, sst);
  int re = end.ReadPathInfo(&e.state, ep, est);
  bool first = true;
  bool finished = false;
  // Stops as soon as either shape has no more paths; the other shape's remaining paths are not
  // written.
  while (!finished && rs != ShapeData::Path_End && re != ShapeData::Path_End) {
    if (first || rs == ShapeData::Path_NewStyles) {
      s.out->BeginLayer();
      e.out->BeginLayer();
    }
    first = false;
    // Both streams take the start path's style indices, which keeps their bytes alike and matches
    // the start-shape style tables that MorphShapeReader reads.
    s.out->StartPath(sst[0], sst[1], sst[2]);
    e.out->StartPath(sst[0], sst[1], sst[2]);
    s.out->MoveTo(sp[0], sp[1]);
    e.out->MoveTo(ep[0], ep[1]);
    s.pen = {sp[0], sp[1]};
    e.pen = {ep[0], ep[1]};
    for (;;) {
      // Saved so that the side that did not run out can put back the edge it has just read.
      const ShapePathState sSave = s.state, eSave = e.state;
      float sc[6], ec[6];
      const int ks = start.ReadEdge(&s.state, sc);
      const int ke = end.ReadEdge(&e.state, ec);
      if (ks == ShapeData::Edge_End && ke == ShapeData::Edge_End) {
        s.out->ClosePath();
        e.out->ClosePath();
        rs = start.ReadPathInfo(&s.state, sp, sst);
        re = end.ReadPathInfo(&e.state, ep, est);
        break;
      }
      if (ks == ShapeData::Edge_End) {
        // The start path ran out first: its next path takes the end path's remaining edges.
        e.state = eSave;
        s.out->ClosePath();
        e.out->ClosePath();
        rs = start.ReadPathInfo(&s.state, sp, sst);
        if (rs == ShapeData::Path_End) {
          finished = true;
          break;
        }
        if (rs == ShapeData::Path_NewStyles) {
          s.out->BeginLayer();
          e.out->BeginLayer();
        }
        s.out->StartPath(sst[0], sst[1], sst[2]);
        e.out->StartPath(sst[0], sst[1], sst[2]);
        s.out->MoveTo(sp[0], sp[1]);
        // The end side goes on from its current pen, so its remaining edges stay joined to where
        // they left off; only the start side moves to its new path's point.
        e.out->MoveTo(e.pen.x, e.pen.y);
        s.pen = {sp[0], sp[1]};
        continue;
      }
      if (ke == ShapeData::Edge_End) {
        // The mirror case: the start side keeps its unread edge and goes on from its pen in a
        // fresh path, still with the start's current style indices.
        s.state = sSave;
        s.out->ClosePath();
        e.out->ClosePath();
        re = end.ReadPathInfo(&e.state, ep, est);
        if (re == ShapeData::Path_End) {
          finished = true;
          break;
        }
        s.out->StartPath(sst[0], sst[1], sst[2]);
        e.out->StartPath(sst[0], sst[1], sst[2]);
        s.out->MoveTo(s.pen.x, s.pen.y);
        e.out->MoveTo(ep[0], ep[1]);
        e.pen = {ep[0], ep[1]};
        continue;
      }
      EmitPair(s, ks, sc, e, ke, ec);
    }
  }
  // EndShape writes nothing to a stream that is still empty, for example when either shape had no
  // path.
  s.out->EndShape();
  e.out->EndShape();
  return gradientsDiffer;
}

MorphShapeReader::MorphShapeReader(const ShapeData* start, MorphShapeData* morph, float ratio,
                                   const ShapePathState& initial)
    : start_(start), morph_(morph), ratio_(ratio), bCurrent_(initial), bStart_(initial) {
  // Holds a reference to the start shape and to any morph data for the reader's lifetime; `start`
  // is used without a null check.
  const_cast<ShapeData*>(start_)->AddRef();
  if (morph_) morph_->AddRef();
}

MorphShapeReader::~MorphShapeReader() {
  if (morph_) morph_->Release();
  const_cast<ShapeData*>(start_)->Release();
}

bool MorphShapeReader::GetFillStyle(uint32_t index, FillStyle* out) const {
  if (!start_->GetFillStyle(index, out)) return false;
  // At ratio 0, without morph data or without an end shape, the start style comes back as it is.
  if (Morphing() && ratio_ != 0 && !out->Fill && morph_->GetEnd()) {
    FillStyle end;
    // Only solid into solid blends: a solid turning into a bitmap or gradient keeps its colour.
    if (morph_->GetEnd()->GetFillStyle(index, &end) && !end.Fill) out->Color = Render::InterpolateColor(out->Color, end.Color, ratio_);
  }
  return true;
}

bool MorphShapeReader::GetStrokeStyle(uint32_t index, StrokeStyle* out) const {
  if (!start_->GetStrokeStyle(index, out)) return false;
  if (Morphing() && ratio_ != 0 && morph_->GetEnd()) {
    StrokeStyle end;
    if (morph_->GetEnd()->GetStrokeStyle(index, &end)) {
      // The width blends whenever the end has this index, e.g. 20 to 60 at ratio 0.5 gives 40; the
      // colour blends only when both sides are solid.
      out->Width = Blend(out->Width, end.Width);
      if (!out->Fill && !end.Fill) out->Color = Render::InterpolateColor(out->Color, end.Color, ratio_);
    }
  }
  return true;
}

int MorphShapeReader::ReadPathInfo(ShapePathState* state, float start[2], uint32_t styles[3]) const {
  // Reads the start shape directly without morph data; otherwise A advances the caller's state and
  // B the reader's own cursor.
  if (!Morphing()) return start_->ReadPathInfo(state, start, styles);
  const int result = morph_->GetA()->ReadPathInfo(state, start, styles);
  float b[2];
  uint32_t bStyles[3];
  const int bResult = morph_->GetB()->ReadPathInfo(&bCurrent_, b, bStyles);
  // A start point is blended only when both streams gave a path; the style indices always come
  // from A.
  if (result != Path_End && bResult != Path_End) {
    start[0] = Blend(start[0], b[0]);
    start[1] = Blend(start[1], b[1]);
  }
  return result;
}

int MorphShapeReader::ReadEdge(ShapePathState* state, float* coords) const {
  if (!Morphing()) return start_->ReadEdge(state, coords);
  const int result = morph_->GetA()->ReadEdge(state, coords);
  float b[6];
  std::memcpy(b, coords, sizeof(b));
  const int bResult = morph_->GetB()->ReadEdge(&bCurrent_, b);
  // Both streams have one structure; should B differ, the points it did not give stay A's.
  if (result != Edge_End && bResult == result) {
    // The result counts the edge's points, so a quadratic (2) blends four coordinates and a cubic
    // (3) blends six.
    for (int i = 0; i < 2 * result; ++i) coords[i] = Blend(coords[i], b[i]);
  }
  return result;
}

void MorphShapeReader::SkipPathData(ShapePathState* state) const {
  if (!Morphing()) return start_->SkipPathData(state);
  // Skipping both streams keeps B's cursor on the same path as the caller's state.
  morph_->GetA()->SkipPathData(state);
  morph_->GetB()->SkipPathData(&bCurrent_);
}

}  // namespace Calyxa::Orl
