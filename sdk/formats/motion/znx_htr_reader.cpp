/*
 * Imports an HTR file into a scene through a ZnxHtrFile core. CreateCore hands the core the
 * reader's IO settings. ReadOptions resets the two HTR base options to true and reads the header
 * alone. ReadScene reads the structure, builds the nodes under the root or under an
 * "HTR:reference" node, reads the animation and records the take. Any failure from the structure
 * step onward is undone through a scene rollback and reported as a corrupted file, and the rest
 * pose is added only after success.
 */
#include "sdk/formats/motion/znx_htr_reader.h"

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_path_utils.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/formats/motion/znx_htr_file.h"
#include "sdk/formats/motion/znx_motion_options.h"
#include "sdk/formats/motion/znx_motion_scene_utils.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"

namespace {

constexpr const char* kHtrCorrupted = "File is corrupted (or invalid)";

}  // namespace

ZnxHtrReader::ZnxHtrReader(ZnxManager* manager, int32_t id, ZnxStatus* status)
    : ZnxMotionTextReader(manager, id, status) {}

ZnxMotionTokenizer* ZnxHtrReader::CreateCore() {
  // The settings are attached only when the allocation succeeded.
  ZnxHtrFile* core = ZnxNew<ZnxHtrFile>(false);
  if (core) core->settings = mIOSettings;
  return core;
}

bool ZnxHtrReader::ReadOptions() {
  if (mIOSettings) {
    // These defaults are reset on every options pass, so a caller's choice must be made after this
    // pass.
    mIOSettings->SetBoolProp(ZnxMotionOptions::kHtrBaseTInOffset, true);
    mIOSettings->SetBoolProp(ZnxMotionOptions::kHtrBaseRInPrerotation, true);
    mIOSettings->GetImportTiming().ResetTiming(ZnxMotionTimingInfo::eImport);
  }
  if (!static_cast<ZnxHtrFile*>(mCore)->ReadHeaderOnly()) {
    Fail(ZnxStatus::UnknownError, kHtrCorrupted);
    return false;
  }
  return true;
}

bool ZnxHtrReader::ReadScene(ZnxScene* scene) {
  ZnxHtrFile* file = static_cast<ZnxHtrFile*>(mCore);
  // The rollback is taken before anything is added, so Undo can remove every node, take and curve
  // made after it.
  ZnxSceneRollback rollback(scene);
  bool ok = file->ReadStructure();
  // The take is named after the file name without its extension; for example, "take.htr" gives
  // "take".
  const ZnxString takeName = ZnxPathUtils::GetFileName(mFileName.CStr(), false);
  ZnxNode* parent = scene->GetRootNode();
  if (ok && FormatOption(ZnxMotionOptions::kHtrGroup, ZnxMotionOptions::kCreateReferenceNode, true)) {
    ZnxNode* reference = ZnxNode::Create(mManager, "HTR:reference");
    ok = reference != nullptr;
    if (ok) {
      parent->AddChild(reference);
      parent = reference;
    }
  }
  ZnxString duplicates;
  // Duplicate node names are checked before any frame line is read.
  ok = ok && file->CreateNodes(mManager, scene, parent, takeName.CStr()) &&
       FindDuplicateNodeNames(parent, duplicates, true) && file->ReadAnimation(parent) &&
       RecordTake(scene, takeName.CStr());
  if (!ok) {
    rollback.Undo();
    Fail(ZnxStatus::UnknownError, kHtrCorrupted);
    return false;
  }
  // The import stands whether or not its rest pose could be made.
  file->CreateRestPose(mManager, scene, parent->GetName());
  return true;
}
