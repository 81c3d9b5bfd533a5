/*
 * Acquires by atomically swapping in 1 until the previous word was 0, yielding between tries.
 */
#include "sdk/foundation/znx_spin_lock.h"

#include <sched.h>

void ZnxSpinLock::Lock() {
  while (mWord.exchange(1, std::memory_order_acquire) != 0) {
    sched_yield();
  }
}
