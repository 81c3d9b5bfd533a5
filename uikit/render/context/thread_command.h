#pragma once
// Work handed to another thread: a counted command, and the queue that runs it on the thread it
// serves. The viewer's queue runs every command at once on the pushing thread.

#include "uikit/kernel/ref_count.h"

namespace Calyxa::Render {

class ThreadCommand : public RefCountBase {
 public:
  virtual void Execute() = 0;
};

class ThreadCommandQueue {
 public:
  virtual ~ThreadCommandQueue() = default;
  // Runs the command on the queue's thread, now or later; the queue holds a reference meanwhile.
  virtual void PushThreadCommand(ThreadCommand* command) = 0;
};

}  // namespace Calyxa::Render
