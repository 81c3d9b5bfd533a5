#pragma once
// The state through which a host runs the loader's tasks on threads of its own (state 24).
// Without one, every task runs on the thread that asked for the load.

#include "uikit/kernel/ref_count.h"
#include "uikit/kernel/state_bag.h"

namespace Calyxa::Orl {

class Task : public RefCountBase {
 public:
  virtual void Execute() = 0;
  // The task manager drops the task; `started` tells whether it had begun to run.
  virtual void OnAbandon(bool started) { (void)started; }
};

class TaskManager : public State {
 public:
  TaskManager() : State(State_TaskManager) {}

  // False when the caller is to run the task itself. A manager that accepts keeps its own
  // reference until the task has run.
  virtual bool SubmitTask(Task* task) = 0;
  virtual void AbandonTask(Task* task) = 0;
};

}  // namespace Calyxa::Orl
