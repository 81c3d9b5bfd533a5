#include "sdk/geometry/kernel/znx_polygon_triangulator.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "sdk/geometry/kernel/znx_geo_box.h"
#include "sdk/geometry/kernel/znx_geo_intersect2d.h"
#include "sdk/geometry/kernel/znx_geo_line.h"
#include "sdk/geometry/kernel/znx_spatial_order.h"

namespace {

using Vertex = ZnxHalfEdgeMesh::Vertex;
using HalfEdge = ZnxHalfEdgeMesh::HalfEdge;
using Face = ZnxHalfEdgeMesh::Face;

// Not sqrt(3) to full precision: the super-triangle's corners are placed with this value.
constexpr double kSuperTriangleFactor = 1.732050807568;
constexpr double kCollinearDistance = 1e-12;
constexpr double kCrossingTolerance = 1e-6;
// Below this many points the walk from the last inserted vertex is short enough.
constexpr int32_t kLocationGridMinPoints = 256;
// From this many points on, the points go in a spatial order (see InsertPoints).
constexpr int32_t kSpatialOrderMinPoints = 256;

ZnxGeoPoint2 XY(const Vertex* v) { return {v->x, v->y}; }

const ZnxGeoPoint2& PointAtIndex(const ZnxGenericArray& points, int32_t i) { return points.Get<ZnxGeoPoint2>(i); }

int32_t IntAt(const ZnxGenericArray& a, int32_t i) { return a.Get<int32_t>(i); }

bool TriangulatorPointsFinite(const ZnxGenericArray& points) {
  const auto* p = static_cast<const ZnxGeoPoint2*>(points.Data());
  for (int32_t i = 0; i < points.Count(); ++i)
    if (!std::isfinite(p[i].x) || !std::isfinite(p[i].y)) return false;
  return true;
}

double IncircleOf(const ZnxGeoPoint2& a0, const ZnxGeoPoint2& b0, const ZnxGeoPoint2& c0, const ZnxGeoPoint2& v) {
  ZnxGeoPoint2 a = a0 - v, b = b0 - v, c = c0 - v;
  return LengthSquared(a) * Cross(b, c) + LengthSquared(b) * Cross(c, a) + LengthSquared(c) * Cross(a, b);
}

// Yields every index in [0, n) once: the start first, then the rest above it, then every
// fifth index below it, then the others below it. Spreading the early points over the
// polygon keeps the walks of the later ones short.
class InsertionOrder {
 public:
  InsertionOrder(int32_t n, int32_t start) : mN(n) {
    if (start < n) {
      mFirst = start;
      mNext = start + 1;
      mPhase = 1;
      mLimit = start;
    } else {
      mFirst = 0;
      mNext = 5;
      mPhase = 2;
      mLimit = n;
    }
  }
  int32_t First() const { return mFirst; }
  bool Next(int32_t* index) {
    for (;;) {
      if (mPhase == 1) {
        if (mNext < mN) {
          *index = mNext++;
          return true;
        }
        mPhase = 2;
        mNext = 0;
      } else if (mPhase == 2) {
        if (mNext < mLimit) {
          *index = mNext;
          mNext += 5;
          return true;
        }
        mPhase = 3;
        mNext = 1;
      } else {
        while (mNext < mLimit && mNext % 5 == 0) ++mNext;
        if (mNext < mLimit) {
          *index = mNext++;
          return true;
        }
        return false;
      }
    }
  }

 private:
  int32_t mN, mFirst, mNext, mPhase, mLimit;
};

}  // namespace

ZnxPolygonTriangulator::ZnxPolygonTriangulator()
    : mPointCount(0),
      mOrientation(1),
      mVertexTable(&kZnxElementOpsPointer),
      mScratch(&kZnxElementOpsPointer),
      mStack(&kZnxElementOpsPointer),
      mOrder(&kZnxElementOpsInt32),
      mPointSet(&kZnxTreeOpsPoint2Set) {}

ZnxPolygonTriangulator::~ZnxPolygonTriangulator() = default;

// Predicates.

int ZnxPolygonTriangulator::Orient2D(const Vertex* p, const Vertex* a, const Vertex* b) {
  // Evaluated from the lexicographically larger end so that both half-edges of an edge
  // round the same way.
  bool aLarger = a->x > b->x || (a->x == b->x && a->y > b->y);
  const Vertex* l = aLarger ? a : b;
  const Vertex* s = aLarger ? b : a;
  double d = (s->x - l->x) * (p->y - l->y) - (s->y - l->y) * (p->x - l->x);
  if (d == 0.0) return 0;
  if (aLarger) return d < 0.0 ? 2 : 1;
  return d < 0.0 ? 1 : 2;
}

bool ZnxPolygonTriangulator::ArePointsCollinear(const ZnxGenericArray& points) {
  ZnxGenericTree set(&kZnxTreeOpsPoint2Set);
  return PointsCollinear(points, set);
}

bool ZnxPolygonTriangulator::PointsCollinear(const ZnxGenericArray& points, ZnxGenericTree& set) {
  if (points.Count() < 3) return true;
  if (points.Count() >= kLocationGridMinPoints) {
    int result = FinitePointsCollinear(points);
    if (result >= 0) return result != 0;
  }
  set.Clear();
  for (int32_t i = 0; i < points.Count(); ++i) set.InsertUnique(points.At(i));
  if (set.Size() < 3) return true;
  ZnxTreeNode* n0 = set.Begin();
  ZnxTreeNode* n1 = set.Next(n0);
  const ZnxGeoPoint2& p0 = *static_cast<ZnxGeoPoint2*>(set.Key(n0));
  const ZnxGeoPoint2& p1 = *static_cast<ZnxGeoPoint2*>(set.Key(n1));
  ZnxGeoLine3 line = LineThrough({p0.x, p0.y, 0.0}, {p1.x, p1.y, 0.0});
  for (ZnxTreeNode* n = set.Next(n1); n != set.End(); n = set.Next(n)) {
    const ZnxGeoPoint2& p = *static_cast<ZnxGeoPoint2*>(set.Key(n));
    // A NaN distance counts as off the line, like any other point that is not on it.
    if (!(DistanceToLine(ZnxGeoPoint3{p.x, p.y, 0.0}, line) <= kCollinearDistance)) return false;
  }
  return true;
}

int ZnxPolygonTriangulator::FinitePointsCollinear(const ZnxGenericArray& points) {
  // The same question as the ordered set below asks, without building it: the line runs
  // through the smallest and the second smallest distinct points (x, then y; the first of
  // equal points stands for them), and every other distinct point must lie on it.
  // Finite coordinates only: NaN has no place in that order, so those sets take the tree.
  const auto* p = static_cast<const ZnxGeoPoint2*>(points.Data());
  const int32_t n = points.Count();
  auto less = [](const ZnxGeoPoint2& a, const ZnxGeoPoint2& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); };
  auto same = [](const ZnxGeoPoint2& a, const ZnxGeoPoint2& b) { return a.x == b.x && a.y == b.y; };
  int32_t first = 0;
  for (int32_t i = 0; i < n; ++i) {
    if (!std::isfinite(p[i].x) || !std::isfinite(p[i].y)) return -1;
    if (less(p[i], p[first])) first = i;
  }
  int32_t second = -1;
  for (int32_t i = 0; i < n; ++i)
    if (!same(p[i], p[first]) && (second < 0 || less(p[i], p[second]))) second = i;
  if (second < 0) return 1;
  const ZnxGeoPoint2& p0 = p[first];
  const ZnxGeoPoint2& p1 = p[second];
  ZnxGeoLine3 line = LineThrough({p0.x, p0.y, 0.0}, {p1.x, p1.y, 0.0});
  for (int32_t i = 0; i < n; ++i) {
    if (same(p[i], p0) || same(p[i], p1)) continue;
    if (!(DistanceToLine(ZnxGeoPoint3{p[i].x, p[i].y, 0.0}, line) <= kCollinearDistance)) return 0;
  }
  // Fewer than three distinct points, or all of them on the line.
  return 1;
}

int ZnxPolygonTriangulator::IncircleClass(const ZnxGeoPoint2& a, const ZnxGeoPoint2& b, const ZnxGeoPoint2& c,
                                          const ZnxGeoPoint2& d, double tolerance) {
  double det = IncircleOf(a, b, c, d);
  if (std::fabs(det) < tolerance) return 12;
  if (det < tolerance) return 11;
  return 1;
}

double ZnxPolygonTriangulator::IncircleDeterminant(const Vertex* a, const Vertex* b, const Vertex* c,
                                                   const Vertex* v) const {
  double det = IncircleOf(XY(a), XY(b), XY(c), XY(v));
  // The determinant is positive inside the circle of a counter-clockwise triangle; clockwise
  // triangulations see it mirrored.
  return mOrientation ? det : -det;
}

bool ZnxPolygonTriangulator::SwapNeeded(const HalfEdge* e) const {
  const HalfEdge* t = e->twin;
  if (!t) return false;
  ZnxGeoPoint2 p1 = XY(e->origin), p2 = XY(t->origin);
  ZnxGeoPoint2 x = XY(e->prev->origin), y = XY(t->prev->origin);
  ZnxGeoPoint2 c = mOrientation ? x : y;
  ZnxGeoPoint2 d = mOrientation ? y : x;
  double cosC = Dot(p1 - c, p2 - c);
  double cosD = Dot(p1 - d, p2 - d);
  if (cosC >= 0.0 && cosD >= 0.0) return false;
  if (cosC < 0.0 && cosD < 0.0) return true;
  double sinC = Cross(p1 - c, p2 - c);
  double sinD = Cross(p2 - d, p1 - d);
  // The two opposite angles add up to more than 180 degrees.
  return sinD * cosC + sinC * cosD < 0.0;
}

// Entry points.

bool ZnxPolygonTriangulator::Triangulate(const ZnxGenericArray& points, int32_t startIndex,
                                         const ZnxGenericArray& loopIndices, const ZnxGenericArray& loopLengths,
                                         uint8_t orientation, ZnxGenericArray& output) {
  mPointCount = points.Count();
  mOrientation = orientation ? 1 : 0;
  output.Clear();
  if (points.Ops()->elementSize != sizeof(ZnxGeoPoint2) || output.Ops()->elementSize != sizeof(int32_t)) return false;
  // The vertex table also holds the super-triangle's three corners.
  if (mPointCount > INT32_MAX - 3) return false;

  if (mPointCount == 3) {
    ResetMesh();
    Vertex* v[3];
    for (int32_t i = 0; i < 3; ++i) {
      const ZnxGeoPoint2& p = PointAtIndex(points, i);
      v[i] = mMesh->AddVertex({p.x, p.y, 0.0});
      MapVertex(v[i], i);
    }
    mMesh->AddTriangle(v[0], v[1], v[2]);
    Report(output);
    return true;
  }
  if (PointsCollinear(points, mPointSet)) return true;
  if (!ValidateLoops(startIndex, loopIndices, loopLengths)) return false;

  if (!BuildSuperTriangle(points)) return false;
  if (!InsertPoints(points, startIndex)) return false;
  if (!ForceConstraints(loopIndices, loopLengths)) return false;
  RemoveOuterTriangles(loopIndices, loopLengths);
  return Report(output);
}

bool ZnxPolygonTriangulator::ValidateLoops(int32_t startIndex, const ZnxGenericArray& loopIndices,
                                           const ZnxGenericArray& loopLengths) const {
  // Loops may come from files: every length and index must fit before any is used.
  if (startIndex < 0 || startIndex > mPointCount) return false;
  if (loopIndices.Count() > 0 && loopIndices.Ops()->elementSize != sizeof(int32_t)) return false;
  if (loopLengths.Count() > 0 && loopLengths.Ops()->elementSize != sizeof(int32_t)) return false;
  int64_t total = 0;
  for (int32_t i = 0; i < loopLengths.Count(); ++i) {
    int32_t len = IntAt(loopLengths, i);
    if (len < 0) return false;
    total += len;
  }
  if (total > loopIndices.Count()) return false;
  for (int32_t i = 0; i < total; ++i) {
    int32_t index = IntAt(loopIndices, i);
    if (index < 0 || index >= mPointCount) return false;
  }
  return true;
}

void ZnxPolygonTriangulator::MapVertex(Vertex* v, int32_t index) {
  mVertexIndex.Set(v, index);
  if (index >= 0 && index < mVertexTable.Count()) mVertexTable.Get<Vertex*>(index) = v;
}

int32_t ZnxPolygonTriangulator::IndexOf(const Vertex* v) const {
  return mVertexIndex.Find(v);
}

void ZnxPolygonTriangulator::ResetMesh() {
  // A triangulator used for many small polygons in a row keeps its mesh's storage: a fresh
  // mesh per polygon would allocate (and touch) a pool block per element kind every time.
  if (mMesh) {
    mMesh->Clear();
  } else {
    mMesh.CreateEmpty();
  }
  mVertexIndex.Reset(mPointCount + 3);
  mVertexTable.Clear();
  mScratch.Clear();
  const void* none = nullptr;
  mVertexTable.ResizeWithValue(mPointCount + 3, &none);
}

bool ZnxPolygonTriangulator::BuildSuperTriangle(const ZnxGenericArray& points) {
  ResetMesh();

  ZnxGeoBox2 box = BoundingBox(mPointCount, static_cast<const ZnxGeoPoint2*>(points.Data()));
  ZnxGeoPoint2 c = box.Centre();
  double b = 2.0 * Distance(c, box.Upper());
  // Non-finite coordinates leave no triangle that could enclose the points.
  if (!std::isfinite(b) || !std::isfinite(c.x) || !std::isfinite(c.y) || !(b > 0.0)) return false;
  ZnxGeoPoint3 top{c.x, c.y + 2.0 * b, 0.0};
  ZnxGeoPoint3 left{c.x - kSuperTriangleFactor * b, c.y - b, 0.0};
  ZnxGeoPoint3 right{c.x + kSuperTriangleFactor * b, c.y - b, 0.0};
  Vertex* v0 = mMesh->AddVertex(top);
  Vertex* v1 = mMesh->AddVertex(mOrientation ? left : right);
  Vertex* v2 = mMesh->AddVertex(mOrientation ? right : left);
  MapVertex(v0, mPointCount);
  MapVertex(v1, mPointCount + 1);
  MapVertex(v2, mPointCount + 2);
  mMesh->AddTriangle(v0, v1, v2);
  return true;
}

// Point insertion.

bool ZnxPolygonTriangulator::FaceHolds(const Face* f, const Vertex* p) const {
  const HalfEdge* h0 = f->first;
  const HalfEdge* h1 = h0->next;
  const HalfEdge* h2 = h1->next;
  int o0 = Orient2D(p, h0->origin, h1->origin);
  if (Outside(o0)) return false;
  int o1 = Orient2D(p, h1->origin, h2->origin);
  if (Outside(o1)) return false;
  int o2 = Orient2D(p, h2->origin, h0->origin);
  if (Outside(o2)) return false;
  return o0 != 0 || o1 != 0 || o2 != 0;
}

Face* ZnxPolygonTriangulator::WalkToFace(const Vertex* p, Face* start, bool* strictlyInside) const {
  uint32_t steps = mMesh->FaceCount() + 1;
  Face* f = start;
  for (uint32_t visited = 0; f && visited < steps; ++visited) {
    HalfEdge* h[3] = {f->first, f->first->next, f->first->next->next};
    int o[3];
    for (int i = 0; i < 3; ++i) o[i] = Orient2D(p, h[i]->origin, h[(i + 1) % 3]->origin);
    HalfEdge* across = nullptr;
    bool stepped = false;
    for (int i = 0; i < 3 && !stepped; ++i) {
      if (Outside(o[i])) {
        across = h[i]->twin;
        stepped = true;
      }
    }
    if (!stepped) {
      *strictlyInside = o[0] != 0 && o[1] != 0 && o[2] != 0;
      if (o[0] != 0 || o[1] != 0 || o[2] != 0) return f;
      return nullptr;  // degenerate face
    }
    if (!across) return nullptr;
    f = across->face;
  }
  return nullptr;
}

Face* ZnxPolygonTriangulator::LocateFace(const Vertex* p, Face* start) const {
  bool strictlyInside = false;
  if (Face* f = WalkToFace(p, start, &strictlyInside)) return f;
  for (Face* g = mMesh->FirstFace(); g; g = g->next)
    if (FaceHolds(g, p)) return g;
  return nullptr;
}

bool ZnxPolygonTriangulator::InsertPoints(const ZnxGenericArray& points, int32_t startIndex) {
  if (mMesh->FaceCount() != 1) return false;
  // Large sets of finite points go in a spatial order. Smaller sets keep the order from the
  // start index, whose triangles (and their order) callers and files have seen so far;
  // non-finite coordinates have no place on a curve through the box.
  if (mPointCount >= kSpatialOrderMinPoints && TriangulatorPointsFinite(points))
    return InsertPointsInSpatialOrder(points);

  InsertionOrder order(mPointCount, startIndex);
  int32_t index = order.First();
  const ZnxGeoPoint2& p0 = PointAtIndex(points, index);
  Vertex* v = mMesh->InsertVertexInFace(mMesh->FirstFace(), {p0.x, p0.y, 0.0});
  MapVertex(v, index);
  Face* walkStart = v->outgoing->face;

  // Large point sets that reach this order (those with non-finite coordinates) start each
  // walk from a vertex inserted near the point, so that points in no spatial order do not
  // walk across the whole triangulation. Only a face that holds the
  // point strictly is taken from that walk: it is the one face holding it, so the mesh sees
  // the same edits in the same order as from the plain walk below, which settles the points
  // on an edge or a vertex as it always has.
  const bool useGrid = mPointCount >= kLocationGridMinPoints;
  if (useGrid) {
    mGrid.Reset(BoundingBox(mPointCount, static_cast<const ZnxGeoPoint2*>(points.Data())), mPointCount);
    mGrid.Insert(p0, v);
  }

  // Located against a probe vertex so that the predicates see the same values as the mesh.
  Vertex probe{};
  while (order.Next(&index)) {
    const ZnxGeoPoint2& p = PointAtIndex(points, index);
    probe.x = p.x;
    probe.y = p.y;
    Face* f = nullptr;
    if (useGrid) {
      const Vertex* near = static_cast<const Vertex*>(mGrid.Near(p));
      bool strictlyInside = false;
      if (near && near->outgoing) f = WalkToFace(&probe, near->outgoing->face, &strictlyInside);
      if (!strictlyInside) f = nullptr;
    }
    if (!f) f = LocateFace(&probe, walkStart);
    if (!f) return false;
    v = mMesh->InsertVertexInFace(f, {p.x, p.y, 0.0});
    MapVertex(v, index);
    if (useGrid) mGrid.Insert(p, v);
    walkStart = v->outgoing->face;
    if (!LegalizeAround(v)) return false;
  }
  return true;
}

bool ZnxPolygonTriangulator::InsertPointsInSpatialOrder(const ZnxGenericArray& points) {
  // Each point lies close to the one before it, so the walk from the last new vertex is short
  // (a few faces), and vertices, half-edges and faces are created, and stored, in the order
  // of their place in the plane. The order depends on the coordinates alone, so the same
  // polygon gives the same mesh edits, hence the same triangles, however its corners are
  // numbered.
  ZnxSpatialInsertionOrder(static_cast<const ZnxGeoPoint2*>(points.Data()), mPointCount, mOrder);
  Face* walkStart = mMesh->FirstFace();
  // Located against a probe vertex so that the predicates see the same values as the mesh.
  Vertex probe{};
  for (int32_t k = 0; k < mOrder.Count(); ++k) {
    const int32_t index = IntAt(mOrder, k);
    const ZnxGeoPoint2& p = PointAtIndex(points, index);
    probe.x = p.x;
    probe.y = p.y;
    Face* f = LocateFace(&probe, walkStart);
    if (!f) return false;
    Vertex* v = mMesh->InsertVertexInFace(f, {p.x, p.y, 0.0});
    MapVertex(v, index);
    walkStart = v->outgoing->face;
    if (!LegalizeAround(v)) return false;
  }
  return true;
}

bool ZnxPolygonTriangulator::LegalizeAround(Vertex* v) {
  mScratch.Clear();
  for (ZnxHalfEdgeMesh::VertexIterator it(v); !it.Done(); it.Advance()) mScratch.PushPointer(it.Current());
  bool result = true;
  for (int32_t i = 0; i < mScratch.Count(); ++i) {
    HalfEdge* h = static_cast<HalfEdge*>(mScratch.PointerAt(i));
    result = Legalize(h->next, v);
  }
  return result;
}

bool ZnxPolygonTriangulator::Legalize(HalfEdge* e, const Vertex* v) {
  // Depth-first over the edges that face the new vertex, with an explicit stack: each flip
  // adds an edge at v and removes one facing it, so the work is bounded by v's final
  // valence, but the depth can reach the point count and must not use the call stack.
  // The outcome is that of the last edge examined, as for the recursive form
  // "legalise the first new edge, then return the result of the second".
  mStack.Clear();
  mStack.PushPointer(e);
  bool result = true;
  while (!mStack.IsEmpty()) {
    HalfEdge* edge = static_cast<HalfEdge*>(mStack.PointerAt(mStack.Count() - 1));
    mStack.PopBack();
    if (!SwapNeeded(edge)) {
      result = true;
      continue;
    }
    if (!mMesh->FlipEdge(edge)) {
      result = false;
      continue;
    }
    HalfEdge* inFace = mMesh->FindFaceHalfEdge(edge->face, v);
    HalfEdge* inTwinFace = mMesh->FindFaceHalfEdge(edge->twin->face, v);
    if (inTwinFace) mStack.PushPointer(inTwinFace->next);
    if (inFace) mStack.PushPointer(inFace->next);
  }
  return result;
}

// Constraint edges.

bool ZnxPolygonTriangulator::ForceConstraints(const ZnxGenericArray& loopIndices,
                                              const ZnxGenericArray& loopLengths) {
  int32_t pos = 0;
  for (int32_t l = 0; l < loopLengths.Count(); ++l) {
    int32_t len = IntAt(loopLengths, l);
    if (len >= 2) {
      // Each edge's end is the next one's start: one table lookup per corner, which for
      // corners stored out of loop order is a cache miss.
      Vertex* b = TableVertex(IntAt(loopIndices, pos));
      for (int32_t k = pos; k < pos + len - 1; ++k) {
        int32_t i = IntAt(loopIndices, k), j = IntAt(loopIndices, k + 1);
        Vertex* a = b;
        b = TableVertex(j);
        if (i == j) continue;
        if (mMesh->FindOutgoingHalfEdge(a, b)) continue;
        if (!ForceEdge(a, b) && len != 2) return false;
      }
    }
    pos += len;
  }
  return true;
}

bool ZnxPolygonTriangulator::SegmentsCross(const HalfEdge* edge, const Vertex* a, const Vertex* b) const {
  ZnxGeoPoint2 p = XY(edge->origin), q = XY(ZnxHalfEdgeMesh::Destination(edge));
  ZnxGeoBox2 box(p, q);
  if (Outcode(box, XY(a)) & Outcode(box, XY(b))) return false;
  // An edge whose ends both lie well off the line through A and B, on one side, is not hit:
  // the test below accepts a crossing of the lines beyond the edge only within the tolerance
  // of an end, and a collinear overlap only within it of the edge. Most edges beside the
  // segment end here, without the full test's square roots.
  ZnxGeoPoint2 ab = XY(b) - XY(a);
  double abLength = std::sqrt(LengthSquared(ab));
  if (abLength > 0.0) {
    double dp = Cross(ab, p - XY(a)) / abLength, dq = Cross(ab, q - XY(a)) / abLength;
    // Four tolerances, against the tolerance times the square root of two that the test
    // allows, and room for rounding at the coordinates' scale.
    double scale = std::fabs(p.x - a->x) + std::fabs(p.y - a->y) + std::fabs(q.x - a->x) + std::fabs(q.y - a->y) +
                   std::fabs(ab.x) + std::fabs(ab.y);
    double margin = 4.0 * kCrossingTolerance + 1e-9 * scale;
    if ((dp > margin && dq > margin) || (dp < -margin && dq < -margin)) return false;
  }
  ZnxGeoSegmentHit hit = SegmentIntersection2D(p, q, XY(a), XY(b), kCrossingTolerance);
  return hit.hit && hit.singlePoint;
}

bool ZnxPolygonTriangulator::ForceEdge(Vertex* a, Vertex* b) {
  const int32_t halfEdges = mMesh->HalfEdgeCount();
  // A's ring of outgoing half-edges, counter-clockwise for counter-clockwise faces.
  mScratch.Clear();
  HalfEdge* h0 = a->outgoing;
  if (h0) {
    HalfEdge* h = h0;
    do {
      if (mMesh->FaceSize(h->face) != 3 || mScratch.Count() > halfEdges) {
        mScratch.Clear();
        break;
      }
      mScratch.PushPointer(h);
      h = h->prev->twin;
      if (!h) {
        mScratch.Clear();
        break;
      }
    } while (h != h0);
  }

  // The wedge between two ring edges that holds the direction to B.
  HalfEdge* wedge = nullptr;
  const int wanted[2] = {mOrientation ? 1 : 2, mOrientation ? 2 : 1};
  for (int32_t k = 0, m = mScratch.Count(); k < m && !wedge; ++k) {
    HalfEdge* ra = static_cast<HalfEdge*>(mScratch.PointerAt(k));
    HalfEdge* rb = static_cast<HalfEdge*>(mScratch.PointerAt((k + 1) % m));
    int oa = Orient2D(b, a, ZnxHalfEdgeMesh::Destination(ra));
    int ob = Orient2D(b, a, ZnxHalfEdgeMesh::Destination(rb));
    if (oa == wanted[0] && ob == wanted[1]) wedge = ra;
  }
  // No wedge: B lies exactly on a ring edge's line (or A is on the border); the constraint
  // counts as present.
  if (!wedge) return true;

  HalfEdge* crossed = wedge->next;
  if (!mMesh->FindFaceHalfEdge(crossed->face, a) || mMesh->FindFaceHalfEdge(crossed->face, b)) return false;

  // Walk from A towards B, listing every edge the segment crosses (as seen from A's side).
  mScratch.Clear();
  mCrossed.Reset(16);
  for (;;) {
    mScratch.PushPointer(crossed);
    if (mScratch.Count() > halfEdges) return false;
    HalfEdge* g = crossed->twin;
    if (!g) return false;
    // An edge met twice would be deleted twice below.
    if (mCrossed.Find(crossed) >= 0) return false;
    mCrossed.Set(crossed, 0);
    if (mCrossed.Find(g) >= 0) return false;
    mCrossed.Set(g, 0);
    if (mMesh->FindFaceHalfEdge(g->face, b)) break;
    if (SegmentsCross(g->next, a, b)) crossed = g->next;
    else if (SegmentsCross(g->prev, a, b)) crossed = g->prev;
    else return false;
  }

  if (mScratch.Count() == 1) {
    mMesh->FlipEdge(static_cast<HalfEdge*>(mScratch.PointerAt(0)));
  } else {
    // Deleting the crossed edges merges their faces into the first one: the cavity.
    Face* cavity = static_cast<HalfEdge*>(mScratch.PointerAt(0))->face;
    for (int32_t i = 0; i < mScratch.Count(); ++i)
      if (!mMesh->DeleteEdge(static_cast<HalfEdge*>(mScratch.PointerAt(i)))) return false;
    HalfEdge* ab = mMesh->ConnectVertices(cavity, a, b);
    if (!ab) return false;
    HalfEdge* ba = ab->twin;
    bool ok = TriangulatePseudoPolygon(ab);
    ok = TriangulatePseudoPolygon(ba) && ok;
    if (!ok) return false;
  }
  return mMesh->FindOutgoingHalfEdge(a, b) != nullptr;
}

bool ZnxPolygonTriangulator::TriangulatePseudoPolygon(HalfEdge* start) {
  // Each split leaves up to two smaller pseudo-polygons; they wait on an explicit stack, the
  // B-C part before the C-A part, and the first failure ends the whole step.
  mStack.Clear();
  mStack.PushPointer(start);
  while (!mStack.IsEmpty()) {
    HalfEdge* h = static_cast<HalfEdge*>(mStack.PointerAt(mStack.Count() - 1));
    mStack.PopBack();
    Face* face = h->face;
    int32_t size = mMesh->FaceSize(face);
    if (size == 3) continue;
    if (size < 3) return false;
    Vertex* a = h->origin;
    Vertex* b = ZnxHalfEdgeMesh::Destination(h);
    // The corner whose circle with A and B holds no later corner; ties go to the later one.
    HalfEdge* firstCandidate = h->next->next;
    Vertex* c = firstCandidate->origin;
    for (HalfEdge* x = firstCandidate->next; x != h; x = x->next)
      if (IncircleDeterminant(a, b, c, x->origin) >= 0.0) c = x->origin;

    HalfEdge* partBC = nullptr;
    HalfEdge* partCA = nullptr;
    if (c != firstCandidate->origin) {
      HalfEdge* bc = mMesh->ConnectVertices(face, b, c);
      if (!bc) return false;
      partBC = bc->twin;
    }
    if (c != h->prev->origin) {
      HalfEdge* ca = mMesh->ConnectVertices(face, c, a);
      if (!ca) return false;
      partCA = ca->twin;
    }
    if (mMesh->FaceSize(face) != 3) return false;
    if (partCA) mStack.PushPointer(partCA);
    if (partBC) mStack.PushPointer(partBC);
  }
  return true;
}

// Outer triangles and output.

void ZnxPolygonTriangulator::RemoveOuterTriangles(const ZnxGenericArray& loopIndices,
                                                  const ZnxGenericArray& loopLengths) {
  // The faces on the outer side of some loop edge, gathered with repeats and then sorted by
  // address: a flat list and one sort instead of a tree node per face.
  ZnxGenericArray& outer = mScratch;
  outer.Clear();
  const int32_t halfEdges = mMesh->HalfEdgeCount();
  int32_t pos = 0;
  for (int32_t l = 0; l < loopLengths.Count(); ++l) {
    int32_t len = IntAt(loopLengths, l);
    if (len >= 4 && IntAt(loopIndices, pos) == IntAt(loopIndices, pos + len - 1)) {
      int32_t corners = len - 1;
      // Nothing changes the mesh until the faces are deleted: each corner's outgoing loop
      // edge is the next corner's incoming one.
      HalfEdge* vw = nullptr;
      Vertex* v = TableVertex(IntAt(loopIndices, pos + corners - 1));
      Vertex* w = TableVertex(IntAt(loopIndices, pos));
      for (int32_t k = 0; k < corners; ++k) {
        Vertex* u = v;
        v = w;
        w = TableVertex(IntAt(loopIndices, pos + k + 1));
        HalfEdge* uv = k > 0 ? vw : mMesh->FindOutgoingHalfEdge(u, v);
        vw = mMesh->FindOutgoingHalfEdge(v, w);
        if (!uv || !vw) continue;
        // Around v from v->u to v->w: the faces on the loop's right-hand side.
        HalfEdge* start = uv->twin;
        int32_t steps = 0;
        for (HalfEdge* h = start; h && h != vw && steps <= halfEdges; ++steps) {
          Face* f = h->face;
          outer.PushPointer(f);
          // Loops that pass one corner many times could list its faces without bound.
          if (static_cast<uint32_t>(outer.Count()) > 2 * mMesh->FaceCount() + 64) SortUniqueFaces(outer);
          h = h->prev->twin;
          if (h == start) break;
        }
      }
    }
    pos += len;
  }
  SortUniqueFaces(outer);
  for (int32_t i = 0; i < outer.Count(); ++i) mMesh->DeleteFace(static_cast<Face*>(outer.PointerAt(i)));
}

void ZnxPolygonTriangulator::SortUniqueFaces(ZnxGenericArray& faces) {
  // Address order: the order in which the faces were once taken from an ordered set.
  auto* begin = static_cast<Face**>(faces.Data());
  Face** end = begin + faces.Count();
  std::sort(begin, end, [](const Face* a, const Face* b) {
    return reinterpret_cast<uintptr_t>(a) < reinterpret_cast<uintptr_t>(b);
  });
  Face** last = std::unique(begin, end);
  faces.Resize(static_cast<int32_t>(last - begin));
}

bool ZnxPolygonTriangulator::Report(ZnxGenericArray& output) const {
  output.Reserve(static_cast<int32_t>(3 * mMesh->FaceCount()));
  bool wrote = false;
  for (Face* f = mMesh->FirstFace(); f; f = f->next) {
    if (mMesh->FaceSize(f) != 3) continue;
    int32_t idx[3];
    HalfEdge* h = f->first;
    bool inside = true;
    for (int i = 0; i < 3; ++i, h = h->next) {
      idx[i] = IndexOf(h->origin);
      if (idx[i] < 0 || idx[i] >= mPointCount) inside = false;
    }
    if (!inside) continue;
    for (int i = 0; i < 3; ++i) output.Push(&idx[i]);
    wrote = true;
  }
  return wrote;
}

bool ZnxPolygonTriangulator::TriangulatePlanarPolygon(const ZnxGenericArray& points3d,
                                                      const ZnxGenericArray& loopIndices,
                                                      const ZnxGenericArray& loopLengths, ZnxGenericArray& output) {
  output.Clear();
  int32_t n = points3d.Count();
  if (n < 3 || loopLengths.Count() == 0) return false;
  if (points3d.Ops()->elementSize != sizeof(ZnxGeoPoint3)) return false;
  int32_t len = IntAt(loopLengths, 0);
  if (len <= 0 || len > loopIndices.Count()) return false;
  for (int32_t k = 0; k < len; ++k) {
    int32_t i = IntAt(loopIndices, k);
    if (i < 0 || i >= n) return false;
  }
  // Newell's normal of the first loop.
  double nx = 0.0, ny = 0.0, nz = 0.0;
  for (int32_t k = 0; k < len; ++k) {
    const ZnxGeoPoint3& pi = points3d.Get<ZnxGeoPoint3>(IntAt(loopIndices, k));
    const ZnxGeoPoint3& pj = points3d.Get<ZnxGeoPoint3>(IntAt(loopIndices, (k + 1) % len));
    nx += (pi.z + pj.z) * (pj.y - pi.y);
    ny += (pj.z - pi.z) * (pj.x + pi.x);
    nz += (pj.y + pi.y) * (pj.x - pi.x);
  }
  ZnxGeoDirection3 normal(nx, ny, nz);
  if (!normal.IsValid()) return false;
  ZnxGeoPoint3 u = AnyPerpendicular(normal);
  ZnxGeoPoint3 v = Cross(normal.AsPoint(), u);
  double uu = LengthSquared(u), vv = LengthSquared(v);
  ZnxGenericArray projected(&kZnxElementOpsPoint2);
  projected.Reserve(n);
  for (int32_t i = 0; i < n; ++i) {
    const ZnxGeoPoint3& p = points3d.Get<ZnxGeoPoint3>(i);
    ZnxGeoPoint2 q{Dot(p, u) / uu, Dot(p, v) / vv};
    projected.Push(&q);
  }
  double area = 0.0;
  for (int32_t k = 0; k < len; ++k) {
    const ZnxGeoPoint2& pi = projected.Get<ZnxGeoPoint2>(IntAt(loopIndices, k));
    const ZnxGeoPoint2& pj = projected.Get<ZnxGeoPoint2>(IntAt(loopIndices, (k + 1) % len));
    area += pi.x * pj.y - pj.x * pi.y;
  }
  ZnxPolygonTriangulator triangulator;
  return triangulator.Triangulate(projected, 0, loopIndices, loopLengths, area * 0.5 > 0.0 ? 1 : 0, output);
}

// Further helpers.

bool ZnxPolygonTriangulator::IsLoopEdge(const HalfEdge* h, const ZnxGenericArray& loopIndices,
                                        const ZnxGenericArray& loopLengths) const {
  int32_t o = IndexOf(h->origin), d = IndexOf(ZnxHalfEdgeMesh::Destination(h));
  if (o < 0 || o >= mPointCount + 3 || d < 0 || d >= mPointCount + 3 || o == d) return false;
  int32_t pos = 0;
  for (int32_t l = 0; l < loopLengths.Count(); ++l) {
    int32_t len = IntAt(loopLengths, l);
    if (len < 0 || pos + len > loopIndices.Count()) return false;
    bool found = false;
    int32_t at = FindIndex(loopIndices, pos, pos + len, o, &found);
    if (found) {
      int32_t dt = FindIndex(loopIndices, pos, pos + len, d, &found);
      return found && (dt == at - 1 || dt == at + 1);
    }
    pos += len;
  }
  return false;
}

ZnxPolygonTriangulator::Vertex* ZnxPolygonTriangulator::SplitEdgeAndConnect(HalfEdge* edge,
                                                                          const ZnxGeoPoint2& point) {
  HalfEdge* twin = edge->twin;
  Vertex* apex = edge->prev->origin;
  Vertex* twinApex = twin ? twin->prev->origin : nullptr;
  Face* face = edge->face;
  Face* twinFace = twin ? twin->face : nullptr;
  Vertex* v = mMesh->SplitEdge(edge, {point.x, point.y, 0.0});
  mMesh->ConnectVertices(face, v, apex);
  if (twinFace) mMesh->ConnectVertices(twinFace, v, twinApex);
  return v;
}

bool ZnxPolygonTriangulator::TriangulateFan(const ZnxGenericArray& indices, ZnxGenericArray& output) {
  int32_t n = indices.Count();
  if (n < 3) return false;
  int32_t i0 = IntAt(indices, 0);
  for (int32_t k = 1; k + 1 < n; ++k) {
    int32_t a = IntAt(indices, k), b = IntAt(indices, k + 1);
    output.Push(&i0);
    output.Push(&a);
    output.Push(&b);
  }
  return true;
}

int32_t ZnxPolygonTriangulator::TotalLoopLength(const ZnxGenericArray& loopLengths) {
  int32_t total = 0;
  for (int32_t i = 0; i < loopLengths.Count(); ++i) total += IntAt(loopLengths, i);
  return total;
}

int32_t ZnxPolygonTriangulator::FindIndex(const ZnxGenericArray& ints, int32_t begin, int32_t end, int32_t key,
                                          bool* found) {
  if (begin < 0) begin = 0;
  if (end > ints.Count()) end = ints.Count();
  for (int32_t i = begin; i < end; ++i) {
    if (IntAt(ints, i) == key) {
      if (found) *found = true;
      return i;
    }
  }
  if (found) *found = false;
  return -1;
}

bool ZnxPolygonTriangulator::AllFacesAreTriangles() const {
  if (!mMesh) return true;
  for (Face* f = mMesh->FirstFace(); f; f = f->next)
    if (mMesh->FaceSize(f) != 3) return false;
  return true;
}

int32_t ZnxPolygonTriangulator::VertexValence(const Vertex* v) const { return mMesh->VertexValence(v); }

void ZnxPolygonTriangulator::CollectOutgoingHalfEdges(const Vertex* v, ZnxGenericArray& halfEdges) const {
  halfEdges.Clear();
  for (ZnxHalfEdgeMesh::VertexIterator it(v); !it.Done(); it.Advance()) halfEdges.PushPointer(it.Current());
}

void ZnxPolygonTriangulator::FaceCorners(const Face* face, ZnxGenericArray& vertices) const {
  vertices.Clear();
  HalfEdge* h = face->first;
  do {
    vertices.PushPointer(h->origin);
    h = h->next;
  } while (h != face->first);
}

void ZnxPolygonTriangulator::FaceCornerArrays(const Face* face, ZnxGenericArray& halfEdges,
                                              ZnxGenericArray& points) const {
  halfEdges.Clear();
  points.Clear();
  HalfEdge* h = face->first;
  do {
    halfEdges.PushPointer(h);
    ZnxGeoPoint2 p = XY(h->origin);
    points.Push(&p);
    h = h->next;
  } while (h != face->first);
}

bool ZnxPolygonTriangulator::IsMeshVertex(const Vertex* v) const {
  if (!mMesh) return false;
  for (Vertex* w = mMesh->FirstVertex(); w; w = w->next)
    if (w == v) return true;
  return false;
}

void ZnxPolygonTriangulator::RegisterFacesAround(const ZnxGenericArray& vertices, ZnxGenericTree& faceFlags) const {
  for (int32_t i = 0; i < vertices.Count(); ++i) {
    const Vertex* v = static_cast<const Vertex*>(vertices.PointerAt(i));
    for (ZnxHalfEdgeMesh::VertexIterator it(v); !it.Done(); it.Advance()) {
      Face* f = it.Current()->face;
      faceFlags.InsertUnique(&f);  // a new entry's flag defaults to 0
    }
  }
}

bool ZnxPolygonTriangulator::QuadDiagonalsCross(const HalfEdge* edge) const {
  const HalfEdge* twin = edge->twin;
  if (!twin) return false;
  const Vertex* p1 = edge->origin;
  const Vertex* p2 = twin->origin;
  const Vertex* x = edge->prev->origin;
  const Vertex* y = twin->prev->origin;
  // Opposite sides, where one of the two (not both) may lie on the line.
  auto opposite = [](int s, int t) { return (s != 0 && t != 0 && s != t) || ((s == 0) != (t == 0)); };
  return opposite(Orient2D(x, p1, p2), Orient2D(y, p1, p2)) && opposite(Orient2D(p1, x, y), Orient2D(p2, x, y));
}
