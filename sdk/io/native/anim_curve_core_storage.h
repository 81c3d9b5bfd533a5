#pragma once
// A curve core's fields in the native field stream: the default value, the keys (five parallel
// arrays from key version 4007 on, one key list before), the extrapolation and the colour.

#include <cstdint>

class AnimCurveCore;
class ZnxAnimCurve;
class ZnxFieldStream;

struct AnimCurveCoreStorage {
  // Key versions 4007 and above store five parallel arrays, older ones one key list; the curve
  // class passes 4009 (4007 in its legacy mode). Errors go into the stream's status with code 1.
  static bool Store(const AnimCurveCore& core, ZnxFieldStream* stream, bool onlyDefault, bool withColor,
                    int32_t keyVersion);
  // False without a "Default" field at the current level, and for damaged key arrays, after
  // which the curve holds no keys.
  static bool Retrieve(AnimCurveCore& core, ZnxFieldStream* stream, bool onlyDefault, bool withColor);
  // A new core (DestroyCurveCore frees it), or null without a "Default" field or on damage.
  static AnimCurveCore* RetrieveNewCurveCore(ZnxFieldStream* stream, bool onlyDefault, bool withColor);
  // Fills the given core, or a new one when null.
  static AnimCurveCore* RetrieveCurveCore(ZnxFieldStream* stream, AnimCurveCore* core, bool onlyDefault,
                                          bool withColor);

 private:
  static bool RetrieveBody(AnimCurveCore& core, ZnxFieldStream* stream, bool onlyDefault, bool withColor);
  static void StoreKeyArrays(const AnimCurveCore& core, ZnxFieldStream* stream, int32_t keyVersion);
  static bool RetrieveKeyArrays(AnimCurveCore& core, ZnxFieldStream* stream, int32_t keyVersion);
  static void RetrieveExtrapolation(AnimCurveCore& core, ZnxFieldStream* stream);
  // The key list of key versions below 4007. Unreadable keys are dropped and reported with
  // "Corrupted animation data found and ignored."; the rest load.
  static void StoreLegacyKeys(const AnimCurveCore& core, ZnxFieldStream* stream, int32_t keyVersion);
  static bool RetrieveLegacyKeys(AnimCurveCore& core, ZnxFieldStream* stream, int32_t keyVersion, int32_t count);
};

// An animation curve's fields in the native file: the array form, key version 4009, or 4007
// with the legacy flag (relative repetition then stored as constant). The stored extrapolation
// is the curve object's, even when its engine was never told.
bool ZnxStoreAnimCurve(ZnxAnimCurve* curve, ZnxFieldStream* stream, bool legacy = false);
// False without a "Default" field or for damaged keys (the curve then holds no keys).
bool ZnxRetrieveAnimCurve(ZnxAnimCurve* curve, ZnxFieldStream* stream);
