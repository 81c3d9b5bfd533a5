// The sections and steps only the 6.x layout has: the lifting of sub-document objects, the
// containers with their embedded templates, the "Version5" settings and the "Summary".

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "sdk/foundation/znx_path_utils.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/foundation/znx_take_info.h"
#include "sdk/foundation/znx_time.h"
#include "sdk/foundation/znx_time_span.h"
#include "sdk/io/native/writer/znx_native_write_context.h"
#include "sdk/io/native/writer/znx_native_write_support.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/io/native/znx_native_scene_info_fields.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/scene/znx_container.h"
#include "sdk/scene/znx_container_template.h"
#include "sdk/scene/znx_document.h"
#include "sdk/scene/znx_document_info.h"
#include "sdk/scene/znx_global_camera_settings.h"
#include "sdk/scene/znx_global_light_settings.h"
#include "sdk/scene/znx_global_settings.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"

// ---- Lifting sub-document objects -----------------------------------------------------------

namespace {

// The names of the document path below the topmost document, joined by "::".
ZnxString SixPathPrefix(ZnxDocument* document) {
  // Element 0 of the path is the topmost document and is skipped. A document B inside A inside the
  // top gives "A::B".
  ZnxArray<ZnxObject*> path;
  ZnxDocument::GetDocumentPath(document, path);
  ZnxString prefix;
  for (int32_t i = 1; i < path.GetCount(); ++i) {
    if (!prefix.IsEmpty()) prefix += "::";
    prefix += path[i]->GetNameWithoutNameSpace();
  }
  return prefix;
}

}  // namespace

// Moves every member of every nested document into the given document, renamed with its document
// path, and records what is needed to undo it. PutBackSubDocumentObjects must follow, with the
// same document, before mLifted is used again.
void ZnxNativeWriteContext::LiftSubDocumentObjects(ZnxDocument* document) {
  mLifted.clear();
  if (!document) return;
  std::vector<ZnxDocument*> documents;
  ZnxCollectDocumentTree(document, documents);
  // Inner documents first, so that each document's own member list is complete when its
  // turn comes (inner documents are members of their parents and are lifted with them).
  for (auto it = documents.rbegin(); it != documents.rend(); ++it) {
    ZnxDocument* sub = *it;
    // The given document's own members stay where they are.
    if (sub == document) continue;
    const ZnxString prefix = SixPathPrefix(sub);
    // Walking backwards keeps RemoveMember from shifting the indices still to be visited.
    for (int32_t i = sub->GetMemberCount() - 1; i >= 0; --i) {
      ZnxObject* object = sub->GetMember(i);
      if (!object) continue;
      ZnxString during = prefix;
      during += "::";
      during += object->GetNameWithoutNameSpace();
      // Stores the object, its document, its name and initial name before the move, and its name
      // during it. An object "Mat" in A::B is written as "A::B::Mat".
      mLifted.push_back({object, sub, object->GetNameAsString(), ZnxString(object->GetInitialName()), during});
      sub->RemoveMember(object);
    }
  }
  // Renaming and adding happen only after every removal is done.
  for (const LiftedObject& lifted : mLifted) {
    lifted.mObject->SetInitialName(lifted.mNameDuring.CStr());
    lifted.mObject->SetName(lifted.mNameDuring.CStr());
    document->AddMember(lifted.mObject);
  }
}

// A null document skips the removal, but members still go back to their sub-documents. Clearing
// the list makes a second call do nothing.
void ZnxNativeWriteContext::PutBackSubDocumentObjects(ZnxDocument* document) {
  // In reverse order: each sub-document gets its members back in their old order.
  for (auto it = mLifted.rbegin(); it != mLifted.rend(); ++it) {
    it->mObject->SetInitialName(it->mInitialNameBefore.CStr());
    it->mObject->SetName(it->mNameBefore.CStr());
    if (document) document->RemoveMember(it->mObject);
    it->mSubDocument->AddMember(it->mObject);
  }
  mLifted.clear();
}

// Writes nothing for an object owned by the document being written. Otherwise the fields are "OD",
// the object name and the owner name.
void ZnxNativeWriteContext::WriteConnectionOD(ZnxDocument* document, ZnxObject* object, ZnxDocument* owner) {
  if (!mStream || !object || !owner || owner == document) return;
  mStream->BeginField("Connect");
  mStream->WriteString("OD");
  mStream->WriteZnxString(object->GetNameWithNameSpacePrefix());
  mStream->WriteZnxString(owner->GetNameWithNameSpacePrefix());
  mStream->EndField();
}

// ---- Containers -----------------------------------------------------------------------------

bool ZnxNativeWriteContext::MayEmbed(const ZnxString& path) const {
  // Files named by a scene are embedded only from the folder of the file being written and
  // the folders below it: a scene must not make an export copy any readable file.
  const ZnxString probe = mStream ? mStream->GetFullPath("probe") : ZnxString();
  const ZnxString folder = probe == "probe" ? ZnxString() : ZnxPathUtils::GetFolderName(probe.CStr());
  // The filesystem root is never taken as the allowed folder.
  if (path.IsEmpty() || folder.IsEmpty() || folder == "/") return false;
  const ZnxString clean = ZnxPathUtils::Clean(ZnxPathUtils::Resolve(path.CStr()).CStr());
  ZnxString root = ZnxPathUtils::Clean(folder.CStr());
  // The trailing slash keeps "/data/out" from matching "/data/outer/a.png".
  if (!root.IsEmpty() && root.CStr()[root.GetLen() - 1] != '/') root += "/";
  // The path must be strictly longer than the folder, start with it, and keep no "/../" after
  // cleaning. For output "/data/out/s.znx", "/data/out/tex/a.png" is embedded.
  return clean.GetLen() > root.GetLen() && std::string_view(clean.CStr()).substr(0, root.GetLen()) == root.CStr() &&
         std::string_view(clean.CStr()).find("/../") == std::string_view::npos;
}

void ZnxNativeWriteContext::WriteContainerTemplates(ZnxContainer* container) {
  // The container's own template path comes first, then each extend path. A null extend path
  // becomes empty, which MayEmbed refuses.
  std::vector<ZnxString> files{container->TemplatePath.Get<ZnxString>()};
  if (ZnxContainerTemplate* templ = container->GetTemplate()) {
    for (int32_t k = 0; k < templ->GetExtendTemplateCount(); ++k) {
      const char* extra = templ->GetExtendTemplatePathAt(k);
      files.push_back(extra ? extra : "");
    }
  }
  // A file outside the output's folder keeps its field, empty, so the count still matches.
  for (const ZnxString& path : files) {
    mStream->BeginField("Content");
    if (MayEmbed(path)) mStream->EmbedFile(path.CStr(), nullptr);
    mStream->EndField();
  }
}

void ZnxNativeWriteContext::WriteContainers(ZnxScene* scene) {
  if (!mStream || !scene) return;
  // Files are embedded only when the option is on and the stream is binary.
  const bool embed = Option("EMBEDDED", false) && mStream->IsBinary();
  const int32_t count = scene->GetMemberCount();
  for (int32_t i = 0; i < count; ++i) {
    ZnxContainer* container = ZnxObjectCast<ZnxContainer>(scene->GetMember(i));
    // Members that are not containers, or that cannot be saved, are skipped.
    if (!container || !ZnxIsSavableObject(container)) continue;
    WriteObjectHeader(container, "Container");
    mStream->BeginBlock();
    mStream->WriteIntField("Version", 100);
    ProgressStep(container);
    WriteObjectProperties(container);
    if (embed) WriteContainerTemplates(container);
    mStream->EndBlock();
    // Closes the field that WriteObjectHeader opened.
    mStream->EndField();
  }
}

// ---- "Version5" ------------------------------------------------------------------------------

void ZnxNativeWriteContext::WriteShadowPlanes(ZnxScene* scene) {
  // Writes into the block its caller opened. Each plane is seven values: origin, normal and an
  // enable flag.
  const ZnxGlobalLightSettings* light = scene ? scene->GetGlobalLightSettings() : nullptr;
  if (!mStream || !light) return;
  mStream->WriteComment("Shadow Planes Section ");
  mStream->WriteComment("----------------------------------------------------");
  mStream->WriteIntField("Version", 108);
  const int32_t count = light->GetShadowPlaneCount();
  mStream->WriteIntField("Count", count);
  for (int32_t i = 0; i < count; ++i) {
    const ZnxShadowPlane plane = light->GetShadowPlane(i);
    mStream->BeginField("Plane");
    for (int32_t k = 0; k < 3; ++k) mStream->WriteDouble(plane.mOrigin[k]);
    for (int32_t k = 0; k < 3; ++k) mStream->WriteDouble(plane.mNormal[k]);
    mStream->WriteInt(plane.mEnable ? 1 : 0);
    mStream->EndField();
  }
  mStream->WriteIntField("UseShadow", light->GetShadowEnable() ? 1 : 0);
  mStream->WriteDoubleField("ShadowIntensity", light->GetShadowIntensity());
}

void ZnxNativeWriteContext::WriteLegacyRenderSettings(ZnxScene* scene) {
  const ZnxGlobalLightSettings* light = scene ? scene->GetGlobalLightSettings() : nullptr;
  const ZnxGlobalSettings* settings = scene ? scene->GetGlobalSettings() : nullptr;
  if (!mStream || !light || !settings) return;
  const ZnxColor ambient = settings->GetAmbientColor();
  mStream->BeginField("AmbientRenderSettings");
  mStream->BeginBlock();
  mStream->WriteIntField("Version", 101);
  mStream->BeginField("AmbientLightColor");
  for (int32_t k = 0; k < 4; ++k) mStream->WriteDouble(ambient[k]);
  mStream->EndField();
  mStream->EndBlock();
  mStream->EndField();

  const ZnxColor fog = light->GetFogColor();
  mStream->BeginField("FogOptions");
  mStream->BeginBlock();
  mStream->WriteIntField("FlogEnable", light->GetFogEnable() ? 1 : 0);
  mStream->WriteIntField("FogMode", light->GetFogMode());
  mStream->WriteDoubleField("FogDensity", light->GetFogDensity());
  mStream->WriteDoubleField("FogStart", light->GetFogStart());
  mStream->WriteDoubleField("FogEnd", light->GetFogEnd());
  mStream->BeginField("FogColor");
  for (int32_t k = 0; k < 3; ++k) mStream->WriteDouble(fog[k]);
  // The fourth value is always 1.0, whatever the fog color holds.
  mStream->WriteDouble(1.0);
  mStream->EndField();
  mStream->EndBlock();
  mStream->EndField();

  // The block is written only when there is at least one plane.
  if (light->GetShadowPlaneCount() > 0) {
    mStream->BeginField("ShadowPlanes");
    mStream->BeginBlock();
    WriteShadowPlanes(scene);
    mStream->EndBlock();
    mStream->EndField();
  }
}

void ZnxNativeWriteContext::WriteTimeSettings(ZnxScene* scene) {
  ZnxGlobalSettings* settings = scene ? scene->GetGlobalSettings() : nullptr;
  if (!mStream || !settings) return;
  mStream->BeginField("Settings");
  mStream->BeginBlock();
  const char* rate = ZnxTime::GetTimeModeShortName(settings->GetTimeMode());
  // Falls back to the custom frame rate, as text, when the time mode has no short name.
  ZnxString rateText = rate && *rate ? ZnxString(rate) : ZnxString(settings->GetCustomFrameRate());
  mStream->WriteStringField("FrameRate", rateText.CStr());
  mStream->WriteIntField("TimeFormat", settings->GetTimeProtocol());
  mStream->WriteIntField("SnapOnFrames", settings->GetSnapOnFrameMode());
  mStream->WriteIntField("ReferenceTimeIndex", settings->GetCurrentTimeMarker());
  const int32_t markers = settings->GetTimeMarkerCount();
  for (int32_t i = 0; i < markers; ++i) {
    const ZnxTimeMarker marker = settings->GetTimeMarker(i);
    mStream->BeginField("TimeMarker");
    mStream->WriteZnxString(marker.mName);
    mStream->BeginBlock();
    mStream->WriteTimeField("Time", marker.mTime);
    mStream->WriteIntField("Loop", marker.mLoop ? 1 : 0);
    mStream->EndBlock();
    mStream->EndField();
  }
  const ZnxTimeSpan span = settings->GetTimelineDefaultTimeSpan();
  // Written as raw 64-bit time values.
  mStream->WriteInt64Field("TimeLineStartTime", span.GetStart().Get());
  mStream->WriteInt64Field("TimeLineStopTime", span.GetStop().Get());
  mStream->EndBlock();
  mStream->EndField();
}

void ZnxNativeWriteContext::WriteRendererSetting(ZnxScene* scene) {
  const ZnxGlobalSettings* settings = scene ? scene->GetGlobalSettings() : nullptr;
  if (!mStream || !settings) return;
  const ZnxGlobalCameraSettings* camera = scene->GetGlobalCameraSettings();
  mStream->BeginField("RendererSetting");
  mStream->BeginBlock();
  mStream->WriteStringField("DefaultCamera", settings->GetDefaultCamera().CStr());
  // Missing camera settings write 0.
  mStream->WriteIntField("DefaultViewingMode", camera ? camera->GetDefaultViewingMode() : 0);
  mStream->EndBlock();
  mStream->EndField();
}

// Inside "Version5" the order is legacy render settings, then time settings, then the renderer
// setting.
void ZnxNativeWriteContext::WriteVersion5(ZnxScene* scene) {
  if (!mStream || !scene) return;
  ZnxWriteNativeSectionComment(mStream, "Version 5 settings");
  mStream->BeginField("Version5");
  mStream->BeginBlock();
  WriteLegacyRenderSettings(scene);
  WriteTimeSettings(scene);
  WriteRendererSetting(scene);
  mStream->EndBlock();
  mStream->EndField();
}

// ---- "Summary" ------------------------------------------------------------------------------

bool ZnxNativeWriteContext::WriteSummarySection(ZnxScene* scene, int32_t mediaCount) {
  // Fails without writing when no section can be appended. The result of CloseSection is the
  // result of the call.
  if (!mStream || !scene || !mStream->AppendSection(false)) return false;
  mStream->BeginField("Summary");
  mStream->BeginBlock();
  mStream->WriteIntField("Version", 101);
  bool templ = false;
  const int32_t nodes = scene->GetNodeCount();
  // Stops at the first node whose name after the last ':' is "~znxexport~". The flag is also
  // stored back into the IO settings.
  for (int32_t i = 0; i < nodes && !templ; ++i) {
    const ZnxString name = scene->GetNode(i)->GetNameWithNameSpacePrefix();
    const char* colon = std::strrchr(name.CStr(), ':');
    templ = std::string_view(colon ? colon + 1 : name.CStr()) == "~znxexport~";
  }
  if (mIOSettings) mIOSettings->SetBoolProp(ZnxNativeOptionPath("Template").CStr(), templ);
  mStream->WriteIntField("Template", templ ? 1 : 0);
  // Protection is marked only when it is enabled and a non-empty password is set.
  const bool password = Option("Password_Enable", false) &&
                        mIOSettings && !mIOSettings->GetStringProp(ZnxNativeOptionPath("Password").CStr(), "").IsEmpty();
  mStream->WriteIntField("PasswordProtection", password ? 1 : 0);
  mStream->BeginField("ContentCount");
  mStream->BeginBlock();
  mStream->WriteStringField("Version", "100");
  ZnxNode* root = scene->GetRootNode();
  mStream->WriteIntField("Model", root ? root->GetChildCount(true) : 0);
  // Device and Actor counts are always written as 0.
  mStream->WriteIntField("Device", 0);
  int32_t characters = 0, constraints = 0;
  for (int32_t i = 0; i < scene->GetMemberCount(); ++i) {
    // Characters and constraints are counted by the runtime type name of each scene member.
    const std::string_view type = ZnxRuntimeTypeName(scene->GetMember(i));
    characters += type == "Character" ? 1 : 0;
    constraints += type == "Constraint" ? 1 : 0;
  }
  mStream->WriteIntField("Character", characters);
  mStream->WriteIntField("Actor", 0);
  mStream->WriteIntField("Constraint", constraints);
  mStream->WriteIntField("Media", mediaCount);
  mStream->EndBlock();
  mStream->EndField();
  ZnxDocumentInfo* info = scene->GetDocumentInfo();
  if (info) WriteSceneInfo(info);
  mStream->BeginField("Takes");
  mStream->BeginBlock();
  mStream->WriteIntField("Version", 101);
  const ZnxProperty active = scene->FindProperty("ActiveAnimStackName");
  mStream->WriteStringField("Current", active.IsValid() ? active.GetString().CStr() : "");
  ZnxArray<ZnxString*> names;
  scene->FillAnimStackNameArray(names);
  for (ZnxString* name : names) {
    // The "Default" stack, stacks without take info and unselected takes are all skipped. Each
    // take written gets the scene thumbnail, if there is one.
    const ZnxTakeInfo* take = name && *name != "Default" ? scene->GetTakeInfo(name->CStr()) : nullptr;
    if (!take || !take->mSelected) continue;
    ZnxBeginSummaryTake(mStream, *name, *take);
    if (info && info->GetSceneThumbnail()) WriteThumbnailField(info->GetSceneThumbnail());
    mStream->EndBlock();
    mStream->EndField();
  }
  // Frees the name strings that FillAnimStackNameArray allocated.
  names.DeleteAndClear();
  // Closes "Takes", then "Summary".
  mStream->EndBlock();
  mStream->EndField();
  mStream->EndBlock();
  mStream->EndField();
  return mStream->CloseSection();
}
