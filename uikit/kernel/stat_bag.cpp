/*
 * Implements StatBag's two-level lookup: pages_ maps an id's group of 16 to a page in the buffer,
 * and the page's entry for the id gives the value's place, both in 8-byte units. Add takes space
 * in order at used_: a 32-byte page on a group's first id, then the value rounded up to 8 bytes.
 * Nothing is freed except by Clear. The id's kind from GetStatInterface supplies the record size,
 * Init and Add.
 */
#include "uikit/kernel/stat_bag.h"

#include "uikit/kernel/stat_desc.h"

#include <cstring>

namespace Calyxa {

// Capacity is clipped to kMaxCapacity and rounded down to a multiple of 8, so 100 becomes 96. Null
// storage gives 0, which makes every Add fail.
StatBag::StatBag(void* storage, size_t capacity)
    : storage_(static_cast<unsigned char*>(storage)),
      capacity_(storage ? (capacity < kMaxCapacity ? capacity : kMaxCapacity) & ~size_t(7) : 0) {
  Clear();
}

void StatBag::Clear() {
  // 0xFF bytes make every uint16_t entry 0xFFFF, which is kNone.
  std::memset(pages_, 0xFF, sizeof(pages_));
  used_ = 0;
}

// For id 35, the group is 2 and the entry sits 2 * 3 = 6 bytes into that group's page. memcpy
// reads it because the buffer need not be aligned.
uint16_t StatBag::GetValueOffset(unsigned id) const {
  if (id >= kMaxId || pages_[id / 16] == kNone) return kNone;
  uint16_t offset;
  std::memcpy(&offset, storage_ + size_t(pages_[id / 16]) * 8 + 2 * (id % 16), 2);
  return offset;
}

const void* StatBag::Get(unsigned id) const {
  const uint16_t offset = GetValueOffset(id);
  // An id whose group has a page but no value of its own still reads kNone, because new pages are
  // filled with 0xFF.
  return offset == kNone ? nullptr : storage_ + size_t(offset) * 8;
}

bool StatBag::GetCounter(unsigned id, uint64_t* count) const {
  const void* value = Get(id);
  if (!value) return false;
  std::memcpy(count, value, sizeof(*count));
  return true;
}

bool StatBag::GetMemory(unsigned id, StatMemoryValue* value) const {
  const StatInterface* kind = GetStatInterface(id);
  const void* stored = Get(id);
  // The size check keeps a 3-field copy from reading past a smaller value of another kind.
  if (!stored || !kind || kind->GetRecordSize() != sizeof(*value)) return false;
  std::memcpy(value, stored, sizeof(*value));
  return true;
}

bool StatBag::Add(unsigned id, const void* value) {
  if (id >= kMaxId) return false;
  const StatInterface* kind = GetStatInterface(id);
  if (!kind) return false;
  // An existing value is merged in place by the kind's Add, with no new space.
  if (const void* stored = Get(id)) {
    kind->Add(const_cast<void*>(stored), value);
    return true;
  }
  // The page (when the group has none) and the value must both fit, so a failure leaves the
  // bag as it was.
  const bool newPage = pages_[id / 16] == kNone;
  // Record sizes are rounded up to 8, so 12 takes 16 and 24 takes 24.
  const size_t size = (kind->GetRecordSize() + 7) & ~size_t(7);
  // A new page is 32 bytes: 16 entries of 2 bytes each.
  if (used_ + (newPage ? 32 : 0) + size > capacity_) return false;
  if (newPage) {
    // used_ is always a multiple of 8, and it stays below capacity_, which is at most 0xFFFF * 8.
    // So this offset is at most 0xFFFE and never kNone.
    pages_[id / 16] = uint16_t(used_ / 8);
    std::memset(storage_ + used_, 0xFF, 32);
    used_ += 32;
  }
  const uint16_t offset = uint16_t(used_ / 8);
  std::memcpy(storage_ + size_t(pages_[id / 16]) * 8 + 2 * (id % 16), &offset, 2);
  void* slot = storage_ + used_;
  used_ += size;
  // Init gives the fresh slot its starting value before the first Add.
  kind->Init(slot);
  kind->Add(slot, value);
  return true;
}

}  // namespace Calyxa
