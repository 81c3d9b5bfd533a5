#pragma once
// A bag of statistic values keyed by id, in one fixed buffer: ids below 4096 reach their slot
// through a 16-bit index per group of 16 ids into blocks of 16 slot offsets.

#include <cstddef>
#include <cstdint>

namespace Calyxa {

class StatBag {
 public:
  static constexpr unsigned kMaxId = 4096;
  static constexpr size_t kBufferSize = 4096;

  StatBag();

  // Adds the value record into the id's slot, made (and cleared) on first use; false for an
  // id without a value interface, an id out of range or a full buffer.
  bool Add(unsigned id, const void* record);
  bool AddCounter(unsigned id, uint64_t value) { return Add(id, &value); }
  // The id's record, or null when the bag has none.
  const void* Get(unsigned id) const;
  bool GetCounter(unsigned id, uint64_t* value) const;
  void Clear();

 private:
  static constexpr uint16_t kNone = 0xFFFF;
  uint16_t groups_[kMaxId / 16];
  size_t used_ = 0;
  alignas(8) unsigned char buffer_[kBufferSize];
};

}  // namespace Calyxa
