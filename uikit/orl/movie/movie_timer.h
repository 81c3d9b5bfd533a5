#pragma once
// What the frame loop drives besides the display objects: script timers, which fire at movie
// times, and tickers, which want a call every advance and may ask for the next one sooner than
// the next frame. Both belong to the script side; the movie only holds and ticks them.

#include "uikit/kernel/ref_count.h"

#include <cstdint>

namespace Calyxa::Orl {

class MovieDefImpl;
class MovieImpl;

class MovieTimer : public RefCountBase {
 public:
  // The next fire time becomes the movie's time plus the timer's interval.
  virtual void Start(MovieImpl* movie) = 0;
  // Fires when the movie's time has reached the fire time, and schedules the next one.
  virtual void Tick(MovieImpl* movie, float frameInterval) = 0;
  virtual bool IsActive() const = 0;
  // Inactive from now on; drops its callback.
  virtual void Stop() = 0;
  virtual void StopIfOwnedBy(const void* owner) = 0;
  // Absolute fire time in microseconds of movie time.
  virtual uint64_t GetNextTime() const = 0;
  // Whether the timer came from a script of that definition (dropped when it unloads).
  virtual bool BelongsTo(const MovieDefImpl* movieDef) const { return (void)movieDef, false; }
  void SetId(uint32_t id) { id_ = id; }
  uint32_t GetId() const { return id_; }

 private:
  uint32_t id_ = 0;
};

class MovieTicker : public RefCountBaseNTS {
 public:
  virtual void Tick() = 0;
  virtual void OnPause(bool paused) = 0;
  virtual void Stop() = 0;
  virtual bool IsActive() const = 0;
  // Seconds until the ticker next needs a call.
  virtual float GetTimeToNext() const = 0;
};

}  // namespace Calyxa::Orl
