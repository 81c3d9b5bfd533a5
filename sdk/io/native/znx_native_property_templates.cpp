/*
 * Keeps one template object per class id. Each class also gets a plan, built on first request and
 * cached, listing the template properties that hold a value or flag bits set on the template
 * itself. ApplyPropertyTemplate walks that plan for an object of the exact class. It copies values
 * and flag bits the object has not set on itself, and creates missing properties under their
 * parents. DestroyTemplates, which the destructor also runs, destroys the stored templates and
 * empties the map.
 */
#include "sdk/io/native/znx_native_property_templates.h"

#include <vector>

#include "sdk/foundation/znx_string.h"
#include "sdk/object/znx_object.h"
#include "sdk/object/znx_property.h"

namespace {
// Property flags have bits 0 to 22.
constexpr int32_t kFlagBits = 23;
}  // namespace

ZnxNativePropertyTemplates::~ZnxNativePropertyTemplates() { DestroyTemplates(); }

// The template properties an object can take, with the flag bits each holds itself.
struct ZnxNativeTemplatePlan {
  // A template property with its full path, whether its value is set on the template itself, and a
  // mask of the flag bits set there.
  struct Item {
    ZnxProperty mProperty;
    ZnxString mName;
    bool mLocalValue;
    uint32_t mLocalFlags;
  };
  std::vector<Item> mItems;
};

bool ZnxNativePropertyTemplates::Insert(const ZnxClassId& classId, ZnxObject* templateObject) {
  if (!classId.IsValid() || !templateObject) return false;
  // emplace never overwrites an entry, so the first template for a class wins and later ones
  // return false. The plan stays null until it is first requested.
  return mTemplates.emplace(classId, Entry{templateObject, nullptr}).second;
}

ZnxObject* ZnxNativePropertyTemplates::Find(const ZnxClassId& classId) const {
  auto it = mTemplates.find(classId);
  return it == mTemplates.end() ? nullptr : it->second.mObject;
}

const ZnxNativeTemplatePlan* ZnxNativePropertyTemplates::FindPlan(const ZnxClassId& classId) const {
  auto it = mTemplates.find(classId);
  if (it == mTemplates.end() || !it->second.mObject) return nullptr;
  const Entry& entry = it->second;
  // Built once and cached in the entry even though the method is const, so later objects of the
  // class reuse the same plan.
  if (!entry.mPlan) {
    auto plan = std::make_shared<ZnxNativeTemplatePlan>();
    ZnxObject* templateObject = entry.mObject;
    for (ZnxProperty t = templateObject->GetFirstProperty(); t.IsValid(); t = templateObject->GetNextProperty(t)) {
      const bool localValue = t.GetValueOrigin() == 0;
      uint32_t localFlags = 0;
      for (int32_t bit = 0; bit < kFlagBits; ++bit) {
        // An origin of 0 is taken to mean the bit is set on the template itself. Only such bits go
        // into the mask.
        if (t.GetFlagOrigin(1u << bit) == 0) localFlags |= 1u << bit;
      }
      // Properties with neither a local value nor any local flag bit give nothing to copy and are
      // left out.
      if (!localValue && !localFlags) continue;
      plan->mItems.push_back({t, t.GetHierarchicalName(), localValue, localFlags});
    }
    entry.mPlan = std::move(plan);
  }
  return entry.mPlan.get();
}

void ZnxNativePropertyTemplates::DestroyTemplates() {
  for (auto& [classId, entry] : mTemplates) {
    if (entry.mObject) entry.mObject->Destroy(false);
  }
  mTemplates.clear();
}

bool ApplyPropertyTemplate(const ZnxNativePropertyTemplates& templates, ZnxObject* object) {
  if (!object) return false;
  const ZnxClassId classId = object->GetCreationClass();
  if (!classId.IsValid()) return false;
  ZnxObject* templateObject = templates.Find(classId);
  // Both lookups use the exact creation class; no base class is consulted.
  const ZnxNativeTemplatePlan* plan = templates.FindPlan(classId);
  if (!templateObject || !plan) return false;

  ZnxProperty& root = object->GetRootProperty();
  root.BeginNameIndex();
  const ZnxProperty& templateRoot = templateObject->GetRootProperty();
  for (const ZnxNativeTemplatePlan::Item& item : plan->mItems) {
    ZnxProperty t = item.mProperty;
    ZnxProperty p = object->FindPropertyByPath(item.mName.CStr(), true);
    if (p.IsValid()) {
      // A value or flag bit is copied only where the template set it itself and the object has
      // not. Anything the object set on itself is never overwritten.
      if (item.mLocalValue && p.GetValueOrigin() != 0) p.CopyValue(t);
      for (int32_t bit = 0; bit < kFlagBits; ++bit) {
        const uint32_t mask = 1u << bit;
        if ((item.mLocalFlags & mask) && p.GetFlagOrigin(mask) != 0) p.SetFlag(mask, t.HasFlag(mask));
      }
      continue;
    }
    // The parent is the object's root when the template property sits at the template root.
    // Otherwise the same path is looked up on the object, and it must already exist there or have
    // been made by an earlier item of the plan.
    const ZnxProperty templateParent = t.GetParent();
    ZnxProperty parent = templateParent == templateRoot
                             ? root
                             : object->FindPropertyByPath(
                                   templateParent.GetHierarchicalName().CStr(), true);
    if (!parent.IsValid()) continue;
    ZnxProperty created = ZnxProperty::CreateFromTemplate(parent, t, false);
    // The template's value is copied right after creation, so the new property starts with it.
    if (created.IsValid()) created.CopyValue(t);
  }
  root.EndNameIndex();
  return true;
}
