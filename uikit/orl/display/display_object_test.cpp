/*
 * Tests DisplayObject through RecordingObject inside a fixture that loads and plays a movie, so
 * every object is made against a live script root. Each test builds objects with root_, checks
 * them, then releases them before TearDown drops the movie and its definition. CompanionObject
 * adds a script companion whose callbacks append to a shared log, so a test can check the exact
 * order of load, event, unload and destroy calls.
 */
#include "uikit/orl/display/display_object.h"

#include "uikit/orl/display/hit_test.h"
#include "uikit/orl/movie/movie_test_support.h"
#include "uikit/orl/script_part.h"
#include "uikit/render/context/tree_node.h"
#include "uikit/render/context/tree_node_data.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

namespace Calyxa::Orl {
namespace {

using Testing::RecordingObject;

// A companion embedded after its object, as the script runtime lays them out.
class CompanionObject : public RecordingObject {
 public:
  // Each callback appends one entry to the log, so the order of calls can be compared as a list of
  // strings.
  struct Part : AS3::ScriptPart {
    std::vector<std::string>* log;
    void Destroy() override {
      log->push_back("destroy");
      // Runs the destructor in place and frees nothing, because the part sits in CompanionObject's
      // storage array, not on the heap.
      this->~Part();
    }
    // 9 is the length of "root.item", so the whole text is appended.
    void AppendPath(String* path) override { path->AppendText("root.item", 9); }
    bool OnEvent(const EventId& e) override {
      // An unload broadcast logs as "event 4 255": Event_Unload is 4 and kNoController is 255.
      log->push_back("event " + std::to_string(e.Id) + " " + std::to_string(e.Controller));
      return true;
    }
    void OnLoaded() override { log->push_back("loaded"); }
    void OnUnloaded() override { log->push_back("unloaded"); }
  };
  // Placement new builds the part inside storage, and part refers to that copy; storage is
  // declared first, so it exists before part is bound.
  CompanionObject(AS3::MovieRoot* root, std::vector<std::string>* log) : RecordingObject(root), part(*new (storage) Part) {
    part.log = log;
    // Registers the part with the object; the CompanionAndUnloading test shows GetScriptPart then
    // returns it.
    SetScriptPartOffset(&part);
  }
  // The object destroys its companion through the offset, after this block's members went: the
  // companion lives in raw storage.
  alignas(Part) unsigned char storage[sizeof(Part)];
  Part& part;
};

class DisplayObjectTest : public Testing::MovieTestBase {
 protected:
  void SetUp() override {
    MovieTestBase::SetUp();
    // Load and Play must succeed before root_ is read; the assert stops the test when no movie was
    // made.
    def_ = Load();
    movie_ = Play(def_);
    ASSERT_NE(movie_, nullptr);
    root_ = movie_->GetScriptRoot();
  }
  void TearDown() override {
    // Releases in reverse order of creation: the movie before the definition it plays.
    movie_->Release();
    def_->Release();
    MovieTestBase::TearDown();
  }
  MovieDefImpl* def_ = nullptr;
  MovieImpl* movie_ = nullptr;
  AS3::MovieRoot* root_ = nullptr;
};

TEST_F(DisplayObjectTest, ANewObject) {
  // Null parent and id 12, which GetId returns below.
  auto* object = new RecordingObject(root_, nullptr, 12);
  EXPECT_TRUE(object->GetVisible());
  EXPECT_EQ(object->GetDepth(), -1);
  EXPECT_EQ(object->GetClipDepth(), 0);
  EXPECT_EQ(object->GetFlags(), 0x4100);
  EXPECT_EQ(object->GetFlags2(), 0x000A);
  EXPECT_EQ(object->PeekRenderNode(), nullptr);
  EXPECT_EQ(object->GetType(), 1);
  EXPECT_EQ(object->GetId(), 12);
  EXPECT_EQ(object->GetMovieImpl(), movie_);
  EXPECT_TRUE(object->IsTimelineControlled());
  EXPECT_FALSE(object->CanReturnToTimeline());
  EXPECT_FALSE(object->Is3D());
  EXPECT_EQ(object->GetScriptPart(), nullptr);
  EXPECT_FALSE(object->OnEvent(EventId{}));
  // The bounds start nonzero, so the all-zero result proves GetBounds wrote them.
  Render::RectF bounds{1, 2, 3, 4};
  Render::Matrix2x4 identity;
  identity.SetIdentity();
  object->GetBounds(&bounds, identity);
  EXPECT_EQ(bounds, (Render::RectF{0, 0, 0, 0}));
  TopMostResult result;
  // Target is preset to the object, so the null afterwards proves that a miss clears it.
  result.Target = object;
  EXPECT_EQ(object->FindTopMostEntityAt(0, 0, &result), DisplayObject::kNoHit);
  EXPECT_EQ(result.Target, nullptr);
  EXPECT_EQ(object->GetResourceMovieDef(), nullptr);

  // The render node is made on first need and follows visibility and blend mode.
  object->SetVisible(false);
  // No render node existed before; SetVisible made one.
  ASSERT_NE(object->PeekRenderNode(), nullptr);
  EXPECT_FALSE(static_cast<const Render::TreeNodeData*>(object->PeekRenderNode()->GetData())->IsVisible());
  EXPECT_EQ(object->GetFlags() & DisplayObject::Flag_Visible, 0);
  object->SetBlendMode(3);
  EXPECT_EQ(object->GetBlendMode(), 3);
  // A child asks its parent for the resource definition.
  auto* child = new RecordingObject(root_, movie_->GetStage());
  // The parentless object above answers null, while this child, placed under the stage, gets the
  // movie's definition.
  EXPECT_EQ(child->GetResourceMovieDef(), def_);
  child->Release();
  object->Release();
}

TEST_F(DisplayObjectTest, NamesAndDefaultInstanceNames) {
  ASStringManager* strings = root_->GetStringManager();
  auto* a = new RecordingObject(root_);
  auto* b = new RecordingObject(root_);
  ASString name(strings->GetEmptyNode());
  a->GetName(&name);
  // Default names count up per object made in this movie: a is made first and gets "instance1", b
  // gets "instance2".
  EXPECT_STREQ(name.ToCStr(), "instance1");
  b->GetName(&name);
  EXPECT_STREQ(name.ToCStr(), "instance2");
  EXPECT_EQ(a->GetNameHandle()->Object, a);
  EXPECT_NE(a->GetFlags2() & DisplayObject::Flag2_NoInstanceName, 0) << "a default name is no explicit name";

  // An empty name leaves the flag set; a source name clears it, and a later empty name does not
  // set it again.
  b->SetName(ASString(strings->GetEmptyNode()));
  EXPECT_NE(b->GetFlags2() & DisplayObject::Flag2_NoInstanceName, 0);
  b->SetSourceName(ASString(strings->CreateString("menu")));
  EXPECT_EQ(b->GetFlags2() & DisplayObject::Flag2_NoInstanceName, 0);
  b->SetName(ASString(strings->GetEmptyNode()));
  EXPECT_EQ(b->GetFlags2() & DisplayObject::Flag2_NoInstanceName, 0) << "stays cleared";
  b->GetSourceName(&name);
  EXPECT_STREQ(name.ToCStr(), "menu");

  // The handle outlives its object with a null object.
  DisplayNameHandle* handle = a->GetNameHandle();
  // The extra reference keeps the handle alive past its object's release.
  handle->AddRef();
  a->Release();
  EXPECT_EQ(handle->Object, nullptr);
  handle->Release();

  // After its unload event an object's first handle is empty and has no object.
  auto* gone = new RecordingObject(root_);
  gone->OnRemoved();
  gone->GetName(&name);
  EXPECT_TRUE(name.IsEmpty());
  EXPECT_EQ(gone->GetNameHandle()->Object, nullptr);
  gone->Release();
  b->Release();
}

TEST_F(DisplayObjectTest, CompanionAndUnloading) {
  std::vector<std::string> log;
  auto* object = new CompanionObject(root_, &log);
  ASSERT_EQ(object->GetScriptPart(), &object->part);
  String path;
  object->GetAbsolutePath(&path);
  EXPECT_STREQ(path.ToCStr(), "root.item");
  object->OnLoaded();
  EXPECT_NE(object->GetFlags() & DisplayObject::Flag_Loaded, 0);
  // OnRemoved is called twice: the companion sees "unloaded" both times, yet only one unload event
  // goes out.
  object->OnRemoved();
  object->OnRemoved();
  EXPECT_NE(object->GetFlags() & DisplayObject::Flag_Unloaded, 0);
  EXPECT_EQ(object->events, std::vector<uint32_t>{EventId::Event_Unload}) << "one unload event";
  object->Release();
  // Load, the single unload broadcast, two unloads, then destroy when the object is released.
  EXPECT_EQ(log, (std::vector<std::string>{"loaded", "event 4 255", "unloaded", "unloaded", "destroy"}));
}

TEST_F(DisplayObjectTest, MasksLetGoOfEachOther) {
  auto* masked = new RecordingObject(root_);
  auto* mask = new RecordingObject(root_);
  masked->SetMask(mask, false);
  EXPECT_EQ(masked->GetMask(), mask);
  EXPECT_EQ(mask->GetMaskOwner(), masked);
  EXPECT_TRUE(mask->IsUsedAsMask());
  // 2 is the test's own reference plus the one the owner's link holds.
  EXPECT_EQ(mask->GetRefCount(), 2);
  // A mask serves one object at a time.
  auto* other = new RecordingObject(root_);
  // Moving the mask to another owner clears the first owner's link and leaves the count at 2.
  other->SetMask(mask, false);
  EXPECT_EQ(masked->GetMask(), nullptr);
  EXPECT_EQ(mask->GetMaskOwner(), other);
  EXPECT_EQ(mask->GetRefCount(), 2);
  // Destroying the masked object releases its mask.
  other->Release();
  EXPECT_FALSE(mask->IsUsedAsMask());
  EXPECT_EQ(mask->GetRefCount(), 1);
  // Destroying a mask (held elsewhere only by its owner's link) unmasks its owner.
  masked->SetMask(mask, false);
  // Count goes from 2 to 1; the owner's link keeps the mask alive, so GetMask still returns it
  // until SetMask(nullptr) drops that last reference.
  mask->Release();
  EXPECT_EQ(masked->GetMask(), mask);
  masked->SetMask(nullptr, false);
  EXPECT_EQ(masked->GetMask(), nullptr);
  masked->Release();
}

}  // namespace
}  // namespace Calyxa::Orl
