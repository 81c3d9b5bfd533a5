/*
 * Implements the two-part Array storage. A store at the dense size extends the dense run, and a
 * farther one goes to the hash through AddSparse, which keeps low_ and high_ as the key bounds.
 * Whenever the dense size may have reached the lowest key, PullFromSparse moves consecutive keys
 * into the run. Reshaping operations (cut, insert, delete, reverse) first collect the affected
 * keys, sorted, and then rewrite them. RecomputeBounds rescans the hash when keys leave it in a
 * way the bounds cannot follow.
 */
#include "uikit/orl/as3/classes/toplevel/sparse_array.h"

#include <algorithm>
#include <utility>

namespace Calyxa::Orl::AS3 {

namespace {

// Calls visit(key, value) for every stored entry of a table that is only read.
template <typename F>
void ForEachStored(const SparseArray::SparseHash& table, F&& visit) {
  // Walks every slot of the table's capacity in slot order, not key order; a slot whose next is
  // kEmpty holds nothing. Callers that need ascending keys sort afterward.
  for (size_t i = 0; i < table.GetCapacity(); ++i) {
    const auto& slot = table.GetSlot(i);
    if (slot.next != SparseArray::SparseHash::kEmpty) visit(slot.key, slot.value);
  }
}

// Clamps instead of wrapping: start 5 with count UINT64_MAX gives UINT64_MAX, not 4.
uint64_t SaturatedEnd(uint64_t start, uint64_t count) {
  return count > UINT64_MAX - start ? UINT64_MAX : start + count;
}

}  // namespace

const Value& SparseArray::At(uint64_t index) const {
  if (index < dense_.GetSize()) return dense_[size_t(index)];
  // The bounds test lets indices outside [low_, high_] skip the hash probe entirely.
  if (sparse_.GetSize() != 0 && index >= low_ && index <= high_) {
    const int64_t slot = sparse_.FindIndex(index);
    if (slot >= 0) return sparse_.GetSlot(size_t(slot)).value;
  }
  return holeValue_;
}

Value* SparseArray::Find(uint64_t index) {
  if (index < dense_.GetSize()) return &dense_[size_t(index)];
  if (sparse_.GetSize() != 0 && index >= low_ && index <= high_) return sparse_.Get(index);
  return nullptr;
}

std::vector<uint64_t> SparseArray::SparseKeysIn(uint64_t from, uint64_t end) const {
  std::vector<uint64_t> keys;
  // end is exclusive, so end <= low_ means no key can qualify.
  if (sparse_.GetSize() == 0 || from > high_ || end <= low_) return keys;
  keys.reserve(sparse_.GetSize());
  ForEachStored(sparse_, [&](uint64_t key, const Value&) {
    if (key >= from && key < end) keys.push_back(key);
  });
  // The hash yields keys in slot order, so they are sorted here.
  std::sort(keys.begin(), keys.end());
  return keys;
}

void SparseArray::ClearSparse() {
  sparse_.Clear();
  low_ = high_ = 0;
}

void SparseArray::RecomputeBounds() {
  if (sparse_.GetSize() == 0) {
    ClearSparse();
    return;
  }
  // Starting at the extremes lets the first key seen set both bounds.
  low_ = UINT64_MAX;
  high_ = 0;
  ForEachStored(sparse_, [&](uint64_t key, const Value&) {
    low_ = std::min(low_, key);
    high_ = std::max(high_, key);
  });
}

bool SparseArray::AddSparse(uint64_t index, const Value& value) {
  if (!sparse_.Set(index, value)) return false;
  // With a single key the stale bounds of the empty state, both 0, must not take part in min and
  // max.
  if (sparse_.GetSize() == 1) {
    low_ = high_ = index;
  } else {
    low_ = std::min(low_, index);
    high_ = std::max(high_, index);
  }
  return true;
}

bool SparseArray::PullFromSparse() {
  // Example: dense size 2 and keys 2, 3, 5. Key 2 is pulled and low_ becomes 3, which is present.
  // Key 3 is pulled, 4 is absent, and the rescan gives low_ 5, which ends the loop.
  while (sparse_.GetSize() != 0 && low_ == dense_.GetSize()) {
    const uint64_t key = low_;
    Value* stored = sparse_.Get(key);
    if (!stored) break;
    const Value taken(*stored);
    sparse_.Remove(key);
    if (taken.IsUndefined()) {
      // The pull ends at an explicit undefined: it becomes a hole beyond the dense run, and so do
      // the undefined keys that follow it up to the next value.
      RecomputeBounds();
      while (sparse_.GetSize() != 0 && sparse_.Get(low_)->IsUndefined()) {
        sparse_.Remove(low_);
        RecomputeBounds();
      }
      return true;
    }
    // When the run cannot grow, the value goes back under its key so nothing is lost, and false is
    // reported.
    if (!dense_.PushBack(taken)) {
      AddSparse(key, taken);
      return false;
    }
    // When the next key is present it is the new low_ without a rescan; otherwise the hash is
    // rescanned.
    if (sparse_.GetSize() == 0) {
      low_ = high_ = 0;
    } else if (sparse_.FindIndex(key + 1) >= 0) {
      low_ = key + 1;
    } else {
      RecomputeBounds();
    }
  }
  return true;
}

bool SparseArray::ShiftKeys(uint64_t from, int64_t delta) {
  // Every value is taken out before any is stored back. Shifting keys 5 and 6 up by 1 would
  // otherwise overwrite 6 before it moved.
  const std::vector<uint64_t> keys = KeysFrom(from);
  if (keys.empty()) return true;
  std::vector<Value> values;
  values.reserve(keys.size());
  for (uint64_t key : keys) {
    values.push_back(*sparse_.Get(key));
    sparse_.Remove(key);
  }
  bool ok = true;
  // ok gathers failures so that every key is still attempted after one Set fails.
  for (size_t i = 0; i < keys.size(); ++i) ok = sparse_.Set(uint64_t(int64_t(keys[i]) + delta), values[i]) && ok;
  RecomputeBounds();
  return ok;
}

bool SparseArray::Set(uint64_t index, const Value& value) {
  // The largest index is kMaxLength - 1, which makes the length kMaxLength.
  if (index >= kMaxLength) return false;
  // The value may be an element of this very array, which the store may move.
  const Value copy(value);
  const size_t dense = dense_.GetSize();
  if (index < dense) {
    dense_[size_t(index)] = copy;
    return true;
  }
  if (index == dense) {
    if (!dense_.PushBack(copy)) return false;
    length_ = std::max(length_, index + 1);
    // The push may have made the dense size equal to the lowest key, which must then join the run.
    return PullFromSparse();
  }
  if (!AddSparse(index, copy)) return false;
  length_ = std::max(length_, index + 1);
  return true;
}

bool SparseArray::PushBack(const Value& value) {
  if (length_ >= kMaxLength) return false;
  const Value copy(value);
  // A dense array's next index is its dense size. Otherwise length_ lies above every key, so
  // AddSparse raises high_ to it.
  if (IsDense()) {
    if (!dense_.PushBack(copy)) return false;
  } else if (!AddSparse(length_, copy)) {
    return false;
  }
  ++length_;
  return true;
}

bool SparseArray::Resize(uint64_t newLength) {
  if (newLength > kMaxLength) return false;
  if (newLength == 0) {
    dense_.Clear();
    ClearSparse();
  } else if (newLength <= dense_.GetSize()) {
    dense_.Resize(size_t(newLength));
    ClearSparse();
  } else if (sparse_.GetSize() != 0) {
    // All keys are at or above newLength. Between the bounds only the keys at or above newLength
    // go. Above high_ nothing is dropped and growth only adds holes.
    if (newLength <= low_) {
      ClearSparse();
    } else if (newLength <= high_) {
      for (uint64_t key : KeysFrom(newLength)) sparse_.Remove(key);
      RecomputeBounds();
    }
  }
  length_ = newLength;
  return true;
}

bool SparseArray::AppendValues(size_t count, const Value* values) {
  // The whole batch is checked against the limit before any value is pushed.
  if (count > kMaxLength - length_) return false;
  for (size_t i = 0; i < count; ++i) {
    if (!PushBack(values[i])) return false;
  }
  return true;
}

bool SparseArray::AppendFromStack(Value* values, size_t count) {
  if (count > kMaxLength - length_) return false;
  for (size_t i = 0; i < count; ++i) {
    if (!PushBack(values[i])) return false;
    // Clearing the slot after the push gives move semantics for the caller's stack.
    values[i].SetUndefined();
  }
  return true;
}

bool SparseArray::AppendRange(const SparseArray& source, uint64_t start, uint64_t count) {
  if (start >= source.length_ || count == 0) return true;
  const uint64_t n = std::min(count, source.length_ - start);
  if (n > kMaxLength - length_) return false;
  const uint64_t base = length_;
  const uint64_t end = start + n;
  // Source dense positions are pushed in order. Indices between the source's dense size and end
  // without a key stay holes, because only stored keys are Set and length_ is fixed afterward.
  const uint64_t denseEnd = std::min<uint64_t>(end, source.dense_.GetSize());
  for (uint64_t i = start; i < denseEnd; ++i) {
    if (!PushBack(source.dense_[size_t(i)])) return false;
  }
  // The source's keys are read before any store, as the source may be this array.
  std::vector<std::pair<uint64_t, Value>> beyond;
  ForEachStored(source.sparse_, [&](uint64_t key, const Value& v) {
    if (key >= start && key < end) beyond.emplace_back(key, v);
  });
  // Storing in ascending order lets consecutive keys extend this dense run as they arrive.
  std::sort(beyond.begin(), beyond.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [key, v] : beyond) {
    if (!Set(base + (key - start), v)) return false;
  }
  // Covers trailing holes. With source length 10, start 2 and count 8, the length grows by 8 even
  // if the last key copied is 6.
  length_ = base + n;
  return true;
}

void SparseArray::DeleteRange(uint64_t start, uint64_t count, bool keepLength) {
  if (count == 0) return;
  const uint64_t end = SaturatedEnd(start, count);
  const size_t dense = dense_.GetSize();
  if (start < dense) {
    // The dense run never keeps a hole made by delete: its tail moves beyond it.
    for (uint64_t i = end; i < dense; ++i) AddSparse(i, dense_[size_t(i)]);
    dense_.Resize(size_t(start));
  }
  if (sparse_.GetSize() != 0 && high_ >= start && low_ < end) {
    // When the range covers every key, clearing the hash is cheaper than removing keys one by one.
    if (start <= low_ && high_ < end) {
      ClearSparse();
    } else {
      const uint64_t first = std::max(start, low_);
      const uint64_t last = std::min(end - 1, high_);
      // Picks the cheaper walk. When the span is shorter than the key count it probes each index,
      // for example 11 probes against 1000 keys; otherwise it visits the sorted keys from first.
      if (last - first < sparse_.GetSize()) {
        for (uint64_t i = first; i <= last; ++i) sparse_.Remove(i);
      } else {
        for (uint64_t key : KeysFrom(first)) {
          if (key > last) break;
          sparse_.Remove(key);
        }
      }
      RecomputeBounds();
    }
  }
  // keepLength keeps the length. Otherwise the length shrinks only when the range reaches the end
  // and starts below it.
  if (!keepLength && end >= length_ && start < length_) length_ = start;
}

bool SparseArray::CutRange(uint64_t start, uint64_t count, SparseArray* target) {
  if (count == 0 || start >= length_) return true;
  const uint64_t removed = std::min(count, length_ - start);
  const uint64_t end = start + removed;
  // Removed positions land in target at its old length plus their offset from start.
  const uint64_t base = target ? target->length_ : 0;
  if (target && removed > kMaxLength - base) return false;
  bool ok = true;
  const size_t dense = dense_.GetSize();
  if (start < dense) {
    const size_t c = size_t(std::min<uint64_t>(removed, dense - start));
    if (target) {
      for (size_t i = 0; i < c; ++i) ok = target->Set(base + i, dense_[size_t(start) + i]) && ok;
    }
    dense_.RemoveRange(size_t(start), c);
  }
  std::vector<std::pair<uint64_t, Value>> moved;
  // Every key at or above start leaves the hash. Keys past the range come back lower by removed:
  // with length 10, cut(2, 3) moves key 7 to 4. Keys inside the range go to target.
  for (uint64_t key : KeysFrom(start)) {
    const Value v(*sparse_.Get(key));
    sparse_.Remove(key);
    if (key >= end) {
      moved.emplace_back(key - removed, v);
    } else if (target) {
      ok = target->Set(base + (key - start), v) && ok;
    }
  }
  // Reinsertion waits until all removals are done, so a shifted key cannot collide with one not
  // yet taken out.
  for (const auto& [key, v] : moved) ok = sparse_.Set(key, v) && ok;
  RecomputeBounds();
  length_ -= removed;
  // The target's length also counts holes at the end of the removed range.
  if (target) target->length_ = std::max(target->length_, base + removed);
  // A key shifted onto the dense size joins the dense run, as a store there would make it.
  return PullFromSparse() && ok;
}

bool SparseArray::Insert(uint64_t start, uint64_t count, const Value* values) {
  if (count == 0) return true;
  if (count > kMaxLength - length_) return false;
  // A start past the end becomes an append.
  start = std::min(start, length_);
  // The values may be elements of this array, which the insertion moves.
  std::vector<Value> copies(values, values + count);
  const size_t dense = dense_.GetSize();
  bool ok = true;
  // When start is within the dense run, every key lies above the dense size and shifts by count.
  if (start <= dense) {
    if (!dense_.Resize(dense + size_t(count))) return false;
    ok = ShiftKeys(0, int64_t(count));
    // Moves elements from the top down so that none is overwritten. Example: dense 3, start 1,
    // count 2. After the resize to 5, slot 2 goes to 4 and slot 1 to 3, then slots 1 and 2 take
    // the copies.
    for (size_t i = dense; i-- > size_t(start);) dense_[i + size_t(count)].Swap(dense_[i]);
    for (size_t j = 0; j < count; ++j) dense_[size_t(start) + j] = copies[j];
  } else {
    ok = ShiftKeys(start, int64_t(count));
    // Start is beyond the dense run, so the new values become keys in the gap the shift opened.
    for (size_t j = 0; j < count; ++j) ok = AddSparse(start + j, copies[j]) && ok;
  }
  length_ += count;
  return PullFromSparse() && ok;
}

bool SparseArray::Reverse() {
  if (IsDense()) {
    dense_.Reverse();
    return true;
  }
  // Element i goes to length - 1 - i; holes stay holes, so the work follows the stored elements.
  std::vector<std::pair<uint64_t, Value>> items;
  items.reserve(dense_.GetSize() + sparse_.GetSize());
  for (size_t i = 0; i < dense_.GetSize(); ++i) {
    // Undefined dense values are holes, so they are left out and become key-less holes after the
    // reversal.
    if (!dense_[i].IsUndefined()) items.emplace_back(length_ - 1 - i, dense_[i]);
  }
  ForEachStored(sparse_, [&](uint64_t key, const Value& v) {
    if (!v.IsUndefined()) items.emplace_back(length_ - 1 - key, v);
  });
  std::sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  // Set only grows length_ to the highest index plus one, so the saved length restores any
  // trailing holes.
  const uint64_t length = length_;
  dense_.Clear();
  ClearSparse();
  bool ok = true;
  for (const auto& [index, v] : items) ok = Set(index, v) && ok;
  length_ = length;
  return ok;
}

int64_t SparseArray::NextIndex(int64_t previous) const {
  const uint64_t dense = dense_.GetSize();
  const bool hasSparse = sparse_.GetSize() != 0;
  if (previous < 0) {
    // Enumeration starts at 0 when a run exists, else at the lowest key.
    if (dense) return 0;
    return hasSparse ? int64_t(low_) : kNoIndex;
  }
  const uint64_t p = uint64_t(previous);
  if (p + 1 < dense) return int64_t(p + 1);
  if (!hasSparse || p >= high_) return kNoIndex;
  // An index in the gap between the dense run and the keys goes straight to low_.
  if (p < low_) return int64_t(low_);
  // Chooses between probing each index up to high_ and scanning every key, whichever is shorter.
  // Because p < high_, high_ is a valid starting best.
  if (high_ - p <= sparse_.GetSize()) {
    for (uint64_t i = p + 1; i <= high_; ++i) {
      if (sparse_.FindIndex(i) >= 0) return int64_t(i);
    }
    return kNoIndex;
  }
  uint64_t best = high_;
  ForEachStored(sparse_, [&](uint64_t key, const Value&) {
    if (key > p && key < best) best = key;
  });
  return int64_t(best);
}

bool SparseArray::Assign(const SparseArray& other) {
  if (&other == this) return true;
  if (!dense_.Assign(other.dense_)) return false;
  sparse_.Clear();
  // Reserves the key count plus a quarter as headroom.
  bool ok = sparse_.SetCapacity(other.sparse_.GetSize() + other.sparse_.GetSize() / 4);
  ForEachStored(other.sparse_, [&](uint64_t key, const Value& v) { ok = sparse_.Add(key, v) && ok; });
  length_ = other.length_;
  // The keys are identical, so the bounds carry over unless some Add failed; then they are
  // recomputed from what was stored.
  low_ = other.low_;
  high_ = other.high_;
  if (!ok) RecomputeBounds();
  return ok;
}

bool SparseArray::AssignMoved(Value* values, size_t count, uint64_t length) {
  length = std::max<uint64_t>(length, count);
  if (length > kMaxLength || !dense_.Resize(count)) return false;
  ClearSparse();
  // Swapping moves each value in without a copy.
  for (size_t i = 0; i < count; ++i) dense_[i].Swap(values[i]);
  length_ = length;
  return true;
}

}  // namespace Calyxa::Orl::AS3
