#include "uikit/kernel/msg_format.h"
#include "uikit/orl/load_states.h"
#include "uikit/orl/movie/array_edit.h"
#include "uikit/orl/movie/movie_impl.h"
#include "uikit/orl/movie/script_load.h"
#include "uikit/orl/movie_def_impl.h"

#include <chrono>
#include <new>

namespace Calyxa::Orl {

bool MovieImpl::QueueScriptLoad(ScriptLoadRequest* request, uint32_t delay) {
  if (!request || !loadQueue_.PushBack(QueuedLoad{request, loadCounter_ + delay})) return false;
  request->AddRef();
  return true;
}

void MovieImpl::ProcessLoadQueue() {
  // Due entries start in the order they were queued.
  for (size_t i = 0; i < loadQueue_.GetSize();) {
    if (int32_t(loadQueue_[i].Due - loadCounter_) > 0) {
      ++i;
      continue;
    }
    ScriptLoadRequest* request = loadQueue_[i].Request;
    ArrayRemove(&loadQueue_, i);
    LoaderImpl* loader = movieDef_ ? movieDef_->GetLoader() : nullptr;
    if (!request->IsCancelled() && loader) {
      auto* states = new LoadStates(loader, &stateBag_);
      String base;
      GetMovieDirectory(&base);
      auto* task = new ScriptLoadTask(states, ScriptLoadRequest::Kind(request->GetKind()), base, request->GetURL(),
                                      request->UrlDecode, request->TryAlternative);
      auto* completion = new LoadCompletion(request, task);
      if (completions_.PushBack(completion)) {
        if (!states->SubmitTask(task)) task->Execute();
      } else {
        delete completion;
      }
      task->Release();
      states->Release();
    }
    request->Release();
  }
  ++loadCounter_;
  // Results go over together, once every load has one.
  for (size_t i = 0; i < completions_.GetSize(); ++i) {
    if (!completions_[i]->IsReady()) return;
  }
  for (size_t i = 0; i < completions_.GetSize();) {
    LoadCompletion* completion = completions_[i];
    if (!completion->Process()) {
      ++i;
      continue;
    }
    ArrayRemove(&completions_, i);
    delete completion;
  }
}

void MovieImpl::CancelLoads() {
  for (size_t i = 0; i < loadQueue_.GetSize(); ++i) loadQueue_[i].Request->Release();
  loadQueue_.Clear();
  for (size_t i = 0; i < completions_.GetSize(); ++i) completions_[i]->Cancel();
  // One deadline for them all: a stalled fetch holds up neither a restart nor the movie's end
  // longer than the limit.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(loadWaitLimitMs_);
  for (size_t i = 0; i < completions_.GetSize(); ++i) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    completions_[i]->GetTask()->WaitDone(left.count() > 0 ? uint32_t(left.count()) : 0);
    delete completions_[i];
  }
  completions_.Clear();
}

bool MovieImpl::GetMovieDirectory(String* out) const {
  *out = String();
  if (!stage_ || !movieDef_) return false;
  String folder(movieDef_->GetFileURL());
  if (!folder.StripFileName()) {
    *out = String();
    return false;
  }
  *out = folder;
  return true;
}

String MovieImpl::MakeDefaultInstanceName() {
  String name;
  MsgFormat format{MsgSink(name)};
  format.Parse("instance{0}");
  format.AddUIntArgument(NextInstanceNumber());
  format.Finish();
  return name;
}

}  // namespace Calyxa::Orl
