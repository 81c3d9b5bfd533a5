#pragma once
// Test support: plays a SWF movie file as a host does (a loader with a file opener, zlib support
// and the ActionScript 3 support, the movie's definition, an instance, frames advanced one by one)
// and keeps what the movie's scripts print: every trace line, and every script error and warning
// the movie logs. Traces reach the log in pieces; the pieces are joined and split at line ends.

#include "uikit/kernel/file_opener.h"
#include "uikit/orl/loader.h"
#include "uikit/kernel/log.h"
#include "uikit/kernel/zlib_file.h"
#include "uikit/orl/as3/runtime/as3_support.h"
#include "uikit/orl/as3/runtime/movie_root.h"
#include "uikit/orl/loader_impl.h"
#include "uikit/orl/movie/movie_impl.h"
#include "uikit/orl/movie_def_impl.h"
#include "uikit/orl/tag_loader_table.h"

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

namespace Calyxa::Testing {

class MovieOutputLog : public Log {
 public:
  void LogMessageVarg(const LogMessageId& id, const char* format, va_list args) override {
    va_list copy;
    va_copy(copy, args);
    const int size = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(size > 0 ? size_t(size) : 0, '\0');
    if (size > 0) std::vsnprintf(text.data(), text.size() + 1, format, args);
    if (id.Id == Orl::AS3::MovieRoot::kOtherMessage) {
      pending_ += text;
      for (size_t end; (end = pending_.find('\n')) != std::string::npos;) {
        lines.push_back(pending_.substr(0, end));
        pending_.erase(0, end + 1);
      }
      return;
    }
    while (!text.empty() && text.back() == '\n') text.pop_back();
    if (!text.empty()) errors.push_back(text);
  }

  std::vector<std::string> lines;
  // Everything else the movie logs (script errors, warnings, load failures), one entry a message.
  std::vector<std::string> errors;

 private:
  std::string pending_;
};

class TestMoviePlayer {
 public:
  // Without `withLoaderLog` the host gives the loader no log: the movie's output then goes to the
  // process-wide log, and Lines and Errors stay empty.
  explicit TestMoviePlayer(bool withLoaderLog = true) {
    opener_ = new FileOpener;
    zlib_ = new ZlibSupport;
    loader_ = new Loader(opener_, zlib_);
    log_ = new MovieOutputLog;
    if (withLoaderLog) loader_->SetLog(log_);
    support_ = new Orl::AS3::AS3Support;
    loader_->SetState(State_AS3Support, support_);
  }
  ~TestMoviePlayer() {
    if (movie_) movie_->Release();
    if (actionControl_) actionControl_->Release();
    if (def_) def_->Release();
    loader_->SetState(State_AS3Support, nullptr);
    support_->Release();
    Orl::RegisterTagLoader(76, nullptr);
    Orl::RegisterTagLoader(82, nullptr);
    loader_->Release();
    zlib_->Release();
    opener_->Release();
    log_->Release();
  }
  TestMoviePlayer(const TestMoviePlayer&) = delete;
  TestMoviePlayer& operator=(const TestMoviePlayer&) = delete;

  // A state of the host's loader, which the movie finds in its bag; set before Open.
  void SetLoaderState(StateType type, State* state) { loader_->SetState(type, state); }
  // The action control (state 3) the movie is made with (counted); set before Open.
  void SetActionControl(State* control) {
    if (control) control->AddRef();
    if (actionControl_) actionControl_->Release();
    actionControl_ = control;
  }
  // The host's render interfaces (the back end's command queue) the movie gets at its creation;
  // set before Open. Without them the movie finds the back end at its first drawn frame.
  void SetHostContext(Render::RenderInterfaceProvider* host) { host_ = host; }
  // Loads the movie and makes its instance, which runs the first frame unless `firstFrame` is
  // false (then the first Advance runs it, and a host may set its hooks on the movie before).
  // "" or what failed.
  std::string Open(const std::string& path, bool firstFrame = true) {
    def_ = loader_->CreateMovie(path.c_str(), Orl::LoaderImpl::Load_WaitCompletion);
    if (!def_) return "the loader refused " + path;
    Orl::MemoryParams params;
    movie_ = def_->CreateInstance(params, firstFrame, actionControl_, 0, host_);
    if (!movie_) return "no movie instance";
    const float rate = def_->GetFrameRate();
    frameSeconds_ = rate > 0 ? 1.0f / rate : 1.0f / 24.0f;
    return "";
  }

  // Advances one frame at a time until `done` holds or `frames` frames ran; whether it held.
  template <typename Done>
  bool PlayUntil(Done done, int frames) {
    for (int i = 0; i < frames; ++i) {
      if (done()) return true;
      movie_->Advance(frameSeconds_, 0, false);
    }
    return done();
  }

  Orl::MovieImpl* GetMovie() const { return movie_; }
  Orl::MovieDefImpl* GetMovieDef() const { return def_; }
  const std::vector<std::string>& Lines() const { return log_->lines; }
  const std::vector<std::string>& Errors() const { return log_->errors; }

 private:
  FileOpener* opener_;
  ZlibSupport* zlib_;
  Loader* loader_;
  MovieOutputLog* log_;
  Orl::AS3::AS3Support* support_;
  Orl::MovieDefImpl* def_ = nullptr;
  Orl::MovieImpl* movie_ = nullptr;
  Render::RenderInterfaceProvider* host_ = nullptr;
  State* actionControl_ = nullptr;
  float frameSeconds_ = 1.0f / 24.0f;
};

}  // namespace Calyxa::Testing
