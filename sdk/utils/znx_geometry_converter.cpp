/*
 * Converts a NURBS surface into a NURBS object and puts the object in the surface's place on its
 * nodes. ReplaceNurbsSurfaceByNurbs builds the object through MakeNurbsFromNurbsSurface. That call
 * copies the fields and, unless the surface flips its normals, transposes the points, skin and
 * target shapes. ReplaceGeometryWithAnimation then carries blend-shape channel curves or percents
 * onto the new geometry. Only after that does ReplaceNodeAttribute swap the attribute and destroy
 * the old one.
 */
#include "sdk/utils/znx_geometry_converter.h"

#include <cstring>

#include "sdk/animation/znx_anim_curve.h"
#include "sdk/animation/znx_anim_layer.h"
#include "sdk/animation/znx_anim_stack.h"
#include "sdk/foundation/znx_array.h"
#include "sdk/foundation/znx_vector4.h"
#include "sdk/geometry/znx_geometry.h"
#include "sdk/geometry/znx_nurbs.h"
#include "sdk/geometry/znx_nurbs_surface.h"
#include "sdk/geometry/znx_shape.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/shading/znx_blend_shape.h"
#include "sdk/shading/znx_deformer.h"

namespace {

// Forms other than periodic and closed are open.
int32_t NurbsForm(int32_t type) {
  return (type == ZnxNurbsSurface::ePeriodic || type == ZnxNurbsSurface::eClosed) ? type : ZnxNurbsSurface::eOpen;
}

void CopyKnots(double* to, int32_t toCount, const double* from, int32_t fromCount) {
  const int32_t n = toCount < fromCount ? toCount : fromCount;
  if (to && from && n > 0) std::memcpy(to, from, sizeof(double) * static_cast<size_t>(n));
}

// The surface's fields into the object, U and V exchanged on request; the points then still
// lie in the surface's order.
void CopySurfaceFields(ZnxNurbs* nurbs, ZnxNurbsSurface* surface, bool exchange) {
  // u picks which half of each pair becomes U. With exchange, u is 1, so the object's U order,
  // count, form, knots and step are the surface's V ones.
  const int32_t u = exchange ? 1 : 0;
  const int32_t orders[2] = {surface->GetUOrder(), surface->GetVOrder()};
  const int32_t counts[2] = {surface->GetUCount(), surface->GetVCount()};
  const int32_t types[2] = {NurbsForm(surface->GetUType()), NurbsForm(surface->GetVType())};
  const int32_t steps[2] = {surface->GetUStep(), surface->GetVStep()};
  const double* knots[2] = {surface->GetUKnotVector(), surface->GetVKnotVector()};
  const int32_t knotCounts[2] = {surface->GetUKnotCount(), surface->GetVKnotCount()};
  nurbs->SetOrder(orders[u], orders[1 - u]);
  nurbs->InitControlPoints(counts[u], types[u], counts[1 - u], types[1 - u]);
  // Only as many points as both hold are copied; any surplus object points keep what
  // InitControlPoints gave them.
  const int32_t points = nurbs->GetControlPointsCount() < surface->GetControlPointsCount()
                             ? nurbs->GetControlPointsCount()
                             : surface->GetControlPointsCount();
  for (int32_t i = 0; i < points; ++i) nurbs->GetControlPoints()[i] = surface->GetControlPoints()[i];
  CopyKnots(nurbs->GetUKnotVector(), nurbs->GetUKnotCount(), knots[u], knotCounts[u]);
  CopyKnots(nurbs->GetVKnotVector(), nurbs->GetVKnotCount(), knots[1 - u], knotCounts[1 - u]);
  nurbs->SetStep(steps[u], steps[1 - u]);
  nurbs->SetApplyFlipLinks(surface->GetApplyFlipLinks());
  nurbs->SetApplyFlipUV(surface->GetApplyFlipUV());
}

}  // namespace

// ---- conversions ------------------------------------------------------------------------------

bool ZnxGeometryConverter::ReplaceNurbsSurfaceByNurbs(ZnxNode* node) {
  ZnxGeometry* geometry = node ? node->GetGeometry() : nullptr;
  ZnxNurbsSurface* surface = ZnxObjectCast<ZnxNurbsSurface>(geometry);
  if (!surface) return false;
  ZnxNurbs* nurbs = MakeNurbsFromNurbsSurface(surface);
  if (!nurbs) return false;
  return ReplaceGeometryWithAnimation(node, nurbs);
}

ZnxNurbs* ZnxGeometryConverter::MakeNurbsFromNurbsSurface(ZnxNurbsSurface* surface) {
  if (!surface || !mManager) return nullptr;
  ZnxNurbs* nurbs = ZnxNurbs::Create(mManager, surface->GetName());
  if (!nurbs) return nullptr;
  // A surface that flips its normals is copied field for field, with no transposition of points,
  // skin or shapes.
  if (surface->GetFlipNormals()) {
    CopyNurbsSurfaceToNurbs(nurbs, surface);
  } else {
    // The point of (u, v) moves to (v, u); so do the indices that name points.
    const int32_t a = surface->GetUCount();
    const int32_t b = surface->GetVCount();
    CopySurfaceFields(nurbs, surface, true);
    // The surface's points form b rows of a (U count a) and end as a rows of b, matching the
    // exchanged counts. With a = 2 and b = 3, the point at old index 1 (row 0, column 1) lands at
    // index 3.
    TransposeControlPoints(nurbs, b, a);
    // Deformers are cloned onto the object first, because the next two calls remap the skin and
    // target shapes found on the object.
    CopyDeformersLayersAndPivot(nurbs, surface);
    // This call takes (a, b) where the others take (b, a). Cluster index c becomes c / a + b·(c
    // mod a), so index 1 with a = 2 and b = 3 becomes 3, as its point did.
    RemapTransposedSkin(nurbs, a, b);
    TransposeTargetShapes(nurbs, b, a);
  }
  // On both paths every weight is set to 1 afterwards, replacing whatever weights were copied.
  for (int32_t i = 0, n = nurbs->GetControlPointsCount(); i < n; ++i) nurbs->GetControlPoints()[i][3] = 1.0;
  return nurbs;
}

void ZnxGeometryConverter::CopyNurbsSurfaceToNurbs(ZnxNurbs* nurbs, ZnxNurbsSurface* surface) {
  if (!nurbs || !surface) return;
  CopySurfaceFields(nurbs, surface, false);
  CopyDeformersLayersAndPivot(nurbs, surface);
}

void ZnxGeometryConverter::CopyDeformersLayersAndPivot(ZnxGeometry* to, ZnxGeometry* from) {
  if (!to || !from) return;
  for (int32_t i = 0, n = from->GetDeformerCount(); i < n; ++i) {
    ZnxDeformer* deformer = from->GetDeformer(i);
    if (ZnxDeformer* clone = ZnxObjectCast<ZnxDeformer>(deformer ? deformer->Clone(0) : nullptr)) {
      to->AddDeformer(clone);
    }
  }
  to->CopyLayers(*from);
  if (from->HasPivot()) to->SetPivot(from->GetPivot());
}

void ZnxGeometryConverter::TransposeControlPoints(ZnxGeometryBase* geometry, int32_t a, int32_t b) {
  if (!geometry || a <= 0 || b <= 0) return;
  // The product is taken in 64 bits so it cannot overflow. More cells than points leaves the
  // geometry unchanged.
  const int64_t cells = static_cast<int64_t>(a) * b;
  if (cells > geometry->GetControlPointsCount()) return;
  ZnxVector4* points = geometry->GetControlPoints();
  ZnxArray<ZnxVector4> old;
  old.Resize(static_cast<int32_t>(cells));
  // The points are copied out first, because the transposed writes would otherwise overwrite
  // values not yet read.
  for (int32_t i = 0; i < cells; ++i) old[i] = points[i];
  for (int32_t i = 0; i < b; ++i) {
    for (int32_t j = 0; j < a; ++j) points[i * a + j] = old[j * b + i];
  }
}

// ---- replacing attributes ---------------------------------------------------------------------

bool ZnxGeometryConverter::ReplaceGeometryWithAnimation(ZnxNode* node, ZnxGeometry* geometry) {
  ZnxGeometry* old = node ? node->GetGeometry() : nullptr;
  if (!old || !geometry) return false;
  // Animation is copied while the old geometry still exists, since ReplaceNodeAttribute destroys
  // it.
  CopyShapeChannelAnimation(node->GetScene(), old, geometry);
  ReplaceNodeAttribute(node, geometry);
  return true;
}

void ZnxGeometryConverter::ReplaceNodeAttribute(ZnxNode* node, ZnxNodeAttribute* attribute) {
  ZnxNodeAttribute* old = node ? node->GetNodeAttribute() : nullptr;
  // Passing the current attribute returns early, so the destroy below never removes the attribute
  // just set.
  if (!old || old == attribute) return;
  // Every node that shows the old attribute shows the new one instead.
  ZnxArray<ZnxNode*> users;
  for (int32_t i = 0, n = old->GetNodeCount(); i < n; ++i) {
    if (ZnxNode* user = old->GetNode(i)) users.Add(user);
  }
  // With one user or none, only the given node is changed; otherwise every gathered user switches.
  if (users.GetCount() <= 1) {
    node->SetNodeAttribute(attribute);
  } else {
    for (ZnxNode* user : users) user->SetNodeAttribute(attribute);
  }
  old->Destroy();
}

void ZnxGeometryConverter::CopyShapeChannelAnimation(ZnxScene* scene, ZnxGeometry* source, ZnxGeometry* destination) {
  if (!scene || !source || !destination) return;
  ZnxManager* manager = destination->GetManager();
  // Every stack and layer is walked, so each layer's curves are copied. A channel without a curve
  // gets its percent set once per layer, to the same value each time.
  for (int32_t s = 0, stacks = scene->GetSourceObjectCount<ZnxAnimStack>(); s < stacks; ++s) {
    ZnxAnimStack* stack = scene->GetSourceObject<ZnxAnimStack>(s);
    for (int32_t l = 0, layers = stack ? stack->GetSourceObjectCount<ZnxAnimLayer>() : 0; l < layers; ++l) {
      ZnxAnimLayer* layer = stack->GetSourceObject<ZnxAnimLayer>(l);
      for (int32_t j = 0, n = source->GetDeformerCount(ZnxDeformer::eBlendShape); j < n; ++j) {
        auto* from = ZnxObjectCast<ZnxBlendShape>(source->GetDeformer(j, ZnxDeformer::eBlendShape));
        if (!from) continue;
        // The destination's blend shape and channels, made when missing.
        auto* to = ZnxObjectCast<ZnxBlendShape>(destination->GetDeformer(j, ZnxDeformer::eBlendShape));
        // Blend shapes are matched by index j. A missing one is created and read back at j, and
        // the loop stops if creating or adding fails.
        while (!to && manager) {
          ZnxBlendShape* made = ZnxBlendShape::Create(manager, from->GetName());
          if (!made || destination->AddDeformer(made) < 0) break;
          to = ZnxObjectCast<ZnxBlendShape>(destination->GetDeformer(j, ZnxDeformer::eBlendShape));
        }
        if (!to) continue;
        for (int32_t k = 0, channels = from->GetBlendShapeChannelCount(); k < channels; ++k) {
          ZnxBlendShapeChannel* fromChannel = from->GetBlendShapeChannel(k);
          // Channels are appended until index k exists; a null source channel gives a channel with
          // an empty name.
          while (to->GetBlendShapeChannelCount() <= k && manager) {
            ZnxBlendShapeChannel* made = ZnxBlendShapeChannel::Create(
                manager, fromChannel ? fromChannel->GetName() : "");
            if (!made || !to->AddBlendShapeChannel(made)) break;
          }
          ZnxBlendShapeChannel* toChannel = to->GetBlendShapeChannel(k);
          if (!toChannel) continue;
          // A curve on this layer is copied into a curve made on the destination. Without one, the
          // static deform percent is carried instead.
          if (ZnxAnimCurve* curve = source->GetShapeChannel(j, k, layer, false)) {
            if (ZnxAnimCurve* copy = destination->GetShapeChannel(j, k, layer, true)) copy->CopyFrom(*curve, true);
          } else {
            ZnxBlendShapeChannel::SetDeformPercent(toChannel, ZnxBlendShapeChannel::GetDeformPercent(fromChannel));
          }
        }
      }
    }
  }
}
