/*
 * Imports a BVH file through a ZnxBvhFile core in two passes. The options pass reads the motion
 * header into the import options. The scene pass parses the joints, builds their nodes and take,
 * checks node names, then keys the frames. Every failure reports the same corrupted-file status.
 */
#include "sdk/formats/motion/znx_bvh_reader.h"

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_path_utils.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/formats/motion/znx_bvh_file.h"
#include "sdk/formats/motion/znx_motion_options.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"

namespace {

constexpr const char* kBvhCorrupted = "File is corrupted (or invalid)";

}  // namespace

ZnxBvhReader::ZnxBvhReader(ZnxManager* manager, int32_t id, ZnxStatus* status)
    : ZnxMotionTextReader(manager, id, status) {}

ZnxMotionTokenizer* ZnxBvhReader::CreateCore() {
  // The core shares the reader's import options, from which ReadMotion takes the frame count,
  // start and frame period.
  ZnxBvhFile* core = ZnxNew<ZnxBvhFile>(false);
  if (core) core->settings = mIOSettings;
  return core;
}

bool ZnxBvhReader::ReadOptions() {
  if (mIOSettings) mIOSettings->GetImportTiming().ResetTiming(ZnxMotionTimingInfo::eImport);
  if (!static_cast<ZnxBvhFile*>(mCore)->ReadMotionInfo()) {
    Fail(ZnxStatus::UnknownError, kBvhCorrupted);
    return false;
  }
  return true;
}

bool ZnxBvhReader::ReadScene(ZnxScene* scene) {
  ZnxBvhFile* file = static_cast<ZnxBvhFile*>(mCore);
  if (!file->Parse()) {
    Fail(ZnxStatus::UnknownError, kBvhCorrupted);
    return false;
  }
  const ZnxString takeName = ZnxPathUtils::GetFileName(mFileName.CStr(), false);
  ZnxNode* parent = scene->GetRootNode();
  // The reference node is on unless the option turns it off; if it cannot be created, the joints
  // go straight under the scene root.
  if (FormatOption(ZnxMotionOptions::kBvhGroup, ZnxMotionOptions::kCreateReferenceNode, true)) {
    if (ZnxNode* reference = ZnxNode::Create(mManager, "BVH:reference")) {
      parent->AddChild(reference);
      parent = reference;
    }
  }
  ZnxString duplicates;
  // Nodes are built first, so a repeated joint name is caught before any frame line is read.
  if (!file->CreateNodes(mManager, scene, parent, takeName.CStr()) ||
      !FindDuplicateNodeNames(parent, duplicates, true) || !file->ReadMotion() ||
      !RecordTake(scene, takeName.CStr())) {
    Fail(ZnxStatus::UnknownError, kBvhCorrupted);
    return false;
  }
  return true;
}
