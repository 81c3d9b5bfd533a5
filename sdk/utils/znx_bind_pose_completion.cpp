// Counting and completing the bind poses of a scene.

#include "sdk/utils/znx_bind_pose_completion.h"

#include "sdk/foundation/znx_affine_matrix.h"
#include "sdk/foundation/znx_array.h"
#include "sdk/object/znx_manager.h"
#include "sdk/object/znx_object_filter.h"
#include "sdk/object/znx_registered_class.h"
#include "sdk/scene/znx_document.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_node_attribute.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/shading/znx_deformer.h"
#include "sdk/shading/znx_pose.h"

namespace {

// Matrices closer than this per element count as equal: bind data from files is noisy.
constexpr double kBindTolerance = 0.5;

bool SameMatrix(const ZnxAffineMatrix& a, const ZnxAffineMatrix& b) { return a.Compare(b, kBindTolerance) == 0; }

ZnxAffineMatrix Identity() {
  ZnxAffineMatrix m;
  m.SetIdentity();
  return m;
}

// The node's geometry: its default attribute when that is a geometry.
ZnxObject* GeometryOf(const ZnxNode* node) {
  ZnxNodeAttribute* attribute = node->GetNodeAttribute();
  return ZnxIsOfRegisteredClass(attribute, "ZnxGeometry") ? attribute : nullptr;
}

ZnxSkin* FirstSkinOf(const ZnxObject* geometry) {
  for (int32_t i = 0, n = geometry->GetSourceObjectCount<ZnxSkin>(); i < n; ++i) {
    ZnxSkin* skin = geometry->GetSourceObject<ZnxSkin>(i);
    if (skin && skin->GetDeformerType() == ZnxDeformer::eSkin) return skin;
  }
  return nullptr;
}

// The node's global transform at time 0, as the scene's evaluator composes it (pivots,
// pre- and post-rotation, inherit type and animation included).
ZnxAffineMatrix GlobalTransformAtZero(ZnxNode* node) {
  return node->EvaluateGlobalTransform(ZnxTime(0));
}

bool ContainsPose(const ZnxArray<ZnxPose*>& poses, const ZnxPose* pose) {
  for (const ZnxPose* p : poses) {
    if (p == pose) return true;
  }
  return false;
}

}  // namespace

int32_t ZnxCountBindPoses(ZnxScene* scene) {
  if (!scene) return 0;
  int32_t count = 0;
  for (int32_t i = 0, n = scene->GetSourceObjectCount<ZnxPose>(); i < n; ++i) {
    ZnxPose* pose = scene->GetSourceObject<ZnxPose>(i);
    if (pose && pose->IsBindPose()) ++count;
  }
  return count;
}

bool ZnxIsInBindPose(const ZnxManager* manager, ZnxNode* node, ZnxArray<ZnxPose*>& poses,
                     ZnxArray<int32_t>& indices) {
  if (!manager || !node) return false;
  bool found = false;
  for (int32_t d = 0; d < manager->GetDocumentCount(); ++d) {
    ZnxScene* scene = ZnxObjectCast<ZnxScene>(manager->GetDocument(d));
    if (!scene) continue;
    for (int32_t i = 0, n = scene->GetSourceObjectCount<ZnxPose>(); i < n; ++i) {
      ZnxPose* pose = scene->GetSourceObject<ZnxPose>(i);
      if (!pose || !pose->IsBindPose()) continue;
      int32_t index = pose->Find(node);
      if (index < 0) continue;
      poses.Add(pose);
      indices.Add(index);
      found = true;
    }
  }
  return found;
}

void ZnxAddMissingBindPoses(ZnxManager* manager, ZnxScene* scene, ZnxArray<ZnxNode*>* skipped) {
  if (!manager || !scene) return;
  ZnxPose* added = nullptr;
  const ZnxAffineMatrix identity = Identity();
  // The count is read again on every round: the new pose joins the scene on the way.
  for (int32_t i = 0; i < scene->GetSourceObjectCount<ZnxNode>(); ++i) {
    ZnxNode* node = scene->GetSourceObject<ZnxNode>(i);
    ZnxObject* geometry = node ? GeometryOf(node) : nullptr;
    if (!geometry) continue;

    ZnxArray<ZnxPose*> poses;
    ZnxArray<int32_t> indices;
    const bool inPose = ZnxIsInBindPose(manager, node, poses, indices);
    const bool inAdded = inPose && added && ContainsPose(poses, added);
    bool covered = inPose;
    if (geometry->GetDestinationObjectCount<ZnxNode>() >= 2) {
      for (int32_t u = 0, n = geometry->GetDestinationObjectCount<ZnxNode>(); u < n; ++u) {
        ZnxNode* user = geometry->GetDestinationObject<ZnxNode>(u);
        ZnxArray<ZnxPose*> userPoses;
        ZnxArray<int32_t> userIndices;
        if (user && user != node && ZnxIsInBindPose(manager, user, userPoses, userIndices)) {
          covered = true;
          break;
        }
      }
    }
    ZnxSkin* skin = FirstSkinOf(geometry);
    if (!skin || (covered && !inAdded)) continue;

    const int32_t clusterCount = skin->GetClusterCount();
    bool linkIdentity = true;
    bool sameTransform = true;
    ZnxAffineMatrix first;
    for (int32_t c = 0; c < clusterCount; ++c) {
      ZnxCluster* cluster = skin->GetCluster(c);
      if (!cluster) continue;
      if (!SameMatrix(cluster->GetTransformLinkMatrix(), identity)) linkIdentity = false;
      if (c == 0) first = cluster->GetTransformMatrix();
      if (!SameMatrix(cluster->GetTransformMatrix(), first)) sameTransform = false;
    }
    if (clusterCount > 0 && linkIdentity && !sameTransform) {
      // No bind pose can be derived for this mesh; the others still get theirs.
      if (skipped) skipped->Add(node);
      continue;
    }

    if (!added) {
      added = ZnxPose::Create(manager, "ZnxSDKBindPose");
      if (!added) return;
      added->SetIsBindPose(true);
      scene->GetRootProperty().ConnectSource(added);
    }
    const bool nodeIdentity = !node->GetParent() || SameMatrix(GlobalTransformAtZero(node), identity);
    const ZnxAffineMatrix global = nodeIdentity ? identity : GlobalTransformAtZero(node);
    bool meshAdded = false;
    for (int32_t c = 0; c < clusterCount; ++c) {
      ZnxCluster* cluster = skin->GetCluster(c);
      ZnxNode* link = cluster ? cluster->GetLink() : nullptr;
      if (!link) continue;
      ZnxAffineMatrix linkMatrix = cluster->GetTransformLinkMatrix();
      ZnxAffineMatrix transform = cluster->GetTransformMatrix();
      if (!nodeIdentity) {
        linkMatrix = linkMatrix.Inverse().Multiply(transform).Multiply(global.Inverse()).Inverse();
        transform = global;
      }
      // The mesh goes in with the first cluster that has a link, so that it is never left
      // out of its own bind pose.
      if (!meshAdded) {
        added->Add(node, ZnxMatrix(transform), false, true);
        meshAdded = true;
      }
      added->Add(link, ZnxMatrix(linkMatrix), false, true);
    }
  }
}
