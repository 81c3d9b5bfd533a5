#pragma once
// Resampling and merging of key-frame engines: the part of the curve-core utilities that the
// resampling filter and the Bezier-fit reducer splice their results back with.

#include <cstdint>

#include "sdk/foundation/znx_time.h"

class AnimCurveCore;

struct ZnxCurveCoreUtils {
  // Resampling writes no more keys than this; a longer run is refused (nothing changes).
  static constexpr int64_t kMaxResampleKeys = int64_t(1) << 22;

  // The number of sample keys from start to stop every period (with the extra stop key), or
  // -1 when start >= stop, the period is not positive or the count exceeds the limit.
  static int64_t ResampleKeyCount(ZnxTime start, ZnxTime stop, ZnxTime period,
                                  bool addStopKey);
  // Replaces the destination's keys by samples of the source at start + k * period, each with
  // the interpolation and tangent mode given; with addStopKey a last key at stop when the
  // span is not a whole number of periods.
  static void Resample(AnimCurveCore& source, AnimCurveCore& destination, ZnxTime start,
                       ZnxTime stop, ZnxTime period, uint32_t interpolation,
                       uint32_t tangentMode, bool addStopKey);
  // The same, each sample taking the modes of the source key at or before it: user tangents
  // with the source's slopes there, TCB tangents as automatic ones.
  static void ResampleKeepingModes(AnimCurveCore& source, AnimCurveCore& destination,
                                   ZnxTime start, ZnxTime stop, ZnxTime period,
                                   bool addStopKey);
  // output = base's keys before inserted's first key time, inserted's keys, base's keys after
  // its last key time, with user tangents kept continuous at both seams.
  static void Merge(AnimCurveCore& base, AnimCurveCore& inserted, AnimCurveCore& output);
};
