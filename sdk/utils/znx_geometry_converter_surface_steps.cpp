// Steps that the surface conversions share: patches into NURBS, copies between the two NURBS
// forms, the triangle grid of a tessellated surface, repairs after a transposition, and the
// B-spline basis used to weigh control points at a parameter.

#include <cstring>

#include "sdk/foundation/znx_array.h"
#include "sdk/foundation/znx_vector2.h"
#include "sdk/foundation/znx_vector4.h"
#include "sdk/geometry/znx_geometry.h"
#include "sdk/geometry/znx_layer_element_array.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/geometry/znx_nurbs.h"
#include "sdk/geometry/znx_nurbs_curve.h"
#include "sdk/geometry/znx_nurbs_surface.h"
#include "sdk/geometry/znx_patch.h"
#include "sdk/geometry/znx_shape.h"
#include "sdk/geometry/znx_surface_evaluator.h"
#include "sdk/scene/znx_layer.h"
#include "sdk/scene/znx_layer_element.h"
#include "sdk/shading/znx_blend_shape.h"
#include "sdk/shading/znx_deformer.h"
#include "sdk/utils/znx_geometry_converter.h"

namespace {

// Order of a patch direction, or 0 for the types that have no NURBS form.
int32_t SurfaceStepsPatchOrder(int32_t type) {
  // Bezier and B-spline directions take cubic order 4 and linear directions take order 2. A 0
  // makes SurfaceStepsPatchToNurbs return null before creating anything, as the tests show for
  // eCardinal and eBezierQuadric.
  switch (type) {
    case ZnxPatch::eBezier:
    case ZnxPatch::eBSpline:
      return 4;
    case ZnxPatch::eLinear:
      return 2;
    default:
      return 0;
  }
}

// A direction is open unless closed. A closed B-spline becomes periodic and a closed linear
// direction becomes closed; a closed Bezier direction, like any other closed type, stays open.
int32_t SurfaceStepsPatchForm(int32_t type, bool closed) {
  if (!closed) return ZnxNurbsGrid::eOpen;
  if (type == ZnxPatch::eBSpline) return ZnxNurbsGrid::ePeriodic;
  if (type == ZnxPatch::eLinear) return ZnxNurbsGrid::eClosed;
  return ZnxNurbsGrid::eOpen;
}

// Fills a knot vector the surface has already sized. Values are computed in integer arithmetic and
// then stored as doubles. Examples: a B-spline with 11 knots gives 0 to 10, linear with 6 gives 0
// 0 1 2 3 3, and Bezier with 9 gives 0 0 0 0 1 1 1 2 2.
void SurfaceStepsFillPatchKnots(double* knots, int32_t count, int32_t type) {
  if (!knots || count <= 0) return;
  for (int32_t i = 0; i < count; ++i) {
    if (type == ZnxPatch::eBSpline) {
      knots[i] = i;
    } else if (type == ZnxPatch::eLinear) {
      // 0, 0, 1, 2, ..., K - 3, K - 3.
      knots[i] = (i == 0) ? 0.0 : (i == count - 1 ? count - 3 : i - 1);
    } else {
      // Bezier: a 0, each value from 0 on three times, the last value once more. For 3k + 1
      // points this ends on k four times; other counts keep the pattern, cut to the length.
      knots[i] = (i == 0) ? 0.0 : (i == count - 1 ? (count - 3) / 3 : (i - 1) / 3);
    }
    // Only the linear rule with 2 knots goes negative: it computes 0 and then count - 3 = -1,
    // which becomes 0, giving 0 0.
    if (knots[i] < 0.0) knots[i] = 0.0;
  }
}

// Shared by both NURBS types. Unsupported directions are rejected before the surface is created,
// so a refusal leaves no new object behind.
template <typename Surface>
Surface* SurfaceStepsPatchToNurbs(ZnxGeometryConverter& converter, ZnxPatch* patch) {
  if (!patch || !converter.GetManager()) return nullptr;
  const int32_t uOrder = SurfaceStepsPatchOrder(patch->UType);
  const int32_t vOrder = SurfaceStepsPatchOrder(patch->VType);
  if (uOrder == 0 || vOrder == 0) return nullptr;
  Surface* surface = Surface::Create(converter.GetManager(), "");
  if (!surface) return nullptr;
  ZnxGeometryConverter::CopyDeformersLayersAndPivot(surface, patch);
  // The order goes in before the grid so the knot vectors are sized for it: 4 open Bezier points
  // give 8 knots, and 3 closed linear points give 6.
  surface->SetOrder(uOrder, vOrder);
  surface->InitControlPoints(patch->UCount, SurfaceStepsPatchForm(patch->UType, patch->UClosed), patch->VCount,
                             SurfaceStepsPatchForm(patch->VType, patch->VClosed));
  surface->SetStep(patch->UStep, patch->VStep);
  // The knots are written through the surface's own pointers and counts, so filling stops at the
  // vector's size.
  SurfaceStepsFillPatchKnots(surface->GetUKnotVector(), surface->GetUKnotCount(), patch->UType);
  SurfaceStepsFillPatchKnots(surface->GetVKnotVector(), surface->GetVKnotCount(), patch->VType);
  const int32_t count = patch->GetControlPointsCount();
  // The base class's one-argument form sizes the flat point array to the patch's point count; for
  // the tests' 4 × 7 patch that is 28.
  surface->ZnxGeometryBase::InitControlPoints(count);
  const ZnxVector4* from = patch->GetControlPoints();
  ZnxVector4* to = surface->GetControlPoints();
  // A null array on either side copies nothing.
  for (int32_t i = 0; from && to && i < count; ++i) to[i] = from[i];
  // Weights are reset after the copy: the tests' patch points carry 0.25 and the NURBS points read
  // 1.
  ZnxGeometryConverter::SetControlPointsWeight(surface);
  return surface;
}

// Periodic and closed pass through unchanged; any other grid type maps to open.
int32_t SurfaceStepsForm(int32_t type) {
  return (type == ZnxNurbsGrid::ePeriodic || type == ZnxNurbsGrid::eClosed) ? type : ZnxNurbsGrid::eOpen;
}

// Field by field, in the order both copies share; knots as many as the source holds.
template <typename To, typename From>
void SurfaceStepsCopyGrid(To* to, From* from) {
  // The order is set first and then the grid, so the target's knot vectors take their size from
  // the source's order, counts and forms before any knot is copied.
  to->SetOrder(from->GetUOrder(), from->GetVOrder());
  to->InitControlPoints(from->GetUCount(), SurfaceStepsForm(from->GetUType()), from->GetVCount(),
                        SurfaceStepsForm(from->GetVType()));
  const int32_t points = from->GetControlPointsCount();
  to->ZnxGeometryBase::InitControlPoints(points);
  for (int32_t i = 0; i < points; ++i) to->GetControlPoints()[i] = from->GetControlPoints()[i];
  // Knots are copied only up to the shorter of the two vectors, so a size mismatch goes past the
  // end of neither. Any extra target knots keep whatever InitControlPoints left there.
  const int32_t uKnots = to->GetUKnotCount() < from->GetUKnotCount() ? to->GetUKnotCount() : from->GetUKnotCount();
  const int32_t vKnots = to->GetVKnotCount() < from->GetVKnotCount() ? to->GetVKnotCount() : from->GetVKnotCount();
  if (uKnots > 0) std::memcpy(to->GetUKnotVector(), from->GetUKnotVector(), sizeof(double) * uKnots);
  if (vKnots > 0) std::memcpy(to->GetVKnotVector(), from->GetVKnotVector(), sizeof(double) * vKnots);
  to->SetStep(from->GetUStep(), from->GetVStep());
  to->SetApplyFlipLinks(from->GetApplyFlipLinks());
  to->SetApplyFlipUV(from->GetApplyFlipUV());
  ZnxGeometryConverter::CopyDeformersLayersAndPivot(to, from);
}

// The diffuse UV set of the first layer that has one, made on layer 0 when there is none.
ZnxLayerElementUV* SurfaceStepsGridUVs(ZnxMesh* mesh) {
  // Looks for the diffuse UV set from layer 0 onward. When none exists, a new set goes on layer 0,
  // and that layer is created first if the mesh has no layers.
  ZnxLayer* layer = mesh->GetLayer(0, ZnxLayerElement::eTextureDiffuse, true);
  ZnxLayerElementUV* uvs = layer ? layer->GetUVs(ZnxLayerElement::eTextureDiffuse) : nullptr;
  if (!uvs) {
    ZnxLayer* first = mesh->GetLayer(0);
    if (!first) first = mesh->GetLayer(mesh->CreateLayer());
    if (!first) return nullptr;
    uvs = ZnxLayerElementUV::Create(mesh, "");
    if (!uvs) return nullptr;
    first->SetUVs(uvs, ZnxLayerElement::eTextureDiffuse);
  }
  // The modes are set on a found set too: cells append four direct values each and one index per
  // polygon corner, which reads correctly only by polygon vertex through indices.
  uvs->SetMappingMode(ZnxLayerElement::eByPolygonVertex);
  uvs->SetReferenceMode(ZnxLayerElement::eIndexToDirect);
  return uvs;
}

struct SurfaceStepsCell {
  // Column and row of the cell's lower corner in the nU-wide grid.
  int32_t mC;
  int32_t mR;
  bool mJoinsU;    // column c + 1 is column 0
  bool mJoinsV;    // row r + 1 is row 0
  bool mSwapped;   // UVs appended as P00, P11, P01, P10
};

void SurfaceStepsAddCell(ZnxMesh* mesh, ZnxLayerElementUV* uvs, const SurfaceStepsCell& cell, int32_t nU,
                         [[maybe_unused]] int32_t nV, double hu, double hv, int32_t winding) {
  // Grid points are numbered row by row. In a 3 × 2 grid, cell (0, 0) uses p00 = 0, p10 = 1, p01 =
  // 3, p11 = 4, and the U-joining cell (2, 0) wraps to p10 = 0, p11 = 3.
  const int32_t c1 = cell.mJoinsU ? 0 : cell.mC + 1;
  const int32_t r1 = cell.mJoinsV ? 0 : cell.mR + 1;
  const int32_t p00 = cell.mR * nU + cell.mC;
  const int32_t p10 = cell.mR * nU + c1;
  const int32_t p01 = r1 * nU + cell.mC;
  const int32_t p11 = r1 * nU + c1;
  // A joining cell ends at 1.0 rather than wrapping to 0, so its UVs run from the last column to
  // the end of the range: with hu = 3, u goes from 2/3 to 1.
  const double u0 = cell.mC / hu;
  const double u1 = cell.mJoinsU ? 1.0 : (cell.mC + 1) / hu;
  const double v0 = cell.mR / hv;
  const double v1 = cell.mJoinsV ? 1.0 : (cell.mR + 1) / hv;
  int32_t uv00 = -1, uv10 = -1, uv01 = -1, uv11 = -1;
  // Each cell adds four UVs of its own, which neighbours do not share. The swapped order only
  // changes where the four land in the direct array; uv00 to uv11 still name the right entries, so
  // the triangles read the same UVs either way.
  if (uvs) {
    ZnxLayerElementArrayTemplate<ZnxVector2>& direct = uvs->GetDirectArray();
    if (!cell.mSwapped) {
      uv00 = direct.Add(ZnxVector2(u0, v0));
      uv10 = direct.Add(ZnxVector2(u1, v0));
      uv01 = direct.Add(ZnxVector2(u0, v1));
      uv11 = direct.Add(ZnxVector2(u1, v1));
    } else {
      uv00 = direct.Add(ZnxVector2(u0, v0));
      uv11 = direct.Add(ZnxVector2(u1, v1));
      uv01 = direct.Add(ZnxVector2(u0, v1));
      uv10 = direct.Add(ZnxVector2(u1, v0));
    }
  }
  // Winding 0 gives (p00, p01, p10) and (p10, p01, p11). Any other winding walks each triangle the
  // other way: (p00, p10, p01) and (p10, p11, p01).
  const int32_t first[3][2] = {{p00, uv00}, {p01, uv01}, {p10, uv10}};
  const int32_t second[3][2] = {{p10, uv10}, {p01, uv01}, {p11, uv11}};
  const int32_t firstOther[3][2] = {{p00, uv00}, {p10, uv10}, {p01, uv01}};
  const int32_t secondOther[3][2] = {{p10, uv10}, {p11, uv11}, {p01, uv01}};
  const int32_t(*triangles[2])[2] = {winding == 0 ? first : firstOther, winding == 0 ? second : secondOther};
  for (const int32_t(*triangle)[2] : triangles) {
    mesh->BeginPolygon(-1, -1, -1, true);
    for (int32_t k = 0; k < 3; ++k) {
      mesh->AddPolygon(triangle[k][0]);
      if (uvs) {
        // The UV index goes straight into the set found above, whichever layer holds it.
        ZnxLayerElementArrayTemplate<int32_t>& indices = uvs->GetIndexArray();
        // Entries are appended, so they line up with polygon vertices only because
        // BuildGridTriangles first sets the index array's count to the mesh's polygon vertex
        // count.
        indices.Add(triangle[k][1]);
      }
    }
    mesh->EndPolygon();
  }
}

}  // namespace

// ---- patches and NURBS ------------------------------------------------------------------------

ZnxNurbs* ZnxGeometryConverter::ConvertPatchToNurbs(ZnxPatch* patch) {
  return SurfaceStepsPatchToNurbs<ZnxNurbs>(*this, patch);
}

ZnxNurbsSurface* ZnxGeometryConverter::ConvertPatchToNurbsSurface(ZnxPatch* patch) {
  return SurfaceStepsPatchToNurbs<ZnxNurbsSurface>(*this, patch);
}

void ZnxGeometryConverter::CopyNurbsToNurbsSurface(ZnxNurbsSurface* surface, ZnxNurbs* nurbs) {
  if (!surface || !nurbs) return;
  SurfaceStepsCopyGrid(surface, nurbs);
}

ZnxMesh* ZnxGeometryConverter::CreateMeshLikeGeometry(ZnxGeometry* geometry) {
  if (!geometry || !mManager) return nullptr;
  ZnxMesh* mesh = ZnxMesh::Create(mManager, "");
  if (!mesh) return nullptr;
  mesh->CopyLayers(*geometry);
  if (geometry->HasPivot()) mesh->SetPivot(geometry->GetPivot());
  return mesh;
}

// ---- the triangle grid ------------------------------------------------------------------------

void ZnxGeometryConverter::BuildGridTriangles(ZnxMesh* mesh, ZnxSurfaceEvaluator& evaluator, int32_t nU,
                                              int32_t nV, int32_t winding) {
  // The mesh is added to, not cleared: the triangles are appended after any polygons it already
  // has.
  if (!mesh || nU <= 0 || nV <= 0) return;
  // The grid names mesh points: a grid larger than the mesh would name points it lacks.
  if (static_cast<int64_t>(nU) * nV > mesh->GetControlPointsCount()) return;
  ZnxLayerElementUV* uvs = SurfaceStepsGridUVs(mesh);
  if (uvs) {
    // Index entries follow the mesh's polygon vertices from here on.
    uvs->GetIndexArray().SetCount(mesh->GetPolygonVertexCount());
  }
  // Only a value of exactly 1 counts as closed.
  const bool closedU = evaluator.GetUClosed() == 1;
  const bool closedV = evaluator.GetVClosed() == 1;
  // UV spacing: an open 3-column grid has hu = 2 and columns at 0, 0.5 and 1. Closed, it has hu =
  // 3 and columns at 0, 1/3 and 2/3, and the joining cell reaches 1.
  const double hu = closedU ? nU : nU - 1;
  const double hv = closedV ? nV : nV - 1;
  // Each row of cells has nU - 1 plain cells plus, when closed in U, a joining cell with swapped
  // UV order. A 3 × 2 grid therefore makes 2 cells when open, 3 when closed in U, 4 when closed in
  // V and 6 when closed both ways.
  for (int32_t r = 0; r + 1 < nV; ++r) {
    for (int32_t c = 0; c + 1 < nU; ++c) SurfaceStepsAddCell(mesh, uvs, {c, r, false, false, false}, nU, nV, hu, hv, winding);
    if (closedU) SurfaceStepsAddCell(mesh, uvs, {nU - 1, r, true, false, true}, nU, nV, hu, hv, winding);
  }
  // Closing in V adds a row of cells from the last grid row back to row 0. Its plain cells keep
  // the normal UV order; only the corner cell, which joins both ways, is swapped.
  if (closedV) {
    for (int32_t c = 0; c + 1 < nU; ++c) {
      SurfaceStepsAddCell(mesh, uvs, {c, nV - 1, false, true, false}, nU, nV, hu, hv, winding);
    }
    if (closedU) SurfaceStepsAddCell(mesh, uvs, {nU - 1, nV - 1, true, true, true}, nU, nV, hu, hv, winding);
  }
}

// ---- repairs ----------------------------------------------------------------------------------

void ZnxGeometryConverter::FixShapeWeights(ZnxGeometry* geometry) {
  // Walks every blend shape, channel and target of the geometry, skipping any that are missing, as
  // well as missing layers or normals.
  if (!geometry) return;
  for (int32_t b = 0, blends = geometry->GetDeformerCount(ZnxDeformer::eBlendShape); b < blends; ++b) {
    auto* blend = ZnxObjectCast<ZnxBlendShape>(geometry->GetDeformer(b, ZnxDeformer::eBlendShape));
    for (int32_t c = 0, channels = blend ? blend->GetBlendShapeChannelCount() : 0; c < channels; ++c) {
      ZnxBlendShapeChannel* channel = blend->GetBlendShapeChannel(c);
      for (int32_t t = 0, shapes = channel ? channel->GetTargetShapeCount() : 0; t < shapes; ++t) {
        ZnxShape* shape = channel->GetTargetShape(t);
        if (!shape) continue;
        ZnxVector4* points = shape->GetControlPoints();
        for (int32_t i = 0, n = shape->GetControlPointsCount(); points && i < n; ++i) {
          // Only weights of zero or less change: 0.5 stays, while 0 and -2 become 1.
          if (points[i][3] <= 0.0) points[i][3] = 1.0;
        }
        for (int32_t l = 0, layers = shape->GetLayerCount(); l < layers; ++l) {
          ZnxLayer* layer = shape->GetLayer(l);
          ZnxLayerElementNormal* normals = layer ? layer->GetNormals() : nullptr;
          if (!normals) continue;
          ZnxLayerElementArrayTemplate<ZnxVector4>& direct = normals->GetDirectArray();
          // Normals are read and written back by value, and only when their w is zero or less.
          for (int32_t i = 0, n = direct.GetCount(); i < n; ++i) {
            ZnxVector4 normal = direct.GetAt(i);
            if (normal[3] <= 0.0) {
              normal[3] = 1.0;
              direct.SetAt(i, normal);
            }
          }
        }
      }
    }
  }
}

bool ZnxGeometryConverter::SwapPlanarCurveXY(ZnxNurbsCurve* curve) {
  // Only curves of dimension 2 are changed, in place. The result is false on every path, whether
  // or not a swap happened.
  if (!curve || curve->GetDimension() != 2) return false;
  ZnxVector4* points = curve->GetControlPoints();
  for (int32_t i = 0, n = curve->GetControlPointsCount(); points && i < n; ++i) {
    const double x = points[i][0];
    points[i][0] = points[i][1];
    points[i][1] = x;
  }
  return false;
}

// ---- B-spline basis ---------------------------------------------------------------------------

int32_t ZnxGeometryConverter::FindKnotSpan(double x, const double* knots, int32_t knotCount, int32_t guess,
                                           int32_t order) {
  if (!knots || knotCount <= 0) return 0;
  // Spans are kept where a full set of order functions exists (order - 1 to K - order - 1),
  // so a parameter at the top of the range weighs the last points instead of none.
  int32_t lo = order - 1;
  // With 10 knots and order 4, lo = 3 and hi = 5; with the 8 Bezier knots of order 4, both are 3.
  int32_t hi = knotCount - order - 1;
  // With no order, or too few knots for a full set, the whole vector is searched instead.
  if (order <= 0 || lo > hi) {
    lo = 0;
    hi = knotCount - 1;
  }
  // If x equals the knot that ends the guessed span, the guess is kept. With uniform knots 0 to 9
  // and order 4, x = 5 with guess 4 returns 4, where the search below would return 5.
  if (guess >= lo && guess <= hi && guess + 1 < knotCount && x == knots[guess + 1]) return guess;
  // The last knot at or below x, searched over every span rather than only the few above the
  // guess, so parameters far from the previous one still land in their own span.
  int32_t i = hi;
  while (i > lo && !(knots[i] <= x)) --i;
  // The walk goes down from hi and stops at lo, so an x below knots[lo] returns lo and an x past
  // the top returns hi. Uniform knots with x = 6 give 5, and Bezier knots with x = 1 give 3.
  // Because the test is negated, a NaN x also walks down to lo.
  return i;
}

void ZnxGeometryConverter::ComputeBasisFunctions(double x, int32_t span, const double* knots, int32_t knotCount,
                                                 int32_t order, double* basis) {
  // basis must hold order entries. Orders above 32 are cut to 32 to fit the fixed arrays, and only
  // that many entries are written.
  if (!basis || order <= 0) return;
  constexpr int32_t kMaxOrder = 32;
  if (order > kMaxOrder) order = kMaxOrder;
  // Knots outside the vector read as its nearest end.
  auto knot = [&](int64_t index) {
    if (!knots || knotCount <= 0) return 0.0;
    if (index < 0) index = 0;
    if (index >= knotCount) index = knotCount - 1;
    return knots[index];
  };
  double n[kMaxOrder] = {};
  double left[kMaxOrder] = {};
  double right[kMaxOrder] = {};
  // The recursion starts from the constant function on the span and raises the degree step by
  // step; each step splits every function between its two neighbours using the knot distances in
  // left and right. For uniform knots at x = 4 in span 4, the result reads 0, 1/6, 2/3, 1/6 from
  // index 4 down.
  n[0] = 1.0;
  for (int32_t j = 1; j < order; ++j) {
    left[j] = x - knot(static_cast<int64_t>(span) + 1 - j);
    right[j] = knot(static_cast<int64_t>(span) + j) - x;
    double saved = 0.0;
    for (int32_t r = 0; r < j; ++r) {
      const double denominator = right[r + 1] + left[j - r];
      // Repeated knots, such as the clamped ends of Bezier knots, give a zero denominator; the
      // term is then taken as 0 instead of dividing.
      const double temp = denominator == 0.0 ? 0.0 : n[r] / denominator;
      n[r] = saved + right[r + 1] * temp;
      saved = left[j - r] * temp;
    }
    n[j] = saved;
  }
  // n[r] is the function of index span - order + 1 + r; the output runs from the span down.
  for (int32_t r = 0; r < order; ++r) basis[r] = n[order - 1 - r];
}

void ZnxGeometryConverter::ComputeSurfaceBasis(double u, double v, int32_t uGuess, int32_t vGuess, int32_t uOrder,
                                               int32_t vOrder, const double* uKnots, int32_t uKnotCount,
                                               const double* vKnots, int32_t vKnotCount, double* uBasis,
                                               double* vBasis, double* products, int32_t& firstU, int32_t& firstV) {
  // The caller's guess is shifted down by one before it is tried as a span. firstU is the first
  // control point column the u functions weigh: Bezier knots of order 4 give span 3 and firstU 0
  // for any u.
  const int32_t uSpan = FindKnotSpan(u, uKnots, uKnotCount, uGuess - 1, uOrder);
  firstU = uSpan - uOrder + 1;
  ComputeBasisFunctions(u, uSpan, uKnots, uKnotCount, uOrder, uBasis);
  const int32_t vSpan = FindKnotSpan(v, vKnots, vKnotCount, vGuess - 1, vOrder);
  firstV = vSpan - vOrder + 1;
  ComputeBasisFunctions(v, vSpan, vKnots, vKnotCount, vOrder, vBasis);
  // Without products, the call only fills the two basis arrays and the first indices.
  if (!products) return;
  for (int32_t j = 0; j < vOrder; ++j) {
    // Both basis arrays run from the span down, so they are read backwards here: products[j *
    // uOrder + i] weighs control point (firstU + i, firstV + j). In the tests, linear V knots 0 0
    // 1 1 at v = 0.75 give row 0 a weight of 0.25 and row 1 a weight of 0.75.
    for (int32_t i = 0; i < uOrder; ++i) products[j * uOrder + i] = uBasis[uOrder - 1 - i] * vBasis[vOrder - 1 - j];
  }
}
