#pragma once
// The key-frame engine of one animated scalar channel.
//
// Keys (time, attribute record, float value) are kept sorted by strictly increasing time in
// pooled blocks of 42; the block table addresses them. Attribute records are shared by
// reference count. Changes are reported to registered callbacks, at once outside a
// modification bracket or in one pass when the outermost bracket closes.
//
// A core is not thread-safe, not even for evaluation: evaluation writes the search hint and
// the one-entry cache.

#include <cstdint>

#include "sdk/animation/curve/curve_edit_epoch.h"
#include "sdk/animation/curve/curve_key_attributes.h"
#include "sdk/foundation/znx_array.h"
#include "sdk/foundation/znx_time.h"

class AnimCurveCore;
struct CurvePlaybackKey;

namespace CurveChange {
enum : uint32_t {
  kDefaultValue = 0x1,
  kKeys = 0x10,
  kSelection = 0x100,
  kDestroyed = 0x200,
  kKeyAdded = 0x800,
  kKeyRemoved = 0x1000,
  kKeyValue = 0x2000,
  kKeyTime = 0x4000,
  kKeyAttributes = 0x8000,

  kAdded = 0x810,
  kRemoved = 0x1010,
  kValue = 0x2010,
  kTime = 0x4010,
  kAttributes = 0x8010,
  kReplaced = 0xE010,
};
}  // namespace CurveChange

namespace CurveExtrapolation {
enum : int32_t {
  kConstant = 1,
  kRepetition = 2,
  kMirrorRepetition = 3,
  kKeepSlope = 4,
  kRelativeRepetition = 5,
};
}  // namespace CurveExtrapolation

// Changes accumulated since the callbacks last ran. A first index of -1 with a non-zero count
// means the whole curve changed.
struct CurveChangeInfo {
  uint32_t flags = 0;
  uint8_t reserved = 0;
  int32_t first = -1;
  int32_t last = -1;
  int32_t count = 0;
};

using CurveChangeCallback = bool (*)(AnimCurveCore* core, CurveChangeInfo* info, void* userData);

// One key as stored in a block: 24 bytes, 42 to a 1024-byte block.
struct CurveKey {
  int64_t ticks;
  CurveKeyAttributes* attributes;
  float value;
};

class AnimCurveCore {
 public:
  static constexpr int32_t kKeysPerBlock = 42;
  static constexpr int32_t kTableUnit = 32;                               // entries
  static constexpr int32_t kKeysPerTableUnit = kKeysPerBlock * kTableUnit;  // 1344
  // The largest key count whose capacity still fits a 32-bit count.
  static constexpr int32_t kMaxKeyCount = (INT32_MAX / kKeysPerTableUnit) * kKeysPerTableUnit;

  static constexpr int64_t kInfiniteTicks = INT64_MAX;
  static constexpr int64_t kMinusInfiniteTicks = INT64_MIN + 1;
  static constexpr double kTicksPerSecond = 46186158000.0;

  AnimCurveCore();
  virtual ~AnimCurveCore();
  AnimCurveCore(const AnimCurveCore&) = delete;
  AnimCurveCore& operator=(const AnimCurveCore&) = delete;

  // ---- Scalars -------------------------------------------------------------------------
  const float* GetColor() const { return mColor; }
  void SetColor(const float* rgb);
  float GetDefaultValue() const { return mDefaultValue; }
  void SetDefaultValue(float value);
  void SetTag(int32_t tag) { mTag = tag; }
  int32_t GetTag() const { return mTag; }

  int32_t GetKeyCount() const { return mKeyCount; }
  int32_t GetKeyCapacity() const { return mKeyCapacity; }
  int32_t GetLastBlock() const { return mLastBlock; }
  bool HasBlockTable() const { return mBlocks != nullptr; }
  CurveKeyRecord GetKey(int32_t index) const;
  ZnxTime GetKeyTime(int32_t index) const;
  float GetKeyValue(int32_t index) const { return Key(index).value; }
  uint32_t GetKeyFlags(int32_t index) const;
  const CurveKeyAttributes* GetKeyAttributes(int32_t index) const {
    return Key(index).attributes;
  }
  uint32_t GetFlags() const { return mFlags; }

  int32_t GetPreExtrapolation() const { return mPreMode; }
  int32_t GetPreExtrapolationCount() const { return mPreCount; }
  int32_t GetPostExtrapolation() const { return mPostMode; }
  int32_t GetPostExtrapolationCount() const { return mPostCount; }
  // Each notifies an attribute change of the whole curve.
  void SetPreExtrapolation(int32_t mode);
  void SetPreExtrapolationCount(int32_t count);
  void SetPostExtrapolation(int32_t mode);
  void SetPostExtrapolationCount(int32_t count);

  static ZnxTime GetMinimumKeySpacing();

  // ---- Storage -------------------------------------------------------------------------
  // False when the count is beyond kMaxKeyCount (nothing changes then).
  bool ReserveKeys(int32_t count, bool dropKeys = false);
  bool ReserveKeyBlocks(int32_t count, bool dropKeys = false);
  void KeyClear();
  void Compact();
  // Replaces the keys by copies of caller blocks; each key gets a pooled record with the
  // attribute values its source key points at (none reads as the default record). False
  // when the storage is locked without room for the keys.
  bool SetKeysFromBlocks(CurveKey* const* blocks, int32_t count);
  bool CheckBlockTable() const;
  bool IsStorageLocked() const { return (mFlags & (kFlagLockA | kFlagLockB)) != 0; }
  bool GetStorageLock(int32_t which) const;
  void SetStorageLock(int32_t which, bool on);

  // The native field stream's fields of a curve: AnimCurveCoreStorage (sdk/io/native).

  // ---- Attribute records ---------------------------------------------------------------
  void KeySetAttributes(int32_t index, const CurveKeyAttributes& values);
  void MakeAttributesPrivate(int32_t index);
  // The key's own record, copied first when shared, for callers that change its bits in place
  // (they notify the change themselves).
  CurveKeyAttributes* GetPrivateAttributes(int32_t index) { return &PrivateAttr(index); }
  void MergeEqualAttributes(int32_t first, int32_t last);
  void SetAttributeMerge(bool on);
  void SetAttributeMergeThreshold(int32_t threshold);
  int32_t GetAttributeMergeThreshold() const { return mMergeThreshold; }

  // ---- Notification --------------------------------------------------------------------
  void BeginKeyModify();
  void EndKeyModify();
  int32_t GetModifyDepth() const { return mDepth; }
  void NotifyChange(uint32_t flags, int32_t index);
  bool AddChangeCallback(CurveChangeCallback callback, void* userData);
  bool RemoveChangeCallback(CurveChangeCallback callback, void* userData);
  void SetImmediateNotify(bool on);
  bool IsImmediateNotify() const { return (mFlags & kFlagImmediate) != 0; }
  void ClearChangeInfo();
  const CurveChangeInfo& GetChangeInfo() const { return mChange; }
  uint32_t GetChangeCounter() const { return mChangeCounter; }
  uint16_t GetDataChangeCounter() const { return uint16_t(mChangeCounter & 0xFFFF); }
  void AddToChangeCounter(uint32_t amount) {
    mChangeCounter += amount;
    MarkEdited();
  }
  // The curve edit count at this engine's last change (or its making): copies of its keys made
  // at a later count are still exact.
  uint64_t GetEditStamp() const { return mEditStamp; }

  // ---- Selection and display -----------------------------------------------------------
  int32_t GetSelectedKeyCount() const;
  void SelectAllKeys();
  void UnselectAllKeys();
  void ClearShowTangentFlags();

  // ---- Copies --------------------------------------------------------------------------
  void CopyFrom(const AnimCurveCore& other, bool withKeys);
  // A new core (caller frees it with DestroyCurveCore); the whole span copies the keys.
  AnimCurveCore* Clone(ZnxTime start, ZnxTime stop) const;

  // ---- Evaluation ----------------------------------------------------------------------
  double KeyFind(ZnxTime time, int32_t* hint = nullptr);
  double MapTime(ZnxTime time, int32_t* hint = nullptr);
  float EvaluateIndex(double index);
  float Evaluate(ZnxTime time, int32_t* hint = nullptr);
  float EvaluateCached(ZnxTime time, int32_t* hint = nullptr);
  // Every change that can alter a value clears the one-entry cache, so it also marks the edit.
  void ClearCache() {
    mCacheTicks = kInfiniteTicks;
    MarkEdited();
  }
  void SetCache(ZnxTime time, double value);
  bool HasCache() const { return mCacheTicks != kInfiniteTicks; }
  double GetCacheValue() const { return mCacheValue; }
  ZnxTime GetCacheTime() const;
  float EvaluateLeftDerivative(ZnxTime time, int32_t* hint = nullptr);
  float EvaluateRightDerivative(ZnxTime time, int32_t* hint = nullptr);
  int32_t FindExtremumTimes(int32_t index, ZnxTime times[2]);
  int32_t FindExtremumValues(int32_t index, float values[2]);
  int32_t FindExtrema(int32_t index, ZnxTime times[2], float values[2]);
  void GetKeySpacing(ZnxTime& shortest, ZnxTime& longest, ZnxTime& average) const;
  int32_t ClassifyKeys(ZnxTime* firstTime = nullptr, ZnxTime* firstInterval = nullptr) const;
  bool HasZeroAutoKey() const;
  bool KeyHasZeroAuto(int32_t index) const;
  int32_t GetExtendedKeyCount() const;
  // Region: 0 before everything, 1 pre periods, 2 the keys, 3 post periods, 4 after all.
  int32_t MapExtendedKeyIndex(int32_t index, int32_t* region) const;

  // Copies the keys, with each segment's interpolation and control values, for evaluation
  // inside the key range (see curve_playback.h), into out[0, GetKeyCount()).
  void CopyKeysForPlayback(CurvePlaybackKey* out) const;

  // ---- Tangents ------------------------------------------------------------------------
  float KeyGetLeftDerivative(int32_t a) const;
  float KeyGetRightDerivative(int32_t a) const;
  float KeyGetLeftAuto(int32_t a, bool applyClamp) const;
  float KeyGetRightAuto(int32_t a, bool applyClamp) const;
  void KeySetLeftDerivative(int32_t a, float derivative);
  void KeySetRightDerivative(int32_t a, float derivative);
  void KeySetLeftAuto(int32_t a, float value);
  void KeySetRightAuto(int32_t a, float value);
  ZnxAnimCurveTangentInfo KeyGetLeftTangentInfo(int32_t a) const;
  ZnxAnimCurveTangentInfo KeyGetRightTangentInfo(int32_t a) const;
  void KeySetLeftTangentInfo(int32_t a, const ZnxAnimCurveTangentInfo& info, bool force);
  void KeySetRightTangentInfo(int32_t a, const ZnxAnimCurveTangentInfo& info, bool force);
  void KeyIncLeftDerivative(int32_t a, float amount);
  void KeyIncRightDerivative(int32_t a, float amount);
  void KeyScaleDerivatives(int32_t a, float factor);
  void KeyScaleTangent(int32_t a, float factor);
  void KeyScaleTangentAll(bool selectedOnly, float factor);
  float KeyGetLeftBezierTangent(int32_t a) const;
  float KeyGetRightBezierTangent(int32_t a) const;
  void KeySetLeftBezierTangent(int32_t a, float handle);
  void KeySetRightBezierTangent(int32_t a, float handle);

  bool KeyIsLeftTangentWeighted(int32_t a) const;
  bool KeyIsRightTangentWeighted(int32_t a) const;
  void KeySetLeftTangentWeighted(int32_t a, bool on);
  void KeySetRightTangentWeighted(int32_t a, bool on);
  float KeyGetLeftWeight(int32_t a) const;
  float KeyGetRightWeight(int32_t a) const;
  void KeySetLeftWeight(int32_t a, float weight, bool adjustSlope);
  void KeySetRightWeight(int32_t a, float weight, bool adjustSlope);
  bool KeyIsLeftTangentVelocity(int32_t a) const;
  bool KeyIsRightTangentVelocity(int32_t a) const;
  void KeySetLeftTangentVelocityMode(int32_t a, bool on);
  void KeySetRightTangentVelocityMode(int32_t a, bool on);
  float KeyGetLeftVelocity(int32_t a) const;
  float KeyGetRightVelocity(int32_t a) const;
  void KeySetLeftVelocity(int32_t a, float velocity);
  void KeySetRightVelocity(int32_t a, float velocity);

  void KeySetDataColumn(int32_t a, int32_t column, float value);
  void KeySetDataFloat(int32_t a, int32_t column, float value);
  void KeySetTangentMode(int32_t a, uint32_t mode, bool keepExact);
  void KeySetWeightedFlags(int32_t a, uint32_t bits, uint32_t mask);
  void KeySetVelocityFlags(int32_t a, uint32_t bits, uint32_t mask);
  void KeySetShowFlags(int32_t a, uint32_t bits);
  // Both refuse (false, nothing changed) a time that would break the strict key order.
  bool KeySetFull(int32_t a, ZnxTime time, float value, uint32_t interpolation,
                  uint32_t tangentMode, float data0, float data1, uint32_t weightedBits,
                  float rightWeight, float nextLeftWeight, float rightVelocity,
                  float nextLeftVelocity);
  bool KeySetTCB(int32_t a, ZnxTime time, float value, float tension, float continuity,
                 float bias);
  void KeySetInterpolationAll(bool selectedOnly, uint32_t interpolation);
  void KeySetTangentModeAll(bool selectedOnly, uint32_t tangentMode);

  void KeyNeighbourSlopes(int32_t a, float& left, float& right) const;
  float KeyLeftDerivativeFromAuto(int32_t a, float autoValue) const;
  float KeyRightDerivativeFromAuto(int32_t a, float autoValue) const;
  float KeyLeftAutoFromDerivative(int32_t a, float derivative) const;
  float KeyRightAutoFromDerivative(int32_t a, float derivative) const;
  void GetClampFlatness(int32_t a, bool& leftFlat, bool& rightFlat) const;
  float KeyClampProgressiveDerivative(int32_t a) const;
  void KeyTcbFromDerivatives(float& tension, float& continuity, float& bias, float left,
                             float right, int32_t a) const;

  static bool GetTcbLeftFromRight();
  static void SetTcbLeftFromRight(bool on);

  // ---- Key editing ---------------------------------------------------------------------
  bool KeySet(int32_t index, const CurveKeyRecord& record);
  bool KeySetFromCurve(int32_t index, const AnimCurveCore& other, int32_t otherIndex);
  int32_t KeyAdd(ZnxTime time, const CurveKeyRecord& record, int32_t* indexOut = nullptr);
  int32_t KeyAddFromCurve(ZnxTime time, const AnimCurveCore& other, int32_t otherIndex,
                          int32_t* indexOut = nullptr);
  int32_t KeyAddAuto(ZnxTime time, int32_t* indexOut = nullptr);
  // Both refuse (-1) a time that is not after the last key's.
  int32_t KeyAppendFromCurve(ZnxTime time, const AnimCurveCore& other, int32_t otherIndex);
  int32_t KeyAppendFast(ZnxTime time, float value);
  int32_t KeyInsert(ZnxTime time, int32_t* indexOut = nullptr);
  bool KeyInsertAtCache(int32_t* indexOut, uint32_t interpolation, uint32_t tangentMode,
                        uint32_t insertMode, bool resetExisting, ZnxTime time,
                        double tolerance);
  int32_t KeyMove(int32_t index, ZnxTime time);
  // Refuses (false) a time that would break the strict key order.
  bool KeySetTime(int32_t index, ZnxTime time);
  void KeySetValue(int32_t index, float value);
  bool KeyRemove(int32_t index);
  bool KeyRemoveRange(int32_t first, int32_t last);
  bool KeyRemoveInSpan(ZnxTime start, ZnxTime stop, bool inclusive);

  bool KeyOffset(bool selectedOnly, ZnxTime timeOffset, float valueOffset);
  bool KeySetValueAll(bool selectedOnly, float value);
  bool KeyScaleValue(bool selectedOnly, float factor);
  bool KeyScaleValueAndTangent(bool selectedOnly, float factor);
  void FindKeysInValueRange(ZnxArray<int32_t>& out, int32_t first, int32_t last, float low,
                            float high) const;

  void ReplaceSpan(const AnimCurveCore& other, ZnxTime start, ZnxTime stop, bool keepSpan,
                   bool fillWhenEmpty, ZnxTime timeOffset);
  void ReplaceSpanBlended(const AnimCurveCore& other, ZnxTime start, ZnxTime stop,
                          float startFactor, float endFactor, bool keepSpan, bool fillWhenEmpty,
                          ZnxTime timeOffset);
  void ReplaceSpanOffset(const AnimCurveCore& other, ZnxTime start, ZnxTime stop,
                         float valueOffset, float offsetAfter, bool mirror, bool mirrorAfter,
                         bool keepSpan, bool fillWhenEmpty, ZnxTime timeOffset);
  void AppendCurve(const AnimCurveCore& other, ZnxTime time,
                   const ZnxAnimCurveTangentInfo& info);
  void MergeCurveAt(const AnimCurveCore& other, ZnxTime time, float derivative, float weight,
                    bool weighted);

 private:
  friend struct AnimCurveCoreStorage;

  void MarkEdited() { mEditStamp = CurveAdvanceEditEpoch(); }
  // Files below key version 4000 stored tangents in older conventions.
  void ConvertOldTangents();

  enum : uint32_t {
    kFlagImmediate = 0x1,
    kFlagMerge = 0x2,
    kFlagLockA = 0x4,
    kFlagLockB = 0x8,
  };
  struct SpanEdit;
  struct CubicSegment;

  CurveKey& Key(int32_t i) { return mBlocks[i / kKeysPerBlock][i % kKeysPerBlock]; }
  const CurveKey& Key(int32_t i) const { return mBlocks[i / kKeysPerBlock][i % kKeysPerBlock]; }
  int64_t Ticks(int32_t i) const { return Key(i).ticks; }
  float Value(int32_t i) const { return Key(i).value; }
  uint32_t Flags(int32_t i) const {
    const CurveKeyAttributes* a = Key(i).attributes;
    return a ? a->flags : 0;
  }
  const CurveKeyAttributes& Attr(int32_t i) const;
  CurveKeyAttributes& PrivateAttr(int32_t i);
  bool HasRoomFor(int32_t index) const;
  bool TimeFitsAt(int32_t index, int64_t ticks) const;

  static void ShareRecordOf(CurveKey& key, const CurveKey& source);
  bool ScaleValues(bool selectedOnly, float factor, bool withTangents);
  void FireCallbacks();
  void ResetChangeInfo();
  void ChangeFlagsOfAllKeys(uint32_t clearBits, uint32_t setBits, bool selectedOnly);
  void FreeStorage();

  // Evaluation internals.
  void GetCubicSegment(int32_t lo, double u, CubicSegment& seg, bool useWeights = true) const;
  float EvaluateSegment(int32_t lo, double u);
  float SegmentDerivative(int32_t lo, double u);
  float DerivativeAt(ZnxTime time, int32_t* hint, bool left);
  int32_t InsertionIndex(int64_t ticks, int32_t* hint, bool& exists);
  void ShiftUp(int32_t index);
  void ShiftDown(int32_t index);
  float SlopeBetween(int32_t a, int32_t b) const;
  float TcbIncoming(int32_t a, float t, float c, float b) const;
  float TcbOutgoing(int32_t a, float t, float c, float b) const;
  float AutoRuleLeft(int32_t a, float autoValue, uint32_t bits) const;
  void SetAttrWord(int32_t a, int32_t column, float value);
  void SetSideWeight(int32_t k, bool right, float weight, bool adjustSlope);
  void SetFlagsUnder(int32_t a, uint32_t bits, uint32_t mask, uint32_t notifyFlags);
  void ReplaceSpanImpl(const AnimCurveCore& other, ZnxTime start, ZnxTime stop, bool keepSpan,
                       bool fillWhenEmpty, ZnxTime timeOffset, const SpanEdit& edit);

  float mColor[3] = {1.0f, 1.0f, 1.0f};
  float mDefaultValue = 0.0f;
  uint32_t mChangeCounter = 0;
  uint32_t mFlags = kFlagImmediate | kFlagMerge;
  int32_t mMergeThreshold = 16;
  int32_t mDepth = 0;
  CurveKey** mBlocks = nullptr;
  int32_t mKeyCount = 0;
  int32_t mKeyCapacity = 0;
  int32_t mLastBlock = -1;
  int32_t mPreMode = CurveExtrapolation::kConstant;
  int32_t mPreCount = 0;
  int32_t mPostMode = CurveExtrapolation::kConstant;
  int32_t mPostCount = 0;
  int32_t mTag = 0;
  int32_t mSearchHint = 0;
  int64_t mCacheTicks = kInfiniteTicks;
  float mCacheValue = 0.0f;
  CurveChangeInfo mChange;
  bool mWholeCurveChanged = false;
  uint64_t mEditStamp = 0;
  ZnxArray<CurveChangeCallback> mCallbacks;
  ZnxArray<void*> mCallbackData;
};

// Allocates and constructs a core on the SDK allocator; DestroyCurveCore undoes it.
AnimCurveCore* CreateCurveCore();
void DestroyCurveCore(AnimCurveCore* core);
