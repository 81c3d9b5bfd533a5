/*
 * Reads an AMC file through a ZnxAmcFile core that is tied to the reader's IO settings.
 * ReadOptions restarts the import timing and scans the frames to fill in rate, start and count.
 * ReadScene then takes the skeleton stored in those settings' import timing and has the core key
 * the frames onto it. It finds or creates a free-named take with a layer, optionally hangs the
 * motion under a reference node, connects the curves to scene nodes and records the take. The
 * skeleton outlives the scene, so the curves it holds are destroyed on every path once Read has
 * run.
 */
#include "sdk/formats/motion/znx_amc_reader.h"

#include "sdk/animation/znx_anim_layer.h"
#include "sdk/animation/znx_anim_stack.h"
#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_path_utils.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/formats/motion/znx_amc_file.h"
#include "sdk/formats/motion/znx_asf_skeleton.h"
#include "sdk/formats/motion/znx_motion_options.h"
#include "sdk/formats/motion/znx_motion_scene_utils.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"

namespace {

// Both a failed frame scan and a failed keying report this code; the two messages tell them apart.
constexpr int32_t kAmcUnusableFile = 7;

}  // namespace

ZnxAmcReader::ZnxAmcReader(ZnxManager* manager, int32_t id, ZnxStatus* status)
    : ZnxMotionTextReader(manager, id, status) {}

ZnxMotionTokenizer* ZnxAmcReader::CreateCore() {
  // The core is built with reports disabled.
  ZnxAmcFile* core = ZnxNew<ZnxAmcFile>(false);
  if (core) core->settings = mIOSettings;
  return core;
}

bool ZnxAmcReader::ReadOptions() {
  // The timing starts over; the skeleton an ASF read left is what this file animates.
  if (mIOSettings) mIOSettings->GetImportTiming().ResetTiming(ZnxMotionTimingInfo::eImport, true);
  // ScanFrames fills the frame rate, first frame and frame count of the import options, or rejects
  // the file.
  if (!static_cast<ZnxAmcFile*>(mCore)->ScanFrames()) {
    Fail(kAmcUnusableFile, "File is corrupted");
    return false;
  }
  return true;
}

ZnxString ZnxAmcReader::MakeTakeName(ZnxScene* scene) const {
  const ZnxString base = ZnxPathUtils::GetFileName(mFileName.CStr(), false);
  ZnxString candidate = base;
  // Tries "walk", then "walk 1", "walk 2" and so on until no motion stack has the name; with a
  // null scene the plain file name is returned.
  for (int32_t n = 1; scene && ZnxFindMotionStack(scene, candidate.CStr()); ++n) {
    candidate = base;
    candidate += " ";
    candidate += n;
  }
  return candidate;
}

bool ZnxAmcReader::ReadScene(ZnxScene* scene) {
  // An earlier ASF read stored the skeleton in the import timing of these same settings.
  auto* skeleton = mIOSettings ? static_cast<ZnxAsfSkeleton*>(mIOSettings->GetImportTiming().GetASFScene()) : nullptr;
  if (!skeleton || !skeleton->root) {
    Fail(ZnxStatus::UnknownError, "No skeleton for the motion: an ASF file must be read first with the same IO settings");
    return false;
  }
  // Both flags default to true, and the same values go to Read and to ConnectMotion so that keying
  // and connecting treat the base transforms alike.
  const bool tIn = FormatOption(ZnxMotionOptions::kAmcGroup, ZnxMotionOptions::kBaseTInOffset, true);
  const bool rIn = FormatOption(ZnxMotionOptions::kAmcGroup, ZnxMotionOptions::kBaseRInPrerotation, true);
  if (!static_cast<ZnxAmcFile*>(mCore)->Read(scene, skeleton, tIn, rIn)) {
    // The skeleton outlives this scene in the settings: it must not keep the scene's curves.
    skeleton->root->DestroyHeldCurves();
    Fail(kAmcUnusableFile, "File is corrupted (or invalid)");
    return false;
  }
  const ZnxString takeName = MakeTakeName(scene);
  ZnxAnimStack* stack = ZnxFindMotionStack(scene, takeName.CStr());
  // After the stack is created it is looked up again to get its pointer.
  if (!stack && scene->CreateAnimStack(takeName.CStr())) stack = ZnxFindMotionStack(scene, takeName.CStr());
  ZnxAnimLayer* layer = stack ? stack->GetLayer(0) : nullptr;
  // A stack without a layer 0 gets a new "Layer0".
  if (stack && !layer && (layer = ZnxAnimLayer::Create(scene, "Layer0")) != nullptr) stack->AddMember(layer);
  if (!stack || !layer) {
    skeleton->root->DestroyHeldCurves();
    Fail(ZnxStatus::UnknownError, stack ? "Unable to create the layer of the motion"
                                        : "Unable to create the take of the motion");
    return false;
  }
  const bool limits = FormatOption(ZnxMotionOptions::kAmcGroup, ZnxMotionOptions::kLimits, false);
  ZnxNode* parent = scene->GetRootNode();
  // A reference node already found anywhere below the scene root is reused, not created again.
  if (FormatOption(ZnxMotionOptions::kAmcGroup, ZnxMotionOptions::kCreateReferenceNode, true)) {
    const ZnxString name = skeleton->GetReferenceNodeName();
    ZnxNode* reference = parent->FindChild(name.CStr(), true);
    if (!reference) reference = ZnxNode::Create(scene, name.CStr());
    if (reference) {
      parent->AddChild(reference);
      parent = reference;
    }
  }
  skeleton->ConnectMotion(scene, parent, takeName.CStr(), limits, tIn, rIn);
  // Every curve went to a node; none may stay with the skeleton, which outlives the scene.
  skeleton->root->DestroyHeldCurves();
  // The curves are already on the nodes at this point, so a failure to record the take does not
  // need to destroy held curves.
  if (!RecordTake(scene, takeName.CStr())) {
    Fail(ZnxStatus::UnknownError, "File is corrupted (or invalid)");
    return false;
  }
  return true;
}
