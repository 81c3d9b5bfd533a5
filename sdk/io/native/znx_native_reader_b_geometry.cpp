// The geometry objects of a native file: meshes, NURBS, NURBS surfaces, patches, NURBS curves,
// trimmed surfaces, boundaries and (7.x only) lines. The 6.x reader uses them too: there a
// field's values are plain values rather than one array, most objects read no property block
// of their own (the model carrying them has it), and a few checks are looser. Counts the
// objects must match are checked before anything is copied.

#include <cstdint>
#include <cstring>
#include <strings.h>
#include <type_traits>

#include "sdk/foundation/znx_array.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/foundation/znx_string.h"
#include "sdk/foundation/znx_vector4.h"
#include "sdk/geometry/znx_boundary.h"
#include "sdk/geometry/znx_line.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/geometry/znx_nurbs.h"
#include "sdk/geometry/znx_nurbs_curve.h"
#include "sdk/geometry/znx_nurbs_surface.h"
#include "sdk/geometry/znx_patch.h"
#include "sdk/geometry/znx_trim_nurbs_surface.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/io/native/znx_native_properties70.h"
#include "sdk/io/native/znx_native_read_context.h"
#include "sdk/io/native/znx_native_read_helpers.h"
#include "sdk/io/native/znx_native_reader_b.h"

namespace {

// Turns the fields of one geometry object into the matching SDK object. ReadGeometryContent picks
// a reader by the object's type. Each reader takes its version field and, in the 7.x layout, a
// property block, then its own fields, and most then read layers, links and shapes. The helpers
// above the namespace's end read fixed-size int, bool and text fields and exact-length arrays.
// NURBS and NURBS surfaces share one grid reader. Problems are recorded in mStatus, and the reader
// carries on wherever it can, so later fields are still consumed and the bool result reports the
// failure.
constexpr double kGeometryMinWeight = 0.00001;
constexpr const char* kGeometryWeightError = "Weight must be greater than 0 (invalid data)";
// The 6.x NURBS reader words the same error with a full stop.
constexpr const char* kGeometrySixNurbsWeightError = "Weight must be greater than 0 (invalid data).";
constexpr const char* kGeometryPointsError = "Control point definition error (wrong number of data)";

// A grid's size comes from the file before its points are read: it may not ask for more than
// the file's arrays could ever fill, so that a few bytes cannot demand gigabytes.
bool GeometryGridFits(ZnxFieldStream* stream, const int32_t dimensions[2], ZnxStatus* status) {
  // Negative sizes count as 0, and the product is taken in 64 bits, so a 65536 x 65536 request
  // gives 4294967296 points instead of wrapping. With {-3, 10} there are 0 points, and that always
  // fits.
  const int64_t points = int64_t{dimensions[0] > 0 ? dimensions[0] : 0} * (dimensions[1] > 0 ? dimensions[1] : 0);
  // The grid must stay within int32 points, and its points times sizeof(ZnxVector4) bytes must
  // stay within the stream's array budget. For example, 1000 x 1000 needs one million vectors'
  // worth of that budget.
  if (points <= INT32_MAX && points * int64_t{sizeof(ZnxVector4)} <= stream->GetArrayBudget()) return true;
  if (status) {
    status->SetCodeFormatted(ZnxStatus::InvalidFile, "File is corrupted: a %d x %d grid of control points is larger than the file can hold",
                             dimensions[0], dimensions[1]);
  }
  return false;
}

// The NURBS and NURBS-surface form names; -1 for an unknown text. `closed` is what "Closed"
// maps to.
int32_t GeometrySurfaceForm(const char* text, int32_t closed) {
  // Case is ignored, so "open" and "OPEN" both give 2. Only "Closed" depends on the caller,
  // through `closed`.
  if (strcasecmp(text, "Periodic") == 0) return 0;
  if (strcasecmp(text, "Closed") == 0) return closed;
  if (strcasecmp(text, "Open") == 0) return 2;
  return -1;
}

int32_t GeometryCurveForm(const char* text) {
  if (strcasecmp(text, "Open") == 0) return ZnxNurbsCurve::eOpen;
  if (strcasecmp(text, "Closed") == 0) return ZnxNurbsCurve::eClosed;
  if (strcasecmp(text, "Periodic") == 0) return ZnxNurbsCurve::ePeriodic;
  return -1;
}

int32_t GeometryPatchType(const char* text) {
  // A name's position in this table is the type number returned: Bezier 0, BezierQuadric 1,
  // Cardinal 2, BSpline 3.
  static const char* const names[] = {"Bezier", "BezierQuadric", "Cardinal", "BSpline"};
  for (int32_t i = 0; i < 4; ++i) {
    if (strcasecmp(text, names[i]) == 0) return i;
  }
  return 4;  // the writer's "Linear" and anything else
}

// Two texts of a field (absent values empty).
bool GeometryReadTwoTexts(ZnxFieldStream* stream, const char* name, ZnxString& first, ZnxString& second) {
  if (!stream->OpenField(name)) return false;
  // A field holding only "Open" leaves the second text empty. The grid reader then finds no form
  // for it and reports an unknown type.
  first = stream->GetRemainingValueCount() > 0 ? stream->ReadString() : "";
  second = stream->GetRemainingValueCount() > 0 ? stream->ReadString() : "";
  stream->CloseField();
  return true;
}

// Up to `count` ints of a field into `values` (missing ones 0); false when the field is absent.
bool GeometryReadInts(ZnxFieldStream* stream, const char* name, int32_t* values, int32_t count) {
  // When the field is absent, `values` is left untouched, so callers keep whatever defaults they
  // put there.
  if (!stream->OpenField(name)) return false;
  for (int32_t i = 0; i < count; ++i) values[i] = stream->ReadInt();
  stream->CloseField();
  return true;
}

bool GeometryReadBools(ZnxFieldStream* stream, const char* name, bool* values, int32_t count) {
  // Same shape as GeometryReadInts: an absent field returns false and leaves `values` as the
  // caller set it.
  if (!stream->OpenField(name)) return false;
  for (int32_t i = 0; i < count; ++i) values[i] = stream->ReadBool();
  stream->CloseField();
  return true;
}

// Copies four values per point into the geometry's points; a light weight is recorded and
// the point kept.
void GeometryCopyWeightedPoints(ZnxGeometryBase* geometry, const double* values, int32_t count,
                                ZnxStatus* status, const char* weightError = kGeometryWeightError) {
  ZnxVector4* points = geometry->GetControlPoints();
  // With no point storage nothing is copied and no weight error is recorded. Callers must have
  // sized the points to at least `count`.
  if (!points) return;
  for (int32_t i = 0; i < count; ++i) {
    // The offset is formed in 64 bits so that i * 4 cannot overflow int32 on a large grid.
    const double* p = values + static_cast<int64_t>(i) * 4;
    points[i] = ZnxVector4(p[0], p[1], p[2], p[3]);
    // A weight of 0.00001 or less only sets the status. Deciding whether this makes the read fail
    // is left to the caller, which scans the weights itself.
    if (p[3] <= kGeometryMinWeight && status) status->SetCodeFormatted(1, "%s", weightError);
  }
}

// A knot or multiplicity field of exactly `count` values (or, with `surplus`, at least that
// many) into `target`; false with the message otherwise. An absent field is no error.
template <typename T>
bool GeometryReadExactArray(ZnxFieldStream* stream, const char* name, T* target, int32_t count, bool surplus,
                            ZnxStatus* status, const char* message) {
  // An absent field returns true and leaves `target` as it was. Only a present field with the
  // wrong length fails.
  if (!stream->OpenField(name)) return true;
  const ZnxNativeFieldValues<T> read(stream);
  const T* values = read.Data();
  const int32_t n = read.Count();
  // Example: with count 5 and 7 values in the file, an exact read fails. With `surplus` it fits,
  // the first 5 are copied and the last 2 are ignored.
  const bool fits = surplus ? n >= count : n == count;
  // Values are copied only when both buffers exist. A zero count fits with nothing to copy.
  if (fits && (count == 0 || (values && target))) {
    for (int32_t i = 0; i < count; ++i) target[i] = values[i];
  }
  stream->CloseField();
  // The field is closed first, so the stream is positioned the same way whether or not the length
  // matched.
  if (!fits && status) status->SetCodeFormatted(1, "%s", message);
  return fits;
}

}  // namespace

// The casts are tried in this order and the first that succeeds decides the reader. An object of
// none of these types gets only its property block.
bool ZnxNativeReaderB::ReadGeometryContent(const char* subType, ZnxObject* object) {
  if (auto* mesh = ZnxObjectCast<ZnxMesh>(object)) return ReadMesh(mesh);
  if (auto* nurbs = ZnxObjectCast<ZnxNurbs>(object)) return ReadNurbs(nurbs);
  if (auto* surface = ZnxObjectCast<ZnxNurbsSurface>(object)) return ReadNurbsSurface(surface);
  if (auto* patch = ZnxObjectCast<ZnxPatch>(object)) return ReadPatch(patch);
  if (auto* curve = ZnxObjectCast<ZnxNurbsCurve>(object)) return ReadNurbsCurve(curve);
  if (auto* trim = ZnxObjectCast<ZnxTrimNurbsSurface>(object)) return ReadTrimNurbsSurface(trim);
  if (auto* boundary = ZnxObjectCast<ZnxBoundary>(object)) return ReadBoundary(boundary);
  if (auto* line = ZnxObjectCast<ZnxLine>(object)) return ReadLine(line);
  (void)subType;
  return ReadPropertiesOnly(object);
}

// ---- Meshes ---------------------------------------------------------------------------------

bool ZnxNativeReaderB::ReadMesh(ZnxMesh* mesh) {
  ZnxFieldStream* stream = GetStream();
  if (!mesh || !stream) return false;
  stream->ReadIntField("GeometryVersion", 0);  // read, not used
  // In the 7.x layout the property block comes before the geometry fields. In 6.x the mesh reads
  // none of its own.
  if (!IsNativeSixLayout(stream)) ReadPropertiesOnly(mesh);
  ReadMeshSmoothness(mesh);
  ReadMeshVertices(mesh);
  ReadMeshPolygonVertexIndex(mesh);
  ReadMeshEdges(mesh);
  ReadLayers(mesh);
  ReadGeometryLinks(mesh);
  ReadGeometryShapes(mesh);
  return true;
}

void ZnxNativeReaderB::ReadMeshSmoothness(ZnxMesh* mesh) {
  ZnxFieldStream* stream = GetStream();
  // The settings come as a set: without "Smoothness" none of them is taken.
  if (stream->GetFieldCount("Smoothness") <= 0) return;
  // Each setting left out of the file keeps the mesh's current value, because that value is passed
  // in as the default.
  mesh->SetSmoothness(stream->ReadIntField("Smoothness", mesh->GetSmoothness()));
  mesh->SetPreviewDivisionLevels(stream->ReadIntField("PreviewDivisionLevels", mesh->GetPreviewDivisionLevels()));
  mesh->SetRenderDivisionLevels(stream->ReadIntField("RenderDivisionLevels", mesh->GetRenderDivisionLevels()));
  mesh->SetDisplaySubdivisions(stream->ReadBoolField("DisplaySubdivisions", mesh->GetDisplaySubdivisions()));
  mesh->SetBoundaryRule(stream->ReadIntField("BoundaryRule", mesh->GetBoundaryRule()));
  mesh->SetPreserveBorders(stream->ReadBoolField("PreserveBorders", mesh->GetPreserveBorders()));
  mesh->SetPreserveHardEdges(stream->ReadBoolField("PreserveHardEdges", mesh->GetPreserveHardEdges()));
  mesh->SetPropagateEdgeHardness(stream->ReadBoolField("PropagateEdgeHardness", mesh->GetPropagateEdgeHardness()));
}

void ZnxNativeReaderB::ReadMeshVertices(ZnxMesh* mesh) { ZnxNativeReadMeshVertices(GetStream(), mesh); }

void ZnxNativeReaderB::ReadMeshPolygonVertexIndex(ZnxMesh* mesh) { ZnxNativeReadMeshPolygons(GetStream(), mesh); }

void ZnxNativeReaderB::ReadMeshEdges(ZnxMesh* mesh) {
  ZnxFieldStream* stream = GetStream();
  if (!stream->OpenField("Edges")) return;
  // The values are read as int32 and copied into a fresh array handed to the mesh. An empty or
  // data-less field leaves the mesh's edges unchanged.
  const ZnxNativeFieldValues<int32_t> valuesRead(stream);
  const int32_t* values = valuesRead.Data();
  const int32_t n = valuesRead.Count();
  if (values && n > 0) {
    ZnxArray<int32_t> starts;
    starts.Resize(n);
    // The count is checked after Resize, so an allocation that fell short sets nothing instead of
    // writing past the array.
    if (starts.GetCount() == n) {
      for (int32_t i = 0; i < n; ++i) starts[i] = values[i];
      mesh->SetMeshEdgeStarts(starts);
    }
  }
  stream->CloseField();
}

// ---- NURBS ----------------------------------------------------------------------------------

// The fields NURBS and NURBS surfaces share, from the order to the knot vectors. `closed` is
// the type "Closed" maps to; `surplusKnots` accepts longer knot fields.
template <typename Surface>
static bool ReadNativeNurbsGrid(ZnxFieldStream* stream, ZnxStatus* status, Surface* surface, const char* orderField,
                                int32_t closed, bool multiplicities, bool surplusKnots,
                                const char* weightError = kGeometryWeightError) {
  // Errors only clear `result`. Every later field is still opened and closed, so the stream stays
  // in step.
  bool result = true;
  int32_t order[2] = {0, 0};
  if (GeometryReadInts(stream, orderField, order, 2)) surface->SetOrder(order[0], order[1]);

  int32_t types[2] = {0, 0};
  ZnxString form[2];
  if (GeometryReadTwoTexts(stream, "Form", form[0], form[1])) {
    for (int32_t d = 0; d < 2; ++d) {
      // Each direction is checked on its own. An unknown name falls back to type 0 with the error
      // recorded, so the grid can still be built.
      types[d] = GeometrySurfaceForm(form[d].Buffer(), closed);
      if (types[d] < 0) {
        types[d] = 0;
        result = false;
        if (status) status->SetCodeFormatted(1, "Type of nurb unknown (invalid data)");
      }
    }
  }
  int32_t display[3] = {0, surface->GetUStep(), surface->GetVStep()};
  if (GeometryReadInts(stream, "SurfaceDisplay", display, 3)) {
    surface->SetSurfaceMode(display[0]);
    surface->SetStep(display[1], display[2]);
  }
  int32_t step[2] = {0, 0};
  // A Step field read after SurfaceDisplay replaces the steps that SurfaceDisplay set.
  if (GeometryReadInts(stream, "Step", step, 2)) surface->SetStep(step[0], step[1]);
  int32_t dimensions[2] = {0, 0};
  // Without Dimensions the control points keep their current size. An oversized grid is refused
  // before any allocation, and reading goes on with `result` false.
  if (GeometryReadInts(stream, "Dimensions", dimensions, 2)) {
    if (GeometryGridFits(stream, dimensions, status)) {
      surface->InitControlPoints(dimensions[0], types[0], dimensions[1], types[1]);
    } else {
      result = false;
    }
  }

  if (stream->OpenField("Points")) {
    const ZnxNativeFieldValues<double> valuesRead(stream);
    const double* values = valuesRead.Data();
    const int32_t n = valuesRead.Count();
    // The file's value count is checked against both the grid's U x V size and the points the
    // surface actually holds. A 4 x 3 grid needs exactly 48 values, and an allocation that
    // produced a different count is caught here too.
    const int64_t expected = int64_t{4} * surface->GetUCount() * surface->GetVCount();
    if (n != expected || surface->GetControlPointsCount() * int64_t{4} != expected) {
      result = false;
      if (status) status->SetCodeFormatted(1, kGeometryPointsError);
    } else if (values) {
      GeometryCopyWeightedPoints(surface, values, n / 4, status, weightError);
      for (int32_t i = 0; i < n / 4; ++i) {
        // The copy keeps every point, whatever its weight. Here any weight of 0.00001 or less
        // makes the whole read fail.
        if (values[i * 4 + 3] <= kGeometryMinWeight) result = false;
      }
    }
    stream->CloseField();
  }
  // This is decided at compile time, so the NURBS-surface version of the template never touches
  // multiplicity members.
  if constexpr (std::is_same_v<Surface, ZnxNurbs>) {
    if (multiplicities) {
      result &= GeometryReadExactArray(stream, "MultiplicityU", surface->GetUMultiplicityVector(),
                                       surface->GetUMultiplicityCount(), false,
                                       status, "Multiplicity U definition error (wrong number of data)");
      result &= GeometryReadExactArray(stream, "MultiplicityV", surface->GetVMultiplicityVector(),
                                       surface->GetVMultiplicityCount(), false,
                                       status, "Multiplicity V definition error (wrong number of data)");
    }
  }
  // The knot counts come from the surface as sized by Dimensions. Knots therefore have to be read
  // after the grid has been initialised.
  result &= GeometryReadExactArray(stream, "KnotVectorU", surface->GetUKnotVector(), surface->GetUKnotCount(),
                                   surplusKnots, status,
                                   "U knot vector definition error (wrong number of data)");
  result &= GeometryReadExactArray(stream, "KnotVectorV", surface->GetVKnotVector(), surface->GetVKnotCount(),
                                   surplusKnots, status,
                                   "V knot vector definition error (wrong number of data)");
  return result;
}

bool ZnxNativeReaderB::ReadNurbs(ZnxNurbs* nurbs) {
  ZnxFieldStream* stream = GetStream();
  if (!nurbs || !stream) return false;
  // The version is kept only to decide how "Closed" is mapped in 7.x files.
  const int32_t version = stream->ReadIntField("NurbVersion", 0);
  const bool six = IsNativeSixLayout(stream);
  if (!six) ReadPropertiesOnly(nurbs);
  // Before version 101 the 7.x writer stored periodic surfaces under "Closed"; 6.x files
  // always meant closed. 6.x knot fields may carry surplus values, which are ignored.
  const bool result = six ? ReadNativeNurbsGrid(stream, mStatus, nurbs, "NurbOrder", 1, true, true,
                                                kGeometrySixNurbsWeightError)
                          : ReadNativeNurbsGrid(stream, mStatus, nurbs, "NurbOrder", version > 100 ? 1 : 0, true, false);
  // Layers, links and shapes are read whatever the grid reader returned, so a failed grid still
  // leaves the stream past these fields.
  ReadLayers(nurbs);
  ReadGeometryLinks(nurbs);
  ReadGeometryShapes(nurbs);
  return result;
}

bool ZnxNativeReaderB::ReadNurbsSurface(ZnxNurbsSurface* surface) {
  ZnxFieldStream* stream = GetStream();
  if (!surface || !stream) return false;
  stream->ReadIntField("NurbsSurfaceVersion", 0);
  const bool six = IsNativeSixLayout(stream);
  if (!six) ReadPropertiesOnly(surface);
  const bool result = ReadNativeNurbsGrid(stream, mStatus, surface, "NurbsSurfaceOrder", 1, false, false);
  // The flag is stored as an int: any nonzero value means flipped, and an absent field clears the
  // flag.
  surface->SetFlipNormals(stream->ReadIntField("FlipNormals", 0) != 0);
  ReadLayers(surface);
  ReadGeometryLinks(surface);
  ReadGeometryShapes(surface);
  // A second property read follows the geometry. In 6.x it is the property-only block; in 7.x it
  // is the Properties70 block, read from the stream.
  if (six) {
    ReadPropertiesOnly(surface);
  } else {
    ReadProperties70(stream, surface);
  }
  return result;
}

// ---- Patches --------------------------------------------------------------------------------

bool ZnxNativeReaderB::ReadPatch(ZnxPatch* patch) {
  ZnxFieldStream* stream = GetStream();
  if (!patch || !stream) return false;
  stream->ReadIntField("PatchVersion", 100);
  const bool six = IsNativeSixLayout(stream);
  if (!six) ReadPropertiesOnly(patch);
  // Without a PatchType field both directions keep type 4, the same value an unrecognised name
  // gives.
  int32_t types[2] = {4, 4};
  ZnxString names[2];
  if (GeometryReadTwoTexts(stream, "PatchType", names[0], names[1])) {
    types[0] = GeometryPatchType(names[0].Buffer());
    types[1] = GeometryPatchType(names[1].Buffer());
  }
  int32_t dimensions[2] = {0, 0};
  if (GeometryReadInts(stream, "Dimensions", dimensions, 2)) {
    // Unlike the NURBS reader, an oversized patch grid ends the read at once. The remaining fields
    // are not consumed.
    if (!GeometryGridFits(stream, dimensions, mStatus)) return false;
    patch->InitControlPoints(dimensions[0], types[0], dimensions[1], types[1]);
  }
  int32_t display[3] = {0, 0, 0};
  if (GeometryReadInts(stream, "SurfaceDisplay", display, 3)) {
    patch->SetSurfaceMode(display[0]);
    patch->SetStep(display[1], display[2]);
  }
  int32_t step[2] = {0, 0};
  if (GeometryReadInts(stream, "Step", step, 2)) patch->SetStep(step[0], step[1]);
  bool flags[2] = {false, false};
  // One `flags` buffer serves all three fields. Each field that is present overwrites both entries
  // before its setter uses them.
  if (GeometryReadBools(stream, "Closed", flags, 2)) patch->SetClosed(flags[0], flags[1]);
  if (GeometryReadBools(stream, "UCapped", flags, 2)) patch->SetUCapped(flags[0], flags[1]);
  if (GeometryReadBools(stream, "VCapped", flags, 2)) patch->SetVCapped(flags[0], flags[1]);
  if (stream->OpenField("Points")) {
    const ZnxNativeFieldValues<double> valuesRead(stream);
    const double* values = valuesRead.Data();
    const int32_t n = valuesRead.Count();
    const int32_t count = patch->GetControlPointsCount();
    ZnxVector4* points = patch->GetControlPoints();
    // `given` is min(n / 3, count). For example, with 4 points and 10 values, 3 whole points are
    // given. The 7.x layout then zeroes the fourth, while 6.x builds it from values[9], 0 and 0.
    const int32_t given = values ? (n / 3 < count ? n / 3 : count) : 0;
    // A 6.x point takes whatever values are left, even a part of a group; values past the
    // field's end read as 0.
    auto value = [values, n](int64_t at) { return values && at < n ? values[at] : 0.0; };
    // Every patch point gets weight 1, whatever the layout.
    for (int32_t i = 0; points && i < count; ++i) {
      const int64_t at = int64_t{3} * i;
      if (six) {
        points[i] = ZnxVector4(value(at), value(at + 1), value(at + 2), 1.0);
      } else {
        points[i] = i < given ? ZnxVector4(values[at], values[at + 1], values[at + 2], 1.0)
                              : ZnxVector4(0.0, 0.0, 0.0, 1.0);
      }
    }
    stream->CloseField();
  }
  ReadLayers(patch);
  ReadGeometryLinks(patch);
  ReadGeometryShapes(patch);
  return true;
}

// ---- Curves, trimmed surfaces, boundaries, lines --------------------------------------------

bool ZnxNativeReaderB::ReadNurbsCurve(ZnxNurbsCurve* curve) {
  ZnxFieldStream* stream = GetStream();
  if (!curve || !stream) return false;
  stream->ReadIntField("NurbsCurveVersion", 0);
  const bool six = IsNativeSixLayout(stream);
  if (!six) ReadPropertiesOnly(curve);
  bool result = true;
  if (stream->GetFieldCount("Order") > 0) curve->SetOrder(stream->ReadIntField("Order", 0));
  // The type stays -1 when there is no Form field, and that value is what InitControlPoints then
  // receives.
  int32_t type = -1;
  bool typeValid = true;
  if (stream->OpenField("Form")) {
    const ZnxString text = stream->GetRemainingValueCount() > 0 ? stream->ReadString() : "";
    stream->CloseField();
    type = GeometryCurveForm(text.Buffer());
    if (type < 0) {
      typeValid = false;
      result = false;
      if (mStatus) mStatus->SetCodeFormatted(1, "Type of nurbs curve unknown (invalid data)");
    }
  }
  if (stream->GetFieldCount("Dimension") > 0) curve->SetDimension(stream->ReadIntField("Dimension", 0));
  if (stream->GetFieldCount("Rational") > 0) curve->SetRational(stream->ReadBoolField("Rational", false));
  // An unknown form skips Points entirely, so the curve gets no control points from this read.
  if (typeValid && stream->OpenField("Points")) {
    const ZnxNativeFieldValues<double> valuesRead(stream);
    const double* values = valuesRead.Data();
    const int32_t n = valuesRead.Count();
    // Points are groups of x, y, z and weight. Ten values leave a partial group, so the read is
    // refused and nothing is copied.
    if (n % 4 != 0) {
      result = false;
      if (mStatus) mStatus->SetCodeFormatted(1, kGeometryPointsError);
    } else if (curve->InitControlPoints(n / 4, type) && values) {
      GeometryCopyWeightedPoints(curve, values, n / 4, mStatus);
      for (int32_t i = 0; i < n / 4; ++i) {
        if (values[i * 4 + 3] <= kGeometryMinWeight) result = false;
      }
    }
    stream->CloseField();
  }
  // The knot vector is read only if everything before it succeeded. After an error the field is
  // left unread, and its error is not reported.
  if (result) {
    result = GeometryReadExactArray(stream, "KnotVector", curve->GetKnotVector(), curve->GetKnotCount(), false, mStatus,
                                    "Knot vector definition error (wrong number of data)");
  }
  if (six) {
    ReadPropertiesOnly(curve);
  } else {
    ReadProperties70(stream, curve);
  }
  return result;
}

bool ZnxNativeReaderB::ReadTrimNurbsSurface(ZnxTrimNurbsSurface* surface) {
  ZnxFieldStream* stream = GetStream();
  if (!surface || !stream) return false;
  stream->ReadIntField("TrimmedNurbVersion", 0);
  if (!IsNativeSixLayout(stream)) ReadPropertiesOnly(surface);
  // The result is whether FlipNormals was present. A trimmed surface without it reports failure
  // even though its layers are still read.
  const bool present = stream->GetFieldCount("FlipNormals") > 0;
  if (present) surface->FlipNormals = stream->ReadBoolField("FlipNormals", false);
  ReadLayers(surface);
  return present;
}

bool ZnxNativeReaderB::ReadBoundary(ZnxBoundary* boundary) {
  ZnxFieldStream* stream = GetStream();
  if (!boundary || !stream) return false;
  stream->ReadIntField("BoundaryVersion", 0);
  // A boundary reads its property block in both layouts and no geometry fields.
  ReadPropertiesOnly(boundary);
  return true;
}

bool ZnxNativeReaderB::ReadLine(ZnxLine* line) {
  ZnxFieldStream* stream = GetStream();
  if (!line || !stream) return false;
  stream->ReadIntField("LineVersion", 0);
  if (stream->OpenField("Points")) {
    const ZnxNativeFieldValues<double> valuesRead(stream);
    const double* values = valuesRead.Data();
    const int32_t n = valuesRead.Count();
    // With a length not divisible by 3, the properties are still read before returning false, so
    // the stream moves past them.
    if (n % 3 != 0) {
      stream->CloseField();
      if (mStatus) mStatus->SetCodeFormatted(1, kGeometryPointsError);
      ReadPropertiesOnly(line);
      return false;
    }
    line->SetControlPointCount(n / 3);
    ZnxVector4* points = line->GetControlPoints();
    // Copying stops at whatever the line actually allocated, even if the file holds more triples.
    const int32_t held = points ? line->GetControlPointsCount() : 0;
    for (int32_t i = 0; values && i < n / 3 && i < held; ++i) {
      // Each point keeps its existing fourth component; only x, y and z come from the file.
      points[i] = ZnxVector4(values[i * 3], values[i * 3 + 1], values[i * 3 + 2], points[i][3]);
    }
    stream->CloseField();
  }
  // The index array is emptied first, so a line without PointsIndex ends with no indices rather
  // than stale ones.
  line->SetIndexArraySize(0);
  if (stream->OpenField("PointsIndex")) {
    const ZnxNativeFieldValues<int32_t> valuesRead(stream);
    const int32_t* values = valuesRead.Data();
    const int32_t n = valuesRead.Count();
    if (values && n > 0 && line->SetIndexArraySize(n)) {
      for (int32_t i = 0; i < n; ++i) {
        int32_t index = values[i];
        // A negative value marks where a segment ends. Its position is recorded as an end point,
        // and the value is turned back into an index by ZnxNativeClosingIndex before being stored.
        if (index < 0) {
          line->AddEndPoint(i);
          index = ZnxNativeClosingIndex(index);
        }
        // The decoded index is stored at position i, matching the order of the file's values.
        line->SetPointIndexAt(index, i);
      }
    }
    stream->CloseField();
  }
  ReadPropertiesOnly(line);
  return true;
}
