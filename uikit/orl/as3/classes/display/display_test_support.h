#pragma once
// Test support of the display classes: a movie written with the project's SWF writer, played
// through the kit's ActionScript 3 support, whose movie-layer objects the tests bind to script
// instances of flash.display.DisplayObject; property access and calls go through the members'
// thunks as scripts reach them.
//
// The movie: a 100-pixel square shape (1), a sprite holding it (2), sprites nesting that one
// three deep (3 holds 2, 4 holds 3), and on the main timeline sprite 4 at depth 1 ("deep"),
// sprite 2 at depth 2 ("box", 50 px right) and the shape at depth 3 ("square", 200 px right).

#include "uikit/orl/as3/classes/display/display_classes.h"
#include "uikit/orl/as3/classes/display/display_object_instance.h"
#include "uikit/orl/as3/classes/toplevel/error_classes.h"
#include "uikit/orl/as3/runtime/as3_support.h"
#include "uikit/orl/as3/runtime/movie_root.h"
#include "uikit/orl/as3/runtime/test_script_access.h"
#include "uikit/orl/as3/vm/class.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/instance_traits.h"
#include "uikit/orl/as3/vm/multiname.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/display/display_obj_container.h"
#include "uikit/orl/movie/movie_impl.h"
#include "uikit/orl/movie_def_impl.h"
#include "uikit/orl/test_loader_fixture.h"
#include "uikit/orl/test_swf_shape_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Calyxa::Orl::AS3::Testing {

using Calyxa::Testing::SwfBytes;
using Calyxa::Testing::SwfMovie;
using Calyxa::Testing::SwfPlace;

inline SwfBytes PlaceNamed(uint16_t depth, uint16_t id, const char* name, int32_t tx = 0) {
  SwfPlace p;
  p.depth = depth;
  p.id = id;
  p.name = name;
  p.matrix = true;
  p.tx = tx;
  return Calyxa::Testing::SwfPlaceTag(p);
}

class DisplayMovieTest : public Calyxa::Testing::LoaderTestBase, public ScriptAccess {
 protected:
  void SetUp() override {
    LoaderTestBase::SetUp();
    support_ = new AS3Support;
    loader_->SetState(State_AS3Support, support_);
    using namespace Calyxa::Testing;
    SwfMovie m;
    m.FrameCount = 1;
    m.Tags.push_back(SwfFileAttributesTag(0x08));
    m.Tags.push_back(SwfSquareShapeTag(1, 0, 0, 2000));
    m.Tags.push_back(SwfDefineSpriteTag(2, 1, {PlaceNamed(1, 1, "leaf"), SwfShowFrameTag(), SwfEndTag()}));
    m.Tags.push_back(SwfDefineSpriteTag(3, 1, {PlaceNamed(1, 2, "inner"), SwfShowFrameTag(), SwfEndTag()}));
    m.Tags.push_back(SwfDefineSpriteTag(4, 1, {PlaceNamed(1, 3, "middle"), SwfShowFrameTag(), SwfEndTag()}));
    m.Tags.push_back(PlaceNamed(1, 4, "deep"));
    m.Tags.push_back(PlaceNamed(2, 2, "box", 1000));
    m.Tags.push_back(PlaceNamed(3, 1, "square", 4000));
    m.Tags.push_back(SwfShowFrameTag());
    m.Tags.push_back(SwfEndTag());
    def_ = FromBytes(m.Bytes(), Orl::LoaderImpl::Load_WaitCompletion);
    ASSERT_NE(def_, nullptr);
    MemoryParams params;
    movie_ = def_->CreateInstance(params, false, nullptr, 0);
    ASSERT_NE(movie_, nullptr);
    movie_->Advance(1.0f / 12, 0, true);
    root_ = movie_->GetScriptRoot();
    vm_ = root_ ? root_->GetVM() : nullptr;
    ASSERT_NE(vm_, nullptr);
    SetMachine(vm_);
    main_ = static_cast<DisplayObjContainer*>(root_->GetMainTimeline());
    ASSERT_NE(main_, nullptr);
    ASSERT_EQ(main_->GetChildCount(), 3u);
  }
  void TearDown() override {
    Forget();
    if (movie_) movie_->Release();
    if (def_) def_->Release();
    loader_->SetState(State_AS3Support, nullptr);
    support_->Release();
    LoaderTestBase::TearDown();
  }

  // The main timeline's child placed under that name (shapes keep no name: found by depth).
  DisplayObject* Child(const std::string& name) const {
    const int32_t depth = name == "deep" ? 1 : name == "box" ? 2 : 3;
    for (size_t i = 0; i < main_->GetChildCount(); ++i) {
      DisplayObject* child = main_->GetChildAt(i);
      if (child->GetDepth() == depth) return child;
    }
    ADD_FAILURE() << "no child " << name;
    return nullptr;
  }
  static DisplayObject* FirstChild(DisplayObject* object) {
    auto* container = dynamic_cast<DisplayObjContainer*>(object);
    return container && container->GetChildCount() ? container->GetChildAt(0) : nullptr;
  }

  // A new flash.display.DisplayObject as a script makes it, bound to `object` (none: unbound).
  Value Bind(DisplayObject* object) {
    Value made;
    vm_->GetClassTraitsForType(kDisplayObjectType)->GetInstanceTraits()->GetClass()->Construct(made, 0, nullptr);
    DisplayObjectInstance* instance = AsDisplayObjectInstance(made);
    EXPECT_NE(instance, nullptr);
    if (instance && object) instance->SetDisplayObject(object);
    Hold(made);
    return made;
  }
  AS3Support* support_ = nullptr;
  MovieDefImpl* def_ = nullptr;
  MovieImpl* movie_ = nullptr;
  MovieRoot* root_ = nullptr;
  MovieVM* vm_ = nullptr;
  DisplayObjContainer* main_ = nullptr;
};

}  // namespace Calyxa::Orl::AS3::Testing
