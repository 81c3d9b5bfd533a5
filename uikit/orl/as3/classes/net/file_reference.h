#pragma once
// flash.net.FileReference: a file's name, size and time as a file-system File attaches them;
// the browsing, upload and download members are stubs.

#include "uikit/orl/as3/classes/events/event_dispatcher.h"
#include "uikit/orl/as3/classes/toplevel/class_info.h"
#include "uikit/orl/as3/vm/value.h"

#include <cstdint>

namespace Calyxa::Orl::AS3 {

class FileReferenceInstance : public EventDispatcherInstance {
 public:
  explicit FileReferenceInstance(InstanceTraits* traits);

  uint8_t Attached = 0;
  Value Name;
  int64_t Time = 0;        // milliseconds since 1970-01-01 00:00 UTC
  int64_t SecondTime = 0;  // kept for File (its access time)
  int64_t Size = 0;
};

FileReferenceInstance* AsFileReference(const Value& v);

// Writes "The method instance::<class>::<member>() is not implemented" and a line break to the
// machine's log.
void LogInstanceStub(VM& vm, const char* className, const char* member);

extern const ClassTypeRecord kFileReferenceType;
extern const ClassInfoRecord kFileReferenceClassInfo;

}  // namespace Calyxa::Orl::AS3
