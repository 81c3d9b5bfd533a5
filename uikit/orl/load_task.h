#pragma once
// The base of the loader's tasks (reading a movie's frames, reading an image, binding a movie):
// each carries its type and its load's states, and is known to its loader while it lives, so
// that a loader going away can ask the task manager to drop the tasks still queued.

#include "uikit/orl/task_manager.h"

#include <cstdint>

namespace Calyxa::Orl {

class LoadStates;

class LoadTask : public Task {
 public:
  enum TaskType : uint32_t { Type_MovieLoad = 0x20001, Type_ImageLoad = 0x20002, Type_MovieBind = 0x20003 };

  uint32_t GetTaskType() const { return type_; }
  LoadStates* GetLoadStates() const { return loadStates_; }

 protected:
  // Keeps a reference to the states and registers with their loader.
  LoadTask(uint32_t type, LoadStates* loadStates);
  ~LoadTask() override;

 private:
  uint32_t type_;
  LoadStates* loadStates_;
};

}  // namespace Calyxa::Orl
