// The full teardown of a scene: every object it holds is destroyed in an order where no object
// goes while another still points into it.

#include <new>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_array.h"
#include "sdk/foundation/znx_map.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/shading/znx_character_pose.h"

namespace {

// Every connection towards other objects: the owners of the sources of each property.
template <typename Visit>
void ForEachSourceOwner(ZnxObject* object, Visit visit) {
  const ZnxProperty& root = object->GetRootProperty();
  for (int32_t i = 0; i < root.CountSources(); ++i) visit(root.GetSource(i));
  for (int32_t i = 0; i < root.CountSourceProperties(); ++i) {
    visit(root.GetSourceProperty(i).GetOwner());
  }
  for (ZnxProperty p = object->GetFirstProperty(); p.IsValid(); p = object->GetNextProperty(p)) {
    for (int32_t i = 0; i < p.CountSources(); ++i) visit(p.GetSource(i));
    for (int32_t i = 0; i < p.CountSourceProperties(); ++i) {
      visit(p.GetSourceProperty(i).GetOwner());
    }
  }
}

int32_t CountDestinationLinks(ZnxObject* object) {
  int32_t count = 0;
  const ZnxProperty& root = object->GetRootProperty();
  count += root.CountDestinations() + root.CountDestinationProperties();
  for (ZnxProperty p = object->GetFirstProperty(); p.IsValid(); p = object->GetNextProperty(p)) {
    count += p.CountDestinations() + p.CountDestinationProperties();
  }
  return count;
}

// Drops every destination connection of the object towards objects the test picks, last
// connection first.
template <typename Pick>
void DisconnectDestinations(ZnxObject* object, Pick pick) {
  auto drop = [&](ZnxProperty& property) {
    for (int32_t i = property.CountDestinations() - 1; i >= 0; --i) {
      ZnxObject* destination = property.GetDestination(i);
      if (destination && pick(destination)) property.DisconnectDestination(destination);
    }
  };
  ZnxProperty root = object->GetRootProperty();
  drop(root);
  for (ZnxProperty p = object->GetFirstProperty(); p.IsValid(); p = object->GetNextProperty(p)) {
    drop(p);
  }
}

struct TeardownOrder {
  ZnxArray<ZnxObject*> mOrder;
  ZnxMap<ZnxObject*, int32_t> mPending;
  ZnxMap<ZnxObject*, bool> mEmitted;

  bool IsEmitted(ZnxObject* object) const { return mEmitted.Find(object) != nullptr; }

  // Takes the object out and, through a work list rather than recursion (chains of sources
  // can be very long), every source whose last user has been taken out.
  void Emit(ZnxObject* first) {
    ZnxArray<ZnxObject*> work;
    work.Add(first);
    while (work.GetCount() > 0) {
      ZnxObject* object = work.RemoveLast();
      if (IsEmitted(object)) continue;
      mPending.Remove(object);
      mEmitted.Insert(object, true);
      mOrder.Add(object);
      ZnxArray<ZnxObject*> ready;
      ForEachSourceOwner(object, [&](ZnxObject* source) {
        if (!source || source == object || IsEmitted(source)) return;
        // Counted once, when the source is first met.
        auto* pending = mPending.Find(source);
        if (!pending) pending = mPending.Insert(source, CountDestinationLinks(source)).first;
        int32_t& count = pending->GetValue();
        if (--count <= 0) ready.Add(source);
      });
      // Depth first, in the order the sources were met.
      for (int32_t i = ready.GetCount() - 1; i >= 0; --i) work.Add(ready[i]);
    }
  }
};

}  // namespace

void ZnxScene::DestroyScene(ZnxScene* scene) {
  if (!scene) return;
  ZnxManager* manager = scene->GetManager();
  if (manager) {
    manager->BeginBatchUnregister();
    manager->UnregisterObject(scene);
  }
  scene->DestroyOwnedSettings();
  scene->ClearTakeTimeWarpSets();
  scene->DestroyTakeInfos();
  scene->DestroyUnsharedThumbnail();

  const bool previousSwitch = ZnxObject::GetDestroySourcesSwitch();
  ZnxObject::SetDestroySourcesSwitch(true);

  ZnxArray<ZnxObject*> start;
  start.Add(scene);
  for (int32_t i = 0; i < scene->GetMemberCount(); ++i) start.Add(scene->GetMember(i));
  TeardownOrder order;
  for (ZnxObject* object : start) order.Emit(object);
  // Nothing left alive keeps a pointer into what goes.
  for (ZnxObject* object : start) {
    DisconnectDestinations(object, [&](ZnxObject* other) { return !order.IsEmitted(other); });
  }
  ZnxArray<ZnxObject*> stillPending;
  for (auto* node = order.mPending.Begin(); node; node = decltype(order.mPending)::Next(node)) {
    stillPending.Add(node->GetKey());
  }
  for (ZnxObject* object : stillPending) {
    DisconnectDestinations(object, [&](ZnxObject* other) { return order.IsEmitted(other); });
  }

  // Every member goes below, so the scene lets go of all of them in one pass first: each
  // member leaving the scene's list on its own would shift the whole list every time.
  ZnxProperty root = scene->GetRootProperty();
  root.DropAllSources();

  scene->mEvaluator = nullptr;
  scene->mCurrentStack = nullptr;
  scene->mRootNode = nullptr;
  ZnxArray<ZnxDocument*> documents;
  ZnxArray<ZnxScene*> poseScenes;
  for (int32_t i = 1; i < order.mOrder.GetCount(); ++i) {
    ZnxObject* object = order.mOrder[i];
    if (ZnxDocument* document = ZnxObjectCast<ZnxDocument>(object)) {
      documents.Add(document);
      continue;
    }
    // The pose hands its scene over, so that the scene goes once, after everything here.
    if (ZnxCharacterPose* pose = ZnxObjectCast<ZnxCharacterPose>(object)) {
      if (ZnxScene* poseScene = pose->TakePoseScene()) poseScenes.Add(poseScene);
    }
    ZnxObject::Destroy(object, false);
  }
  for (ZnxDocument* document : documents) {
    if (ZnxScene* inner = ZnxObjectCast<ZnxScene>(document)) {
      ZnxObject::SetDestroySourcesSwitch(false);
      DestroyScene(inner);
      ZnxObject::SetDestroySourcesSwitch(true);
    } else {
      ZnxObject::Destroy(document, false);
    }
  }
  if (poseScenes.GetCount() > 0) {
    ZnxObject::SetDestroySourcesSwitch(false);
    if (manager) manager->EndBatchUnregister();
    for (ZnxScene* poseScene : poseScenes) DestroyScene(poseScene);
    ZnxObject::SetDestroySourcesSwitch(true);
    if (manager) manager->BeginBatchUnregister();
  }

  scene->ZnxDocument::Destruct(true);
  ZnxObject::SetDestroySourcesSwitch(previousSwitch);
  if (manager) manager->EndBatchUnregister();
  void* block = dynamic_cast<void*>(scene);
  scene->~ZnxScene();
  ZnxFree(block);
}
