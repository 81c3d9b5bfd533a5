#include "uikit/orl/as3/classes/events/event_classes.h"

#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/classes/toplevel/library_traits.h"

namespace Calyxa::Orl::AS3 {

const ClassTypeRecord kEventDispatcherType = {ClassTypeRecord::Flag_Present, 64, 0, 0, 0, 0, "EventDispatcher", "flash.events",
                                              &kObjectType, kNoInterfaces};
const ClassInfoRecord kEventDispatcherClassInfo = {&kEventDispatcherType, &CanonicalFactory<kEventDispatcherClassInfo>, nullptr, nullptr,
                                                   nullptr, nullptr};

const ClassInfoRecord* const kEventClassList[] = {&kEventDispatcherClassInfo};
const size_t kEventClassCount = std::size(kEventClassList);

}  // namespace Calyxa::Orl::AS3
