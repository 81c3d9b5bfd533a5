// MovieClip's timeline members through their thunks, on a main timeline of six frames in two
// scenes ("A" frames 1-3, "B" frames 4-6) labelled "start" (1), "mid" (3), "b1" (4), "end" (6).

#include "uikit/orl/as3/classes/display/display_object_instance.h"
#include "uikit/orl/as3/classes/display/scene_classes.h"
#include "uikit/orl/as3/classes/toplevel/error_classes.h"
#include "uikit/orl/as3/runtime/as3_support.h"
#include "uikit/orl/as3/runtime/movie_root.h"
#include "uikit/orl/as3/runtime/test_script_access.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/display/sprite.h"
#include "uikit/orl/movie/movie_impl.h"
#include "uikit/orl/movie_def_impl.h"
#include "uikit/orl/test_loader_fixture.h"
#include "uikit/orl/test_swf_shape_writer.h"
#include "uikit/orl/test_swf_writer.h"

#include <gtest/gtest.h>

namespace Calyxa::Orl::AS3::Testing {
namespace {

// Fixture that builds a SWF in memory, loads it and plays its first frame, then hands each test
// the main timeline's script object as clip_. The main timeline has six frames in two scenes and
// places a three-frame sprite symbol named "inner" at depth 1.
class MovieClipTest : public Calyxa::Testing::LoaderTestBase, public ScriptAccess {
 protected:
  // The script support is attached to the loader before the bytes are loaded. TearDown detaches it
  // again before releasing it.
  void SetUp() override {
    LoaderTestBase::SetUp();
    support_ = new AS3Support;
    loader_->SetState(State_AS3Support, support_);
    using namespace Calyxa::Testing;
    SwfMovie m;
    m.FrameCount = 6;
    m.Tags.push_back(SwfFileAttributesTag(0x08));
    // Scene offsets and label frames here are zero-based: scene "B" starts at offset 3, so it
    // covers frames 4-6 as scripts count them, and "end" at 5 is frame 6.
    m.Tags.push_back(SwfSceneAndFrameLabelDataTag({{0, "A"}, {3, "B"}}, {{3, "b1"}, {5, "end"}}));
    // The symbol's label tag comes before its second ShowFrame, so "two" names the symbol's frame
    // 2, as the test of its currentLabels expects.
    m.Tags.push_back(SwfDefineSpriteTag(1, 3, {SwfShowFrameTag(), SwfFrameLabelTag("two"),
                                               SwfShowFrameTag(), SwfShowFrameTag(), SwfEndTag()}));
    SwfPlace place;
    place.depth = 1;
    place.id = 1;
    place.name = "inner";
    m.Tags.push_back(SwfPlaceTag(place));
    // Each label tag is pushed before its frame's ShowFrame, so the label belongs to that frame;
    // frames 2 and 5 get none.
    const char* labels[6] = {"start", nullptr, "mid", "b1", nullptr, "end"};
    for (const char* label : labels) {
      if (label) m.Tags.push_back(SwfFrameLabelTag(label));
      m.Tags.push_back(SwfShowFrameTag());
    }
    m.Tags.push_back(SwfEndTag());
    // Loading waits for completion, which is why framesLoaded already reads 6 in the first test.
    def_ = FromBytes(m.Bytes(), Orl::LoaderImpl::Load_WaitCompletion);
    ASSERT_NE(def_, nullptr);
    MemoryParams params;
    movie_ = def_->CreateInstance(params, false, nullptr, 0);
    ASSERT_NE(movie_, nullptr);
    // Advances one frame at 12 frames per second before the script root and the main timeline are
    // looked up.
    movie_->Advance(1.0f / 12, 0, true);
    MovieRoot* root = movie_->GetScriptRoot();
    vm_ = root ? root->GetVM() : nullptr;
    ASSERT_NE(vm_, nullptr);
    SetMachine(vm_);
    main_ = static_cast<Sprite*>(root->GetMainTimeline());
    ASSERT_NE(main_, nullptr);
    Object* instance = DisplayObjectInstance::EnsureInstanceOf(main_);
    ASSERT_NE(instance, nullptr);
    clip_ = Value(instance);
    // Keeps clip_ held for the whole test; TearDown calls Forget before it drops the value.
    Hold(clip_);
  }
  // Undoes SetUp in reverse order: held values first, then the movie before its definition, then
  // the support state is cleared on the loader before the support object is released.
  void TearDown() override {
    Forget();
    clip_ = Value();
    if (movie_) movie_->Release();
    if (def_) def_->Release();
    loader_->SetState(State_AS3Support, nullptr);
    support_->Release();
    LoaderTestBase::TearDown();
  }

  // Reads the frame through the script getter, not the sprite, so each check goes through the
  // thunks.
  int32_t Frame() { return int32_t(Number(Get(clip_, "currentFrame"))); }
  // With no scene given, gotoAndStop gets a one-argument call, not a second argument that is
  // undefined.
  void Go(const Value& frame, const Value& scene = Value()) {
    Call(clip_, "gotoAndStop", scene.IsUndefined() ? std::vector<Value>{frame} : std::vector<Value>{frame, scene});
  }
  Value Str(const char* text) { return Value(vm_->MakeString(text)); }

  // Listed needs the fixture's protected helpers and vm_.
  friend std::string Listed(MovieClipTest& t, const Value& array, const char* first, const char* second);
  AS3Support* support_ = nullptr;
  MovieDefImpl* def_ = nullptr;
  MovieImpl* movie_ = nullptr;
  MovieVM* vm_ = nullptr;
  Sprite* main_ = nullptr;
  Value clip_;
};

TEST_F(MovieClipTest, LabelsNameTheirFrameAndTheFramesAfterIt) {
  EXPECT_EQ(Number(Get(clip_, "framesLoaded")), 6);
  EXPECT_EQ(Number(Get(clip_, "totalFrames")), 6);
  struct Row {
    int32_t frame;
    const char* current;  // currentLabel
    const char* exact;    // currentFrameLabel
  };
  // Frame 2 has no label, so currentLabel keeps "start" from frame 1 while currentFrameLabel reads
  // as null. Frame 5 keeps "b1" the same way.
  const Row rows[] = {{1, "start", "start"}, {2, "start", "null"}, {3, "mid", "mid"},
                      {4, "b1", "b1"},       {5, "b1", "null"},    {6, "end", "end"}};
  for (const Row& row : rows) {
    Go(Value(row.frame));
    ASSERT_EQ(Frame(), row.frame);
    EXPECT_EQ(Text(Get(clip_, "currentLabel")), row.current) << row.frame;
    EXPECT_EQ(Text(Get(clip_, "currentFrameLabel")), row.exact) << row.frame;
  }
}

// Rows run in order from frame 2, and each starts where the row before left the clip. A row that
// raises an error leaves the frame unchanged. For example, "4" alone fails while the clip sits in
// scene "A" at frame 3, so the frame stays 3; the next row names "B" and lands on 4.
TEST_F(MovieClipTest, LabelAndSceneTargetsAreCheckedBeforeTheClipMoves) {
  Go(Value(2));
  struct Row {
    const char* frame;
    const char* scene;  // null: none given
    int32_t error;      // -1: accepted
    int32_t landsOn;
  };
  const Row rows[] = {
      {"mid", nullptr, -1, 3},   // a label inside the current scene
      {"4", nullptr, 2109, 3},   // a number text outside the current scene
      {"4", "B", -1, 4},         // the same frame with its scene named
      {"mid", "B", 2109, 4},     // a label outside the scene named
      {"end", "C", 2108, 4},     // an unknown scene
      {"nope", nullptr, 2109, 4},
      {"1 2", nullptr, 2109, 4},  // not a whole number, and no such label
      {"Start", "A", 2109, 4},    // labels match case-sensitively
      {"start", "A", -1, 1},
  };
  for (const Row& row : rows) {
    Go(Str(row.frame), row.scene ? Str(row.scene) : Value());
    // -1 means no error was raised.
    EXPECT_EQ(TakeErrorId(), row.error) << row.frame << " " << (row.scene ? row.scene : "");
    EXPECT_EQ(Frame(), row.landsOn) << row.frame;
  }
}

TEST_F(MovieClipTest, StepsStopAtTheEndsAndScenesStepToTheirFirstFrames) {
  Go(Value(1));
  Call(clip_, "prevFrame", {});
  EXPECT_EQ(Frame(), 1);
  Call(clip_, "nextFrame", {});
  EXPECT_EQ(Frame(), 2);
  // nextFrame leaves the clip stopped, but nextScene below leaves it playing.
  EXPECT_EQ(main_->GetPlayState(), Sprite::State_Stopped);
  Go(Value(6));
  Call(clip_, "nextFrame", {});
  EXPECT_EQ(Frame(), 6);

  // From frame 2 in scene "A", nextScene goes to the first frame of "B", which is 4. prevScene
  // from 5 goes to the first frame of "A", which is 1.
  Go(Value(2));
  Call(clip_, "nextScene", {});
  EXPECT_EQ(Frame(), 4);
  EXPECT_EQ(main_->GetPlayState(), Sprite::State_Playing);
  Call(clip_, "nextScene", {});
  EXPECT_EQ(Frame(), 4) << "no scene after the last";
  Go(Value(5));
  Call(clip_, "prevScene", {});
  EXPECT_EQ(Frame(), 1);
  Go(Value(2));
  Call(clip_, "prevScene", {});
  EXPECT_EQ(Frame(), 2) << "no scene before the first";
  EXPECT_FALSE(vm_->IsExceptionPending());
}

// "name:numFrames" of each scene, or "frame:name" of each label.
std::string Listed(MovieClipTest& t, const Value& array, const char* first, const char* second);

TEST_F(MovieClipTest, ScenesAndTheirLabelsComeFromTheTimelinesRecords) {
  const Value scenes = Get(clip_, "scenes");
  ASSERT_TRUE(scenes.IsObject());
  EXPECT_EQ(Listed(*this, scenes, "name", "numFrames"), "A:3 B:3 ");
  Go(Value(5));
  const Value current = Get(clip_, "currentScene");
  EXPECT_EQ(Text(Get(current, "name")), "B");
  EXPECT_EQ(Number(Get(current, "numFrames")), 3);
  // Each read of currentScene makes a new Scene object, so two reads are never the same object.
  EXPECT_NE(Get(clip_, "currentScene").GetObject(), current.GetObject()) << "a new scene on every read";
  // Frames counted from the scene's first.
  EXPECT_EQ(Listed(*this, Get(clip_, "currentLabels"), "frame", "name"), "1:b1 3:end ");

  // A symbol's clip is one nameless scene over its whole timeline, its labels from the frames.
  ASSERT_GT(main_->GetChildCount(), 0u);
  // Child 0 is the placed "inner" symbol. Its clip has no scene records, so it shows as one
  // nameless scene: ":3 " is an empty name with three frames.
  Object* inner = DisplayObjectInstance::EnsureInstanceOf(main_->GetChildAt(0));
  ASSERT_NE(inner, nullptr);
  const Value symbol(inner);
  Hold(symbol);
  EXPECT_EQ(Listed(*this, Get(symbol, "scenes"), "name", "numFrames"), ":3 ");
  EXPECT_EQ(Listed(*this, Get(symbol, "currentLabels"), "frame", "name"), "2:two ");
  Call(symbol, "gotoAndStop", {Value(1)});
  // The symbol's frame 1 comes before its only label, "two" on frame 2, so no label applies yet.
  EXPECT_EQ(Text(Get(symbol, "currentLabel")), "null");
  Call(symbol, "nextScene", {});
  EXPECT_EQ(Number(Get(symbol, "currentFrame")), 1) << "a symbol's clip has no scenes to step through";
  EXPECT_FALSE(vm_->IsExceptionPending());
}

TEST_F(MovieClipTest, EnabledAndTrackAsMenuAreBitsOfTheInteractiveFlags) {
  for (const char* name : {"enabled", "trackAsMenu"}) {
    Set(clip_, name, Value(true));
    EXPECT_TRUE(Get(clip_, name).ToBoolean()) << name;
  }
  EXPECT_TRUE(main_->GetInteractiveFlags() & InteractiveObject::IFlag_TrackAsMenu);
  // Clearing enabled leaves trackAsMenu set, because the two are separate flag bits.
  Set(clip_, "enabled", Value(false));
  EXPECT_FALSE(Get(clip_, "enabled").ToBoolean());
  EXPECT_FALSE(main_->GetInteractiveFlags() & InteractiveObject::IFlag_Enabled);
  EXPECT_TRUE(Get(clip_, "trackAsMenu").ToBoolean());
}

// Reads the array's length, then fetches each element by integer index in the public namespace. It
// appends "first:second " for each element, so each pair ends with a space.
std::string Listed(MovieClipTest& t, const Value& array, const char* first, const char* second) {
  std::string out;
  const int32_t length = int32_t(t.Number(t.Get(array, "length")));
  for (int32_t i = 0; i < length; ++i) {
    Value element;
    array.GetObject()->GetProperty(Multiname(t.vm_->GetPublicNamespace(), Value(i)), element);
    out += t.Text(t.Get(element, first)) + ":" + t.Text(t.Get(element, second)) + " ";
  }
  return out;
}

}  // namespace
}  // namespace Calyxa::Orl::AS3::Testing

namespace Calyxa::Orl::AS3::Testing {
namespace {

TEST_F(MovieClipTest, VersionConstantsAndTheClassesThatAreOnlyRecognised) {
  // Goes from the class traits to the instance traits and back to the class object, which holds
  // the static constants.
  auto classOf = [&](const ClassTypeRecord& type) { return Value(vm_->GetClassTraitsForType(type)->GetInstanceTraits()->GetClass()); };
  const Value scripts = classOf(kActionScriptVersionType), swf = classOf(kSWFVersionType);
  EXPECT_EQ(Number(Get(scripts, "ACTIONSCRIPT2")), 2);
  EXPECT_EQ(Number(Get(scripts, "ACTIONSCRIPT3")), 3);
  for (int n = 1; n <= 9; ++n) EXPECT_EQ(Number(Get(swf, ("FLASH" + std::to_string(n)).c_str())), n);
  // Writing to a constant raises an error and leaves its value unchanged.
  Set(swf, "FLASH9", Value(int32_t(10)));
  EXPECT_NE(TakeErrorId(), -1) << "read-only";
  EXPECT_EQ(Number(Get(swf, "FLASH9")), 9);

  // Constructed from script, each of these is a display-object instance with no movie-layer object
  // behind it.
  for (const char* name : {"flash.display.MorphShape", "flash.display.AVM1Movie"}) {
    const Value made = New(name);
    ASSERT_TRUE(made.IsObject()) << name;
    ASSERT_NE(AsDisplayObjectInstance(made), nullptr) << name;
    EXPECT_EQ(AsDisplayObjectInstance(made)->GetDisplayObject(), nullptr) << name << ": no movie-layer object of its own";
  }
}

}  // namespace
}  // namespace Calyxa::Orl::AS3::Testing
