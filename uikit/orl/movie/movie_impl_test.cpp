/*
 * Exercises MovieImpl through the MovieTestBase fixture: creation defaults, state lookup through
 * the movie and its level-0 definition, the frame clock, pausing and re-entrant advances, capture
 * publishing, timers and tickers, kept resources, font states, the top-most layer, the host call
 * interface, timer recording, levels, pending removals and viewport arithmetic. Most tests get a
 * definition from Load (optionally with an 8.8 frame rate) and a playing movie from Play, then
 * read the recording script root in support_->root for counts of frames, resizes and calls.
 * Messages() returns what was logged. Each test releases every reference it took, normally the
 * movie before its definition. ModelNumbers optionally cross-checks a few exact floats against an
 * external Python model, and those checks are skipped when the model cannot run.
 */
#include "uikit/orl/movie/movie_impl.h"

#include "uikit/kernel/keyboard_state.h"
#include "uikit/kernel/test_child_process.h"
#include "uikit/orl/media_support.h"
#include "uikit/orl/movie/font_state_bag.h"
#include "uikit/orl/movie/movie_states.h"
#include "uikit/orl/movie/movie_test_support.h"
#include "uikit/orl/movie/movie_timer.h"
#include "uikit/render/context/test_tree.h"
#include "uikit/render/context/tree_container.h"
#include "uikit/render/context/tree_node_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>

namespace Calyxa::Orl {
namespace {

using Testing::MovieTestBase;
using Testing::RecordingObject;

// Adds nothing to the fixture; it exists so the tests below share the MovieTest name.
class MovieTest : public MovieTestBase {};

// Numbers of the numpy model (testdata/view_model.py), by line key; empty without numpy.
std::map<std::string, std::vector<double>> ModelNumbers() {
  // Filled only when the child process succeeds, so callers guard each lookup with count().
  std::map<std::string, std::vector<double>> numbers;
  // VISTREL_TESTDATA_DIR is a compile-time macro giving the test data directory.
  const std::string script = std::string(VISTREL_TESTDATA_DIR) + "/view_model.py";
  // Runs the script with the fixture's Python 3 interpreter and captures its standard output as
  // one string.
  const Testing::ChildResult run = Testing::RunChildProcess({Testing::Python3(), script});
  // Any failure, such as numpy being absent, gives an empty map, and every model comparison below
  // is then skipped.
  if (run.ExitCode != 0) return numbers;
  // Each output line reads as two key words followed by numbers; a line "view row0 a b c d" stores
  // [a, b, c, d] under the key "view row0".
  std::istringstream lines(run.Output);
  std::string a, b, line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    // The key is the first two whitespace-separated words; the loop below takes every remaining
    // number on the line.
    words >> a >> b;
    double v;
    while (words >> v) numbers[a + " " + b].push_back(v);
  }
  // Keys repeated across lines append to the same vector rather than replacing it.
  return numbers;
}

TEST_F(MovieTest, ANewMovieAndItsSmallSettings) {
  MemoryParams params;
  // A heap with default MemoryParams is enough for a movie with no definition loaded.
  MemoryHeap* heap = support_->CreateMovieHeap("bare", params, false);
  ASSERT_NE(heap, nullptr);
  MovieImpl* movie = support_->CreateMovie(heap);
  // The test's own heap reference is dropped at once, and the heap is not touched again in this
  // test.
  heap->Release();
  ASSERT_NE(movie, nullptr);
  // Focused, display and levels changed, and the script root's two focus settings (1 each).
  EXPECT_EQ(movie->GetFlags(), 0x10440180u);
  EXPECT_TRUE(movie->IsMovieFocused());
  EXPECT_EQ(movie->GetMouseCount(), 1u);
  EXPECT_EQ(movie->GetControllerCount(), 1u);
  // With no definition, the interval is the 12-frames-a-second default that later tests also fall
  // back to.
  EXPECT_EQ(movie->GetFrameInterval(), 1.0f / 12.0f);
  EXPECT_EQ(movie->GetBackgroundColor(), 0xFF000000u);
  EXPECT_EQ(movie->GetLevelCount(), 0u);
  EXPECT_EQ(movie->GetCurrentFrame(), 0u);
  EXPECT_EQ(movie->GetPlayState(), 1);
  EXPECT_FALSE(movie->GetVisible());
  EXPECT_EQ(movie->GetViewScaleMode(), 1);
  MovieViewport view;
  movie->GetViewport(&view);
  // SameWords compares the whole viewport against a default-constructed one, so Width 1 and Scale
  // 1 below are that default's values.
  EXPECT_TRUE(view.SameWords(MovieViewport{}));
  EXPECT_EQ(view.Width, 1);
  EXPECT_EQ(view.Scale, 1.0f);
  // Keyboard states exist for indices 0 to 5; index 6 is past the end and answers null.
  for (uint32_t i = 0; i < 6; ++i) EXPECT_NE(movie->GetKeyboardState(i), nullptr);
  EXPECT_EQ(movie->GetKeyboardState(6), nullptr);
  // The render root holds the top-most layer and has published its first capture.
  ASSERT_NE(movie->GetRenderRoot(), nullptr);
  EXPECT_EQ(Render::GetChildCount(movie->GetRenderRoot()), 1u);
  EXPECT_EQ(movie->GetTopmostLayer()->GetParent(), movie->GetRenderRoot());
  // A next id of 2 means exactly one capture has been published since the context started.
  EXPECT_EQ(movie->GetRenderContext()->GetNextCaptureId(), 2u);
  ASSERT_NE(movie->GetDisplayHandle(), nullptr);

  // Asking for 9 mice answers 6, the count actually stored after clamping.
  EXPECT_EQ(movie->SetMouseCount(9), 6u);
  // Zero controllers is accepted as is; a group lookup for controller 16 then answers 0.
  EXPECT_EQ(movie->SetControllerCount(0), 0u);
  EXPECT_EQ(movie->GetControllerFocusGroup(16), 0u);
  movie->SetNoInvisibleAdvance(true);
  movie->SetObjectOptionsOff(true);
  // Together the two option setters own bits 0x04 and 0x40; clearing NoInvisibleAdvance below
  // leaves 0x40, so 0x04 is its bit.
  EXPECT_EQ(movie->GetFlags() & 0x44u, 0x44u);
  movie->SetNoInvisibleAdvance(false);
  EXPECT_EQ(movie->GetFlags() & 0x44u, 0x40u);
  EXPECT_FALSE(movie->GetSecondaryFlag());
  const int32_t safe[4] = {1, -2, 3, 4};
  // The four values round-trip unchanged, negatives included.
  movie->SetSafeRect(safe);
  int32_t back[4];
  movie->GetSafeRect(back);
  EXPECT_EQ(back[1], -2);
  // Without level 0 nothing plays: the answer is 0 and no frame runs.
  EXPECT_EQ(movie->Advance(1.0f, 0, true), 0.0f);
  EXPECT_EQ(support_->root->frames, 0);
  // ReleaseMovie answers the remaining count; 0 means this was the last reference.
  EXPECT_EQ(movie->ReleaseMovie(), 0);
}

TEST_F(MovieTest, StatesOfTheLevelZeroDefinitionAfterItIsSet) {
  MovieDefImpl* def = Load();
  ASSERT_NE(def, nullptr);
  // A definition-level state with value 0x1; after level 0 is added it is what the movie finds
  // when it has none of its own.
  auto* onDef = new ActionControl(0x1);
  def->SetState(State_ActionControl, onDef);
  MemoryParams params;
  MemoryHeap* heap = support_->CreateMovieHeap("states", params, false);
  MovieImpl* movie = support_->CreateMovie(heap);
  heap->Release();
  ASSERT_NE(movie, nullptr);
  // Lookups only reach the definition through level 0, so before AddLevel the movie answers null.
  State* missing = movie->GetStateAddRef(State_ActionControl);
  EXPECT_EQ(missing, nullptr) << "no level 0 yet";
  // Releases only if the expectation failed, so a wrong answer does not also leak a reference.
  if (missing) missing->Release();
  auto* root = new RecordingObject(support_->root);
  // Adding level 0 with def makes the definition's states visible behind the movie's own.
  ASSERT_TRUE(movie->AddLevel(0, root, def));
  State* found = movie->GetStateAddRef(State_ActionControl);
  EXPECT_EQ(found, onDef);
  // GetStateAddRef returns a new reference, which the caller must release.
  if (found) found->Release();

  // GetStates fills only the slots still null, the movie's own states before the parent's.
  auto* own = new ActionControl(0x2);
  // The movie's own state now shadows the definition's 0x1 value for the same type.
  movie->SetState(State_ActionControl, own);
  auto* sentinel = new Testing::RecordingLog;
  auto* logState = new LogState(sentinel);
  // Slot 0 is pre-filled and must be left alone; slot 2 asks for a type that neither the movie nor
  // the definition holds.
  State* slots[3] = {logState, nullptr, nullptr};
  const StateType types[3] = {State_Log, State_ActionControl, State_TimerRecording};
  movie->GetStateBag()->GetStates(slots, types, 3);
  EXPECT_EQ(slots[0], logState);
  EXPECT_EQ(slots[1], own);
  EXPECT_EQ(slots[2], nullptr);
  // GetStates added a reference only to the slot it filled, so only slot 1 is released here.
  slots[1]->Release();
  // The options reach the flags at the next advance.
  movie->Advance(0, 0, false);
  // The movie's 0x2 value maps to ObjectOptionsOff alone.
  EXPECT_EQ(movie->GetFlags() & MovieImpl::Flag_OptionBits, uint32_t(MovieImpl::Flag_ObjectOptionsOff));
  // The level-0 root object receives the same options as the movie's flags.
  EXPECT_FALSE(root->IsOptionEnabled());
  // Clearing the movie's own state lets the definition's 0x1 value show through at the next
  // advance.
  movie->SetState(State_ActionControl, nullptr);
  movie->Advance(0, 0, false);
  // 0x1 maps to NoInvisibleAdvance, confirming the bit pairing seen in the first test.
  EXPECT_EQ(movie->GetFlags() & MovieImpl::Flag_OptionBits, uint32_t(MovieImpl::Flag_NoInvisibleAdvance));
  EXPECT_TRUE(root->IsNoInvisibleAdvance());

  // States are released before the movie and the definition last, matching the order they were
  // taken.
  logState->Release();
  sentinel->Release();
  own->Release();
  root->Release();
  movie->Release();
  onDef->Release();
  def->Release();
}

TEST_F(MovieTest, FrameClockAtTwelveFramesASecond) {
  // Loaded once before the loop; rows with a model key compare exactly only when the map has that
  // key.
  const auto model = ModelNumbers();
  const float interval = 1.0f / 12.0f;
  // Expected frameTime after the first call, by hand: 0.2 s hold two frames and a third of one.
  struct Row {
    // Seconds passed to Advance as its first argument.
    float seconds;
    // Second argument to Advance: with 0 and 0.2 s one frame runs; with 2 two frames run.
    uint32_t catchUp;
    // Frames the root should count for this single Advance.
    int frames;
    // Expected leftover frame time; the 0.2 s rows both give about 0.0333 s, one by fmod and one
    // by two subtractions, so their float rounding can differ.
    float frameTime;
    // Key into ModelNumbers for an exact comparison, or null when the model gives nothing for the
    // row.
    const char* modelKey;
  } rows[] = {
      {0.2f, 0, 1, std::fmod(0.2f, interval), "frame fmod"},
      {0.2f, 2, 2, (0.2f - interval) - interval, "frame subtract"},
      {0.01f, 2, 0, 0.01f, nullptr},
      {-1.0f, 0, 0, 0.0f, nullptr},
      {NAN, 0, 0, 0.0f, nullptr},
  };
  // The negative and NaN rows check that invalid times run no frame and leave the frame time at 0.
  for (const Row& row : rows) {
    // Labels each failure with the row's seconds value.
    SCOPED_TRACE(row.seconds);
    // A fresh definition and movie per row keep the frame time and elapsed time starting at zero.
    MovieDefImpl* def = Load();
    MovieImpl* movie = Play(def);
    ASSERT_NE(movie, nullptr);
    Testing::RecordingRoot* root = support_->root;
    // The probe on level 1 records each step the advance list hands it, with its newFrame flag and
    // fraction.
    auto* probe = new Testing::AdvanceProbe(root);
    ASSERT_TRUE(movie->AddLevel(1, probe, nullptr));
    // Without this link the probe would not be stepped at all.
    probe->LinkIntoAdvanceList();
    const float next = movie->Advance(row.seconds, row.catchUp, true);
    EXPECT_EQ(root->frames, row.frames);
    // The hand-written value is checked within 1e-7; the model value, when available, must match
    // exactly.
    EXPECT_NEAR(movie->GetFrameTime(), row.frameTime, 1e-7);
    if (row.modelKey && model.count(row.modelKey)) {
      EXPECT_EQ(movie->GetFrameTime(), float(model.at(row.modelKey)[0]));
    }
    // The after-advance hook runs exactly once per Advance, and its argument tells whether a frame
    // ran.
    ASSERT_EQ(root->afterAdvance.size(), 1u);
    EXPECT_EQ(root->afterAdvance[0], row.frames > 0);
    // One step per frame run, or a single partial step when no frame ran.
    ASSERT_EQ(probe->steps.size(), size_t(row.frames > 0 ? row.frames : 1));
    if (row.frames == 0 && row.seconds > 0) {
      EXPECT_FALSE(probe->steps[0].newFrame);
      // The partial step's fraction is the frame time over the interval: 0.01 / (1/12) = 0.12.
      EXPECT_NEAR(probe->steps[0].fraction, 0.12f, 1e-6);
      if (model.count("frame fraction")) {
        EXPECT_EQ(probe->steps[0].fraction, float(model.at("frame fraction")[0]));
      }
      // About 0.0733 s to the next frame, less the time the advance took.
      EXPECT_LE(next, interval - 0.01f + 1e-6f);
      // The lower bound leaves 50 ms for the wall-clock time the advance itself took.
      EXPECT_GT(next, interval - 0.01f - 0.05f);
    }
    if (row.frames > 0) {
      // When frames ran, the last step the probe saw starts a new frame.
      EXPECT_TRUE(probe->steps.back().newFrame);
    }
    // Elapsed time accumulates in microseconds, so 0.2 s gives 200000; negative and NaN inputs add
    // nothing.
    EXPECT_EQ(movie->GetElapsedMicros(), row.seconds > 0 ? uint64_t(double(row.seconds) * 1e6) : 0u);
    probe->Release();
    movie->Release();
    def->Release();
  }
}

TEST_F(MovieTest, PausedRootlessAndReentrantAdvances) {
  MovieDefImpl* def = Load();
  MovieImpl* movie = Play(def);
  ASSERT_NE(movie, nullptr);
  Render::Context* context = movie->GetRenderContext();
  // Pausing twice leaves the movie simply paused.
  movie->SetPause(true);
  movie->SetPause(true);
  EXPECT_TRUE(movie->IsPaused());
  // Paused: no frame, 0.05 s, and pending changes still published.
  ASSERT_TRUE(movie->GetRenderRoot()->SetVisible(false));
  const uint64_t before = context->GetNextCaptureId();
  // While paused, Advance answers 0.05 s whatever time it is given.
  EXPECT_EQ(movie->Advance(1.0f, 0, true), 0.05f);
  EXPECT_EQ(support_->root->frames, 0);
  // Exactly one capture was published during the paused advance.
  EXPECT_EQ(context->GetNextCaptureId(), before + 1);
  movie->SetPause(false);
  EXPECT_FALSE(movie->IsPaused());

  // A root-less movie answers its definition's frame interval.
  ASSERT_TRUE(movie->RemoveLevel(0));
  EXPECT_EQ(movie->GetLevelCount(), 0u);
  // With no level, Advance runs nothing and answers 1/12, the default rate of the definition Load
  // gives.
  EXPECT_EQ(movie->Advance(0.1f, 0, false), 1.0f / 12.0f);
  movie->Release();

  // An advance that a ticker starts from inside an advance does nothing.
  movie = Play(def);
  // Its Tick calls Advance on the same movie, which is already inside an Advance when the ticker
  // runs.
  struct Reentrant : MovieTicker {
    MovieImpl* movie;
    // Starts at -1, so a value of 0 proves the nested call ran and answered 0.
    float answer = -1;
    void Tick() override { answer = movie->Advance(1.0f, 0, false); }
    void OnPause(bool) override {}
    void Stop() override {}
    bool IsActive() const override { return true; }
    // A 10 s time-to-next keeps this ticker from bounding the outer answer.
    float GetTimeToNext() const override { return 10; }
  };
  auto* ticker = new Reentrant;
  ticker->movie = movie;
  movie->AddTicker(ticker);
  movie->Advance(0.01f, 0, false);
  EXPECT_EQ(ticker->answer, 0.0f);
  // The inner 1 s advance would have run frames had it not been refused; the outer 0.01 s is below
  // one interval.
  EXPECT_EQ(support_->root->frames, 0);
  ticker->Release();
  movie->Release();
  def->Release();
}

TEST_F(MovieTest, FrameRatesOfZeroAndBelowTheMinimum) {
  // 8.8 fixed point: 0, 1/256 (below one frame a minute) and 24 frames a second.
  for (auto [rate, interval] : {std::pair{uint16_t(0), 1.0f / 12.0f}, {uint16_t(1), 1.0f / MovieImpl::kMinFrameRate}, {uint16_t(0x1800), 1.0f / 24.0f}}) {
    SCOPED_TRACE(rate);
    MovieDefImpl* def = Load(rate);
    MovieImpl* movie = Play(def);
    ASSERT_NE(movie, nullptr);
    EXPECT_EQ(movie->GetFrameInterval(), interval);
    // Even with the longest allowed interval, half a second of advance must leave every result
    // finite.
    const float next = movie->Advance(0.5f, 0, true);
    EXPECT_TRUE(std::isfinite(next));
    EXPECT_TRUE(std::isfinite(movie->GetFrameTime()));
    movie->Release();
    def->Release();
  }
  // A NaN rate takes the same 12 fps fallback as a zero rate.
  EXPECT_EQ(MovieImpl::FrameIntervalOf(NAN), 1.0f / 12.0f);
}

TEST_F(MovieTest, CapturesPublishOnceMoreAfterAChange) {
  MovieDefImpl* def = Load();
  MovieImpl* movie = Play(def);
  ASSERT_NE(movie, nullptr);
  Render::Context* context = movie->GetRenderContext();
  // Publishes and clears any state left over from Play before the counting starts.
  movie->Capture(false);
  // Passing true reads and clears the dirty flag; 287 and 288 show the second read then answers
  // false.
  movie->GetDirtyFlag(true);
  movie->Capture(true);  // the one extra publish after the forced one
  const uint64_t start = context->GetNextCaptureId();
  movie->Capture(true);
  // With no change and the extra publish already spent, Capture(true) publishes nothing.
  EXPECT_EQ(context->GetNextCaptureId(), start) << "no change, no extra capture left";
  EXPECT_FALSE(movie->GetDirtyFlag(false));

  ASSERT_TRUE(movie->GetRenderRoot()->SetVisible(false));
  EXPECT_TRUE(movie->GetDirtyFlag(false));
  movie->Capture(true);
  // The change itself is published, then one extra time, then nothing more.
  EXPECT_EQ(context->GetNextCaptureId(), start + 1);
  movie->Capture(true);
  EXPECT_EQ(context->GetNextCaptureId(), start + 2) << "one more publish after the change";
  movie->Capture(true);
  EXPECT_EQ(context->GetNextCaptureId(), start + 2);
  EXPECT_TRUE(movie->GetDirtyFlag(true));
  EXPECT_FALSE(movie->GetDirtyFlag(true));
  // ForceCapture makes the next Capture publish even with no change.
  movie->ForceCapture();
  movie->Capture(true);
  EXPECT_EQ(context->GetNextCaptureId(), start + 3);
  // The publish suspends the collector and resumes it.
  EXPECT_EQ(movie->GetScriptRoot()->GetGcSuspendCount(), 0);
  movie->Release();
  def->Release();
}

// Fires at most once per tick whenever the movie's elapsed microseconds reach its due time,
// counting fires and stops.
class CountingTimer : public MovieTimer {
 public:
  explicit CountingTimer(uint64_t interval) : interval_(interval) {}
  // The first due time is one interval after the movie's elapsed time at start.
  void Start(MovieImpl* movie) override { next_ = movie->GetElapsedMicros() + interval_; }
  void Tick(MovieImpl* movie, float) override {
    // Before the due time a tick does nothing.
    if (movie->GetElapsedMicros() < next_) return;
    ++fired;
    // The due time advances by one interval per fire, so a long gap fires only once per tick.
    next_ += interval_;
  }
  // Reports the public active field, which Stop clears.
  bool IsActive() const override { return active; }
  void Stop() override {
    active = false;
    ++stops;
  }
  void StopIfOwnedBy(const void*) override {}
  // Due time in movie microseconds; the movie can use it to bound its answer to Advance.
  uint64_t GetNextTime() const override { return next_; }
  bool active = true;
  int fired = 0, stops = 0;

 private:
  uint64_t interval_;
  uint64_t next_ = 0;
};

TEST_F(MovieTest, TimersAndTickers) {
  MovieDefImpl* def = Load();
  MovieImpl* movie = Play(def);
  ASSERT_NE(movie, nullptr);
  // Due at 20 ms and at 1 s after the movie's current elapsed time.
  auto* soon = new CountingTimer(20000);
  auto* late = new CountingTimer(1000000);
  soon->Start(movie);
  late->Start(movie);
  // Ids start at 1 and grow with each added timer.
  EXPECT_EQ(movie->AddTimer(soon), 1u);
  EXPECT_EQ(movie->AddTimer(late), 2u);
  // The soonest timer bounds the answer: 20 ms after the start, 10 ms after this advance.
  const float next = movie->Advance(0.01f, 0, false);
  // After 10000 µs the soon timer, due at 20000, is 10 ms away; the late one does not matter.
  EXPECT_LE(next, 0.010001f);
  EXPECT_EQ(soon->fired, 0);
  // Elapsed reaches 25000 µs, past the due time of 20000, so the soon timer fires once.
  movie->Advance(0.015f, 0, false);
  EXPECT_EQ(soon->fired, 1);

  // Clearing stops the timer at once (stops is 1) but leaves it in the list.
  movie->ClearTimer(1);
  movie->ClearTimer(99);  // no such timer: nothing
  EXPECT_EQ(movie->GetTimerCount(), 2u) << "a cleared timer stays until the next advance";
  movie->Advance(0.001f, 0, false);
  EXPECT_EQ(movie->GetTimerCount(), 1u);
  // The next advance removes the cleared timer and calls Stop again, giving 2.
  EXPECT_EQ(soon->stops, 2);  // cleared, then stopped on removal
  // Id 1 is gone, so clearing it again calls nothing.
  movie->ClearTimer(1);
  EXPECT_EQ(soon->stops, 2);
  auto* third = new CountingTimer(5);
  EXPECT_EQ(movie->AddTimer(third), 3u) << "ids are never reused";

  // Active until it has ticked life times; GetTimeToNext reports a fixed value.
  struct Ticker : MovieTicker {
    int ticks = 0, stops = 0, pauses = 0;
    int life;
    float toNext;
    Ticker(int l, float t) : life(l), toNext(t) {}
    void Tick() override { ++ticks; }
    void OnPause(bool) override { ++pauses; }
    void Stop() override { ++stops; }
    bool IsActive() const override { return ticks < life; }
    float GetTimeToNext() const override { return toNext; }
  };
  // once ticks a single time and then reports inactive; keen wants another tick within 2 ms.
  auto* once = new Ticker(1, 10);
  auto* keen = new Ticker(100, 0.002f);
  movie->AddTicker(once);
  movie->AddTicker(keen);
  // Adding the same ticker again does not add a second entry.
  movie->AddTicker(keen);
  EXPECT_EQ(movie->GetTickerCount(), 2u);
  // keen's 0.002 s is the smallest time-to-next, so it bounds the answer.
  EXPECT_LE(movie->Advance(0.001f, 0, false), 0.002f);
  // once became inactive after its tick, so it was stopped and removed within the same advance.
  EXPECT_EQ(once->stops, 1);
  EXPECT_EQ(movie->GetTickerCount(), 1u);
  movie->SetPause(true);
  // Pausing notifies every remaining ticker through OnPause.
  EXPECT_EQ(keen->pauses, 1);
  movie->SetPause(false);
  movie->RemoveTicker(keen);
  EXPECT_EQ(movie->GetTickerCount(), 0u);
  // More tickers than the advance's stack snapshot holds.
  std::vector<Ticker*> many;
  // Twenty tickers go beyond what the advance holds on its stack at once, so the rest must still
  // be ticked.
  for (int i = 0; i < 20; ++i) {
    many.push_back(new Ticker(1, 10));
    movie->AddTicker(many.back());
  }
  movie->Advance(0.001f, 0, false);
  EXPECT_EQ(movie->GetTickerCount(), 0u);
  for (Ticker* t : many) {
    // Each of the twenty ticked once and was stopped and removed once.
    EXPECT_EQ(t->ticks, 1);
    EXPECT_EQ(t->stops, 1);
    t->Release();
  }

  // Timers are released through their RefCountBase, since the list holds all three types as one.
  for (RefCountBase* r : std::initializer_list<RefCountBase*>{soon, late, third}) r->Release();
  once->Release();
  keen->Release();
  movie->Release();
  def->Release();
}

TEST_F(MovieTest, TheFrameTimeStateBoundsTheAnswer) {
  struct Renderer : SoundRenderer {
    // Reports 4 ms to the next sound event, below every other bound in this movie.
    float GetTimeToNext() const override { return 0.004f; }
  };
  struct Audio : AudioSupport {
    SoundTagLoader* GetSoundTagLoader() override { return nullptr; }
    SoundRenderer* GetRenderer() override {
      // Each call hands out a new reference, which the caller must release.
      renderer.AddRef();
      return &renderer;
    }
    Renderer renderer;
  };
  MovieDefImpl* def = Load();
  MovieImpl* movie = Play(def);
  auto* audio = new Audio;
  audio->renderer.AddRef();  // the embedded renderer is never deleted through its count
  movie->SetState(State_Audio, audio);
  // The audio state's renderer is consulted during the advance, so its 4 ms bounds the answer.
  EXPECT_LE(movie->Advance(0.01f, 0, false), 0.004f);
  // GetRenderer added one per call, so a count back at 2 shows each was given back.
  EXPECT_EQ(audio->renderer.GetRefCount(), 2) << "the advance let the renderer go";
  // Clearing the state before releasing audio keeps the movie from holding it past this point.
  movie->SetState(State_Audio, nullptr);
  audio->Release();
  movie->Release();
  def->Release();
}

TEST_F(MovieTest, KeptResourcesLastUntilTheRendererIsDone) {
  MovieDefImpl* def = Load();
  MovieImpl* movie = Play(def);
  ASSERT_NE(movie, nullptr);
  // Any counted resource will do: a second definition.
  MovieDefImpl* kept = Load(0x1800);
  // Baseline count that the kept list must restore once it lets go.
  const int32_t free = kept->GetRefCount();
  // A second keep of the same pointer is ignored, and so is null, leaving one entry and one extra
  // reference.
  movie->KeepResourceAlive(kept);
  movie->KeepResourceAlive(kept);
  movie->KeepResourceAlive(nullptr);
  EXPECT_EQ(movie->GetKeptResourceCount(), 1u);
  EXPECT_EQ(kept->GetRefCount(), free + 1);
  // The drawing side shows the capture that uses it, then two more; only then is it released.
  Render::Testing::RecordingNotify notify;
  // One frame: advance, force and publish a capture, then let the drawing side take the next
  // capture and drop its holds.
  auto frame = [&] {
    movie->Advance(0.001f, 0, false);
    movie->ForceCapture();
    movie->Capture(true);
    notify.Clear();
    Render::Context::NextCapture(movie->GetDisplayHandle(), &notify);
    notify.ClearCaptureHolds();
  };
  frame();
  // After one frame the resource is still held, since the drawing side may still use it.
  EXPECT_EQ(movie->GetKeptResourceCount(), 1u);
  // Up to four more frames, stopping as soon as the kept list empties.
  for (int i = 0; i < 4 && movie->GetKeptResourceCount() > 0; ++i) frame();
  EXPECT_EQ(movie->GetKeptResourceCount(), 0u);
  EXPECT_EQ(kept->GetRefCount(), free);
  // Teardown lets go of what is still kept.
  movie->KeepResourceAlive(kept);
  movie->Release();
  // Releasing the movie drops what it still kept, restoring the baseline count.
  EXPECT_EQ(kept->GetRefCount(), free);
  kept->Release();
  def->Release();
}

TEST_F(MovieTest, FontStatesReachTheHolderAtEachAdvance) {
  // A plain State carrying only its type, enough to be stored and found.
  struct FontState : State {
    explicit FontState(StateType type) : State(type) {}
  };
  MovieDefImpl* def = Load();
  MovieImpl* movie = Play(def);
  ASSERT_NE(movie, nullptr);
  FontStateBag* fonts = movie->GetFontStates();
  ASSERT_NE(fonts, nullptr);
  auto* lib = new FontState(State_FontLib);
  auto* map = new FontState(StateType(23));
  auto* provider = new FontState(StateType(22));
  // A first lib answers 1, the same lib again answers 0, and adding the other two gives 6.
  EXPECT_EQ(fonts->SetFontStates(lib, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(fonts->SetFontStates(lib, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(fonts->SetFontStates(lib, map, provider, nullptr), 6);
  // The holder finds the state stored by SetFontStates under type 22.
  State* found = fonts->GetStateAddRef(StateType(22));
  EXPECT_EQ(found, provider);
  found->Release();
  // Other types go to the movie's bag; the next advance copies the bag's font states (none).
  movie->SetState(State_TimerRecording, nullptr);
  // A type the holder does not keep is looked up through the movie, which finds the loader's log
  // state.
  State* log = fonts->GetStateAddRef(State_Log);
  EXPECT_NE(log, nullptr) << "the loader's log state, through the movie";
  if (log) log->Release();
  auto* probe = new RecordingObject(support_->root);
  // Adds a root object at level 3 before the font state is set on the movie.
  ASSERT_TRUE(movie->AddLevel(3, probe, nullptr));
  movie->SetState(State_FontLib, lib);
  movie->Advance(0.001f, 0, false);
  // The advance already stored lib from the movie's bag, so storing it again answers 0.
  EXPECT_EQ(fonts->SetFontStates(lib, nullptr, nullptr, nullptr), 0) << "the advance stored the bag's states";
  // Three references: the test's own plus one each held by the holder and the movie's bag.
  EXPECT_EQ(lib->GetRefCount(), 3);
  probe->Release();
  movie->Release();
  // Released only after the movie, so the font holder no longer needs them.
  for (State* s : std::initializer_list<State*>{lib, map, provider}) s->Release();
  def->Release();
}

TEST_F(MovieTest, TheTopmostLayerKeepsTheWorldTransform) {
  MovieDefImpl* def = Load();
  MovieImpl* movie = Play(def);
  ASSERT_NE(movie, nullptr);
  AS3::MovieRoot* root = support_->root;
  auto* level = new RecordingObject(root);
  auto* other = new RecordingObject(root);
  ASSERT_TRUE(movie->AddLevel(1, level, nullptr));
  ASSERT_TRUE(movie->AddLevel(2, other, nullptr));
  // level 1 > panel (at 100, 50, twice the size) > item (at 10, 0); and two more children.
  auto child = [&](DisplayObject* parent, int32_t depth, float x, float y, float scale) {
    auto* o = new RecordingObject(root, parent);
    o->SetDepth(depth);
    Render::Matrix2x4 m;
    m.SetIdentity();
    m.M[0][0] = m.M[1][1] = scale;
    m.M[0][3] = x, m.M[1][3] = y;
    EXPECT_TRUE(o->GetRenderNode()->SetMatrix2D(m));
    EXPECT_TRUE(Render::AppendChildNode(parent->GetRenderNode(), o->GetRenderNode()));
    return o;
  };
  RecordingObject* panel = child(level, 1, 100, 50, 2);
  RecordingObject* item = child(panel, 3, 10, 0, 1);
  RecordingObject* deep = child(level, 5, 0, 0, 1);
  RecordingObject* shallow = child(level, 2, 0, 0, 1);
  RecordingObject* above = child(other, 0, 0, 0, 1);

  // Adding item twice keeps one entry, so four objects end up on the layer.
  movie->AddTopmost(above);
  movie->AddTopmost(deep);
  movie->AddTopmost(item);
  movie->AddTopmost(shallow);
  movie->AddTopmost(item);
  // Level order first, then depth order of the branches from the root down.
  ASSERT_EQ(movie->GetTopmostCount(), 4u);
  EXPECT_EQ(movie->GetTopmostObject(0), item);  // under panel, depth 1
  EXPECT_EQ(movie->GetTopmostObject(1), shallow);
  EXPECT_EQ(movie->GetTopmostObject(2), deep);
  EXPECT_EQ(movie->GetTopmostObject(3), above);
  // Each top-most object's render node now sits directly under the top-most layer.
  EXPECT_EQ(Render::GetChildCount(movie->GetTopmostLayer()), 4u);
  EXPECT_EQ(item->PeekRenderNode()->GetParent(), movie->GetTopmostLayer());
  // item's node was taken from panel's node, leaving panel with no children.
  EXPECT_EQ(Render::GetChildCount(panel->PeekRenderNode()), 0u);
  EXPECT_NE(item->GetFlags() & DisplayObject::Flag_Topmost, 0);

  auto matrixOf = [](DisplayObject* o) {
    return static_cast<const Render::TreeNodeData*>(o->PeekRenderNode()->GetData())->GetMatrix2D();
  };
  // The capture computes each top-most node's world matrix from its former parents.
  movie->Capture(false);
  Render::Matrix2x4 m = matrixOf(item);
  // World transform of item: scale 2 from panel; x = 100 + 2 × 10 = 120, y = 50 + 2 × 0 = 50.
  EXPECT_FLOAT_EQ(m.M[0][0], 2);
  EXPECT_FLOAT_EQ(m.M[0][3], 120);
  EXPECT_FLOAT_EQ(m.M[1][3], 50);
  // The former parent moves: the item follows at the next capture.
  Render::Matrix2x4 moved = matrixOf(panel);
  moved.M[0][3] = 200;
  // Moves panel's own node to x = 200; item's node no longer hangs below it.
  ASSERT_TRUE(panel->PeekRenderNode()->SetMatrix2D(moved));
  movie->Capture(true);
  // 200 + 2 × 10 = 220, recomputed at the capture.
  EXPECT_FLOAT_EQ(matrixOf(item).M[0][3], 220);

  // Unloading takes an object off the layer.
  item->OnRemoved();
  // OnRemoved takes item off the layer and clears its Flag_Topmost.
  EXPECT_EQ(movie->GetTopmostCount(), 3u);
  EXPECT_EQ(item->GetFlags() & DisplayObject::Flag_Topmost, 0);
  for (RecordingObject* o : {panel, item, deep, shallow, above, level, other}) o->Release();
  movie->Release();
  def->Release();
}

TEST_F(MovieTest, HostInterfaceForwardsToTheScriptRoot) {
  using AS3::HostValue;
  MovieDefImpl* def = Load();
  MovieImpl* movie = Play(def);
  ASSERT_NE(movie, nullptr);
  Testing::RecordingRoot* root = support_->root;
  HostValue out;
  // Each argument becomes a typed word in the recorded call, such as i800 for an int.
  EXPECT_TRUE(movie->Invoke("root.Resize", &out, "%d, %d", 800, 600));
  EXPECT_EQ(out.GetType(), uint32_t(HostValue::Type_Boolean));
  // ';' is not a valid separator: it is logged but the call still goes through with both
  // arguments.
  EXPECT_TRUE(movie->Invoke("root.Resize", nullptr, "%d; %d", 1, 2));
  // Expected in order: string, %b true from 3, %f number, %u undefined and %n null taking no
  // argument, %hf number, %ls a wide string recorded by its code unit (87 for 'W').
  EXPECT_TRUE(movie->Invoke("root.Resize", nullptr, "%s %b,%f %u %n %hf %ls", "menu", 3, 0.5, 0.25, u"W"));
  // The three invalid formats are logged and skipped without taking an argument, so %d still
  // receives 4.
  EXPECT_TRUE(movie->Invoke("root.Resize", nullptr, "%x %hd %lq %d", 4));
  ASSERT_EQ(root->calls.size(), 4u);
  EXPECT_EQ(root->calls[0], "root.Resize i800 i600");
  EXPECT_EQ(root->calls[1], "root.Resize i1 i2");
  EXPECT_EQ(root->calls[2], "root.Resize smenu true n0.500000 undefined null n0.250000 w87");
  EXPECT_EQ(root->calls[3], "root.Resize i4");
  const std::string logged = Messages();
  EXPECT_NE(logged.find("ParseArguments('root.Resize','%d; %d') - invalid char ';'"), std::string::npos) << logged;
  EXPECT_NE(logged.find("invalid format '%x'"), std::string::npos) << logged;
  EXPECT_NE(logged.find("invalid format '%hd'"), std::string::npos) << logged;
  EXPECT_NE(logged.find("invalid format '%lq'"), std::string::npos) << logged;

  // An unresolved path answers false and leaves the output alone.
  out.SetInt(5);
  EXPECT_FALSE(movie->Invoke("root.Missing", &out, "%d", 1));
  // A failed Invoke leaves the previous int output untouched.
  EXPECT_EQ(out.GetType(), uint32_t(HostValue::Type_Int));
  EXPECT_EQ(out.Payload.Int, 5);

  // A failed lookup still releases what the output held.
  struct Holder : AS3::HostValueInterface {
    int releases = 0;
    bool GetDisplayMatrix(const HostValue&, Render::Matrix2x4*) override { return false; }
    void ReleaseValue(HostValue*) override { ++releases; }
  } holder;
  out.SetString("held");
  // The managed flag and interface make the output's holder release it before it is overwritten.
  out.TypeWord |= HostValue::Flag_Managed;
  out.Interface = &holder;
  EXPECT_FALSE(movie->GetVariable(&out, "root.Unknown"));
  // The failed lookup still released the held value once and left the output undefined.
  EXPECT_EQ(holder.releases, 1);
  EXPECT_EQ(out.GetType(), uint32_t(HostValue::Type_Undefined));
  EXPECT_TRUE(movie->GetVariable(&out, "root.Known"));
  // 7 is what the recording root answers for root.Known.
  EXPECT_EQ(out.Payload.Int, 7);
  // Objects and arrays come from the movie's machine; a function needs a handler.
  EXPECT_TRUE(movie->CreateObject(&out, nullptr, nullptr, 0));
  EXPECT_EQ(out.GetType(), uint32_t(HostValue::Type_Object));
  EXPECT_TRUE(movie->CreateArray(&out));
  EXPECT_EQ(out.GetType(), uint32_t(HostValue::Type_Array));
  // With no handler, no function is created and the output is undefined.
  EXPECT_FALSE(movie->CreateFunction(&out, nullptr, nullptr));
  EXPECT_EQ(out.GetType(), uint32_t(HostValue::Type_Undefined));

  // Garbage collection control.
  movie->SuspendGarbageCollection(true);
  movie->SuspendGarbageCollection(true);
  // Suspensions nest: two calls give a count of 2, and two resumes bring it back.
  EXPECT_EQ(root->GetGcSuspendCount(), 2);
  movie->SuspendGarbageCollection(false);
  movie->SuspendGarbageCollection(false);
  // Unknown kind 7 gives the same collector mode as kind 0.
  for (auto [kind, mode] : {std::pair{0u, 0x8}, {1u, 0x18}, {2u, 0x28}, {7u, 0x8}}) {
    movie->ScheduleGarbageCollection(kind);
    EXPECT_EQ(root->GetCollectorMode(), mode);
  }
  movie->ForceCollectGarbage(1);

  // Unknown labels are logged as script errors.
  EXPECT_FALSE(movie->GotoLabeledFrame("intro", 2));
  EXPECT_NE(Messages().find("MovieImpl::GotoLabeledFrame('intro') unknown label"), std::string::npos);

  // Release with two references answers 1 and keeps the movie.
  movie->AddRef();
  // With the extra reference, the first ReleaseMovie answers 1 and the movie stays; the second
  // answers 0.
  EXPECT_EQ(movie->ReleaseMovie(), 1);
  EXPECT_EQ(movie->ReleaseMovie(), 0);
  def->Release();
}

TEST_F(MovieTest, TimerRecordingPlaysBackItsReadings) {
  struct Recording : TimerRecording {
    bool playback = false;
    std::map<std::string, std::string> values;
    bool IsPlayback() const override { return playback; }
    // Absent keys answer false, leaving out unchanged.
    bool GetValue(const char* key, String* out) override {
      if (!values.count(key)) return false;
      *out = values[key].c_str();
      return true;
    }
    void SetValue(const char* key, const char* text) override { values[key] = text; }
  };
  MovieDefImpl* def = Load();
  MovieImpl* movie = Play(def);
  const uint64_t plain = movie->GetTimer();
  // Without a recording state, GetTimer answers the plain timer reading.
  EXPECT_LT(plain, 10000u);
  auto* recording = new Recording;
  movie->SetState(State_TimerRecording, recording);
  const uint64_t recorded = movie->GetTimer();
  // When not playing back, each reading is stored under "timer" as decimal text.
  EXPECT_EQ(recording->values["timer"], std::to_string(recorded));
  recording->playback = true;
  recording->values["timer"] = "123456789012";
  // In playback, the stored text is parsed and returned instead of a fresh reading.
  EXPECT_EQ(movie->GetTimer(), 123456789012u);
  recording->Release();
  movie->Release();
  def->Release();
}

// ---------------------------------------------------------------------------------------------
// Levels

TEST_F(MovieTest, LevelsInOrderAndTheirRemoval) {
  // 0x1800 is 24.0 in 8.8 fixed point, hence the 1/24 interval below.
  MovieDefImpl* def = Load(0x1800);
  MovieImpl* movie = Play(def);
  ASSERT_NE(movie, nullptr);
  EXPECT_EQ(movie->GetFrameInterval(), 1.0f / 24.0f);
  ASSERT_NE(movie->GetStage(), nullptr);
  auto* two = new RecordingObject(support_->root);
  auto* one = new RecordingObject(support_->root);
  auto* again = new RecordingObject(support_->root);
  EXPECT_TRUE(movie->AddLevel(2, two, nullptr));
  EXPECT_TRUE(movie->AddLevel(1, one, nullptr));
  // A level number already in use is refused, so again never joins.
  EXPECT_FALSE(movie->AddLevel(1, again, nullptr));
  EXPECT_FALSE(movie->AddLevel(0, again, def)) << "level 0 is taken";
  EXPECT_EQ(movie->GetLevelCount(), 3u);
  EXPECT_EQ(movie->GetLevelRoot(1), one);
  // Their render nodes sit under the render root in level order, the top-most layer last.
  Render::TreeNode* rootNode = movie->GetRenderRoot();
  // Three level nodes plus the top-most layer, which stays last.
  ASSERT_EQ(Render::GetChildCount(rootNode), 4u);
  EXPECT_EQ(Render::TreeContainer::Of(rootNode)->Children.GetCount(), 4u);
  EXPECT_EQ(one->PeekRenderNode()->GetParent(), rootNode);

  EXPECT_TRUE(movie->RemoveLevel(1));
  EXPECT_FALSE(movie->RemoveLevel(1));
  // Removal sends Event_Unload exactly once and detaches the level's render node.
  EXPECT_EQ(one->events, std::vector<uint32_t>{EventId::Event_Unload});
  EXPECT_EQ(one->PeekRenderNode()->GetParent(), nullptr);
  // The movie has dropped its reference, leaving only the test's.
  EXPECT_EQ(one->GetRefCount(), 1);
  // Removing level 0 also clears the stage and the interval; two's single event shows it went as
  // well.
  EXPECT_TRUE(movie->RemoveLevel(0));
  EXPECT_EQ(movie->GetLevelCount(), 0u);
  EXPECT_EQ(movie->GetStage(), nullptr);
  EXPECT_EQ(movie->GetFrameInterval(), 1.0f / 12.0f);
  EXPECT_EQ(two->events.size(), 1u);
  // Only the top-most layer remains under the render root.
  EXPECT_EQ(Render::GetChildCount(rootNode), 1u);
  for (auto* o : {two, one, again}) o->Release();
  movie->Release();
  def->Release();
}

TEST_F(MovieTest, PendingRemovalsRunAtTheEndOfTheFrame) {
  MovieDefImpl* def = Load();
  MovieImpl* movie = Play(def);
  ASSERT_NE(movie, nullptr);
  auto* object = new RecordingObject(support_->root, movie->GetStage());
  // Queueing adds a reference; a null entry is ignored.
  movie->AddPendingRemoval(object);
  movie->AddPendingRemoval(nullptr);
  EXPECT_EQ(object->GetRefCount(), 2);
  EXPECT_TRUE(object->events.empty());
  // 0.2 s runs a frame, and removals queued before it are carried out at the frame's end.
  movie->Advance(0.2f, 0, false);
  EXPECT_EQ(object->events, std::vector<uint32_t>{EventId::Event_Unload});
  EXPECT_EQ(object->GetParent(), nullptr);
  // Unload sent once, parent cleared, and the queue's reference dropped.
  EXPECT_EQ(object->GetRefCount(), 1);
  // Still queued at teardown: run then.
  movie->AddPendingRemoval(object);
  // Teardown runs the still-queued removal and drops its reference.
  movie->Release();
  EXPECT_EQ(object->GetRefCount(), 1);
  object->Release();
  def->Release();
}

// ---------------------------------------------------------------------------------------------
// Viewport

class ViewTest : public Testing::ThreeFrameMovieTest {
 protected:
  // A viewport whose buffer and view are both width × height pixels.
  static MovieViewport View(int32_t width, int32_t height) {
    MovieViewport v;
    v.BufferWidth = width, v.BufferHeight = height, v.Width = width, v.Height = height;
    return v;
  }
  // The render root's node data, holding what the movie last pushed to it.
  const Render::TreeRoot* RootData() const {
    return static_cast<const Render::TreeRoot*>(movie_->GetRenderRoot()->GetData());
  }
};

TEST_F(ViewTest, TheMovieSizeViewportIsInstalledWithLevelZero) {
  MovieViewport view;
  movie_->GetViewport(&view);
  // The fixture's movie is 550 × 400 pixels, installed as the viewport when level 0 was added.
  EXPECT_TRUE(view.SameWords(View(550, 400)));
  EXPECT_TRUE(movie_->GetFlags() & MovieImpl::Flag_ViewportSet);
  const Render::RectF frame = movie_->GetVisibleFrameRect();
  EXPECT_EQ(frame, (Render::RectF{0, 0, 550, 400}));
  EXPECT_EQ(RootData()->View.Width, 550);
  // Frame units are 20 per pixel here (550 px ↔ 11000), so the view scale is 1/20 = 0.05.
  EXPECT_FLOAT_EQ(RootData()->GetMatrix2D().M[0][0], 0.05f);
}

TEST_F(ViewTest, ShowAllLetterBoxesAWideViewport) {
  const auto model = ModelNumbers();
  movie_->SetViewport(View(1100, 400));
  const Render::RectF& f = movie_->GetVisibleFrame();
  // Height fits: 8000 units over 400 px gives 0.05. The 1100 px width spans 22000 units, so 5500
  // spare units go on each side of the 11000-unit stage.
  EXPECT_EQ(f, (Render::RectF{-5500, 0, 16500, 8000}));
  const Render::Matrix2x4& m = movie_->GetViewMatrix();
  EXPECT_FLOAT_EQ(m.M[0][0], 0.05f);
  // The stage starts 5500 × 0.05 = 275 pixels in.
  EXPECT_FLOAT_EQ(m.M[0][3], 275.0f);
  EXPECT_FLOAT_EQ(m.M[1][1], 0.05f);
  EXPECT_EQ(m.M[1][3], 0.0f);
  EXPECT_EQ(m.M[0][1], 0.0f);
  EXPECT_EQ(movie_->GetPixelScaleX(), 1.0f);
  EXPECT_EQ(movie_->GetPixelScaleY(), 1.0f);
  // The offset is the same 275 pixels, signed negative.
  EXPECT_EQ(movie_->GetViewOffsetX(), -275.0f);
  if (model.count("view frame")) {
    const auto& mf = model.at("view frame");
    EXPECT_EQ(f, (Render::RectF{float(mf[0]), float(mf[1]), float(mf[2]), float(mf[3])}));
    EXPECT_EQ(m.M[0][0], float(model.at("view row0")[0]));
    EXPECT_EQ(m.M[0][3], float(model.at("view row0")[3]));
    EXPECT_EQ(m.M[1][1], float(model.at("view row1")[1]));
  }
  // What reaches the render root: viewport words and the view matrix.
  EXPECT_EQ(RootData()->View.Width, 1100);
  EXPECT_EQ(RootData()->GetMatrix2D(), m);
  EXPECT_EQ(support_->root->resizes, 2);  // the movie-size viewport, then this one
}

TEST_F(ViewTest, NoScaleAndExactFit) {
  movie_->SetViewScaleMode(MovieImpl::Scale_NoScale);
  // 555 pixels wide: the centred stage starts -2.5 pixels in, snapped toward zero to -2.
  movie_->SetViewport(View(555, 400));
  // -2 pixels × 20 = -40 units; the frame spans the full 555 × 20 = 11100 units.
  EXPECT_EQ(movie_->GetVisibleFrame().x1, -40.0f);
  EXPECT_EQ(movie_->GetVisibleFrame().x2, -40.0f + 555 * 20);
  EXPECT_EQ(movie_->GetVisibleFrame().y1, 0.0f);
  EXPECT_EQ(movie_->GetViewOffsetX(), -2.0f);
  struct Case {
    int32_t alignment;
    float left, top;
  } cases[] = {{5, 0, 0}, {8, 11000 - 555 * 20, 0}, {2, -40, 0}, {9, -40, 0}};
  for (const Case& c : cases) {
    movie_->SetViewAlignment(c.alignment);
    EXPECT_EQ(movie_->GetVisibleFrame().x1, c.left) << c.alignment;
    EXPECT_EQ(movie_->GetVisibleFrame().y1, c.top) << c.alignment;
  }

  movie_->SetViewScaleMode(MovieImpl::Scale_ExactFit);
  movie_->SetViewport(View(0, 400));
  // A zero width gives a pixel scale of 0 across, while the frame still covers the whole stage.
  EXPECT_EQ(movie_->GetPixelScaleX(), 0.0f);
  EXPECT_EQ(movie_->GetPixelScaleY(), 1.0f);
  EXPECT_EQ(movie_->GetVisibleFrame(), (Render::RectF{0, 0, 11000, 8000}));
  movie_->SetViewport(View(0, 0));
  EXPECT_EQ(movie_->GetPixelScaleY(), 0.0f);
  EXPECT_EQ(movie_->GetViewZoom(), 0.005f);
}

TEST_F(ViewTest, WhatIsPushedAndWhen) {
  Render::TreeNode* root = movie_->GetRenderRoot();
  Render::Context* context = movie_->GetRenderContext();
  movie_->SetViewport(View(800, 600));
  // A capture here clears the pending changes, so the checks below see only what the next calls
  // push.
  context->Capture();
  const int resizes = support_->root->resizes;
  movie_->SetViewport(View(800, 600));
  // An identical viewport is detected and nothing is queued on the render root.
  EXPECT_EQ(root->GetPendingChanges(), 0u) << "the same viewport pushes nothing";
  MovieViewport bigger = View(800, 600);
  bigger.BufferWidth = 1024;
  movie_->SetViewport(bigger);
  EXPECT_NE(root->GetPendingChanges() & Render::Change_Viewport, 0u);
  EXPECT_EQ(RootData()->View.BufferWidth, 1024);
  // A change only in the buffer width is pushed, but the stage keeps its size, so no resize
  // reaches the script root.
  EXPECT_EQ(support_->root->resizes, resizes) << "the stage did not change size";

  // A scale mode set again recomputes and pushes; the flags word is the caller's afterwards.
  struct Events : UserEventHandler {
    std::vector<uint32_t> kinds;
    void HandleEvent(MovieImpl*, const UserEvent& e) override { kinds.push_back(e.Kind); }
  };
  auto* events = new Events;
  movie_->SetState(State_UserEventHandler, events);
  context->Capture();
  // Setting the current mode again still recomputes and sends an event, as does the real change
  // after it.
  movie_->SetViewScaleMode(movie_->GetViewScaleMode());
  movie_->SetViewScaleMode(MovieImpl::Scale_NoScale);
  EXPECT_EQ(events->kinds, (std::vector<uint32_t>{24, 25}));
  MovieViewport now;
  movie_->GetViewport(&now);
  // The flags word is cleared by these calls.
  EXPECT_EQ(now.Flags, 0u);
  movie_->SetState(State_UserEventHandler, nullptr);
  events->Release();

  movie_->SetBackgroundAlpha(0.5f);
  // 0.5 × 255 = 127.5, stored as 127.
  EXPECT_EQ(movie_->GetBackgroundColor() >> 24, 127u);
  EXPECT_EQ(RootData()->BackgroundColor, movie_->GetBackgroundColor());
  EXPECT_NEAR(movie_->GetBackgroundAlpha(), 127.0f / 255.0f, 1e-7);
  // Values above 1 clamp to 255, while negatives and NaN give 0.
  for (auto [alpha, byte] : {std::pair{2.0f, 255u}, {-1.0f, 0u}, {NAN, 0u}}) {
    movie_->SetBackgroundAlpha(alpha);
    EXPECT_EQ(movie_->GetBackgroundColor() >> 24, byte);
  }
  movie_->SetEdgeAAMode(8);
  EXPECT_EQ(movie_->GetEdgeAAMode(), 8u);
}

TEST_F(ViewTest, AnEmptyVisibleFrameKeepsTheViewMatrix) {
  movie_->SetViewport(View(1100, 400));
  movie_->SetViewScaleMode(MovieImpl::Scale_NoScale);
  const Render::Matrix2x4 before = movie_->GetViewMatrix();
  // No scale with a zero extra scale: the visible frame has no width.
  MovieViewport v = View(1100, 400);
  v.Scale = 0;
  movie_->SetViewport(v);
  EXPECT_EQ(movie_->GetVisibleFrame().x1, movie_->GetVisibleFrame().x2);
  // The empty frame is logged and the previous view matrix is kept instead of dividing by its zero
  // width.
  EXPECT_EQ(movie_->GetViewMatrix(), before);
  for (const auto& row : RootData()->GetMatrix2D().M) {
    for (float value : row) EXPECT_TRUE(std::isfinite(value));
  }
  EXPECT_NE(Messages().find("empty visible frame"), std::string::npos) << Messages();
}

}  // namespace
}  // namespace Calyxa::Orl
