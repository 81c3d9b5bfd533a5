#include "sdk/io/native/znx_native_legacy_pose_scene.h"

#include <vector>

#include "sdk/foundation/znx_status.h"
#include "sdk/io/znx_importer.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_scene.h"

namespace {

// The options an embedded version-5 pose scene is read without.
constexpr const char* kPoseSceneOptions[] = {
    "Import|AdvOptGrp|FileFormat|Znx|Model",     "Import|AdvOptGrp|FileFormat|Znx|Material",
    "Import|AdvOptGrp|FileFormat|Znx|Texture",   "Import|AdvOptGrp|FileFormat|Znx|Shape",
    "Import|AdvOptGrp|FileFormat|Znx|Gobo",      "Import|AdvOptGrp|FileFormat|Znx|Pivot",
    "Import|AdvOptGrp|FileFormat|Znx|Animation", "Import|AdvOptGrp|FileFormat|Znx|Global_Settings",
};

// The pose scenes being read on this thread, one inside the other.
thread_local int tPoseSceneDepth = 0;

// Puts the shared import options back and leaves the nesting level, whatever way the read ends.
class PoseSceneGuard {
 public:
  explicit PoseSceneGuard(ZnxIOSettings* settings) : mSettings(settings) {
    ++tPoseSceneDepth;
    if (!mSettings) return;
    for (const char* option : kPoseSceneOptions) {
      mSaved.push_back(mSettings->GetBoolProp(option, false));
      mSettings->SetBoolProp(option, false);
    }
  }
  ~PoseSceneGuard() {
    --tPoseSceneDepth;
    if (!mSettings) return;
    for (size_t i = 0; i < mSaved.size(); ++i) mSettings->SetBoolProp(kPoseSceneOptions[i], mSaved[i]);
  }
  PoseSceneGuard(const PoseSceneGuard&) = delete;
  PoseSceneGuard& operator=(const PoseSceneGuard&) = delete;

 private:
  ZnxIOSettings* mSettings;
  std::vector<bool> mSaved;
};

}  // namespace

bool ZnxNativeReadLegacyPoseScene(ZnxManager* manager, ZnxIOSettings* settings, ZnxFieldStream* stream,
                                  ZnxScene* poseScene, ZnxStatus* status) {
  if (!manager || !stream || !poseScene) return false;
  if (tPoseSceneDepth >= kZnxLegacyPoseSceneDepthLimit) {
    if (status) {
      status->SetCodeFormatted(ZnxStatus::MalformedScene, "Character pose scenes nested more than %d deep",
                               kZnxLegacyPoseSceneDepthLimit);
    }
    return false;
  }
  ZnxImporter* importer = ZnxImporter::Create(manager, "");
  if (!importer) return false;
  importer->SetIOSettings(settings);
  bool result = false;
  {
    const PoseSceneGuard guard(settings);
    result = importer->ImportLegacyContent(poseScene, stream);
  }
  // What the nested read reported (a failure, or a fault it read past) is the caller's to report.
  if (status && importer->GetStatus().Error()) *status = importer->GetStatus();
  importer->Destroy();
  return result;
}
