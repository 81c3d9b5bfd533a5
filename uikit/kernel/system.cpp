/*
 * Starts and stops the kit around one process-wide system allocator pointer. Start-up returns true
 * at once while a pointer is set; otherwise it starts the timer and has the allocator build its
 * heap engine. Shutdown waits for kit threads, tears down the heap engine, clears the pointer and
 * stops the timer, in that order. The Orl class forwards to the same start-up.
 */
#include "uikit/kernel/system.h"

#include "uikit/kernel/sys_alloc.h"
#include "uikit/kernel/thread.h"
#include "uikit/kernel/timer.h"

namespace Calyxa {

namespace {
SysAllocBase* gSysAlloc = nullptr;
}

System::System() { InitWithDesc(HeapDesc::StartupDefault(), ViewerSysAlloc::GetInstance()); }

System::System(SysAllocBase* sysAlloc) { InitWithDesc(HeapDesc::StartupDefault(), sysAlloc); }

System::System(const HeapDesc& desc, SysAllocBase* sysAlloc) { InitWithDesc(desc, sysAlloc); }

System::~System() { Destroy(); }

bool System::Init(SysAllocBase* sysAlloc) { return InitWithDesc(HeapDesc::StartupDefault(), sysAlloc); }

bool System::InitWithDesc(const HeapDesc& desc, SysAllocBase* sysAlloc) {
  // Already started: the given allocator and description are ignored.
  if (gSysAlloc) return true;
  if (!sysAlloc) return false;
  Timer::Start();
  if (!sysAlloc->InitHeapEngine(desc)) {
    // Stops the timer again, so a failed start leaves it stopped.
    Timer::Stop();
    return false;
  }
  // Set only after the engine is built, so GetSysAlloc stays null on failure.
  gSysAlloc = sysAlloc;
  return true;
}

void System::Destroy() {
  if (!gSysAlloc) return;
  SysAllocBase* sysAlloc = gSysAlloc;
  // Kit threads run on the kit's heaps: they end before the heaps go.
  ThreadList::WaitAllAndDestroy();
  sysAlloc->ShutdownHeapEngine();
  gSysAlloc = nullptr;
  Timer::Stop();
}

bool System::HasMemoryHeap() { return GlobalHeap != nullptr; }

SysAllocBase* System::GetSysAlloc() { return gSysAlloc; }

namespace Orl {

bool System::Init(SysAllocBase* sysAlloc) { return InitWithDesc(HeapDesc::StartupDefault(), sysAlloc); }

bool System::InitWithDesc(const HeapDesc& desc, SysAllocBase* sysAlloc) {
  return Calyxa::System::InitWithDesc(desc, sysAlloc);
}

}  // namespace Orl

}  // namespace Calyxa
