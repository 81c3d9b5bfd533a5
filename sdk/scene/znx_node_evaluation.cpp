// A node's evaluation entry points, the animation interval of its subtree and the spatial
// queries on its meshes.

#include <cfloat>
#include <cmath>

#include "sdk/animation/znx_anim_curve_node.h"
#include "sdk/animation/znx_anim_evaluator.h"
#include "sdk/animation/znx_anim_layer.h"
#include "sdk/animation/znx_anim_stack.h"
#include "sdk/foundation/znx_array.h"
#include "sdk/foundation/znx_set.h"
#include "sdk/foundation/znx_vector3.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_evaluation_cache.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_node_attribute.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/shading/znx_control_point_deformer.h"
#include "sdk/shading/znx_deformer.h"

namespace {

// Answered when a node has no evaluator at all (no scene evaluator, no manager).
ZnxAffineMatrix& NoMatrix() {
  // Per-thread storage is reset to identity on every call, so writes a caller made through an
  // earlier returned reference never reach a later answer.
  static thread_local ZnxAffineMatrix matrix;
  matrix.SetIdentity();
  return matrix;
}

ZnxVector4& NoVector() {
  // Same scheme as NoMatrix, reset to the zero vector on every call.
  static thread_local ZnxVector4 vector;
  vector = ZnxVector4(0.0, 0.0, 0.0, 0.0);
  return vector;
}

// The node's global transform with the source set's geometric transform on the right: where
// its attribute's points are in the world.
ZnxAffineMatrix WorldMatrixOfAttribute(ZnxNode* node, const ZnxTime& time) {
  // Uses pivot set 0 with no target applied; that set's geometric translation, rotation and
  // scaling are multiplied on the right of the global transform.
  const ZnxAffineMatrix global = node->EvaluateGlobalTransform(time, 0, false, false);
  const ZnxAffineMatrix geometric(node->GetGeometricTranslation(0), node->GetGeometricRotation(0),
                                  node->GetGeometricScaling(0));
  return global * geometric;
}

// The mesh's control points in the world at the time, moved by its blend shapes and skins;
// false when they do not deform it there (no skin or target shape, a vertex cache that only
// the point-cache library can play, the static pose, or no animation stack to read). Skinned
// points come out relative to the attribute's world matrix, so that points no cluster weights
// follow the node like the rest.
bool DeformedWorldPoints(ZnxNode* node, ZnxMesh* mesh, const ZnxTime& time,
                         ZnxArray<ZnxVector4>& points) {
  // Infinite time stands for the static pose, and unloaded content has no points to move.
  if (time == ZnxTime(ZnxTime::kInfinite) || !mesh->IsContentLoaded()) return false;
  const bool skinned = mesh->GetDeformerCount(ZnxDeformer::eSkin) > 0;
  const bool shaped = mesh->GetShapeCount() > 0;
  // A vertex cache rules the mesh out even when skins or shapes are also present.
  if ((!skinned && !shaped) || mesh->GetDeformerCount(ZnxDeformer::eVertexCache) > 0) return false;
  const int32_t count = mesh->GetControlPointsCount();
  const ZnxVector4* source = mesh->GetControlPoints();
  if (count <= 0 || !source) return false;
  ZnxControlPointDeformer deformer;
  // The deformer must cover exactly the control points, so point indices match between the two.
  if (!deformer.Initialize(node, mesh) || deformer.GetCount() != count) return false;
  if (!points.Resize(count)) return false;
  for (int32_t i = 0; i < count; ++i) points[i] = source[i];
  const ZnxAffineMatrix world = WorldMatrixOfAttribute(node, time);
  // Blend shapes run before the skin, so skinning moves the already shaped points.
  if (shaped) deformer.ApplyBlendShapes(points.GetData(), time);
  if (skinned) deformer.ApplySkin(points.GetData(), time, &world, nullptr);
  // Every point then goes through the same world matrix, whether or not a cluster moved it.
  for (int32_t i = 0; i < count; ++i) points[i] = world.MultiplyPoint(points[i]);
  return true;
}

ZnxMesh* MeshAttribute(const ZnxNode* node, int32_t index) {
  ZnxNodeAttribute* attribute = node->GetNodeAttributeByIndex(index);
  // Only attributes whose type code is eMesh and that cast to ZnxMesh count.
  if (!attribute || attribute->GetAttributeType() != ZnxNodeAttribute::eMesh) return nullptr;
  return ZnxObjectCast<ZnxMesh>(attribute);
}

bool WidenByObject(ZnxTimeSpan& span, ZnxObject* object, ZnxAnimLayer* layer) {
  bool found = false;
  // Every source of every property is examined; a curve node widens the span only if it belongs to
  // the layer and reports a key span, and found says whether any did.
  for (ZnxProperty property = object->GetFirstProperty(); property.IsValid();
       property = object->GetNextProperty(property)) {
    for (int32_t s = 0, n = property.CountSources(); s < n; ++s) {
      auto* curveNode = ZnxObjectCast<ZnxAnimCurveNode>(property.GetSource(s));
      if (curveNode && layer->IsMember(curveNode) && curveNode->GetKeyTimeSpan(span)) {
        found = true;
      }
    }
  }
  return found;
}

// Moller-Trumbore; the distance along the direction, or a negative value for no hit.
double RayTriangle(const ZnxVector4& origin, const ZnxVector4& direction, const ZnxVector4& v0,
                   const ZnxVector4& v1, const ZnxVector4& v2, bool culling) {
  constexpr double kEpsilon = 1e-6;
  auto vec = [](const ZnxVector4& a) { return ZnxVector4(a[0], a[1], a[2], 0.0); };
  // The w component is dropped so that the homogeneous 1 of points never enters the cross and dot
  // products.
  const ZnxVector4 e1 = vec(v1 - v0), e2 = vec(v2 - v0), d = vec(direction);
  const ZnxVector4 p = d.CrossProduct(e2);
  const double det = e1.DotProduct(p);
  // A determinant near zero means the ray runs parallel to the triangle; with culling, every
  // negative determinant is rejected as well, so only one winding can be hit.
  if (culling ? det < kEpsilon : std::fabs(det) <= kEpsilon) return -1.0;
  const ZnxVector4 s = vec(origin - v0);
  const double u = s.DotProduct(p) / det;
  // u and v are barycentric coordinates; the hit lies inside only when u and v are at least 0 and
  // u + v is at most 1.
  if (u < 0.0 || u > 1.0) return -1.0;
  const ZnxVector4 q = s.CrossProduct(e1);
  const double v = d.DotProduct(q) / det;
  if (v < 0.0 || u + v > 1.0) return -1.0;
  const double t = e2.DotProduct(q) / det;
  // t counts multiples of direction, which need not be unit length: from origin (0,0,-1) along
  // (0,0,2), a triangle in the plane z = 0 around the axis gives t = 0.5. Hits behind the origin
  // or within epsilon of it give -1.
  return t > kEpsilon ? t : -1.0;
}

}  // namespace

// Prefers the evaluator of the first scene the node is connected to, then the manager's default;
// the result is null only when both are missing.
ZnxAnimEvaluator* ZnxNode::GetAnimationEvaluator() const {
  // GetScene, without the filtered view it would make for every node of a large scene.
  auto* scene = static_cast<ZnxScene*>(ZnxFirstDestinationOfClass(this, ZnxScene::ClassId));
  if (scene) {
    if (ZnxAnimEvaluator* evaluator = scene->GetAnimationEvaluator()) return evaluator;
  }
  ZnxManager* manager = GetManager();
  return manager ? manager->GetDefaultEvaluator() : nullptr;
}

ZnxAffineMatrix& ZnxNode::EvaluateGlobalTransform(ZnxTime time, int32_t pivotSet,
                                                  bool applyTarget, bool force) {
  ZnxAnimEvaluator* evaluator = GetAnimationEvaluator();
  // With no evaluator, the per-thread identity matrix is returned, so callers still get a
  // reference.
  if (!evaluator) return NoMatrix();
  return evaluator->GetNodeGlobalTransform(this, time, pivotSet, applyTarget, force);
}

ZnxAffineMatrix& ZnxNode::EvaluateLocalTransform(ZnxTime time, int32_t pivotSet,
                                                 bool applyTarget, bool force) {
  ZnxAnimEvaluator* evaluator = GetAnimationEvaluator();
  if (!evaluator) return NoMatrix();
  return evaluator->GetNodeLocalTransform(this, time, pivotSet, applyTarget, force);
}

ZnxVector4& ZnxNode::EvaluateLocalTranslation(ZnxTime time, int32_t pivotSet, bool applyTarget,
                                              bool force) {
  ZnxAnimEvaluator* evaluator = GetAnimationEvaluator();
  if (!evaluator) return NoVector();
  return evaluator->GetNodeLocalTranslation(this, time, pivotSet, applyTarget, force);
}

ZnxVector4& ZnxNode::EvaluateLocalRotation(ZnxTime time, int32_t pivotSet, bool applyTarget,
                                           bool force) {
  ZnxAnimEvaluator* evaluator = GetAnimationEvaluator();
  if (!evaluator) return NoVector();
  return evaluator->GetNodeLocalRotation(this, time, pivotSet, applyTarget, force);
}

ZnxVector4& ZnxNode::EvaluateLocalScaling(ZnxTime time, int32_t pivotSet, bool applyTarget,
                                          bool force) {
  ZnxAnimEvaluator* evaluator = GetAnimationEvaluator();
  if (!evaluator) return NoVector();
  return evaluator->GetNodeLocalScaling(this, time, pivotSet, applyTarget, force);
}

bool ZnxNode::GetAnimationInterval(ZnxTimeSpan& span, ZnxAnimStack* stack, int32_t layerIndex) {
  // The span starts inverted, from plus to minus infinity; when nothing reports keys it is left
  // that way and false is returned.
  span = ZnxTimeSpan(ZnxTime(ZnxTime::kInfinite), ZnxTime(ZnxTime::kMinusInfinite));
  if (!stack) {
    ZnxScene* scene = GetScene();
    // Without a stack, the scene's first stack is used; no scene or no stack gives false.
    stack = scene ? scene->GetSourceObject<ZnxAnimStack>(0) : nullptr;
    if (!stack) return false;
  }
  ZnxAnimLayer* layer = stack->GetLayer(layerIndex);
  // A null layer at layerIndex also ends with false and the inverted span.
  if (!layer) return false;
  bool found = false;
  // Walks the whole subtree depth first with an explicit stack, and the seen set stops a node
  // reached twice from being read twice. Each node's own properties count, and of its attributes
  // only the default one.
  ZnxSet<const ZnxNode*> seen;
  ZnxArray<ZnxNode*> pending;
  pending.Add(this);
  seen.Insert(this);
  while (pending.GetCount() > 0) {
    ZnxNode* node = pending.RemoveLast();
    if (WidenByObject(span, node, layer)) found = true;
    if (ZnxNodeAttribute* attribute = node->GetNodeAttribute()) {
      if (WidenByObject(span, attribute, layer)) found = true;
    }
    for (int32_t i = node->GetChildCount() - 1; i >= 0; --i) {
      ZnxNode* child = node->GetChild(i);
      if (child && seen.Insert(child).second) pending.Add(child);
    }
  }
  return found;
}

bool ZnxNode::EvaluateGlobalBoundingBoxMinMaxCenter(ZnxVector4& min, ZnxVector4& max,
                                                    ZnxVector4& center, const ZnxTime& time) {
  center = ZnxVector4(0.0, 0.0, 0.0, 0.0);
  // Min and max start at the extremes so that the first point sets both.
  min = ZnxVector4(DBL_MAX, DBL_MAX, DBL_MAX, 0.0);
  max = ZnxVector4(-DBL_MAX, -DBL_MAX, -DBL_MAX, 0.0);
  bool measured = false;
  for (int32_t a = 0, n = GetNodeAttributeCount(); a < n; ++a) {
    ZnxMesh* mesh = MeshAttribute(this, a);
    // Loaded meshes with no points are skipped; unloaded ones are not, because DeformedWorldPoints
    // refuses them and the computed bounding box is used instead.
    if (!mesh || (mesh->IsContentLoaded() && mesh->GetControlPointsCount() == 0)) continue;
    ZnxArray<ZnxVector4> deformed;
    if (DeformedWorldPoints(this, mesh, time, deformed)) {
      for (const ZnxVector4& p : deformed) {
        for (int i = 0; i < 3; ++i) {
          if (p[i] < min[i]) min[i] = p[i];
          if (p[i] > max[i]) max[i] = p[i];
        }
      }
      measured = true;
      continue;
    }
    // An undeformed mesh contributes its local bounding box, refreshed by ComputeBBox and read
    // back from BBoxMin and BBoxMax.
    mesh->ComputeBBox();
    const ZnxVector3 low = mesh->BBoxMin.Get<ZnxVector3>();
    const ZnxVector3 high = mesh->BBoxMax.Get<ZnxVector3>();
    const ZnxAffineMatrix world = WorldMatrixOfAttribute(this, time);
    // All eight corners: a rotated box reaches beyond the images of two opposite corners.
    for (int corner = 0; corner < 8; ++corner) {
      // Bits 0, 1 and 2 of corner pick high or low on x, y and z: corner 5, binary 101, gives high
      // x, low y and high z.
      const ZnxVector4 local((corner & 1) ? high[0] : low[0], (corner & 2) ? high[1] : low[1],
                             (corner & 4) ? high[2] : low[2], 1.0);
      const ZnxVector4 p = world.MultiplyPoint(local);
      for (int i = 0; i < 3; ++i) {
        if (p[i] < min[i]) min[i] = p[i];
        if (p[i] > max[i]) max[i] = p[i];
      }
    }
    measured = true;
  }
  // With no measured mesh, min and max keep their extremes, center stays zero and false is
  // returned.
  if (!measured) return false;
  for (int i = 0; i < 3; ++i) center[i] = (min[i] + max[i]) / 2.0;
  return true;
}

bool ZnxNode::EvaluateRayIntersection(ZnxVector4& hit, const ZnxVector4& origin,
                                      const ZnxVector4& direction, bool backFaceCulling,
                                      const ZnxTime& time) {
  // best holds the nearest positive distance over all meshes, and stays -1 until a triangle is
  // hit.
  double best = -1.0;
  for (int32_t a = 0, n = GetNodeAttributeCount(); a < n; ++a) {
    ZnxMesh* mesh = MeshAttribute(this, a);
    // A mesh whose content is not loaded has no points to test.
    if (!mesh || !mesh->IsContentLoaded() || !mesh->HasOnlyTriangles()) continue;
    const int32_t pointCount = mesh->GetControlPointsCount();
    const ZnxVector4* points = mesh->GetControlPoints();
    if (pointCount <= 0 || !points) continue;
    ZnxArray<ZnxVector4> worldPoints;
    // Without deformation, the stored control points are moved by the attribute's world matrix.
    if (!DeformedWorldPoints(this, mesh, time, worldPoints)) {
      worldPoints.Clear();
      const ZnxAffineMatrix world = WorldMatrixOfAttribute(this, time);
      for (int32_t i = 0; i < pointCount; ++i) worldPoints.Add(world.MultiplyPoint(points[i]));
    }
    bool improved = false;
    for (int32_t p = 0, polygons = mesh->GetPolygonCount(); p < polygons; ++p) {
      if (mesh->GetPolygonSize(p) != 3) continue;
      int32_t corners[3];
      bool inRange = true;
      for (int c = 0; c < 3; ++c) {
        corners[c] = mesh->GetPolygonVertex(p, c);
        // A corner index outside the control points drops that triangle instead of reading past
        // worldPoints.
        if (corners[c] < 0 || corners[c] >= pointCount) inRange = false;
      }
      if (!inRange) continue;
      const double t = RayTriangle(origin, direction, worldPoints[corners[0]],
                                   worldPoints[corners[1]], worldPoints[corners[2]],
                                   backFaceCulling);
      if (t > 0.0 && (best < 0.0 || t < best)) {
        best = t;
        improved = true;
      }
    }
    // hit is rewritten only when this mesh found a nearer triangle, so a miss leaves the caller's
    // vector unchanged; its w is 1.
    if (improved) {
      hit = ZnxVector4(origin[0] + direction[0] * best, origin[1] + direction[1] * best,
                       origin[2] + direction[2] * best, 1.0);
    }
  }
  return best > 0.0;
}
