#pragma once
// The desktop-profile classes that do no work, so that scripts written for the desktop profile
// find their names: native windows, menus and screens of flash.display, flash.html's loader,
// host, history and options, URLRequestDefaults, flash.printing, flash.sampler's records,
// flash.security and CompressionAlgorithm. Their constants and option objects hold values;
// every other member is the machine's not-implemented report. No window, HTML engine, print spooler or certificate
// store is touched (PrintJob.start answers false).

#include "uikit/orl/as3/classes/toplevel/class_info.h"

#include <cstddef>

namespace Calyxa::Orl::AS3 {

// One list per package, for the class library's table.
extern const ClassInfoRecord* const kProfileFlashDisplayClasses[];
extern const size_t kProfileFlashDisplayCount;
extern const ClassInfoRecord* const kProfileFlashPrintingClasses[];
extern const size_t kProfileFlashPrintingCount;
extern const ClassInfoRecord* const kProfileFlashSecurityClasses[];
extern const size_t kProfileFlashSecurityCount;
extern const ClassInfoRecord* const kProfileFlashUtilsClasses[];
extern const size_t kProfileFlashUtilsCount;
extern const ClassInfoRecord* const kProfileFlashHtmlClasses[];
extern const size_t kProfileFlashHtmlCount;
extern const ClassInfoRecord* const kProfileFlashNetClasses[];
extern const size_t kProfileFlashNetCount;
extern const ClassInfoRecord* const kProfileFlashSamplerClasses[];
extern const size_t kProfileFlashSamplerCount;

}  // namespace Calyxa::Orl::AS3
