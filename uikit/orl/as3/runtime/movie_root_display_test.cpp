// The movie root's side of the display tree: values the host sets by path before their display
// object exists, the name tree, the root of a loaded movie, and the per-advance steps.

#include "uikit/kernel/as_string.h"
#include "uikit/orl/as3/runtime/as3_support.h"
#include "uikit/orl/as3/runtime/class_services.h"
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
#include "uikit/orl/movie_def_impl.h"
#include "uikit/orl/script_part.h"
#include "uikit/orl/script_support.h"
#include "uikit/orl/test_loader_fixture.h"
#include "uikit/orl/test_swf_writer.h"
#include "uikit/render/context/context.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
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
    return root_->SetVariable(path, v, permanent);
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

}  // namespace
}  // namespace Calyxa::Orl::AS3
