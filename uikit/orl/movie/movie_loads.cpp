#include "uikit/kernel/array_buf.h"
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
  // Requests carried out here, after the queue was walked: their handlers run scripts, which may
  // queue or cancel loads.
  struct InPlaceLoad {
    ScriptLoadRequest* request;
    LoadStates* states;
  };
  ArrayBuf<InPlaceLoad> inPlace;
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
      if (request->InPlace) {
        if (inPlace.PushBack(InPlaceLoad{request, states})) {
          request->AddRef();
        } else {
          states->Release();
        }
        request->Release();
        continue;
      }
      String base;
      GetMovieDirectory(&base);
      auto* task = new ScriptLoadTask(states, ScriptLoadRequest::Kind(request->GetKind()), base, request->GetURL(),
                                      request->UrlDecode, request->TryAlternative);
      task->SetHttpRequest(request->HttpKind, request->Body.GetData(), request->Body.GetSize(), request->ContentType);
      task->SetBytes(request->GetBytes());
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
  for (size_t i = 0; i < inPlace.GetSize(); ++i) {
    if (!inPlace[i].request->IsCancelled()) inPlace[i].request->OnLoadInPlace(inPlace[i].states);
    inPlace[i].request->Release();
    inPlace[i].states->Release();
  }
  // Results go over together, once every load has one.
  for (size_t i = 0; i < completions_.GetSize(); ++i) {
    if (!completions_[i]->IsReady()) return;
  }
  // Every one is ready, so every one finishes now. They leave the list first: a handler may
  // queue loads, cancel others or restart the movie, which empties the list.
  ArrayBuf<LoadCompletion*> ready;
  if (!ready.Resize(completions_.GetSize())) return;
  for (size_t i = 0; i < completions_.GetSize(); ++i) ready[i] = completions_[i];
  completions_.Clear();
  delivering_ = &ready;
  for (size_t i = 0; i < ready.GetSize(); ++i) {
    ready[i]->Process();
    delete ready[i];
    ready[i] = nullptr;
  }
  delivering_ = nullptr;
}

void MovieImpl::CancelLoads() {
  for (size_t i = 0; i < loadQueue_.GetSize(); ++i) loadQueue_[i].Request->Release();
  loadQueue_.Clear();
  for (size_t i = 0; i < completions_.GetSize(); ++i) completions_[i]->Cancel();
  // Results being handed over right now (a handler restarts the movie): the rest go unheard.
  if (delivering_) {
    for (size_t i = 0; i < delivering_->GetSize(); ++i) {
      if ((*delivering_)[i]) (*delivering_)[i]->Cancel();
    }
  }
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
