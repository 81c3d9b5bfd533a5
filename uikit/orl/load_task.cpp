/*
 * Ties each load task to its states and loader: construction adds a reference and registers, and
 * destruction unregisters first, since the loader is reached through those states.
 */
#include "uikit/orl/load_task.h"

#include "uikit/orl/load_states.h"
#include "uikit/orl/loader_impl.h"

namespace Calyxa::Orl {

LoadTask::LoadTask(uint32_t type, LoadStates* loadStates) : type_(type), loadStates_(loadStates) {
  loadStates_->AddRef();
  if (LoaderImpl* loader = loadStates_->GetLoader()) loader->RegisterLoadTask(this);
}

LoadTask::~LoadTask() {
  if (LoaderImpl* loader = loadStates_->GetLoader()) loader->UnregisterLoadTask(this);
  loadStates_->Release();
}

}  // namespace Calyxa::Orl
