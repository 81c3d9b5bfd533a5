#pragma once
// flash.net.SharedObject: a script object kept between runs through a store the host installs
// (state 36), encoded as AMF 3; and flash.net.SharedObjectFlushStatus. Without a store every
// getLocal starts from an empty Object and every flush fails with Error 1501.

#include "uikit/kernel/state_bag.h"
#include "uikit/orl/as3/classes/events/event_dispatcher.h"
#include "uikit/orl/as3/classes/toplevel/class_info.h"
#include "uikit/orl/as3/vm/value.h"

#include <cstdint>
#include <vector>

namespace Calyxa {
class FileOpener;
}

namespace Calyxa::Orl::AS3 {

// The host's store of shared objects, by name and local path.
class SharedObjectStore : public State {
 public:
  SharedObjectStore() : State(State_SharedObjectStore) {}
  // True when stored bytes were found and put into out.
  virtual bool Load(const char* name, const char* localPath, FileOpener* opener, std::vector<uint8_t>& out) = 0;
  // True when the bytes were stored.
  virtual bool Save(const char* name, const char* localPath, FileOpener* opener, const std::vector<uint8_t>& data) = 0;
};

class SharedObjectInstance : public EventDispatcherInstance {
 public:
  explicit SharedObjectInstance(InstanceTraits* traits);
  void VisitChildren(GcCollector* collector, GcVisitFn visit) override;

  Value Data;       // null, or the data object
  Value Name;       // ""
  Value LocalPath;  // "", the null string when getLocal was given none
};

// The shared object's name test: false for a name holding any of " # % & ' , : ; < > ? \ ~ or a
// white-space character.
bool IsValidSharedObjectName(const char* utf8);

extern const ClassTypeRecord kSharedObjectType;
extern const ClassInfoRecord kSharedObjectClassInfo;
extern const ClassTypeRecord kSharedObjectFlushStatusType;
extern const ClassInfoRecord kSharedObjectFlushStatusClassInfo;

}  // namespace Calyxa::Orl::AS3
