/*
 * Tests the movie's script-driven loads and its Restart. Loads go to the host task manager when
 * one is set and otherwise run inside Advance. ThreadTaskManager runs tasks on one worker thread
 * or, when stalled, holds them. RecordingRequest turns each callback into a string so that results
 * compare exactly. The cases cover loading from the movie's folder, refusing paths that climb out
 * and hosts not allowed, preferring an .orl sibling, cancelling, a stalled load at release, and
 * Restart dropping the old run's levels, loads, timers, input and flags. Further tests check
 * advance-list regrouping, the paused clock and default instance names.
 */
#include "uikit/kernel/keyboard_state.h"
#include "uikit/kernel/test_loopback_server.h"
#include "uikit/orl/display/interactive_object.h"
#include "uikit/orl/load_states.h"
#include "uikit/orl/movie/movie_impl.h"
#include "uikit/orl/movie/movie_states.h"
#include "uikit/orl/movie/movie_test_support.h"
#include "uikit/orl/movie/movie_timer.h"
#include "uikit/orl/movie/script_load.h"
#include "uikit/orl/movie/script_url.h"
#include "uikit/orl/task_manager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Calyxa::Orl {
namespace {

using Testing::MovieTestBase;

// Runs submitted tasks on a thread of its own, or holds them forever while `stalled`.
class ThreadTaskManager : public TaskManager {
 public:
  // worker_ is declared last, so it starts only after the mutex, condition variable and queue it
  // uses are constructed. A stalled manager's worker never takes a task and wakes only for stop.
  explicit ThreadTaskManager(bool stalled = false) : stalled_(stalled), worker_([this] { Run(); }) {}
  // stop_ is set under the lock so the worker cannot miss it between its check and its wait. Tasks
  // never run, which is all of them when stalled, still hold the queue's reference and are
  // released here.
  ~ThreadTaskManager() override {
    {
      std::lock_guard<std::mutex> hold(lock_);
      stop_ = true;
    }
    wake_.notify_all();
    worker_.join();
    for (Task* task : queue_) task->Release();
  }
  // The queue takes its own reference, dropped after Execute or on abandon. submitted counts every
  // call, whether or not the task ever runs.
  bool SubmitTask(Task* task) override {
    task->AddRef();
    {
      std::lock_guard<std::mutex> hold(lock_);
      queue_.push_back(task);
      ++submitted;
    }
    wake_.notify_all();
    return true;
  }
  // Only a task still queued can be abandoned. One the worker already popped is not found, and
  // nothing is counted.
  void AbandonTask(Task* task) override {
    std::lock_guard<std::mutex> hold(lock_);
    for (auto it = queue_.begin(); it != queue_.end(); ++it) {
      if (*it != task) continue;
      queue_.erase(it);
      task->OnAbandon(false);
      task->Release();
      ++abandoned;
      return;
    }
  }
  int abandoned = 0;
  int submitted = 0;

 private:
  // Each task executes with the lock released, so SubmitTask and AbandonTask are not blocked
  // during Execute. The wait predicate keeps a stalled manager asleep even while tasks are queued.
  void Run() {
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
      wake_.wait(hold, [this] { return stop_ || (!stalled_ && !queue_.empty()); });
      if (stop_) return;
      Task* task = queue_.front();
      queue_.pop_front();
      hold.unlock();
      task->Execute();
      task->Release();
      hold.lock();
    }
  }
  bool stalled_;
  std::mutex lock_;
  std::condition_variable wake_;
  std::deque<Task*> queue_;
  bool stop_ = false;
  std::thread worker_;
};

// Each callback appends one line. Text gives the word text or failed, then the text and its
// length; data gives the length and first byte; a movie gives its file URL.
struct RecordingRequest : ScriptLoadRequest {
  using ScriptLoadRequest::ScriptLoadRequest;
  void OnTextLoaded(const String& text, size_t length, bool success) override {
    // A failed load with empty text records "failed  0" with two spaces, which the tests match
    // exactly.
    heard.push_back(std::string(success ? "text " : "failed ") + text.ToCStr() + " " + std::to_string(length));
  }
  void OnDataLoaded(const uint8_t* data, size_t length, bool success) override {
    // With no data or zero length the first byte is left out, giving "failed 0".
    heard.push_back(std::string(success ? "data " : "failed ") + std::to_string(length) +
                    (data && length ? " " + std::to_string(data[0]) : ""));
  }
  void OnMovieLoaded(MovieDefImpl* def) override { heard.push_back(def ? std::string("movie ") + def->GetFileURL() : "no movie"); }
  std::vector<std::string> heard;
};

class ScriptLoadMovieTest : public MovieTestBase {
 protected:
  // The three-frame movie as a file of the test folder, played.
  MovieImpl* PlayFromFile(const char* name = "main.swf") {
    const std::string path = Write(name, Testing::SwfThreeFrameMovie().Bytes());
    def_ = Impl()->CreateMovie(path.c_str(), LoaderImpl::Load_WaitCompletion);
    return def_ ? Play(def_) : nullptr;
  }
  // Advances until nothing is pending, at most a few seconds.
  void Drain(MovieImpl* movie) {
    // 500 rounds of at least 2 ms bound the wait. The loop ends early once nothing is queued and
    // no completion is outstanding.
    for (int i = 0; i < 500 && (movie->GetQueuedLoadCount() || movie->GetLoadCompletionCount()); ++i) {
      movie->Advance(0.001f, 0, false);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  void TearDown() override {
    if (def_) def_->Release();
    // The loader is left with no task manager, since the test releases its own.
    loader_->SetState(State_TaskManager, nullptr);
    MovieTestBase::TearDown();
  }
  MovieDefImpl* def_ = nullptr;
};

TEST_F(ScriptLoadMovieTest, TextAndDataFromTheMovieFolderOnAWorkerThread) {
  auto* manager = new ThreadTaskManager;
  loader_->SetState(State_TaskManager, manager);
  MovieImpl* movie = PlayFromFile();
  ASSERT_NE(movie, nullptr);
  String folder;
  ASSERT_TRUE(movie->GetMovieDirectory(&folder));
  EXPECT_EQ(std::string(folder.ToCStr()), folder_.Path() + "/");
  // The six bytes of this file come back as the text "hi" of length 2.
  Write("notes.txt", Testing::SwfBytes{0xFE, 0xFF, 0, 'h', 0, 'i'});
  Write("blob.bin", Testing::SwfBytes{7, 8, 9});

  // sub/../notes.txt stays inside the folder once resolved, while ../notes.txt leaves it and is
  // refused.
  auto* text = new RecordingRequest(ScriptLoadRequest::Kind_Text, "sub/../notes.txt");
  auto* data = new RecordingRequest(ScriptLoadRequest::Kind_Data, "blob.bin");
  auto* later = new RecordingRequest(ScriptLoadRequest::Kind_Data, "blob.bin");
  auto* escape = new RecordingRequest(ScriptLoadRequest::Kind_Text, "../notes.txt");
  auto* missing = new RecordingRequest(ScriptLoadRequest::Kind_Data, "missing.bin");
  // All five requests reach the task manager, the refused and missing ones included, as submitted
  // == 5 shows.
  for (auto* r : {text, data, escape, missing}) EXPECT_TRUE(movie->QueueScriptLoad(r));
  // Queued with 3, so the first Advance leaves this one queued: the count is 1.
  EXPECT_TRUE(movie->QueueScriptLoad(later, 3));
  movie->Advance(0.001f, 0, false);
  EXPECT_EQ(movie->GetQueuedLoadCount(), 1u) << "the delayed one waits for its advance";
  Drain(movie);
  EXPECT_EQ(text->heard, std::vector<std::string>{"text hi 2"});
  EXPECT_EQ(data->heard, std::vector<std::string>{"data 3 7"});
  EXPECT_EQ(later->heard, std::vector<std::string>{"data 3 7"});
  EXPECT_EQ(escape->heard, std::vector<std::string>{"failed  0"}) << "a climb out of the folder is refused";
  EXPECT_EQ(missing->heard, std::vector<std::string>{"failed 0"});
  EXPECT_EQ(manager->submitted, 5);
  // The refusal is also written to the log.
  EXPECT_NE(Messages().find("refused"), std::string::npos);
  for (auto* r : {text, data, later, escape, missing}) r->Release();
  movie->Release();
  manager->Release();
}

TEST_F(ScriptLoadMovieTest, HttpReachesOnlyHostsTheHostAllowed) {
  // The server answers with the body a=1%20b.
  Testing::LoopbackHttpServer server({"HTTP/1.1 200 OK\r\n", {"a=1%20b"}, false});
  MovieImpl* movie = PlayFromFile();
  ASSERT_NE(movie, nullptr);
  auto* refused = new RecordingRequest(ScriptLoadRequest::Kind_Text, server.Url("/vars.txt").c_str());
  movie->QueueScriptLoad(refused);
  movie->Advance(0.001f, 0, false);
  // Before any host is allowed, the request fails at once and the server sees no request.
  EXPECT_EQ(refused->heard, std::vector<std::string>{"failed  0"});
  EXPECT_TRUE(server.Requests().empty()) << "nothing left the movie";

  ScriptUrl::AllowHost("127.0.0.1");
  auto* allowed = new RecordingRequest(ScriptLoadRequest::Kind_Text, server.Url("/vars.txt").c_str());
  // Decoding turns a=1%20b into "a=1 b", length 5.
  allowed->UrlDecode = true;
  movie->QueueScriptLoad(allowed);
  movie->Advance(0.001f, 0, false);
  // Cleared right after use so later tests start with no allowed host.
  ScriptUrl::ClearAllowedHosts();
  EXPECT_EQ(allowed->heard, std::vector<std::string>{"text a=1 b 5"});
  EXPECT_EQ(server.Requests().size(), 1u);
  refused->Release();
  allowed->Release();
  movie->Release();
}

TEST_F(ScriptLoadMovieTest, MoviesPreferTheirOrlSibling) {
  MovieImpl* movie = PlayFromFile();
  ASSERT_NE(movie, nullptr);
  Write("menu.orl", Testing::SwfThreeFrameMovie().Bytes());
  Write("menu.swf", Testing::SwfThreeFrameMovie().Bytes());
  Write("plain.swf", Testing::SwfThreeFrameMovie().Bytes());
  auto* menu = new RecordingRequest(ScriptLoadRequest::Kind_Movie, "menu.SWF");
  auto* plain = new RecordingRequest(ScriptLoadRequest::Kind_Movie, "plain.swf");
  auto* none = new RecordingRequest(ScriptLoadRequest::Kind_Movie, "none.swf");
  for (auto* r : {menu, plain, none}) movie->QueueScriptLoad(r);
  // Without a task manager the loads run at once, inside the advance.
  movie->Advance(0.001f, 0, false);
  ASSERT_EQ(menu->heard.size(), 1u);
  EXPECT_NE(menu->heard[0].find("menu.orl"), std::string::npos) << menu->heard[0];
  ASSERT_EQ(plain->heard.size(), 1u);
  EXPECT_NE(plain->heard[0].find("plain.swf"), std::string::npos) << plain->heard[0];
  EXPECT_EQ(none->heard, std::vector<std::string>{"no movie"});
  for (auto* r : {menu, plain, none}) r->Release();
  movie->Release();
}

TEST_F(ScriptLoadMovieTest, AHandlerThatRestartsTheMovieSilencesTheRest) {
  MovieImpl* movie = PlayFromFile();
  ASSERT_NE(movie, nullptr);
  Write("blob.bin", Testing::SwfBytes{1});
  // Records its data like any request, then restarts the movie from inside its callback.
  struct Restarting : RecordingRequest {
    using RecordingRequest::RecordingRequest;
    void OnDataLoaded(const uint8_t* data, size_t length, bool success) override {
      RecordingRequest::OnDataLoaded(data, length, success);
      movie->Restart(false);
    }
    MovieImpl* movie = nullptr;
  };
  auto* first = new Restarting(ScriptLoadRequest::Kind_Data, "blob.bin");
  first->movie = movie;
  auto* second = new RecordingRequest(ScriptLoadRequest::Kind_Data, "blob.bin");
  movie->QueueScriptLoad(first);
  movie->QueueScriptLoad(second);
  // first runs and restarts within this Advance. second, queued in the old run, then gets no
  // callback, and no completion is left pending.
  movie->Advance(0.001f, 0, false);
  EXPECT_EQ(first->heard, std::vector<std::string>{"data 1 1"});
  EXPECT_TRUE(second->heard.empty()) << "a result of the old run after the restart";
  EXPECT_EQ(movie->GetLoadCompletionCount(), 0u);
  first->Release();
  second->Release();
  movie->Release();
}

// With a stalled manager the submitted task never runs, so the movie holds one completion until
// Cancel. The next Advance then drops it without any callback.
TEST_F(ScriptLoadMovieTest, CancelledAndStalledLoads) {
  auto* manager = new ThreadTaskManager(true);
  loader_->SetState(State_TaskManager, manager);
  MovieImpl* movie = PlayFromFile();
  ASSERT_NE(movie, nullptr);
  auto* cancelled = new RecordingRequest(ScriptLoadRequest::Kind_Text, "main.swf");
  movie->QueueScriptLoad(cancelled);
  movie->Advance(0.001f, 0, false);
  EXPECT_EQ(movie->GetLoadCompletionCount(), 1u) << "the stalled task keeps it";
  cancelled->Cancel();
  movie->Advance(0.001f, 0, false);
  EXPECT_EQ(movie->GetLoadCompletionCount(), 0u);
  EXPECT_TRUE(cancelled->heard.empty());

  // The movie goes while a load stalls: it waits no longer than its limit.
  auto* stalled = new RecordingRequest(ScriptLoadRequest::Kind_Text, "main.swf");
  movie->QueueScriptLoad(stalled);
  movie->Advance(0.001f, 0, false);
  // Bounds how long Release waits for the stalled load; the check below allows up to 2 seconds.
  movie->SetLoadWaitLimit(50);
  const auto start = std::chrono::steady_clock::now();
  movie->Release();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_TRUE(stalled->heard.empty());
  // Neither task ever started: the cancelled one and the one still pending at release are both
  // abandoned.
  EXPECT_EQ(manager->abandoned, 2) << "the manager drops what never started";
  cancelled->Release();
  stalled->Release();
  loader_->SetState(State_TaskManager, nullptr);
  manager->Release();
}

// A script timer of one definition, which counts its stops.
struct OwnedTimer : MovieTimer {
  explicit OwnedTimer(const MovieDefImpl* def) : owner(def) {}
  void Start(MovieImpl*) override {}
  void Tick(MovieImpl*, float) override {}
  bool IsActive() const override { return stops == 0; }
  void Stop() override { ++stops; }
  void StopIfOwnedBy(const void*) override {}
  // The largest uint64_t, so the timer never comes due.
  uint64_t GetNextTime() const override { return ~uint64_t(0); }
  bool BelongsTo(const MovieDefImpl* def) const override { return def == owner; }
  const MovieDefImpl* owner;
  int stops = 0;
};

// Records each event as kind/mouse index, in arrival order.
struct UserEvents : UserEventHandler {
  std::vector<std::string> seen;
  void HandleEvent(MovieImpl*, const UserEvent& e) override {
    seen.push_back(std::to_string(e.Kind) + "/" + std::to_string(e.MouseIndex));
  }
};

TEST_F(ScriptLoadMovieTest, RestartPlaysTheRootAgainWithNothingOfTheOldRun) {
  MovieImpl* movie = PlayFromFile();
  ASSERT_NE(movie, nullptr);
  auto* events = new UserEvents;
  movie->SetState(State_UserEventHandler, events);
  movie->SetMouseCount(2);
  auto* level = new Testing::RecordingObject(support_->root);
  ASSERT_TRUE(movie->AddLevel(3, level, nullptr));
  auto* pending = new RecordingRequest(ScriptLoadRequest::Kind_Data, "main.swf");
  movie->QueueScriptLoad(pending, 5);
  auto* mine = new OwnedTimer(def_);
  auto* theirs = new OwnedTimer(nullptr);
  movie->AddTimer(mine);
  movie->AddTimer(theirs);
  // Only mine belongs to def_: it is stopped once and removed, leaving theirs, so the count is 1.
  movie->DropTimersOf(def_);
  EXPECT_EQ(movie->GetTimerCount(), 1u);
  EXPECT_EQ(mine->stops, 1);
  // Input queued and a mouse over the stage.
  movie->NotifyMouseState(10, 10, 1, 0);
  EXPECT_GT(movie->GetInputQueue().GetCount() + movie->GetInputQueue().GetPendingMoves(), 0u);
  movie->GetKeyboardState(0)->SetKeyDown(65, 0, 0, false);
  movie->SetFlagField(MovieImpl::Flag_FieldEnterPresses, 1);

  // Restart must clear the level at 3, the delayed load, the remaining timer, queued input, the
  // mouse position, the held key and the flag field.
  movie->Restart(false);
  EXPECT_NE(movie->GetStage(), nullptr);
  EXPECT_EQ(movie->GetLevelCount(), 1u) << "only the root comes back";
  EXPECT_EQ(level->events, std::vector<uint32_t>{EventId::Event_Unload});
  EXPECT_EQ(movie->GetQueuedLoadCount(), 0u);
  EXPECT_EQ(movie->GetTimerCount(), 0u);
  EXPECT_EQ(theirs->stops, 1);
  EXPECT_EQ(movie->GetInputQueue().GetCount(), 0u);
  EXPECT_EQ(movie->GetInputQueue().GetPendingMoves(), 0u);
  EXPECT_FALSE(movie->GetMouse(0)->Flags & MouseState::Flag_HasPosition);
  EXPECT_FALSE(movie->GetKeyboardState(0)->IsKeyDown(65));
  EXPECT_EQ(movie->GetFlagField(MovieImpl::Flag_FieldEnterPresses), 0);
  EXPECT_TRUE(movie->AreFocusRectsDirty());
  // For each of the two mice in order, Restart sends a mouse reset and then a set-cursor event.
  EXPECT_EQ(events->seen, (std::vector<std::string>{"21/0", "23/0", "21/1", "23/1"}));
  // Both state entries are the restart notice Restart sends before re-initialising the root and
  // again after it starts.
  EXPECT_EQ(support_->root->restartSteps, (std::vector<std::string>{"reset", "state 2", "state 2"}));
  EXPECT_EQ(movie->GetFrameInterval(), 1.0f / 24.0f);
  movie->Advance(1.0f, 0, false);
  // The load queued with 5 belonged to the old run, so even a full second of advance brings no
  // callback.
  EXPECT_TRUE(pending->heard.empty());

  // Without a root there is nothing to restart.
  ASSERT_TRUE(movie->RemoveLevel(0));
  // With level 0 gone there is no stage, so Restart returns at its first check and leaves the
  // stage null.
  movie->Restart(true);
  EXPECT_EQ(movie->GetStage(), nullptr);
  movie->SetState(State_UserEventHandler, nullptr);
  events->Release();
  level->Release();
  pending->Release();
  mine->Release();
  theirs->Release();
  movie->Release();
}

TEST_F(ScriptLoadMovieTest, RegroupingKeepsEachTopLevelSubtreeTogether) {
  MovieImpl* movie = PlayFromFile();
  ASSERT_NE(movie, nullptr);
  struct Probe : InteractiveObject {
    Probe(AS3::MovieRoot* root, DisplayObject* parent) : InteractiveObject(nullptr, root, parent, 7) {}
    CharacterDef* GetCharacterDef() const override { return nullptr; }
  };
  AS3::MovieRoot* root = support_->root;
  auto* level = new Probe(root, nullptr);
  auto* top1 = new Probe(root, level);
  auto* top2 = new Probe(root, level);
  auto* leaf2 = new Probe(root, top2);
  auto* leaf1 = new Probe(root, top1);
  // Linked at the head: the list reads top1, top2, leaf1 (under top1), leaf2, then the movie's own.
  for (Probe* p : {leaf2, leaf1, top2, top1}) p->LinkIntoAdvanceList();
  auto order = [&] {
    std::vector<InteractiveObject*> seen;
    // Reading stops at four entries so the movie's own entries after the probes are not compared.
    for (InteractiveObject* o = movie->GetPlaylist(); o && seen.size() < 4; o = o->GetAdvanceNext()) seen.push_back(o);
    return seen;
  };
  ASSERT_EQ(order(), (std::vector<InteractiveObject*>{top1, top2, leaf1, leaf2}));
  movie->Advance(0.001f, 0, false);
  EXPECT_FALSE(movie->IsRebuildingAdvanceLists());
  // Each top-level object's descendants move right behind it: leaf1 follows top1 and leaf2 follows
  // top2.
  movie->RegroupAdvanceList();
  EXPECT_EQ(order(), (std::vector<InteractiveObject*>{top1, leaf1, top2, leaf2}));
  EXPECT_TRUE(movie->IsRebuildingAdvanceLists()) << "the ordered list follows at the next walk";
  for (Probe* p : {leaf1, leaf2, top1, top2, level}) {
    // Unlinked before release so the movie's lists hold no released object.
    p->UnlinkFromAdvanceLists();
    p->Release();
  }
  movie->Release();
}

TEST_F(ScriptLoadMovieTest, PausedTimeIsNotInTheTimerAndNamesCountUp) {
  MovieImpl* movie = PlayFromFile();
  ASSERT_NE(movie, nullptr);
  movie->SetPause(true);
  const uint64_t atPause = movie->GetTimer();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(movie->GetTimer(), atPause) << "the clock stands while paused";
  movie->SetPause(true);
  // The second SetPause(true) while paused leaves the pause start unchanged, so unpausing removes
  // the whole 30 ms sleep and the timer stays below atPause + 25.
  movie->SetPause(false);
  EXPECT_LT(movie->GetTimer(), atPause + 25) << "a second pause did not move its start";
  // Default names count up from 1 within this movie.
  for (const char* name : {"instance1", "instance2", "instance3"}) {
    EXPECT_STREQ(movie->MakeDefaultInstanceName().ToCStr(), name);
  }
  movie->Release();
}

}  // namespace
}  // namespace Calyxa::Orl
