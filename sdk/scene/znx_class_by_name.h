#pragma once
// Tests an object against a class that another subsystem registers (lights, binding tables,
// implementations), so that a caller needs no header of that class.

#include "sdk/object/znx_manager.h"
#include "sdk/object/znx_object.h"

// True when the class of that name is registered and the object's class is it or derives
// from it.
inline bool ZnxIsOfClassNamed(const ZnxObject* object, const char* className) {
  if (!object || !object->GetManager()) return false;
  const ZnxClassId id = object->GetManager()->FindClass(className);
  return id.IsValid() && object->GetClassId().Is(id);
}
