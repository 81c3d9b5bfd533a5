// The bind-pose check: does a bind pose hold every ancestor of its nodes and every link node
// of its geometry's skins, with matrices that agree with the skins' clusters?

#include <cmath>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "sdk/foundation/znx_affine_matrix.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/geometry/znx_geometry.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/scene/znx_user_notification.h"
#include "sdk/shading/znx_deformer.h"
#include "sdk/shading/znx_pose.h"

namespace {

// kNotBindPose is both a status message and the key the notification form compares the error
// string against, to tell a wrong pose type apart from the other failures.
constexpr const char* kNotBindPose = "Invalid bind pose object";
constexpr const char* kMissingParents = "Not all the parents are stored in this BindPose";
constexpr const char* kMissingDeformers = "Not all the deformers are stored in this BindPose";
constexpr const char* kMissingDeformerParents =
    "Not all the deformers parents are stored in this BindPose";
constexpr const char* kWrongMatrices = "The relative matrices do not match";

// Each problem overwrites the status, so a check that goes on past problems leaves the last one
// found in it; a null status is ignored.
void Report(ZnxStatus* status, const char* message) {
  if (status) status->SetCodeFormatted(ZnxStatus::UnknownError, "%s", message);
}

// A linear search keeps each node once per array, so a node reached from several entries or
// clusters is listed a single time.
void AddOnce(ZnxArray<ZnxNode*>& nodes, ZnxNode* node) {
  for (ZnxNode* n : nodes) {
    if (n == node) return;
  }
  nodes.Add(node);
}

// Copies the four rows so the pose matrix can be inverted with the affine type's Inverse.
ZnxAffineMatrix AffineOf(const ZnxMatrix& m) {
  ZnxAffineMatrix a;
  for (int r = 0; r < 4; ++r) a.SetRow(r, m.GetRow(r));
  return a;
}

// The standard row-major product: row i of a times b.
ZnxMatrix RowProduct(const ZnxMatrix& a, const ZnxMatrix& b) {
  ZnxMatrix c;
  for (int r = 0; r < 4; ++r) {
    for (int k = 0; k < 4; ++k) {
      c.Set(r, k, a.Get(r, 0) * b.Get(0, k) + a.Get(r, 1) * b.Get(1, k) + a.Get(r, 2) * b.Get(2, k) +
                      a.Get(r, 3) * b.Get(3, k));
    }
  }
  return c;
}

// Both as affine transforms: the upper 3x3 block and row 3, the last column (0, 0, 0, 1).
ZnxMatrix AffineRowProduct(const ZnxAffineMatrix& a, const ZnxAffineMatrix& b) {
  ZnxMatrix c;
  for (int r = 0; r < 4; ++r) {
    for (int k = 0; k < 3; ++k) {
      double value = a.Get(r, 0) * b.Get(0, k) + a.Get(r, 1) * b.Get(1, k) + a.Get(r, 2) * b.Get(2, k);
      // Row 3 is the translation: a's translation run through b's 3x3 block, plus b's own.
      // Example: a translates by (0, 0, 5) and b by (-1, 0, -5), the inverse of (1, 0, 5), so row
      // 3 is (-1, 0, 0).
      if (r == 3) value += b.Get(3, k);
      c.Set(r, k, value);
    }
    // The last column is set to (0, 0, 0, 1) whatever a and b hold in theirs.
    c.Set(r, 3, r == 3 ? 1.0 : 0.0);
  }
  return c;
}

bool Agree(const ZnxMatrix& a, const ZnxMatrix& b, double tolerance) {
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      const double x = a.Get(r, c);
      const double y = b.Get(r, c);
      if (tolerance == 0.0) {
        // A tolerance of zero asks for identical bits: 0.0 and -0.0 then differ, while two NaNs
        // with the same bits agree.
        if (std::memcmp(&x, &y, sizeof x) != 0) return false;
      } else if (!(std::fabs(x - y) <= tolerance)) {
        return false;
      }
    }
  }
  return true;
}

}  // namespace

bool ZnxPose::IsValidBindPose(ZnxNode* root, double tolerance, ZnxStatus* status) {
  // With no arrays given, the first problem of any kind ends the check.
  return IsValidBindPoseVerbose(root, nullptr, nullptr, nullptr, nullptr, tolerance, status);
}

bool ZnxPose::IsValidBindPoseVerbose(ZnxNode* root, ZnxArray<ZnxNode*>* missingAncestors,
                                     ZnxArray<ZnxNode*>* missingDeformers,
                                     ZnxArray<ZnxNode*>* missingDeformersAncestors,
                                     ZnxArray<ZnxNode*>* wrongMatrices, double tolerance,
                                     ZnxStatus* status) {
  // Cleared first so that a passing check leaves no error from an earlier call.
  if (status) status->Clear();
  // The type is checked before the root, so a rest pose with a null root reports the type error.
  if (mType != 'b') {
    Report(status, kNotBindPose);
    return false;
  }
  if (!root) {
    if (status) status->SetCode(ZnxStatus::InvalidParameter);
    return false;
  }
  RefreshNodes();
  bool result = true;

  ZnxNode* sceneRoot = nullptr;
  // The walks stop at the root of the first scene whose pose list holds this pose. Without a
  // manager, the root's parent serves as that stop; if no scene holds the pose, the walks stop
  // only at root or at a node without a parent.
  if (ZnxManager* manager = GetManager()) {
    for (int32_t d = 0; d < manager->GetDocumentCount() && !sceneRoot; ++d) {
      ZnxScene* scene = ZnxObjectCast<ZnxScene>(manager->GetDocument(d));
      if (!scene) continue;
      for (int32_t p = 0; p < scene->GetPoseCount(); ++p) {
        if (scene->GetPose(p) == this) {
          sceneRoot = scene->GetRootNode();
          break;
        }
      }
    }
  } else {
    sceneRoot = root->GetParent();
  }
  // Only when root has neither geometry nor skeleton are its direct children exempt, and only for
  // the ancestors of pose nodes.
  const bool rootIsPlain = !root->GetGeometry() && !root->GetSkeleton();

  // Shared by both phases: a node reached while walking the pose nodes' ancestors, even an exempt
  // one, is not reported again as a link's ancestor.
  std::unordered_set<const ZnxNode*> visited;
  std::unordered_map<const ZnxNode*, int32_t> entryOf;
  // emplace keeps the first index of a node that appears twice; a null node maps too, but no walk
  // starts from it.
  for (int32_t i = 0; i < mEntries.GetCount(); ++i) entryOf.emplace(mEntries[i]->mNode, i);

  // Walks up from the node's parent. A node already visited had its ancestors walked, which
  // also ends the walk on a cyclic hierarchy. False means: stop the whole check.
  auto walk = [&](const ZnxNode* start, bool exemptRootChildren, const char* message,
                  ZnxArray<ZnxNode*>* missing) {
    for (ZnxNode* p = start->GetParent(); p && p != root && p != sceneRoot; p = p->GetParent()) {
      if (!visited.insert(p).second) break;
      if (entryOf.count(p)) continue;
      // For example, a hip directly under a plain scene root is skipped, though it is still marked
      // visited.
      if (exemptRootChildren && rootIsPlain && p->GetParent() == root) continue;
      Report(status, message);
      if (!missing) return false;
      AddOnce(*missing, p);
      result = false;
    }
    return true;
  };

  // Phase one walks the ancestors of every pose node.
  for (int32_t i = 0; i < mEntries.GetCount(); ++i) {
    const ZnxNode* node = mEntries[i]->mNode;
    if (!node || !visited.insert(node).second) continue;
    if (!walk(node, true, kMissingParents, missingAncestors)) return false;
  }

  // Phase two takes each pose node with geometry, each of its skins, and each cluster with a link.
  for (int32_t j = 0; j < mEntries.GetCount(); ++j) {
    ZnxNode* node = mEntries[j]->mNode;
    ZnxGeometry* geometry = node ? node->GetGeometry() : nullptr;
    if (!geometry) continue;
    const ZnxMatrix& mj = mEntries[j]->mMatrix;
    for (int32_t s = 0, skins = geometry->GetDeformerCount(ZnxDeformer::eSkin); s < skins; ++s) {
      auto* skin = static_cast<ZnxSkin*>(geometry->GetDeformer(s, ZnxDeformer::eSkin));
      if (!skin) continue;
      for (int32_t c = 0; c < skin->GetClusterCount(); ++c) {
        ZnxCluster* cluster = skin->GetCluster(c);
        ZnxNode* link = cluster ? cluster->GetLink() : nullptr;
        if (!link) continue;
        const auto entry = entryOf.find(link);
        if (entry == entryOf.end()) {
          Report(status, kMissingDeformers);
          if (!missingDeformers) return false;
          AddOnce(*missingDeformers, link);
          result = false;
        }
        // The link is marked before its own walk, so a later walk that reaches it stops there.
        visited.insert(link);
        // This walk runs even when the link itself is missing, and with no exemption for children
        // of root.
        if (!walk(link, false, kMissingDeformerParents, missingDeformersAncestors)) return false;
        // A missing link has no pose matrix, so it gets no matrix comparison.
        if (entry == entryOf.end()) continue;
        const ZnxMatrix& mk = mEntries[entry->second]->mMatrix;
        // Pose node matrix times the inverse of the link's matrix, used as stored whatever mLocal
        // says. Example: mesh at (0, 0, 5) and bone at (1.0001, 0, 5) give row 3 = (-1.0001, 0,
        // 0).
        const ZnxMatrix poseSide = RowProduct(mj, ZnxMatrix(AffineOf(mk).Inverse()));
        // The cluster's transform times the inverse of its link transform; the check compares this
        // with the pose side entry by entry.
        const ZnxMatrix clusterSide = AffineRowProduct(cluster->GetTransformMatrix(),
                                                       cluster->GetTransformLinkMatrix().Inverse());
        if (!Agree(poseSide, clusterSide, tolerance)) {
          Report(status, kWrongMatrices);
          if (!wrongMatrices) return false;
          // Plain Add: a link compared from several clusters can appear more than once.
          wrongMatrices->Add(link);
          result = false;
        }
      }
    }
  }
  // False here means every problem was collected into an array.
  return result;
}

bool ZnxPose::IsValidBindPoseVerbose(ZnxNode* root, ZnxUserNotification* notification,
                                     double tolerance, ZnxStatus* status) {
  if (!notification) {
    return IsValidBindPoseVerbose(root, nullptr, nullptr, nullptr, nullptr, tolerance, status);
  }
  ZnxArray<ZnxNode*> ancestors;
  ZnxArray<ZnxNode*> deformers;
  ZnxArray<ZnxNode*> deformerAncestors;
  ZnxArray<ZnxNode*> matrices;
  const bool valid = IsValidBindPoseVerbose(root, &ancestors, &deformers, &deformerAncestors,
                                            &matrices, tolerance, status);
  // With all four arrays given, the only failures left in the status are a wrong pose type (entry
  // 0, with the pose's name) and a null root (entry 1, a detail without text).
  if (!valid && status) {
    if (status->GetCode() == ZnxStatus::UnknownError &&
        std::strcmp(status->GetErrorString(), kNotBindPose) == 0) {
      notification->AddDetail(0, GetName());
    } else if (status->GetCode() == ZnxStatus::InvalidParameter) {
      notification->AddDetail(1);
    }
  }
  // Entries 2, 3 and 4 get one detail per missing ancestor, missing link and missing link
  // ancestor, by node name.
  for (ZnxNode* node : ancestors) notification->AddDetail(2, node->GetName());
  for (ZnxNode* node : deformers) notification->AddDetail(3, node->GetName());
  for (ZnxNode* node : deformerAncestors) notification->AddDetail(4, node->GetName());
  return valid;
}
