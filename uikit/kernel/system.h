#pragma once
// The kit's start-up object. Starting while started changes nothing, so nested System objects
// are harmless; the first destructor to run shuts the kit down and later ones do nothing.

#include "uikit/kernel/memory_heap.h"

namespace Calyxa {

class SysAllocBase;

class System {
 public:
  // On the default aligned allocator with the default description.
  System();
  explicit System(SysAllocBase* sysAlloc);
  System(const HeapDesc& desc, SysAllocBase* sysAlloc);
  ~System();

  System(const System&) = delete;
  System& operator=(const System&) = delete;

  static bool Init(SysAllocBase* sysAlloc);
  // False when the allocator could not build its heap engine and global heap; the kit then
  // stays stopped, so that no kit code ever runs without a global heap.
  static bool InitWithDesc(const HeapDesc& desc, SysAllocBase* sysAlloc);
  static void Destroy();

  static bool HasMemoryHeap();
  static SysAllocBase* GetSysAlloc();
};

namespace Orl {

class System {
 public:
  static bool Init(SysAllocBase* sysAlloc);
  static bool InitWithDesc(const HeapDesc& desc, SysAllocBase* sysAlloc);
};

}  // namespace Orl

}  // namespace Calyxa
