#pragma once
// The interactive side of a display object, or null for objects that take no input.

#include "uikit/orl/display/interactive_object.h"

namespace Calyxa::Orl {

inline InteractiveObject* AsInteractive(DisplayObject* object) {
  return object && (object->GetFlags() & DisplayObject::Flag_Interactive) ? static_cast<InteractiveObject*>(object)
                                                                           : nullptr;
}

}  // namespace Calyxa::Orl
