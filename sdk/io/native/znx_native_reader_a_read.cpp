// The 6.x read driver: frames one read of a file (or a caller's stream) into a document, runs
// the sections in the order they depend on each other and decides the result.

#include <cstring>

#include "sdk/foundation/znx_status.h"
#include "sdk/io/native/znx_c_numeric_locale.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/io/native/znx_native_import_events.h"
#include "sdk/io/native/znx_native_reader_a.h"
#include "sdk/io/native/znx_native_reader_b.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/object/znx_manager.h"
#include "sdk/object/znx_property.h"
#include "sdk/scene/znx_document.h"
#include "sdk/scene/znx_document_info.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/scene/znx_scene_graph_check.h"
#include "sdk/scene/znx_scene_graph_cycles.h"

namespace {

constexpr const char* kReadAPasswordOption = "Import|AdvOptGrp|FileFormat|Znx|Password";
constexpr const char* kReadAGlobalSettingsOption = "Import|AdvOptGrp|FileFormat|Znx|Global_Settings";
constexpr const char* kReadARelaxedOption = "Import|AdvOptGrp|FileFormat|Znx|RelaxedZnxCheck";
constexpr const char* kReadATextureOption = "Import|AdvOptGrp|FileFormat|Znx|Texture";
constexpr const char* kReadAAnimationOption = "Import|AdvOptGrp|FileFormat|Znx|Animation";

// Objects of a document (and of the documents it holds) named with the document's own name
// space drop that prefix after a successful read.
void ReadAStripNameSpace(ZnxDocument* document, int32_t depth) {
  if (!document || depth > 64) return;
  const ZnxProperty& root = document->GetRootProperty();
  for (int32_t i = 0; i < root.CountSources(); ++i) {
    if (auto* inner = ZnxObjectCast<ZnxDocument>(root.GetSource(i))) ReadAStripNameSpace(inner, depth + 1);
  }
  const ZnxDocument* holder = document->GetDocument();
  if (!holder) return;
  ZnxString prefix = holder->GetNameWithoutNameSpace();
  prefix += "::";
  for (int32_t i = 0; i < root.CountSources(); ++i) {
    ZnxObject* object = root.GetSource(i);
    if (!object) continue;
    const ZnxString name = object->GetNameWithoutNameSpace();
    if (name.GetLen() > prefix.GetLen() && std::strncmp(name.CStr(), prefix.CStr(), prefix.GetLen()) == 0) {
      const ZnxString rest(name.CStr() + prefix.GetLen());
      object->SetInitialName(rest.CStr());
      object->SetName(rest.CStr());
    }
  }
}

}  // namespace

void ZnxNativeReaderA::RecordMediaFolder(ZnxDocument* document) {
  if (!mStream) return;
  const ZnxString folder = mStream->GetStoredMediaFolder();
  if (folder.IsEmpty()) return;
  ZnxDocumentInfo* info = document->GetDocumentInfo();
  if (!info) {
    info = ZnxDocumentInfo::Create(mManager, "");
    if (!info) return;
    // The document owns its information, outside the manager's lists.
    mManager->UnregisterObject(info);
    document->SetDocumentInfo(info);
  }
  info->EmbeddedUrl.Set(folder);
}

bool ZnxNativeReaderA::ReadSections(ZnxDocument* document, ZnxScene* scene) {
  ZnxFieldStream* stream = mStream;
  const ZnxIOSettings* settings = GetIOSettings();
  auto option = [settings](const char* path, bool fallback) {
    return settings ? settings->GetBoolProp(path, fallback) : fallback;
  };
  ZnxString name;
  if (stream->OpenField("Document")) {
    if (stream->EnterBlock()) {
      name = stream->ReadStringField("Name", "");
      stream->LeaveBlock();
    }
    stream->CloseField();
  }
  document->SetInitialName(name.CStr());
  document->SetName(name.CStr());

  ReadReferences(document);
  std::vector<ZnxString> types;
  if (!ReadDefinitions(document, types)) return false;
  if (scene) GetContentReader()->ReadSwitcherBlock(scene);

  stream->RewindBlock();
  mProgressSuppressed = false;
  const bool objects = ReadObjects(document, types);
  mProgressSuppressed = true;
  if (!objects) return false;
  if (option(kReadATextureOption, true)) ResolveMediaNames(document);
  if (scene && scene->GetRootNode()) {
    // Connections to the scene's own model reach the root, whatever the file declared.
    mDeclared["Model::Scene"] = scene->GetRootNode();
  }

  const bool globals = option(kReadAGlobalSettingsOption, true);
  if (scene && globals && stream->OpenField("Version5")) {
    if (stream->EnterBlock()) {
      ReadLegacyLightSettings(scene);
      ReadLegacyTimeSettings(scene);
      ReadLegacyRendererSettings(scene);
      stream->LeaveBlock();
    }
    stream->CloseField();
  }
  ReadConnections(document);
  // Takes are read for the take list the read options gathered.
  if (option(kReadAAnimationOption, true) && mTakeInfos.GetCount() > 0) return ReadTakes(document);
  return true;
}

bool ZnxNativeReaderA::Read(ZnxDocument* document, ZnxFieldStream* stream) {
  if (!document) {
    if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::UnknownError, "Invalid document handle");
    return false;
  }
  // Numbers are read in the "C" form on this thread only; the process locale stays as it is.
  ZnxScopedCNumericLocale cLocale;
  ZnxScene* scene = ZnxObjectCast<ZnxScene>(document);
  const ZnxIOSettings* settings = GetIOSettings();
  auto option = [settings](const char* path, bool fallback) {
    return settings ? settings->GetBoolProp(path, fallback) : fallback;
  };
  document->GetEmitter().Emit(ZnxEventPreImport(document));
  mTemplates.DestroyTemplates();
  mDeclared.clear();
  mCameraPlacement = CameraPlacement();

  bool ok = true;
  ZnxFieldStream* own = mStream;
  if (stream) mStream = stream;
  if (!mStream) {
    if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::UnknownError, "File not opened");
    ok = false;
  }
  void* savedXRef = nullptr;
  if (mStream) {
    savedXRef = mStream->GetCrossReferenceManager();
    mStream->SetCrossReferenceManager(mManager->GetXRefManager());
  }
  bool passwordRefused = false;
  if (ok) {
    bool checkPassword = !stream;
    if (mStream->GetCurrentSectionIndex() == -1) {
      if (!mStream->OpenFirstSection()) {
        if (mStatus) {
          mStatus->SetCodeFormatted(ZnxStatus::InvalidFile, "File is corrupted %s", mStream->GetFileName().CStr());
        }
        ok = false;
      }
    } else if (!stream) {
      mStream->RewindBlock();
    }
    if (ok && checkPassword) {
      const ZnxString password = settings ? settings->GetStringProp(kReadAPasswordOption, "") : ZnxString();
      if (!VerifyPassword(password.CStr())) {
        if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::InvalidPassword, "Wrong password");
        ok = false;
        passwordRefused = true;
      }
    }
  }
  // A refused password leaves the caller's document as it was.
  if (scene && !passwordRefused) {
    scene->Clear();
    mNames.Clear();
  }
  if (ok) ok = ReadSections(document, scene);

  const bool relaxed = option(kReadARelaxedOption, false);
  if (!relaxed) {
    if (ok && ZnxSceneGraphCheck(scene, mStatus).HasCycles()) ok = false;
  } else if (scene && BreakSceneGraphCycles(scene) > 0 && mStatus) {
    // Even a relaxed read never hands over a hierarchy that loops: later walks would not end.
    mStatus->SetCodeFormatted(ZnxStatus::MalformedScene, "Cycle(s) detected in the scene graph");
  }
  if (scene && ok) RunPostReadFixups(scene);
  if (!passwordRefused) RecordMediaFolder(document);
  if (ok) ReadAStripNameSpace(document, 0);
  if (stream) mStream = own;
  if (ok) document->GetEmitter().Emit(ZnxEventPostImport(document));
  if (!relaxed && ok && mStatus && mStatus->GetCode() == ZnxStatus::InvalidFile) ok = false;
  ZnxFieldStream* used = stream ? stream : own;
  if (used) used->SetCrossReferenceManager(savedXRef);
  // The objects belong to the document now; the names must not outlive this read.
  mDeclared.clear();
  mReferences.Clear();
  UnbindContentReader();
  return ok;
}
