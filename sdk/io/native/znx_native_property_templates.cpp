#include "sdk/io/native/znx_native_property_templates.h"

#include "sdk/object/znx_object.h"
#include "sdk/object/znx_property.h"

namespace {
// Property flags have bits 0 to 22.
constexpr int32_t kFlagBits = 23;

bool HasLocalFlag(const ZnxProperty& property) {
  for (int32_t bit = 0; bit < kFlagBits; ++bit) {
    if (property.GetFlagOrigin(1u << bit) == 0) return true;
  }
  return false;
}
}  // namespace

ZnxNativePropertyTemplates::~ZnxNativePropertyTemplates() { DestroyTemplates(); }

bool ZnxNativePropertyTemplates::Insert(const ZnxClassId& classId, ZnxObject* templateObject) {
  if (!classId.IsValid() || !templateObject) return false;
  return mTemplates.emplace(classId, templateObject).second;
}

ZnxObject* ZnxNativePropertyTemplates::Find(const ZnxClassId& classId) const {
  auto it = mTemplates.find(classId);
  return it == mTemplates.end() ? nullptr : it->second;
}

void ZnxNativePropertyTemplates::DestroyTemplates() {
  for (auto& [classId, object] : mTemplates) {
    if (object) object->Destroy(false);
  }
  mTemplates.clear();
}

bool ApplyPropertyTemplate(const ZnxNativePropertyTemplates& templates, ZnxObject* object) {
  if (!object) return false;
  const ZnxClassId classId = object->GetCreationClass();
  if (!classId.IsValid()) return false;
  ZnxObject* templateObject = templates.Find(classId);
  if (!templateObject) return false;

  ZnxProperty& root = object->GetRootProperty();
  root.BeginNameIndex();
  const ZnxProperty& templateRoot = templateObject->GetRootProperty();
  for (ZnxProperty t = templateObject->GetFirstProperty(); t.IsValid();
       t = templateObject->GetNextProperty(t)) {
    const bool localValue = t.GetValueOrigin() == 0;
    const bool localFlags = HasLocalFlag(t);
    if (!localValue && !localFlags) continue;
    const ZnxString name = t.GetHierarchicalName();
    ZnxProperty p = object->FindPropertyByPath(name.CStr(), true);
    if (p.IsValid()) {
      if (localValue && p.GetValueOrigin() != 0) p.CopyValue(t);
      if (localFlags) {
        for (int32_t bit = 0; bit < kFlagBits; ++bit) {
          const uint32_t mask = 1u << bit;
          if (p.GetFlagOrigin(mask) != 0 && t.GetFlagOrigin(mask) == 0) {
            p.SetFlag(mask, t.HasFlag(mask));
          }
        }
      }
      continue;
    }
    const ZnxProperty templateParent = t.GetParent();
    ZnxProperty parent = templateParent == templateRoot
                             ? root
                             : object->FindPropertyByPath(
                                   templateParent.GetHierarchicalName().CStr(), true);
    if (!parent.IsValid()) continue;
    ZnxProperty created = ZnxProperty::CreateFromTemplate(parent, t, false);
    if (created.IsValid()) created.CopyValue(t);
  }
  root.EndNameIndex();
  return true;
}
