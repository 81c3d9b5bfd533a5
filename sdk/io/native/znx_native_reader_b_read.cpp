// The 7.x read driver: frames one read of a file (or a caller's stream) into a document, in
// the order the layout's sections depend on each other, and decides its result.

#include "sdk/animation/znx_anim_curve_node.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/io/native/znx_native_import_events.h"
#include "sdk/io/native/znx_native_read_context.h"
#include "sdk/io/native/znx_native_reader_b.h"
#include "sdk/io/native/znx_native_reference.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/object/znx_manager.h"
#include "sdk/object/znx_property.h"
#include "sdk/scene/znx_document.h"
#include "sdk/scene/znx_document_info.h"
#include "sdk/scene/znx_global_settings.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/scene/znx_scene_graph_check.h"
#include "sdk/scene/znx_scene_graph_cycles.h"

namespace {

// Option paths read from the IO settings during Read.
constexpr const char* kReadPasswordOption = "Import|AdvOptGrp|FileFormat|Znx|Password";
constexpr const char* kReadAnimationOption = "Import|AdvOptGrp|FileFormat|Znx|Animation";
constexpr const char* kReadRelaxedOption = "Import|AdvOptGrp|FileFormat|Znx|RelaxedZnxCheck";
constexpr const char* kReadExtractFolderOption = "Import|IncludeGrp|EmbedTexture|ExtractFolder";

// A curve node animating exactly one property takes its transform kind from that property.
void ReadUpdateCurveNodeKinds(ZnxScene* scene) {
  // Only curve nodes are affected. Destinations are counted only when the property and its parent
  // are both valid, and with zero or several such destinations the node's kind is left unchanged.
  for (int32_t i = 0, n = scene->GetMemberCount(); i < n; ++i) {
    auto* curveNode = ZnxObjectCast<ZnxAnimCurveNode>(scene->GetMember(i));
    if (!curveNode) continue;
    const ZnxProperty& root = curveNode->GetRootProperty();
    ZnxProperty only;
    int32_t count = 0;
    for (int32_t d = 0, m = root.GetDestinationPropertyCount(); d < m; ++d) {
      const ZnxProperty destination = root.GetDestinationProperty(d);
      if (!destination.IsValid() || !destination.GetParent().IsValid()) continue;
      only = destination;
      ++count;
    }
    if (count == 1) curveNode->SetTransformKindFromType(only);
  }
}

}  // namespace

void ZnxNativeReaderB::RecordMediaFolder(ZnxDocument* document) {
  ZnxFieldStream* stream = mContext->mStream;
  if (!stream) return;
  const ZnxIOSettings* settings = mContext->mIOSettings;
  // An empty extract folder is passed as null, leaving the choice of base to the stream.
  const ZnxString base = settings ? settings->GetStringProp(kReadExtractFolderOption, "") : ZnxString();
  const ZnxString folder = stream->GetMediaFolder(false, base.IsEmpty() ? nullptr : base.CStr());
  if (folder.IsEmpty()) return;
  ZnxDocumentInfo* info = document->GetDocumentInfo();
  if (!info) {
    info = ZnxDocumentInfo::Create(mManager, "");
    if (!info) return;
    // The document owns its information, outside the manager's lists.
    mManager->UnregisterObject(info);
    document->SetDocumentInfo(info);
  }
  // Runs only when the stream reports a non-empty media folder.
  info->EmbeddedUrl.Set(folder);
}

// Steps run in order and each one is skipped once ok is false. A caller-supplied stream replaces
// the context's stream for this call and is swapped back afterwards. The cross-reference manager
// is swapped for the manager's own and later restored on whichever stream was used.
bool ZnxNativeReaderB::Read(ZnxDocument* document, ZnxFieldStream* stream) {
  ZnxNativeReadContext& c = *mContext;
  if (!document) {
    if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::UnknownError, "Invalid document handle");
    return false;
  }
  const ZnxIOSettings* settings = c.mIOSettings;
  auto option = [settings](const char* path, bool fallback) {
    return settings ? settings->GetBoolProp(path, fallback) : fallback;
  };
  ZnxScene* scene = ZnxObjectCast<ZnxScene>(document);
  c.mTargetScene = scene;
  c.mCancelled = false;
  // PreImport is emitted before any check on the stream, so it fires even when the read then
  // fails.
  document->GetEmitter().Emit(ZnxEventPreImport(document));
  c.mTemplates.DestroyTemplates();
  c.ClearObjectIds();

  bool ok = true;
  ZnxFieldStream* own = c.mStream;
  if (stream) c.mStream = stream;
  if (!c.mStream) {
    if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::UnknownError, "File not opened");
    ok = false;
  }
  void* savedXRef = nullptr;
  if (c.mStream) {
    savedXRef = c.mStream->GetCrossReferenceManager();
    c.mStream->SetCrossReferenceManager(mManager->GetXRefManager());
  }
  bool passwordRefused = false;
  if (ok) {
    // -1 means no section is open yet. A caller's stream that is already inside a section is used
    // where it stands, without rewinding.
    if (c.mStream->GetCurrentSectionIndex() == -1) {
      if (!c.mStream->OpenFirstSection()) {
        if (mStatus) {
          mStatus->SetCodeFormatted(ZnxStatus::InvalidFile, "File is corrupted %s", c.mStream->GetFileName().CStr());
        }
        ok = false;
      }
    } else if (!stream) {
      c.mStream->RewindBlock();
    }
    // The password is checked only when reading the reader's own stream.
    if (ok && !stream) {
      const ZnxString password = settings ? settings->GetStringProp(kReadPasswordOption, "") : ZnxString();
      if (!VerifyPassword(password.CStr())) {
        if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::InvalidPassword, "Wrong password");
        ok = false;
        passwordRefused = true;
      }
    }
  }
  // A refused password leaves the caller's document as it was, its information included.
  if (scene && !passwordRefused) {
    // The scene is cleared whenever the password was not refused, including when there is no
    // stream or the file is corrupt.
    scene->Clear();
    c.mModelsByName.Clear();
  }
  if (c.mHeaderDocumentInfo && !passwordRefused) {
    ZnxDocumentInfo* info = c.mHeaderDocumentInfo;
    // The header information is handed over once; nulling the pointer keeps a later read from
    // attaching it again.
    c.mHeaderDocumentInfo = nullptr;
    document->SetDocumentInfo(info);
  }
  if (scene && ok && c.mStream->OpenField("GlobalSettings")) {
    if (c.mStream->EnterBlock()) {
      ReadGlobalSettingsObject(scene->GetGlobalSettings());
      c.mStream->LeaveBlock();
    }
    c.mStream->CloseField();
  }
  ZnxNativeTypeList types;
  ZnxNativeReferenceList references;
  if (ok) ok = ReadDocuments(document);
  if (ok) {
    ok = ReadReferences(document, references);
    // References are resolved even when ReadReferences reports failure.
    ResolveReferences(references, document);
  }
  if (ok) ok = ReadDefinitions(document, types);
  // Progress reporting is allowed only while objects are read, then suppressed again.
  c.mProgressSuppressed = false;
  if (ok) {
    if (scene) ReadSwitcherBlock(scene);
    // Rewinds because reading the switcher block moved the stream.
    c.mStream->RewindBlock();
    ok = ReadObjects(document, types, references);
  }
  c.mProgressSuppressed = true;
  if (ok) {
    ReadConnections(document);
    // Takes are read only when the animation option is on (default true) and the open-time scan
    // found takes. Curve node kinds are set after the curves have been connected.
    if (option(kReadAnimationOption, true) && c.mTakeInfos.GetCount() > 0) {
      ok = ReadTakes(document);
      if (scene && ok) ReadUpdateCurveNodeKinds(scene);
    }
    if (ok) ok = ReadEmbeddedFiles();
  }
  // In a strict read (the default), a cycle in the scene graph fails the whole read. In a relaxed
  // read, cycles are broken and the read still succeeds.
  const bool relaxed = option(kReadRelaxedOption, false);
  if (!relaxed) {
    if (ok && ZnxSceneGraphCheck(scene, mStatus).HasCycles()) ok = false;
  } else if (scene && BreakSceneGraphCycles(scene) > 0 && mStatus) {
    // Even a relaxed read never hands over a hierarchy that loops; the links that closed a
    // loop are cut and the status says so.
    mStatus->SetCodeFormatted(ZnxStatus::MalformedScene, "Cycle(s) detected in the scene graph");
  }
  if (scene && ok) RunPostReadFixups(scene);
  if (ok) RecordMediaFolder(document);
  if (ok) StripDocumentNamespaces(document);
  // Restores the context's own stream when a caller's stream was used.
  if (stream) c.mStream = own;
  // PostImport is emitted only on success.
  if (ok) document->GetEmitter().Emit(ZnxEventPostImport(document));
  c.mTargetScene = nullptr;
  // A strict read also fails if the status ends up as InvalidFile, even though every step returned
  // true.
  if (!relaxed && ok && mStatus && mStatus->GetCode() == ZnxStatus::InvalidFile) ok = false;
  ZnxFieldStream* used = stream ? stream : own;
  if (used) used->SetCrossReferenceManager(savedXRef);
  return ok;
}
