#pragma once
// calyxa.orl.IMEEventEx: the input-method messages (language bar, status window) that the host's
// IME service sends a movie, with their text in `message`. Copies are plain Events.

#include "uikit/orl/as3/classes/events/event_instance.h"

namespace Calyxa {
struct ASStringNode;
}

namespace Calyxa::Orl::AS3 {

class IMEEventExInstance : public EventInstance {
 public:
  explicit IMEEventExInstance(InstanceTraits* traits);
  ~IMEEventExInstance() override;
  const char* GetClassName() const override { return "IMEEventEx"; }
  ASStringNode* GetMessage() const { return message_; }
  void SetMessage(ASStringNode* message);

 private:
  ASStringNode* message_;  // counted
};

extern const ClassTypeRecord kIMEEventExType;
extern const ClassInfoRecord kIMEEventExClassInfo;

}  // namespace Calyxa::Orl::AS3
