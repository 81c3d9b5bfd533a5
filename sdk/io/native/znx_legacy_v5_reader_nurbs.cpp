// NURBS surfaces and patches of version-5 models: their grid fields, the checks on them (each
// reported, none stopping the read), and the materials, textures, links, shapes and layers they
// carry as a mesh does.

#include <cstdint>
#include <cstring>

#include "sdk/foundation/znx_status.h"
#include "sdk/foundation/znx_string.h"
#include "sdk/geometry/znx_knot_vector.h"
#include "sdk/geometry/znx_nurbs.h"
#include "sdk/geometry/znx_patch.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/io/native/znx_legacy_v5_reader.h"
#include "sdk/io/native/znx_native_read_helpers.h"
#include "sdk/scene/znx_layer.h"
#include "sdk/scene/znx_layer_element.h"
#include "sdk/scene/znx_layer_element_material.h"

namespace {

// The value count of a field of the current block, or -1 when the block has none. The fields
// looked at so are read by their first occurrence afterwards.
int32_t V5NurbsValueCount(ZnxFieldStream* stream, const char* name) {
  // Opening by occurrence 0 and closing at once leaves the field unread. A result of -1 lets
  // callers tell a missing field from one that is present and empty, which gives 0.
  if (!stream->OpenFieldOccurrence(name, 0)) return -1;
  const int32_t count = stream->GetValueCount();
  stream->CloseField();
  return count;
}

// Matches the text without regard to case. Unknown text still yields ePeriodic but sets *known to
// false, so the caller can report it and keep a usable type.
int32_t V5NurbsFormType(const char* text, int32_t version, bool* known) {
  *known = true;
  if (ZnxStricmp(text, "Periodic") == 0) return ZnxNurbs::ePeriodic;
  // The result depends on the version. A "Closed" form in a file whose NurbVersion is 100 or
  // lower, or absent and so 0, reads as periodic; version 101 gives eClosed.
  if (ZnxStricmp(text, "Closed") == 0) return version > 100 ? ZnxNurbs::eClosed : ZnxNurbs::ePeriodic;
  if (ZnxStricmp(text, "Open") == 0) return ZnxNurbs::eOpen;
  *known = false;
  return ZnxNurbs::ePeriodic;
}

// Returns the table position as the type: "Bezier" is 0 and "BSpline" is 3, compared without
// regard to case, so reordering kTexts changes the types read. Any other text, empty included,
// gives eLinear.
int32_t V5NurbsPatchType(const char* text) {
  static const char* const kTexts[] = {"Bezier", "BezierQuadric", "Cardinal", "BSpline"};
  for (int32_t i = 0; i < 4; ++i) {
    if (ZnxStricmp(text, kTexts[i]) == 0) return i;
  }
  return ZnxPatch::eLinear;
}

// Grids up to this many control points are sized whatever the block holds.
constexpr int64_t kV5NurbsSmallGrid = 4096;

// The grid the "Dimensions" field asks for, unless the file cannot fill it: a count below zero,
// or a large grid with more control points or knots than the block holds values for, is
// refused before anything is allocated (a knot vector that is absent does not bound its count).
bool V5NurbsDimensionsFit(ZnxFieldStream* stream, int32_t u, int32_t uType, int32_t uOrder, int32_t v, int32_t vType,
                          int32_t vOrder) {
  // Negative dimensions are refused outright, before any product or probe.
  if (u < 0 || v < 0) return false;
  // Multiplies in 64 bits so two large counts cannot overflow; for example, 65536 by 65536 is
  // 2^32.
  const int64_t points = static_cast<int64_t>(u) * v;
  // Each control point takes four values. A missing "Points" field gives -1 / 4 == 0, so any grid
  // above 4096 points is then refused. A 100x100 grid (10000 points) needs at least 40000 values.
  if (points > kV5NurbsSmallGrid && points > V5NurbsValueCount(stream, "Points") / 4) return false;
  const int32_t uKnots = V5NurbsValueCount(stream, "KnotVectorU");
  const int32_t vKnots = V5NurbsValueCount(stream, "KnotVectorV");
  // A knot field that is present must hold at least as many values as ZnxNurbsKnotCount derives
  // from the count, the order and the two type flags. An absent one (-1) skips the check.
  if (uKnots >= 0 && ZnxNurbsKnotCount(u, uOrder, uType == 0, uType == 1) > uKnots) return false;
  if (vKnots >= 0 && ZnxNurbsKnotCount(v, vOrder, vType == 0, vType == 1) > vKnots) return false;
  return true;
}

// "SurfaceDisplay" (mode and steps), then "Step", which wins.
template <typename Surface>
void V5NurbsReadDisplay(ZnxFieldStream* stream, Surface* surface) {
  if (stream->OpenField("SurfaceDisplay")) {
    surface->SetSurfaceMode(stream->ReadInt());
    // The U step goes into a local first so the two reads happen in order, since the evaluation
    // order of function arguments is unspecified in C++.
    const int32_t uStep = stream->ReadInt();
    surface->SetStep(uStep, stream->ReadInt());
    stream->CloseField();
  }
  if (stream->OpenField("Step")) {
    // Read in order for the same reason. This SetStep overrides the steps set from
    // "SurfaceDisplay".
    const int32_t uStep = stream->ReadInt();
    surface->SetStep(uStep, stream->ReadInt());
    stream->CloseField();
  }
}

}  // namespace

// The new layout takes layers, links and shapes. The old layout reads materials and textures, then
// links, shapes and layers, and afterwards sets layer 0's material and diffuse texture elements to
// one direct value for the whole surface.
void ZnxLegacyV5Reader::ReadSurfaceAttachments(ZnxGeometry* geometry) {
  if (!IsOldLayout()) {
    ReadLayers(geometry);
    ReadGeometryLinks(geometry);
    ReadGeometryShapes(geometry);
    return;
  }
  ReadGeometryMaterials(geometry);
  ReadGeometryTextures(geometry);
  ReadGeometryLinks(geometry);
  ReadGeometryShapes(geometry);
  ReadGeometryLayers(geometry);
  // Makes sure there is a layer 0 for the element settings below, even when the file gave no
  // layers.
  if (geometry->GetLayerCount() == 0) geometry->CreateLayer();
  ZnxLayer* layer = geometry->GetLayer(0);
  if (!layer) return;
  ZnxLayerElement* elements[] = {layer->GetMaterials(), layer->GetTextures(ZnxLayerElement::eTextureDiffuse)};
  for (ZnxLayerElement* element : elements) {
    // An element can be null when the layer has no materials or no diffuse textures; such entries
    // are skipped.
    if (!element) continue;
    element->SetMappingMode(ZnxLayerElement::eAllSame);
    element->SetReferenceMode(ZnxLayerElement::eDirect);
  }
}

// Each failed check is reported and turns the result false, but the read goes on, so the surface
// keeps whatever was accepted.
bool ZnxLegacyV5Reader::ReadNurbs(ZnxNurbs* nurbs) {
  ZnxFieldStream* stream = mStream;
  bool ok = true;
  // Writes the message into the status when one is attached, and marks the whole read as failed.
  auto fail = [&](int32_t code, const char* message) {
    if (mStatus) mStatus->SetCodeFormatted(code, "%s", message);
    ok = false;
  };
  // The version only matters for how "Closed" is mapped below.
  const int32_t version = stream->ReadIntField("NurbVersion", 0);
  // Orders are set before "Dimensions" so that the fit check uses them through GetUOrder and
  // GetVOrder.
  if (stream->OpenField("NurbOrder")) {
    const int32_t uOrder = stream->ReadInt();
    const int32_t vOrder = stream->ReadInt();
    stream->CloseField();
    nurbs->SetOrder(uOrder, vOrder);
  }
  int32_t types[2] = {ZnxNurbs::ePeriodic, ZnxNurbs::ePeriodic};
  if (stream->OpenField("Form")) {
    // The braced list is evaluated left to right, so U's text is read before V's. Both are copied
    // before the field is closed.
    const ZnxString texts[2] = {ZnxString(stream->ReadString()), ZnxString(stream->ReadString())};
    stream->CloseField();
    for (int i = 0; i < 2; ++i) {
      bool known = true;
      types[i] = V5NurbsFormType(texts[i].CStr(), version, &known);
      if (!known) fail(ZnxStatus::InvalidParameter, "Type of nurb unknown");
    }
  }
  V5NurbsReadDisplay(stream, nurbs);
  if (stream->OpenField("Dimensions")) {
    const int32_t u = stream->ReadInt();
    const int32_t v = stream->ReadInt();
    stream->CloseField();
    // If the dimensions are refused, the grid keeps whatever counts the surface already had, and
    // the later checks compare against those counts.
    if (V5NurbsDimensionsFit(stream, u, types[0], nurbs->GetUOrder(), v, types[1], nurbs->GetVOrder())) {
      nurbs->InitControlPoints(u, types[0], v, types[1]);
    } else {
      fail(ZnxStatus::UnknownError, "Control point definition error (wrong number of data)");
    }
  }
  const int32_t uCount = nurbs->GetUCount();
  const int32_t vCount = nurbs->GetVCount();
  if (stream->OpenFieldOccurrence("Points", 0)) {
    const ZnxNativeFieldValues<double> values(stream);
    const int64_t points = static_cast<int64_t>(uCount) * vCount;
    // Needs exactly four values per point and a grid of the same size. A 3x4 grid needs 48 values
    // and 12 control points.
    if (values.Count() == points * 4 && nurbs->GetControlPointsCount() == points) {
      const double* data = values.Data();
      for (int32_t i = 0; i < points; ++i) {
        const double* p = data + static_cast<size_t>(i) * 4;
        nurbs->SetControlPointAt(ZnxVector4(p[0], p[1], p[2], p[3]), i);
        // A weight at or below 0.00001 is reported for each such point, but the point is still
        // stored.
        if (p[3] <= 0.00001) fail(ZnxStatus::UnknownError, "Weight must be greater than 0 (invalid data)");
      }
    } else {
      fail(ZnxStatus::UnknownError, "Control point definition error (wrong number of data)");
    }
    stream->CloseField();
  }
  struct Vector {
    const char* field;
    int32_t* target;
    int32_t count;
    const char* message;
  };
  // Targets are the surface's own arrays, sized by its current counts.
  const Vector multiplicities[] = {
      {"MultiplicityU", nurbs->GetUMultiplicityVector(), nurbs->GetUMultiplicityCount(),
       "Multiplicity U definition error (wrong number of data)"},
      {"MultiplicityV", nurbs->GetVMultiplicityVector(), nurbs->GetVMultiplicityCount(),
       "Multiplicity V definition error (wrong number of data)"},
  };
  const int32_t expected[2] = {uCount, vCount};
  for (int i = 0; i < 2; ++i) {
    const Vector& m = multiplicities[i];
    if (!stream->OpenField(m.field)) continue;
    const ZnxNativeFieldValues<int32_t> values(stream);
    // Both the field and the surface's array must equal the grid count, so the copy cannot write
    // past the array.
    if (values.Count() == expected[i] && m.count == expected[i]) {
      // An empty field is not copied, so no copy is made from a data pointer that may be null.
      if (values.Count() > 0) std::memcpy(m.target, values.Data(), sizeof(int32_t) * static_cast<size_t>(values.Count()));
    } else {
      fail(ZnxStatus::UnknownError, m.message);
    }
    stream->CloseField();
  }
  struct Knots {
    const char* field;
    double* target;
    int32_t count;
    const char* message;
  };
  const Knots knots[] = {
      {"KnotVectorU", nurbs->GetUKnotVector(), nurbs->GetUKnotCount(), "U knot vector definition error (wrong number of data)"},
      {"KnotVectorV", nurbs->GetVKnotVector(), nurbs->GetVKnotCount(), "V knot vector definition error (wrong number of data)"},
  };
  for (const Knots& k : knots) {
    // Opened by first occurrence, the same one V5NurbsDimensionsFit measured. The count must match
    // exactly, not just cover what is needed.
    if (!stream->OpenFieldOccurrence(k.field, 0)) continue;
    const ZnxNativeFieldValues<double> values(stream);
    if (values.Count() == k.count) {
      if (k.count > 0) std::memcpy(k.target, values.Data(), sizeof(double) * static_cast<size_t>(k.count));
    } else {
      fail(ZnxStatus::UnknownError, k.message);
    }
    stream->CloseField();
  }
  ReadSurfaceAttachments(nurbs);
  // False when any check above failed, even though the attachments were still read.
  return ok;
}

// Reports nothing and returns true in every case. A field that does not fit is ignored or padded
// instead.
bool ZnxLegacyV5Reader::ReadPatch(ZnxPatch* patch) {
  ZnxFieldStream* stream = mStream;
  stream->ReadIntField("PatchVersion", 100);  // read and not used
  // Linear unless "PatchType" names one of the four known types.
  int32_t types[2] = {ZnxPatch::eLinear, ZnxPatch::eLinear};
  if (stream->OpenField("PatchType")) {
    const ZnxString u(stream->ReadString());
    const ZnxString v(stream->ReadString());
    stream->CloseField();
    types[0] = V5NurbsPatchType(u.CStr());
    types[1] = V5NurbsPatchType(v.CStr());
  }
  if (stream->OpenField("Dimensions")) {
    const int32_t u = stream->ReadInt();
    const int32_t v = stream->ReadInt();
    stream->CloseField();
    // A large grid the file holds no points for is never allocated.
    const int64_t points = static_cast<int64_t>(u) * v;
    // Patch points take three values each, with no weight. A 100x100 grid needs 30000 values, and
    // a missing field gives -1 / 3 == 0. Refused dimensions leave the grid as it was, with no
    // report.
    if (u >= 0 && v >= 0 && (points <= kV5NurbsSmallGrid || points <= V5NurbsValueCount(stream, "Points") / 3)) {
      patch->InitControlPoints(u, types[0], v, types[1]);
    }
  }
  V5NurbsReadDisplay(stream, patch);
  const char* pairs[] = {"Closed", "UCapped", "VCapped"};
  for (int i = 0; i < 3; ++i) {
    // Each of these fields holds two booleans, passed in file order to the matching setter.
    if (!stream->OpenField(pairs[i])) continue;
    const bool first = stream->ReadBool();
    const bool second = stream->ReadBool();
    stream->CloseField();
    if (i == 0) patch->SetClosed(first, second);
    if (i == 1) patch->SetUCapped(first, second);
    if (i == 2) patch->SetVCapped(first, second);
  }
  if (stream->OpenFieldOccurrence("Points", 0)) {
    const ZnxNativeFieldValues<double> values(stream);
    // The loop runs over the patch's count, not the field's. Extra values are ignored, and missing
    // ones stay 0.
    const int32_t count = patch->GetControlPointsCount();
    const double* data = values.Data();
    // Values the field lacks read as 0.
    for (int32_t i = 0; i < count; ++i) {
      double p[3] = {0.0, 0.0, 0.0};
      for (int k = 0; k < 3; ++k) {
        const int64_t at = static_cast<int64_t>(i) * 3 + k;
        if (data && at < values.Count()) p[k] = data[at];
      }
      // The weight is fixed at 1.0, since patch points carry none.
      patch->SetControlPointAt(ZnxVector4(p[0], p[1], p[2], 1.0), i);
    }
    stream->CloseField();
  }
  ReadSurfaceAttachments(patch);
  return true;
}
