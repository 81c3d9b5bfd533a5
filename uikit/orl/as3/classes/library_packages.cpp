// The class library's table of packages, which the machine reads (class_library.h). A package
// joins the library by its line here.

#include "uikit/orl/as3/classes/display/bitmap.h"
#include "uikit/orl/as3/classes/display/display_classes.h"
#include "uikit/orl/as3/classes/events/event_classes.h"
#include "uikit/orl/as3/classes/filters/bitmap_filter.h"
#include "uikit/orl/as3/classes/geom/geom_classes.h"
#include "uikit/orl/as3/classes/system/application_domain.h"
#include "uikit/orl/as3/classes/toplevel/class_library.h"
#include "uikit/orl/as3/classes/utils/byte_array.h"
#include "uikit/orl/as3/classes/utils/dictionary.h"
#include "uikit/orl/as3/classes/utils/utils_functions.h"

#include <iterator>

namespace Calyxa::Orl::AS3 {

namespace {

const ClassInfoRecord* const kSystemClasses[] = {&kApplicationDomainClassInfo};
const ClassInfoRecord* const kUtilsClasses[] = {&kByteArrayClassInfo, &kDictionaryClassInfo};

}  // namespace

const ClassPackageRecord* GetClassLibrary(size_t* count) {
  // Made on first use, when the packages' counts (constants of their own files) are set.
  size_t filterCount = 0;
  const ClassInfoRecord* const* filterClasses = GetFilterClassList(&filterCount);
  static const ClassPackageRecord kLibrary[] = {
      {"flash.system", kSystemClasses, std::size(kSystemClasses), kSystemFunctions, kSystemFunctionCount},
      {"flash.net", nullptr, 0, kNetFunctions, kNetFunctionCount},
      {"flash.utils", kUtilsClasses, std::size(kUtilsClasses), kUtilsFunctions, kUtilsFunctionCount},
      {"flash.events", kEventClassList, kEventClassCount, nullptr, 0},
      {"flash.display", kDisplayClassList, kDisplayClassCount, nullptr, 0},
      {"flash.display", kBitmapClassList, kBitmapClassCount, nullptr, 0},
      {"flash.geom", kGeomClassList, kGeomClassCount, nullptr, 0},
      {"flash.filters", filterClasses, filterCount, nullptr, 0},
      {"avmplus", nullptr, 0, kAvmplusFunctions, kAvmplusFunctionCount},
  };
  *count = std::size(kLibrary);
  return kLibrary;
}

}  // namespace Calyxa::Orl::AS3
