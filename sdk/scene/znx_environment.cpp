/*
 * Reads the environment's "ProvidesLighting" property, answering false when it is absent.
 */
#include "sdk/scene/znx_environment.h"

ZNX_OBJECT_IMPLEMENT(ZnxEnvironment)

bool ZnxEnvironment::GetProvidesLighting() const {
  ZnxProperty property = FindProperty("ProvidesLighting");
  return property.IsValid() && property.Get<bool>();
}
