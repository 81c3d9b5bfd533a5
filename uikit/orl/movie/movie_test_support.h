#pragma once
// Test support: movies played from SWF files the tests write, with a script root that records
// what the movie asks of it, and a display object that records its advances and events.

#include "uikit/kernel/as_string.h"
#include "uikit/orl/as3/runtime/as3_support.h"
#include "uikit/orl/as3/runtime/movie_root.h"
#include "uikit/orl/as3/vm/gc_collector.h"
#include "uikit/orl/display/display_object.h"
#include "uikit/orl/display/event_id.h"
#include "uikit/orl/display/interactive_object.h"
#include "uikit/orl/display/sprite.h"
#include "uikit/orl/host_value.h"
#include "uikit/orl/movie/movie_impl.h"
#include "uikit/orl/movie_def_impl.h"
#include "uikit/orl/test_loader_fixture.h"
#include "uikit/render/context/context.h"

#include <string>
#include <vector>

namespace Calyxa::Testing {

class RecordingRoot : public Orl::AS3::MovieRoot {
 public:
  using MovieRoot::MovieRoot;
  void RunQueuedActions() override { ++queuedRuns; }
  void OnNewFrame() override { ++frames; }
  void OnAfterAdvance(bool frameRan) override { afterAdvance.push_back(frameRan); }
  void OnStageResized() override { ++resizes; }
  void ResetForRestart() override { restartSteps.push_back("reset"); }
  void OnMovieState(int32_t state) override { restartSteps.push_back("state " + std::to_string(state)); }
  bool GetVariable(Orl::AS3::HostValue* out, const char* path) override {
    MovieRoot::GetVariable(out, path);
    if (std::string(path) == "root.Clip" && clip) {
      out->TypeWord = Orl::AS3::HostValue::Type_DisplayObject | Orl::AS3::HostValue::Flag_Managed;
      out->Interface = clip;
      return true;
    }
    if (std::string(path) != "root.Known") return false;
    out->SetInt(7);
    return true;
  }
  bool InvokeArgs(const char* path, Orl::AS3::HostValue* out, const Orl::AS3::HostValue* args, unsigned count) override {
    std::string call = path;
    for (unsigned i = 0; i < count; ++i) call += " " + Describe(args[i]);
    calls.push_back(call);
    if (call.rfind("root.Resize", 0) != 0) return false;
    if (out) out->SetBoolean(true);
    return true;
  }
  // Input and focus, one line per call.
  void OnMovieFocus(bool focused) override { input.push_back(focused ? "focus on" : "focus off"); }
  void UpdateMouse(uint32_t mouse, Orl::MouseState* state) override {
    input.push_back("mouse " + std::to_string(mouse));
    MovieRoot::UpdateMouse(mouse, state);
  }
  void SetMouseCursor(uint32_t mouse, int32_t cursor) override {
    input.push_back("cursor " + std::to_string(mouse) + " " + std::to_string(cursor));
  }
  void OnMouseReevaluated(uint32_t mouse) override { input.push_back("again " + std::to_string(mouse)); }
  void HandleHostRecord(const Orl::InputRecord& record) override {
    input.push_back("host " + std::to_string(record.RecordKind));
  }
  bool ApproveFocusChange(Orl::DisplayObject* from, Orl::DisplayObject* to, uint32_t controller, int32_t kind,
                          Orl::FocusMoveRequest* request) override {
    (void)from, (void)to, (void)request;
    input.push_back("approve " + std::to_string(controller) + " " + std::to_string(kind));
    return approveFocus;
  }
  void OnFocusChanged(uint32_t controller, Orl::DisplayObject*, Orl::DisplayObject* to) override {
    input.push_back("focused " + std::to_string(controller) + (to ? " object" : " none"));
  }
  static std::string Describe(const Orl::AS3::HostValue& v) {
    using V = Orl::AS3::HostValue;
    switch (v.GetType()) {
      case V::Type_Int: return "i" + std::to_string(v.Payload.Int);
      case V::Type_Number: return "n" + std::to_string(v.Payload.Number);
      case V::Type_Boolean: return v.Payload.Boolean ? "true" : "false";
      case V::Type_String: return "s" + std::string(v.Payload.Text);
      case V::Type_WideString: return "w" + std::to_string(v.Payload.WideText[0]);
      case V::Type_Null: return "null";
      default: return "undefined";
    }
  }

  int frames = 0, queuedRuns = 0, resizes = 0;
  std::vector<bool> afterAdvance;
  std::vector<std::string> calls;
  std::vector<std::string> input;
  std::vector<std::string> restartSteps;
  bool approveFocus = true;
  // What "root.Clip" answers with, when set.
  Orl::AS3::HostValueInterface* clip = nullptr;
};

// Makes each movie with a recording root.
class RecordingSupport : public Orl::AS3::AS3Support {
 public:
  Orl::MovieImpl* CreateMovie(MemoryHeap* heap) override {
    auto* movie = new (heap) Orl::MovieImpl(heap);
    auto* strings = new (heap) ASStringManager(heap);
    auto* collector = new (heap) Orl::AS3::GcCollector;
    root = new (heap) RecordingRoot(heap, strings, collector, nullptr);
    root->AttachMovie(movie);
    root->Release();
    strings->Release();
    collector->Release();
    return movie;
  }
  RecordingRoot* root = nullptr;  // of the last movie
};

class RecordingObject : public Orl::DisplayObject {
 public:
  struct Step {
    bool newFrame;
    float fraction;
  };
  explicit RecordingObject(Orl::AS3::MovieRoot* root, Orl::DisplayObject* parent = nullptr, int32_t id = 7)
      : DisplayObject(root, parent, id) {}
  Render::TreeNode* CreateRenderNode(Render::Context& context) override { return context.CreateContainerNode(); }
  Orl::CharacterDef* GetCharacterDef() const override { return nullptr; }
  void AdvanceFrame(bool newFrame, float fraction) override { steps.push_back({newFrame, fraction}); }
  bool OnEvent(const Orl::EventId& event) override {
    events.push_back(event.Id);
    return DisplayObject::OnEvent(event);
  }
  std::vector<Step> steps;
  std::vector<uint32_t> events;
};

// An interactive object that records its advances: once in the movie's advance list it wants
// advancing on every tick.
class AdvanceProbe : public Orl::InteractiveObject {
 public:
  explicit AdvanceProbe(Orl::AS3::MovieRoot* root) : InteractiveObject(nullptr, root, nullptr, 7) {
    SetInteractiveFlags(IFlag_AdvanceEveryTick, true);
  }
  Orl::CharacterDef* GetCharacterDef() const override { return nullptr; }
  int QueryOrderedAdvance(bool linked) override { return linked ? 0 : 1; }
  void AdvanceFrame(bool newFrame, float fraction) override { steps.push_back({newFrame, fraction}); }
  std::vector<RecordingObject::Step> steps;
};

class MovieTestBase : public LoaderTestBase {
 protected:
  void SetUp() override {
    LoaderTestBase::SetUp();
    support_ = new RecordingSupport;
    loader_->SetState(State_AS3Support, support_);
  }
  void TearDown() override {
    loader_->SetState(State_AS3Support, nullptr);
    support_->Release();
    LoaderTestBase::TearDown();
  }
  // A 550 x 400 pixel ActionScript 3 movie of three frames at `rate` (8.8 fixed point).
  Orl::MovieDefImpl* Load(uint16_t rate = 0x0C00) {
    SwfMovie movie = SwfThreeFrameMovie();
    movie.FrameRate = rate;
    return FromBytes(movie.Bytes(), Orl::LoaderImpl::Load_WaitCompletion);
  }
  Orl::MovieImpl* Play(Orl::MovieDefImpl* def) {
    Orl::MemoryParams params;
    return def->CreateInstance(params, false, nullptr, 0);
  }

  RecordingSupport* support_ = nullptr;
};

// A fixture with the three-frame movie loaded and an instance of it made: a fixture that sets up
// more returns from its SetUp on a fatal failure here.
class ThreeFrameMovieTest : public MovieTestBase {
 protected:
  void SetUp() override {
    MovieTestBase::SetUp();
    def_ = Load();
    ASSERT_NE(def_, nullptr);
    movie_ = Play(def_);
    ASSERT_NE(movie_, nullptr);
  }
  void TearDown() override {
    if (movie_) movie_->Release();
    if (def_) def_->Release();
    MovieTestBase::TearDown();
  }

  Orl::MovieDefImpl* def_ = nullptr;
  Orl::MovieImpl* movie_ = nullptr;
};

// A fixture that plays a one-frame movie of the test's own, a twelfth of a second a step.
class OneFrameMovieTest : public MovieTestBase {
 protected:
  void TearDown() override {
    if (movie_) movie_->Release();
    if (def_) def_->Release();
    MovieTestBase::TearDown();
  }
  // Ends the frame of `m` and the movie, loads and plays it and takes the first step; its main
  // timeline, or null (the failure recorded) where it would not load or play.
  Orl::Sprite* PlayOneFrame(SwfMovie* m) {
    m->Tags.push_back(SwfShowFrameTag());
    m->Tags.push_back(SwfEndTag());
    def_ = FromBytes(m->Bytes(), Orl::LoaderImpl::Load_WaitCompletion);
    if (!def_) {
      ADD_FAILURE() << "the movie did not load";
      return nullptr;
    }
    movie_ = Play(def_);
    if (!movie_) {
      ADD_FAILURE() << "no instance of the movie";
      return nullptr;
    }
    Step();
    return static_cast<Orl::Sprite*>(movie_->GetScriptRoot()->GetMainTimeline());
  }
  void Step() { movie_->Advance(1.0f / 12, 0, true); }

  Orl::MovieDefImpl* def_ = nullptr;
  Orl::MovieImpl* movie_ = nullptr;
};

}  // namespace Calyxa::Testing
