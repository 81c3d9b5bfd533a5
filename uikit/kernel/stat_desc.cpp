/*
 * Keeps a process-wide table from statistic ids to registered descriptors and links those
 * descriptors into a tree under their group descriptors. RegisterStatDesc puts each descriptor
 * into a slot of an eight-id block and appends it to a pending list threaded through its next
 * field. BuildStatTree runs once, on the first GetStatDesc call. It registers the kit's own
 * descriptors, then drains the pending list and appends each descriptor to its group's child list.
 * GetStatInterface maps a descriptor's kind to one of three shared value interfaces, whose records
 * are arrays of 64-bit words.
 */
#include "uikit/kernel/stat_desc.h"

#include <atomic>
#include <cstring>
#include <thread>

namespace Calyxa {

namespace {

constexpr unsigned kStatSlots = 1024;
constexpr unsigned kStatIdLimit = 4096;

struct StatIdTable {
  unsigned usedSlots = 0;
  // Each entry covers eight consecutive ids, and slots are handed out eight at a time, so 1024
  // slots allow at most 128 blocks.
  uint16_t blockIndex[kStatIdLimit / 8] = {};  // first slot + 1, or 0
  StatDesc* slots[kStatSlots] = {};
};

// Function-local, so registration from other files' static initialisers finds it built.
StatIdTable& StatTable() {
  static StatIdTable table;
  return table;
}
StatDesc*& StatPending() {
  static StatDesc* pending = nullptr;
  return pending;
}
std::atomic<bool> gStatTreeDone{false};
std::atomic<int> gStatTreeLock{0};

template <unsigned Words, unsigned Type>
class StatWordsInterface : public StatInterface {
 public:
  explicit constexpr StatWordsInterface(const char* const* names) : names_(names) {}
  // The timer instantiation reports 2, the three-word memory one 1 and the one-word counter one 3.
  // Each StatValue still carries Type, which is 1 for both memory and counter.
  unsigned GetType() const override { return Type == 2 ? 2 : Words == 3 ? 1 : 3; }
  unsigned GetValueCount() const override { return Words; }
  bool GetValue(unsigned index, const void* record, StatValue* out) const override {
    if (index >= Words) return false;
    uint64_t w[Words];
    // Going through a local copy lets a record sit at any address, such as inside an unaligned
    // caller buffer.
    std::memcpy(w, record, sizeof(w));
    *out = StatValue{Type, names_[index], w[index]};
    return true;
  }
  size_t GetRecordSize() const override { return Words * 8; }
  void Init(void* record) const override { std::memset(record, 0, Words * 8); }
  void Add(void* into, const void* record) const override {
    Combine(into, record, [](uint64_t a, uint64_t b) { return a + b; });
  }
  void SetMin(void* into, const void* record) const override {
    Combine(into, record, [](uint64_t a, uint64_t b) { return a < b ? a : b; });
  }
  void SetMax(void* into, const void* record) const override {
    Combine(into, record, [](uint64_t a, uint64_t b) { return a > b ? a : b; });
  }
  void Clear(void* record) const override { std::memset(record, 0, Words * 8); }

 private:
  template <typename F>
  static void Combine(void* into, const void* record, F f) {
    uint64_t a[Words], b[Words];
    std::memcpy(a, into, sizeof(a));
    std::memcpy(b, record, sizeof(b));
    for (unsigned i = 0; i < Words; ++i) a[i] = f(a[i], b[i]);
    std::memcpy(into, a, sizeof(a));
  }
  const char* const* names_;
};

constexpr const char* kStatMemoryNames[] = {"Allocated", "Used", "AllocCount"};
constexpr const char* kStatTimerNames[] = {"Ticks"};
constexpr const char* kStatCounterNames[] = {"Count"};
const StatWordsInterface<3, 1> kStatMemoryInterface(kStatMemoryNames);
const StatWordsInterface<1, 2> kStatTimerInterface(kStatTimerNames);
const StatWordsInterface<1, 1> kStatCounterInterface(kStatCounterNames);

StatDesc* StatLookup(unsigned id) {
  if (id >= kStatIdLimit) return nullptr;
  StatIdTable& t = StatTable();
  const uint16_t block = t.blockIndex[id / 8];
  // Example: id 25 is in block 3. If that block was the second one created, its entry is 9 and id
  // 25 lives in slot 9 - 1 + 1 = 9.
  return block ? t.slots[block - 1 + id % 8] : nullptr;
}

}  // namespace

void RegisterStatDesc(StatDesc* desc) {
  if (desc->id >= kStatIdLimit) return;
  StatIdTable& t = StatTable();
  uint16_t& block = t.blockIndex[desc->id / 8];
  if (!block) {
    // Once no block is left, the descriptor is not entered in the table or the pending list, and
    // its id stays unknown.
    if (t.usedSlots + 8 > kStatSlots) return;
    block = uint16_t(t.usedSlots + 1);
    t.usedSlots += 8;
  }
  t.slots[block - 1 + desc->id % 8] = desc;
  desc->firstChild = nullptr;
  // Appended, so siblings keep their registration order.
  desc->next = nullptr;
  StatDesc** tail = &StatPending();
  while (*tail) tail = &(*tail)->next;
  *tail = desc;
}

void BuildStatTree() {
  // The acquire load pairs with the release store at the end, so a caller that sees the flag also
  // sees every child link.
  if (gStatTreeDone.load(std::memory_order_acquire)) return;
  int expected = 0;
  // Only the first caller to flip the lock builds the tree. Any other caller yields until the flag
  // is set. The lock is never released.
  if (!gStatTreeLock.compare_exchange_strong(expected, 1, std::memory_order_acquire)) {
    while (!gStatTreeDone.load(std::memory_order_acquire)) std::this_thread::yield();
    return;
  }
  RegisterKitStatDescs();
  StatDesc* d = StatPending();
  StatPending() = nullptr;
  while (d) {
    StatDesc* next = d->next;
    d->next = nullptr;
    // A descriptor whose group is unregistered, or that names itself as its group, is not linked
    // as a child but is still found by its id.
    StatDesc* group = StatLookup(unsigned(d->groupId));
    if (group && group != d) {
      StatDesc** tail = &group->firstChild;
      while (*tail) tail = &(*tail)->next;
      *tail = d;
    }
    d = next;
  }
  gStatTreeDone.store(true, std::memory_order_release);
}

const StatDesc* GetStatDesc(unsigned id) {
  BuildStatTree();
  return StatLookup(id);
}

const StatInterface* GetStatInterface(unsigned id) {
  const StatDesc* d = GetStatDesc(id);
  if (!d) return nullptr;
  switch (d->kind) {
    case Stat_Memory: return &kStatMemoryInterface;
    case Stat_Timer: return &kStatTimerInterface;
    case Stat_Counter: return &kStatCounterInterface;
    // Groups and any other kind have no value interface.
    default: return nullptr;
  }
}

}  // namespace Calyxa
