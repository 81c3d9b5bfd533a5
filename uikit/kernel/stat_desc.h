#pragma once
// Statistics the kit can report, each named by a numeric id with a static descriptor. The
// descriptors form a tree under group descriptors (built once, on the first lookup), and each
// kind of statistic has a value interface that says how many values it has, their names, and how
// two value records combine.

#include <cstddef>
#include <cstdint>

namespace Calyxa {

enum StatKind : uint8_t { Stat_Group = 0, Stat_Memory = 1, Stat_Timer = 2, Stat_Counter = 3 };

// Heap summary ids, filled by MemoryHeap::GetStats.
enum HeapSummaryStatId : unsigned {
  StatHeap_Summary = 16,
  StatHeap_TotalFootprint = 17,
  StatHeap_LocalFootprint = 18,
  StatHeap_ChildFootprint = 19,
  StatHeap_ChildHeaps = 20,
  StatHeap_LocalUsedSpace = 21,
  StatHeap_SysDirectSpace = 22,
  StatHeap_Bookkeeping = 23,
  StatHeap_DebugInfo = 24,
  StatHeap_Segments = 25,
  StatHeap_Granularity = 26,
  StatHeap_DynamicGranularity = 27,
  StatHeap_Reserve = 28,
};

struct StatDesc {
  uint8_t kind;
  uint8_t flags;
  uint32_t id;
  uint64_t groupId;  // 0 = top level
  const char* name;
  StatDesc* firstChild;
  StatDesc* next;  // next sibling; before the tree is built, the next pending descriptor
};

// One record per value, in slot order; memory records are three words, the others one.
struct StatValue {
  unsigned type;  // 1 memory or count, 2 timer ticks
  const char* name;
  uint64_t value;
};

class StatInterface {
 public:
  virtual ~StatInterface() = default;
  virtual unsigned GetType() const = 0;
  virtual unsigned GetValueCount() const = 0;
  // False for an index beyond the values.
  virtual bool GetValue(unsigned index, const void* record, StatValue* out) const = 0;
  virtual size_t GetRecordSize() const = 0;
  virtual void Init(void* record) const = 0;
  virtual void Add(void* into, const void* record) const = 0;
  virtual void SetMin(void* into, const void* record) const = 0;
  virtual void SetMax(void* into, const void* record) const = 0;
  virtual void Clear(void* record) const = 0;
};

// Enters a descriptor in the id table (dropped when its 1024 slots are used) and in the list
// waiting for the tree. Run during static initialisation, before any other thread.
void RegisterStatDesc(StatDesc* desc);
// Registers the kit's own descriptors; called by BuildStatTree before it links the tree, so a
// static library never drops them.
void RegisterKitStatDescs();
// Builds the tree once per process; later calls return at once.
void BuildStatTree();
// Null for an id without a descriptor.
const StatDesc* GetStatDesc(unsigned id);
// The value interface of the id's kind; null for an id without a descriptor or a group.
const StatInterface* GetStatInterface(unsigned id);

}  // namespace Calyxa
