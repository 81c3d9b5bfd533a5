#include "uikit/orl/as3/classes/events/event_classes.h"

#include "uikit/orl/as3/classes/events/event_dispatcher.h"
#include "uikit/orl/as3/classes/events/event_instance.h"
#include "uikit/orl/as3/classes/events/movie_event_classes.h"

#include <iterator>

namespace Calyxa::Orl::AS3 {

const ClassInfoRecord* const kEventClassList[] = {
    &kEventDispatcherClassInfo, &kIEventDispatcherClassInfo, &kEventClassInfo,      &kEventPhaseClassInfo,
    &kMouseEventClassInfo,      &kProgressEventClassInfo,    &kTextEventClassInfo,  &kErrorEventClassInfo,
    &kIOErrorEventClassInfo,    &kTimerEventClassInfo};
const size_t kEventClassCount = std::size(kEventClassList);

}  // namespace Calyxa::Orl::AS3
