// Cloning a whole scene: a new scene copies this one's settings, and the clone manager copies
// its members with everything they depend on.

#include "sdk/object/znx_object_filter.h"
#include "sdk/scene/znx_clone_manager.h"
#include "sdk/scene/znx_global_settings.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"

ZnxObject* ZnxScene::Clone(int32_t cloneType, ZnxObject* container, void* cloneTable) const {
  (void)cloneType;
  ZnxManager* manager = GetManager();
  if (!manager) return nullptr;
  ZnxScene* scene = ZnxScene::Create(manager, GetName());
  if (!scene) return nullptr;
  scene->Copy(*this);
  // The clone of this scene's root node takes its place.
  if (scene->mRootNode) ZnxObject::Destroy(scene->mRootNode);
  scene->mRootNode = nullptr;

  ZnxCloneManager cloner;
  ZnxCloneTable localTable;
  ZnxCloneTable& table = cloneTable ? *static_cast<ZnxCloneTable*>(cloneTable) : localTable;
  const ZnxCloneSetElement element(ZnxCloneSetElement::eSourceCopies, 0, 0);
  ZnxObjectFilterRef everything = ZnxObjectFilter::OfClass(ZnxObject::ClassId);
  constexpr int32_t kDepth = 255;

  ZnxArray<ZnxObject*> attached;
  ZnxArray<ZnxObject*> related;
  const int32_t count = GetMemberCount();
  for (int32_t i = 0; i < count; ++i) {
    ZnxObject* member = GetMember(i);
    // The copy above already carried the global settings.
    if (!member || ZnxObjectCast<ZnxGlobalSettings>(member)) continue;
    if (cloner.IsClonedWithGeometry(member)) {
      attached.Add(member);
    } else {
      cloner.CollectCharacterUsers(member, table, related);
    }
    if (!table.Find(member)) {
      cloner.CollectDependents(table, member, element, everything.Get(), kDepth);
      table.Insert(member, element);
    }
  }
  for (ZnxObject* object : attached) table.Remove(object);
  for (ZnxObject* object : related) {
    cloner.CollectDependents(table, object, element, everything.Get(), kDepth);
    table.Insert(object, element);
  }

  if (!cloner.CloneAll(table, scene)) {
    ZnxScene::DestroyScene(scene);
    return nullptr;
  }
  if (container) container->GetRootProperty().ConnectSource(scene);
  scene->mRootNode = ZnxObjectCast<ZnxNode>(scene->GetRootProperty().FindSourceByName("RootNode"));
  return scene;
}
