#include "uikit/kernel/stat_bag.h"

#include "uikit/kernel/stat_desc.h"

#include <cstring>

namespace Calyxa {

StatBag::StatBag() { Clear(); }

void StatBag::Clear() {
  std::memset(groups_, 0xFF, sizeof(groups_));
  used_ = 0;
}

const void* StatBag::Get(unsigned id) const {
  if (id >= kMaxId || groups_[id / 16] == kNone) return nullptr;
  uint16_t offset;
  std::memcpy(&offset, buffer_ + groups_[id / 16] + 2 * (id % 16), 2);
  return offset == kNone ? nullptr : buffer_ + offset;
}

bool StatBag::GetCounter(unsigned id, uint64_t* value) const {
  const void* record = Get(id);
  if (!record) return false;
  std::memcpy(value, record, sizeof(*value));
  return true;
}

bool StatBag::Add(unsigned id, const void* record) {
  if (id >= kMaxId) return false;
  const StatInterface* iface = GetStatInterface(id);
  if (!iface) return false;
  void* slot = const_cast<void*>(Get(id));
  if (!slot) {
    const size_t size = (iface->GetRecordSize() + 7) & ~size_t(7);
    const bool newBlock = groups_[id / 16] == kNone;
    if (used_ + (newBlock ? 32 : 0) + size > kBufferSize) return false;
    if (newBlock) {
      groups_[id / 16] = uint16_t(used_);
      std::memset(buffer_ + used_, 0xFF, 32);
      used_ += 32;
    }
    const uint16_t offset = uint16_t(used_);
    std::memcpy(buffer_ + groups_[id / 16] + 2 * (id % 16), &offset, 2);
    slot = buffer_ + used_;
    used_ += size;
    iface->Init(slot);
  }
  iface->Add(slot, record);
  return true;
}

}  // namespace Calyxa
