/*
 * Holds the process-wide filter settings in one struct whose member initialisers are also the
 * reset values. The accessors read and write that struct directly. The file also keeps a
 * per-thread pointer to a time-warp registry, which maps ids to channel nodes in both directions
 * by linear scan. A recursive check tests the interpolation of every key in a channel tree and,
 * optionally, in its layer chain.
 */
#include "sdk/animation/filters/znx_filter_settings.h"

#include "sdk/animation/curve/anim_curve_core.h"
#include "sdk/animation/curve/curve_key_attributes.h"
#include "sdk/animation/curve_channel_node.h"
#include "sdk/foundation/znx_sorted_set.h"

namespace {

struct FilterSettings {
  int32_t rotationFilterMode = 2;
  bool applyConstantKeyReducer = true;
  double unrollPrecision = 0.25;
  bool unrollQualityCheck = false;
  bool reducerKeepOneKey = true;
  double reducerTranslation = 5e-13;
  double reducerRotation = 0.0005;
  double reducerScaling = 5e-13;
  double reducerOther = 5e-13;
  int64_t mergePeriod = 1539538600;  // 1/30 s
  // The four flags default to the first two true and the last two false.
  bool flags[4] = {true, true, false, false};
};

FilterSettings gFilterSettings;
// The table of the take being read or written: it lives on the stack of that read or write,
// so each thread has its own while managers on several threads read and write files.
thread_local ZnxSortedSet* gTimeWarpRegistry = nullptr;

// Counts keys and answers false at the first key outside the mask.
bool FilterSettingsKeysMatch(const CurveChannelNode* node, uint32_t mask, int32_t& keys,
                             int32_t depth) {
  // Channel trees are a few levels deep; a deeper one is damaged and does not match.
  if (!node || depth > 64) return depth <= 64;
  if (const AnimCurveCore* curve = node->GetCurve()) {
    for (int32_t k = 0; k < curve->GetKeyCount(); ++k) {
      // The mask is ANDed with the key's interpolation bits, so any overlap passes. A mask of
      // constant or linear therefore accepts keys of either kind.
      if ((curve->GetKeyFlags(k) & CurveKeyFlag::kInterpolationMask & mask) == 0) return false;
      // Only keys that passed are counted, which lets the caller tell a matching tree from an
      // empty one. A null node adds no keys and counts as a match.
      ++keys;
    }
  }
  for (int32_t i = 0; i < node->GetCount(); ++i) {
    if (!FilterSettingsKeysMatch(node->Get(i), mask, keys, depth + 1)) return false;
  }
  return true;
}

}  // namespace

int32_t GetRotationFilterMode() { return gFilterSettings.rotationFilterMode; }
void SetRotationFilterMode(int32_t mode) { gFilterSettings.rotationFilterMode = mode; }
bool GetApplyConstantKeyReducer() { return gFilterSettings.applyConstantKeyReducer; }
void SetApplyConstantKeyReducer(bool on) { gFilterSettings.applyConstantKeyReducer = on; }
double GetUnrollPrecision() { return gFilterSettings.unrollPrecision; }
void SetUnrollPrecision(double precision) { gFilterSettings.unrollPrecision = precision; }
bool GetUnrollQualityCheck() { return gFilterSettings.unrollQualityCheck; }
void SetUnrollQualityCheck(bool on) { gFilterSettings.unrollQualityCheck = on; }
bool GetReducerKeepOneKey() { return gFilterSettings.reducerKeepOneKey; }
void SetReducerKeepOneKey(bool on) { gFilterSettings.reducerKeepOneKey = on; }
double GetReducerTranslationPrecision() { return gFilterSettings.reducerTranslation; }
void SetReducerTranslationPrecision(double p) { gFilterSettings.reducerTranslation = p; }
double GetReducerRotationPrecision() { return gFilterSettings.reducerRotation; }
void SetReducerRotationPrecision(double p) { gFilterSettings.reducerRotation = p; }
double GetReducerScalingPrecision() { return gFilterSettings.reducerScaling; }
void SetReducerScalingPrecision(double p) { gFilterSettings.reducerScaling = p; }
double GetReducerOtherPrecision() { return gFilterSettings.reducerOther; }
void SetReducerOtherPrecision(double p) { gFilterSettings.reducerOther = p; }
ZnxTime GetMergePeriod() { return ZnxTime(gFilterSettings.mergePeriod); }
void SetMergePeriod(const ZnxTime& period) { gFilterSettings.mergePeriod = period.Get(); }
bool GetFilterFlag1() { return gFilterSettings.flags[0]; }
void SetFilterFlag1(bool on) { gFilterSettings.flags[0] = on; }
bool GetFilterFlag2() { return gFilterSettings.flags[1]; }
void SetFilterFlag2(bool on) { gFilterSettings.flags[1] = on; }
bool GetFilterFlag3() { return gFilterSettings.flags[2]; }
void SetFilterFlag3(bool on) { gFilterSettings.flags[2] = on; }
bool GetFilterFlag4() { return gFilterSettings.flags[3]; }
void SetFilterFlag4(bool on) { gFilterSettings.flags[3] = on; }
// Assigning a default-built struct restores every field at once, including the flags.
void ResetFilterSettings() { gFilterSettings = FilterSettings(); }

// The registry is only pointed to, never owned or copied.
void SetTimeWarpRegistry(ZnxSortedSet* registry) { gTimeWarpRegistry = registry; }
ZnxSortedSet* GetTimeWarpRegistry() { return gTimeWarpRegistry; }

// Scans every item in index order and returns the first whose key's low 32 bits equal the id. For
// example, the key (3 << 32) | 5 matches id 5.
CurveChannelNode* GetTimeWarpById(int32_t id) {
  if (!gTimeWarpRegistry) return nullptr;
  const int32_t count = gTimeWarpRegistry->GetCount();
  for (int32_t i = 0; i < count; ++i) {
    uint64_t key = 0;
    const uint64_t value = gTimeWarpRegistry->GetFromIndex(i, &key);
    if (static_cast<uint32_t>(key) == static_cast<uint32_t>(id)) {
      // The item's value holds the node's address as an integer.
      return reinterpret_cast<CurveChannelNode*>(static_cast<uintptr_t>(value));
    }
  }
  return nullptr;
}

// Looks up by node address, and returns false for a null node or when no registry is installed.
bool GetTimeWarpId(int32_t& id, const CurveChannelNode* node) {
  if (!node || !gTimeWarpRegistry) return false;
  const int32_t count = gTimeWarpRegistry->GetCount();
  for (int32_t i = 0; i < count; ++i) {
    uint64_t key = 0;
    const uint64_t value = gTimeWarpRegistry->GetFromIndex(i, &key);
    if (value == static_cast<uint64_t>(reinterpret_cast<uintptr_t>(node))) {
      // The high half of the key is dropped, so id receives only the 32-bit id.
      id = static_cast<int32_t>(static_cast<uint32_t>(key));
      return true;
    }
  }
  return false;
}

bool AllKeysOfInterpolation(const CurveChannelNode* node, uint32_t mask, bool recursive) {
  int32_t keys = 0;
  // Layer chains are bounded by the layer ids, which strictly increase.
  for (const CurveChannelNode* n = node; n; n = recursive ? n->GetNextLayer() : nullptr) {
    if (!FilterSettingsKeysMatch(n, mask, keys, 0)) return false;
  }
  // A chain without any keys answers false, even though no key failed the mask.
  return keys > 0;
}
