// NURBS surfaces and patches inside their version-5 model block: the shared geometry part,
// then display settings, orders or patch types, dimensions, steps, closure, control points
// and, for NURBS, the multiplicities and knot vectors.

#include <vector>

#include "sdk/foundation/znx_affine_matrix.h"
#include "sdk/geometry/znx_nurbs.h"
#include "sdk/geometry/znx_patch.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/io/native/znx_legacy_v5_writer.h"
#include "sdk/io/native/znx_legacy_v5_writer_geometry.h"
#include "sdk/io/native/znx_legacy_v5_writer_values.h"
#include "sdk/io/znx_scene_utility_lookup.h"
#include "sdk/scene/znx_node.h"

namespace {

// Writes one field holding two integers, used for each U/V pair.
void NurbsWriteIntPair(ZnxFieldStream* s, const char* field, int32_t a, int32_t b) {
  s->BeginField(field);
  s->WriteInt(a);
  s->WriteInt(b);
  s->EndField();
}

// The field holds the display mode, then the U step and the V step.
void NurbsWriteDisplay(ZnxFieldStream* s, int32_t mode, int32_t uStep, int32_t vStep) {
  s->BeginField("SurfaceDisplay");
  s->WriteInt(mode);
  s->WriteInt(uStep);
  s->WriteInt(vStep);
  s->EndField();
}

// The control points through the pivot, with or without their weights.
void NurbsWritePoints(ZnxFieldStream* s, ZnxGeometry* geometry, bool weights) {
  // The first three components of each point are passed through the pivot, and non-finite results
  // become 0. The weight, when asked for, is the untransformed point's fourth component. For
  // example, two points with weights give 8 values, and without weights 6.
  const ZnxAffineMatrix pivot = geometry->GetPivot();
  const ZnxVector4* points = geometry->GetControlPoints();
  const int32_t count = geometry->GetControlPointsCount();
  std::vector<double> values;
  values.reserve(static_cast<size_t>(count) * (weights ? 4 : 3));
  for (int32_t i = 0; i < count; ++i) {
    const ZnxVector4 p = ZnxV5TransformPoint(pivot, points[i]);
    for (int32_t k = 0; k < 3; ++k) values.push_back(ZnxV5Finite(p[k]));
    if (weights) values.push_back(ZnxV5Finite(points[i][3]));
  }
  s->WriteDoublesField("Points", values.data(), static_cast<int32_t>(values.size()));
}

// Type 0 gives Periodic and 1 gives Closed; any other value gives Open.
const char* NurbsForm(int32_t type) { return type == 0 ? "Periodic" : type == 1 ? "Closed" : "Open"; }

}  // namespace

// When a flip is asked and the lookup provides a maker, the flipped copy's values are written and
// the copy is destroyed at the end. Otherwise the given surface is written. A surface without
// control points writes nothing.
bool ZnxLegacyV5Writer::WriteNurbs(ZnxNurbs* scene) {
  // A flip asked of the surface is written from a copy: the caller's surface stays as it is.
  ZnxNurbs* copy = nullptr;
  if (scene->GetApplyFlipUV() || scene->GetApplyFlipLinks()) {
    const ZnxSceneUtilityLookup& utilities = ZnxGetSceneUtilityLookup();
    if (utilities.mMakeFlippedNurbs)
      copy = utilities.mMakeFlippedNurbs(mManager, scene, scene->GetApplyFlipUV(), scene->GetApplyFlipLinks());
  }
  ZnxNurbs* nurbs = copy ? copy : scene;
  if (nurbs->GetControlPointsCount() > 0) {
    ZnxFieldStream* s = mStream;
    s->WriteStringField("Type", "Nurb");
    // The common geometry part and the material count below are read from the given surface, not
    // the copy.
    WriteGeometryCommon(scene);
    s->WriteIntField("NurbVersion", 100);
    NurbsWriteDisplay(s, nurbs->GetSurfaceMode(), nurbs->GetUStep(), nurbs->GetVStep());
    NurbsWriteIntPair(s, "NurbOrder", nurbs->GetUOrder(), nurbs->GetVOrder());
    NurbsWriteIntPair(s, "Dimensions", nurbs->GetUCount(), nurbs->GetVCount());
    NurbsWriteIntPair(s, "Step", nurbs->GetUStep(), nurbs->GetVStep());
    s->BeginField("Form");
    s->WriteString(NurbsForm(nurbs->GetUType()));
    s->WriteString(NurbsForm(nurbs->GetVType()));
    s->EndField();
    NurbsWritePoints(s, nurbs, true);
    // Writes count integers for one direction, with held values first and 1 for the rest, or 1 for
    // all when the vector is null. For example, a UCount of 5 with 3 held values writes those 3
    // values, then 1 and 1.
    auto multiplicity = [&](const char* field, const int32_t* values, int32_t held, int32_t count) {
      s->BeginField(field);
      for (int32_t i = 0; i < count; ++i) s->WriteInt(values && i < held ? values[i] : 1);
      s->EndField();
    };
    multiplicity("MultiplicityU", nurbs->GetUMultiplicityVector(), nurbs->GetUMultiplicityCount(), nurbs->GetUCount());
    multiplicity("MultiplicityV", nurbs->GetVMultiplicityVector(), nurbs->GetVMultiplicityCount(), nurbs->GetVCount());
    ZnxV5WriteDoubles(s, "KnotVectorU", nurbs->GetUKnotVector(), nurbs->GetUKnotCount());
    ZnxV5WriteDoubles(s, "KnotVectorV", nurbs->GetVKnotVector(), nurbs->GetVKnotCount());
    s->WriteIntField("Materials", scene->GetNodeMaterialCount(scene->GetNode(0)));
  }
  if (copy) copy->Destroy();
  return true;
}

// Types 0 to 4 each map to one name; any other type writes nothing, and the patch itself is not
// read.
bool ZnxLegacyV5Writer::WritePatchType(ZnxPatch* /*patch*/, int32_t type) {
  static const char* const kTypes[] = {"Bezier", "BezierQuadric", "Cardinal", "BSpline", "Linear"};
  if (type >= 0 && type <= 4) mStream->WriteString(kTypes[type]);
  return true;
}

// A patch without control points writes nothing. Its points are written without weights, and its
// closed and capped flags as 0 or 1 pairs.
bool ZnxLegacyV5Writer::WritePatch(ZnxPatch* patch) {
  if (patch->GetControlPointsCount() <= 0) return true;
  ZnxFieldStream* s = mStream;
  s->WriteStringField("Type", "Patch");
  WriteGeometryCommon(patch);
  s->WriteIntField("PatchVersion", 100);
  NurbsWriteDisplay(s, patch->SurfaceMode, patch->UStep, patch->VStep);
  s->BeginField("PatchType");
  WritePatchType(patch, patch->UType);
  WritePatchType(patch, patch->VType);
  s->EndField();
  NurbsWriteIntPair(s, "Dimensions", patch->UCount, patch->VCount);
  NurbsWriteIntPair(s, "Step", patch->UStep, patch->VStep);
  NurbsWriteIntPair(s, "Closed", patch->UClosed ? 1 : 0, patch->VClosed ? 1 : 0);
  NurbsWriteIntPair(s, "UCapped", patch->UCappedStart ? 1 : 0, patch->UCappedEnd ? 1 : 0);
  NurbsWriteIntPair(s, "VCapped", patch->VCappedStart ? 1 : 0, patch->VCappedEnd ? 1 : 0);
  NurbsWritePoints(s, patch, false);
  s->WriteIntField("Materials", patch->GetNodeMaterialCount(patch->GetNode(0)));
  return true;
}
