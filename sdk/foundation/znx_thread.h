#pragma once
// A thread wrapper for the SDK's background work (the non-blocking import and export).
//
// Linux has no safe way to suspend a running thread or to end one from outside, so:
// - a thread created suspended waits at a start gate until it is resumed;
// - suspending a thread that already runs is refused (false);
// - Kill never ends a thread by force: it asks the thread to stop (the entry function polls
//   ZnxThreadStopRequested) and reports false while the thread still runs;
// - the destructor asks the thread to stop and then joins it.

#include <cstdint>

using ZnxThreadProc = void (*)(void* argument);

struct ZnxThreadState;

// The thread record: the entry function, its argument and the thread handle (null when
// creation failed or after the thread was closed). Holders that keep only the record use its
// operations directly.
struct ZnxThreadRecord {
  ZnxThreadProc mEntry = nullptr;
  void* mArgument = nullptr;
  ZnxThreadState* mHandle = nullptr;

  // Creates the thread; returns false (and leaves the handle null) when it cannot.
  bool Start(bool startSuspended);
  bool Suspend();
  bool Resume();
  bool Join();
  bool Kill();
  // 1 while the thread runs (or waits to be resumed), 0 once it has ended, 2 without a thread.
  int32_t GetState() const;
  // 1 (idle) .. 7 (time critical), 4 being normal; 0 without a thread.
  int32_t GetPriority() const;
  bool SetPriority(int32_t priority);
};

class ZnxThread {
 public:
  ZnxThread(ZnxThreadProc entry, void* argument, bool startSuspended);
  ZnxThread(ZnxThreadProc entry, void* argument, int32_t priority, bool startSuspended);
  virtual ~ZnxThread();

  ZnxThread(const ZnxThread&) = delete;
  ZnxThread& operator=(const ZnxThread&) = delete;

  bool Suspend();
  bool Resume();
  bool Join();
  bool Kill();
  int32_t GetState() const;
  int32_t GetPriority() const;
  bool SetPriority(int32_t priority);

  ZnxThreadRecord* GetRecord() const { return mRecord; }

 private:
  ZnxThreadRecord* mRecord;
};

// True inside a thread started by ZnxThread once Kill or the destructor asked it to stop.
// Long-running entry functions poll it and return early. False on any other thread.
bool ZnxThreadStopRequested();
