/*
 * Writes the geometry fields of NURBS, surfaces, patches, curves, trims, boundaries, lines,
 * subdivisions and meshes to the context's field stream. IntValues, DoubleValues and Points choose
 * per array between the 6.x single-value form and the 7.x typed array. Each Write method writes
 * its version and shape fields, then its points and arrays, and calls RunTail at a fixed spot so
 * the layout adds its shared tail; a flipped NURBS passes the map from written to stored points.
 * WriteLayerBlocks lists layer elements by numbers the caller assigned.
 */
#include "sdk/io/native/writer/znx_native_geometry_writer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "sdk/foundation/znx_affine_matrix.h"
#include "sdk/foundation/znx_sorted_set.h"
#include "sdk/foundation/znx_vector4.h"
#include "sdk/geometry/znx_boundary.h"
#include "sdk/geometry/znx_knot_vector.h"
#include "sdk/geometry/znx_line.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/geometry/znx_nurbs.h"
#include "sdk/geometry/znx_nurbs_curve.h"
#include "sdk/geometry/znx_nurbs_surface.h"
#include "sdk/geometry/znx_patch.h"
#include "sdk/geometry/znx_shape.h"
#include "sdk/geometry/znx_subdiv.h"
#include "sdk/geometry/znx_trim_nurbs_surface.h"
#include "sdk/io/native/writer/znx_native_write_context.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/geometry/znx_layer_container.h"
#include "sdk/scene/znx_layer.h"
#include "sdk/scene/znx_layer_element.h"

// The stream pointer and the 7.x flag are read from the context once, at construction.
ZnxNativeGeometryWriter::ZnxNativeGeometryWriter(ZnxNativeWriteContext& context)
    : mContext(context), mStream(context.mStream), mSeven(context.IsSevenLayout()) {}

// A null array counts as empty. 7.x writes nothing for a zero or negative count, else one typed
// array; 6.x always opens the field, so an empty array still yields an empty field, and writes
// each value singly.
void ZnxNativeGeometryWriter::IntValues(const char* name, const int32_t* values, int64_t count) {
  if (!values) count = 0;
  if (mSeven) {
    if (count <= 0) return;
    mStream->BeginField(name);
    mStream->WriteIntArray(count, values);
    mStream->EndField();
    return;
  }
  mStream->BeginField(name);
  for (int64_t i = 0; i < count; ++i) mStream->WriteInt(values[i]);
  mStream->EndField();
}

// Same rules as IntValues, applied to doubles.
void ZnxNativeGeometryWriter::DoubleValues(const char* name, const double* values, int64_t count) {
  if (!values) count = 0;
  if (mSeven) {
    if (count <= 0) return;
    mStream->BeginField(name);
    mStream->WriteDoubleArray(count, values);
    mStream->EndField();
    return;
  }
  mStream->BeginField(name);
  for (int64_t i = 0; i < count; ++i) mStream->WriteDouble(values[i]);
  mStream->EndField();
}

void ZnxNativeGeometryWriter::Points(const char* name, int32_t count, const ZnxVector4* points,
                                     const ZnxAffineMatrix& pivot, bool withW) {
  if (!points) count = 0;
  static const ZnxAffineMatrix kIdentity;
  // Three doubles per point, four with w; eight points without w become 24 values.
  const int32_t components = withW ? 4 : 3;
  if (mSeven && count <= 0) return;
  // Only 7.x with a pivot equal to kIdentity takes this path; 6.x always builds the copy below.
  if (mSeven && !pivot.NotEquals(kIdentity)) {
    // The stored points as they are; without w the stride skips it.
    mStream->BeginField(name);
    mStream->WriteDoubleArray(count, points[0].Data(), components, sizeof(ZnxVector4));
    mStream->EndField();
    return;
  }
  // The pivot moves x, y and z only; w is copied from the stored point, and the values go through
  // DoubleValues, so 6.x still gets an empty field for no points.
  std::vector<double> values;
  values.reserve(static_cast<size_t>(std::max(count, 0)) * components);
  for (int32_t i = 0; i < count; ++i) {
    const ZnxVector4 moved = pivot.MultiplyPoint(points[i]);
    values.insert(values.end(), {moved[0], moved[1], moved[2]});
    if (withW) values.push_back(points[i][3]);
  }
  DoubleValues(name, values.data(), static_cast<int64_t>(values.size()));
}

// With no tail set, geometry is written without tail fields.
void ZnxNativeGeometryWriter::RunTail(ZnxLayerContainer* geometry, const std::vector<int32_t>* order) {
  if (mTail) mTail(geometry, order);
}

namespace {

// Any type other than periodic or closed, unknown values included, is written as Open.
const char* GeometryWriterFormName(int32_t type) {
  return type == ZnxNurbsGrid::ePeriodic ? "Periodic" : type == ZnxNurbsGrid::eClosed ? "Closed" : "Open";
}

// The values of a NURBS grid as written: the object's own, or with U and V exchanged when
// the object asks for a flipped copy. The scene's object is never changed; `mOrder` maps a
// written point to the stored one.
struct GeometryWriterGrid {
  // Every pair is in written order: index 0 is the written U, which is the stored V when mFlipped.
  int32_t mOrder[2] = {0, 0};
  int32_t mCount[2] = {0, 0};
  int32_t mStep[2] = {0, 0};
  int32_t mType[2] = {2, 2};
  const double* mKnots[2] = {nullptr, nullptr};
  int32_t mKnotCount[2] = {0, 0};
  const int32_t* mMultiplicity[2] = {nullptr, nullptr};
  int32_t mMultiplicityCount[2] = {0, 0};
  std::vector<ZnxVector4> mPoints;
  // Filled only when flipped; entry k is the stored index of written point k.
  std::vector<int32_t> mPointOrder;
  bool mFlipped = false;

  GeometryWriterGrid(ZnxGeometry& geometry, const ZnxNurbsGrid& grid, const int32_t* uMult, int32_t uMultCount,
                     const int32_t* vMult, int32_t vMultCount) {
    const int32_t u = grid.GetUCount();
    const int32_t v = grid.GetVCount();
    const int32_t points = geometry.GetControlPointsCount();
    const ZnxVector4* stored = geometry.GetControlPoints();
    // Only a grid whose points fill it can be turned; any other is written as stored.
    mFlipped = grid.GetApplyFlipUV() && stored && u > 0 && v > 0 && static_cast<int64_t>(u) * v == points;
    // Slot a receives the U values and slot b the V values, so a flip only swaps the slots: 0 and
    // 1 normally, 1 and 0 when flipped.
    const int a = mFlipped ? 1 : 0;
    const int b = 1 - a;
    mOrder[a] = grid.GetUOrder();
    mOrder[b] = grid.GetVOrder();
    mCount[a] = u;
    mCount[b] = v;
    mStep[a] = grid.GetUStep();
    mStep[b] = grid.GetVStep();
    mType[a] = grid.GetUType();
    mType[b] = grid.GetVType();
    mKnots[a] = grid.GetUKnotVector();
    mKnots[b] = grid.GetVKnotVector();
    mKnotCount[a] = grid.GetUKnotCount();
    mKnotCount[b] = grid.GetVKnotCount();
    // A multiplicity vector gives one value per control point of its direction, never more
    // than it holds.
    mMultiplicity[a] = uMult;
    mMultiplicity[b] = vMult;
    // With u = 4 and six multiplicities, four are kept; a negative count gives zero.
    mMultiplicityCount[a] = std::max(0, std::min(u, uMultCount));
    mMultiplicityCount[b] = std::max(0, std::min(v, vMultCount));
    // No stored array or no points leaves mPoints empty, which the Write methods take as nothing
    // to write.
    if (!stored || points <= 0) return;
    if (!mFlipped) {
      // Unflipped grids, including a flip request whose u * v misses the point count, copy the
      // points in stored order.
      mPoints.assign(stored, stored + points);
      return;
    }
    // Written point (i, j) of the turned grid, i along its U (the stored V), is stored point
    // (j, i): index i * u + j.
    mPoints.resize(static_cast<size_t>(points));
    mPointOrder.resize(static_cast<size_t>(points));
    // For u = 3 and v = 2 this yields mPointOrder {0, 3, 1, 4, 2, 5}: written point 1 is j 0, i 1,
    // stored at 1 * 3 + 0 = 3.
    for (int32_t j = 0; j < u; ++j) {
      for (int32_t i = 0; i < v; ++i) {
        const int32_t written = j * v + i;
        mPointOrder[written] = i * u + j;
        mPoints[written] = stored[i * u + j];
      }
    }
  }
  // Null when unflipped, telling the tail that written and stored positions coincide.
  const std::vector<int32_t>* Order() const { return mFlipped ? &mPointOrder : nullptr; }
};

// One field holding the given ints in order.
void GeometryWriterInts(ZnxFieldStream* s, const char* name, std::initializer_list<int32_t> values) {
  s->BeginField(name);
  for (int32_t value : values) s->WriteInt(value);
  s->EndField();
}

// Every pair is taken from the grid in written order, so a flipped grid writes its V values first;
// the display mode leads SurfaceDisplay, followed by both steps.
void GeometryWriterGridFields(ZnxFieldStream* s, const GeometryWriterGrid& grid, int32_t mode, const char* orderName) {
  GeometryWriterInts(s, "SurfaceDisplay", {mode, grid.mStep[0], grid.mStep[1]});
  GeometryWriterInts(s, orderName, {grid.mOrder[0], grid.mOrder[1]});
  GeometryWriterInts(s, "Dimensions", {grid.mCount[0], grid.mCount[1]});
  GeometryWriterInts(s, "Step", {grid.mStep[0], grid.mStep[1]});
  s->BeginField("Form");
  s->WriteString(GeometryWriterFormName(grid.mType[0]));
  s->WriteString(GeometryWriterFormName(grid.mType[1]));
  s->EndField();
}

}  // namespace

// Field order: NurbVersion, grid fields, points with w, both multiplicities, both knot vectors,
// then the tail with the point map; a grid without points writes nothing and still returns true.
bool ZnxNativeGeometryWriter::WriteNurbs(ZnxNurbs* nurbs) {
  if (!nurbs) return true;
  const GeometryWriterGrid grid(*nurbs, *nurbs, nurbs->GetUMultiplicityVector(), nurbs->GetUMultiplicityCount(),
                                nurbs->GetVMultiplicityVector(), nurbs->GetVMultiplicityCount());
  if (grid.mPoints.empty()) return true;
  mStream->WriteIntField("NurbVersion", 200);
  GeometryWriterGridFields(mStream, grid, nurbs->GetSurfaceMode(), "NurbOrder");
  Points("Points", static_cast<int32_t>(grid.mPoints.size()), grid.mPoints.data(), nurbs->GetPivot(), true);
  IntValues("MultiplicityU", grid.mMultiplicity[0], grid.mMultiplicityCount[0]);
  IntValues("MultiplicityV", grid.mMultiplicity[1], grid.mMultiplicityCount[1]);
  DoubleValues("KnotVectorU", grid.mKnots[0], grid.mKnotCount[0]);
  DoubleValues("KnotVectorV", grid.mKnots[1], grid.mKnotCount[1]);
  RunTail(nurbs, grid.Order());
  return true;
}

// Like WriteNurbs without multiplicities, but Type and version come first and FlipNormals follows
// the tail, so the tail's fields sit before it.
bool ZnxNativeGeometryWriter::WriteNurbsSurface(ZnxNurbsSurface* surface) {
  if (!surface) return true;
  const GeometryWriterGrid grid(*surface, *surface, nullptr, 0, nullptr, 0);
  if (grid.mPoints.empty()) return true;
  mStream->WriteStringField("Type", "NurbsSurface");
  mStream->WriteIntField("NurbsSurfaceVersion", 100);
  GeometryWriterGridFields(mStream, grid, surface->GetSurfaceMode(), "NurbsSurfaceOrder");
  Points("Points", static_cast<int32_t>(grid.mPoints.size()), grid.mPoints.data(), surface->GetPivot(), true);
  DoubleValues("KnotVectorU", grid.mKnots[0], grid.mKnotCount[0]);
  DoubleValues("KnotVectorV", grid.mKnots[1], grid.mKnotCount[1]);
  RunTail(surface, grid.Order());
  mStream->WriteIntField("FlipNormals", surface->GetFlipNormals() ? 1 : 0);
  return true;
}

void ZnxNativeGeometryWriter::WritePatchType(int32_t type) {
  // kNames is indexed only for types IsKnownType accepts; any other type adds no string, leaving
  // PatchType with fewer than two names.
  static const char* const kNames[] = {"Bezier", "BezierQuadric", "Cardinal", "BSpline", "Linear"};
  if (ZnxPatch::IsKnownType(type)) mStream->WriteString(kNames[type]);
}

bool ZnxNativeGeometryWriter::WritePatch(ZnxPatch* patch) {
  // A patch without points writes nothing; its points are written without w and the tail gets no
  // point map.
  if (!patch || patch->GetControlPointsCount() <= 0) return true;
  ZnxFieldStream* s = mStream;
  s->WriteIntField("PatchVersion", 100);
  // The patch's public fields are read directly; the steps appear in both SurfaceDisplay and Step.
  GeometryWriterInts(s, "SurfaceDisplay", {patch->SurfaceMode, patch->UStep, patch->VStep});
  s->BeginField("PatchType");
  WritePatchType(patch->UType);
  WritePatchType(patch->VType);
  s->EndField();
  GeometryWriterInts(s, "Dimensions", {patch->UCount, patch->VCount});
  GeometryWriterInts(s, "Step", {patch->UStep, patch->VStep});
  GeometryWriterInts(s, "Closed", {patch->UClosed ? 1 : 0, patch->VClosed ? 1 : 0});
  GeometryWriterInts(s, "UCapped", {patch->UCappedStart ? 1 : 0, patch->UCappedEnd ? 1 : 0});
  GeometryWriterInts(s, "VCapped", {patch->VCappedStart ? 1 : 0, patch->VCappedEnd ? 1 : 0});
  Points("Points", patch->GetControlPointsCount(), patch->GetControlPoints(), patch->GetPivot(), false);
  RunTail(patch, nullptr);
  return true;
}

bool ZnxNativeGeometryWriter::WriteNurbsCurve(ZnxNurbsCurve* curve) {
  if (!curve) return true;
  const int32_t count = curve->GetControlPointsCount();
  const ZnxVector4* points = curve->GetControlPoints();
  if (count <= 0 || !points) return true;
  // Unlike the surface writers, the tail runs before any curve field, so its output precedes them.
  RunTail(curve, nullptr);
  ZnxFieldStream* s = mStream;
  s->WriteStringField("Type", "NurbsCurve");
  s->WriteIntField("NurbsCurveVersion", 100);
  s->WriteIntField("Order", curve->GetOrder());
  s->WriteIntField("Dimension", curve->GetDimension());
  const int32_t type = curve->GetType();
  s->WriteStringField("Form", type == ZnxNurbsCurve::ePeriodic ? "Periodic"
                              : type == ZnxNurbsCurve::eClosed ? "Closed"
                                                               : "Open");
  bool rational = false;
  // Rational once any w differs from 1 by more than 1e-6, such as a weight of 0.5; weights all
  // that close to 1 give 0.
  for (int32_t i = 0; i < count && !rational; ++i) rational = std::fabs(points[i][3] - 1.0) > 1e-6;
  s->WriteIntField("Rational", rational ? 1 : 0);
  Points("Points", count, points, curve->GetPivot(), true);
  // The form's knot count, but never past the knots the curve holds.
  const int64_t rule = ZnxNurbsKnotCount(count, curve->GetOrder(), type == ZnxNurbsCurve::ePeriodic,
                                         type == ZnxNurbsCurve::eClosed);
  // A rule of 11 with 9 knots held writes 9; a negative result writes none.
  const int64_t knots = std::max<int64_t>(0, std::min<int64_t>(rule, curve->GetKnotCount()));
  DoubleValues("KnotVector", curve->GetKnotVector(), knots);
  return true;
}

bool ZnxNativeGeometryWriter::WriteTrimNurbsSurface(ZnxTrimNurbsSurface* surface) {
  // Returns false with no fields written when the untrimmed surface, a trim region, a boundary in
  // region 0 or a curve in that first boundary is missing; only region 0, boundary 0 is examined.
  if (!surface || !surface->GetNurbsSurface() || surface->GetTrimRegionCount() < 1 ||
      surface->GetBoundaryCount(0) < 1)
    return false;
  ZnxBoundary* boundary = surface->GetBoundary(0, 0);
  if (!boundary || boundary->GetCurveCount() < 1) return false;
  mStream->WriteIntField("TrimmedNurbVersion", 100);
  mStream->WriteStringField("Type", "TrimNurbsSurface");
  // FlipNormals comes from the public field; the tail follows these three fields.
  mStream->WriteIntField("FlipNormals", surface->FlipNormals ? 1 : 0);
  RunTail(surface, nullptr);
  return true;
}

bool ZnxNativeGeometryWriter::WriteBoundary(ZnxBoundary* boundary) {
  // Refused with false when there are no curves; otherwise the tail runs first, then Type and
  // version, then the context writes the boundary object itself.
  if (!boundary || boundary->GetCurveCount() < 1) return false;
  RunTail(boundary, nullptr);
  mStream->WriteStringField("Type", "Boundary");
  mStream->WriteIntField("BoundaryVersion", 100);
  mContext.WriteObjectWithProgress(boundary);
  return true;
}

bool ZnxNativeGeometryWriter::WriteLine(ZnxLine* line) {
  // A line without points writes nothing and returns true.
  if (!line || line->GetControlPointsCount() <= 0) return true;
  RunTail(line, nullptr);
  mStream->WriteStringField("Type", "Line");
  mStream->WriteIntField("LineVersion", 100);
  Points("Points", line->GetControlPointsCount(), line->GetControlPoints(), line->GetPivot(), false);
  const int32_t size = line->GetIndexArraySize();
  std::vector<int32_t> indices(static_cast<size_t>(std::max(size, 0)));
  for (int32_t i = 0; i < size; ++i) indices[i] = line->GetPointIndexAt(i);
  // An end point is marked by complementing its index; end-point positions outside the
  // index array mark nothing.
  for (int32_t e = 0; e < line->GetEndPointCount(); ++e) {
    const int32_t position = line->GetEndPointAt(e);
    // Indices {0, 1, 2, 3} with end points at positions 1 and 3 become {0, -2, 2, -4}; index 0
    // would become -1, so it stays distinct. An entry already negative is left alone, so a
    // repeated end position marks once.
    if (position >= 0 && position < size && indices[position] >= 0) indices[position] = -indices[position] - 1;
  }
  // The marked copy is written; the line's own index array is unchanged.
  IntValues("PointsIndex", indices.data(), size);
  mContext.WriteObjectWithProgress(line);
  return true;
}

bool ZnxNativeGeometryWriter::WriteSubDiv(ZnxSubDiv* subdiv) {
  if (!subdiv) return true;
  // A non-null subdivision always gets these four fields.
  mStream->WriteIntField("GeometryVersion", 100);
  mStream->WriteIntField("LevelCount", subdiv->GetLevelCount());
  mStream->WriteIntField("CurrentLevel", subdiv->GetCurrentLevel());
  mStream->WriteIntField("Smoothness", subdiv->GetSmoothness());
  return true;
}

void ZnxNativeGeometryWriter::WriteMeshSmoothness(ZnxMesh* mesh) {
  // Smoothness 0 or 1 writes none of the eight fields; the mesh is not checked for null.
  if (mesh->GetSmoothness() <= 1) return;
  ZnxFieldStream* s = mStream;
  s->WriteIntField("Smoothness", mesh->GetSmoothness());
  s->WriteIntField("PreviewDivisionLevels", mesh->GetPreviewDivisionLevels());
  s->WriteIntField("RenderDivisionLevels", mesh->GetRenderDivisionLevels());
  s->WriteIntField("DisplaySubdivisions", mesh->GetDisplaySubdivisions() ? 1 : 0);
  s->WriteIntField("BoundaryRule", mesh->GetBoundaryRule());
  s->WriteIntField("PreserveBorders", mesh->GetPreserveBorders() ? 1 : 0);
  s->WriteIntField("PreserveHardEdges", mesh->GetPreserveHardEdges() ? 1 : 0);
  s->WriteIntField("PropagateEdgeHardness", mesh->GetPropagateEdgeHardness() ? 1 : 0);
}

void ZnxNativeGeometryWriter::WriteMeshVertices(ZnxMesh* mesh) {
  // Vertices never carry w.
  Points("Vertices", mesh->GetControlPointsCount(), mesh->GetControlPoints(), mesh->GetPivot(), false);
}

void ZnxNativeGeometryWriter::WritePolygonVertexIndex(ZnxMesh* mesh) {
  const int32_t polygons = mesh->GetPolygonCount();
  const int32_t count = mesh->GetPolygonVertexCount();
  const int32_t* vertices = mesh->GetPolygonVertices();
  // No polygons means no field in either layout.
  if (polygons <= 0) return;
  if (count <= 0 || !vertices) {
    // 6.x writes the field for any mesh with polygons; 7.x wants a vertex as well.
    if (!mSeven) IntValues("PolygonVertexIndex", nullptr, 0);
    return;
  }
  // The last vertex of every polygon is complemented. The polygon starts are checked against
  // the array, so starts out of order or past the end cannot make the walk skip the marks:
  // every polygon ends where the next valid start begins, the last one at the array's end.
  std::vector<int32_t> values(vertices, vertices + count);
  int32_t previousStart = 0;
  for (int32_t p = 1; p < polygons; ++p) {
    const int32_t start = mesh->GetPolygonVertexIndex(p);
    // A start that does not move past the previous accepted one, or lies past count, marks nothing
    // and leaves previousStart unchanged.
    if (start <= previousStart || start > count) continue;
    values[start - 1] = -values[start - 1] - 1;
    previousStart = start;
  }
  values[count - 1] = -values[count - 1] - 1;
  IntValues("PolygonVertexIndex", values.data(), count);
}

void ZnxNativeGeometryWriter::WriteMeshEdges(ZnxMesh* mesh) {
  const ZnxArray<int32_t>& edges = mesh->GetMeshEdgeStarts();
  // No edges means no field in either layout.
  if (edges.GetCount() <= 0) return;
  IntValues("Edges", edges.GetData(), edges.GetCount());
}

namespace {

void GeometryWriterLayerEntry(ZnxFieldStream* s, ZnxSortedSet& numbers, const char* type, ZnxLayerElement* element) {
  s->BeginField("LayerElement");
  s->BeginBlock();
  s->WriteStringField("Type", type);
  // TypedIndex is looked up in numbers by the element's address, so it is whatever number the
  // caller stored for that object.
  s->WriteIntField("TypedIndex", static_cast<int32_t>(numbers.Get(reinterpret_cast<uint64_t>(element))));
  s->EndBlock();
  s->EndField();
}

bool GeometryWriterLayerHoldsAnyElement(ZnxLayer* layer) {
  // Types run from 1 through kTypeCount; texture types are also checked for their UV element,
  // through the true argument.
  for (int32_t type = 1; type <= ZnxLayerElement::kTypeCount; ++type) {
    if (layer->GetLayerElementOfType(type)) return true;
    if (ZnxLayerElement::IsTextureType(type) && layer->GetLayerElementOfType(type, true)) return true;
  }
  return false;
}

}  // namespace

void ZnxNativeGeometryWriter::WriteLayerBlocks(ZnxLayerContainer* geometry, ZnxSortedSet& numbers) {
  ZnxFieldStream* s = mStream;
  // Counts written blocks only: with layer 0 empty and layer 1 holding normals, the single block
  // is numbered 0.
  int32_t number = 0;
  for (int32_t i = 0; i < geometry->GetLayerCount(); ++i) {
    ZnxLayer* layer = geometry->GetLayer(i);
    if (!layer || !GeometryWriterLayerHoldsAnyElement(layer)) continue;
    s->BeginField("Layer");
    s->WriteInt(number++);
    s->BeginBlock();
    s->WriteIntField("Version", 100);
    // UVs are skipped here and listed by the texture loop below instead.
    for (int32_t kind = ZnxLayerElement::eNormal; kind <= ZnxLayerElement::eVisibility; ++kind) {
      if (kind == ZnxLayerElement::eUV) continue;
      if (ZnxLayerElement* element = layer->GetLayerElementOfType(kind))
        GeometryWriterLayerEntry(s, numbers, ZnxLayerElement::TypeFileName(kind), element);
    }
    // Entries therefore come in enum order for the non-texture kinds, then, for each texture type,
    // its texture element followed by its UV element.
    for (int32_t type = ZnxLayerElement::kFirstTextureType; type <= ZnxLayerElement::kLastTextureType; ++type) {
      if (ZnxLayerElement* texture = layer->GetLayerElementOfType(type))
        GeometryWriterLayerEntry(s, numbers, ZnxLayerElement::TypeFileName(type), texture);
      if (ZnxLayerElement* uv = layer->GetLayerElementOfType(type, true))
        GeometryWriterLayerEntry(s, numbers, ZnxLayerElement::TextureUVFileName(type), uv);
    }
    s->EndBlock();
    s->EndField();
  }
}
