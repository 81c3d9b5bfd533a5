#pragma once
// The loads that scripts ask a movie for: a movie (its own ".orl" file tried before a ".swf", or
// made from bytes the script holds), a text or raw data, named by a URL that ScriptUrl confines. The movie queues the request, a load
// task fetches on the host's task manager (or at once without one), and a completion hands the
// result to the request on the movie's thread. A request cancelled meanwhile hears nothing; a
// task that does not finish in time is left to finish on its own, holding nothing of the movie.

#include "uikit/kernel/array_buf.h"
#include "uikit/kernel/kit_string.h"
#include "uikit/kernel/ref_count.h"
#include "uikit/orl/load_task.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace Calyxa {
class MemoryBuffer;
}

namespace Calyxa::Orl {

class MovieDefImpl;

// The script side of one load. Its handlers run on the movie's thread.
class ScriptLoadRequest : public RefCountBase {
 public:
  enum Kind : uint8_t { Kind_Movie = 0, Kind_Text = 1, Kind_Data = 2 };

  ScriptLoadRequest(Kind kind, const char* url) : kind_(kind), url_(url) {}

  // Failures come with success false and nothing loaded.
  virtual void OnTextLoaded(const String& text, size_t length, bool success) { (void)text, (void)length, (void)success; }
  virtual void OnDataLoaded(const uint8_t* data, size_t length, bool success) { (void)data, (void)length, (void)success; }
  // The loaded definition (not counted for the handler), or null.
  virtual void OnMovieLoaded(MovieDefImpl* movieDef) { (void)movieDef; }
  // A request marked InPlace is no fetch: the movie's thread carries it out with these states
  // when the movie processes its loads (an image the host names by URL).
  virtual void OnLoadInPlace(LoadStates* loadStates) { (void)loadStates; }

  Kind GetKind() const { return kind_; }
  const String& GetURL() const { return url_; }
  // Text: the text is percent-decoded as URL variables are.
  bool UrlDecode = false;
  // Movie: a sibling ".orl" file is tried before a ".swf" one.
  bool TryAlternative = true;
  // Carried out by OnLoadInPlace rather than by a load task.
  bool InPlace = false;
  // Text and data over http or https: the request's kind (an HttpRequestKind; GET unless set)
  // with its body and content type (none when empty). Local files ignore them.
  int HttpKind = 1;
  ArrayBuf<uint8_t> Body;
  String ContentType;
  void Cancel() { cancelled_ = true; }
  bool IsCancelled() const { return cancelled_; }
  // Movie: the movie (or image) is made from these bytes (counted, shared with the task that
  // reads them) rather than read from the URL.
  void SetBytes(MemoryBuffer* bytes);
  MemoryBuffer* GetBytes() const { return bytes_; }

 protected:
  ~ScriptLoadRequest() override;

 private:
  Kind kind_;
  String url_;
  MemoryBuffer* bytes_ = nullptr;
  bool cancelled_ = false;
};

// One fetch. Its results are its own, so that it may outlive the movie that asked for it.
class ScriptLoadTask : public LoadTask {
 public:
  ScriptLoadTask(LoadStates* loadStates, ScriptLoadRequest::Kind kind, const String& baseUrl, const String& url,
                 bool urlDecode, bool tryAlternative);

  // The http request's kind, body and content type for a remote text or data load (a GET
  // without a body unless set).
  bool SetHttpRequest(int kind, const uint8_t* body, size_t size, const String& contentType);
  // A movie task reads its movie from these bytes (counted; null: from the URL).
  void SetBytes(MemoryBuffer* bytes);

  void Execute() override;
  void OnAbandon(bool started) override;
  bool IsDone() const;
  // False when the time ran out first.
  bool WaitDone(uint32_t milliseconds);

  ScriptLoadRequest::Kind GetKind() const { return kind_; }
  bool GetSuccess() const { return success_; }
  const String& GetText() const { return text_; }
  const ArrayBuf<uint8_t>& GetData() const { return data_; }
  size_t GetLength() const { return length_; }
  MovieDefImpl* GetMovieDef() const { return movieDef_; }
  // The movie task's ".orl" twin, empty unless the URL ends in ".swf".
  const String& GetAlternativeURL() const { return alternativeUrl_; }

 protected:
  ~ScriptLoadTask() override;

 private:
  MovieDefImpl* LoadMovieFrom(const String& url);
  void SetDone();

  ScriptLoadRequest::Kind kind_;
  String baseUrl_;
  String url_;
  String alternativeUrl_;
  bool urlDecode_;
  int httpKind_ = 1;
  ArrayBuf<uint8_t> body_;
  String contentType_;
  MemoryBuffer* bytes_ = nullptr;
  bool success_ = false;
  String text_;
  ArrayBuf<uint8_t> data_;
  size_t length_ = 0;
  MovieDefImpl* movieDef_ = nullptr;
  mutable std::mutex lock_;
  std::condition_variable doneSignal_;
  bool done_ = false;
};

// Ties a request to its task until the result is handed over on the movie's thread.
class LoadCompletion {
 public:
  LoadCompletion(ScriptLoadRequest* request, ScriptLoadTask* task);
  ~LoadCompletion();
  LoadCompletion(const LoadCompletion&) = delete;
  LoadCompletion& operator=(const LoadCompletion&) = delete;

  bool IsReady() const { return request_->IsCancelled() || task_->IsDone(); }
  // True when finished: the result was delivered, or the request was cancelled.
  bool Process();
  void Cancel() { request_->Cancel(); }
  ScriptLoadTask* GetTask() const { return task_; }

 private:
  ScriptLoadRequest* request_;
  ScriptLoadTask* task_;
};

}  // namespace Calyxa::Orl
