#pragma once
// The record of one setInterval or setTimeout call (and, for the Timer class, of one running
// Timer): the movie keeps it in its timer list and ticks it every advance; it fires when the
// movie's time reaches its next time, at most once per tick, skipping the intervals a long frame
// missed.

#include "uikit/kernel/array_buf.h"
#include "uikit/orl/as3/vm/value.h"
#include "uikit/orl/movie/movie_timer.h"

#include <cstdint>

namespace Calyxa::Orl::AS3 {

class VM;

class IntervalTimer : public MovieTimer {
 public:
  // A callback record: the function (any value), the delay in milliseconds (kept in 64-bit
  // microseconds: a delay over 71 minutes must not wrap into a short one), single shot for
  // setTimeout, and the arguments each call passes. False from IsActive when the arguments could
  // not be kept.
  IntervalTimer(VM& vm, const Value& callback, uint32_t delayMs, bool singleShot, const Value* args, unsigned argc);
  // The task of a flash.utils.Timer (held, counted, until the task stops): it counts on from
  // `count` and stops once the count reaches `repeatLimit` (0: never); each tick goes to the
  // class library's TimerTick.
  IntervalTimer(VM& vm, Object* timer, uint32_t delayMs, uint32_t count, uint32_t repeatLimit);
  ~IntervalTimer() override;

  void Start(MovieImpl* movie) override;
  void Tick(MovieImpl* movie, float frameSeconds) override;
  bool IsActive() const override { return active_; }
  void Stop() override;
  void StopIfOwnedBy(const void* owner) override;
  uint64_t GetNextTime() const override { return nextTime_; }
  // The definition whose code the callback (or the Timer's start) came from: the definition's
  // unloading with stop drops the timer.
  bool BelongsTo(const MovieDefImpl* movieDef) const override { return movieDef && movieDef == movieDef_; }
  uint32_t GetFireCount() const { return fireCount_; }
  Object* GetTimerObject() const;

 private:
  // Whole intervals past now (never shorter than a tenth of the frame), or 0 when it is done.
  uint64_t CatchUpStep(uint64_t now, uint64_t frameMicros) const;

  // Taken where the timer is made: the defining file of a script function, else the code
  // running. Compared, never followed.
  void TakeMovieDef(const Value& callback);

  VM& vm_;
  const MovieDefImpl* movieDef_ = nullptr;
  Value callback_;
  // The Timer served, or undefined for a callback record.
  Value timer_;
  ValueArray arguments_;
  uint32_t fireCount_ = 0;
  uint32_t repeatCount_ = 0;
  uint64_t interval_;
  uint64_t nextTime_ = 0;
  bool active_ = true;
  bool singleShot_;
};

}  // namespace Calyxa::Orl::AS3
