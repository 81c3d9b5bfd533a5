#pragma once
// flash.utils.Timer: an event dispatcher that raises "timer" at a fixed interval of movie time
// and "timerComplete" once its repeat count is reached. It keeps no clock of its own: start hands
// an interval task to the movie's timer list, which checks it once per advance and calls back
// OnTick. While that task runs it holds the Timer, so a running Timer lives without references.

#include "uikit/kernel/ref_count.h"
#include "uikit/orl/as3/classes/events/event_dispatcher.h"

#include <cstdint>

namespace Calyxa::Orl::AS3 {

class IntervalTimer;

class TimerInstance : public EventDispatcherInstance {
 public:
  explicit TimerInstance(InstanceTraits* traits);
  ~TimerInstance() override;
  // (delay, repeatCount = 0): ArgumentError 1063 without a delay.
  void AS3Constructor(unsigned argc, const Value* argv) override;

  // The task's count while there is a task, else the stored one.
  int32_t GetCurrentCount() const;
  bool IsRunning() const;
  // A running Timer is not restarted; a finished task is replaced by one counting on from the
  // current count.
  void Start();
  void Stop();
  void Reset() {
    Stop();
    currentCount_ = 0;
  }
  // The task's tick: stores the count, dispatches "timer", then "timerComplete" when the repeat
  // count (read after the "timer" listeners ran) is positive and reached.
  void OnTick(uint32_t count);

  int32_t RepeatCount = 0;
  double Delay = 0;

 private:
  void DispatchTimerEvent(unsigned builtinName);

  int32_t currentCount_ = 0;
  void DropTask();

  IntervalTimer* task_ = nullptr;  // counted
};

extern const ClassTypeRecord kTimerType;
extern const ClassInfoRecord kTimerClassInfo;

}  // namespace Calyxa::Orl::AS3
