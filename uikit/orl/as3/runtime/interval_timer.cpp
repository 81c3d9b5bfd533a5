/*
 * Keeps one scheduled callback (a function with stored arguments, or a Timer object whose ticks go
 * to the class library) and fires it from the movie's time in microseconds. Start sets the first
 * due time one interval ahead. Each Tick that finds the time reached fires once, reports any
 * script exception, then either moves the due time forward by whole intervals or marks the record
 * inactive. Stop drops the held values so the record keeps nothing alive.
 */
#include "uikit/orl/as3/runtime/interval_timer.h"

#include "uikit/orl/as3/runtime/class_services.h"
#include "uikit/orl/as3/runtime/movie_root.h"
#include "uikit/orl/as3/vm/traits.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/movie/movie_impl.h"

namespace Calyxa::Orl::AS3 {

IntervalTimer::IntervalTimer(VM& vm, const Value& callback, uint32_t delayMs, bool singleShot, const Value* args,
                             unsigned argc)
    : vm_(vm), interval_(uint64_t(delayMs) * 1000u), singleShot_(singleShot) {
  callback_.Assign(callback);
  TakeMovieDef(callback);
  // A failed resize leaves the record inactive, so Tick never calls the callback with missing
  // arguments.
  if (!arguments_.Resize(argc)) {
    active_ = false;
    return;
  }
  for (unsigned i = 0; i < argc; ++i) arguments_[i].Assign(args[i]);
}

IntervalTimer::IntervalTimer(VM& vm, Object* timer, uint32_t delayMs, uint32_t count, uint32_t repeatLimit)
    : vm_(vm), fireCount_(count), repeatCount_(repeatLimit), interval_(uint64_t(delayMs) * 1000u), singleShot_(false) {
  timer_.AssignObject(timer);
  TakeMovieDef(Value::GetUndefined());
}

void IntervalTimer::TakeMovieDef(const Value& callback) {
  // Outside a MovieVM, or without a root, movieDef_ stays null and BelongsTo never matches.
  auto* movieVM = dynamic_cast<MovieVM*>(&vm_);
  MovieRoot* root = movieVM ? movieVM->GetMovieRoot() : nullptr;
  if (!root) return;
  const Traits* traits = callback.IsObject() && callback.GetObject() ? callback.GetObject()->GetTraits() : nullptr;
  const MovieDefImpl* def = traits ? root->GetAbcFileMovieDef(traits->GetAbcFile()) : nullptr;
  movieDef_ = def ? def : root->GetRunningMovieDef();
}

IntervalTimer::~IntervalTimer() = default;

Object* IntervalTimer::GetTimerObject() const { return timer_.IsObject() ? timer_.GetObject() : nullptr; }

void IntervalTimer::Start(MovieImpl* movie) { nextTime_ = movie->GetElapsedMicros() + interval_; }

uint64_t IntervalTimer::CatchUpStep(uint64_t now, uint64_t frameMicros) const {
  // A Timer that has reached its limit gets 0, which makes Tick reschedule at now.
  if (repeatCount_ != 0 && fireCount_ >= repeatCount_) return 0;
  uint64_t d = interval_;
  // With a 1000 µs interval and a 50,000 µs frame, d becomes 5000; with now 12,000 µs past the due
  // time, the result is 5000 * ((12000 + 5000) / 5000) = 15,000, so the next time falls 3000 µs
  // after now.
  if (d * 10 < frameMicros) d = frameMicros / 10;
  if (d == 0) return 0;
  // Tick only calls this once now has reached nextTime_, so the subtraction cannot wrap.
  return d * ((now - nextTime_ + d) / d);
}

void IntervalTimer::Tick(MovieImpl* movie, float frameSeconds) {
  const uint64_t now = movie->GetElapsedMicros();
  if (!active_ || now < nextTime_) return;
  // The record outlives its call even when the callback clears it.
  AddRef();
  // A callback record has repeatCount_ 0 and so fires on every due tick.
  if (repeatCount_ == 0 || fireCount_ < repeatCount_) {
    ++fireCount_;
    if (Object* timer = GetTimerObject()) {
      // The Timer may drop this task from its listeners; the object stays while the call runs.
      Value held(timer_);
      GetClassServices().TimerTick(timer, fireCount_);
    } else {
      // The call may convert its arguments in place; each firing passes the stored ones afresh.
      ValueArray args;
      Value result;
      if (args.Assign(arguments_)) {
        vm_.ExecuteValue(callback_, Value::GetUndefined(), result, unsigned(args.GetSize()),
                         args.GetSize() ? args.GetData() : nullptr);
      }
    }
    if (vm_.IsExceptionPending()) vm_.OutputAndIgnoreException();
  }
  // The limit is checked again here because the firing above has just raised fireCount_.
  if (active_ && !singleShot_ && (repeatCount_ == 0 || fireCount_ < repeatCount_)) {
    const uint64_t step = CatchUpStep(now, uint64_t(double(frameSeconds) * 1000000.0));
    // A step of 0 (a zero interval over a frame under 10 µs) makes the record due again on the
    // next tick.
    nextTime_ = step == 0 ? now : nextTime_ + step;
  } else {
    active_ = false;
  }
  Release();
}

void IntervalTimer::Stop() {
  active_ = false;
  callback_.SetUndefined();
  timer_.SetUndefined();
  arguments_.Clear();
}

void IntervalTimer::StopIfOwnedBy(const void*) {
  // A record runs until it is cleared, its definition is unloaded with stop (BelongsTo), or its
  // movie goes.
}

}  // namespace Calyxa::Orl::AS3
