/*
 * Implements the storage, attribute-record sharing, change notification, selection and copy
 * operations of a key-frame curve core. Keys sit in fixed-size pooled blocks reached through a
 * block table, where mKeyCapacity counts the slots the table can address and mLastBlock is the
 * highest allocated block. Keys share reference-counted attribute records: a shared record is
 * copied before it is changed, and equal neighbours are merged back onto one record. Each edit
 * reports through NotifyChange, which fires callbacks at once in immediate mode, or accumulates
 * flags and an index range until the outermost EndKeyModify closes a bracket. ClearCache both
 * drops the one-entry evaluation cache and stamps the edit epoch.
 */
#include "sdk/animation/curve/anim_curve_core.h"

#include <atomic>
#include <cstring>
#include <new>

#include "sdk/animation/curve/curve_core_pools.h"
#include "sdk/animation/curve/curve_time_math.h"
#include "sdk/foundation/znx_alloc.h"

// With the 24-byte key layout given in the header, 42 keys take 1008 bytes of a block.
static_assert(sizeof(CurveKey) * AnimCurveCore::kKeysPerBlock <= CurveCorePools::kBlockSize,
              "a key block must hold 42 keys");

namespace {

// Set by every core's construction, to the same value, on any thread.
std::atomic<int64_t> gMinimumKeySpacing{0};

size_t TableBytes(int32_t entries) { return size_t(entries) * sizeof(CurveKey*); }

// Rounds the count up to whole table units of kKeysPerTableUnit keys, then returns table entries
// at kTableUnit per unit. For example, 1345 keys give 2 units, so 64 entries, which is room for
// 2688 keys; a count of 0 gives 0.
int32_t TableEntriesFor(int32_t count) {
  int32_t units = count / AnimCurveCore::kKeysPerTableUnit +
                  (count % AnimCurveCore::kKeysPerTableUnit ? 1 : 0);
  return units * AnimCurveCore::kTableUnit;
}

}  // namespace

AnimCurveCore* CreateCurveCore() { return ZnxNew<AnimCurveCore>(); }

void DestroyCurveCore(AnimCurveCore* core) { ZnxDelete(core); }

AnimCurveCore::AnimCurveCore() {
  CurveCorePools::CoreCreated();
  // A new engine may take the address of a destroyed one that playback copies still name.
  MarkEdited();
  gMinimumKeySpacing.store(CurveSecondsToTicks(1e-5), std::memory_order_relaxed);
}

// KeyClear first releases every record and reports the removal. Forcing immediate mode then makes
// the kDestroyed note, and anything still pending from an open bracket, reach the callbacks before
// they are cleared.
AnimCurveCore::~AnimCurveCore() {
  KeyClear();
  mFlags |= kFlagImmediate;
  NotifyChange(CurveChange::kDestroyed, -1);
  mCallbacks.Clear();
  mCallbackData.Clear();
  CurveCorePools::CoreDestroyed();
}

// Reads 0 ticks until some core has been constructed.
ZnxTime AnimCurveCore::GetMinimumKeySpacing() {
  return CurveTimeOf(gMinimumKeySpacing.load(std::memory_order_relaxed));
}

// A null pointer is ignored; no change is notified.
void AnimCurveCore::SetColor(const float* rgb) {
  if (!rgb) return;
  mColor[0] = rgb[0];
  mColor[1] = rgb[1];
  mColor[2] = rgb[2];
}

void AnimCurveCore::SetDefaultValue(float value) {
  mDefaultValue = value;
  NotifyChange(CurveChange::kDefaultValue, -1);
}

// There is no bounds check, so the index must be below the key count. A key without a record
// leaves the record's own attribute defaults in place.
CurveKeyRecord AnimCurveCore::GetKey(int32_t index) const {
  CurveKeyRecord r;
  const CurveKey& k = Key(index);
  r.time = CurveTimeOf(k.ticks);
  r.value = k.value;
  if (k.attributes) r.SetAttributes(*k.attributes);
  return r;
}

ZnxTime AnimCurveCore::GetKeyTime(int32_t index) const { return CurveTimeOf(Key(index).ticks); }

uint32_t AnimCurveCore::GetKeyFlags(int32_t index) const { return Flags(index); }

// A key without a record reads as the shared default record.
const CurveKeyAttributes& AnimCurveCore::Attr(int32_t i) const {
  const CurveKeyAttributes* a = Key(i).attributes;
  return a ? *a : *CurveCorePools::DefaultAttributes();
}

// Writes through the returned reference reach this key only, because a shared record is copied
// first.
CurveKeyAttributes& AnimCurveCore::PrivateAttr(int32_t i) {
  MakeAttributesPrivate(i);
  return *Key(i).attributes;
}

// Values outside the key range depend on extrapolation, so each of these setters clears the cache.
void AnimCurveCore::SetPreExtrapolation(int32_t mode) {
  mPreMode = mode;
  ClearCache();
  NotifyChange(CurveChange::kAttributes, -1);
}

void AnimCurveCore::SetPreExtrapolationCount(int32_t count) {
  mPreCount = count;
  ClearCache();
  NotifyChange(CurveChange::kAttributes, -1);
}

void AnimCurveCore::SetPostExtrapolation(int32_t mode) {
  mPostMode = mode;
  ClearCache();
  NotifyChange(CurveChange::kAttributes, -1);
}

void AnimCurveCore::SetPostExtrapolationCount(int32_t count) {
  mPostCount = count;
  ClearCache();
  NotifyChange(CurveChange::kAttributes, -1);
}

// ---- Storage ---------------------------------------------------------------------------

bool AnimCurveCore::HasRoomFor(int32_t index) const {
  // Checking mLastBlock before reading the table entry keeps the read within the allocated blocks.
  // For example, index 42 needs block 1.
  return index >= 0 && index < mKeyCapacity && index / kKeysPerBlock <= mLastBlock &&
         mBlocks[index / kKeysPerBlock] != nullptr;
}

// Locked storage reports success and changes nothing, and dropKeys is ignored as well.
bool AnimCurveCore::ReserveKeys(int32_t count, bool dropKeys) {
  if (IsStorageLocked()) return true;
  return ReserveKeyBlocks(count, dropKeys);
}

// The table grows in whole table units, and the old entries are copied before the old table is
// freed. Blocks are then allocated from mLastBlock + 1 up to the block of key count - 1: for 100
// keys that is 32 entries and blocks 0 to 2.
bool AnimCurveCore::ReserveKeyBlocks(int32_t count, bool dropKeys) {
  if (count > kMaxKeyCount) return false;
  if (mKeyCapacity < count) {
    int32_t entries = TableEntriesFor(count);
    auto* table = static_cast<CurveKey**>(CurveCorePools::AllocKeyMemory(TableBytes(entries)));
    int32_t oldEntries = mKeyCapacity / kKeysPerBlock;
    if (mBlocks) {
      std::memcpy(table, mBlocks, TableBytes(oldEntries));
      CurveCorePools::FreeKeyMemory(mBlocks, TableBytes(oldEntries));
    }
    mBlocks = table;
    mKeyCapacity = entries * kKeysPerBlock;
  }
  if (mBlocks) {
    int32_t lastNeeded = (count - 1) / kKeysPerBlock;
    for (int32_t b = mLastBlock + 1; b <= lastNeeded; ++b) {
      mBlocks[b] = static_cast<CurveKey*>(CurveCorePools::AllocKeyMemory(CurveCorePools::kBlockSize));
      mLastBlock = b;
    }
  }
  // Dropping keeps the blocks and only releases each live key's record, so a later fill starts
  // from an empty curve.
  if (dropKeys) {
    for (int32_t i = 0; i < mKeyCount; ++i) {
      CurveCorePools::ReleaseAttributes(Key(i).attributes);
      Key(i).attributes = nullptr;
    }
    mKeyCount = 0;
  }
  ClearCache();
  return true;
}

// Frees with the same sizes used to allocate, derived from mKeyCapacity. It sends no notification.
void AnimCurveCore::FreeStorage() {
  for (int32_t i = 0; i < mKeyCount; ++i) {
    CurveCorePools::ReleaseAttributes(Key(i).attributes);
  }
  if (mBlocks) {
    for (int32_t b = 0; b <= mLastBlock; ++b) {
      CurveCorePools::FreeKeyMemory(mBlocks[b], CurveCorePools::kBlockSize);
    }
    CurveCorePools::FreeKeyMemory(mBlocks, TableBytes(mKeyCapacity / kKeysPerBlock));
  }
  mBlocks = nullptr;
  mKeyCount = 0;
  mKeyCapacity = 0;
  mLastBlock = -1;
}

// The old count is read before FreeStorage zeroes it. The two removal notes span indices 0 to the
// old count inside one bracket, so a caller outside any bracket sees a single callback pass.
void AnimCurveCore::KeyClear() {
  ClearCache();
  int32_t oldCount = mKeyCount;
  FreeStorage();
  BeginKeyModify();
  NotifyChange(CurveChange::kRemoved, 0);
  NotifyChange(CurveChange::kRemoved, oldCount);
  EndKeyModify();
}

// Frees the blocks past the last key's block, then shrinks the table only when it spans more than
// one unit beyond need. For example, 100 keys in a capacity of 2688 (2 units) give 1 < 2, so the
// capacity shrinks to 1344; at 1344 it stays. The final merge covers every adjacent pair.
void AnimCurveCore::Compact() {
  if (mKeyCount == 0) {
    FreeStorage();
    return;
  }
  if (mBlocks) {
    int32_t lastKeyBlock = (mKeyCount - 1) / kKeysPerBlock;
    for (int32_t b = mLastBlock; b > lastKeyBlock; --b) {
      CurveCorePools::FreeKeyMemory(mBlocks[b], CurveCorePools::kBlockSize);
      mBlocks[b] = nullptr;
    }
    mLastBlock = lastKeyBlock;
    int32_t units = mKeyCapacity / kKeysPerTableUnit;
    if (mKeyCount / kKeysPerTableUnit + 1 < units) {
      int32_t entries = TableEntriesFor(mKeyCount);
      auto* table = static_cast<CurveKey**>(CurveCorePools::AllocKeyMemory(TableBytes(entries)));
      // Only the blocks in use move over; the new table always has room for them.
      std::memcpy(table, mBlocks, TableBytes(lastKeyBlock + 1));
      CurveCorePools::FreeKeyMemory(mBlocks, TableBytes(mKeyCapacity / kKeysPerBlock));
      mBlocks = table;
      mKeyCapacity = entries * kKeysPerBlock;
    }
  }
  if (mKeyCount > 1) MergeEqualAttributes(0, mKeyCount - 2);
}

// Clearing first releases the old records. A non-positive count or null blocks leave an empty
// curve and return true. Each source block is read for a full kBlockSize bytes, up to the block of
// the last key.
bool AnimCurveCore::SetKeysFromBlocks(CurveKey* const* blocks, int32_t count) {
  KeyClear();
  if (count <= 0 || !blocks) return true;
  if (!IsStorageLocked() && !ReserveKeyBlocks(count)) return false;
  if (!HasRoomFor(count - 1)) return false;
  int32_t lastBlock = (count - 1) / kKeysPerBlock;
  for (int32_t b = 0; b <= lastBlock; ++b) {
    std::memcpy(mBlocks[b], blocks[b], CurveCorePools::kBlockSize);
  }
  // Slots past the last key carry nothing over.
  int32_t tail = count % kKeysPerBlock;
  // For example, 50 keys give last block 1 and a tail of 8, so slots 8 to 41 of block 1 are
  // zeroed.
  if (tail) {
    std::memset(&mBlocks[lastBlock][tail], 0, sizeof(CurveKey) * size_t(kKeysPerBlock - tail));
  }
  mKeyCount = count;
  CurveKeyAttributes* dflt = CurveCorePools::DefaultAttributes();
  CurveKeyAttributes* previous = nullptr;
  // Runs of consecutive equal keys share one record, and keys equal to the default share the
  // default record. Each key takes one reference to the record it ends up with.
  for (int32_t i = 0; i < count; ++i) {
    const CurveKeyAttributes* source = Key(i).attributes;
    const CurveKeyAttributes& values = source ? *source : *dflt;
    CurveKeyAttributes* record;
    if (previous && previous->SameValues(values)) {
      record = previous;
    } else if (values.SameValues(*dflt)) {
      record = dflt;
    } else {
      record = CurveCorePools::TakeAttributes();
      record->CopyValues(values);
    }
    CurveCorePools::AddRef(record);
    Key(i).attributes = record;
    previous = record;
  }
  ClearCache();
  return true;
}

// Holds when there is no table and the curve is empty, or when blocks 0 through lastUsed are
// present, every later entry is null and lastUsed lies within the table. lastUsed is the larger of
// mLastBlock and the last key's block.
bool AnimCurveCore::CheckBlockTable() const {
  if (!mBlocks) return mLastBlock == -1 && mKeyCount == 0;
  if (mLastBlock == -1) return false;
  int32_t entries = mKeyCapacity / kKeysPerBlock;
  int32_t lastUsed = mLastBlock;
  if (mKeyCount > 0 && (mKeyCount - 1) / kKeysPerBlock > lastUsed) {
    lastUsed = (mKeyCount - 1) / kKeysPerBlock;
  }
  if (lastUsed >= entries) return false;
  for (int32_t b = 0; b < entries; ++b) {
    if ((b <= lastUsed) != (mBlocks[b] != nullptr)) return false;
  }
  return true;
}

// 0 selects lock A and any other value selects lock B; either lock makes IsStorageLocked true.
bool AnimCurveCore::GetStorageLock(int32_t which) const {
  return (mFlags & (which == 0 ? kFlagLockA : kFlagLockB)) != 0;
}

void AnimCurveCore::SetStorageLock(int32_t which, bool on) {
  uint32_t bit = which == 0 ? kFlagLockA : kFlagLockB;
  mFlags = on ? (mFlags | bit) : (mFlags & ~bit);
}

// ---- Attribute records -----------------------------------------------------------------

void AnimCurveCore::KeySetAttributes(int32_t index, const CurveKeyAttributes& values) {
  // An index at or past the key count extends the curve when a block holds it. Slots past the
  // count may hold leftover pointers, so their record is treated as absent rather than released.
  if (!HasRoomFor(index)) return;
  CurveKey& key = Key(index);
  CurveKeyAttributes* current = index < mKeyCount ? key.attributes : nullptr;
  if (current && current->SameValues(values)) return;
  // A shared record is released and replaced, so the other keys keep their values; an unshared one
  // is overwritten in place.
  if (current && current->SharedCount() >= 2) {
    CurveCorePools::ReleaseAttributes(current);
    current = CurveCorePools::TakeAttributes();
  } else if (!current) {
    current = CurveCorePools::TakeAttributes();
  }
  current->CopyValues(values);
  current->refCount = 1;
  key.attributes = current;
  ClearCache();
  if (index < mKeyCount) {
    NotifyChange(CurveChange::kReplaced, index);
    return;
  }
  int32_t oldCount = mKeyCount;
  CurveKeyAttributes* dflt = CurveCorePools::DefaultAttributes();
  // Keys skipped over get the default record. For example, 3 keys and index 5 give keys 3 and 4
  // the default, key 5 the new record, a count of 6, and added notes at 3 and 5.
  for (int32_t i = oldCount; i < index; ++i) {
    CurveCorePools::AddRef(dflt);
    Key(i).attributes = dflt;
  }
  mKeyCount = index + 1;
  NotifyChange(CurveChange::kAdded, oldCount);
  NotifyChange(CurveChange::kAdded, index);
}

void AnimCurveCore::MakeAttributesPrivate(int32_t index) {
  CurveKey& key = Key(index);
  CurveKeyAttributes* current = key.attributes;
  // When the key has no record, the fresh one keeps whatever values the pool gives it.
  if (current && current->SharedCount() < 2) return;
  CurveKeyAttributes* fresh = CurveCorePools::TakeAttributes();
  if (current) {
    fresh->CopyValues(*current);
    CurveCorePools::ReleaseAttributes(current);
  }
  fresh->refCount = 1;
  key.attributes = fresh;
}

// Compares pairs from max(first + 1, 1) to min(last + 1, count - 1); first -1 and last 4 check
// keys 1 to 5. Because it walks forward, a run of equal records collapses onto the first record in
// the run.
void AnimCurveCore::MergeEqualAttributes(int32_t first, int32_t last) {
  CurveKeyAttributes* dflt = CurveCorePools::DefaultAttributes();
  int32_t from = first + 1 > 1 ? first + 1 : 1;
  int32_t to = last + 1 < mKeyCount - 1 ? last + 1 : mKeyCount - 1;
  for (int32_t i = from; i <= to; ++i) {
    CurveKeyAttributes* prev = Key(i - 1).attributes;
    CurveKeyAttributes* cur = Key(i).attributes;
    if (!prev || !cur || prev == cur || cur == dflt) continue;
    if (cur->SameValues(*prev)) {
      CurveCorePools::AddRef(prev);
      CurveCorePools::ReleaseAttributes(cur);
      Key(i).attributes = prev;
    } else if (cur->SameValues(*dflt)) {
      CurveCorePools::AddRef(dflt);
      CurveCorePools::ReleaseAttributes(cur);
      Key(i).attributes = dflt;
    }
  }
}

void AnimCurveCore::SetAttributeMerge(bool on) {
  mFlags = on ? (mFlags | kFlagMerge) : (mFlags & ~kFlagMerge);
}

// Values below 2 become 2.
void AnimCurveCore::SetAttributeMergeThreshold(int32_t threshold) {
  mMergeThreshold = threshold > 2 ? threshold : 2;
}

// ---- Notification ----------------------------------------------------------------------

void AnimCurveCore::BeginKeyModify() {
  // Clearing immediate mode holds the callbacks until the depth returns to 0.
  ++mDepth;
  mFlags &= ~kFlagImmediate;
}

// Only the outermost close merges and fires. The merge needs unlocked storage, merging enabled,
// pending changes, more keys than the threshold, and added keys or attribute changes.
void AnimCurveCore::EndKeyModify() {
  if (mDepth <= 0) return;  // an unmatched close must not unbalance later brackets
  if (--mDepth != 0) return;
  if (!IsStorageLocked() && (mFlags & kFlagMerge) && mChange.count > 0 &&
      mKeyCount > mMergeThreshold &&
      (mChange.flags & (CurveChange::kKeyAdded | CurveChange::kKeyAttributes))) {
    if (mWholeCurveChanged) {
      MergeEqualAttributes(0, mKeyCount - 1);
    } else {
      // Starting one before the first change also compares the first changed key with its left
      // neighbour.
      MergeEqualAttributes(mChange.first - 1, mChange.last);
    }
  }
  ClearCache();
  // If immediate mode was turned on inside the bracket, each note has already fired and been
  // reset.
  if (mFlags & kFlagImmediate) return;
  if (mChange.count > 0) FireCallbacks();
  ResetChangeInfo();
  mFlags |= kFlagImmediate;
}

// A selection change adds 65536, so the low 16 bits returned by GetDataChangeCounter count only
// other changes. For example, three value edits and one selection give 0x10003, whose data part is
// 3.
void AnimCurveCore::NotifyChange(uint32_t flags, int32_t index) {
  mChange.flags |= flags;
  ++mChange.count;
  if (index == -1) {
    // A whole-curve change stays whole until the callbacks have seen it.
    mWholeCurveChanged = true;
    mChange.first = -1;
  } else if (!mWholeCurveChanged && (index < mChange.first || mChange.first == -1)) {
    mChange.first = index;
  }
  if (index > mChange.last) mChange.last = index;
  mChangeCounter += (flags & CurveChange::kSelection) ? 65536u : 1u;
  MarkEdited();
  if (mFlags & kFlagImmediate) {
    FireCallbacks();
    ResetChangeInfo();
  }
}

// Every callback receives the same change record; null entries are skipped and return values are
// ignored.
void AnimCurveCore::FireCallbacks() {
  for (int32_t i = 0; i < mCallbacks.GetCount(); ++i) {
    CurveChangeCallback callback = mCallbacks[i];
    void* data = mCallbackData.GetAt(i);
    if (callback) callback(this, &mChange, data);
  }
}

void AnimCurveCore::ResetChangeInfo() {
  mChange.flags = 0;
  mChange.first = -1;
  mChange.last = -1;
  mChange.count = 0;
  mWholeCurveChanged = false;
}

// The two arrays stay the same length: if the data cannot be added, the callback just added is
// removed. Duplicate pairs are allowed.
bool AnimCurveCore::AddChangeCallback(CurveChangeCallback callback, void* userData) {
  if (mCallbacks.Add(callback) < 0) return false;
  if (mCallbackData.Add(userData) < 0) {
    mCallbacks.RemoveLast();
    return false;
  }
  return true;
}

// Searches from the end, so only the last matching pair is removed.
bool AnimCurveCore::RemoveChangeCallback(CurveChangeCallback callback, void* userData) {
  for (int32_t i = mCallbacks.GetCount() - 1; i >= 0; --i) {
    if (mCallbacks[i] == callback && mCallbackData.GetAt(i) == userData) {
      mCallbacks.RemoveAt(i);
      mCallbackData.RemoveAt(i);
      return true;
    }
  }
  return false;
}

// Turning the mode on flushes any pending changes first. Turning it off leaves the bracket depth
// alone.
void AnimCurveCore::SetImmediateNotify(bool on) {
  if (IsImmediateNotify() == on) return;
  if (on) {
    if (mChange.count > 0) FireCallbacks();
    ResetChangeInfo();
    mFlags |= kFlagImmediate;
  } else {
    mFlags &= ~kFlagImmediate;
  }
}

// Drops pending changes without firing the callbacks.
void AnimCurveCore::ClearChangeInfo() { ResetChangeInfo(); }

// ---- Selection and display -------------------------------------------------------------

int32_t AnimCurveCore::GetSelectedKeyCount() const {
  int32_t n = 0;
  for (int32_t i = 0; i < mKeyCount; ++i) {
    if (Flags(i) & CurveKeyFlag::kSelected) ++n;
  }
  return n;
}

// Changes the same flag bits on every key. A record that other keys (possibly of other
// curves, or the shared default record) also use is copied once per run of keys that share
// it, so the change never leaks outside this curve.
void AnimCurveCore::ChangeFlagsOfAllKeys(uint32_t clearBits, uint32_t setBits,
                                         bool selectedOnly) {
  CurveKeyAttributes* runOld = nullptr;
  CurveKeyAttributes* runNew = nullptr;
  for (int32_t i = 0; i < mKeyCount; ++i) {
    CurveKey& key = Key(i);
    CurveKeyAttributes* cur = key.attributes;
    if (!cur) continue;
    if (selectedOnly && !(cur->flags & CurveKeyFlag::kSelected)) continue;
    uint32_t wanted = (cur->flags & ~clearBits) | setBits;
    if (wanted == cur->flags) continue;
    // A later key still on the record just copied joins the same fresh copy. For example, keys 0
    // to 2 on record R: key 0 gets the copy R', and keys 1 and 2 add references to R' and release
    // R.
    if (cur == runOld) {
      CurveCorePools::AddRef(runNew);
      CurveCorePools::ReleaseAttributes(cur);
      key.attributes = runNew;
      continue;
    }
    // An unshared record is changed in place and ends the current run.
    if (cur->SharedCount() < 2) {
      cur->flags = wanted;
      runOld = runNew = nullptr;
      continue;
    }
    CurveKeyAttributes* fresh = CurveCorePools::TakeAttributes();
    fresh->CopyValues(*cur);
    fresh->flags = wanted;
    fresh->refCount = 1;
    runOld = cur;
    runNew = fresh;
    CurveCorePools::ReleaseAttributes(cur);
    key.attributes = fresh;
  }
}

// Keys without a record stay unselected. One whole-curve note covers all the keys.
void AnimCurveCore::SelectAllKeys() {
  BeginKeyModify();
  ChangeFlagsOfAllKeys(CurveKeyFlag::kSelectLeft | CurveKeyFlag::kSelectRight,
                       CurveKeyFlag::kSelected, false);
  NotifyChange(CurveChange::kSelection, -1);
  EndKeyModify();
}

// Each selected key's record is made private before its bits are cleared, and each key is noted on
// its own, so the change range spans exactly those keys.
void AnimCurveCore::UnselectAllKeys() {
  BeginKeyModify();
  for (int32_t i = mKeyCount - 1; i >= 0; --i) {
    if (!(Flags(i) & CurveKeyFlag::kSelected)) continue;
    PrivateAttr(i).flags &= ~uint32_t(0x70000);
    NotifyChange(CurveChange::kSelection, i);
  }
  EndKeyModify();
}

void AnimCurveCore::ClearShowTangentFlags() {
  BeginKeyModify();
  ChangeFlagsOfAllKeys(CurveKeyFlag::kShowMask, 0, false);
  NotifyChange(CurveChange::kSelection, -1);
  EndKeyModify();
}

// ---- Copies ----------------------------------------------------------------------------

void AnimCurveCore::CopyFrom(const AnimCurveCore& other, bool withKeys) {
  BeginKeyModify();
  bool self = &other == this;
  if (!self) KeyClear();
  mDefaultValue = other.mDefaultValue;
  if (!(other.mKeyCount > 0 && withKeys)) NotifyChange(CurveChange::kDefaultValue, -1);
  // Copying a core's keys onto themselves would only raise their record counts.
  if (withKeys && !self && other.mKeyCount > 0) {
    int32_t count = other.mKeyCount;
    // The result is not checked here; HasRoomFor decides whether keys are copied. When the storage
    // is locked without room, the scalars are still copied.
    if (!IsStorageLocked()) ReserveKeyBlocks(count);
    if (HasRoomFor(count - 1)) {
      NotifyChange(CurveChange::kRemoved, 0);
      mKeyCount = count;
      for (int32_t b = 0; b <= (count - 1) / kKeysPerBlock; ++b) {
        // Blocks are copied whole, and the extra reference on each record lets both cores share
        // the records.
        std::memcpy(mBlocks[b], other.mBlocks[b], CurveCorePools::kBlockSize);
      }
      for (int32_t i = 0; i < count; ++i) CurveCorePools::AddRef(Key(i).attributes);
      NotifyChange(CurveChange::kAdded, 0);
      NotifyChange(CurveChange::kAdded, count - 1);
    }
  }
  std::memcpy(mColor, other.mColor, sizeof mColor);
  mTag = other.mTag;
  // The cached entry is copied along with the other fields, but the change counter is not.
  mCacheTicks = other.mCacheTicks;
  mCacheValue = other.mCacheValue;
  mPreMode = other.mPreMode;
  mPreCount = other.mPreCount;
  mPostMode = other.mPostMode;
  mPostCount = other.mPostCount;
  NotifyChange(CurveChange::kAttributes, -1);
  EndKeyModify();
}

// Only a span from minus infinity to infinity copies the keys. Any other span copies just the
// default value, tag, cache and change counter, and leaves the rest of the fields at their
// construction values.
AnimCurveCore* AnimCurveCore::Clone(ZnxTime start, ZnxTime stop) const {
  AnimCurveCore* copy = CreateCurveCore();
  if (CurveTicks(start) == kMinusInfiniteTicks && CurveTicks(stop) == kInfiniteTicks) {
    copy->CopyFrom(*this, true);
  } else {
    copy->mDefaultValue = mDefaultValue;
    copy->mTag = mTag;
    copy->mCacheTicks = mCacheTicks;
    copy->mCacheValue = mCacheValue;
    copy->mChangeCounter = mChangeCounter;
  }
  return copy;
}

// The value is stored as a float, and the edit stamp is not advanced here.
void AnimCurveCore::SetCache(ZnxTime time, double value) {
  mCacheTicks = CurveTicks(time);
  mCacheValue = float(value);
}

ZnxTime AnimCurveCore::GetCacheTime() const { return CurveTimeOf(mCacheTicks); }
