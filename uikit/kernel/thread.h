#pragma once
// Kit threads: a function (or an overridden Run) on its own system thread with a chosen stack
// size, processor and priority. A started thread holds a reference to itself until its body
// returns and is listed process-wide, so that kit shutdown waits for every kit thread to end.
// A Thread is ready once it has finished.

#include "uikit/kernel/waitable.h"


#include <atomic>
#include <cstddef>
#include <cstdint>

namespace Calyxa {

class Thread : public WaitableObject {
 public:
  using ThreadFn = int32_t (*)(Thread* thread, void* userData);

  enum Flags : int32_t { Flag_Running = 0x1, Flag_Finished = 0x2, Flag_StartSuspended = 0x8 };
  // Kit priority values; anything else runs as Priority_Normal.
  enum Priority : int32_t {
    Priority_TimeCritical = 0,
    Priority_Highest = 1,
    Priority_AboveNormal = 2,
    Priority_Normal = 3,
    Priority_BelowNormal = 4,
    Priority_Lowest = 5,
    Priority_Idle = 6,
  };
  enum State : int32_t { NotRunning = 0, Running = 1, Suspended = 2 };

  static constexpr size_t kDefaultStackSize = 0x20000;

  explicit Thread(size_t stackSize = kDefaultStackSize, int32_t processor = -1);
  Thread(ThreadFn fn, void* userData, size_t stackSize = kDefaultStackSize, int32_t processor = -1,
         State initialState = NotRunning);

  bool IsReady() override { return (flags_.load() & Flag_Finished) != 0; }
  AcquireInterface* GetAcquirer() override { return OwnAcquirer(); }

  virtual int32_t Run();
  virtual void OnExit(int32_t exitCode) { (void)exitCode; }
  virtual bool Start(State state = Running);
  // On the thread itself: ends it with the code. Never returns.
  [[noreturn]] virtual void Exit(int32_t exitCode);

  void SetPriority(int32_t priority) { priority_ = priority; }
  int32_t GetPriority() const { return priority_; }
  int32_t GetFlags() const { return flags_.load(); }
  int32_t GetExitCode() const { return exitCode_.load(); }
  uint32_t GetThreadId() const { return threadId_.load(); }
  size_t GetStackSize() const { return stackSize_; }
  int32_t GetProcessor() const { return processor_; }

  // The Windows scheduling priority a kit priority stands for (15 time critical ... -15 idle).
  static int32_t MapPriority(int32_t priority);
  // The Linux nice value the thread runs at for a Windows priority; a value the system refuses
  // (raising needs privilege) is ignored.
  static int32_t NiceForWindowsPriority(int32_t windowsPriority);

  static uint32_t CurrentId();
  static bool SleepMilliseconds(uint32_t milliseconds);
  static bool SleepSeconds(uint32_t seconds);

 protected:
  ~Thread() override;

 private:
  static void* EntryPoint(void* self);
  void Finish();
  void ChangeFlags(int32_t clear, int32_t set);

  ThreadFn fn_ = nullptr;
  void* userData_ = nullptr;
  std::atomic<int32_t> flags_{0};
  int32_t suspendCount_ = 0;
  size_t stackSize_;
  int32_t processor_;
  int32_t priority_ = Priority_Normal;
  std::atomic<uint32_t> threadId_{0};
  std::atomic<int32_t> exitCode_{0};
};

// Every started kit thread until its body has returned. Kit shutdown waits for it to empty.
class ThreadList {
 public:
  static bool Add(Thread* thread);
  static void Remove(Thread* thread);
  static size_t GetCount();
  // Waits until every listed thread has ended, then destroys the list (kit shutdown).
  static void WaitAllAndDestroy();
};

}  // namespace Calyxa
