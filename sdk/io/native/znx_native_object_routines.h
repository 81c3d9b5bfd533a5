#pragma once
// How the native readers turn an object record into an SDK object: create it of the right
// class or clone it from an object of a referenced document, apply the property template
// that "Definitions" gave for its class, and find (or register) the class of an object type
// that no built-in class answers.
//
// Class names and object types come from the file. Only content classes are ever created
// from them (never an importer, exporter or option tree), and the number of run-time classes
// that files may register is capped, so that no file can fill the class registry.

#include <cstdint>
#include <vector>

#include "sdk/io/native/znx_native_property_templates.h"
#include "sdk/object/znx_class_id.h"
#include "sdk/object/znx_manager.h"
#include "sdk/object/znx_object.h"

class ZnxDocument;
class ZnxFieldStream;
class ZnxString;

// False for a class that a file must never instantiate: the IO objects (importer, exporter,
// option tree) and an invalid class.
bool IsNativeContentClass(const ZnxClassId& classId);

// True for a connection source that no object may take as its child: a document, or the root
// node of `document` when it is a scene. An object takes its children with it when it is
// destroyed, and clearing the scene would destroy the scene itself or leave it without its root.
bool IsNativeNeverAChild(ZnxDocument* document, ZnxObject* source);

// The "Definitions" section of both layouts: the object types in file order, each once
// ("Character" read as "Constraint"), and for scene content classes the first property
// template of each class, filled by readProperties from the template's block. A file without
// the section, or with an empty one, reads as no types.
using ZnxNativeTemplatePropertiesReader = bool (*)(void* reader, ZnxFieldStream* stream, ZnxObject* templ);
bool ReadNativeDefinitions(ZnxFieldStream* stream, ZnxManager* manager, std::vector<ZnxString>& types,
                           ZnxNativePropertyTemplates& templates, ZnxNativeTemplatePropertiesReader readProperties,
                           void* reader);

// Both steps of a reference clone: a referenced object whose content is loaded (or loads) is
// cloned (clone kind 1, so its values are instanced) and given the name; one that cannot load
// its content is answered unchanged. Null when the clone failed.
ZnxObject* CloneReferencedObject(ZnxObject* referenced, const char* name);

// The object of class T for a record. A referenced object of class T (or derived) is
// reference-cloned; otherwise a registered class named definitionClass makes the object (null
// when it is not a T; the stray object is destroyed), and without one T::Create does. The
// class's template, when there is one, applies to the result.
template <typename T>
T* GetOrCreateObject(ZnxManager* manager, const char* name, ZnxObject* referenced,
                     const ZnxNativePropertyTemplates& templates, const char* definitionClass = "") {
  if (referenced && referenced->GetClassId().Is(T::ClassId)) {
    ZnxObject* chosen = CloneReferencedObject(referenced, name);
    if (chosen && !chosen->GetClassId().Is(T::ClassId)) {
      chosen->Destroy();
      chosen = nullptr;
    }
    if (chosen) {
      ApplyPropertyTemplate(templates, chosen);
      return static_cast<T*>(chosen);
    }
  }
  if (!manager) return nullptr;
  T* object = nullptr;
  const ZnxClassId named =
      (definitionClass && *definitionClass) ? manager->FindClass(definitionClass) : ZnxClassId();
  if (named.IsValid() && IsNativeContentClass(named)) {
    ZnxObject* created = manager->CreateObjectOfClass(named, name, nullptr, nullptr);
    object = ZnxObjectCast<T>(created);
    if (!object && created) created->Destroy();
  } else {
    object = T::Create(manager, name);
  }
  ApplyPropertyTemplate(templates, object);
  return object;
}

// The 7.x reader's member family: the same steps over its own template map.
template <typename T>
T* GetOrCreateObjectV7(ZnxManager* manager, const char* name, ZnxObject* referenced,
                       const ZnxNativePropertyTemplates& templates, const char* definitionClass = "") {
  return GetOrCreateObject<T>(manager, name, referenced, templates, definitionClass);
}

// The same steps for a class given by id, used when a reference object is given: the
// reference clone without class test, else an object allocated through the class.
ZnxObject* GetOrCreateObjectOfClass(ZnxManager* manager, const char* name, ZnxObject* referenced,
                                    const ZnxClassId& classId,
                                    const ZnxNativePropertyTemplates& templates);

// The class of an object record of the given type and sub-type: a legacy class name, the class
// registered for the (type, sub-type) pair, a class named after the sub-type or the type (each
// only when it derives from base and is a content class), or a new run-time class named
// type "_" sub-type derived from base. Once the run-time class limit is reached base itself
// answers. Invalid only for an invalid base or a failed registration.
ZnxClassId FindOrRegisterObjectClass(const ZnxClassId& base, ZnxObjectAllocator baseAllocator,
                                     const char* type, const char* subType, ZnxManager* manager);

template <typename Base>
ZnxClassId FindOrRegisterObjectClass(const char* type, const char* subType, ZnxManager* manager) {
  return FindOrRegisterObjectClass(Base::ClassId, &Base::Allocate, type, subType, manager);
}

// The class for a "NodeAttribute" record of the sub-type: the steps above with the node
// attribute class as base.
ZnxClassId FindOrRegisterNodeAttributeClassV7(ZnxManager* manager, const char* subType);

// The process-wide number of run-time classes that file records may register.
constexpr int32_t kNativeRuntimeClassLimitDefault = 512;
void SetNativeRuntimeClassLimit(int32_t limit);
int32_t GetNativeRuntimeClassLimit();
