/*
 * Runs kit threads as detached pthreads and keeps a process-wide count of started runs, so that
 * shutdown can wait for them. Start takes a self-reference and lists the thread before creating
 * the pthread. EntryPoint applies affinity and the nice value and calls Run. Finish then marks the
 * thread finished, drops that reference, runs the wait handlers and removes the listing last. The
 * list lives on GlobalHeap and is made on the first Add. A static std::mutex, separate from the
 * list's own Mutex, guards its creation and destruction.
 */
#include "uikit/kernel/thread.h"

#include "uikit/kernel/hash_table.h"
#include "uikit/kernel/mutex.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <ctime>
#include <mutex>
#include <new>

namespace Calyxa {

namespace {

struct ThreadPointerHash {
  uint64_t operator()(Thread* thread) const {
    const uint64_t p = uint64_t(reinterpret_cast<uintptr_t>(thread));
    // Folds higher bits into the low ones, which pointer alignment leaves mostly zero.
    return p ^ (p >> 6);
  }
};

// A thread that is started again while its last run is still leaving is listed twice for a
// moment; the count keeps the later run listed when the earlier one removes itself.
struct ThreadListData {
  HashTable<Thread*, int32_t, ThreadPointerHash> threads;
  Mutex mutex;
  MutexCondition emptied;
  uint32_t creatorId = Thread::CurrentId();
};

ThreadListData* gThreadList = nullptr;

std::mutex& ThreadListCreation() {
  static std::mutex creation;
  return creation;
}

ThreadListData* ThreadListGetOrCreate() {
  std::lock_guard<std::mutex> hold(ThreadListCreation());
  // Without GlobalHeap or memory the list stays null, so Add fails and with it Start.
  if (!gThreadList && GlobalHeap) {
    void* memory = GlobalHeap->Alloc(sizeof(ThreadListData));
    if (memory) gThreadList = new (memory) ThreadListData;
  }
  return gThreadList;
}

ThreadListData* ThreadListExisting() {
  std::lock_guard<std::mutex> hold(ThreadListCreation());
  return gThreadList;
}

}  // namespace

bool ThreadList::Add(Thread* thread) {
  ThreadListData* list = ThreadListGetOrCreate();
  if (!list) return false;
  Mutex::Locker hold(&list->mutex);
  if (int32_t* count = list->threads.Get(thread)) {
    ++*count;
    return true;
  }
  return list->threads.Add(thread, 1);
}

void ThreadList::Remove(Thread* thread) {
  // Never creates the list; once the list is gone, Remove does nothing and GetCount reports 0.
  ThreadListData* list = ThreadListExisting();
  if (!list) return;
  Mutex::Locker hold(&list->mutex);
  int32_t* count = list->threads.Get(thread);
  if (!count) return;
  if (--*count > 0) return;
  list->threads.Remove(thread);
  // Wakes WaitAllAndDestroy only when the last listed run ends.
  if (list->threads.GetSize() == 0) list->emptied.NotifyOne();
}

size_t ThreadList::GetCount() {
  ThreadListData* list = ThreadListExisting();
  if (!list) return 0;
  Mutex::Locker hold(&list->mutex);
  return list->threads.GetSize();
}

void ThreadList::WaitAllAndDestroy() {
  ThreadListData* list = ThreadListExisting();
  if (!list) return;
  {
    Mutex::Locker hold(&list->mutex);
    while (list->threads.GetSize() != 0) list->emptied.Wait(&list->mutex, -1);
  }
  // The global is cleared under the creation lock before the memory is freed, so a later Add
  // builds a new list.
  std::lock_guard<std::mutex> hold(ThreadListCreation());
  gThreadList = nullptr;
  list->~ThreadListData();
  GlobalHeap->Free(list);
}

Thread::Thread(size_t stackSize, int32_t processor)
    : WaitableObject(true), stackSize_(stackSize), processor_(processor) {}

Thread::Thread(ThreadFn fn, void* userData, size_t stackSize, int32_t processor, State initialState)
    : WaitableObject(true), fn_(fn), userData_(userData), stackSize_(stackSize), processor_(processor) {
  if (initialState != NotRunning) Start(initialState);
}

Thread::~Thread() = default;

int32_t Thread::Run() { return fn_ ? fn_(this, userData_) : 0; }

void Thread::ChangeFlags(int32_t clear, int32_t set) {
  int32_t old = flags_.load();
  // On failure compare_exchange_weak reloads old, so the loop retries with the current flags until
  // no other change slipped in between.
  while (!flags_.compare_exchange_weak(old, (old & ~clear) | set)) {
  }
}

bool Thread::Start(State state) {
  if (state == NotRunning) return false;
  // A thread still running is waited on until its last run ends, so Start on it blocks instead of
  // starting a second run.
  if ((suspendCount_ > 0 || (flags_.load() & Flag_Running)) && !WaitableObject::Wait(-1)) return false;

  AddRef();  // the running thread's own
  if (!ThreadList::Add(this)) {
    Release();
    return false;
  }
  exitCode_ = 0;
  suspendCount_ = 0;
  // Assigning replaces every flag and clears Flag_Finished, so the thread is not ready until this
  // run ends.
  flags_ = state == Running ? Flag_Running : Flag_StartSuspended;

  pthread_attr_t attr;
  pthread_attr_init(&attr);
  // Stack sizes below PTHREAD_STACK_MIN are raised to it; the thread is detached, so nothing joins
  // it and the reference and listing track the run.
  size_t stack = stackSize_ < size_t(PTHREAD_STACK_MIN) ? size_t(PTHREAD_STACK_MIN) : stackSize_;
  pthread_attr_setstacksize(&attr, stack);
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  pthread_t handle;
  const int result = pthread_create(&handle, &attr, EntryPoint, this);
  pthread_attr_destroy(&attr);
  // Undoes the listing and the reference in the reverse order they were taken.
  if (result != 0) {
    flags_ = 0;
    ThreadList::Remove(this);
    Release();
    return false;
  }
  return true;
}

void* Thread::EntryPoint(void* self) {
  auto* thread = static_cast<Thread*>(self);
  if (thread->processor_ >= 0 && thread->processor_ < CPU_SETSIZE) {
    // One processor: bit `processor` of the mask.
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(thread->processor_, &set);
    pthread_setaffinity_np(pthread_self(), sizeof(set), &set);
  }
  // On Linux, setpriority with a thread id sets that thread's nice value. Priority is read here,
  // so SetPriority after Start takes effect from the next run. Priority_Idle (6) maps to -15 and
  // then to nice 19.
  setpriority(PRIO_PROCESS, id_t(CurrentId()), NiceForWindowsPriority(MapPriority(thread->priority_)));
  thread->threadId_ = CurrentId();
  // A suspended start has no separate resume here: the thread starts at once.
  if (thread->flags_.load() & Flag_StartSuspended) thread->ChangeFlags(Flag_StartSuspended, 0);
  const int32_t exitCode = thread->Run();
  thread->exitCode_ = exitCode;
  thread->Finish();
  return nullptr;
}

void Thread::Finish() {
  WaitHandlerList* list = TakeHandlerList();
  ChangeFlags(Flag_Running, 0);
  ChangeFlags(0, Flag_Finished);
  // May destroy this thread object: nothing of it is touched after this.
  Thread* self = this;
  Release();
  if (list) {
    list->CallAll();
    list->Release();
  }
  ThreadList::Remove(self);
}

void Thread::Exit(int32_t exitCode) {
  OnExit(exitCode);
  exitCode_ = exitCode;
  Finish();
  // Ends the pthread without returning into Run or EntryPoint, so Finish does not run a second
  // time.
  pthread_exit(nullptr);
}

int32_t Thread::MapPriority(int32_t priority) {
  switch (priority) {
    case Priority_TimeCritical: return 15;
    case Priority_Highest: return 2;
    case Priority_AboveNormal: return 1;
    case Priority_Normal: return 0;
    case Priority_BelowNormal: return -1;
    case Priority_Lowest: return -2;
    case Priority_Idle: return -15;
    default: return 0;
  }
}

int32_t Thread::NiceForWindowsPriority(int32_t windowsPriority) {
  switch (windowsPriority) {
    case 15: return -20;
    case 2: return -10;
    case 1: return -5;
    case -1: return 5;
    case -2: return 10;
    case -15: return 19;
    default: return 0;
  }
}

uint32_t Thread::CurrentId() { return uint32_t(gettid()); }

bool Thread::SleepMilliseconds(uint32_t milliseconds) {
  // 1500 ms gives {1, 500000000}. nanosleep writes the time left back into left, so an interrupted
  // sleep resumes; any other failure ends the loop, and the result is true in every case.
  timespec left{time_t(milliseconds / 1000), long(milliseconds % 1000) * 1000000L};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
  return true;
}

bool Thread::SleepSeconds(uint32_t seconds) { return SleepMilliseconds(seconds * 1000); }

}  // namespace Calyxa
