#include "sdk/foundation/znx_thread.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "sdk/foundation/znx_alloc.h"

struct ZnxThreadState {
  ZnxThreadProc entry = nullptr;
  void* argument = nullptr;
  std::thread thread;

  // Start gate: a thread created suspended waits here until it is resumed (or its start is
  // cancelled by Kill or the destructor).
  std::mutex gateMutex;
  std::condition_variable gate;
  int32_t suspendCount = 0;
  bool released = false;
  bool startCancelled = false;

  std::atomic<bool> ended{false};
  std::atomic<bool> stopRequested{false};
  std::atomic<int32_t> priority{4};
};

namespace {

thread_local const std::atomic<bool>* tStopFlag = nullptr;

void ThreadMain(ZnxThreadState* state) {
  bool run;
  {
    std::unique_lock<std::mutex> lock(state->gateMutex);
    state->gate.wait(lock, [state] { return state->released; });
    run = !state->startCancelled;
  }
  if (run) {
    tStopFlag = &state->stopRequested;
    state->entry(state->argument);
    tStopFlag = nullptr;
  }
  state->ended.store(true, std::memory_order_release);
}

bool IsReleased(ZnxThreadState* state) {
  std::lock_guard<std::mutex> lock(state->gateMutex);
  return state->released;
}

void CloseHandle(ZnxThreadRecord* record) {
  ZnxThreadState* state = record->mHandle;
  if (state->thread.joinable()) state->thread.join();
  state->~ZnxThreadState();
  ZnxFree(state);
  record->mHandle = nullptr;
}

}  // namespace

bool ZnxThreadStopRequested() {
  return tStopFlag != nullptr && tStopFlag->load(std::memory_order_acquire);
}

bool ZnxThreadRecord::Start(bool startSuspended) {
  if (mHandle || !mEntry) return false;
  ZnxThreadState* state = new (ZnxMalloc(sizeof(ZnxThreadState))) ZnxThreadState();
  state->entry = mEntry;
  state->argument = mArgument;
  if (startSuspended) {
    state->suspendCount = 1;
  } else {
    state->released = true;
  }
  try {
    state->thread = std::thread(ThreadMain, state);
  } catch (const std::system_error&) {
    state->~ZnxThreadState();
    ZnxFree(state);
    return false;
  }
  mHandle = state;
  return true;
}

bool ZnxThreadRecord::Suspend() {
  if (!mHandle) return false;
  std::lock_guard<std::mutex> lock(mHandle->gateMutex);
  // Only a thread that has not started yet can be held; a running one cannot be suspended
  // safely here.
  if (mHandle->released) return false;
  ++mHandle->suspendCount;
  return true;
}

bool ZnxThreadRecord::Resume() {
  if (!mHandle) return false;
  {
    std::lock_guard<std::mutex> lock(mHandle->gateMutex);
    if (mHandle->released) return true;
    if (mHandle->suspendCount > 0) --mHandle->suspendCount;
    if (mHandle->suspendCount > 0) return true;
    mHandle->released = true;
  }
  mHandle->gate.notify_all();
  return true;
}

bool ZnxThreadRecord::Join() {
  if (!mHandle) return false;
  // A thread cannot wait for itself, and one still held at its start gate would never end.
  if (mHandle->thread.get_id() == std::this_thread::get_id()) return false;
  if (!IsReleased(mHandle)) return false;
  mHandle->thread.join();
  return Kill();
}

bool ZnxThreadRecord::Kill() {
  if (!mHandle) return false;
  if (mHandle->thread.get_id() == std::this_thread::get_id()) {
    mHandle->stopRequested.store(true, std::memory_order_release);
    return false;
  }
  bool wakeGate = false;
  {
    std::lock_guard<std::mutex> lock(mHandle->gateMutex);
    if (!mHandle->released) {
      // Never started: it ends without running its entry function.
      mHandle->startCancelled = true;
      mHandle->released = true;
      wakeGate = true;
    }
  }
  if (wakeGate) {
    mHandle->gate.notify_all();
    CloseHandle(this);
    return true;
  }
  if (mHandle->ended.load(std::memory_order_acquire)) {
    CloseHandle(this);
    return true;
  }
  // Still running: ask it to stop and report that it did not stop at once. The handle stays
  // so that a later Join can still wait for it.
  mHandle->stopRequested.store(true, std::memory_order_release);
  return false;
}

int32_t ZnxThreadRecord::GetState() const {
  if (!mHandle) return 2;
  return mHandle->ended.load(std::memory_order_acquire) ? 0 : 1;
}

int32_t ZnxThreadRecord::GetPriority() const {
  if (!mHandle) return 0;
  return mHandle->priority.load(std::memory_order_relaxed);
}

bool ZnxThreadRecord::SetPriority(int32_t priority) {
  if (!mHandle || priority < 1 || priority > 7) return false;
  // Raising a thread above normal needs privileges on Linux; the level is kept so that it
  // reads back as set.
  mHandle->priority.store(priority, std::memory_order_relaxed);
  return true;
}

ZnxThread::ZnxThread(ZnxThreadProc entry, void* argument, bool startSuspended)
    : mRecord(new (ZnxMalloc(sizeof(ZnxThreadRecord))) ZnxThreadRecord()) {
  mRecord->mEntry = entry;
  mRecord->mArgument = argument;
  mRecord->Start(startSuspended);
}

ZnxThread::ZnxThread(ZnxThreadProc entry, void* argument, int32_t priority, bool startSuspended)
    : mRecord(new (ZnxMalloc(sizeof(ZnxThreadRecord))) ZnxThreadRecord()) {
  mRecord->mEntry = entry;
  mRecord->mArgument = argument;
  if (!mRecord->Start(true)) return;
  mRecord->SetPriority(priority);
  if (!startSuspended) mRecord->Resume();
}

ZnxThread::~ZnxThread() {
  if (mRecord->mHandle && !mRecord->Kill()) {
    // Kill has asked the thread to stop; wait for it rather than free what it still uses.
    mRecord->Join();
  }
  mRecord->~ZnxThreadRecord();
  ZnxFree(mRecord);
}

bool ZnxThread::Suspend() { return mRecord->Suspend(); }
bool ZnxThread::Resume() { return mRecord->Resume(); }
bool ZnxThread::Join() { return mRecord->Join(); }
bool ZnxThread::Kill() { return mRecord->Kill(); }
int32_t ZnxThread::GetState() const { return mRecord->GetState(); }
int32_t ZnxThread::GetPriority() const { return mRecord->GetPriority(); }
bool ZnxThread::SetPriority(int32_t priority) { return mRecord->SetPriority(priority); }
