#pragma once
// flash.external.ExtensionContext: calls from scripts to the host's extension handler (state
// 8), which this program does not install; without it calls answer undefined. The movie root
// lists the live contexts that createExtensionContext made, so that one extension id and context
// type has one live context at a time and the host's extension events find it.

#include "uikit/orl/as3/classes/events/event_dispatcher.h"
#include "uikit/orl/as3/classes/toplevel/class_info.h"
#include "uikit/orl/as3/vm/value.h"

namespace Calyxa::Orl::AS3 {

class ExtensionContextInstance : public EventDispatcherInstance {
 public:
  explicit ExtensionContextInstance(InstanceTraits* traits);
  // A registered context tells the host it is gone, as dispose does.
  ~ExtensionContextInstance() override;

  Value ExtensionId;
  Value ContextType;
  bool Registered = false;
};

extern const ClassInfoRecord kExtensionContextClassInfo;

}  // namespace Calyxa::Orl::AS3
