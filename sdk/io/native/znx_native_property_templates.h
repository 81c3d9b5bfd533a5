#pragma once
// The defaults a native file states once per class ("PropertyTemplate" entries of its
// Definitions section), kept as one template object per class and applied to every object
// the read creates before the object's own properties are read.

#include <map>
#include <memory>

#include "sdk/object/znx_class_id.h"

class ZnxObject;
struct ZnxNativeTemplatePlan;

class ZnxNativePropertyTemplates {
 public:
  ZnxNativePropertyTemplates() = default;
  ~ZnxNativePropertyTemplates();
  ZnxNativePropertyTemplates(const ZnxNativePropertyTemplates&) = delete;
  ZnxNativePropertyTemplates& operator=(const ZnxNativePropertyTemplates&) = delete;

  // Takes the template over unless the class has one already (the first one wins); false then,
  // and the caller keeps the refused object.
  bool Insert(const ZnxClassId& classId, ZnxObject* templateObject);
  // Null when the exact class has none (a parent's template does not count).
  ZnxObject* Find(const ZnxClassId& classId) const;
  // What the class's template gives an object (the properties with a value or flag bits of
  // their own), worked out on first use: every object of the class asks the same of it. Null
  // when the class has no template. Templates are complete when inserted and never change.
  const ZnxNativeTemplatePlan* FindPlan(const ZnxClassId& classId) const;
  // Destroys every template object, in key order, and empties the map.
  void DestroyTemplates();
  bool IsEmpty() const { return mTemplates.empty(); }
  int32_t GetCount() const { return static_cast<int32_t>(mTemplates.size()); }
  // Exchanges the templates of two maps (ownership goes with them).
  void Swap(ZnxNativePropertyTemplates& other) { mTemplates.swap(other.mTemplates); }

 private:
  struct Less {
    bool operator()(const ZnxClassId& a, const ZnxClassId& b) const {
      return a.GetRecord() < b.GetRecord();
    }
  };
  struct Entry {
    ZnxObject* mObject = nullptr;
    mutable std::shared_ptr<const ZnxNativeTemplatePlan> mPlan;
  };
  std::map<ZnxClassId, Entry, Less> mTemplates;
};

// Copies the template of the object's own class into the object: values the object inherits,
// flag bits it inherits, and properties it lacks (when their parent exists). False for a null
// object, an object without a class, or a class without a template.
bool ApplyPropertyTemplate(const ZnxNativePropertyTemplates& templates, ZnxObject* object);
