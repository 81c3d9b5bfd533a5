// The Acclaim writer plug-ins: the ASF writer builds and writes the skeleton and leaves it in
// the export settings; the AMC writer binds it to the scene again and writes the frames.

#include <cmath>
#include <string>
#include <vector>

#include "sdk/foundation/znx_affine_matrix.h"
#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/formats/motion/znx_amc_file.h"
#include "sdk/formats/motion/znx_amc_writer.h"
#include "sdk/formats/motion/znx_asf_file.h"
#include "sdk/formats/motion/znx_asf_skeleton.h"
#include "sdk/formats/motion/znx_asf_writer.h"
#include "sdk/formats/motion/znx_motion_options.h"
#include "sdk/formats/motion/znx_motion_scene_utils.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/utils/znx_scene_copy.h"

namespace {

// Option group prefixes that OptionPath appends a name to, so OptionPath(kAsfExport,
// "MotionTranslation") yields "Export|AdvOptGrp|FileFormat|Acclaim_ASF|MotionTranslation".
constexpr const char* kAsfExport = "Export|AdvOptGrp|FileFormat|Acclaim_ASF|";
constexpr const char* kAmcExport = "Export|AdvOptGrp|FileFormat|Acclaim_AMC|";
constexpr const char* kSingleRoot = "Scene must have a single root node";

std::string OptionPath(const char* group, const char* name) { return std::string(group) + name; }

// Used by both writers' GetWriteOptions: clears the global-position option and sets the group's
// translation, frame-rate and frame-range flags to the values given.
void SetOptions(ZnxIOSettings* settings, const char* group, bool translation, bool rateUsed, bool range) {
  settings->SetBoolProp(ZnxMotionOptions::kExportFromGlobalPosition, false);
  settings->SetBoolProp(OptionPath(group, "MotionTranslation").c_str(), translation);
  settings->SetBoolProp(OptionPath(group, "MotionFrameRateUsed").c_str(), rateUsed);
  settings->SetBoolProp(OptionPath(group, "MotionFrameRange").c_str(), range);
}

}  // namespace

// ---- ASF ------------------------------------------------------------------------------------

ZnxAsfWriter::ZnxAsfWriter(ZnxManager* manager, int32_t id, ZnxStatus* status)
    : ZnxMotionTextWriter(manager, id, status) {}

// WriteScene later casts mCore back to ZnxAsfFile, which is what this creates; the core shares the
// writer's IO settings, which may be null.
ZnxMotionTokenizer* ZnxAsfWriter::CreateCore() {
  ZnxAsfFile* core = ZnxNew<ZnxAsfFile>(false);
  if (core) core->settings = mIOSettings;
  return core;
}

// Resets the export timing, then sets the defaults: no translation, frame rate used, no frame
// range and no default pose written as base.
void ZnxAsfWriter::GetWriteOptions() {
  if (!mIOSettings) return;
  mIOSettings->GetExportTiming().ResetTiming(ZnxMotionTimingInfo::eExport);
  SetOptions(mIOSettings, kAsfExport, false, true, false);
  mIOSettings->SetBoolProp(OptionPath(kAsfExport, "MotionWriteDefaultAsBaseTR").c_str(), false);
}

// Walks the skeleton and the node chain together with an explicit stack, pairing the i-th bone
// child with the i-th node child, so children past the shorter count are never visited. A bone is
// flagged unlimited when its node's source post-rotation has any component larger than 1e-6 in
// magnitude.
void ZnxAsfWriter::FlagUnlimitedBones(ZnxAsfBone* bone, ZnxNode* node) {
  struct Step {
    ZnxAsfBone* bone;
    ZnxNode* node;
  };
  std::vector<Step> pending{{bone, node}};
  while (!pending.empty()) {
    const Step step = pending.back();
    pending.pop_back();
    const ZnxVector4 post = step.node->GetPostRotation(ZnxNode::eSourcePivot);
    if (std::fabs(post[0]) > 1e-6 || std::fabs(post[1]) > 1e-6 || std::fabs(post[2]) > 1e-6) {
      step.bone->writeUnlimited = true;
    }
    for (int32_t i = 0; i < step.node->GetChildCount() && i < step.bone->GetChildCount(); ++i) {
      pending.push_back({step.bone->GetChild(i), step.node->GetChild(i)});
    }
  }
}

// First checks that there is one selected chain root, that no name has blanks and that no node
// below it is named root. Only then does it build the skeleton and write it. With IO settings, the
// unbound skeleton goes to the export timing for the AMC writer to find; without them it is
// destroyed here.
bool ZnxAsfWriter::WriteScene(ZnxScene* scene) {
  ZnxNode* root = FindSelectedChainNode(scene);
  if (!root) {
    Fail(kSingleRoot);
    return false;
  }
  ZnxString blanks;
  if (!FindNodeNamesWithBlanks(root, blanks)) {
    Fail("Spaces are not allowed in ASF node names");
    return false;
  }
  if (root->FindChild("root", true)) {
    Fail("Model name \"root\" is only allowed for the ASF root node");
    return false;
  }
  const bool translation = Option(OptionPath(kAsfExport, "MotionTranslation").c_str(), true);
  ZnxVector4 scale(1, 1, 1, 1);
  // The parent's scale counts only when exporting from global position and the root has a parent;
  // otherwise the skeleton is built with unit scale.
  if (Option(ZnxMotionOptions::kExportFromGlobalPosition, true) && root->GetParent()) {
    scale = root->GetParent()->EvaluateLocalScaling(ZnxTime(ZnxTime::kInfinite));
  }
  const bool writeDefault = Option(OptionPath(kAsfExport, "MotionWriteDefaultAsBaseTR").c_str(), true);
  ZnxAsfSkeleton* skeleton = ZnxAsfSkeleton::Create();
  if (!skeleton || !skeleton->BuildFromScene(root, translation, scale, writeDefault)) {
    if (skeleton) skeleton->Destroy();
    Fail("The skeleton could not be built from the scene");
    return false;
  }
  FlagUnlimitedBones(skeleton->root, root);
  // mCore comes from CreateCore, so it is a ZnxAsfFile.
  static_cast<ZnxAsfFile*>(mCore)->Write(skeleton);
  // The skeleton outlives the scene's curve nodes it was bound to: it keeps only its shape.
  skeleton->root->Unbind();
  if (mIOSettings) {
    mIOSettings->GetExportTiming().SetASFScene(skeleton, true);
  } else {
    skeleton->Destroy();
  }
  return true;
}

// ---- AMC ------------------------------------------------------------------------------------

ZnxAmcWriter::ZnxAmcWriter(ZnxManager* manager, int32_t id, ZnxStatus* status)
    : ZnxMotionTextWriter(manager, id, status) {}

ZnxMotionTokenizer* ZnxAmcWriter::CreateCore() {
  ZnxAmcFile* core = ZnxNew<ZnxAmcFile>(false);
  if (core) core->settings = mIOSettings;
  return core;
}

void ZnxAmcWriter::GetWriteOptions() {
  if (!mIOSettings) return;
  // The skeleton of an ASF export before this one stays for this export.
  mIOSettings->GetExportTiming().ResetTiming(ZnxMotionTimingInfo::eExport, true);
  // The AMC group gets the same defaults as the ASF group: no translation, frame rate used, no
  // frame range.
  SetOptions(mIOSettings, kAmcExport, false, true, false);
}

// Copies each subtree node's source rotation order, rotation offset and pre-rotation into the
// destination set and zeroes both pivot states, so the conversion onto the destination set in
// WriteScene keeps those values.
void ZnxAmcWriter::PrepareSourcePivots(ZnxNode* node) {
  node->ResetPivotSet(ZnxNode::eDestinationPivot);
  for (ZnxNode* n : ZnxMotionSubtree(node)) {
    int32_t order = 0;
    n->GetRotationOrder(ZnxNode::eSourcePivot, order);
    n->SetRotationOrder(ZnxNode::eDestinationPivot, order);
    n->SetRotationActive(true);
    // Both sets take part in the conversion: the source is what the animation plays under.
    n->SetPivotState(ZnxNode::eSourcePivot, 0);
    n->SetPivotState(ZnxNode::eDestinationPivot, 0);
    n->SetRotationOffset(ZnxNode::eDestinationPivot, n->GetRotationOffset(ZnxNode::eSourcePivot));
    n->SetPreRotation(ZnxNode::eDestinationPivot, n->GetPreRotation(ZnxNode::eSourcePivot));
  }
}

// Mirrors PrepareSourcePivots after the conversion: destination rotation order, offset and
// pre-rotation go back into the source set, so BindScene sees the converted values there.
void ZnxAmcWriter::RestoreSourcePivots(ZnxNode* node) {
  node->ResetPivotSet(ZnxNode::eSourcePivot);
  for (ZnxNode* n : ZnxMotionSubtree(node)) {
    int32_t order = 0;
    n->GetRotationOrder(ZnxNode::eDestinationPivot, order);
    n->SetRotationOrder(ZnxNode::eSourcePivot, order);
    n->SetRotationActive(true);
    n->SetPivotState(ZnxNode::eSourcePivot, 0);
    n->SetRotationOffset(ZnxNode::eSourcePivot, n->GetRotationOffset(ZnxNode::eDestinationPivot));
    n->SetPreRotation(ZnxNode::eSourcePivot, n->GetPreRotation(ZnxNode::eDestinationPivot));
  }
}

// Needs the skeleton that an earlier ASF export left in the export timing. Pivot conversion and
// binding run on a copy of the scene, so the caller's scene keeps its pivots and curves.
bool ZnxAmcWriter::WriteScene(ZnxScene* scene) {
  ZnxNode* selected = FindSelectedChainNode(scene);
  if (!selected) {
    Fail(kSingleRoot);
    return false;
  }
  ZnxAsfSkeleton* skeleton =
      mIOSettings ? dynamic_cast<ZnxAsfSkeleton*>(mIOSettings->GetExportTiming().GetASFScene()) : nullptr;
  if (!skeleton || !skeleton->root) {
    Fail("No ASF skeleton to write the motion of: export the ASF file first, with the same settings");
    return false;
  }
  ZnxSceneCopy copy(scene);
  // The selected node is looked up again in the copy, and all later work uses this copied root.
  ZnxNode* root = copy.Find(selected);
  if (!root) {
    Fail("The scene could not be copied for writing");
    return false;
  }
  PrepareSourcePivots(root);
  root->ConvertPivotAnimationRecursive(nullptr, ZnxNode::eDestinationPivot, 30.0, false);
  RestoreSourcePivots(root);
  if (!skeleton->BindScene(root)) {
    Fail("The ASF skeleton does not fit the scene");
    return false;
  }
  using namespace ZnxMotionOptions;
  // mIOSettings is non-null from here, because without it no skeleton was found above.
  const int32_t count = mIOSettings->GetIntProp(kExportFrameCount, 0);
  int64_t time = mIOSettings->GetTimeProp(kExportStart, ZnxTime(0)).Get();
  const double rate = mIOSettings->GetDoubleProp(kExportFrameRate, 0.0);
  ZnxTime period;
  mIOSettings->GetExportTiming().GetFramePeriod(period);
  // The first frame number is the start time times the rate, rounded half up: a start of 2 s at
  // rate 30 gives first 60, and 100 frames then give last 159.
  const int32_t first = ZnxNearestIntegerHalfUp(ZnxTime(time).GetSecondDouble() * rate);
  const int32_t last = int32_t(int64_t(first) + count - 1);
  const bool followParent = Option(kExportFromGlobalPosition, true);
  ZnxAmcFile* file = static_cast<ZnxAmcFile*>(mCore);
  file->WriteHeader(skeleton, Option(OptionPath(kAmcExport, "MotionFrameRateUsed").c_str(), true), rate,
                    Option(OptionPath(kAmcExport, "MotionFrameRange").c_str(), true), first, last);
  // Frame i runs from 1 to count, each step advancing time by one frame period, and the loop ends
  // early once the stream goes bad. With followParent the parent's global transform at that time
  // is passed, or a default matrix when the root has no parent.
  for (int32_t i = 1; i <= count && mCore->IsStreamGood(); ++i) {
    ZnxAffineMatrix global;
    if (followParent && root->GetParent()) global = root->GetParent()->EvaluateGlobalTransform(ZnxTime(time));
    file->WriteFrame(skeleton, ZnxTime(time), i, followParent ? &global : nullptr);
    time += period.Get();
  }
  // The copy's curve nodes go with the copy.
  skeleton->root->Unbind();
  return true;
}
