/*
 * Loads a script's movie, text or data in a task and hands the result to the request that asked
 * for it. ScriptLoadTask holds the inputs, performs the load in Execute and marks itself done
 * under a mutex paired with a condition variable. LoadCompletion holds references to a request and
 * a task, and Process delivers the result once the task is done, or drops it when the request is
 * cancelled. Movie loads use bytes supplied by the script, or else try an alternative URL before
 * the given one. Text and data go by resolved URL to HTTP or a local file.
 */
#include "uikit/orl/movie/script_load.h"

#include "uikit/kernel/file.h"
#include "uikit/kernel/http_request.h"
#include "uikit/kernel/memory_file.h"
#include "uikit/orl/load_states.h"
#include "uikit/orl/loader_impl.h"
#include "uikit/orl/movie/file_readers.h"
#include "uikit/orl/movie/script_url.h"
#include "uikit/orl/movie_def_impl.h"
#include "uikit/orl/task_manager.h"

#include <chrono>
#include <cstring>

namespace Calyxa::Orl {

namespace {

// Takes the new reference before releasing the old one, so setting the same buffer again never
// drops it to zero in between.
void SetCounted(MemoryBuffer** slot, MemoryBuffer* bytes) {
  if (bytes) bytes->AddRef();
  if (*slot) (*slot)->Release();
  *slot = bytes;
}

}  // namespace

ScriptLoadRequest::~ScriptLoadRequest() { SetCounted(&bytes_, nullptr); }

void ScriptLoadRequest::SetBytes(MemoryBuffer* bytes) { SetCounted(&bytes_, bytes); }

ScriptLoadTask::ScriptLoadTask(LoadStates* loadStates, ScriptLoadRequest::Kind kind, const String& baseUrl,
                               const String& url, bool urlDecode, bool tryAlternative)
    : LoadTask(Type_MovieLoad, loadStates), kind_(kind), baseUrl_(baseUrl), url_(url), urlDecode_(urlDecode) {
  // The alternative URL is used only for movie loads that ask for it.
  if (kind == ScriptLoadRequest::Kind_Movie && tryAlternative) alternativeUrl_ = ScriptUrl::OrlAlternativeUrl(url.ToCStr());
}

bool ScriptLoadTask::SetHttpRequest(int kind, const uint8_t* body, size_t size, const String& contentType) {
  httpKind_ = kind;
  contentType_ = contentType;
  // The body is copied, so the caller's buffer need not outlive the call. On a failed resize the
  // kind and content type are already stored.
  if (!body_.Resize(size)) return false;
  if (size) std::memcpy(body_.GetData(), body, size);
  return true;
}

void ScriptLoadTask::SetBytes(MemoryBuffer* bytes) { SetCounted(&bytes_, bytes); }

ScriptLoadTask::~ScriptLoadTask() {
  if (movieDef_) movieDef_->Release();
  SetCounted(&bytes_, nullptr);
}

bool ScriptLoadTask::IsDone() const {
  std::lock_guard<std::mutex> hold(lock_);
  return done_;
}

bool ScriptLoadTask::WaitDone(uint32_t milliseconds) {
  std::unique_lock<std::mutex> hold(lock_);
  // The predicate checks done_, so a SetDone that came before the wait returns true at once; a
  // time-out returns false.
  return doneSignal_.wait_for(hold, std::chrono::milliseconds(milliseconds), [this] { return done_; });
}

void ScriptLoadTask::SetDone() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    done_ = true;
  }
  // Notifies after releasing the mutex; waiters read done_ under it.
  doneSignal_.notify_all();
}

void ScriptLoadTask::OnAbandon(bool started) {
  // A task that never ran fails; one that runs finishes by itself.
  if (!started) SetDone();
}

MovieDefImpl* ScriptLoadTask::LoadMovieFrom(const String& url) {
  String resolved;
  // A refused URL returns null without calling the loader.
  if (ScriptUrl::Resolve(baseUrl_.ToCStr(), url.ToCStr(), &resolved) == ScriptUrl::Refused) return nullptr;
  LoaderImpl* loader = GetLoadStates()->GetLoader();
  return loader ? loader->CreateMovie(resolved.ToCStr(), LoaderImpl::Load_WaitCompletion | LoaderImpl::Load_ImageFiles)
                : nullptr;
}

void ScriptLoadTask::Execute() {
  if (kind_ == ScriptLoadRequest::Kind_Movie && bytes_) {
    // The bytes are the script's own: they need no confinement, and what they hold is read as
    // a file of the same kinds would be.
    LoaderImpl* loader = GetLoadStates()->GetLoader();
    movieDef_ = loader ? loader->CreateMovieFromBytes(GetLoadStates(), bytes_->GetData(), bytes_->GetSize(),
                                                      LoaderImpl::Load_WaitCompletion | LoaderImpl::Load_ImageFiles,
                                                      nullptr, 0)
                       : nullptr;
    success_ = movieDef_ != nullptr;
    SetDone();
    return;
  }
  if (kind_ == ScriptLoadRequest::Kind_Movie) {
    // The alternative URL is tried first; the given URL runs only when the alternative yields no
    // definition.
    if (!alternativeUrl_.IsEmpty()) movieDef_ = LoadMovieFrom(alternativeUrl_);
    if (!movieDef_) movieDef_ = LoadMovieFrom(url_);
    success_ = movieDef_ != nullptr;
    SetDone();
    return;
  }
  String resolved;
  const ScriptUrl::Kind where = ScriptUrl::Resolve(baseUrl_.ToCStr(), url_.ToCStr(), &resolved);
  ArrayBuf<uint8_t> textBytes;
  // Data is read straight into the result.
  ArrayBuf<uint8_t>& bytes = kind_ == ScriptLoadRequest::Kind_Data ? data_ : textBytes;
  size_t size = 0;
  if (where == ScriptUrl::Remote) {
    HttpRequestLimits limits;
    limits.MaxBodyBytes = FileReaders::MaxFileBytes();
    // The body is sent only when it is non-empty and its size fits an int32; otherwise the request
    // goes out without one.
    const bool withBody = body_.GetSize() > 0 && body_.GetSize() <= 0x7FFFFFFF;
    success_ = HttpRequest(&bytes, resolved, httpKind_, withBody ? body_.GetData() : nullptr,
                           withBody ? int32_t(body_.GetSize()) : 0, nullptr,
                           contentType_.IsEmpty() ? nullptr : contentType_.ToCStr(), limits) &&
               bytes.GetSize() > 0;
    size = bytes.GetSize();
  } else if (where == ScriptUrl::LocalFile) {
    if (File* file = GetLoadStates()->OpenFile(resolved.ToCStr(), 0)) {
      success_ = FileReaders::ReadWholeFile(file, &bytes, &size);
      // The size message is logged only when the read failed and the file is over the limit; other
      // read failures log nothing.
      if (!success_ && size_t(file->LGetLength()) > FileReaders::MaxFileBytes()) {
        GetLoadStates()->LogError("Script load of '%s' refused: larger than %zu bytes", url_.ToCStr(),
                                  FileReaders::MaxFileBytes());
      }
      file->Release();
    }
  } else {
    GetLoadStates()->LogError("Script load of '%s' refused: outside the movie's folder and the allowed hosts",
                              url_.ToCStr());
  }
  // Clearing data_ on failure also covers text loads, where data_ is unused.
  if (!success_) data_.Clear();
  if (success_) {
    if (kind_ == ScriptLoadRequest::Kind_Text) {
      // The length is the decoded text's size, which can differ from the byte count.
      FileReaders::DecodeText(bytes.GetData(), size, &text_, urlDecode_);
      length_ = text_.GetSize();
    } else {
      length_ = size;
    }
  }
  SetDone();
}

LoadCompletion::LoadCompletion(ScriptLoadRequest* request, ScriptLoadTask* task) : request_(request), task_(task) {
  request_->AddRef();
  task_->AddRef();
}

LoadCompletion::~LoadCompletion() {
  // Nobody waits for the result any more: a task not yet started is dropped by its manager, a
  // running one ends on its own.
  if (!task_->IsDone()) {
    if (TaskManager* manager = task_->GetLoadStates()->GetTaskManager()) manager->AbandonTask(task_);
  }
  task_->Release();
  request_->Release();
}

bool LoadCompletion::Process() {
  // A cancelled request returns true with no callback, which ends the completion.
  if (request_->IsCancelled()) return true;
  // False means the caller should process this completion again later.
  if (!task_->IsDone()) return false;
  const bool ok = task_->GetSuccess();
  switch (task_->GetKind()) {
    case ScriptLoadRequest::Kind_Movie: request_->OnMovieLoaded(task_->GetMovieDef()); break;
    case ScriptLoadRequest::Kind_Text: request_->OnTextLoaded(task_->GetText(), task_->GetLength(), ok); break;
    case ScriptLoadRequest::Kind_Data:
      // On failure the data pointer passed is null.
      request_->OnDataLoaded(ok ? task_->GetData().GetData() : nullptr, task_->GetLength(), ok);
      break;
  }
  return true;
}

}  // namespace Calyxa::Orl
