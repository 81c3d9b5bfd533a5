/*
 * Runs the scene document's life cycle and scene-wide state. Construct makes the root node, global
 * settings and evaluator, then copies settings from a source scene. Clear destroys the members and
 * hooks the root node, evaluator and a fresh global settings object back on. Destruct frees owned
 * settings, time-warp records and members inside one batch unregister. Time-warp records carry a
 * reference count, so scenes linked by Copy share them.
 */
#include "sdk/scene/znx_scene.h"

#include <cstring>
#include <new>

#include "sdk/animation/znx_anim_evaluator.h"
#include "sdk/animation/znx_anim_stack.h"
#include "sdk/foundation/znx_alloc.h"
#include "sdk/object/znx_graph_epoch.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_camera.h"
#include "sdk/scene/znx_camera_switcher.h"
#include "sdk/scene/znx_document_info.h"
#include "sdk/scene/znx_global_camera_settings.h"
#include "sdk/scene/znx_global_light_settings.h"
#include "sdk/scene/znx_global_settings.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_thumbnail.h"
#include "sdk/shading/znx_surface_material.h"

ZNX_OBJECT_IMPLEMENT(ZnxScene)

namespace {

const char* const kRootNodeName = "RootNode";
const char* const kGlobalSettingsName = "GlobalSettings";
const char* const kEvaluatorName = "ZnxSdkSceneEvaluator";

}  // namespace

// Drops this scene's hold on each time-warp record; a record still counted by a copied scene
// survives.
ZnxScene::~ZnxScene() { ClearTakeTimeWarpSets(); }

// ---- construction and destruction ----------------------------------------------------------

void ZnxScene::CreateEvaluator() { mEvaluator = ZnxAnimEvalClassic::Create(this, kEvaluatorName); }

void ZnxScene::Construct(const ZnxObject* source) {
  ZnxDocument::Construct(source);
  mRootNode = ZnxNode::Create(this, kRootNodeName);
  mGlobalLightSettings = ZnxNew<ZnxGlobalLightSettings>();
  mGlobalCameraSettings = ZnxNew<ZnxGlobalCameraSettings>(GetManager(), this);
  ZnxGlobalSettings::Create(this, kGlobalSettingsName);
  CreateEvaluator();
  mCurrentStack = nullptr;
  // A null or non-scene source leaves the fresh defaults as they are.
  const ZnxScene* other = ZnxObjectCast<ZnxScene>(source);
  if (!other) return;
  if (other->mGlobalLightSettings) *mGlobalLightSettings = *other->mGlobalLightSettings;
  if (other->mGlobalCameraSettings) *mGlobalCameraSettings = *other->mGlobalCameraSettings;
  ZnxGlobalSettings* mine = GetGlobalSettings();
  const ZnxGlobalSettings* theirs = other->GetGlobalSettings();
  if (mine && theirs) mine->Copy(*theirs);
}

void ZnxScene::DestroyOwnedSettings() {
  if (mGlobalLightSettings) ZnxDelete(mGlobalLightSettings);
  mGlobalLightSettings = nullptr;
  if (mGlobalCameraSettings) ZnxDelete(mGlobalCameraSettings);
  mGlobalCameraSettings = nullptr;
}

void ZnxScene::DestroyUnsharedThumbnail() {
  // The information record is gone after Clear.
  ZnxDocumentInfo* info = GetDocumentInfo();
  ZnxThumbnail* thumbnail = info ? info->GetSceneThumbnail() : nullptr;
  if (!thumbnail) return;
  const ZnxProperty& root = thumbnail->GetRootProperty();
  // All four kinds of link on the thumbnail's root property are summed. With at most one link the
  // thumbnail is destroyed; with more it is left for its other users.
  const int32_t links = root.CountSources() + root.CountDestinations() +
                        root.CountSourceProperties() + root.CountDestinationProperties();
  if (links <= 1) ZnxObject::Destroy(thumbnail);
}

void ZnxScene::Destruct(bool recursive) {
  ZnxManager* manager = GetManager();
  // The batch is ended only after the base Destruct, so the whole teardown falls in one batch.
  if (manager) manager->BeginBatchUnregister();
  mEvaluator = nullptr;
  mCurrentStack = nullptr;
  DestroyOwnedSettings();
  ClearTakeTimeWarpSets();
  DestroyTakeInfos();
  DestroyUnsharedThumbnail();
  if (recursive) {
    // Always destroys member 0 and rechecks the count. For example, 5 members shrink 5, 4, … 0,
    // but a pass that leaves 5 at 5 ends the loop.
    for (int32_t count = GetMemberCount(); count > 0;) {
      ZnxObject::Destroy(GetMember(0), false);
      const int32_t after = GetMemberCount();
      // A member that cannot be taken out would hold the loop forever.
      if (after >= count) break;
      count = after;
    }
  }
  mRootNode = nullptr;
  ZnxDocument::Destruct(recursive);
  if (manager) manager->EndBatchUnregister();
}

// ---- scene-wide objects --------------------------------------------------------------------

ZnxGlobalSettings* ZnxScene::GetGlobalSettings() { return GetSourceObject<ZnxGlobalSettings>(0); }

const ZnxGlobalSettings* ZnxScene::GetGlobalSettings() const {
  return GetSourceObject<ZnxGlobalSettings>(0);
}

ZnxAnimStack* ZnxScene::GetCurrentAnimationStack() {
  if (mCurrentStack) return mCurrentStack;
  const uint64_t epoch = ZnxGraphEpoch();
  // Same graph epoch as the last empty search: the links are unchanged, so the count is skipped.
  if (mNoStackEpoch == epoch) return nullptr;
  const int32_t count = GetSourceObjectCount<ZnxAnimStack>();
  if (count == 0) {
    mNoStackEpoch = epoch;
    return nullptr;
  }
  // With exactly one stack the name is never read. With three stacks and the name matching the
  // second, the second is cached; with no match, the line below takes the first.
  if (count > 1) {
    const ZnxString active = ActiveAnimStackName.GetString();
    for (int32_t i = 0; i < count; ++i) {
      ZnxAnimStack* stack = GetSourceObject<ZnxAnimStack>(i);
      if (stack && active == stack->GetName()) {
        mCurrentStack = stack;
        break;
      }
    }
  }
  if (!mCurrentStack) mCurrentStack = GetSourceObject<ZnxAnimStack>(0);
  return mCurrentStack;
}

void ZnxScene::SetCurrentAnimationStack(ZnxAnimStack* stack) {
  // Setting the cached stack again leaves the evaluator's state alone.
  if (stack == mCurrentStack) return;
  mCurrentStack = stack;
  if (mEvaluator) mEvaluator->Reset();
}

// ---- members by kind -----------------------------------------------------------------------

ZnxClassId ZnxScene::GetClassIdForAttributeType(int32_t type) const {
  static const char* const kClassNames[] = {
      "ZnxNodeAttribute",   "ZnxNull",          "ZnxMarker",          "ZnxSkeleton",
      "ZnxMesh",            "ZnxNurbs",         "ZnxPatch",           "ZnxCamera",
      "ZnxCameraStereo",    "ZnxCameraSwitcher", "ZnxLight",          "ZnxOpticalReference",
      "ZnxMarker",          "ZnxNurbsCurve",    "ZnxTrimNurbsSurface", "ZnxBoundary",
      "ZnxNurbsSurface",    "ZnxShape",         "ZnxLODGroup",        "ZnxSubDiv",
      "ZnxCachedEffect",    "ZnxLine"};
  ZnxManager* manager = GetManager();
  // Codes 0 to 21 index the name table; -1, 22 or a missing manager give the attribute base.
  if (type >= 0 && type < 22 && manager) {
    // Classes not registered (yet) fall back to the attribute base.
    ZnxClassId id = manager->FindClass(kClassNames[type]);
    if (id.IsValid()) return id;
  }
  return ZnxNodeAttribute::ClassId;
}

// ---- copy, clear, time warps ---------------------------------------------------------------

ZnxObject& ZnxScene::Copy(const ZnxObject& source) {
  // A source of another class is ignored, so the cast below only ever sees scenes.
  if (!HasSameClassAs(&source)) return *this;
  ZnxScene& other = const_cast<ZnxScene&>(static_cast<const ZnxScene&>(source));
  ZnxDocument::Copy(source);
  if (mGlobalLightSettings && other.mGlobalLightSettings) {
    *mGlobalLightSettings = *other.mGlobalLightSettings;
  }
  if (mGlobalCameraSettings && other.mGlobalCameraSettings) {
    *mGlobalCameraSettings = *other.mGlobalCameraSettings;
  }
  ZnxGlobalSettings* mine = GetGlobalSettings();
  const ZnxGlobalSettings* theirs = other.GetGlobalSettings();
  if (mine && theirs) mine->Copy(*theirs);
  // Own records are released first. Each record of the source is then added under its key with its
  // count raised, so both scenes share it.
  ClearTakeTimeWarpSets();
  const int32_t count = other.mTimeWarps.GetCount();
  for (int32_t i = 0; i < count; ++i) {
    const char* key = nullptr;
    auto* record = static_cast<TimeWarpRecord*>(other.mTimeWarps.GetAt(i, &key));
    if (!record || !key) continue;
    // A failed Add raises no count, so the source remains that record's only holder.
    if (mTimeWarps.Add(key, record)) ++record->mRefCount;
  }
  return *this;
}

ZnxSortedSet* ZnxScene::AddTakeTimeWarpSet(const char* takeName) {
  if (!takeName) return nullptr;
  TimeWarpRecord* record = ZnxNew<TimeWarpRecord>();
  // A second take of the name replaces the first's set: the name finds one set, the newest.
  void* previous = nullptr;
  // On failure the new record is freed and null returned, and the set already under the name
  // stays.
  if (!mTimeWarps.Set(takeName, record, &previous)) {
    ZnxDelete(record);
    return nullptr;
  }
  auto* replaced = static_cast<TimeWarpRecord*>(previous);
  // The replaced record is freed only once no copied scene still counts on it.
  if (replaced && --replaced->mRefCount <= 0) ZnxDelete(replaced);
  return &record->mSet;
}

ZnxSortedSet* ZnxScene::GetTakeTimeWarpSet(const char* takeName) {
  if (!takeName) return nullptr;
  auto* record = static_cast<TimeWarpRecord*>(mTimeWarps.Find(takeName));
  return record ? &record->mSet : nullptr;
}

void ZnxScene::ClearTakeTimeWarpSets() {
  // Runs backwards so RemoveAt does not shift the indices still to visit.
  for (int32_t i = mTimeWarps.GetCount() - 1; i >= 0; --i) {
    auto* record = static_cast<TimeWarpRecord*>(mTimeWarps.GetAt(i));
    mTimeWarps.RemoveAt(i);
    if (record && --record->mRefCount <= 0) ZnxDelete(record);
  }
  mTimeWarps.Clear();
}

bool ZnxScene::Clear() {
  // The camera settings give up the switcher a read gave them before its node goes with the
  // members below: kept, it would be read through by the next read into this scene.
  if (mGlobalCameraSettings) mGlobalCameraSettings->SetCameraSwitcher(nullptr);
  mCurrentStack = nullptr;
  // Root node and evaluator are unhooked before the member loop and hooked back after the base
  // Clear.
  if (mRootNode) GetRootProperty().DisconnectSource(mRootNode);
  if (mEvaluator) GetRootProperty().DisconnectSource(mEvaluator);
  if (mGlobalCameraSettings) mGlobalCameraSettings->RestoreDefaultSettings();
  // The next settings are made while the old ones still hold their class's
  // template: made after them, they would build the template again, which costs
  // more than the rest of a small scene's clear. They join the scene where they
  // always did, after the clear.
  ZnxGlobalSettings* const nextSettings =
      ZnxGlobalSettings::Create(GetManager(), kGlobalSettingsName);
  // Same shrink-or-stop loop as in Destruct, but each member is destroyed recursively.
  for (int32_t count = GetMemberCount(); count > 0;) {
    ZnxObject::Destroy(GetMember(0), true);
    const int32_t after = GetMemberCount();
    if (after >= count) break;
    count = after;
  }
  if (mGlobalLightSettings) mGlobalLightSettings->RestoreDefaultSettings();
  const ZnxString empty;
  // With the name empty, a later stack choice among several stacks falls back to the first.
  ActiveAnimStackName.Set(&empty, 18, true);
  // The takes' time-warp sets point at curves that went with the members: kept, a take of the
  // same name in the next read or export would be handed freed curves.
  ClearTakeTimeWarpSets();
  DestroyTakeInfos();
  const bool cleared = ZnxDocument::Clear();
  if (mRootNode) GetRootProperty().ConnectSource(mRootNode);
  // A kept evaluator is reset and reconnected; without one, a new evaluator is made.
  if (mEvaluator) {
    mEvaluator->Reset();
    GetRootProperty().ConnectSource(mEvaluator);
  } else {
    CreateEvaluator();
  }
  if (nextSettings) GetRootProperty().ConnectSource(nextSettings);
  if (ZnxManager* manager = GetManager()) {
    if (ZnxAnimEvaluator* standard = manager->FindDefaultEvaluator()) standard->Reset();
  }
  return cleared;
}
