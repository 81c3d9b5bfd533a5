/*
 * Looks up a class by name in a manager's registry and tests an object's class against it.
 */
#include "sdk/object/znx_registered_class.h"

#include "sdk/object/znx_manager.h"
#include "sdk/object/znx_object.h"

ZnxClassId ZnxRegisteredClass(const ZnxManager* manager, const char* className) {
  // A null manager falls back to the default one; with neither, the id is invalid.
  if (!manager) manager = ZnxManager::GetDefaultManager();
  return manager ? manager->FindClass(className) : ZnxClassId();
}

bool ZnxIsOfRegisteredClass(const ZnxObject* object, const char* className) {
  if (!object || !object->GetManager()) return false;
  ZnxClassId classId = object->GetManager()->FindClass(className);
  return classId.IsValid() && object->GetClassId().Is(classId);
}
