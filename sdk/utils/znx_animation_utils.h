#pragma once
// Animation operations the native readers and writers share, on animation objects: key-frame
// curve comparison and resampling through the curve interface, and the search for empty
// animation layers.

#include <cstdint>

#include "sdk/foundation/znx_time.h"

class ZnxAnimCurve;
class ZnxScene;

class ZnxAnimationUtils {
 public:
  // ---- key-frame curves ----------------------------------------------------------------------
  // As ZnxCurveCoreUtils::AreEqual, comparing the curves' channel values instead of their
  // default values; false when either curve is null.
  static bool CurvesAreEqual(ZnxAnimCurve* a, ZnxAnimCurve* b);
  static void ResampleCurve(ZnxAnimCurve* source, ZnxAnimCurve* destination, ZnxTime start, ZnxTime stop,
                            ZnxTime period, uint32_t interpolation, uint32_t tangentMode, bool addStopKey);
  static void ResampleCurveKeepingModes(ZnxAnimCurve* source, ZnxAnimCurve* destination, ZnxTime start,
                                        ZnxTime stop, ZnxTime period, bool addStopKey);
  // Every key of the curve is replaced by samples every period over [start, stop] (infinite
  // ends: the first and last keys), each a new key with the default modes; keys outside the
  // sampled range are gone afterwards.
  static void ResampleCurveInPlace(ZnxAnimCurve* curve, ZnxTime period, ZnxTime start, ZnxTime stop, bool snap);
  // True when some stack of the scene has a layer with nothing connected to it.
  static bool HasEmptyAnimLayer(ZnxScene* scene);
};
