#pragma once
// The package functions of flash.utils, of avmplus (the same routines as their flash.utils
// namesakes), of flash.net (navigateToURL) and of flash.system (fscommand): timers and the clock,
// class names and lookups, the multi-byte escapes and the two roads out of a movie to its host.

#include "uikit/orl/as3/classes/toplevel/class_info.h"

#include <cstddef>

namespace Calyxa::Orl::AS3 {

extern const MethodThunkEntry kUtilsFunctions[];
extern const size_t kUtilsFunctionCount;
extern const MethodThunkEntry kAvmplusFunctions[];
extern const size_t kAvmplusFunctionCount;
extern const MethodThunkEntry kNetFunctions[];
extern const size_t kNetFunctionCount;
extern const MethodThunkEntry kSystemFunctions[];
extern const size_t kSystemFunctionCount;

}  // namespace Calyxa::Orl::AS3
