// The version-5 read driver: frames one read of a file (or of a caller's stream) into a scene,
// runs the sections in the order they depend on each other and decides the result.

#include "sdk/foundation/znx_status.h"
#include "sdk/io/native/znx_c_numeric_locale.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/io/native/znx_legacy_v5_reader.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/scene/znx_global_camera_settings.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/scene/znx_scene_graph_check.h"
#include "sdk/scene/znx_scene_graph_cycles.h"

namespace {

constexpr const char* kV5PasswordOption = "Import|AdvOptGrp|FileFormat|Znx|Password";
constexpr const char* kV5RelaxedOption = "Import|AdvOptGrp|FileFormat|Znx|RelaxedZnxCheck";
constexpr const char* kV5TextureOption = "Import|AdvOptGrp|FileFormat|Znx|Texture";
constexpr const char* kV5GoboOption = "Import|AdvOptGrp|FileFormat|Znx|Gobo";
constexpr const char* kV5CharacterOption = "Import|AdvOptGrp|FileFormat|Znx|Character";
constexpr const char* kV5GlobalSettingsOption = "Import|AdvOptGrp|FileFormat|Znx|Global_Settings";
constexpr const char* kV5AnimationOption = "Import|IncludeGrp|Animation";

}  // namespace

bool ZnxLegacyV5Reader::PrepareSection(bool borrowed, bool* passwordRefused) {
  if (mStream->GetCurrentSectionIndex() == -1) {
    if (!mStream->OpenSection(0)) {
      if (mStatus) {
        mStatus->SetCodeFormatted(ZnxStatus::InvalidFile, "File is corrupted %s", mStream->GetFileName().CStr());
      }
      return false;
    }
    SetLayoutFromVersion(true);
    if (borrowed) return true;
  } else {
    // A borrowed stream is read from where its owner stands.
    if (borrowed) return true;
    mStream->RewindBlock();
  }
  const ZnxIOSettings* settings = GetIOSettings();
  const ZnxString password = settings ? settings->GetStringProp(kV5PasswordOption, "") : ZnxString();
  if (CheckPassword(password.CStr())) return true;
  if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::InvalidPassword, "Wrong password");
  *passwordRefused = true;
  return false;
}

bool ZnxLegacyV5Reader::Read(ZnxScene* scene, ZnxFieldStream* stream) {
  // Numbers are read in the "C" form on this thread only; the process locale stays as it is.
  ZnxScopedCNumericLocale cLocale;
  mObjects.Clear();
  ZnxFieldStream* own = mStream;
  if (stream) mStream = stream;
  bool ok = scene != nullptr;
  bool passwordRefused = false;
  if (!mStream) {
    if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::UnknownError, "File not opened");
    ok = false;
  } else if (ok) {
    ok = PrepareSection(stream != nullptr, &passwordRefused);
  }
  // Whatever failed before, the scene is emptied; a refused password alone leaves the
  // caller's scene as it was, so that asking again for the password loses nothing.
  if (scene && !passwordRefused) scene->Clear();
  ClearTables();
  if (ok) ok = ReadSections(scene);

  const bool relaxed = Option(kV5RelaxedOption, false);
  if (scene && !passwordRefused) {
    if (!relaxed) {
      if (ok && ZnxSceneGraphCheck(scene, mStatus).HasCycles()) ok = false;
    } else if (BreakSceneGraphCycles(scene) > 0 && mStatus) {
      // Even a relaxed read never hands over a hierarchy that loops: later walks would not end.
      mStatus->SetCodeFormatted(ZnxStatus::MalformedScene, "Cycle(s) detected in the scene graph");
    }
  }
  if (ok) RunSceneFixups(scene);
  mStream = own;
  if (!relaxed && ok && mStatus && mStatus->GetCode() == ZnxStatus::InvalidFile) ok = false;
  return ok;
}

bool ZnxLegacyV5Reader::ReadSections(ZnxScene* scene) {
  ZnxLegacyV5TypeList types;
  bool ok = ReadDefinitions(types);
  if (ok) {
    ReadSwitcher(scene);
    mStream->RewindBlock();
    // A corrupt model block fails the read at its end, as one among the objects does: the
    // models read before and after it still get their hierarchy, and a relaxed read keeps them.
    if (IsOldLayout()) {
      ReadOldLayoutModels(scene);
    } else {
      ReadObjects(scene, types);
    }
  }
  // Connections to the scene's own model reach the root, whatever the file declared.
  if (ZnxNode* root = scene->GetRootNode()) {
    mObjects.Remove(ZnxString("Model::Scene"));
    RecordObject("Model::Scene", root);
  }
  return ok && ReadSceneSections(scene);
}

bool ZnxLegacyV5Reader::ReadSceneSections(ZnxScene* scene) {
  bool ok = true;
  if (IsOldLayout()) {
    ok = ResolveOldLayoutRelations(scene);
  } else {
    AdoptProducerCameras(scene);
  }
  if (ok) ok = ResolveCameraBackgrounds(scene);
  if (!ok) return false;
  MergeDuplicateTextures(scene);
  MergeDuplicateMaterials(scene);
  if (Option(kV5TextureOption, true) && IsOldLayout()) ReadMedia(scene);
  if (Option(kV5GoboOption, true) && mStream->OpenField("GoboManager")) {
    if (mStream->EnterBlock()) {
      ReadGobos(scene);
      mStream->LeaveBlock();
    }
    mStream->CloseField();
  }
  if (Option(kV5CharacterOption, true) && IsOldLayout()) ReadOldLayoutCharacters(scene);
  ReadSceneGenericPersistence(scene);
  if (Option(kV5GlobalSettingsOption, true)) {
    if (IsOldLayout()) {
      ReadOldLayoutGlobalSettings(scene);
    } else {
      ReadNewLayoutGlobalSettings(scene);
    }
  }
  if (!IsOldLayout()) ReadConnections();
  if (Option(kV5AnimationOption, true) && mTakeInfos.GetCount() > 0) ok = ReadTakes(scene);
  return ok;
}

void ZnxLegacyV5Reader::ReadOldLayoutGlobalSettings(ZnxScene* scene) {
  ReadLightSettings(scene);
  if (ZnxGlobalCameraSettings* cameras = scene->GetGlobalCameraSettings()) cameras->RestoreDefaultSettings();
  ReadRendererSetting(scene);
  ReadSettings(scene);
}

void ZnxLegacyV5Reader::ReadNewLayoutGlobalSettings(ZnxScene* scene) {
  if (!mStream->OpenField("Version5")) return;
  if (mStream->EnterBlock()) {
    ReadLightSettings(scene);
    ReadSettings(scene);
    ReadRendererSetting(scene);
    mStream->LeaveBlock();
  }
  mStream->CloseField();
}
