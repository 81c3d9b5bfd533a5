/*
 * Implements the Collada reader in two phases. FileOpen parses the whole file into a libxml2 tree,
 * reads the asset into global settings and document information that the reader owns, and turns
 * each animation clip into a ClipRecord and a take. Read then hands the tree to ReadDocument,
 * which copies the unit and axes into the scene, gives the scene the document information, builds
 * the animation and library indexes, reads the scene and sets the take spans. Every Read frees the
 * tree whether it succeeds or not, so each Read needs its own FileOpen. Failures set the status,
 * and other problems become prefixed details of the user notification.
 */
#include "sdk/formats/collada/znx_collada_reader.h"

#include <cmath>
#include <cstring>

#include <libxml/tree.h>

#include "sdk/animation/znx_anim_curve_node.h"
#include "sdk/animation/znx_anim_layer.h"
#include "sdk/animation/znx_anim_stack.h"
#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_color.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/foundation/znx_take_info.h"
#include "sdk/foundation/znx_time.h"
#include "sdk/foundation/znx_time_span.h"
#include "sdk/formats/collada/znx_collada_document.h"
#include "sdk/formats/collada/znx_collada_numbers.h"
#include "sdk/formats/collada/znx_collada_utils.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_axis_system.h"
#include "sdk/scene/znx_document_info.h"
#include "sdk/scene/znx_global_settings.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/scene/znx_user_notification.h"

using namespace ZnxColladaUtils;

namespace {

constexpr const char* kUnableToParse = "Unable to parse xml/dae file";

// Byte-wise comparison that takes the terminating NUL of `reference` into account, as strcmp.
int CompareVersion(const char* version, const char* reference) {
  return std::strcmp(version ? version : "", reference);
}

}  // namespace

ZnxColladaReader::ZnxColladaReader(ZnxManager* manager, int32_t id, ZnxStatus* status)
    : ZnxFormatReader(manager, id, status) {}

ZnxColladaReader::~ZnxColladaReader() {
  // The steps run in this order: the file is closed, then the tree is freed, then the takes are
  // deleted. The document information is destroyed only if Read never handed it to a scene.
  if (mFile.IsOpen()) FileClose();
  FreeDocument();
  DestroyTakes();
  if (mOwnsDocumentInfo && mDocumentInfo) mDocumentInfo->Destroy();
  mDocumentInfo = nullptr;
}

void ZnxColladaReader::FreeDocument() {
  if (mDocument) xmlFreeDoc(mDocument);
  mDocument = nullptr;
  mRoot = nullptr;
}

void ZnxColladaReader::DestroyTakes() {
  for (ZnxTakeInfo* take : mTakes) ZnxDelete(take);
  mTakes.Clear();
}

bool ZnxColladaReader::FileOpen(const char* fileName) {
  if (mFile.IsOpen()) FileClose();
  // An empty or null name fails the same way as a file that cannot be opened.
  if (!fileName || !*fileName || !mFile.Open(fileName, ZnxFile::kRead, true)) {
    if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::UnknownError, "File not opened");
    return false;
  }
  mFileName = fileName;
  // Any earlier tree is freed before the new parse, so mRoot never points into a freed document.
  FreeDocument();
  // The file that was opened is the one parsed: it is read through the open file object, so
  // a name that changes meaning in between, or a pipe, is read once.
  ZnxColladaParseResult parsed = ZnxColladaParseFile(mFile, fileName);
  // The element count is kept even when the parse fails.
  mElementCount = parsed.mElementCount;
  if (!parsed.mDocument) {
    if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::UnknownError, kUnableToParse);
    LogError("Unable to parse xml/dae file\n");
    if (!parsed.mReason.IsEmpty()) LogError(parsed.mReason.CStr());
    return false;
  }
  mDocument = parsed.mDocument;
  mRoot = xmlDocGetRootElement(mDocument);

  // A reopen replaces the settings of the previous file. They are only valid until FileClose
  // destroys them.
  if (mFileGlobalSettings) mFileGlobalSettings->Destroy();
  mFileGlobalSettings = ZnxGlobalSettings::Create(mManager, "");
  // Without an "asset" element, no document information is made and any earlier one is kept.
  if (_xmlNode* asset = FindChildElement(mRoot, "asset")) {
    // Information from an earlier open that was never handed to a scene is destroyed here, so it
    // is not leaked.
    if (mOwnsDocumentInfo && mDocumentInfo) mDocumentInfo->Destroy();
    mDocumentInfo = ZnxDocumentInfo::Create(mManager, "");
    // The scene will own it, outside the manager's lists, as documents own their information.
    if (mDocumentInfo && mManager) mManager->UnregisterObject(mDocumentInfo);
    mOwnsDocumentInfo = mDocumentInfo != nullptr;
    ReadAsset(asset, mFileGlobalSettings, mDocumentInfo);
  }

  _xmlNode* clips = FindChildElement(mRoot, "library_animation_clips");
  std::vector<_xmlNode*> clipElements;
  CollectChildElements(clips, "animation_clip", clipElements);
  for (_xmlNode* clip : clipElements) {
    ClipRecord record;
    record.mId = GetAttribute(clip, "id");
    // A time that is no finite number leaves the clip to the span of its keys.
    double time = 0.0;
    // mStart and mEnd keep their defaults of 0 and -1 unless the text parses. For example,
    // start="2" with no end gives an end before the start, so FinishTakes falls back to the key
    // span.
    if (ParseDouble(GetAttribute(clip, "start").CStr(), time) && std::isfinite(time)) record.mStart = time;
    if (ParseDouble(GetAttribute(clip, "end").CStr(), time) && std::isfinite(time)) record.mEnd = time;
    std::vector<_xmlNode*> instances;
    CollectChildElements(clip, "instance_animation", instances);
    // The set drops a clip's repeated references to the same animation.
    for (_xmlNode* instance : instances) record.mAnimations.insert(GetUrlId(instance).CStr());
    // If the allocation fails, the clip gets no take, but its record is still kept. So mClips can
    // hold more entries than mTakes.
    if (ZnxTakeInfo* take = ZnxNew<ZnxTakeInfo>()) {
      take->mName = record.mId;
      mTakes.Add(take);
    }
    mClips.push_back(std::move(record));
  }
  // A status that already held an error makes this return false, even after a successful parse.
  return !mStatus || mStatus->GetCode() == ZnxStatus::Success;
}

bool ZnxColladaReader::FileClose() {
  if (!mFile.IsOpen()) {
    if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::UnknownError, "File not opened");
    return false;
  }
  mFile.Close();
  mFileName.Clear();
  // The file's settings go away with the file, so GetAxisAndUnit returns false after a close.
  if (mFileGlobalSettings) mFileGlobalSettings->Destroy();
  mFileGlobalSettings = nullptr;
  return true;
}

bool ZnxColladaReader::GetAxisAndUnit(ZnxAxisSystem* axisSystem, ZnxSystemUnit* systemUnit) {
  if (!mFileGlobalSettings) return false;
  if (axisSystem) *axisSystem = mFileGlobalSettings->GetAxisSystem();
  if (systemUnit) *systemUnit = mFileGlobalSettings->GetSystemUnit();
  return true;
}

bool ZnxColladaReader::Read(ZnxDocument* document) {
  if (!document) {
    if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::UnknownError, "Invalid document handle");
    return false;
  }
  // Only scenes are filled. Any other document class is refused before the tree is touched.
  if (!document->GetClassId().Is(ZnxScene::ClassId)) {
    if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::UnknownError, "Document not supported");
    return false;
  }
  if (!ReadDocument(static_cast<ZnxScene*>(document), mRoot)) {
    // A specific error that a deeper reader set is kept. The generic parse message only fills a
    // status that is still Success.
    if (mStatus && mStatus->GetCode() == ZnxStatus::Success) {
      mStatus->SetCodeFormatted(ZnxStatus::UnknownError, kUnableToParse);
    }
    LogError("Unable to parse xml/dae file\n");
  }
  // The tree is released on success and failure alike, and GetRootElement is null until the next
  // FileOpen.
  FreeDocument();
  return !mStatus || mStatus->GetCode() == ZnxStatus::Success;
}

bool ZnxColladaReader::ReadDocument(ZnxScene* scene, _xmlNode* root) {
  mScene = scene;
  if (!scene) return false;
  // The default stack and layer are made once per reader and before the root is checked, so even a
  // refused document leaves "Take 001" with "Layer0" in the scene.
  if (!mDefaultLayer) {
    ZnxAnimStack* stack = ZnxAnimStack::Create(scene, "Take 001");
    mDefaultLayer = stack ? ZnxAnimLayer::Create(scene, "Layer0") : nullptr;
    if (mDefaultLayer) stack->AddMember(mDefaultLayer);
  }
  if (!IsNamed(root, "COLLADA")) return false;
  CheckVersion(GetAttribute(root, "version").CStr());
  ZnxGlobalSettings* settings = scene->GetGlobalSettings();
  if (settings) {
    // The ambient colour is reset to black before the scene is read, so only an ambient light read
    // later changes it.
    settings->SetAmbientColor(ZnxColor(0.0, 0.0, 0.0, 1.0));
    if (mFileGlobalSettings) {
      settings->SetSystemUnit(mFileGlobalSettings->GetSystemUnit());
      settings->SetAxisSystem(mFileGlobalSettings->GetAxisSystem());
    }
  }
  if (mDocumentInfo) {
    scene->SetDocumentInfo(mDocumentInfo);
    // The scene now owns the information, and clearing the flag stops the destructor from
    // destroying it.
    mOwnsDocumentInfo = false;
  }
  // Both indexes must exist before ReadScene, which looks up library elements and animations as it
  // makes nodes. FinishTakes comes last because it measures the curves that ReadScene made.
  IndexAnimations(root);
  IndexLibraries(root);
  ReadScene(root);
  FinishTakes();
  return !mStatus || mStatus->GetCode() == ZnxStatus::Success;
}

void ZnxColladaReader::FinishTakes() {
  if (!mScene) return;
  // A take plays between the times its clip names, or else from its first key to its last.
  auto setSpan = [](ZnxAnimLayer* layer, const ClipRecord* clip) {
    // A layer's stack is taken as its first destination object. A layer that is not in a stack
    // gets no span.
    ZnxAnimStack* stack = layer ? layer->GetDestinationObject<ZnxAnimStack>(0) : nullptr;
    if (!stack) return;
    ZnxTimeSpan span{ZnxTime(ZnxTime::kInfinite), ZnxTime(ZnxTime::kMinusInfinite)};
    // An end equal to the start does not count as a clip span. For example, start 1 and end 3 give
    // a span of 1 s to 3 s, while start 2 with end 2 uses the keys.
    if (clip && clip->mEnd > clip->mStart) {
      ZnxTime start, stop;
      start.SetSecondDouble(clip->mStart);
      stop.SetSecondDouble(clip->mEnd);
      span = ZnxTimeSpan(start, stop);
    } else {
      bool keyed = false;
      for (int32_t i = 0; i < layer->GetMemberCount(); ++i) {
        auto* curves = ZnxObjectCast<ZnxAnimCurveNode>(layer->GetMember(i));
        // The call is placed before the || so that every curve node reports its keys into the
        // span, even after an earlier one already has.
        keyed = (curves && curves->GetKeyTimeSpan(span)) || keyed;
      }
      // With no keyed curve, the stack keeps whatever span it had.
      if (!keyed) return;
    }
    stack->SetLocalTimeSpan(span);
    stack->SetReferenceTimeSpan(span);
  };
  setSpan(mDefaultLayer, nullptr);
  for (const ClipRecord& clip : mClips) setSpan(clip.mLayer, &clip);
  // The default take comes first; a document whose animation all belongs to clips opens on the
  // first clip that plays something rather than on an empty take.
  if (!mDefaultLayer || mDefaultLayer->GetMemberCount() > 0) return;
  for (const ClipRecord& clip : mClips) {
    if (clip.mLayer && clip.mLayer->GetMemberCount() > 0) {
      mScene->ActiveAnimStackName.Set(clip.mId);
      return;
    }
  }
}

void ZnxColladaReader::LogError(const char* text) {
  ZnxUserNotification* notification = mManager ? mManager->GetUserNotification() : nullptr;
  // Without a manager or a user notification, the message is dropped.
  if (notification) notification->AddDetail(kNotificationEntry, (ZnxString("ERROR: ") + text).CStr());
}

void ZnxColladaReader::LogWarning(const char* text) {
  ZnxUserNotification* notification = mManager ? mManager->GetUserNotification() : nullptr;
  if (notification) notification->AddDetail(kNotificationEntry, (ZnxString("Warning: ") + text).CStr());
}

bool ZnxColladaReader::CheckVersion(const char* version) {
  const char* text = version ? version : "";
  if (CompareVersion(text, "1.4") < 0) {
    // A version below "1.4" warns as old, and one of "1.5" or above warns as newer. Anything from
    // "1.4" up to "1.5" passes quietly. The return value is true in every case.
    LogWarning((ZnxString("Old Collada format (") + text + "). " +
                "This format is weakly supported and could cause read errors. " +
                "There is strong support for Collada format 1.4.*.")
                   .CStr());
  } else if (CompareVersion(text, "1.5") >= 0) {
    LogWarning((ZnxString("Collada format (") + text + ") " +
                " newer than supported format 1.4.*. Might be weakly supported.")
                   .CStr());
  }
  return true;
}

double ZnxColladaReader::GetUnitRatio(_xmlNode* element) {
  _xmlNode* unit = FindChildElement(FindChildElement(element, "asset"), "unit");
  ZnxGlobalSettings* settings = mScene ? mScene->GetGlobalSettings() : nullptr;
  // A missing unit, or a scene without settings, means no conversion.
  if (!unit || !settings) return 1.0;
  return ReadUnit(unit).GetFactorTo(settings->GetSystemUnit());
}
