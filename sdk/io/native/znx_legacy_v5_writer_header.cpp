// The sections that describe a version-5 file: the Summary (a section of its own at the end),
// the scene information and thumbnails, and the small steps of the driver: the password and
// the "SceneGenericPersistence" section.

#include <cstring>

#include "sdk/foundation/znx_array.h"
#include "sdk/foundation/znx_take_info.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/io/native/znx_legacy_v5_writer.h"
#include "sdk/io/native/znx_native_scene_info_fields.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/scene/znx_document_info.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/scene/znx_thumbnail.h"

bool ZnxLegacyV5Writer::WriteThumbnail(ZnxThumbnail* thumbnail) {
  // A null or empty thumbnail writes nothing and still reports success.
  if (!thumbnail || thumbnail->GetSize() == 0) return true;
  mStream->BeginField("Thumbnail");
  mStream->BeginBlock();
  ZnxWriteThumbnailFields(mStream, thumbnail, false);
  mStream->EndBlock();
  mStream->EndField();
  return true;
}

// This is called from both the Summary and SceneGenericPersistence, so the scene information
// appears in each when both run.
void ZnxLegacyV5Writer::WriteSceneInfo(ZnxDocumentInfo* info) {
  if (!info) return;
  mStream->BeginField("SceneInfo");
  mStream->WriteString("SceneInfo::GlobalInfo");
  mStream->BeginBlock();
  mStream->WriteStringField("Type", "UserData");
  mStream->WriteIntField("Version", 100);
  // The thumbnail is nested inside the block, ahead of the document metadata.
  WriteThumbnail(info->GetSceneThumbnail());
  ZnxWriteDocumentMetaData(mStream, info);
  mStream->EndBlock();
  mStream->EndField();
}

bool ZnxLegacyV5Writer::IsTemplateScene(ZnxScene* scene) {
  const int32_t count = scene ? scene->GetSourceObjectCount<ZnxNode>() : 0;
  for (int32_t i = 0; i < count; ++i) {
    ZnxNode* node = scene->GetSourceObject<ZnxNode>(i);
    if (!node) continue;
    const ZnxString name = node->GetNameWithNameSpacePrefix();
    const char* colon = std::strrchr(name.CStr(), ':');
    // Only the part after the last colon is compared. For example, "ns:~znxexport~" matches, but
    // "~znxexport~2" does not. A null scene gives false.
    if (std::strcmp(colon ? colon + 1 : name.CStr(), "~znxexport~") == 0) return true;
  }
  return false;
}

const ZnxTakeInfo* ZnxLegacyV5Writer::WrittenTakeInfo(const char* name) const {
  // The first take with a matching name wins. The returned pointer points into mWrittenTakes and
  // stays valid only while that container is unchanged.
  for (const ZnxTakeInfo& take : mWrittenTakes)
    if (take.mName == name) return &take;
  return nullptr;
}

bool ZnxLegacyV5Writer::WriteSummary(ZnxScene* scene, int32_t mediaCount) {
  // If the section cannot be appended, the method returns false with nothing written.
  if (!mStream->AppendSection(false)) return false;
  mStream->BeginField("Summary");
  mStream->BeginBlock();
  mStream->WriteIntField("Version", 101);
  // The marker is worked out for this file only: the caller's option is left as it was.
  mStream->WriteIntField("Template", IsTemplateScene(scene) ? 1 : 0);
  const ZnxString password =
      mIOSettings ? mIOSettings->GetStringProp("Export|AdvOptGrp|Znx|Password", "") : ZnxString();
  // The flag is 1 only when the option is enabled (it defaults to true) and the stored password is
  // not empty. This matches the conditions under which WritePassword writes one.
  mStream->WriteIntField("PasswordProtection", Option("Password_Enable", true) && !password.IsEmpty() ? 1 : 0);

  mStream->BeginField("ContentCount");
  mStream->BeginBlock();
  mStream->WriteStringField("Version", "100");
  ZnxNode* root = scene->GetRootNode();
  mStream->WriteIntField("Model", root ? root->GetChildCount(true) : 0);
  mStream->WriteIntField("Device", 0);
  mStream->WriteIntField("Character", scene->GetCharacterCount());
  mStream->WriteIntField("Actor", 0);
  mStream->WriteIntField("Constraint", scene->GetCharacterCount());
  mStream->WriteIntField("Media", mediaCount);
  mStream->EndBlock();
  mStream->EndField();

  ZnxDocumentInfo* info = scene->GetDocumentInfo();
  WriteSceneInfo(info);

  mStream->BeginField("Takes");
  mStream->BeginBlock();
  mStream->WriteIntField("Version", 101);
  mStream->WriteStringField("Current", scene->ActiveAnimStackName.GetString().CStr());
  ZnxArray<ZnxString*> names;
  scene->FillAnimStackNameArray(names);
  for (int32_t i = 0; i < names.GetCount(); ++i) {
    // The "Default" stack and null names are never listed as takes.
    if (!names[i] || *names[i] == "Default") continue;
    // The takes section's completed copy when it ran, else the scene's own record.
    const ZnxTakeInfo* take = WrittenTakeInfo(names[i]->CStr());
    if (!take) take = scene->GetTakeInfo(names[i]->CStr());
    // A take whose record was not found or is not selected is left out.
    if (!take || !take->mSelected) continue;
    ZnxBeginSummaryTake(mStream, take->mName, *take);
    // Every listed take gets the same scene thumbnail.
    if (info) WriteThumbnail(info->GetSceneThumbnail());
    mStream->EndBlock();
    mStream->EndField();
  }
  names.DeleteAndClear();
  mStream->EndBlock();
  mStream->EndField();

  mStream->EndBlock();
  mStream->EndField();
  // This closes the section appended at the top of the method.
  mStream->CloseSection();
  return true;
}

void ZnxLegacyV5Writer::WritePassword() {
  // Without settings, with the option disabled, or with an empty password, nothing is written.
  if (!mIOSettings || !Option("Password_Enable", true)) return;
  const ZnxString password = mIOSettings->GetStringProp("Export|AdvOptGrp|Znx|Password", "");
  if (!password.IsEmpty()) mStream->WritePassword(password.CStr());
}

void ZnxLegacyV5Writer::WriteSceneGenericPersistence(ZnxScene* scene) {
  const bool characters = Option("Character", true);
  // The section is skipped only when there are no poses, no document information, and no character
  // poses that would be written. Character poses count only while the "Character" option is on.
  if (scene->GetPoseCount() == 0 && !scene->GetDocumentInfo() &&
      !(characters && scene->GetCharacterPoseCount() > 0))
    return;
  mStream->BeginField("SceneGenericPersistence");
  mStream->BeginBlock();
  if (characters) WriteCharacterPoses(scene);
  WritePoses(scene);
  WriteSceneInfo(scene->GetDocumentInfo());
  mStream->EndBlock();
  mStream->EndField();
}

int32_t FindNameInList(const char* name, const std::vector<ZnxString>& list) {
  // The result is the first match's position, or -1 for a null name or a name not in the list.
  if (!name) return -1;
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i] == name) return static_cast<int32_t>(i);
  return -1;
}
