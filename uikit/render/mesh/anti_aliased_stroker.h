#pragma once
// The edge AA stroker turns opaque polylines of any width into one triangle mesh: each side of
// the centre line has a solid band (full coverage) and, outside it, a band whose outer vertices
// have no coverage, so the rasteriser's interpolation fades the edge out. Joins are mitred
// (clipped at the limit, or turning into a bevel beyond it), round or bevelled; caps are butt,
// square or round; closed paths join their end to their start.
//
// Coordinates, widths and tolerances are in device pixels. Calling order per shape: Clear, the
// settings, then per polyline AddVertex..., optionally ClosePath, and FinalizePath (whose
// arguments it ignores); then StretchTo or Transform and the read-out as one mesh. Points and
// widths come from movie data: points that are not finite are dropped, a width that is not
// finite strokes nothing, and every arc is cut into a bounded number of steps, however small
// the tolerance.

#include "uikit/render/mesh/stroke_mesh.h"
#include "uikit/render/mesh/stroke_path_collector.h"

#include <cstdint>

namespace Calyxa::Render {

struct MeshTolerances;

class AntiAliasedStroker : public StrokeMeshBase {
 public:
  enum Join : int32_t { Join_MiterClip = 0, Join_Miter = 1, Join_Round = 2, Join_Bevel = 3 };
  enum Cap : int32_t { Cap_Butt = 0, Cap_Square = 1, Cap_Round = 2 };
  // Steps of one arc (a round join or cap) at most.
  static constexpr unsigned kMaxArcSteps = 256;

  explicit AntiAliasedStroker(LinearArena* arena) : StrokeMeshBase(arena), path_(arena) {}

  // Settings: written by the caller, kept by Clear.
  int32_t JoinKind = Join_Round;
  int32_t StartCap = Cap_Round;
  int32_t EndCap = Cap_Round;
  float MiterLimit = 3.0f;
  int32_t Style1 = 1;
  int32_t Style2 = 1;
  float SolidWidth1 = 0.0f;
  float SolidWidth2 = 0.0f;
  float AAWidth1 = 0.5f;
  float AAWidth2 = 0.5f;
  float CurveTolerance = 1.0f;
  float IntersectionEpsilon = 0.01f;

  // The curve tolerance and the intersection epsilon of the render core's record.
  void SetTolerances(const MeshTolerances& tolerances);

  // TessBase.
  void Clear() override;
  float GetLastX() const override;
  float GetLastY() const override;
  void AddVertex(float x, float y) override;
  void ClosePath() override;
  void FinalizePath(uint32_t, uint32_t, bool, bool) override;

 private:
  struct Vec {
    float x, y;
  };
  // Offsets of one segment: n * w1s, n * w1o, n * w2s, n * w2o.
  struct SegOffsets {
    Vec s1, o1, s2, o2;
  };
  struct JoinRecord {
    Vec j1, j2;
    float d1, d2;
  };
  struct Widths {
    float w1s, w2s, w1o, w2o, aa1w, aa2w, r1, r2, ms, mo, widthRatio;
    bool solid1, solid2, aa1, aa2, twoSided, side2Wider;
  };
  struct Section {
    uint32_t s1, a1, s2, a2;
  };

  void ComputeWidths();
  void StrokeOpen(uint32_t n);
  void StrokeClosed(uint32_t n);
  void ComputeJoin(Vec a, Vec b, Vec c, float lenBC, float lenC);
  void EmitJoin(Vec v);
  void MiterJoin(Vec v, int code);
  void LimitedJoin(Vec v, int code);
  void RoundJoin(Vec v);
  // The cap at v, whose neighbour on the line is q: at the start, or at the end.
  void CapAt(Vec v, Vec q, bool start);
  // Vertices of a new cross-section from its four points (each missing one replaced as for a
  // section: A1 by S1, S2 by S1, A2 by S2).
  Section NewSection(Vec s1, Vec a1, Vec s2, Vec a2);
  Section MakeSection(Vec v, Vec n);
  void StripAdvance(const Section& next);
  void MirroredStripAdvance(const Section& next);
  void RestartInner(Vec v, bool side1Outer);
  SegOffsets OffsetsOf(Vec n) const;
  unsigned ArcSteps(float sweep, float radius) const;
  Vec Point(uint32_t i) const { return Vec{path_[i].x, path_[i].y}; }

  StrokePath path_;
  bool closed_ = false;
  Widths w_{};
  Section cur_{};
  // The join pipeline: stage 0 the previous vertex, 1 the current one, 2 the next.
  SegOffsets seg_[3]{};
  JoinRecord join_[3]{};
  int turn_[3]{};
  int fallback1_[3]{};
  int fallback2_[3]{};
  // Between stages 0 and 1, and 1 and 2.
  int overlap_[2]{};
  float m1s_ = 0, m1o_ = 0, m2s_ = 0, m2o_ = 0;
  Vec j1s_{}, j2s_{};
  float d1s_ = 0, d2s_ = 0;
};

}  // namespace Calyxa::Render
