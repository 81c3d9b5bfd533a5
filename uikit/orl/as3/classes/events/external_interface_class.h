#pragma once
// flash.external.ExternalInterface: the scripts' road to the host's handler of the movie and the
// names they offer the host (class-side members only).

#include "uikit/orl/as3/classes/toplevel/class_info.h"

#include <cstddef>

namespace Calyxa::Orl::AS3 {

extern const ClassTypeRecord kExternalInterfaceType;
extern const ClassInfoRecord kExternalInterfaceClassInfo;
extern const ClassInfoRecord* const kExternalClassList[];
extern const size_t kExternalClassCount;

}  // namespace Calyxa::Orl::AS3
