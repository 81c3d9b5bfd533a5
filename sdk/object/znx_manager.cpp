#include "sdk/object/znx_manager.h"

#include <cstdlib>
#include <new>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_map.h"
#include "sdk/foundation/znx_message_emitter.h"
#include "sdk/foundation/znx_string.h"
#include "sdk/object/znx_name_pool.h"
#include "sdk/object/znx_object.h"
#include "sdk/object/znx_object_filter.h"
#include "sdk/animation/znx_anim_evaluator.h"
#include "sdk/scene/znx_collection.h"
#include "sdk/scene/znx_collection_exclusive.h"
#include "sdk/scene/znx_document.h"
#include "sdk/scene/znx_global_settings.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_node_attribute.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/scene/znx_scene_data_types.h"
#include "sdk/shading/znx_surface_material.h"
#include "sdk/shading/znx_texture.h"
#include "sdk/geometry/znx_geometry_base.h"
#include "sdk/geometry/znx_layer_container.h"

namespace {

struct ClassEntry {
  ZnxClassRecord* mRecord;
  ZnxClassId* mSlot;
};

struct ClassLess {
  bool operator()(const ZnxString& a, const ZnxString& b) const { return a < b; }
};

using ClassRegistry = ZnxMap<ZnxString, ClassEntry, ClassLess>;

int32_t sLiveManagers = 0;
ZnxManager* sDefaultManager = nullptr;
ClassRegistry* sClasses = nullptr;

bool IsDocument(const ZnxObject* object) {
  return object && object->GetClassId().Is(ZnxDocument::ClassId);
}

}  // namespace

ZnxManager* ZnxManager::Create() { return new (ZnxMalloc(sizeof(ZnxManager))) ZnxManager(); }

ZnxManager* ZnxManager::GetDefaultManager() { return sDefaultManager; }

ZnxManager::ZnxManager() {
  if (sLiveManagers == 0) {
    ZnxNamePool::Create();
    sDefaultManager = this;
    RegisterClasses();
    RegisterDataTypes();
  }
  ++sLiveManagers;
}

ZnxManager::~ZnxManager() {
  DestroyAll(mDocuments);
  DestroyAll(mObjects);
  if (sLiveManagers == 1) {
    UnregisterDataTypes();
    UnregisterClasses();
    ZnxReleaseSceneDataTypes();
    sDefaultManager = nullptr;
    ZnxNamePool::Destroy();
    ZnxObjectFilterCache::Destroy();
  }
  --sLiveManagers;
  mPendingObjects.Clear();
  mPendingDocuments.Clear();
  ZnxDelete(mMessageEmitter);
  mMessageEmitter = nullptr;
}

void ZnxManager::Destroy() {
  this->~ZnxManager();
  ZnxFree(this);
}

void ZnxManager::DestroyAll(ZnxArray<ZnxObject*>& list) {
  // Destroying an object forgets it, and may destroy (and forget) others with it.
  while (list.GetCount() > 0) {
    const int32_t before = list.GetCount();
    ZnxObject* first = list[0];
    ZnxObject::Destroy(first, false);
    if (list.GetCount() == before && list.GetAt(0) == first) list.RemoveAt(0);
  }
}

// ---- objects -------------------------------------------------------------------------------

ZnxObject* ZnxManager::CreateObjectOfClass(const ZnxClassId& classId, const char* name,
                                           ZnxObject* container, const ZnxObject* source) {
  ZnxObject* object = classId.Allocate(this, name, source);
  if (!object) return nullptr;
  object->SetCreationClass(source ? source->GetCreationClass() : classId);
  if (container) container->GetRootProperty().ConnectSource(object);
  RegisterObject(object);
  return object;
}

void ZnxManager::RegisterObject(ZnxObject* object) {
  if (!object) return;
  (IsDocument(object) ? mDocuments : mObjects).Add(object);
}

void ZnxManager::UnregisterObject(ZnxObject* object) {
  if (!object) return;
  const bool document = IsDocument(object);
  if (mBatchDepth > 0) {
    (document ? mPendingDocuments : mPendingObjects).Add(object);
    return;
  }
  ZnxArray<ZnxObject*>& list = document ? mDocuments : mObjects;
  for (int32_t i = 0; i < list.GetCount(); ++i) {
    if (list[i] == object) {
      list.RemoveAt(i);
      return;
    }
  }
}

void ZnxManager::BeginBatchUnregister() { ++mBatchDepth; }

namespace {

int ComparePointers(const void* a, const void* b) {
  const auto x = reinterpret_cast<uintptr_t>(*static_cast<ZnxObject* const*>(a));
  const auto y = reinterpret_cast<uintptr_t>(*static_cast<ZnxObject* const*>(b));
  return x < y ? -1 : (x > y ? 1 : 0);
}

}  // namespace

void ZnxManager::Collect(ZnxArray<ZnxObject*>& list, ZnxArray<ZnxObject*>& pending) {
  if (list.GetCount() > 1) qsort(list.GetData(), list.GetCount(), sizeof(ZnxObject*), ComparePointers);
  if (pending.GetCount() > 1) {
    qsort(pending.GetData(), pending.GetCount(), sizeof(ZnxObject*), ComparePointers);
  }
  int32_t from = 0;
  for (ZnxObject* gone : pending) {
    for (int32_t i = from; i < list.GetCount(); ++i) {
      if (list[i] == gone) {
        list[i] = nullptr;
        from = i + 1;
        break;
      }
    }
  }
  int32_t kept = 0;
  for (int32_t i = 0; i < list.GetCount(); ++i) {
    if (list[i]) list[kept++] = list[i];
  }
  while (list.GetCount() > kept) list.RemoveLast();
  pending.Clear();
}

void ZnxManager::EndBatchUnregister() {
  if (mBatchDepth <= 0) return;
  Collect(mDocuments, mPendingDocuments);
  Collect(mObjects, mPendingObjects);
  --mBatchDepth;
}

ZnxDocument* ZnxManager::GetDocument(int32_t index) const {
  return static_cast<ZnxDocument*>(mDocuments.GetAt(index));
}

bool ZnxManager::OwnsSource(ZnxObject* destination, ZnxObject* source, bool recursive) const {
  if (!destination || !source) return false;
  if (ZnxObjectCast<ZnxScene>(destination)) return true;
  if (ZnxObjectCast<ZnxNode>(destination)) {
    // An attribute goes with the node unless another node still uses it.
    if (const ZnxNodeAttribute* attribute = ZnxObjectCast<ZnxNodeAttribute>(source)) {
      return attribute->GetNodeCount() <= 1;
    }
  }
  // The geometry and skin rules join when those classes exist.
  return recursive;
}

const char* ZnxManager::TranslateText(const char* textId, const char* defaultText) const {
  return defaultText ? defaultText : textId;
}

ZnxMessageEmitter* ZnxManager::GetMessageEmitter() {
  if (!mMessageEmitter) mMessageEmitter = ZnxNew<ZnxMessageEmitter>();
  return mMessageEmitter;
}

bool ZnxManager::SetMessageEmitter(ZnxMessageEmitter* emitter) {
  if (emitter && emitter == mMessageEmitter) return true;
  ZnxArray<ZnxMessageListener*> listeners;
  if (mMessageEmitter) {
    for (int32_t i = 0; i < mMessageEmitter->GetListenerCount(); ++i) {
      listeners.Add(mMessageEmitter->GetListener(i));
    }
    ZnxDelete(mMessageEmitter);
  }
  mMessageEmitter = emitter ? emitter : ZnxNew<ZnxMessageEmitter>();
  for (ZnxMessageListener* listener : listeners) mMessageEmitter->AddListener(listener);
  return true;
}

// ---- classes -------------------------------------------------------------------------------

ZnxClassId ZnxManager::RegisterClass(const char* name, const ZnxClassId& parent,
                                     ZnxObjectAllocator allocator, const char* fileType,
                                     const char* fileSubType, ZnxClassId* slot) {
  if (!sClasses) sClasses = ZnxNew<ClassRegistry>();
  const ZnxString key(name ? name : "");
  if (auto* node = sClasses->Find(key)) {
    ZnxClassId known(node->mValue.mRecord);
    if (slot) *slot = known;
    return known;
  }
  ZnxClassId id(name, parent, allocator, fileType, fileSubType);
  sClasses->Insert(key, ClassEntry{id.GetRecord(), slot});
  if (slot) *slot = id;
  return id;
}

ZnxClassId ZnxManager::FindClass(const char* name) const {
  if (!sClasses) return ZnxClassId();
  auto* node = sClasses->Find(ZnxString(name ? name : ""));
  return node ? ZnxClassId(node->mValue.mRecord) : ZnxClassId();
}

int32_t ZnxManager::GetRegisteredClassCount() const {
  return sClasses ? sClasses->GetCount() : 0;
}

void ZnxManager::RegisterClasses() {
  RegisterClass("ZnxObject", ZnxClassId(), &ZnxObject::Allocate, "Object", nullptr,
                &ZnxObject::ClassId);
  RegisterClass("ZnxCollection", ZnxObject::ClassId, &ZnxCollection::Allocate, "Collection",
                nullptr, &ZnxCollection::ClassId)
      .SetNamePrefix("Collection::");
  RegisterClass("ZnxDocument", ZnxCollection::ClassId, &ZnxDocument::Allocate, "Document",
                nullptr, &ZnxDocument::ClassId)
      .SetNamePrefix("Document::");
  RegisterClass("ZnxScene", ZnxDocument::ClassId, &ZnxScene::Allocate, "Scene", nullptr,
                &ZnxScene::ClassId)
      .SetNamePrefix("Scene::");
  RegisterClass("ZnxCollectionExclusive", ZnxCollection::ClassId,
                &ZnxCollectionExclusive::Allocate, "CollectionExclusive", nullptr,
                &ZnxCollectionExclusive::ClassId)
      .SetNamePrefix("CollectionExclusive::");
  RegisterClass("ZnxNodeAttribute", ZnxObject::ClassId, &ZnxNodeAttribute::Allocate,
                "NodeAttribute", "NodeAttribute", &ZnxNodeAttribute::ClassId)
      .SetNamePrefix("NodeAttribute::");
  RegisterClass("ZnxNode", ZnxObject::ClassId, &ZnxNode::Allocate, "Model", nullptr,
                &ZnxNode::ClassId)
      .SetNamePrefix("Model::");
  RegisterClass("ZnxGlobalSettings", ZnxObject::ClassId, &ZnxGlobalSettings::Allocate,
                "GlobalSettings", nullptr, &ZnxGlobalSettings::ClassId);
  RegisterClass("ZnxSurfaceMaterial", ZnxObject::ClassId, &ZnxSurfaceMaterial::Allocate,
                "Material", nullptr, &ZnxSurfaceMaterial::ClassId)
      .SetNamePrefix("Material::");
  RegisterClass("ZnxTexture", ZnxObject::ClassId, &ZnxTexture::Allocate, "Texture", nullptr,
                &ZnxTexture::ClassId)
      .SetNamePrefix("Texture::");
  RegisterClass("ZnxLayerContainer", ZnxNodeAttribute::ClassId, &ZnxLayerContainer::Allocate,
                nullptr, nullptr, &ZnxLayerContainer::ClassId);
  RegisterClass("ZnxGeometryBase", ZnxLayerContainer::ClassId, &ZnxGeometryBase::Allocate,
                "Geometry", nullptr, &ZnxGeometryBase::ClassId);
  // Abstract: each evaluator class brings its own allocator.
  RegisterClass("ZnxAnimEvaluator", ZnxObject::ClassId, nullptr, nullptr, nullptr,
                &ZnxAnimEvaluator::ClassId)
      .SetNamePrefix("AnimEvaluator::");
}

void ZnxManager::UnregisterClasses() {
  if (!sClasses) return;
  for (auto* node = sClasses->Begin(); node; node = ClassRegistry::Next(node)) {
    ZnxClassId id(node->mValue.mRecord);
    if (node->mValue.mSlot) *node->mValue.mSlot = ZnxClassId();
    id.Destroy();
  }
  ZnxDelete(sClasses);
  sClasses = nullptr;
}
