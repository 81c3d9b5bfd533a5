// The movie root's side of the display tree: values the host sets by path before their display
// object exists, the name tree, the root of a loaded movie, and the per-advance steps.

#include "uikit/kernel/as_string.h"
#include "uikit/orl/as3/runtime/as3_support.h"
#include "uikit/kernel/test_child_process.h"
#include "uikit/orl/as3/runtime/class_services.h"
#include "uikit/orl/as3/runtime/interval_timer.h"
#include "uikit/orl/as3/runtime/memory_context.h"
#include "uikit/orl/as3/runtime/movie_root.h"
#include "uikit/orl/as3/runtime/script_companion.h"
#include "uikit/orl/as3/vm/instance_traits.h"
#include "uikit/orl/as3/vm/multiname.h"
#include "uikit/orl/as3/vm/object.h"
#include "uikit/orl/display/display_obj_container.h"
#include "uikit/orl/display/sprite.h"
#include "uikit/orl/host_value.h"
#include "uikit/orl/loader_impl.h"
#include "uikit/orl/movie/movie_impl.h"
#include "uikit/orl/movie_data_def.h"
#include "uikit/orl/movie_load_data.h"
#include "uikit/orl/movie_def_impl.h"
#include "uikit/orl/script_part.h"
#include "uikit/orl/script_support.h"
#include "uikit/orl/test_loader_fixture.h"
#include "uikit/orl/test_swf_writer.h"
#include "uikit/render/context/context.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <utility>
#include <vector>

namespace Calyxa::Orl::AS3 {
namespace {

// A script part that reports a path and holds the object's script object and loaderInfo. Like
// the runtime's own, it lives in storage of its display object and is destroyed by it.
struct TestPart : ScriptPart {
  std::string path;
  Value object, loaderInfo;
  void Destroy() override { this->~TestPart(); }
  void AppendPath(String* out) override { out->AppendText(path.c_str(), ptrdiff_t(path.size())); }
  bool OnEvent(const EventId&) override { return false; }
  void OnLoaded() override {}
  void OnUnloaded() override {}
  Object* GetAS3Object() const override { return object.IsObject() ? object.GetObject() : nullptr; }
  Object* GetLoaderInfo() const override { return loaderInfo.IsObject() ? loaderInfo.GetObject() : nullptr; }
};

struct PartStorage {
  alignas(TestPart) unsigned char bytes[sizeof(TestPart)];
  TestPart& Make() { return *new (bytes) TestPart; }
};

class PartObject : public DisplayObject {
 public:
  PartObject(MovieRoot* root, DisplayObject* parent) : DisplayObject(root, parent, 1), storage(), part(storage.Make()) {
    SetScriptPartOffset(&part);
  }
  Render::TreeNode* CreateRenderNode(Render::Context& context) override { return context.CreateContainerNode(); }
  CharacterDef* GetCharacterDef() const override { return nullptr; }
  PartStorage storage;
  TestPart& part;
};

// A sprite with a script part; `ownMovie` makes it the timeline of a movie of its own.
class PartSprite : public Sprite {
 public:
  PartSprite(MovieDefImpl* def, MovieRoot* root, DisplayObject* parent, bool ownMovie)
      : Sprite(def->GetDataDef(), def, root, parent, 2, ownMovie), storage(), part(storage.Make()) {
    SetScriptPartOffset(&part);
  }
  PartStorage storage;
  TestPart& part;
};

// A root that records what Advance hands the event classes, with a script object for the main
// timeline when the test gives one.
class EventRoot : public MovieRoot {
 public:
  using MovieRoot::MovieRoot;
  void DispatchLoaderEvent(Object*, LoaderEvent event, uint64_t loaded, uint64_t total) override {
    static const char* const kNames[] = {"init", "progress", "complete"};
    events.push_back(std::string(kNames[event]) + " " + std::to_string(loaded) + "/" + std::to_string(total));
  }
  void NotifyRenderListeners() override { events.push_back("render"); }
  Object* GetMainTimelineScriptObject() override {
    return main.IsObject() ? main.GetObject() : MovieRoot::GetMainTimelineScriptObject();
  }
  std::vector<std::string> events;
  Value main;
};

class EventSupport : public AS3Support {
 public:
  MovieImpl* CreateMovie(MemoryHeap* heap) override {
    auto* movie = new (heap) MovieImpl(heap);
    MemoryContext* context = MemoryContext::ForHeap(heap, MemoryParams());
    root = new (heap) EventRoot(context, nullptr);
    context->Release();
    root->AttachMovie(movie);
    root->Release();
    return movie;
  }
  EventRoot* root = nullptr;
};

class MovieRootDisplayTest : public Calyxa::Testing::LoaderTestBase {
 protected:
  void SetUp() override {
    LoaderTestBase::SetUp();
    support_ = new EventSupport;
    loader_->SetState(State_AS3Support, support_);
    def_ = FromBytes(Calyxa::Testing::SwfThreeFrameMovie().Bytes(), LoaderImpl::Load_WaitCompletion);
    ASSERT_NE(def_, nullptr);
    movie_ = def_->CreateInstance(MemoryParams(), false, nullptr, 0);
    ASSERT_NE(movie_, nullptr);
    root_ = support_->root;
    // The movie made its machine when the main timeline got its instance.
    ASSERT_NE(root_->GetVM(), nullptr);
    vm_ = root_->GetVM();
  }
  void TearDown() override {
    for (DisplayObject* o : objects_) o->Release();
    if (root_) root_->main.SetUndefined();
    if (movie_) movie_->Release();
    if (def_) def_->Release();
    loader_->SetState(State_AS3Support, nullptr);
    support_->Release();
    LoaderTestBase::TearDown();
  }
  Value NewObject() {
    Value v;
    vm_->GetObjectInstanceTraits()->MakeInstance(v);
    return v;
  }
  PartObject* Object(const char* path, bool withObject = true) {
    auto* o = new (movie_->GetHeap()) PartObject(root_, root_->GetMainTimeline());
    objects_.push_back(o);
    o->part.path = path;
    if (withObject) o->part.object = NewObject();
    return o;
  }
  // The property as text ("undefined" when absent).
  std::string Read(const TestPart& part, const char* name) {
    Value v;
    if (!part.object.GetObject()->GetProperty(Multiname(vm_->GetPublicNamespace(), Value(vm_->MakeString(name))), v)) {
      return "undefined";
    }
    return vm_->ValueToString(v).ToCStr();
  }
  bool Set(const char* path, const char* text, bool permanent = false) {
    HostValue v;
    v.SetString(text);
    return root_->SetVariable(path, v, permanent ? MovieRoot::Set_Permanent : MovieRoot::Set_Deferred);
  }

  EventSupport* support_ = nullptr;
  MovieDefImpl* def_ = nullptr;
  MovieImpl* movie_ = nullptr;
  EventRoot* root_ = nullptr;
  MovieVM* vm_ = nullptr;
  std::vector<DisplayObject*> objects_;
};

TEST_F(MovieRootDisplayTest, ValuesWaitForTheObjectOfTheirPath) {
  // Nothing of the main timeline has a script object yet: every value waits under "root.menu".
  EXPECT_TRUE(Set("root.menu.title", "Hi"));
  EXPECT_TRUE(Set("_root.menu.count", "3"));
  EXPECT_TRUE(Set("_level0.menu.title", "Hello"));  // replaces the first
  EXPECT_TRUE(Set("root.menu.keep", "yes", true));
  EXPECT_FALSE(Set(nullptr, "x"));
  EXPECT_FALSE(Set("root.menu.", "x"));

  // An object without a script object takes nothing; one of another path neither.
  root_->ApplyPendingVariables(Object("root.menu", false));
  PartObject* other = Object("root.other");
  root_->ApplyPendingVariables(other);
  EXPECT_EQ(Read(other->part, "title"), "undefined");

  PartObject* first = Object("root.menu");
  root_->ApplyPendingVariables(first);
  EXPECT_EQ(Read(first->part, "title"), "Hello");
  EXPECT_EQ(Read(first->part, "count"), "3");
  EXPECT_EQ(Read(first->part, "keep"), "yes");
  // Only the permanent value is left for the next object of that path.
  PartObject* second = Object("root.menu");
  root_->ApplyPendingVariables(second);
  EXPECT_EQ(Read(second->part, "title"), "undefined");
  EXPECT_EQ(Read(second->part, "keep"), "yes");
}

TEST_F(MovieRootDisplayTest, AReachableObjectIsSetAtOnce) {
  root_->main = NewObject();
  EXPECT_TRUE(Set("root.score", "7"));
  Value score;
  const Multiname name(vm_->GetPublicNamespace(), Value(vm_->MakeString("score")));
  ASSERT_TRUE(root_->main.GetObject()->GetProperty(name, score));
  EXPECT_STREQ(vm_->ValueToString(score).ToCStr(), "7");
  // Set, so nothing waits for a later object of the path.
  PartObject* later = Object("root");
  root_->ApplyPendingVariables(later);
  EXPECT_EQ(Read(later->part, "score"), "undefined");
  // A permanent value is set and also kept.
  EXPECT_TRUE(Set("root.lives", "3", true));
  root_->ApplyPendingVariables(later);
  EXPECT_EQ(Read(later->part, "lives"), "3");
}

TEST_F(MovieRootDisplayTest, PathTokensNoPropertyAnswersNameDisplayChildren) {
  root_->main = NewObject();
  auto* main = static_cast<DisplayObjContainer*>(root_->GetMainTimeline());
  ASSERT_NE(main, nullptr);
  auto* menu = new (movie_->GetHeap()) PartObject(root_, main);
  menu->part.object = NewObject();
  ASSERT_TRUE(menu->part.object.GetObject()->SetProperty(
      Multiname(vm_->GetPublicNamespace(), Value(vm_->MakeString("title"))), Value(vm_->MakeString("Hi"))));
  menu->SetName(ASString(vm_->MakeString("menu")));
  menu->SetFlags(DisplayObject::Flag_Named, true);
  ASSERT_TRUE(main->GetDisplayList().InsertAt(main, main->GetDisplayList().GetCount(), menu));
  menu->Release();

  HostValue out;
  ASSERT_TRUE(root_->GetVariable(&out, "root.menu.title"));
  ASSERT_EQ(out.GetType(), HostValue::Type_String);
  EXPECT_STREQ(out.Payload.Text, "Hi");
  EXPECT_FALSE(root_->IsAvailable("root.menu.title.x.y"));
  EXPECT_FALSE(root_->IsAvailable("root.missing"));
  EXPECT_FALSE(root_->IsAvailable("root.Menu"));  // names are case-sensitive
  // A property of the name comes first.
  Value shadow = NewObject();
  ASSERT_TRUE(root_->main.GetObject()->SetProperty(Multiname(vm_->GetPublicNamespace(), Value(vm_->MakeString("menu"))),
                                                   shadow));
  EXPECT_FALSE(root_->IsAvailable("root.menu.title"));
}

TEST_F(MovieRootDisplayTest, TheNameTreeAndTheRootsOfLoadedMovies) {
  DisplayNameNode* names = root_->MakeNameTree(nullptr);
  ASSERT_NE(names, nullptr);
  EXPECT_STREQ(names->Name.ToCStr(), "");
  ASSERT_EQ(names->Children.GetSize(), 1u);
  EXPECT_STREQ(names->Children[0]->Name.ToCStr(), "root1");
  names->Release();

  DisplayObject* main = root_->GetMainTimeline();
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(root_->GetRootOf(nullptr), main);
  // A loaded movie's timeline answers for what it holds; an object with a loaderInfo that starts
  // no movie of its own does not.
  auto* loaded = new (movie_->GetHeap()) PartSprite(def_, root_, main, true);
  objects_.push_back(loaded);
  ASSERT_EQ(loaded->GetScriptPart(), &loaded->part);
  loaded->part.loaderInfo = NewObject();
  auto* inner = new (movie_->GetHeap()) PartObject(root_, loaded);
  objects_.push_back(inner);
  auto* shared = new (movie_->GetHeap()) PartSprite(def_, root_, main, false);
  objects_.push_back(shared);
  shared->part.loaderInfo = NewObject();
  PartObject* plain = Object("root.plain");
  plain->part.loaderInfo = NewObject();
  EXPECT_EQ(root_->GetRootOf(inner), loaded);
  EXPECT_EQ(root_->GetRootOf(loaded), loaded);
  EXPECT_EQ(root_->GetRootOf(shared), main);
  EXPECT_EQ(root_->GetRootOf(plain), main);
}

TEST_F(MovieRootDisplayTest, LoadingIsReportedOnceAndARequestedRenderRunsTheFrame) {
  // A timeline with a loaderInfo in the main timeline's place.
  auto* stage = static_cast<DisplayObjContainer*>(movie_->GetLevelRoot(0));
  auto* timeline = new (movie_->GetHeap()) PartSprite(def_, root_, stage, true);
  timeline->part.loaderInfo = NewObject();
  ASSERT_TRUE(stage->GetDisplayList().InsertAt(stage, 0, timeline));
  timeline->Release();
  ASSERT_EQ(root_->GetRootOf(nullptr), timeline);
  const std::string size = std::to_string(def_->GetDataDef()->GetHeader().FileLength);
  const std::string bytes = size + "/" + size;

  EXPECT_FALSE(root_->IsLoadingReported());
  root_->Advance(false);
  EXPECT_EQ(root_->events, (std::vector<std::string>{"init " + bytes, "progress " + bytes, "complete " + bytes}));
  EXPECT_TRUE(root_->IsLoadingReported());
  root_->events.clear();
  root_->Advance(true);
  EXPECT_TRUE(root_->events.empty());

  // The Stage's Load ran in the start's first frame step. Queued actions wait for the frame,
  // unless a render was asked for.
  EXPECT_EQ(root_->GetActionQueue().GetCount(0), 0u);
  ASSERT_TRUE(root_->GetActionQueue().AddEvent(0, timeline, ScriptCompanion::MakeBroadcastEvent(EventId::Event_Load)));
  root_->Advance(false);
  EXPECT_EQ(root_->GetActionQueue().GetCount(0), 1u);
  root_->RequestRender();
  root_->Advance(false);
  EXPECT_EQ(root_->events, std::vector<std::string>{"render"});
  EXPECT_EQ(root_->GetActionQueue().GetCount(0), 0u);
  EXPECT_FALSE(root_->IsRenderRequested());

  // A level past the last takes no entry; an entry without a display object does nothing; a run
  // empties the level and keeps the executed entries for reuse.
  const EventId load = ScriptCompanion::MakeBroadcastEvent(EventId::Event_Load);
  ActionQueue& queue = root_->GetActionQueue();
  EXPECT_EQ(queue.AddEvent(ActionQueue::kLevels, timeline, load), nullptr);
  ASSERT_NE(queue.AddEvent(2, timeline, load), nullptr);
  ASSERT_NE(queue.AddCallback(2, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(queue.GetCount(2), 2u);
  root_->RunActionLevel(2);
  EXPECT_EQ(queue.GetCount(2), 0u);
  EXPECT_GE(queue.GetSpareCount(), 2u);
}

TEST_F(MovieRootDisplayTest, ATimelineWithoutALoaderInfoCountsAsReported) {
  // The movie's start gave "root1" its LoaderInfo: this timeline loses it.
  auto* main = root_->GetMainTimelineScriptObject();
  ASSERT_NE(main, nullptr);
  GetClassServices().SetLoaderInfo(main, nullptr);
  root_->Advance(false);
  EXPECT_TRUE(root_->IsLoadingReported());
  EXPECT_TRUE(root_->events.empty());
}

// The interval records' firing and catch-up against the language's rule, computed by Python: a
// record fires when the movie's time reached its next time, and the next time moves past now by
// whole intervals (never shorter than a tenth of the frame): next += d * ((now - next + d) // d).
constexpr char kTimerRule[] = R"(
import sys
for row in sys.argv[1:]:
    delay, single, frame, ticks = row.split(':')
    d0 = int(delay) * 1000
    frame = int(frame)
    nxt, active, out = d0, True, []
    for now in map(int, ticks.split(',')):
        fired = active and now >= nxt
        if fired:
            if single == '1':
                active = False
            else:
                d = frame // 10 if d0 * 10 < frame else d0
                nxt = now if d == 0 else nxt + d * ((now - nxt + d) // d)
        out.append('%d@%d' % (fired, nxt))
    print(' '.join(out))
)";

TEST_F(MovieRootDisplayTest, IntervalRecordsFireAndCatchUpByWholeIntervals) {
  struct Row {
    uint32_t delayMs;
    bool singleShot;
    float frameSeconds;
    std::vector<float> steps;  // seconds the movie advances before each tick, exact in binary
  };
  // setInterval(100) at 0, 437.5, 453.125 and 1,000 ms with 16 ms frames; setTimeout(0); a 1 ms
  // interval with 100 ms frames; a 5,000,000 ms delay (wider than 32 bits of microseconds) at
  // 706 s.
  const std::vector<Row> rows = {
      {100, false, 0.016f, {0, 0.4375f, 0.015625f, 0.546875f}},
      {0, true, 0.016f, {0, 0.0625f}},
      {1, false, 0.1f, {0.125f, 0.125f, 0.0078125f}},
      {5000000, false, 0.016f, {706.0f}},
  };
  std::vector<std::string> args = {Calyxa::Testing::Python3(), "-c", kTimerRule};
  std::vector<std::string> got;
  for (const Row& row : rows) {
    const uint64_t frameMicros = uint64_t(double(row.frameSeconds) * 1000000.0);
    auto* timer = new IntervalTimer(*vm_, Value::GetUndefined(), row.delayMs, row.singleShot, nullptr, 0);
    timer->Start(movie_);
    const uint64_t start = movie_->GetElapsedMicros();
    std::string ticks, line;
    uint32_t fired = 0;
    for (float step : row.steps) {
      movie_->Advance(step, 0, false);
      // An undefined callback throws; the error is reported and the record runs on.
      timer->Tick(movie_, row.frameSeconds);
      const uint64_t now = movie_->GetElapsedMicros() - start;
      ticks += (ticks.empty() ? "" : ",") + std::to_string(now);
      line += (line.empty() ? "" : " ") + std::to_string(timer->GetFireCount() - fired) + "@" +
              std::to_string(timer->GetNextTime() - start);
      fired = timer->GetFireCount();
    }
    EXPECT_EQ(timer->IsActive(), !row.singleShot) << row.delayMs;
    timer->Release();
    args.push_back(std::to_string(row.delayMs) + ":" + (row.singleShot ? "1" : "0") + ":" + std::to_string(frameMicros) + ":" +
                   ticks);
    got.push_back(line);
  }
  const Calyxa::Testing::ChildResult python = Calyxa::Testing::RunChildProcess(args);
  ASSERT_EQ(python.ExitCode, 0) << "python3 failed";
  std::string joined;
  for (const std::string& line : got) joined += line + "\n";
  EXPECT_EQ(joined, python.Output);
  // The first row as the rule gives it: fires at 437.5 and 1,000 ms, next at 500 and 1,100.
  EXPECT_EQ(got[0], "0@100000 1@500000 0@500000 1@1100000");
  // The long delay has not fired at 706 s.
  EXPECT_EQ(got[3].substr(0, 2), "0@");
}

// What no movie reaches: a companion's first EnterFrame (before a frame phase visited it) is
// dropped, a removal nobody listens for is not deferred, and the cursor kinds' names.
TEST_F(MovieRootDisplayTest, FirstEnterFrameDeferredRemovalAndCursorNames) {
  CharacterLookup lookup;
  ASSERT_TRUE(def_->LookupCharacter(MovieLoadData::kEmptySpriteId, &lookup));
  DisplayObject* sprite =
      AS3Support::CreateCharacterInstance(root_, lookup.Def, def_, root_->GetMainTimeline(), -1, AS3Support::kKindPlainSprite);
  ASSERT_NE(sprite, nullptr);
  ScriptCompanion* part = ScriptCompanion::Of(sprite);
  ASSERT_NE(part, nullptr);
  ASSERT_TRUE(part->CreateASInstance());
  const size_t before = root_->GetActionQueue().GetCount(2);
  for (int i = 0; i < 3; ++i) part->OnEvent(ScriptCompanion::MakeBroadcastEvent(EventId::Event_EnterFrame));
  EXPECT_EQ(root_->GetActionQueue().GetCount(2), before + 2);
  EXPECT_TRUE(part->DeferRemoval(true));
  EXPECT_FALSE(part->DeferRemoval(false));
  root_->ClearActionQueue();
  sprite->Release();

  const std::vector<std::pair<uint32_t, std::string>> cursors = {{0, "arrow"}, {1, "hand"}, {2, "ibeam"}, {3, "button"}, {7, "auto"}};
  for (const auto& [kind, name] : cursors) EXPECT_EQ(MovieRoot::GetCursorName(kind), name) << kind;
}

}  // namespace
}  // namespace Calyxa::Orl::AS3
