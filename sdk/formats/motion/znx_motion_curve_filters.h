#pragma once
// The SDK-wide filters a motion import runs over its curves when it has keyed them: the rotation
// filter the animation settings choose (unroll or gimbal killer), and the constant-key reducer.

#include <cstdint>

class ZnxAnimCurve;

// The three rotation curves x, y, z of one channel set (any may be null: then nothing runs).
void ZnxFilterMotionRotationCurves(ZnxAnimCurve* const curves[3], int32_t rotationOrder);
// When the SDK-wide switch is on: constant runs of keys out of the curves (null ones skipped).
// A curve left without keys keeps the value it held as its default value.
void ZnxReduceMotionCurves(ZnxAnimCurve* const curves[3]);
