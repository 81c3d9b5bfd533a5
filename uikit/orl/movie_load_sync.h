#pragma once
// What readers of a movie that is still loading wait on: a recursive mutex, a condition on it,
// and the "finished" flag set when the task that fills the data goes away.

#include "uikit/kernel/mutex.h"
#include "uikit/kernel/ref_count.h"

namespace Calyxa::Orl {

class MovieLoadSync : public RefCountBase {
 public:
  Mutex SyncMutex;
  MutexCondition SyncCondition;
  bool Finished = false;  // under SyncMutex
};

}  // namespace Calyxa::Orl
