#pragma once
// How the current-layout reader turns an object record into an SDK object: create it of the
// right class or clone it from an object of a referenced document, apply the property template
// that "Definitions" gave for its class, and find (or register) the class of a node attribute
// whose sub-type no built-in class answers.

#include <cstdint>

#include "sdk/foundation/znx_string.h"
#include "sdk/io/native/znx_native_reader_b_state.h"
#include "sdk/object/znx_class_id.h"
#include "sdk/object/znx_manager.h"
#include "sdk/object/znx_object.h"

struct ZnxNativeObjectRoutines {
  // The object of class T for a record. A referenced object of class T (or derived) is cloned
  // (clone kind 1, so its values are instanced) and given the record's name, or used itself
  // when its content cannot be loaded. Otherwise a registered class named className makes the
  // object (null when it is not a T), and without one T::Create does. The class's template,
  // when there is one, applies to the result.
  template <typename T>
  static T* GetOrCreateObject(ZnxManager* manager, const ZnxString& name, ZnxObject* referenced,
                              const ZnxNativeTemplateMap& templates, const char* className) {
    if (referenced && referenced->GetClassId().Is(T::ClassId)) {
      ZnxObject* chosen = nullptr;
      if (referenced->IsContentLoaded() || referenced->LoadContent() != 0) {
        ZnxObject* clone = referenced->Clone(1, nullptr, nullptr);
        if (T* typed = ZnxObjectCast<T>(clone)) {
          typed->SetInitialName(name.CStr());
          chosen = typed;
        } else if (clone) {
          clone->Destroy();
        }
      } else {
        chosen = referenced;
      }
      if (chosen) {
        ApplyPropertyTemplate(templates, chosen);
        return static_cast<T*>(chosen);
      }
    }
    if (!manager) return nullptr;
    T* object = nullptr;
    const ZnxClassId named =
        (className && *className) ? manager->FindClass(className) : ZnxClassId();
    if (named.IsValid()) {
      ZnxObject* created = manager->CreateObjectOfClass(named, name.CStr(), nullptr, nullptr);
      object = ZnxObjectCast<T>(created);
      if (!object && created) created->Destroy();
    } else {
      object = T::Create(manager, name.CStr());
    }
    ApplyPropertyTemplate(templates, object);
    return object;
  }

  // The template object of the object's class gives it its property values and flags, and
  // any property it lacks. Nothing for a null object or a class without template.
  static void ApplyPropertyTemplate(const ZnxNativeTemplateMap& templates, ZnxObject* object);

  // The class of a node-attribute record: a legacy class name, the class registered for the
  // (type, sub-type) pair, a class named after the sub-type or the type, or a new run-time
  // class named type "_" sub-type. Never null: once the run-time class limit is reached the
  // plain node attribute class answers, so a file cannot fill the class registry.
  static ZnxClassId ResolveNodeAttributeClass(const ZnxString& type, const ZnxString& subType,
                                              ZnxManager* manager);
  static constexpr int32_t kDefaultRuntimeClassLimit = 256;
  static void SetRuntimeClassLimit(int32_t limit);
  static int32_t GetRuntimeClassLimit();
};
