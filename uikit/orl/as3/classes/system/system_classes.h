#pragma once
// flash.system as the kit gives it: Capabilities (fixed answers about the player), System
// (memory, the exit request, garbage collection, the code-page switch), IME and its conversion
// modes (the host's input-method service seen from scripts; without one every query gives its
// default), and the security classes, whose members are stubs. ApplicationDomain and
// LoaderContext are in application_domain.h.

#include "uikit/orl/as3/classes/toplevel/class_info.h"

#include <cstddef>
#include <cstdint>

namespace Calyxa::Orl::AS3 {

class VM;

// The code IME gives the service for a conversion mode's text: 0 for every text but the four
// Japanese and half-width ones.
int32_t ConversionModeCode(const char* mode);
// System.useCodePage of the machine's front domain (false while no script read the class).
bool IsCodePageUsed(VM& vm);

extern const ClassInfoRecord* const kSystemClassList[];
extern const size_t kSystemClassCount;

}  // namespace Calyxa::Orl::AS3
