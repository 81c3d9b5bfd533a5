#pragma once
// A curve's keys copied for playback. Evaluating a curve through its engine touches the curve
// object, the engine, its block table, a key block and the attribute records of the keys and
// their neighbours (automatic tangents read them), and works the segment's control values out
// again at every time. Playing many curves back at one time after another is bound by those
// cache misses; a copy holds per key its time, value and the segment it starts, ready to
// interpolate, in one dense array. Inside the key range it answers exactly what the engine
// answers; outside it, extrapolation applies and the engine is asked.

#include <cstdint>

struct CurvePlaybackKey {
  int64_t ticks;
  float value;
  // Of the segment the key starts: the cubic's inner control values, and for a weighted cubic
  // the key's right weight and the next key's left weight.
  float p1;
  float p2;
  float rightWeight;
  float leftWeight;
  uint32_t kind;
};

namespace CurvePlaybackKind {
enum : uint32_t {
  kZero = 0,  // an interpolation this system does not know: the engine answers 0
  kHold = 1,
  kHoldNext = 2,
  kLinear = 3,
  kCubic = 4,
  kWeightedCubic = 5,
};
}  // namespace CurvePlaybackKind

// One de Casteljau step; the difference is single precision, the parameter double, and the
// step is stored as a float.
inline float CurveLerp(float a, float b, double u) { return float(a + double(b - a) * u); }

// The cubic Bezier of the four control values at the parameter s, step by step.
inline float CurveBezier(float p0, float p1, float p2, float p3, double s) {
  const float a = CurveLerp(p0, p1, s), b = CurveLerp(p1, p2, s), c = CurveLerp(p2, p3, s);
  const float ab = CurveLerp(a, b, s), bc = CurveLerp(b, c, s);
  return CurveLerp(ab, bc, s);
}

// The segment of a copied curve that answered last, kept with the caller: playback asks for
// times close to each other, mostly inside one segment, which then answers without touching
// the keys. Its lower key index is where the next search starts.
struct CurvePlaybackSegment {
  // Strictly between these times the segment answers; the empty span of a fresh one none.
  int64_t loTicks = INT64_MAX;
  int64_t hiTicks = INT64_MIN;
  float loValue = 0.0f;
  float hiValue = 0.0f;
  float p1 = 0.0f;
  float p2 = 0.0f;
  float rightWeight = 0.0f;
  float leftWeight = 0.0f;
  int32_t lo = 0;
  uint32_t kind = CurvePlaybackKind::kZero;
};

// The value of the copied curve at the ticks. False, with nothing written, for no keys and for
// a time outside the keys when there are two or more. The segment is the one that answered
// last (any, for a first call) and is left at the one found.
bool CurvePlaybackEvaluate(const CurvePlaybackKey* keys, int32_t count, int64_t ticks,
                           CurvePlaybackSegment& segment, float& value);
