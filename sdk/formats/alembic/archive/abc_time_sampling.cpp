/*
 * Describes when a property's samples fall and parses the archive's block of sampling records. The
 * constructor classifies a sampling from its time per cycle and how many stored times it has.
 * getSampleTime maps an index to seconds for each type, and getNearIndex bisects over
 * getSampleTime to turn a time into an index. ParseTimeSamplings makes one shared TimeSampling per
 * record, in block order.
 */
#include "sdk/formats/alembic/archive/abc_time_sampling.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace Abc {

namespace {

constexpr uint64_t kAcyclicBits = 0x7F9FFFFFFFFFFFFFull;

double FromBits(uint64_t bits) {
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

}  // namespace

// Built from its bit pattern so that the constructor can compare against it exactly with ==.
const double TimeSampling::kAcyclicTimePerCycle = FromBits(kAcyclicBits);

TimeSampling::TimeSampling(double timePerCycle, std::vector<double> storedTimes)
    : mTimePerCycle(timePerCycle), mTimes(std::move(storedTimes)) {
  // Keeps mTimes non-empty, which every branch of getSampleTime relies on when it indexes.
  if (mTimes.empty()) mTimes.push_back(0.0);
  if (timePerCycle == kAcyclicTimePerCycle) {
    mType = kAcyclic;
  } else {
    // Example: a time per cycle of 1/24 with stored {0} is uniform, while stored {0, 0.1} is
    // cyclic.
    mType = mTimes.size() == 1 ? kUniform : kCyclic;
  }
}

double TimeSampling::getSampleTime(uint64_t index) const {
  const uint64_t stored = mTimes.size();
  switch (mType) {
    case kAcyclic:
      // Stored {0, 2, 5}: index 7 gives 5.
      return mTimes[index < stored ? size_t(index) : size_t(stored - 1)];
    case kUniform:
      return mTimes[0] + double(index) * mTimePerCycle;
    case kCyclic:
    default:
      // Stored {0, 0.1} with a time per cycle of 1: index 3 gives 0.1 + 1 = 1.1.
      return mTimes[size_t(index % stored)] + double(index / stored) * mTimePerCycle;
  }
}

uint64_t TimeSampling::getNearIndex(double seconds, uint64_t sampleCount) const {
  if (sampleCount <= 1 || std::isnan(seconds)) return 0;
  // The last sample not after the time, by bisection: sample times rise with the index in any
  // sound sampling, and a damaged one still ends at some index in range.
  uint64_t low = 0, high = sampleCount - 1;
  if (!(getSampleTime(0) < seconds)) return 0;
  if (getSampleTime(high) <= seconds) return high;
  // Keeps time(low) <= seconds < time(high).
  while (high - low > 1) {
    const uint64_t middle = low + (high - low) / 2;
    if (getSampleTime(middle) <= seconds) {
      low = middle;
    } else {
      high = middle;
    }
  }
  // Times 0 and 1 with seconds 0.5: the tie goes to low, index 0.
  return seconds - getSampleTime(low) <= getSampleTime(high) - seconds ? low : high;
}

bool ParseTimeSamplings(ByteSpan block, std::vector<TimeSamplingPtr>& samplings, std::string& error) {
  samplings.clear();
  uint64_t at = 0;
  while (at < block.size) {
    if (block.size - at < 16) {
      error = "time sampling " + std::to_string(samplings.size()) + " is cut short";
      return false;
    }
    // Offset 4 skips the u32 largest sample count, which this parser does not keep.
    const double timePerCycle = ReadF64(block.data + at + 4);
    const uint64_t count = ReadU32(block.data + at + 12);
    at += 16;
    // Dividing the remainder by 8 keeps 8 * count from overflowing.
    if (count > (block.size - at) / 8) {
      error = "time sampling " + std::to_string(samplings.size()) + " is cut short";
      return false;
    }
    std::vector<double> times(static_cast<size_t>(count));
    for (uint64_t i = 0; i < count; ++i) {
      times[size_t(i)] = ReadF64(block.data + at + 8 * i);
      if (!std::isfinite(times[size_t(i)])) {
        error = "time sampling " + std::to_string(samplings.size()) + " holds a time that is not a number";
        return false;
      }
    }
    at += 8 * count;
    if (count == 0) {
      error = "time sampling " + std::to_string(samplings.size()) + " has no stored time";
      return false;
    }
    samplings.push_back(std::make_shared<const TimeSampling>(timePerCycle, std::move(times)));
  }
  // Every archive has the default sampling at index 0, even when its block is empty.
  if (samplings.empty()) samplings.push_back(std::make_shared<const TimeSampling>());
  return true;
}

}  // namespace Abc
