/*
 * Writes a BVH file from a scene. WriteScene finds the selected chain node and rejects names with
 * blanks. It then copies the scene and bakes pivots into the copy's animation. WriteJointTree
 * emits the hierarchy through the BVH core and records each joint with its parent's index in
 * mJoints. WriteJointValues then walks that list once per frame, keeping each joint's accumulated
 * scaling in mScales so that a child's translation is multiplied by its parent's scale. mRootNode
 * points into the local copy, so WriteScene clears it and mJoints before returning.
 */
#include "sdk/formats/motion/znx_bvh_writer.h"

#include <cstring>
#include <vector>

#include "sdk/animation/znx_anim_curve_node.h"
#include "sdk/foundation/znx_affine_matrix.h"
#include "sdk/foundation/znx_alloc.h"
#include "sdk/formats/motion/znx_bvh_file.h"
#include "sdk/formats/motion/znx_motion_options.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/scene/znx_skeleton.h"
#include "sdk/utils/znx_scene_copy.h"

namespace {

// The motion-translation option key. GetWriteOptions defaults it to false, and WriteScene passes
// its negation as noTranslation.
constexpr const char* kBvhTranslation = "Export|AdvOptGrp|FileFormat|Biovision_BVH|MotionTranslation";

// Component-wise product, the fourth component included; e.g. (2,3,4,0) times (1,1,0.5,1) gives
// (2,3,2,0).
ZnxVector4 Times(const ZnxVector4& a, const ZnxVector4& b) {
  return ZnxVector4(a[0] * b[0], a[1] * b[1], a[2] * b[2], a[3] * b[3]);
}

// Counts as animated only when the property has a curve node and that node reports animation.
bool Animated(ZnxProperty& property) {
  ZnxAnimCurveNode* curveNode = property.GetCurveNode(false);
  return curveNode && curveNode->IsAnimated(true);
}

}  // namespace

ZnxBvhWriter::ZnxBvhWriter(ZnxManager* manager, int32_t id, ZnxStatus* status)
    : ZnxMotionTextWriter(manager, id, status) {}

// The core is a BVH file object sharing the writer's IO settings; a null from ZnxNew is returned
// as is.
ZnxMotionTokenizer* ZnxBvhWriter::CreateCore() {
  ZnxBvhFile* core = ZnxNew<ZnxBvhFile>(false);
  if (core) core->settings = mIOSettings;
  return core;
}

// Resets export timing and sets both the translation and global-position options to false. Without
// settings nothing changes.
void ZnxBvhWriter::GetWriteOptions() {
  if (!mIOSettings) return;
  mIOSettings->GetExportTiming().ResetTiming(ZnxMotionTimingInfo::eExport);
  mIOSettings->SetBoolProp(kBvhTranslation, false);
  mIOSettings->SetBoolProp(ZnxMotionOptions::kExportFromGlobalPosition, false);
}

// Only a leaf whose parent, if any, has exactly one child can qualify. An animated limb leaf
// without "_End" in its name stays a joint, and WriteJointTree gives it a generated end site
// instead.
bool ZnxBvhWriter::IsEndSite(ZnxNode* node) {
  if (!node || node->GetChildCount() > 0) return false;
  ZnxNode* parent = node->GetParent();
  if (parent && parent->GetChildCount() != 1) return false;
  const ZnxSkeleton* skeleton = node->GetSkeleton();
  return !skeleton || skeleton->GetSkeletonType() != ZnxSkeleton::eLimbNode ||
         (!Animated(node->LclTranslation) && !Animated(node->LclRotation)) || std::strstr(node->GetName(), "_End");
}

void ZnxBvhWriter::WriteJointTree(ZnxNode* node, int32_t depth, bool noTranslation, const ZnxVector4& scale) {
  ZnxBvhFile* file = static_cast<ZnxBvhFile*>(mCore);
  // Rebuilt from scratch so that the joint indices follow this hierarchy's file order, which
  // WriteJointValues relies on.
  mJoints.clear();
  // Depth first without recursion: a scene from a file may be nested arbitrarily deep.
  struct Step {
    ZnxNode* node;
    int32_t depth;
    ZnxVector4 scale;
    int32_t parent;
    bool close;
  };
  // Each step carries the scaling accumulated from its ancestors and its parent's index in
  // mJoints. A close step writes the joint's end once all its children have been popped.
  std::vector<Step> pending{{node, depth, scale, -1, false}};
  while (!pending.empty()) {
    const Step step = pending.back();
    pending.pop_back();
    if (step.close) {
      file->WriteJointEnd(step.depth);
      continue;
    }
    ZnxVector4 offset(0, 0, 0, 0), s(0, 0, 0, 0);
    // A node without a scene keeps a zero offset and zero scale.
    if (step.node->GetScene()) {
      const ZnxTime infinite(ZnxTime::kInfinite);
      // Offsets are taken at infinite time. The root uses its global transform when mUseGlobalRoot
      // is set; every other node uses its local one.
      const ZnxAffineMatrix m = step.node == mRootNode && mUseGlobalRoot ? step.node->EvaluateGlobalTransform(infinite)
                                                                          : step.node->EvaluateLocalTransform(infinite);
      offset = m.GetTranslation();
      s = m.GetScaling();
    }
    // The offset is expressed in the ancestors' accumulated scale; e.g. a parent scale of (2,2,2)
    // and a local offset of (1,0,0) is written as (2,0,0). s becomes this node's own scale times
    // that, and its children inherit it.
    offset = Times(offset, step.scale);
    s = Times(s, step.scale);
    if (IsEndSite(step.node)) {
      file->WriteEndSite(offset, step.depth);
      continue;
    }
    file->WriteJointHeader(step.node->GetName(), step.node == mRootNode, offset, step.depth, noTranslation, true);
    // The index this joint will have in mJoints, which its children record as their parent.
    const int32_t self = int32_t(mJoints.size());
    mJoints.push_back({step.node, step.parent});
    // Pushed before the children so that, popped last, it closes the joint after all of them.
    pending.push_back({step.node, step.depth, step.scale, step.parent, true});
    const int32_t children = step.node->GetChildCount();
    if (children == 0) {
      // A leaf joint ends one level deeper, along the first axis of its post-rotation.
      ZnxAffineMatrix post;
      post.SetRotationOnlyXYZ(step.node->GetPostRotation(ZnxNode::eSourcePivot));
      // The end site lies along row 0 of the post-rotation, scaled by the node's accumulated scale
      // s.
      file->WriteEndSite(Times(post.GetRow(0), s), step.depth + 1);
      continue;
    }
    // Pushed in reverse so that child 0 pops first, matching file order.
    for (int32_t i = children - 1; i >= 0; --i) pending.push_back({step.node->GetChild(i), step.depth + 1, s, self, false});
  }
}

void ZnxBvhWriter::WriteJointValues(ZnxTime time, bool noTranslation, const ZnxVector4& scale) {
  ZnxBvhFile* file = static_cast<ZnxBvhFile*>(mCore);
  // Each joint's translation takes its parent's scaling at the time; the joints come in file
  // order, every parent before its children.
  std::vector<ZnxVector4>& scales = mScales;
  scales.resize(mJoints.size());
  for (size_t i = 0; i < mJoints.size(); ++i) {
    const Joint& joint = mJoints[i];
    // Parents come first in mJoints, so scales[parent] already holds this frame's value. The root
    // takes the scale passed in.
    const ZnxVector4& parentScale = joint.parent < 0 ? scale : scales[size_t(joint.parent)];
    const ZnxAffineMatrix m = joint.node == mRootNode && mUseGlobalRoot ? joint.node->EvaluateGlobalTransform(time)
                                                                         : joint.node->EvaluateLocalTransform(time);
    // Passed down to this joint's children for the same frame.
    scales[i] = Times(m.GetScaling(), parentScale);
    ZnxAffineMatrix turn;
    turn.SetRotationOnlyXYZ(m.GetRotation());
    // Y first, then X, then Z: the joint's channels Zrotation Xrotation Yrotation.
    file->WriteJointValues(joint.node == mRootNode, Times(m.GetTranslation(), parentScale),
                           turn.GetRotationOnlyInOrder(3), noTranslation);
  }
}

bool ZnxBvhWriter::WriteScene(ZnxScene* scene) {
  ZnxNode* selected = FindSelectedChainNode(scene);
  if (!selected) {
    Fail("Can not find root node");
    return false;
  }
  ZnxString blanks("Spaces are not allowed in BVH node names:");
  // On failure the message gathered in blanks is reported.
  if (!FindNodeNamesWithBlanks(selected, blanks)) {
    Fail(blanks.CStr());
    return false;
  }
  const bool noTranslation = !Option(kBvhTranslation, true);
  mUseGlobalRoot = Option(ZnxMotionOptions::kExportFromGlobalPosition, true);
  // Only the copy is changed. mRootNode is the counterpart of selected inside the copy.
  ZnxSceneCopy copy(scene);
  mRootNode = copy.Find(selected);
  if (!mRootNode) {
    Fail("The scene could not be copied for writing");
    return false;
  }
  // Pivots are reset on the copy and their effect moved into its animation, so the caller's scene
  // is left unchanged.
  mRootNode->ResetPivotSetAndConvertAnimation(30.0);
  const ZnxVector4 scale(1, 1, 1, 1);
  WriteJointTree(mRootNode, 0, noTranslation, scale);
  // Without settings the count is 0, so only the hierarchy and a zero-frame motion header are
  // written.
  const int32_t count = mIOSettings ? mIOSettings->GetIntProp(ZnxMotionOptions::kExportFrameCount, 0) : 0;
  // Start time in ZnxTime ticks, advanced by period.Get() after each frame.
  int64_t time = mIOSettings ? mIOSettings->GetTimeProp(ZnxMotionOptions::kExportStart, ZnxTime(0)).Get() : 0;
  ZnxTime period;
  if (mIOSettings) {
    mIOSettings->GetExportTiming().GetFramePeriod(period);
  } else {
    period.SetSecondDouble(1.0 / 30.0);
  }
  ZnxBvhFile* file = static_cast<ZnxBvhFile*>(mCore);
  file->WriteMotionHeader(count, period.GetSecondDouble());
  // Stops as soon as the core's stream goes bad.
  for (int32_t i = 0; i < count && mCore->IsStreamGood(); ++i) {
    file->BeginFrameLine();
    WriteJointValues(ZnxTime(time), noTranslation, scale);
    file->EndFrameLine();
    time += period.Get();
  }
  // Cleared because the copy that mRootNode points into is destroyed when this function returns.
  mRootNode = nullptr;
  mJoints.clear();
  return true;
}
