/*
 * Implements the native side of Timer. Each instance keeps its delay, its repeat count and a
 * stored count, and holds at most one counted IntervalTimer in task_. Start creates that task and
 * registers it with the movie. Stop and Reset unregister it and copy its fire count back. The task
 * calls OnTick, which dispatches the events. Every native thunk first checks that the receiver is
 * a Timer instance, throwing a TypeError otherwise, then reads or writes the fields or calls these
 * methods.
 */
#include "uikit/orl/as3/classes/utils/timer.h"

#include "uikit/orl/as3/classes/events/movie_event_classes.h"
#include "uikit/orl/as3/classes/orl/movie_access.h"
#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/runtime/interval_timer.h"
#include "uikit/orl/as3/vm/builtin_strings.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/movie/movie_impl.h"

#include <cmath>
#include <iterator>

namespace Calyxa::Orl::AS3 {

TimerInstance::TimerInstance(InstanceTraits* traits) : EventDispatcherInstance(traits) {}

// Gives up the task reference when the Timer is destroyed.
TimerInstance::~TimerInstance() { DropTask(); }

void TimerInstance::DropTask() {
  if (!task_) return;
  // task_ is cleared before Release, so the member never holds a pointer whose reference has
  // already been given up.
  IntervalTimer* task = task_;
  task_ = nullptr;
  task->Release();
}

void TimerInstance::AS3Constructor(unsigned argc, const Value* argv) {
  VM& vm = GetVM();
  if (argc == 0) {
    vm.ThrowArgumentError(VM::Error(vm, 1063));
    return;
  }
  double delay = 0;
  // A failed conversion leaves Delay unchanged and the exception pending.
  if (!argv[0].ToNumber(delay)) return;
  Delay = delay;
  int32_t repeat = 0;
  // RepeatCount stays 0 unless a second argument is given and converts.
  if (argc > 1 && argv[1].ToInt32(repeat)) RepeatCount = repeat;
}

int32_t TimerInstance::GetCurrentCount() const {
  // currentCount_ is used only when no task exists.
  return task_ ? int32_t(task_->GetFireCount()) : currentCount_;
}

bool TimerInstance::IsRunning() const { return task_ && task_->IsActive(); }

void TimerInstance::Start() {
  if (task_) {
    // An active task makes Start do nothing. A finished task's count is saved first, so the new
    // task counts on from it.
    if (task_->IsActive()) return;
    currentCount_ = int32_t(task_->GetFireCount());
    DropTask();
  }
  MovieImpl* movie = MovieImplOf(GetVM());
  // Without a movie no task is created, and the Timer stays stopped.
  if (!movie) return;
  // Whole milliseconds; a delay that is not a number or below 0 fires on every advance, and one
  // beyond what 32 bits of milliseconds hold waits that long.
  const double whole = std::trunc(Delay);
  // For example, a Delay of 250.9 gives 250 ms. NaN and -5 both fail whole > 0 and give 0. A Delay
  // of 5e9 is clamped to 4294967295.
  const uint32_t ms = !(whole > 0) ? 0u : whole >= 4294967295.0 ? 4294967295u : uint32_t(whole);
  // The new task's one reference is this Timer's.
  task_ = new IntervalTimer(GetVM(), this, ms, uint32_t(currentCount_), uint32_t(RepeatCount));
  if (!task_) return;
  // The task joins the movie's list before it is started.
  movie->AddTimer(task_);
  task_->Start(movie);
}

void TimerInstance::Stop() {
  if (!task_) return;
  // The task leaves the movie's list at its next advance; it lets go of this Timer now.
  if (task_->IsActive()) {
    // The movie is asked to clear the task by its id before the task itself stops.
    if (MovieImpl* movie = MovieImplOf(GetVM())) movie->ClearTimer(task_->GetId());
    task_->Stop();
  }
  // The fire count is copied back before the task is dropped, so GetCurrentCount keeps reporting
  // it afterwards.
  currentCount_ = int32_t(task_->GetFireCount());
  DropTask();
}

void TimerInstance::DispatchTimerEvent(unsigned builtinName) {
  VM& vm = GetVM();
  // With no listener for the event, no event object is built.
  if (!HasListenerFor(vm.GetBuiltin(builtinName).GetNode(), false)) return;
  GcPtr<EventInstance> event;
  if (!MakeLibraryEvent(vm, kTimerEventType, vm.GetBuiltin(builtinName).GetNode(), false, false, event)) return;
  event->SetTarget(this);
  InvokeListeners(event.Get(), false);
}

void TimerInstance::OnTick(uint32_t count) {
  // Stored before dispatch. While a task exists, GetCurrentCount reads the task's count instead.
  currentCount_ = int32_t(count);
  DispatchTimerEvent(BuiltinStrings::Str_timer);
  // An exception from a "timer" listener stops "timerComplete" from being dispatched on this tick.
  if (GetVM().IsExceptionPending()) return;
  // With RepeatCount 3, ticks 1 and 2 dispatch only "timer" and tick 3 dispatches both. A
  // RepeatCount of 0 or less never completes.
  if (RepeatCount > 0 && GetCurrentCount() >= RepeatCount) DispatchTimerEvent(BuiltinStrings::Str_timerComplete);
}

namespace {

TimerInstance* TimerOfThis(VM& vm, const Value& thisValue) {
  Object* object = thisValue.IsObject() ? thisValue.GetObject() : nullptr;
  // An object with class traits is refused before the cast, so the Timer class itself is never
  // taken as a Timer.
  auto* timer = object && !object->GetTraits()->IsClassTraits() ? dynamic_cast<TimerInstance*>(object) : nullptr;
  // Callers do nothing on null, since the TypeError is already pending.
  if (!timer) vm.ThrowTypeError(VM::Error(vm, 1034));
  return timer;
}

void CurrentCountGet(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  if (TimerInstance* t = TimerOfThis(vm, thisValue)) result.SetSInt32(t->GetCurrentCount());
}

void DelayGet(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  if (TimerInstance* t = TimerOfThis(vm, thisValue)) result.SetNumber(t->Delay);
}

void DelaySet(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned argc, Value* argv) {
  TimerInstance* t = TimerOfThis(vm, thisValue);
  double delay = 0;
  // The old value stays if there is no argument or the conversion fails.
  if (t && argc && argv[0].ToNumber(delay)) t->Delay = delay;
}

void RepeatCountGet(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  if (TimerInstance* t = TimerOfThis(vm, thisValue)) result.SetSInt32(t->RepeatCount);
}

void RepeatCountSet(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned argc, Value* argv) {
  TimerInstance* t = TimerOfThis(vm, thisValue);
  int32_t count = 0;
  // Same rule as the delay setter: no argument or a failed conversion keeps the old count.
  if (t && argc && argv[0].ToInt32(count)) t->RepeatCount = count;
}

void RunningGet(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  if (TimerInstance* t = TimerOfThis(vm, thisValue)) result.SetBool(t->IsRunning());
}

void ResetMethod(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value*) {
  if (TimerInstance* t = TimerOfThis(vm, thisValue)) t->Reset();
}

void StartMethod(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value*) {
  if (TimerInstance* t = TimerOfThis(vm, thisValue)) t->Start();
}

void StopMethod(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value*) {
  if (TimerInstance* t = TimerOfThis(vm, thisValue)) t->Stop();
}

// A getter takes no arguments, a setter exactly one, and reset, start and stop none.
constexpr uint32_t kGet = PackMethod(MethodThunkEntry::Code_Getter, 0, 0);
constexpr uint32_t kSet = PackMethod(MethodThunkEntry::Code_Setter, 1, 1);
constexpr uint32_t kCall = PackMethod(MethodThunkEntry::Code_Method, 0, 0);
// The first entry is the return type and the second the argument's type, so the read-only running
// needs only one entry.
const ClassTypeRecord* const kIntAccessor[2] = {&kIntType, &kIntType};
const ClassTypeRecord* const kNumberAccessor[2] = {&kNumberType, &kNumberType};
const ClassTypeRecord* const kBooleanAccessor[1] = {&kBooleanType};

const MethodThunkEntry kTimerMethods[] = {
    {&CurrentCountGet, kIntAccessor, "currentCount", nullptr, kGet, nullptr},
    {&DelayGet, kNumberAccessor, "delay", nullptr, kGet, nullptr},
    {&DelaySet, kNumberAccessor, "delay", nullptr, kSet, nullptr},
    {&RepeatCountGet, kIntAccessor, "repeatCount", nullptr, kGet, nullptr},
    {&RepeatCountSet, kIntAccessor, "repeatCount", nullptr, kSet, nullptr},
    {&ResetMethod, kUntypedArgs, "reset", nullptr, kCall, nullptr},
    {&RunningGet, kBooleanAccessor, "running", nullptr, kGet, nullptr},
    {&StartMethod, kUntypedArgs, "start", nullptr, kCall, nullptr},
    {&StopMethod, kUntypedArgs, "stop", nullptr, kCall, nullptr},
};

GcPtr<ClassTraits>& TimerFactory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<ObjectClassTraits, NativeInstanceTraits<TimerInstance>>(out, vm, kTimerClassInfo, 0);
}

}  // namespace

// Timer's parent type is EventDispatcher, and its method count follows kTimerMethods.
const ClassTypeRecord kTimerType = {ClassTypeRecord::Flag_Present, uint16_t(sizeof(TimerInstance)), 0, 0,
                                    uint16_t(std::size(kTimerMethods)), 0, "Timer", "flash.utils",
                                    &kEventDispatcherType, kNoInterfaces};
const ClassInfoRecord kTimerClassInfo = {&kTimerType, &TimerFactory, nullptr, nullptr, kTimerMethods, nullptr};

}  // namespace Calyxa::Orl::AS3
