/*
 * Gathers the event classes of the library into one list: the four event-model records here, then
 * the mouse, input, status, device and touch groups, in that order. GetEventClassList hands out
 * the table and its count; add stops at 96 entries, so a group that no longer fits is cut short
 * without any error.
 */
#include "uikit/orl/as3/classes/events/event_classes.h"

#include "uikit/orl/as3/classes/events/event_dispatcher.h"
#include "uikit/orl/as3/classes/events/event_instance.h"
#include "uikit/orl/as3/classes/events/movie_event_classes.h"
#include "uikit/orl/as3/classes/events/touch_event_classes.h"

#include <iterator>

namespace Calyxa::Orl::AS3 {

namespace {

// The event model's own classes, listed ahead of every group.
const ClassInfoRecord* const kEventModelClasses[] = {&kEventDispatcherClassInfo, &kIEventDispatcherClassInfo, &kEventClassInfo,
                                                     &kEventPhaseClassInfo};

// Made on first use, when the groups' counts (constants of their own files) are set.
struct EventClassTable {
  const ClassInfoRecord* entries[96];
  size_t count = 0;
  EventClassTable() {
    auto add = [this](const ClassInfoRecord* const* list, size_t n) {
      for (size_t i = 0; i < n && count < std::size(entries); ++i) entries[count++] = list[i];
    };
    add(kEventModelClasses, std::size(kEventModelClasses));
    add(kMouseEventClassList, kMouseEventClassCount);
    add(kInputEventClassList, kInputEventClassCount);
    add(kStatusEventClassList, kStatusEventClassCount);
    add(kDeviceEventClassList, kDeviceEventClassCount);
    add(kTouchEventClassList, kTouchEventClassCount);
  }
};

}  // namespace

const ClassInfoRecord* const* GetEventClassList(size_t* count) {
  static const EventClassTable kTable;
  *count = kTable.count;
  return kTable.entries;
}

}  // namespace Calyxa::Orl::AS3
