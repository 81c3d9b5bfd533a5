#pragma once
// One manager and one scene for a whole fuzzing process: making a manager and a scene (with its
// producer cameras) costs far more than reading a small input, so a target that made them per
// input ran a few inputs a second. Between reads the scene is cleared and whatever the last
// read left in the manager outside it is destroyed, so each input starts as from new.

#include <cstdint>
#include <cstdlib>
#include <unordered_set>

#include "sdk/object/znx_class_id.h"
#include "sdk/object/znx_manager.h"
#include "sdk/object/znx_object.h"
#include "sdk/scene/znx_document.h"
#include "sdk/scene/znx_scene.h"

class FuzzSceneContext {
 public:
  // The process's context; the setup callback adds objects every input shares (settings, a
  // notification), made once.
  template <typename Setup>
  static FuzzSceneContext& Get(Setup setup) {
    static FuzzSceneContext* context = [&] {
      auto* made = new FuzzSceneContext();
      setup(*made);
      made->Remember();
      return made;
    }();
    return *context;
  }
  static FuzzSceneContext& Get() {
    return Get([](FuzzSceneContext&) {});
  }

  ZnxManager* Manager() const { return mManager; }
  // The scene, cleared of the last input's content.
  ZnxScene* FreshScene() {
    if (mUsed) Reset();
    mUsed = true;
    return mScene;
  }
  // Keeps, from now on, one bare object (in no scene) of each class that an input made. A
  // class's template goes with its last object, so every input built again the templates of
  // the classes it made (meshes, materials, curves ...) and checked their layout: more than
  // the read of a small input. Objects read from an input are made alike either way.
  void KeepClassTemplates() { mKeepTemplates = true; }

  // Clears what the input left, before the input ends: libFuzzer runs an input a second time,
  // and then a leak check over the whole heap, whenever the input made more blocks than it
  // freed, as every input did that left its scene for the next one to clear.
  void Finish() {
    // An input that never took the scene may still have left objects in the manager.
    if (mUsed || mManager->GetObjectCount() != static_cast<int32_t>(mKept.size())) Reset();
    mUsed = false;
  }

 private:
  FuzzSceneContext() : mManager(ZnxManager::Create()), mScene(ZnxScene::Create(mManager, "scene")) {}

  // Objects are known by their unique ids, which are never given twice: an
  // address may come back for an object the last input made.
  void Remember() {
    mKept.clear();
    for (int32_t i = 0; i < mManager->GetObjectCount(); ++i) Keep(mManager->GetObject(i));
  }
  void Keep(const ZnxObject* object) {
    if (object) mKept.insert(object->GetUniqueId());
  }

  void Reset() {
    if (mKeepTemplates) KeepTemplatesOfNewClasses();
    mScene->Clear();
    // Clearing makes the scene's settings afresh: what the cleared scene holds
    // is the scene's own, and a read must find it there.
    for (int32_t i = 0; i < mScene->GetMemberCount(); ++i) Keep(mScene->GetMember(i));
    // Destroying one object can take others with it: the list is read again after each.
    for (int32_t i = mManager->GetObjectCount() - 1; i >= 0; --i) {
      if (i >= mManager->GetObjectCount()) {
        i = mManager->GetObjectCount();
        continue;
      }
      ZnxObject* object = mManager->GetObject(i);
      if (object && !mKept.count(object->GetUniqueId())) object->Destroy();
    }
    // Every read starts from a scene as a host's would be: one that lost its
    // settings here would read every input without them.
    if (!mScene->GetGlobalSettings()) std::abort();
    Remember();
  }

  void KeepTemplatesOfNewClasses() {
    const int32_t count = mManager->GetObjectCount();
    for (int32_t i = 0; i < count; ++i) {
      const ZnxObject* object = mManager->GetObject(i);
      if (!object || mKept.count(object->GetUniqueId())) continue;
      // A document makes objects of its own (a scene its cameras): none is kept.
      const ZnxClassId classId = object->GetClassId();
      if (classId.Is(ZnxDocument::ClassId) || !mKeptClasses.insert(classId.GetRecord()).second) continue;
      // A class whose objects make others while they are built (a character pose its
      // scene) keeps no spare: the next reset would destroy what the spare points to.
      const int32_t objects = mManager->GetObjectCount();
      const int32_t documents = mManager->GetDocumentCount();
      ZnxObject* spare = mManager->CreateObjectOfClass(classId, "", nullptr, nullptr);
      if (!spare) continue;
      if (mManager->GetObjectCount() != objects + 1 || mManager->GetDocumentCount() != documents) {
        spare->Destroy();
        continue;
      }
      Keep(spare);
    }
  }

  ZnxManager* mManager;
  ZnxScene* mScene;
  bool mKeepTemplates = false;
  std::unordered_set<const void*> mKeptClasses;
  std::unordered_set<int64_t> mKept;
  // The scene of a new context is clean: a reset before the first read would destroy what a
  // harness's reader made while opening its input.
  bool mUsed = false;
};
