#pragma once
// The functions of the top-level package: the URI codecs, escape and unescape, the number tests
// and parsers, isXMLName, and the two output functions, trace and print,
// which write their arguments' texts, one space apart, as one line to the VM's trace output.

#include "uikit/orl/as3/classes/toplevel/class_info.h"

#include <cstddef>

namespace Calyxa::Orl::AS3 {

// The largest piece of text the trace output receives in one write; a longer line arrives in
// several writes, cut between characters.
inline constexpr size_t kTracePieceBytes = 1999;

extern const MethodThunkEntry kTopLevelFunctions[];
extern const size_t kTopLevelFunctionCount;

}  // namespace Calyxa::Orl::AS3
