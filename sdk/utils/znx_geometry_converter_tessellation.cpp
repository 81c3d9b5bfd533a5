// Moving surfaces between the two NURBS forms (U and V exchanged, with everything that indexes
// the control-point grid), flipped copies for the writers, and tessellation into meshes.

#include <cstring>
#include <type_traits>

#include "sdk/foundation/znx_array.h"
#include "sdk/foundation/znx_vector4.h"
#include "sdk/geometry/znx_geometry.h"
#include "sdk/geometry/znx_layer_element_array.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/geometry/znx_nurbs.h"
#include "sdk/geometry/znx_nurbs_curve.h"
#include "sdk/geometry/znx_nurbs_surface.h"
#include "sdk/geometry/znx_nurbs_surface_evaluator.h"
#include "sdk/geometry/znx_patch.h"
#include "sdk/geometry/znx_shape.h"
#include "sdk/geometry/znx_surface_evaluator.h"
#include "sdk/geometry/znx_weighted_mapping.h"
#include "sdk/scene/znx_layer.h"
#include "sdk/scene/znx_node.h"
#include "sdk/shading/znx_blend_shape.h"
#include "sdk/shading/znx_deformer.h"
#include "sdk/utils/znx_geometry_converter.h"

namespace {

// U and V exchanged in place: orders, counts, forms, steps, knots (and multiplicities of the
// older form), and the point of (u, v) moved to (v, u).
template <typename Surface>
void TessellationExchangeUV(Surface* surface) {
  // a and b are the U and V counts before the exchange, with the point of (i, j) at index j * a +
  // i. They are passed below as the new V and U counts.
  const int32_t a = surface->GetUCount();
  const int32_t b = surface->GetVCount();
  // Knots, points and multiplicities are copied out first, because the InitControlPoints calls
  // below re-initialise the grid with the exchanged counts, after which the old layout can no
  // longer be read.
  ZnxArray<double> uKnots, vKnots;
  uKnots.Resize(surface->GetUKnotCount());
  vKnots.Resize(surface->GetVKnotCount());
  // Guarded so that nothing is copied from an empty knot vector.
  if (uKnots.GetCount() > 0) std::memcpy(uKnots.GetData(), surface->GetUKnotVector(), sizeof(double) * uKnots.GetCount());
  if (vKnots.GetCount() > 0) std::memcpy(vKnots.GetData(), surface->GetVKnotVector(), sizeof(double) * vKnots.GetCount());
  ZnxArray<ZnxVector4> points;
  points.Resize(surface->GetControlPointsCount());
  for (int32_t i = 0; i < points.GetCount(); ++i) points[i] = surface->GetControlPoints()[i];
  ZnxArray<int32_t> uMultiplicity, vMultiplicity;
  // Only the ZnxNurbs form has multiplicity vectors. Since the condition depends on the template
  // argument, the branch is not instantiated for ZnxNurbsSurface.
  if constexpr (std::is_same_v<Surface, ZnxNurbs>) {
    for (int32_t i = 0; i < surface->GetUMultiplicityCount(); ++i) uMultiplicity.Add(surface->GetUMultiplicityVector()[i]);
    for (int32_t i = 0; i < surface->GetVMultiplicityCount(); ++i) vMultiplicity.Add(surface->GetVMultiplicityVector()[i]);
  }
  const int32_t uOrder = surface->GetUOrder(), vOrder = surface->GetVOrder();
  const int32_t uType = surface->GetUType(), vType = surface->GetVType();
  const int32_t uStep = surface->GetUStep(), vStep = surface->GetVStep();

  // Orders are set exchanged: the old V order becomes the U order.
  surface->SetOrder(vOrder, uOrder);
  // Counts and types go in exchanged order, so the old V count b and V type now describe U.
  surface->InitControlPoints(b, vType, a, uType);
  // The base-class call sizes the point array to the saved count, so the loop below writes back
  // exactly as many points as were read.
  surface->ZnxGeometryBase::InitControlPoints(points.GetCount());
  for (int32_t i = 0; i < points.GetCount(); ++i) surface->GetControlPoints()[i] = points[i];
  // The points are still in their old order here; given the new counts b × a, this moves the point
  // of (u, v) to (v, u).
  ZnxGeometryConverter::TransposeControlPoints(surface, b, a);
  // Each knot copy is clamped to the shorter of the new vector and the saved one. If the lengths
  // differ, the remaining new knots keep whatever InitControlPoints gave them, and neither buffer
  // is overrun.
  const int32_t newU = surface->GetUKnotCount() < vKnots.GetCount() ? surface->GetUKnotCount() : vKnots.GetCount();
  const int32_t newV = surface->GetVKnotCount() < uKnots.GetCount() ? surface->GetVKnotCount() : uKnots.GetCount();
  if (newU > 0) std::memcpy(surface->GetUKnotVector(), vKnots.GetData(), sizeof(double) * newU);
  if (newV > 0) std::memcpy(surface->GetVKnotVector(), uKnots.GetData(), sizeof(double) * newV);
  surface->SetStep(vStep, uStep);
  if constexpr (std::is_same_v<Surface, ZnxNurbs>) {
    // Each multiplicity loop likewise stops at the shorter of the two vectors.
    for (int32_t i = 0; i < surface->GetUMultiplicityCount() && i < vMultiplicity.GetCount(); ++i)
      surface->GetUMultiplicityVector()[i] = vMultiplicity[i];
    for (int32_t i = 0; i < surface->GetVMultiplicityCount() && i < uMultiplicity.GetCount(); ++i)
      surface->GetVMultiplicityVector()[i] = uMultiplicity[i];
  }
}

// Each curve on the surface has its planar X and Y exchanged to match the U/V exchange. A slot
// with no node passes null to SwapPlanarCurveXY.
void TessellationSwapSurfaceCurves(ZnxNurbsSurface* surface) {
  for (int32_t i = 0, n = surface->GetCurveOnSurfaceCount(); i < n; ++i) {
    ZnxNode* node = surface->GetCurveOnSurface(i);
    ZnxGeometryConverter::SwapPlanarCurveXY(node ? node->GetNurbsCurve() : nullptr);
  }
}

}  // namespace

// ---- indices that follow a transposed grid ----------------------------------------------------

void ZnxGeometryConverter::RemapTransposedSkin(ZnxGeometry* geometry, int32_t a, int32_t b) {
  // Only the first skin deformer is remapped. A null geometry, a missing skin, or a non-positive
  // count returns without any change.
  ZnxSkin* skin = geometry ? ZnxObjectCast<ZnxSkin>(geometry->GetDeformer(0, ZnxDeformer::eSkin)) : nullptr;
  if (!skin || a <= 0 || b <= 0) return;
  // Computed in 64 bits so that a * b cannot overflow before the range check.
  const int64_t cells = static_cast<int64_t>(a) * b;
  for (int32_t c = 0, n = skin->GetClusterCount(); c < n; ++c) {
    ZnxCluster* cluster = skin->GetCluster(c);
    if (!cluster) continue;
    int32_t* indices = cluster->GetControlPointIndices();
    // Index j * a + i (u index i, v index j) becomes i * b + j, its place in the transposed grid
    // with b points per row. For example, with a = 4 and b = 3, index 6 (i = 2, j = 1) goes to 6 /
    // 4 + 3 * (6 % 4) = 1 + 6 = 7.
    for (int32_t i = 0, count = cluster->GetControlPointIndicesCount(); indices && i < count; ++i) {
      // Indices that name no point of the grid are left alone.
      if (indices[i] >= 0 && indices[i] < cells) indices[i] = indices[i] / a + b * (indices[i] % a);
    }
  }
}

void ZnxGeometryConverter::TransposeTargetShapes(ZnxGeometry* geometry, int32_t a, int32_t b) {
  if (!geometry) return;
  // Every target shape of every channel of every blend shape gets the same counts; null blend
  // shapes and null channels contribute nothing.
  for (int32_t j = 0, n = geometry->GetDeformerCount(ZnxDeformer::eBlendShape); j < n; ++j) {
    auto* blendShape = ZnxObjectCast<ZnxBlendShape>(geometry->GetDeformer(j, ZnxDeformer::eBlendShape));
    for (int32_t k = 0, channels = blendShape ? blendShape->GetBlendShapeChannelCount() : 0; k < channels; ++k) {
      ZnxBlendShapeChannel* channel = blendShape->GetBlendShapeChannel(k);
      for (int32_t t = 0, shapes = channel ? channel->GetTargetShapeCount() : 0; t < shapes; ++t) {
        TransposeControlPoints(channel->GetTargetShape(t), a, b);
      }
    }
  }
}

// ---- conversions ------------------------------------------------------------------------------

ZnxNurbsSurface* ZnxGeometryConverter::MakeNurbsSurfaceFromNurbs(ZnxNurbs* nurbs) {
  // Returns null for a null source or when no manager is set.
  if (!nurbs || !mManager) return nullptr;
  ZnxNurbsSurface* surface = ZnxNurbsSurface::Create(mManager, nurbs->GetName());
  if (!surface) return nullptr;
  // The counts are read before conversion. The skin needs these old counts, while the target
  // shapes below receive the surface's exchanged counts (b, a), matching the order
  // TessellationExchangeUV uses for the points.
  const int32_t a = nurbs->GetUCount();
  const int32_t b = nurbs->GetVCount();
  // The copy made first and turned afterwards: its deformers are already its own clones, so
  // the remapping never touches the object's.
  CopyNurbsToNurbsSurface(surface, nurbs);
  TessellationExchangeUV(surface);
  RemapTransposedSkin(surface, a, b);
  TransposeTargetShapes(surface, surface->GetUCount(), surface->GetVCount());
  return surface;
}

ZnxNurbs* ZnxGeometryConverter::MakeFlippedNurbs(ZnxNurbs* nurbs, bool flipUV, bool flipLinks) {
  if (!nurbs || !mManager) return nullptr;
  // The copy is created with an empty name, whereas MakeFlippedNurbsSurface keeps the source's
  // name.
  ZnxNurbs* copy = ZnxNurbs::Create(mManager, "");
  if (!copy) return nullptr;
  copy->Copy(*nurbs);
  // With neither flag set, the copy is returned as an exact duplicate.
  if (!flipUV && !flipLinks) return copy;
  // a and b are taken before any exchange, because RemapTransposedSkin needs the layout the
  // cluster indices were written against.
  const int32_t a = copy->GetUCount();
  const int32_t b = copy->GetVCount();
  if (flipUV) TessellationExchangeUV(copy);
  if (flipLinks) RemapTransposedSkin(copy, a, b);
  // Runs whenever either flag is set, using whatever counts the copy has at this point.
  TransposeTargetShapes(copy, copy->GetUCount(), copy->GetVCount());
  return copy;
}

ZnxNurbsSurface* ZnxGeometryConverter::MakeFlippedNurbsSurface(ZnxNurbsSurface* surface, bool flipUV,
                                                               bool flipLinks) {
  if (!surface || !mManager) return nullptr;
  ZnxNurbsSurface* copy = ZnxNurbsSurface::Create(mManager, surface->GetName());
  if (!copy) return nullptr;
  copy->Copy(*surface);
  if (flipUV || flipLinks) {
    const int32_t a = copy->GetUCount();
    const int32_t b = copy->GetVCount();
    if (flipUV) TessellationExchangeUV(copy);
    if (flipLinks) RemapTransposedSkin(copy, a, b);
    TransposeTargetShapes(copy, copy->GetUCount(), copy->GetVCount());
    // Curves on the surface are swapped only on this flipped path.
    TessellationSwapSurfaceCurves(copy);
  }
  // The copy is connected to the source's first node, if there is one, whether or not it was
  // flipped.
  if (ZnxNode* node = surface->GetNode(0)) copy->GetRootProperty().ConnectDestination(node);
  return copy;
}

// ---- tessellation -----------------------------------------------------------------------------

ZnxMesh* ZnxGeometryConverter::Tessellate(ZnxGeometry* source, int32_t k, bool carryDeformers,
                                          ZnxWeightedMapping& matrix) {
  // Only the ZnxNurbs and ZnxPatch forms are accepted; any other source, a null source, or k <= 0
  // gives null. k multiplies the source's U and V steps, so k = 2 doubles the sampling step value
  // passed to the evaluator.
  ZnxNurbs* nurbs = ZnxObjectCast<ZnxNurbs>(source);
  ZnxPatch* patch = ZnxObjectCast<ZnxPatch>(source);
  if ((!nurbs && !patch) || k <= 0) return nullptr;
  const int32_t points = source->GetControlPointsCount();
  int32_t uCount = 0, vCount = 0;
  ZnxSurfaceEvaluator* evaluator = nullptr;
  // Declared at function scope because the evaluator is handed raw pointers to these buffers,
  // which must stay valid until it is destroyed at the end.
  ZnxArray<double> weights, work;
  if (nurbs) {
    uCount = nurbs->GetUCount();
    vCount = nurbs->GetVCount();
    ZnxNurbsSurfaceEvaluator* made = ZnxNurbsSurfaceEvaluator::Create(nurbs->GetUOrder(), nurbs->GetVOrder());
    evaluator = made;
    if (made) {
      // Any grid type other than eOpen counts as closed for the evaluator.
      made->SetUClosed(nurbs->GetUType() != ZnxNurbsGrid::eOpen ? 1 : 0);
      made->SetVClosed(nurbs->GetVType() != ZnxNurbsGrid::eOpen ? 1 : 0);
      made->SetUStep(k * nurbs->GetUStep());
      made->SetVStep(k * nurbs->GetVStep());
      weights.Resize(points);
      // Three doubles of scratch space per control point, handed to the evaluator as the
      // homogeneous buffer.
      work.Resize(points * 3);
      // Each weight is the fourth component of its control point.
      for (int32_t i = 0; i < points; ++i) weights[i] = nurbs->GetControlPoints()[i][3];
      made->SetKnotCounts(nurbs->GetUKnotCount(), nurbs->GetVKnotCount());
      made->SetNurbsData(ZnxNurbsSurfaceEvaluator::eUKnots, nurbs->GetUKnotVector());
      made->SetNurbsData(ZnxNurbsSurfaceEvaluator::eVKnots, nurbs->GetVKnotVector());
      made->SetNurbsData(ZnxNurbsSurfaceEvaluator::eWeights, weights.GetData());
      made->SetNurbsData(ZnxNurbsSurfaceEvaluator::eHomogeneous, work.GetData());
    }
  } else {
    uCount = patch->UCount;
    vCount = patch->VCount;
    evaluator = ZnxSurfaceEvaluator::CreatePatchEvaluator(patch->UType, patch->VType);
    if (evaluator) {
      evaluator->SetUClosed(patch->UClosed ? 1 : 0);
      evaluator->SetVClosed(patch->VClosed ? 1 : 0);
      evaluator->SetUStep(k * patch->UStep);
      evaluator->SetVStep(k * patch->VStep);
    }
  }
  // Either branch may fail to create an evaluator. Nothing has been allocated yet at this point,
  // so null is returned directly.
  if (!evaluator) return nullptr;
  // The evaluator reads uCount x vCount points: a geometry holding fewer cannot be evaluated.
  if (uCount <= 0 || vCount <= 0 || static_cast<int64_t>(uCount) * vCount > points) {
    ZnxSurfaceEvaluator::Destroy(evaluator);
    return nullptr;
  }
  evaluator->SetControlPoints(source->GetControlPoints(), uCount, vCount);
  const int32_t nU = evaluator->GetUVertexCount();
  const int32_t nV = evaluator->GetVVertexCount();
  // The product is formed in 64 bits and checked against kMaxVertexCount before the int32 casts
  // below.
  const int64_t vertices = static_cast<int64_t>(nU) * nV;
  ZnxMesh* mesh = (vertices > 0 && vertices <= ZnxSurfaceEvaluator::kMaxVertexCount) ? CreateMeshLikeGeometry(source)
                                                                                      : nullptr;
  if (!mesh) {
    ZnxSurfaceEvaluator::Destroy(evaluator);
    return nullptr;
  }
  mesh->InitControlPoints(static_cast<int32_t>(vertices));
  mesh->InitNormals();
  // Normals are written directly into the first layer's direct array, locked for read and write.
  // Without a layer or a normal element, the evaluator gets a null normal buffer.
  ZnxLayer* layer = mesh->GetLayer(0);
  ZnxLayerElementNormal* normals = layer ? layer->GetNormals() : nullptr;
  ZnxVector4* normalValues =
      normals ? normals->GetDirectArray().GetLocked(ZnxLayerElementArray::eReadWriteLock) : nullptr;
  evaluator->SetPositionBuffer(mesh->GetControlPoints());
  evaluator->SetNormalBuffer(normalValues);
  // The mapping is sized as source points × mesh vertices before Evaluate fills it.
  matrix.Reset(points, static_cast<int32_t>(vertices));
  const bool evaluated = evaluator->Evaluate(&matrix);
  // The buffers are detached before the lock is released, on success and failure alike, so the
  // evaluator keeps no pointer into the released array.
  evaluator->SetPositionBuffer(nullptr);
  evaluator->SetNormalBuffer(nullptr);
  if (normalValues) normals->GetDirectArray().Release(&normalValues);
  // On failure, both the half-filled mesh and the evaluator are destroyed.
  if (!evaluated) {
    ZnxSurfaceEvaluator::Destroy(evaluator);
    mesh->Destroy();
    return nullptr;
  }
  SetControlPointsWeight(mesh);
  SetNormalsWeight(mesh);
  // Deformers move only when asked. The blend shapes are transferred through the evaluator and the
  // skin through the filled mapping, so both run while the evaluator still exists.
  if (carryDeformers) {
    TransferBlendShapesByEvaluator(source, mesh, *evaluator, uCount, vCount);
    TransferSkin(source, mesh, matrix);
  }
  // The triangles of the nU × nV grid are built last, and they also need the evaluator, so it is
  // destroyed only afterwards.
  BuildGridTriangles(mesh, *evaluator, nU, nV, 0);
  ZnxSurfaceEvaluator::Destroy(evaluator);
  return mesh;
}

ZnxMesh* ZnxGeometryConverter::TessellateNurbs(ZnxNurbs* nurbs) {
  // The mapping is local and discarded; callers get only the mesh, built with step multiplier 1
  // and the deformers carried.
  ZnxWeightedMapping matrix(0, 0);
  return Tessellate(nurbs, 1, true, matrix);
}

ZnxMesh* ZnxGeometryConverter::TessellatePatch(ZnxPatch* patch) {
  ZnxWeightedMapping matrix(0, 0);
  return Tessellate(patch, 1, true, matrix);
}

// Keeps the surface and attaches the mesh beside it, with the mapping as its weight map; no
// deformers are copied. Returns false for a null node, k <= 0, a geometry that is neither NURBS
// nor a patch, or a failed tessellation.
bool ZnxGeometryConverter::AddTessellatedMesh(ZnxNode* node, int32_t k) {
  if (!node || k <= 0) return false;
  ZnxGeometry* geometry = node->GetGeometry();
  if (!ZnxObjectCast<ZnxNurbs>(geometry) && !ZnxObjectCast<ZnxPatch>(geometry)) return false;
  ZnxWeightedMapping matrix(0, 0);
  ZnxMesh* mesh = Tessellate(geometry, k, false, matrix);
  if (!mesh) return false;
  return AttachGeometryWithWeightMap(node, geometry, mesh, &matrix, true);
}
