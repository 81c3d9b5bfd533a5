/*
 * Bone records and the skeleton. The code allocates bones, walks the tree without recursion, maps
 * DOF lists to rotation orders and computes the rest pose. Every walk uses an explicit stack or
 * queue. ComputeBaseTransforms needs each bone's axis matrices (UpdateAxisMatrices) first.
 * RemoveDofLessChildren relies on the parentAxis and parentOffset values that
 * ComputeBaseTransforms sets, so it must run after it.
 */
#include "sdk/formats/motion/znx_asf_skeleton.h"

#include <cstring>
#include <utility>
#include <vector>

#include "sdk/animation/znx_anim_curve.h"
#include "sdk/animation/znx_rotation_order.h"
#include "sdk/foundation/znx_alloc.h"
#include "sdk/formats/motion/znx_motion_scene_utils.h"

namespace {

ZnxVector4 AsfScaled(const ZnxVector4& v, double k) { return ZnxVector4(v[0] * k, v[1] * k, v[2] * k, 0.0); }

ZnxVector4 AsfSum(const ZnxVector4& a, const ZnxVector4& b) {
  return ZnxVector4(a[0] + b[0], a[1] + b[1], a[2] + b[2], 0.0);
}

ZnxVector4 AsfDirection(const ZnxVector4& v) { return ZnxVector4(v[0], v[1], v[2], 0.0); }

// The bone's own vector: where its children start, in world axes. The root has none; its
// position is its node's business, not its children's.
ZnxVector4 AsfBoneVector(const ZnxAsfBone* bone) { return AsfScaled(bone->direction, bone->length); }

}  // namespace

// ---- records --------------------------------------------------------------------------------

ZnxAsfBone* ZnxAsfBone::Create() {
  // Placement-new into a ZnxMalloc block; a failed allocation gives null rather than a throw.
  void* block = ZnxMalloc(sizeof(ZnxAsfBone));
  return block ? new (block) ZnxAsfBone() : nullptr;
}

void ZnxAsfBone::Free(ZnxAsfBone* bone) {
  if (!bone) return;
  bone->Clear();
  ZnxDelete(bone);
}

void ZnxAsfBone::DestroyCurves() {
  for (ZnxAnimCurve*& curve : curves) {
    if (curve) curve->Destroy();
    curve = nullptr;
  }
}

void ZnxAsfBone::Clear() {
  // Every bone below is collected first, then freed; no walk over freed bones.
  std::vector<ZnxAsfBone*> below;
  // The subtree is gathered breadth-first, so every pointer is read before any bone is deleted;
  // parents are then freed before their children.
  for (int32_t i = 0; i < children.GetCount(); ++i) below.push_back(children[i]);
  for (size_t n = 0; n < below.size(); ++n) {
    for (int32_t i = 0; i < below[n]->children.GetCount(); ++i) below.push_back(below[n]->children[i]);
  }
  for (ZnxAsfBone* bone : below) {
    bone->DestroyCurves();
    bone->children.Clear();
    bone->scene = nullptr;
    ZnxDelete(bone);
  }
  DestroyCurves();
  children.Clear();
  scene = nullptr;
}

// Children are pushed last to first, so the first child is popped first and the walk is pre-order.
// A null name finds nothing, and names must match exactly.
ZnxAsfBone* ZnxAsfBone::Find(const char* boneName) {
  if (!boneName) return nullptr;
  std::vector<ZnxAsfBone*> pending{this};
  while (!pending.empty()) {
    ZnxAsfBone* bone = pending.back();
    pending.pop_back();
    if (std::strcmp(bone->name, boneName) == 0) return bone;
    for (int32_t i = bone->children.GetCount() - 1; i >= 0; --i) pending.push_back(bone->children[i]);
  }
  return nullptr;
}

// Does not remove the child from a former parent's list; a caller moving a bone must do that
// itself.
void ZnxAsfBone::AddChild(ZnxAsfBone* child) {
  if (!child) return;
  children.Add(child);
  child->parent = this;
}

// Removes only the first matching entry; a bone that is not a child is left alone.
void ZnxAsfBone::RemoveChild(ZnxAsfBone* child) {
  for (int32_t i = 0; i < children.GetCount(); ++i) {
    if (children[i] == child) {
      children.RemoveAt(i);
      child->parent = nullptr;
      return;
    }
  }
}

ZnxAsfBone* ZnxAsfBone::GetChild(int32_t index) const { return children.GetAt(index); }

bool ZnxAsfBone::HasDof(int32_t kind) const {
  for (int32_t i = 0; i < dofCount; ++i) {
    if (dofs[i] == kind) return true;
  }
  return false;
}

// Example: a bone with one child that has one child gives depth 2. The walk stops as soon as a
// level passes limit, so even a tree that loops back on itself ends with false.
bool ZnxAsfBone::MeasureDepth(int32_t limit, int32_t& depth) const {
  depth = 0;
  std::vector<std::pair<const ZnxAsfBone*, int32_t>> pending{{this, 0}};
  while (!pending.empty()) {
    auto [bone, level] = pending.back();
    pending.pop_back();
    if (level > depth) depth = level;
    if (depth > limit) {
      depth = limit;
      return false;
    }
    for (int32_t i = 0; i < bone->children.GetCount(); ++i) pending.emplace_back(bone->children[i], level + 1);
  }
  return true;
}

// ---- rotation orders ------------------------------------------------------------------------

int32_t ZnxAsfBone::GetRotationOrder(const int32_t* dofList, int32_t count) {
  // Rows are indexed by the last rotation axis and columns by the one before it. Axes not found
  // keep the defaults z, y. A single rx therefore gives kOrders[0][1] = 5, and a single ry gives
  // kOrders[1][1] = 4.
  static constexpr int32_t kOrders[3][3] = {{5, 5, 2}, {4, 4, 1}, {3, 0, 0}};
  int32_t axes[2] = {2, 1};
  int32_t found = 0;
  for (int32_t i = count - 1; i >= 0 && found < 2; --i) {
    switch (dofList[i]) {
      case eRx: axes[found++] = 0; break;
      case eRy: axes[found++] = 1; break;
      case eRz: axes[found++] = 2; break;
      default: break;
    }
  }
  return found == 0 ? 0 : kOrders[axes[0]][axes[1]];
}

void ZnxAsfBone::SetRotationDofs(int32_t* dofList, int32_t count, int32_t order) {
  static constexpr int32_t kKinds[6][3] = {{eRx, eRy, eRz}, {eRx, eRz, eRy}, {eRy, eRz, eRx},
                                           {eRy, eRx, eRz}, {eRz, eRx, eRy}, {eRz, eRy, eRx}};
  // An order outside 0..5, or fewer than three entries, leaves the list unchanged.
  if (order < 0 || order > 5 || count < 3) return;
  for (int32_t i = 0; i < 3; ++i) dofList[count - 3 + i] = kKinds[order][i];
}

ZnxAffineMatrix ZnxAsfBone::MatrixFromXyzAngles(const ZnxVector4& angles, int32_t order) {
  ZnxAffineMatrix matrix;
  ZnxRotationOrder rotationOrder;
  rotationOrder.SetOrder(order);
  rotationOrder.AnglesToMatrix(angles, matrix);
  return matrix;
}

ZnxVector4 ZnxAsfBone::XyzAnglesFromMatrix(const ZnxAffineMatrix& matrix, int32_t order) {
  ZnxVector4 angles(0.0, 0.0, 0.0, 0.0);
  ZnxRotationOrder rotationOrder;
  rotationOrder.SetOrder(order);
  rotationOrder.MatrixToAngles(matrix, angles);
  return angles;
}

// Call this again after axis or rotationOrder change; the rest-pose code reads only the cached
// matrices.
void ZnxAsfBone::UpdateAxisMatrices() {
  axisMatrix = MatrixFromXyzAngles(axis, rotationOrder);
  axisInverse = axisMatrix.Inverse();
}

// ---- rest pose ------------------------------------------------------------------------------

void ZnxAsfBone::ComputeBaseTransforms(bool baseTranslationInOffset, bool baseRotationInPreRotation) {
  // With both flags set, the whole rest pose goes into the pivots: the channels stay zero, offset
  // is the bone's own vector and parentOffset is the parent's.
  const bool both = baseTranslationInOffset && baseRotationInPreRotation;
  // Parents before children.
  std::vector<ZnxAsfBone*> pending{this};
  while (!pending.empty()) {
    ZnxAsfBone* bone = pending.back();
    pending.pop_back();
    const ZnxAsfBone* up = bone->parent;
    if (both) {
      bone->baseTranslation = ZnxVector4(0.0, 0.0, 0.0, 0.0);
      bone->baseRotation = ZnxVector4(0.0, 0.0, 0.0, 0.0);
      bone->offset = AsfBoneVector(bone);
      bone->parentOffset = up ? up->offset : ZnxVector4(0.0, 0.0, 0.0, 0.0);
    } else if (!up) {
      // The root's offset holds its position here, so with translation in the channels it becomes
      // the root's base translation.
      if (!baseTranslationInOffset) bone->baseTranslation = AsfDirection(bone->offset);
      if (!baseRotationInPreRotation) {
        bone->baseRotation = XyzAnglesFromMatrix(bone->axisMatrix, bone->GetRotationOrder());
      }
    } else {
      bone->offset = AsfBoneVector(bone);
      // A child of the root takes the root's bone vector rather than its offset, which holds the
      // position.
      bone->parentOffset = up->parent ? up->offset : AsfBoneVector(up);
      bone->parentAxis = up->axisMatrix;
      bone->parentAxisInverse = up->axisInverse;
      if (!baseTranslationInOffset) {
        // The parent's offset expressed in the parent's axes. Example: 10 along x under an axis
        // turned 90 about z gives (0, -10, 0).
        bone->baseTranslation = AsfDirection(bone->parentAxisInverse.MultiplyPoint(ZnxMotionPoint(bone->parentOffset)));
      }
      if (!baseRotationInPreRotation) {
        bone->baseRotation =
            XyzAnglesFromMatrix(bone->parentAxisInverse * bone->axisMatrix, bone->GetRotationOrder());
      }
    }
    // Children are pushed last to first, so parents are handled before children; the both-flags
    // branch reads up->offset, which is set on the parent's visit.
    for (int32_t i = bone->children.GetCount() - 1; i >= 0; --i) pending.push_back(bone->children[i]);
  }
}

void ZnxAsfBone::RemoveDofLessChildren(bool baseTranslationInOffset, bool baseRotationInPreRotation) {
  // Post-order, children from the last to the first: a bone's subtree is done before the bone
  // itself may go, and children moved up land behind the ones still to visit.
  struct Frame {
    ZnxAsfBone* bone;
    int32_t index;
  };
  // Each frame's index starts at the child count and is decremented before use, so children are
  // visited last to first.
  std::vector<Frame> stack{{this, children.GetCount()}};
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (--frame.index >= 0) {
      ZnxAsfBone* child = frame.bone->children[frame.index];
      stack.push_back({child, child->children.GetCount()});
      continue;
    }
    ZnxAsfBone* done = frame.bone;
    stack.pop_back();
    // An empty stack means done is the starting bone, which is never removed; bones with any DOF
    // also stay.
    if (stack.empty() || done->dofCount != 0) continue;
    ZnxAsfBone* up = stack.back().bone;
    for (int32_t g = done->children.GetCount() - 1; g >= 0; --g) {
      ZnxAsfBone* grandchild = done->children[g];
      grandchild->parentAxis = done->parentAxis;
      grandchild->parentAxisInverse = done->parentAxisInverse;
      // The removed bone's start is added to each grandchild's. With translation in the channels,
      // finger's hand 2 and lower 5 along y give (0, 7, 0) in lower's axes.
      grandchild->parentOffset = AsfSum(done->parentOffset, grandchild->parentOffset);
      up->AddChild(grandchild);
      if (!baseTranslationInOffset) {
        grandchild->baseTranslation =
            AsfDirection(grandchild->parentAxisInverse.MultiplyPoint(ZnxMotionPoint(grandchild->parentOffset)));
      }
      if (!baseRotationInPreRotation) {
        grandchild->baseRotation = XyzAnglesFromMatrix(
            grandchild->parentAxisInverse * grandchild->axisMatrix, grandchild->GetRotationOrder());
      }
    }
    done->children.Clear();
    // The frame index still points at done: removals happen only at the current index, and the
    // moved grandchildren were appended at the end.
    up->children.RemoveAt(stack.back().index);
    done->parent = nullptr;
    // done's child list was cleared first, so Free's Clear does not free the grandchildren that
    // were just moved up.
    Free(done);
  }
}

// ---- skeleton -------------------------------------------------------------------------------

ZnxAsfSkeleton* ZnxAsfSkeleton::Create() {
  void* block = ZnxMalloc(sizeof(ZnxAsfSkeleton));
  return block ? new (block) ZnxAsfSkeleton() : nullptr;
}

// Frees the whole bone tree through the root; a null root is accepted.
ZnxAsfSkeleton::~ZnxAsfSkeleton() { ZnxAsfBone::Free(root); }

void ZnxAsfSkeleton::Destroy() { ZnxDelete(this); }

ZnxString ZnxAsfSkeleton::GetReferenceNodeName() const {
  // An empty name gives "ASF:reference"; a skeleton named walk gives "walk:reference".
  ZnxString text(name[0] ? name : "ASF");
  text += ":reference";
  return text;
}
