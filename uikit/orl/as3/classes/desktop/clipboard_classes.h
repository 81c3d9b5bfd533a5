#pragma once
// flash.desktop: Clipboard over the movie's in-process text clipboard (the store the kit's text
// fields copy to and paste from; nothing reaches the desktop's clipboard), the constant classes,
// NativeDragOptions, and the icon, application, drag and updater classes as stubs.

#include "uikit/orl/as3/classes/toplevel/class_info.h"

#include <cstddef>
#include <cstdint>

namespace Calyxa::Orl::AS3 {

// The format table: the bit of a format name (exact comparison), 0 for a name not in it.
uint32_t ClipboardFormatBit(const char* name);

extern const ClassInfoRecord* const kDesktopClassList[];
extern const size_t kDesktopClassCount;

}  // namespace Calyxa::Orl::AS3
