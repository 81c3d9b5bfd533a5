#pragma once
// Animation operations the native readers and writers share, on animation objects: key-frame
// curve comparison and resampling through the curve interface, and the search for empty
// animation layers.

#include <cstdint>

#include "sdk/foundation/znx_array.h"
#include "sdk/foundation/znx_time.h"

class ZnxAnimCurve;
class ZnxAnimLayer;
class ZnxAnimStack;
class ZnxObject;
class ZnxProperty;
class ZnxScene;
class ZnxSortedSet;
class ZnxTakeInfo;

class ZnxAnimationUtils {
 public:
  // ---- animated properties -------------------------------------------------------------------
  // Some animatable property's curve node has a channel whose first curve holds keys.
  static bool HasAnimatedProperty(ZnxObject* object);
  // The first curve of the named channel of the animatable property's curve node holds keys.
  static bool IsChannelAnimated(ZnxObject* object, const char* propertyName, const char* channelName);
  // In every layer of the stack where the source property has a curve node, the destination's
  // curve node (made when missing) gets the same curves on the same channels.
  static void CopyPropertyAnimation(ZnxProperty& destination, ZnxProperty& source, ZnxAnimStack* stack);
  // One stack per take, with the template's layers and curve nodes and the keys of its curves
  // inside the take's local span (ends included). 0 done; 1 no scene, takes or template; 2 an
  // object could not be made; 3 done, but curve nodes with child curve nodes were skipped.
  static int32_t CreateStacksFromTakes(ZnxScene* scene, const ZnxArray<ZnxTakeInfo*>& takes, ZnxAnimStack* stack,
                                       ZnxArray<ZnxAnimStack*>& stacks);

  // The time-warp set (id -> time-warp node) channel trees consult while a reader or writer of
  // the older layouts runs; null uninstalls it. The set stays the caller's.
  static void SetCurrentTimeWarpSet(ZnxSortedSet* set);
  // For each property of the object whose curve node in the layer has a layered tree: the
  // layers are summed into the base, then the global rotation filter and, when the global
  // settings ask for it, a constant key reducer run on it.
  static void CollapseLayeredCurveNodes(ZnxObject* object, ZnxAnimLayer* layer);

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
