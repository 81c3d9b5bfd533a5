#pragma once
// When the samples of a property were taken. Uniform: a start time and a time per cycle.
// Cyclic: several times within each cycle, repeated every cycle. Acyclic: every sample its own
// stored time. Times are seconds.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sdk/formats/alembic/archive/abc_ogawa.h"

namespace Abc {

class TimeSampling {
 public:
  enum Type { kUniform, kCyclic, kAcyclic };
  // The time per cycle that marks an acyclic sampling (the largest double divided by 32).
  static const double kAcyclicTimePerCycle;

  // Uniform, one sample a second from 0.
  TimeSampling() : mTimes{0.0} {}
  // No stored time is treated as a single stored time 0.
  TimeSampling(double timePerCycle, std::vector<double> storedTimes);

  Type getType() const { return mType; }
  bool isAcyclic() const { return mType == kAcyclic; }
  double getTimePerCycle() const { return mTimePerCycle; }
  const std::vector<double>& getStoredTimes() const { return mTimes; }

  // The time of a sample. An acyclic sampling has no time past its stored ones: those indices
  // give the last stored time.
  double getSampleTime(uint64_t index) const;
  // The index in 0 .. sampleCount - 1 whose time is nearest to the time (the earlier one on
  // a tie); 0 when there are no samples.
  uint64_t getNearIndex(double seconds, uint64_t sampleCount) const;

 private:
  Type mType = kUniform;
  double mTimePerCycle = 1.0;
  std::vector<double> mTimes;
};

using TimeSamplingPtr = std::shared_ptr<const TimeSampling>;

// The archive's time-sampling records, back to back in one block: u32 largest sample count,
// f64 time per cycle, u32 count of stored times, the stored times. Index 0 is the first record.
// False with the reason when a record does not fit or holds a time that is not finite.
bool ParseTimeSamplings(ByteSpan block, std::vector<TimeSamplingPtr>& samplings, std::string& error);

// Which sample a read takes: one by index, or the one nearest to a time in seconds.
class ISampleSelector {
 public:
  ISampleSelector() = default;
  explicit ISampleSelector(uint64_t index) : mIndex(index) {}
  static ISampleSelector nearTime(double seconds) {
    ISampleSelector selector;
    selector.mByTime = true;
    selector.mTime = seconds;
    return selector;
  }

  uint64_t getIndex(const TimeSampling& sampling, uint64_t sampleCount) const {
    return mByTime ? sampling.getNearIndex(mTime, sampleCount) : mIndex;
  }

 private:
  bool mByTime = false;
  uint64_t mIndex = 0;
  double mTime = 0.0;
};

}  // namespace Abc
