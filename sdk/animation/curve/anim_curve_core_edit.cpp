// Key editing of the key-frame curve core: adding, replacing, inserting with the shape kept,
// appending, moving, removing, bulk offsets and scales.
//
// Every operation keeps the key times strictly increasing. The few that could break the
// order if taken literally (appending at an equal time, writing a time in place) refuse
// instead.

#include <cmath>
#include <cstring>

#include "sdk/animation/curve/anim_curve_core.h"
#include "sdk/animation/curve/curve_core_pools.h"
#include "sdk/animation/curve/curve_time_math.h"

using namespace CurveKeyFlag;


bool AnimCurveCore::TimeFitsAt(int32_t index, int64_t ticks) const {
  if (index > 0 && index <= mKeyCount && !(Ticks(index - 1) < ticks)) return false;
  if (index < mKeyCount - 1 && !(ticks < Ticks(index + 1))) return false;
  return true;
}

// Keys index..count-1 move up one slot; the slot for the new last key must exist.
void AnimCurveCore::ShiftUp(int32_t index) {
  const int32_t last = mKeyCount;  // destination of the current last key
  const int32_t bi = index / kKeysPerBlock, si = index % kKeysPerBlock;
  const int32_t lb = last / kKeysPerBlock;
  for (int32_t b = lb; b > bi; --b) {
    int32_t hi = b == lb ? last % kKeysPerBlock : kKeysPerBlock - 1;
    std::memmove(&mBlocks[b][1], &mBlocks[b][0], sizeof(CurveKey) * size_t(hi));
    mBlocks[b][0] = mBlocks[b - 1][kKeysPerBlock - 1];
  }
  int32_t hi = bi == lb ? last % kKeysPerBlock : kKeysPerBlock - 1;
  if (hi > si) std::memmove(&mBlocks[bi][si + 1], &mBlocks[bi][si], sizeof(CurveKey) * size_t(hi - si));
}

// Keys index+1..count-1 move down one slot; the old last slot is zeroed.
void AnimCurveCore::ShiftDown(int32_t index) {
  const int32_t last = mKeyCount - 1;
  const int32_t bi = index / kKeysPerBlock, si = index % kKeysPerBlock;
  const int32_t lb = last / kKeysPerBlock;
  if (bi == lb) {
    std::memmove(&mBlocks[bi][si], &mBlocks[bi][si + 1], sizeof(CurveKey) * size_t(last % kKeysPerBlock - si));
  } else {
    std::memmove(&mBlocks[bi][si], &mBlocks[bi][si + 1], sizeof(CurveKey) * size_t(kKeysPerBlock - 1 - si));
    mBlocks[bi][kKeysPerBlock - 1] = mBlocks[bi + 1][0];
    for (int32_t b = bi + 1; b <= lb; ++b) {
      if (b < lb) {
        std::memmove(&mBlocks[b][0], &mBlocks[b][1], sizeof(CurveKey) * size_t(kKeysPerBlock - 1));
        mBlocks[b][kKeysPerBlock - 1] = mBlocks[b + 1][0];
      } else {
        std::memmove(&mBlocks[b][0], &mBlocks[b][1], sizeof(CurveKey) * size_t(last % kKeysPerBlock));
      }
    }
  }
  std::memset(&Key(last), 0, sizeof(CurveKey));
}

// Where a key at this time goes; exists tells whether a key already has that time. The
// search result is checked against the exact times, so rounding of the fractional index
// never picks a neighbour.
int32_t AnimCurveCore::InsertionIndex(int64_t ticks, int32_t* hint, bool& exists) {
  int32_t n = mKeyCount;
  exists = false;
  if (n == 0) return 0;
  double x = KeyFind(CurveTimeOf(ticks), hint);
  int32_t i = x < 0.0 ? 0 : int32_t(std::ceil(x));
  if (i > n) i = n;
  while (i < n && Ticks(i) < ticks) ++i;
  while (i > 0 && Ticks(i - 1) >= ticks) --i;
  exists = i < n && Ticks(i) == ticks;
  return i;
}

// Points the key at the source key's record (the default record when it has none); a
// record the key held before is released.
void AnimCurveCore::ShareRecordOf(CurveKey& key, const CurveKey& source) {
  CurveKeyAttributes* shared = source.attributes ? source.attributes : CurveCorePools::DefaultAttributes();
  if (key.attributes == shared) return;
  CurveCorePools::AddRef(shared);
  CurveCorePools::ReleaseAttributes(key.attributes);
  key.attributes = shared;
}

// ---- Single keys -----------------------------------------------------------------------

bool AnimCurveCore::KeySet(int32_t index, const CurveKeyRecord& record) {
  ClearCache();
  int64_t t = CurveTicks(record.time);
  // An index past the count would leave keys without a time in between.
  if (index < 0 || index > mKeyCount || !TimeFitsAt(index, t) || !HasRoomFor(index)) {
    return false;
  }
  BeginKeyModify();
  bool existed = index < mKeyCount;
  Key(index).ticks = t;
  Key(index).value = record.value;
  KeySetAttributes(index, record.Attributes());
  if (existed) NotifyChange(CurveChange::kTime | CurveChange::kValue, index);
  EndKeyModify();
  return true;
}

bool AnimCurveCore::KeySetFromCurve(int32_t index, const AnimCurveCore& other, int32_t otherIndex) {
  ClearCache();
  if (otherIndex < 0 || otherIndex >= other.mKeyCount) return false;
  const CurveKey src = other.Key(otherIndex);  // a copy: the other core may be this one
  if (index < 0 || index > mKeyCount || !TimeFitsAt(index, src.ticks) || !HasRoomFor(index)) {
    return false;
  }
  CurveKey& key = Key(index);
  key.ticks = src.ticks;
  key.value = src.value;
  if (index < mKeyCount) {
    ShareRecordOf(key, src);
    NotifyChange(CurveChange::kReplaced, index);
  } else {
    key.attributes = nullptr;
    ShareRecordOf(key, src);
    ++mKeyCount;
    NotifyChange(CurveChange::kAdded, index);
  }
  return true;
}

int32_t AnimCurveCore::KeyAdd(ZnxTime time, const CurveKeyRecord& record, int32_t* indexOut) {
  if (mKeyCount >= kMaxKeyCount || !ReserveKeyBlocks(mKeyCount + 1)) return -1;
  ClearCache();
  int64_t t = CurveTicks(time);
  bool exists;
  int32_t i = InsertionIndex(t, indexOut, exists);
  BeginKeyModify();
  if (exists) {
    CurveKeyRecord r = record;
    r.time = time;
    KeySet(i, r);
  } else {
    ShiftUp(i);
    ++mKeyCount;
    CurveKey& key = Key(i);
    key.ticks = t;
    key.value = record.value;
    key.attributes = nullptr;
    KeySetAttributes(i, record.Attributes());
    NotifyChange(CurveChange::kAdded, i);
  }
  EndKeyModify();
  if (indexOut) *indexOut = i;
  return i;
}

int32_t AnimCurveCore::KeyAddFromCurve(ZnxTime time, const AnimCurveCore& other,
                                       int32_t otherIndex, int32_t* indexOut) {
  if (otherIndex < 0 || otherIndex >= other.mKeyCount) return -1;
  if (mKeyCount >= kMaxKeyCount || !ReserveKeyBlocks(mKeyCount + 1)) return -1;
  ClearCache();
  int64_t t = CurveTicks(time);
  const CurveKey src = other.Key(otherIndex);  // a copy: the other core may be this one
  bool exists;
  int32_t i = InsertionIndex(t, indexOut, exists);
  BeginKeyModify();
  if (exists) {
    CurveKey& key = Key(i);
    key.value = src.value;
    ShareRecordOf(key, src);
    NotifyChange(CurveChange::kReplaced, i);
  } else {
    ShiftUp(i);
    ++mKeyCount;
    CurveKey& key = Key(i);
    key.ticks = t;
    key.value = src.value;
    key.attributes = nullptr;
    ShareRecordOf(key, src);
    NotifyChange(CurveChange::kAdded, i);
  }
  EndKeyModify();
  if (indexOut) *indexOut = i;
  return i;
}

int32_t AnimCurveCore::KeyAddAuto(ZnxTime time, int32_t* indexOut) {
  CurveKeyRecord r;
  r.time = time;
  r.value = Evaluate(time);
  r.SetAttributes(CurveKeyAttributes::DefaultValues());
  return KeyAdd(time, r, indexOut);
}

int32_t AnimCurveCore::KeyAppendFromCurve(ZnxTime time, const AnimCurveCore& other,
                                          int32_t otherIndex) {
  int64_t t = CurveTicks(time);
  if (otherIndex < 0 || otherIndex >= other.mKeyCount) return -1;
  // An equal time would give two keys one instant: refused like an earlier one.
  if (mKeyCount > 0 && !(t > Ticks(mKeyCount - 1))) return -1;
  if (mKeyCount >= kMaxKeyCount || !ReserveKeyBlocks(mKeyCount + 1)) return -1;
  const CurveKey src = other.Key(otherIndex);  // a copy: the other core may be this one
  int32_t i = mKeyCount;
  CurveKey& key = Key(i);
  key.ticks = t;
  key.value = src.value;
  key.attributes = nullptr;
  ShareRecordOf(key, src);
  ++mKeyCount;
  ClearCache();
  NotifyChange(CurveChange::kAdded, i);
  return i;
}

int32_t AnimCurveCore::KeyAppendFast(ZnxTime time, float value) {
  int64_t t = CurveTicks(time);
  if (mKeyCount > 0 && !(t > Ticks(mKeyCount - 1))) return -1;
  if (mKeyCount >= kMaxKeyCount) return -1;
  // Only a key past the last block needs the table and blocks to grow.
  const bool inBlocks = mBlocks && mKeyCount < (mLastBlock + 1) * kKeysPerBlock;
  if (!inBlocks && !ReserveKeyBlocks(mKeyCount + 1)) return -1;
  int32_t i = mKeyCount;
  CurveKey& key = Key(i);
  key.ticks = t;
  key.value = value;
  key.attributes = CurveCorePools::DefaultAttributes();
  CurveCorePools::AddRef(key.attributes);
  ++mKeyCount;
  // ClearCache and AddToChangeCounter in one: an importer appends keys by the million, and
  // each edit stamp is a step of the process-wide count.
  mCacheTicks = kInfiniteTicks;
  mChangeCounter += 1;
  MarkEdited();
  return i;
}

bool AnimCurveCore::KeySetTime(int32_t index, ZnxTime time) {
  int64_t t = CurveTicks(time);
  if (index < 0 || index >= mKeyCount || !TimeFitsAt(index, t)) return false;
  Key(index).ticks = t;
  ClearCache();
  NotifyChange(CurveChange::kTime, index);
  return true;
}

void AnimCurveCore::KeySetValue(int32_t index, float value) {
  if (index < 0 || index >= mKeyCount) return;
  Key(index).value = value;
  ClearCache();
  NotifyChange(CurveChange::kValue, index);
}

bool AnimCurveCore::KeyRemove(int32_t index) {
  if (index < 0 || index >= mKeyCount) return false;
  BeginKeyModify();
  if (mKeyCount == 1) {
    mDefaultValue = Value(0);
    NotifyChange(CurveChange::kDefaultValue, -1);
  }
  bool hasNext = index + 1 < mKeyCount;
  ZnxAnimCurveTangentInfo next;
  if (hasNext) next = KeyGetLeftTangentInfo(index + 1);
  CurveKeyAttributes* removed = Key(index).attributes;
  ShiftDown(index);
  --mKeyCount;
  CurveCorePools::ReleaseAttributes(removed);
  ClearCache();
  if (hasNext) KeySetLeftTangentInfo(index, next, false);
  NotifyChange(CurveChange::kRemoved, index);
  EndKeyModify();
  return true;
}

bool AnimCurveCore::KeyRemoveRange(int32_t first, int32_t last) {
  if (mKeyCount == 0) return false;
  ClearCache();
  float firstValue = Value(0);
  if (first < 0) first = 0;
  if (last > mKeyCount - 1) last = mKeyCount - 1;
  BeginKeyModify();
  if (first == last) {
    KeyRemove(first);
  } else if (first == 0 && last == mKeyCount - 1) {
    KeyClear();
  } else if (first < last) {
    ZnxAnimCurveTangentInfo next;
    if (last + 1 < mKeyCount) next = KeyGetLeftTangentInfo(last + 1);
    for (int32_t i = first; i <= last; ++i) CurveCorePools::ReleaseAttributes(Key(i).attributes);
    int32_t gap = last - first + 1;
    for (int32_t i = first; i + gap < mKeyCount; ++i) Key(i) = Key(i + gap);
    for (int32_t i = mKeyCount - gap; i < mKeyCount; ++i) std::memset(&Key(i), 0, sizeof(CurveKey));
    mKeyCount -= gap;
    if (first < mKeyCount) KeySetLeftTangentInfo(first, next, false);
    NotifyChange(CurveChange::kRemoved, first);
    NotifyChange(CurveChange::kRemoved, last);
  }
  if (mKeyCount == 0) {
    mDefaultValue = firstValue;
    NotifyChange(CurveChange::kDefaultValue, -1);
  }
  EndKeyModify();
  return true;
}

bool AnimCurveCore::KeyRemoveInSpan(ZnxTime start, ZnxTime stop, bool inclusive) {
  int32_t n = mKeyCount;
  if (n == 0) return false;
  int64_t ts = CurveTicks(start), te = CurveTicks(stop);
  bool onKey;
  int32_t i1 = InsertionIndex(ts, nullptr, onKey);
  if (onKey && !inclusive) ++i1;
  int32_t hint = n - 1;
  int32_t i2 = InsertionIndex(te, &hint, onKey);
  // i2 is the first key at or after the stop; the range ends before it unless it is on it.
  if (!(onKey && inclusive)) --i2;
  if (i1 > i2) return true;
  return KeyRemoveRange(i1, i2);
}

// ---- Moving keys ------------------------------------------------------------------------

int32_t AnimCurveCore::KeyMove(int32_t index, ZnxTime time) {
  if (index < 0 || index >= mKeyCount) return index;
  int64_t t = CurveTicks(time);
  int64_t old = Ticks(index);
  if (t == old) return index;
  int64_t spacing = CurveTicks(GetMinimumKeySpacing());
  // True when b does not lie at least the minimum spacing after a.
  auto tooClose = [&](int64_t a, int64_t b) {
    return b <= a || CurveTickDistance(b, a) < uint64_t(spacing);
  };
  bool collides = false;
  if (t < old && index > 0) collides = tooClose(Ticks(index - 1), t);
  if (t > old && index < mKeyCount - 1) collides = tooClose(t, Ticks(index + 1));
  BeginKeyModify();
  int32_t result = index;
  if (!collides) {
    Key(index).ticks = t;
    ClearCache();
    NotifyChange(CurveChange::kTime, index);
  } else {
    // Push the time past keys lying exactly there (other than the moved key itself).
    for (;;) {
      bool exact = false;
      int32_t i = InsertionIndex(t, nullptr, exact);
      if (!exact || i == index) break;
      int64_t next = CurveAddTicks(t, spacing);
      if (next == t) break;
      t = next;
    }
    bool exact = false;
    int32_t at = InsertionIndex(t, nullptr, exact);
    if (exact && at != index) {  // no free instant left at the end of time
      EndKeyModify();
      return index;
    }
    CurveKeyRecord record = GetKey(index);
    ZnxAnimCurveTangentInfo movedLeft = KeyGetLeftTangentInfo(index);
    bool hasOldNext = index + 1 < mKeyCount;
    int64_t oldNextTicks = hasOldNext ? Ticks(index + 1) : 0;
    ZnxAnimCurveTangentInfo oldNextLeft;
    if (hasOldNext) oldNextLeft = KeyGetLeftTangentInfo(index + 1);
    KeyRemove(index);
    bool newNextExists;
    int32_t newNext = InsertionIndex(t, nullptr, newNextExists);
    bool hasNewNext = newNext < mKeyCount;
    ZnxAnimCurveTangentInfo newNextLeft;
    if (hasNewNext) newNextLeft = KeyGetLeftTangentInfo(newNext);
    record.time = CurveTimeOf(t);
    result = KeyAdd(record.time, record);
    KeySetLeftTangentInfo(result, movedLeft, false);
    if (hasOldNext) {
      bool e;
      int32_t j = InsertionIndex(oldNextTicks, nullptr, e);
      if (e) KeySetLeftTangentInfo(j, oldNextLeft, false);
    }
    if (hasNewNext && result + 1 < mKeyCount) KeySetLeftTangentInfo(result + 1, newNextLeft, false);
  }
  EndKeyModify();
  return result;
}

// ---- All keys --------------------------------------------------------------------------

bool AnimCurveCore::KeyOffset(bool selectedOnly, ZnxTime timeOffset, float valueOffset) {
  BeginKeyModify();
  ClearCache();
  int64_t dt = CurveTicks(timeOffset);
  int32_t n = mKeyCount;
  if (n == 0) {
    if (!selectedOnly) {
      mDefaultValue += valueOffset;
      NotifyChange(CurveChange::kDefaultValue, -1);
    }
    EndKeyModify();
    return true;
  }
  if (!selectedOnly) {
    // A shift that would run a key past either end of time keeps the times.
    int64_t probe;
    bool overflow = __builtin_add_overflow(Ticks(0), dt, &probe) ||
                    __builtin_add_overflow(Ticks(n - 1), dt, &probe);
    for (int32_t step = 0; step < n; ++step) {
      int32_t i = dt >= 1 ? n - 1 - step : step;
      if (!overflow) {
        Key(i).ticks += dt;
        NotifyChange(CurveChange::kTime, i);
      }
      Key(i).value += valueOffset;
      NotifyChange(CurveChange::kValue, i);
    }
  } else if (dt >= 1) {
    for (int32_t i = n - 1; i >= 0; --i) {
      if (!(Flags(i) & kSelected)) continue;
      int32_t j = KeyMove(i, CurveTimeOf(CurveAddTicks(Ticks(i), dt)));
      KeySetValue(j, Value(j) + valueOffset);
    }
  } else {
    for (int32_t i = 0; i < mKeyCount; ++i) {
      if (!(Flags(i) & kSelected)) continue;
      int32_t j = KeyMove(i, CurveTimeOf(CurveAddTicks(Ticks(i), dt)));
      KeySetValue(j, Value(j) + valueOffset);
    }
  }
  EndKeyModify();
  return true;
}

bool AnimCurveCore::KeySetValueAll(bool selectedOnly, float value) {
  BeginKeyModify();
  ClearCache();
  if (mKeyCount == 0 && !selectedOnly) {
    mDefaultValue = value;
    NotifyChange(CurveChange::kDefaultValue, -1);
  }
  for (int32_t i = 0; i < mKeyCount; ++i) {
    if (selectedOnly && !(Flags(i) & kSelected)) continue;
    KeySetValue(i, value);
  }
  EndKeyModify();
  return true;
}

bool AnimCurveCore::ScaleValues(bool selectedOnly, float factor, bool withTangents) {
  BeginKeyModify();
  ClearCache();
  if (!selectedOnly) {
    mDefaultValue *= factor;
    NotifyChange(CurveChange::kDefaultValue, -1);
  }
  for (int32_t i = 0; i < mKeyCount; ++i) {
    if (selectedOnly && !(Flags(i) & kSelected)) continue;
    KeySetValue(i, Value(i) * factor);
    if (withTangents) KeyScaleTangent(i, factor);
  }
  EndKeyModify();
  return true;
}

bool AnimCurveCore::KeyScaleValue(bool selectedOnly, float factor) {
  return ScaleValues(selectedOnly, factor, false);
}

bool AnimCurveCore::KeyScaleValueAndTangent(bool selectedOnly, float factor) {
  return ScaleValues(selectedOnly, factor, true);
}

void AnimCurveCore::FindKeysInValueRange(ZnxArray<int32_t>& out, int32_t first, int32_t last,
                                         float low, float high) const {
  int32_t from = first > 0 ? first : 0;
  int32_t to = last < mKeyCount - 1 ? last : mKeyCount - 1;
  for (int32_t i = from; i <= to; ++i) {
    if (low <= Value(i) && Value(i) <= high) out.Add(i);
  }
}
