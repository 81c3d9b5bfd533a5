#pragma once
// A bag of statistic values keyed by id, inside a byte buffer the caller supplies. Ids below
// 4096 reach their value through a 16-bit page index entry per group of 16 ids; a page (32
// bytes in the buffer) holds one 16-bit entry per id of its group. Both entries count in 8-byte
// units, so every value sits at an 8-byte offset of the buffer. Each id's kind (memory, counter,
// timer) decides its value's size and how two values add.

#include <cstddef>
#include <cstdint>

namespace Calyxa {

// The values of the three kinds, as Add takes them.
struct StatMemoryValue {
  uint64_t Allocated = 0, Used = 0, AllocCount = 0;
};
struct StatCounterValue {
  uint64_t Count = 0;
};
struct StatTimerValue {
  uint64_t Ticks = 0;
};

class StatBag {
 public:
  static constexpr unsigned kMaxId = 4096;
  // The most a 16-bit offset in 8-byte units can reach (0xFFFF means none).
  static constexpr size_t kMaxCapacity = size_t(0xFFFF) * 8;

  // Over `capacity` bytes at `storage`, which must outlive the bag; capacity past kMaxCapacity
  // is not used. The buffer need not be aligned.
  StatBag(void* storage, size_t capacity);
  StatBag(const StatBag&) = delete;
  StatBag& operator=(const StatBag&) = delete;

  // Adds a value of the id's kind into the id's value, made (and cleared) on first use. False,
  // with the bag unchanged, for an id of 4096 or more, an id without a kind, or a buffer that
  // cannot take the value (and its page when the group has none yet).
  bool Add(unsigned id, const void* value);
  bool AddCounter(unsigned id, uint64_t count) { return Add(id, &count); }
  bool AddMemory(unsigned id, const StatMemoryValue& value) { return Add(id, &value); }
  bool AddTimer(unsigned id, uint64_t ticks) { return Add(id, &ticks); }

  // The id's value in the buffer, or null when the bag has none.
  const void* Get(unsigned id) const;
  bool GetCounter(unsigned id, uint64_t* count) const;
  bool GetMemory(unsigned id, StatMemoryValue* value) const;
  bool GetTimer(unsigned id, uint64_t* ticks) const { return GetCounter(id, ticks); }
  // Forgets every value; the buffer is kept.
  void Clear();

  size_t GetCapacity() const { return capacity_; }
  size_t GetUsed() const { return used_; }
  // The page index entry of a group and a page's entry for an id, in 8-byte units; 0xFFFF for
  // none.
  uint16_t GetPageOffset(unsigned group) const { return group < kMaxId / 16 ? pages_[group] : kNone; }
  uint16_t GetValueOffset(unsigned id) const;

 private:
  static constexpr uint16_t kNone = 0xFFFF;
  unsigned char* storage_;
  size_t capacity_;
  size_t used_ = 0;
  uint16_t pages_[kMaxId / 16];
};

// A bag with its own buffer, for callers that gather a few statistics on the stack.
class LocalStatBag : public StatBag {
 public:
  static constexpr size_t kSize = 4096;
  LocalStatBag() : StatBag(buffer_, kSize) {}

 private:
  alignas(8) unsigned char buffer_[kSize];
};

}  // namespace Calyxa
