/*
 * Bakes the mesh's blend shapes, and its skin when it has one, into its control points at infinite
 * time, in place. Normal tips are built beside the points and go through the same blend-shape and
 * skin passes, then each normal is rebuilt as tip minus point.
 */
#include "sdk/utils/znx_deformation_bake.h"

#include <vector>

#include "sdk/animation/znx_anim_stack.h"
#include "sdk/foundation/znx_affine_matrix.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/scene/znx_layer.h"
#include "sdk/scene/znx_layer_element.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/shading/znx_control_point_deformer.h"
#include "sdk/shading/znx_deformer.h"

bool ZnxBakeMeshDeformations(ZnxNode* node, ZnxMesh* mesh) {
  if (!node || !mesh) return false;
  const bool skinned = mesh->GetDeformerCount(ZnxDeformer::eSkin) > 0;
  // A mesh with no target shapes and no skin returns false before the scene gets an animation
  // stack.
  if (mesh->GetShapeCount() == 0 && !skinned) return false;
  ZnxScene* scene = node->GetScene();
  if (scene && !scene->GetCurrentAnimationStack()) {
    scene->CreateAnimStack("Bake");
    scene->SetCurrentAnimationStack(scene->GetSourceObject<ZnxAnimStack>(0));
  }
  ZnxControlPointDeformer deformer;
  if (!deformer.Initialize(node, mesh)) return false;
  const int32_t count = mesh->GetControlPointsCount();
  ZnxVector4* points = mesh->GetControlPoints();
  if (count <= 0 || !points) return false;
  // The tips of normals stored one per control point.
  ZnxLayer* layer = mesh->GetLayer(0);
  ZnxLayerElementNormal* normals = layer ? layer->GetNormals() : nullptr;
  // Normals follow only when stored directly, one per control point, with at least as many normals
  // as points; in any other layout they stay as they were.
  const bool byPoint = normals && normals->GetMappingMode() == ZnxLayerElement::eByVertice &&
                       normals->GetReferenceMode() == ZnxLayerElement::eDirect &&
                       normals->GetDirectArray().GetCount() >= count;
  std::vector<ZnxVector4> tips;
  if (byPoint) {
    tips.resize(size_t(count));
    for (int32_t i = 0; i < count; ++i) {
      const ZnxVector4 n = normals->GetDirectArray().GetAt(i);
      tips[size_t(i)] = ZnxVector4(points[i][0] + n[0], points[i][1] + n[1], points[i][2] + n[2], 1.0);
    }
  }
  const ZnxTime infinite(ZnxTime::kInfinite);
  const ZnxAffineMatrix global = node->EvaluateGlobalTransform(infinite);
  // Points and tips get blend shapes first and skin second, in that same order, so a tip moves
  // exactly as its point does.
  deformer.ApplyBlendShapes(points, infinite);
  if (byPoint) deformer.ApplyBlendShapes(tips.data(), infinite);
  if (skinned) {
    deformer.ApplySkin(points, infinite, &global);
    if (byPoint) deformer.ApplySkin(tips.data(), infinite, &global);
  }
  for (int32_t i = 0; byPoint && i < count; ++i) {
    const ZnxVector4& p = points[i];
    const ZnxVector4& t = tips[size_t(i)];
    // With point (1, 1, 1) and tip (1.5, 1, 1) under a skin that doubles, the results are (2, 2,
    // 2) and (3, 2, 2), so the normal is (1, 0, 0); w is 0 and the length is not renormalized.
    normals->GetDirectArray().SetAt(i, ZnxVector4(t[0] - p[0], t[1] - p[1], t[2] - p[2], 0.0));
  }
  return true;
}
