#pragma once
// Property writes with change detection: writing the value a property already holds sends no
// change notification.

#include "sdk/object/znx_property.h"

template <typename T>
bool ZnxSetIfChanged(ZnxProperty& property, const T& value) {
  if (!property.IsValid()) return false;
  if (property.Get<T>() == value) return true;
  return property.Set<T>(value);
}
