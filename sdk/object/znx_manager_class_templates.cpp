// The class templates of a manager's objects. A template page is shared by every instance of
// its class, which registers with it and inherits from it; keeping one per manager keeps the
// objects of each manager apart, as every object belongs to the manager that made it.
#include "sdk/object/znx_manager.h"
#include "sdk/object/znx_manager_private.h"

namespace {

ZnxClassTemplate* FindTemplate(ZnxManagerPrivate* part, const ZnxClassId& classId, bool make) {
  if (!part || !classId.IsValid()) return nullptr;
  ZnxClassTemplateMap& templates = part->mClassTemplates;
  if (auto* node = templates.Find(classId.GetRecord())) return &node->GetValue();
  return make ? &templates.Insert(classId.GetRecord(), ZnxClassTemplate()).first->GetValue() : nullptr;
}

}  // namespace

ZnxPropertyHandle* ZnxManager::GetClassRootProperty(const ZnxClassId& classId) {
  ZnxClassTemplate* found = FindTemplate(mPrivate, classId, true);
  return found ? &found->mRoot : nullptr;
}

int32_t ZnxManager::GetClassInstanceCount(const ZnxClassId& classId) const {
  const ZnxClassTemplate* found = FindTemplate(mPrivate, classId, false);
  return found ? found->mInstanceCount : 0;
}

ZnxPropertyHandle* ZnxManager::AddClassInstance(const ZnxClassId& classId) {
  ZnxClassTemplate* found = FindTemplate(mPrivate, classId, true);
  if (!found) return nullptr;
  ++found->mInstanceCount;
  return &found->mRoot;
}

void ZnxManager::RemoveClassInstance(const ZnxClassId& classId) {
  ZnxClassTemplate* found = FindTemplate(mPrivate, classId, false);
  if (!found || --found->mInstanceCount > 0) return;
  // Entries stay: a class's next instance reuses it, and the classes are few.
  found->mInstanceCount = 0;
  if (found->mRoot.IsValid()) found->mRoot.Destroy();
  found->mRoot = ZnxPropertyHandle();
}

void ZnxManager::DestroyClassTemplates() {
  if (!mPrivate) return;
  // Every object is gone by now; a template still here would only be leaked.
  ZnxClassTemplateMap& templates = mPrivate->mClassTemplates;
  for (auto* node = templates.Begin(); node; node = ZnxClassTemplateMap::Next(node)) {
    if (node->GetValue().mRoot.IsValid()) node->GetValue().mRoot.Destroy();
  }
  templates.Clear();
}
