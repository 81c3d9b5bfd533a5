#pragma once
// The kit's heap interface. Every kit allocation goes through a MemoryHeap; heaps form a tree
// under the process-wide "Global" heap, count references (a child keeps its parent alive), may
// carry an advisory footprint limit with a handler, and find the heap that owns any block from
// its address alone. One engine implements the interface in a process, chosen by the system
// allocator handed to System.

#include "uikit/kernel/lock.h"

#include <cstddef>
#include <cstdint>

namespace Calyxa {

class MemoryHeap;
class StatBag;
class SysAllocPaged;

// Memory statistics ids carried with an allocation; the engines accept and ignore them.
enum MemoryStatId : unsigned {
  Stat_Default_Mem = 2,         // "General"
  StatRender_OwnerList_Mem = 67, // "OwnerList"
  StatRender_MeshCacheMgmt_Mem = 68, // "MeshCacheManagement"
  StatRender_Context_Mem = 69,  // "Context"
  StatRender_NodeData_Mem = 70, // "NodeData"
  StatRender_TreeCache_Mem = 71, // "TreeCache"
  StatMV_ASString_Mem = 324,    // "ASString"
  // The ActionScript 3 virtual machine's allocations.
  StatMV_VM_Mem = 328,                 // "VM"
  StatMV_VM_AS3VM_Mem = 329,           // "AS3 VM"
  StatMV_VM_CallFrame_Mem = 330,       // "CallFrame"
  StatMV_VM_VTable_Mem = 331,          // "VTable"
  StatMV_VM_DynAttrHash_Mem = 332,     // "DynAttrHash"
  StatMV_VM_SlotInfo_Mem = 333,        // "SlotInfo"
  StatMV_VM_SlotInfoHash_Mem = 334,    // "SlotInfoHash"
  StatMV_VM_ClassTraits_Mem = 335,     // "ClassTraits"
  StatMV_VM_Class_Mem = 336,           // "Class"
  StatMV_VM_InstanceTraits_Mem = 337,  // "InstanceTraits"
  StatMV_VM_Instance_Mem = 338,        // "Instance"
  StatMV_VM_AbcFile_Mem = 339,         // "AbcFile"
  StatMV_VM_AbcConstPool_Mem = 340,    // "AbcConstPool"
  StatMV_VM_VMAbcFile_Mem = 341,       // "VMAbcFile"
  StatMV_VM_IntNamespace_Mem = 342,    // "IntNamespace"
  StatMV_VM_IntNamespaceSet_Mem = 343, // "IntNamespaceSet"
  StatMV_VM_IntString_Mem = 344,       // "IntString"
  StatMV_VM_Bubble_Mem = 345,          // "Bubble"
  StatMV_VM_MBIArray_Mem = 346,        // "MBIArray"
  StatMV_VM_WordCode_Mem = 347,        // "WordCode"
  StatMV_VM_Tracer_Mem = 348,          // "Tracer"
  StatMV_VM_DebugInfo_Mem = 349,       // "DebugInfo"
};

struct AllocInfo {
  unsigned StatId = Stat_Default_Mem;
};

class HeapLimitHandler {
 public:
  virtual ~HeapLimitHandler() = default;
  // Called with the number of bytes by which the footprint would pass the limit; the
  // allocation goes on whatever the result.
  virtual bool OnExceedLimit(MemoryHeap* heap, size_t overLimit) = 0;
  virtual void OnSegmentFreed(MemoryHeap* heap, size_t freedSize) = 0;

  // Raised by the engines around each call, so a handler can tell that it is being re-entered.
  int32_t NestingCount = 0;
  // A handler that sets this makes its false answer a refusal: the growth does not happen and
  // the allocation fails (a hard cap). Otherwise the limit is advisory.
  bool Refuses = false;
};

struct RootStats {
  size_t SysMemFootprint = 0;
  size_t SysMemUsedSpace = 0;
  size_t PageMapFootprint = 0;
  size_t PageMapUsedSpace = 0;
  size_t BookkeepingFootprint = 0;
  size_t BookkeepingUsedSpace = 0;
  size_t DebugInfoFootprint = 0;
  size_t DebugInfoUsedSpace = 0;
  size_t SeparateFootprint = 0;
  size_t SeparateUsedSpace = 0;
};

// What one heap reports of itself in its statistics; the engines fill what they know.
struct HeapSummary {
  size_t Footprint = 0;
  size_t UsedSpace = 0;
  size_t Granularity = 0;
  size_t Reserve = 0;
  size_t Bookkeeping = 0;
  size_t Segments = 0;
  size_t GrowthStep = 0;
  size_t DirectSpace = 0;
};

// Walks of an engine's memory for statistics and debugging tools.
class HeapMemoryVisitor {
 public:
  virtual ~HeapMemoryVisitor() = default;
  // `segment` is the engine's record of the segment the range lies in (null when none).
  virtual void Visit(const void* segment, uintptr_t address, size_t size, unsigned code) = 0;
};

class HeapSegmentVisitor {
 public:
  virtual ~HeapSegmentVisitor() = default;
  virtual void Visit(unsigned code, MemoryHeap* heap, uintptr_t address, size_t size) = 0;
};

// Links of a heap in its parent's child list; the child list's head is a sentinel of this type,
// pointing at itself when the list is empty. A heap outside any list has both links all bits set.
struct HeapListNode {
  HeapListNode* prevLink = this;
  HeapListNode* nextLink = this;
};

class MemoryHeap : protected HeapListNode {
 public:
  enum HeapFlags : unsigned {
    Heap_ThreadUnsafe = 0x1,
    Heap_FastTinyBlocks = 0x2,
    Heap_FixedGranularity = 0x4,
    Heap_NoSecondFlag = 0x10,  // the heap's second flag starts clear
    Heap_UserDebug = 0x1000,   // reported apart from its parent
  };

  struct HeapDesc {
    unsigned Flags = 0;
    size_t MinAlign = 16;
    size_t Granularity = 0x2000;
    size_t Reserve = 0x2000;
    size_t Threshold = ~size_t(0);
    size_t Limit = 0;
    size_t HeapId = 0;
    size_t Arena = 0;

    // The description the kit starts with when the host gives none.
    static HeapDesc StartupDefault() {
      HeapDesc d;
      d.Granularity = 0x4000;
      d.Reserve = 0x4000;
      d.Threshold = 0x40000;
      d.HeapId = 1;
      return d;
    }
  };

  MemoryHeap(const MemoryHeap&) = delete;
  MemoryHeap& operator=(const MemoryHeap&) = delete;

  virtual void CreateArena(size_t arena, SysAllocPaged* sysAlloc) = 0;
  virtual void DestroyArena(size_t arena) = 0;
  virtual bool ArenaIsEmpty(size_t arena) = 0;

  // A named child of this heap with its count at 1, or null when memory is short.
  virtual MemoryHeap* CreateHeap(const char* name, const HeapDesc& desc) = 0;
  virtual void SetLimitHandler(HeapLimitHandler* handler) = 0;
  virtual void SetLimit(size_t newLimit) = 0;
  virtual void AddRef();
  virtual void Release();

  // Do not pass a literal 0 as alignment: it would also match the AllocInfo pointer.
  virtual void* Alloc(size_t size, size_t align, const AllocInfo* info = nullptr) = 0;
  virtual void* Alloc(size_t size, const AllocInfo* info = nullptr) = 0;
  // Works on a block of any heap: the owner is found from the address. Null (old block kept)
  // on failure; a null pointer allocates in this heap.
  virtual void* Realloc(void* oldPtr, size_t newSize) = 0;
  // Null is ignored; the owner is found from the address.
  virtual void Free(void* ptr) = 0;
  virtual void* AllocInHeapOf(const void* thisPtr, size_t size, size_t align, const AllocInfo* info = nullptr);
  virtual void* AllocInHeapOf(const void* thisPtr, size_t size, const AllocInfo* info = nullptr);
  virtual MemoryHeap* GetHeapOf(const void* ptr) = 0;
  virtual size_t GetUsableSize(const void* ptr) = 0;
  virtual void* AllocDirect(size_t size) = 0;
  virtual void FreeDirect(void* ptr, size_t size) = 0;

  virtual size_t GetFootprint() = 0;
  virtual size_t GetTotalFootprint();
  virtual size_t GetUsedSpace() = 0;
  virtual size_t GetTotalUsedSpace();
  virtual void GetRootStats(RootStats* stats) = 0;
  // Adds the heap summary statistics to the bag; children reported apart are left out.
  virtual bool GetStats(StatBag* bag);
  // Walks of the engine's memory (the paged engine; the direct engine has none).
  virtual void VisitMemory(HeapMemoryVisitor* visitor, unsigned flags) { (void)visitor, (void)flags; }
  virtual void VisitRootSegments(HeapSegmentVisitor* visitor) { (void)visitor; }
  virtual void VisitHeapSegments(HeapSegmentVisitor* visitor) { (void)visitor; }

  // Destroys the children, then this heap, whatever the counts.
  virtual void DestroyItself();
  virtual void ReleaseCachedMemory() {}
  virtual bool ReportLeaks() { return false; }
  virtual void CheckIntegrity() {}
  virtual void AccumulateSeparateStats(RootStats* stats);

  const char* GetName() const { return name_; }
  const HeapDesc& GetDesc() const { return desc_; }
  size_t GetId() const { return desc_.HeapId; }
  unsigned GetFlags() const { return desc_.Flags; }
  MemoryHeap* GetParent() const { return parent_; }
  int32_t GetRefCount() const { return refCount_; }
  size_t GetLimit() const { return desc_.Limit; }
  // A hard cap that the heap's owner keeps through its limit handler (0: none): the heap only
  // carries it from whoever made the heap to that handler.
  size_t GetUserLimit() const { return userLimit_; }
  void SetUserLimit(size_t limit) { userLimit_ = limit; }
  // The share of its footprint by which the owner's limit handler lets the heap grow past its
  // limit, carried the same way.
  float GetLimitGrowth() const { return limitGrowth_; }
  void SetLimitGrowth(float growth) { limitGrowth_ = growth; }
  // When exactly this block (allocated from this heap) is later freed through the kit, the heap
  // releases itself once: a creator hands its creation reference to the first object it builds
  // on the heap, which then lives exactly as long as that object. Unchecked, and unlocked: the
  // creator calls it before anyone else sees the heap.
  void SetReleaseOnFree(const void* block) { releaseOnFree_ = block; }
  // Ties the heap to the calling thread; unlocked like SetReleaseOnFree.
  void SetOwnerThread();
  // The owning thread's id, 0 when none was set.
  uint64_t GetOwnerThread() const { return ownerThread_; }
  // Whether the heap's operations take its lock (clear for Heap_ThreadUnsafe).
  bool UsesLocks() const { return useLock_; }
  // Recorded from the description (clear for Heap_NoSecondFlag); no operation reads it.
  bool GetSecondFlag() const { return secondFlag_; }

  // Children in creation order.
  MemoryHeap* GetFirstChild() const { return ChildAt(childList_.nextLink); }
  MemoryHeap* GetNextSibling() const { return parent_ ? parent_->ChildAt(nextLink) : nullptr; }

 protected:
  MemoryHeap(MemoryHeap* parent, const HeapDesc& desc, const char* name, size_t selfSize);
  virtual ~MemoryHeap() = default;

  // The engine's lock over everything its heaps share.
  virtual Lock* RootLock() = 0;
  // Tears down and frees one heap whose children are already gone.
  virtual void DestroyHeap(MemoryHeap* heap) = 0;
  // Called with the heap's lock held.
  virtual void GetSummary(HeapSummary* summary) = 0;

  // The lock over the engine's allocation state: none for a heap that takes no locks.
  Lock* HeapLock() { return useLock_ ? &heapLock_ : nullptr; }
  // The child list is guarded by the heap's lock whether or not its allocations take it.
  Lock* ChildListLock() { return &heapLock_; }
  void AppendChild(MemoryHeap* child);
  void UnlinkChild(MemoryHeap* child);
  // Frees the block and, when it is the heap's auto-release block, releases the heap.
  void AfterFree(const void* ptr);
  void SetLimitField(size_t limit) { desc_.Limit = limit; }

  size_t selfSize_;
  int32_t refCount_ = 1;
  uint64_t ownerThread_ = 0;
  const void* releaseOnFree_ = nullptr;
  HeapDesc desc_;
  size_t userLimit_ = 0;
  float limitGrowth_ = 0.25f;
  MemoryHeap* parent_;
  HeapListNode childList_;
  Lock heapLock_;
  bool useLock_;
  bool secondFlag_;
  const char* name_;

 private:
  static HeapListNode* kUnlinked() { return reinterpret_cast<HeapListNode*>(~uintptr_t(0)); }
  MemoryHeap* ChildAt(const HeapListNode* node) const {
    return node == &childList_ ? nullptr : static_cast<MemoryHeap*>(const_cast<HeapListNode*>(node));
  }
};

using HeapDesc = MemoryHeap::HeapDesc;

// The global heap "Global": set by the engine at start-up, cleared at shutdown.
extern MemoryHeap* GlobalHeap;

// The engines' shutdown step: reports leaks, destroys the global heap with its children and
// clears the pointer. False when a leak was reported.
bool DestroyGlobalHeap();

}  // namespace Calyxa
