#include "uikit/orl/display/display_obj_container.h"

#include "uikit/orl/display/hit_test.h"
#include "uikit/orl/display/sprite.h"
#include "uikit/orl/movie/movie_test_support.h"

#include <gtest/gtest.h>

#include <vector>

namespace Calyxa::Orl {
namespace {

using Render::Matrix2x4;
using Render::RectF;

// A shape-like child: its bounds, and its shape, the lower-left half of the bounds (x <= y
// relative to the top-left corner). It records each test it is asked.
class Box : public DisplayObject {
 public:
  Box(AS3::MovieRoot* root, RectF bounds) : DisplayObject(root, nullptr, 5), bounds_(bounds) {}
  Render::TreeNode* CreateRenderNode(Render::Context& context) override { return context.CreateContainerNode(); }
  CharacterDef* GetCharacterDef() const override { return nullptr; }
  void GetBounds(RectF* out, const Matrix2x4& m) const override { m.EncloseTransform(out, bounds_); }
  bool HitTestLocalPoint(float x, float y, unsigned flags) const override {
    tests.push_back(flags);
    if ((flags & HitTest_IgnoreInvisible) && !GetVisible()) return false;
    if (x < bounds_.x1 || x > bounds_.x2 || y < bounds_.y1 || y > bounds_.y2) return false;
    return !(flags & HitTest_Shape) || (x - bounds_.x1) <= (y - bounds_.y1);
  }
  mutable std::vector<unsigned> tests;

 private:
  RectF bounds_;
};

class Container : public DisplayObjContainer {
 public:
  explicit Container(AS3::MovieRoot* root) : DisplayObjContainer(nullptr, root, nullptr, 3) {}
};

class ContainerHitTest : public Testing::MovieTestBase {
 protected:
  void SetUp() override {
    MovieTestBase::SetUp();
    def_ = Load();
    movie_ = Play(def_);
    ASSERT_NE(movie_, nullptr);
    root_ = movie_->GetScriptRoot();
    top_ = new Container(root_);
    top_->SetFocusGroupMask(0xFFFF);
  }
  void TearDown() override {
    top_->GetDisplayList().Clear(top_);
    top_->Release();
    movie_->Release();
    def_->Release();
    MovieTestBase::TearDown();
  }
  // Appends `child` to `parent` at `depth`, clipping up to `clipDepth` when not 0.
  template <class T>
  T* Add(DisplayObjContainer* parent, T* child, int32_t depth, uint16_t clipDepth = 0) {
    child->SetDepth(depth);
    child->SetClipDepth(clipDepth);
    EXPECT_TRUE(parent->GetDisplayList().InsertAt(parent, parent->GetChildCount(), child));
    child->Release();
    return child;
  }
  static Matrix2x4 Translation(float x, float y) {
    Matrix2x4 m;
    m.SetIdentity();
    m.M[0][3] = x;
    m.M[1][3] = y;
    return m;
  }
  MovieDefImpl* def_ = nullptr;
  MovieImpl* movie_ = nullptr;
  AS3::MovieRoot* root_ = nullptr;
  Container* top_ = nullptr;
};

TEST_F(ContainerHitTest, BoundsEdgesVisibilityAndTheScale9Grid) {
  Box* box = Add(top_, new Box(root_, RectF{0, 0, 100, 100}), 1);
  box->SetMatrix(Translation(100, 0));
  struct Case {
    float x, y;
    unsigned flags;
    bool hit;
  } cases[] = {
      {100, 0, 0, true},    // top-left corner: edges are inside
      {200, 100, 0, true},  // bottom-right corner
      {99.9f, 50, 0, false},
      {190, 10, 0, true},  // inside the bounds, outside the shape
      {190, 10, HitTest_Shape, false},
      {110, 90, HitTest_Shape, true},
  };
  for (const Case& c : cases) EXPECT_EQ(top_->HitTestLocalPoint(c.x, c.y, c.flags), c.hit) << c.x << "," << c.y;

  // An invisible child answers only when the caller does not ask for visible content.
  box->SetVisible(false);
  EXPECT_TRUE(top_->HitTestLocalPoint(150, 50, 0));
  EXPECT_FALSE(top_->HitTestLocalPoint(150, 50, HitTest_IgnoreInvisible));
  box->SetVisible(true);
  top_->SetVisible(false);
  EXPECT_FALSE(top_->HitTestLocalPoint(150, 50, HitTest_IgnoreInvisible));
  top_->SetVisible(true);

  // The container's bounds reject the point before any child is asked, unless a scale-9 grid
  // applies (the child may answer outside what its bounds say).
  box->tests.clear();
  EXPECT_FALSE(top_->HitTestLocalPoint(50, 50, 0));
  EXPECT_TRUE(box->tests.empty());
  top_->SetScale9Grid(RectF{10, 10, 20, 20});
  EXPECT_FALSE(top_->HitTestLocalPoint(50, 50, 0));
  EXPECT_EQ(box->tests.size(), 1u) << "reached the child";

  top_->SetInteractiveFlags(InteractiveObject::IFlag_HitTestOff, true);
  EXPECT_FALSE(top_->HitTestLocalPoint(150, 50, 0));
}

TEST_F(ContainerHitTest, ClipDepthMasksCoverTheirDepthsOnly) {
  // The mask covers x 0..50 (its shape the lower-left half), depths 2 and 3; depth 4 is free.
  Box* mask = Add(top_, new Box(root_, RectF{0, 0, 50, 100}), 1, 3);
  Box* under2 = Add(top_, new Box(root_, RectF{0, 0, 100, 100}), 2);
  Box* under3 = Add(top_, new Box(root_, RectF{0, 0, 100, 100}), 3);
  Box* free4 = Add(top_, new Box(root_, RectF{80, 0, 100, 100}), 4);

  MaskCoverage coverage;
  top_->ComputeMaskCoverage(&coverage, 10, 90);
  ASSERT_EQ(coverage.GetSize(), 4u);
  EXPECT_EQ(std::vector<int>({coverage.Get(0), coverage.Get(1), coverage.Get(2), coverage.Get(3)}),
            std::vector<int>({1, 1, 1, 1}));
  top_->ComputeMaskCoverage(&coverage, 60, 90);
  EXPECT_EQ(std::vector<int>({coverage.Get(0), coverage.Get(1), coverage.Get(2), coverage.Get(3)}),
            std::vector<int>({0, 0, 0, 1}));
  EXPECT_EQ(mask->tests.back(), unsigned(HitTest_Shape)) << "masks test their shape whatever was asked";

  for (Box* b : {mask, under2, under3, free4}) b->tests.clear();
  // Outside the mask: the covered children are never tested, the mask never as content.
  EXPECT_FALSE(top_->HitTestLocalPoint(60, 90, 0));
  EXPECT_TRUE(under2->tests.empty());
  EXPECT_TRUE(under3->tests.empty());
  EXPECT_EQ(mask->tests.size(), 1u);
  EXPECT_EQ(free4->tests.size(), 1u);
  // Inside the mask's shape: the topmost covered child answers.
  EXPECT_TRUE(top_->HitTestLocalPoint(10, 90, 0));
  EXPECT_EQ(under3->tests.size(), 1u);
  EXPECT_TRUE(under2->tests.empty()) << "the walk stops at the first hit";
  // Within the mask's bounds but outside its shape.
  EXPECT_FALSE(top_->HitTestLocalPoint(40, 10, 0));

  // No mask among the children: no coverage at all.
  Container* plain = new Container(root_);
  Add(plain, new Box(root_, RectF{0, 0, 10, 10}), 1);
  MaskCoverage none;
  plain->ComputeMaskCoverage(&none, 5, 5);
  EXPECT_TRUE(none.IsEmpty());
  plain->GetDisplayList().Clear(plain);
  plain->Release();
}

TEST_F(ContainerHitTest, CoverageGrowsPastItsInlineBytes) {
  Add(top_, new Box(root_, RectF{0, 0, 10, 10}), 1, 200);
  for (int32_t d = 2; d <= 300; ++d) Add(top_, new Box(root_, RectF{0, 0, 100, 100}), d);
  MaskCoverage coverage;
  top_->ComputeMaskCoverage(&coverage, 50, 50);
  ASSERT_EQ(coverage.GetSize(), 300u);
  EXPECT_EQ(coverage.Get(199), 0);  // depth 200, the last one the mask covers
  EXPECT_EQ(coverage.Get(200), 1);  // depth 201
  EXPECT_EQ(coverage.Get(299), 1);
}

TEST_F(ContainerHitTest, TheContainersOwnMaskDecides) {
  Add(top_, new Box(root_, RectF{0, 0, 100, 100}), 1);
  // A mask placed elsewhere in the tree: its world space counts.
  Container* holder = new Container(root_);
  holder->SetMatrix(Translation(30, 0));
  Box* mask = Add(holder, new Box(root_, RectF{0, 0, 20, 100}), 1);
  top_->SetMask(mask, false);
  EXPECT_TRUE(top_->HitTestLocalPoint(40, 50, 0));
  EXPECT_FALSE(top_->HitTestLocalPoint(10, 50, 0));
  EXPECT_FALSE(top_->HitTestLocalPoint(60, 50, 0));
  // A mask whose unload event went no longer masks.
  mask->SetFlags(DisplayObject::Flag_UnloadEventSent, true);
  EXPECT_TRUE(top_->HitTestLocalPoint(10, 50, 0));
  top_->SetMask(nullptr, false);
  holder->GetDisplayList().Clear(holder);
  holder->Release();
}

TEST_F(ContainerHitTest, TheMouseTargetIsTheTopmostInteractiveObject) {
  // top_ holds a shape and, above it, a sprite-like container with a shape of its own.
  Add(top_, new Box(root_, RectF{0, 0, 100, 100}), 1);
  Container* inner = Add(top_, new Container(root_), 2);
  inner->SetMatrix(Translation(50, 0));
  Add(inner, new Box(root_, RectF{0, 0, 100, 100}), 1);

  struct Case {
    float x, y;
    DisplayObject* target;
    int code;
  } cases[] = {
      {20, 90, top_, TopMost_Found},    // only the outer shape (in its shape, lower-left)
      {60, 90, inner, TopMost_Found},   // the inner one lies above
      {140, 90, inner, TopMost_Found},  // the inner shape alone
      {20, 5, nullptr, TopMost_Nothing},
      {500, 500, nullptr, TopMost_Nothing},
  };
  for (const Case& c : cases) {
    TopMostResult result;
    EXPECT_EQ(top_->FindTopMostEntityAt(c.x, c.y, &result), c.code) << c.x << "," << c.y;
    EXPECT_EQ(result.Target, c.target) << c.x << "," << c.y;
  }
  TopMostResult local;
  top_->FindTopMostEntityAt(140, 90, &local);
  EXPECT_EQ(local.LocalX, 90);  // in the inner container's space

  // The ignored object is never the target: the search goes on beneath it.
  TopMostResult ignoring;
  ignoring.Ignore = inner;
  EXPECT_EQ(top_->FindTopMostEntityAt(60, 90, &ignoring), TopMost_Found);
  EXPECT_EQ(ignoring.Target, top_);

  // Children that do not take the mouse hand it to their container; an object that takes no
  // mouse input at all answers 3 (something is there).
  inner->SetInteractiveFlags(InteractiveObject::IFlag_MouseOff, true);
  TopMostResult off;
  EXPECT_EQ(top_->FindTopMostEntityAt(60, 90, &off), TopMost_Found);
  EXPECT_EQ(off.Target, top_);
  top_->SetInteractiveFlags(InteractiveObject::IFlag_MouseOff, true);
  EXPECT_EQ(top_->FindTopMostEntityAt(60, 90, &off), TopMost_NotInteractive);
  EXPECT_EQ(off.Target, nullptr);
  top_->SetInteractiveFlags(InteractiveObject::IFlag_MouseOff, false);
  inner->SetInteractiveFlags(InteractiveObject::IFlag_MouseOff, false);
  top_->SetInteractiveFlags(InteractiveObject::IFlag_MouseChildrenOff, true);
  TopMostResult childrenOff;
  EXPECT_EQ(top_->FindTopMostEntityAt(140, 90, &childrenOff), TopMost_Found);
  EXPECT_EQ(childrenOff.Target, top_);
  top_->SetInteractiveFlags(InteractiveObject::IFlag_MouseChildrenOff, false);

  // Invisible, used as a mask, or outside the controller's focus group: never a target.
  inner->SetVisible(false);
  TopMostResult hidden;
  top_->FindTopMostEntityAt(140, 90, &hidden);
  EXPECT_EQ(hidden.Target, nullptr);
  inner->SetVisible(true);
  Box* maskOwner = Add(top_, new Box(root_, RectF{0, 0, 1, 1}), 3);
  maskOwner->SetMask(inner, false);
  ASSERT_TRUE(inner->IsUsedAsMask());
  TopMostResult masking;
  top_->FindTopMostEntityAt(140, 90, &masking);
  EXPECT_EQ(masking.Target, nullptr);
  maskOwner->SetMask(nullptr, false);
  inner->SetFocusGroupMask(0x2);  // controller 0 is in group 0
  TopMostResult group;
  top_->FindTopMostEntityAt(140, 90, &group);
  EXPECT_EQ(group.Target, nullptr);
  inner->GetDisplayList().Clear(inner);
}

TEST_F(ContainerHitTest, ClipMasksHideChildrenFromTheMouse) {
  Add(top_, new Box(root_, RectF{0, 0, 50, 100}), 1, 2);
  Container* covered = Add(top_, new Container(root_), 2);
  Add(covered, new Box(root_, RectF{0, 0, 100, 100}), 1);
  TopMostResult inside, outside;
  EXPECT_EQ(top_->FindTopMostEntityAt(10, 90, &inside), TopMost_Found);
  EXPECT_EQ(inside.Target, covered);
  EXPECT_EQ(top_->FindTopMostEntityAt(70, 90, &outside), TopMost_Nothing);
  EXPECT_EQ(outside.Target, nullptr) << "the mask itself is never content";
  covered->GetDisplayList().Clear(covered);
}

TEST_F(ContainerHitTest, TheNearestSpriteThatTakesTheMouseHandlesAShapesHit) {
  top_->SetFlags(DisplayObject::Flag_Sprite, true);
  Container* inner = Add(top_, new Container(root_), 1);
  inner->SetFlags(DisplayObject::Flag_Sprite, true);
  Box* box = Add(inner, new Box(root_, RectF{0, 0, 100, 100}), 1);
  box->SetMatrix(Translation(50, 0));
  // (60, 90) in the parent's space is (10, 90) in the box: inside its shape.
  EXPECT_EQ(box->FindMouseHandlingAncestor(box, 60, 90, HitTest_Shape, nullptr), inner);
  EXPECT_EQ(box->FindMouseHandlingAncestor(box, 60, 90, HitTest_Shape, inner), top_);
  inner->SetInteractiveFlags(InteractiveObject::IFlag_MouseOff, true);
  EXPECT_EQ(box->FindMouseHandlingAncestor(box, 60, 90, HitTest_Shape, nullptr), top_);
  EXPECT_EQ(box->FindMouseHandlingAncestor(box, 140, 10, HitTest_Shape, nullptr), nullptr) << "outside the shape";
  box->SetVisible(false);
  EXPECT_EQ(box->FindMouseHandlingAncestor(box, 60, 90, HitTest_Shape, nullptr), nullptr);
  box->SetVisible(true);
  box->SetClipDepth(4);
  EXPECT_EQ(box->FindMouseHandlingAncestor(box, 60, 90, HitTest_Shape, nullptr), nullptr) << "a clip layer";
  inner->GetDisplayList().Clear(inner);
}

// A hit area answers for its holder wherever it sits, even out of sight; the holder's own content
// no longer takes the mouse, its interactive children still do.
TEST_F(ContainerHitTest, AHitAreaAnswersForItsHolder) {
  auto* holder = Add(top_, new Sprite(nullptr, def_, root_, top_, 1, false), 1);
  Add(holder, new Box(root_, RectF{0, 0, 100, 100}), 1);
  auto* area = Add(top_, new Sprite(nullptr, def_, root_, top_, 2, false), 2);
  area->SetMatrix(Translation(200, 0));
  Add(area, new Box(root_, RectF{0, 0, 100, 100}), 1);
  area->SetVisible(false);
  for (DisplayObject* s : {static_cast<DisplayObject*>(holder), static_cast<DisplayObject*>(area)}) {
    static_cast<InteractiveObject*>(s)->SetFocusGroupMask(0xFFFF);
  }
  auto find = [&](float x, float y, DisplayObject** owner = nullptr) {
    TopMostResult result;
    top_->FindTopMostEntityAt(x, y, &result);
    if (owner) *owner = result.HitAreaOwner;
    return result.Target;
  };
  EXPECT_EQ(find(20, 90), holder);
  EXPECT_EQ(find(220, 90), nullptr) << "an invisible sprite";

  holder->SetHitArea(area);
  EXPECT_EQ(holder->GetHitArea(), area);
  EXPECT_EQ(area->GetHitAreaHolder(), holder);
  DisplayObject* owner = nullptr;
  EXPECT_EQ(find(220, 90, &owner), holder);
  EXPECT_EQ(owner, area);
  EXPECT_EQ(find(20, 90), nullptr) << "the holder's own shape";
  // A shape of the area is handled by the holder.
  Box* areaShape = static_cast<Box*>(area->GetDisplayList().GetDisplayObject(0));
  EXPECT_EQ(areaShape->FindMouseHandlingAncestor(areaShape, 20, 90, HitTest_Shape, nullptr), holder);
  RectF focus;
  holder->GetFocusBounds(&focus);
  EXPECT_EQ(focus, (RectF{200, 0, 300, 100}));
  // Areas linked into a ring end: each answers with its own extent, and neither one's content
  // takes the mouse, having an area of its own.
  area->SetHitArea(holder);
  area->GetFocusBounds(&focus);
  EXPECT_EQ(focus, (RectF{0, 0, 100, 100}));
  EXPECT_EQ(find(220, 90), nullptr);
  area->SetHitArea(nullptr);
  EXPECT_EQ(find(220, 90), holder);
  EXPECT_EQ(area->GetHitAreaHolder(), holder);

  // A holder that takes no mouse leaves its area nothing to answer; interactive children of
  // the holder still take the mouse.
  holder->SetInteractiveFlags(InteractiveObject::IFlag_MouseOff, true);
  EXPECT_EQ(find(220, 90), nullptr);
  holder->SetInteractiveFlags(InteractiveObject::IFlag_MouseOff, false);
  holder->SetFocusGroupMask(0x2);  // outside controller 0's group
  EXPECT_EQ(find(220, 90), nullptr);
  holder->SetFocusGroupMask(0xFFFF);
  Container* button = Add(holder, new Container(root_), 2);
  button->SetFocusGroupMask(0xFFFF);
  Add(button, new Box(root_, RectF{0, 0, 100, 100}), 1);
  EXPECT_EQ(find(20, 90), button);

  // Another holder takes the area over; the first one letting go leaves it linked.
  auto* second = Add(top_, new Sprite(nullptr, def_, root_, top_, 3, false), 3);
  second->SetHitArea(area);
  holder->SetHitArea(nullptr);
  EXPECT_EQ(area->GetHitAreaHolder(), second);
  EXPECT_EQ(holder->GetHitArea(), nullptr);
  EXPECT_EQ(find(20, 90), button);
  second->SetFocusGroupMask(0xFFFF);
  EXPECT_EQ(find(220, 90), second);

  // The holder going unlinks the area; an area that went leaves its holder without one.
  second->AddRef();
  top_->RemoveChildObject(second);
  second->OnRemoved();
  second->Release();
  EXPECT_EQ(area->GetHitAreaHolder(), nullptr);
  holder->SetHitArea(area);
  top_->RemoveChildObject(area);
  EXPECT_EQ(holder->GetHitArea(), nullptr);
  button->GetDisplayList().Clear(button);
  holder->GetDisplayList().Clear(holder);
}

TEST_F(ContainerHitTest, DeepScriptTreesEndTheSearch) {
  // Deeper than the tree bound: the search stops answering rather than following the stack.
  DisplayObjContainer* parent = top_;
  std::vector<Container*> chain;
  for (int i = 0; i < DisplayObjContainer::kMaxTreeDepth + 10; ++i) {
    Container* c = Add(parent, new Container(root_), 1);
    chain.push_back(c);
    parent = c;
  }
  Add(parent, new Box(root_, RectF{0, 0, 10, 10}), 1);
  EXPECT_FALSE(top_->HitTestLocalPoint(2, 8, 0));
  TopMostResult result;
  EXPECT_EQ(top_->FindTopMostEntityAt(2, 8, &result), TopMost_Nothing);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) (*it)->GetDisplayList().Clear(*it);
}

}  // namespace
}  // namespace Calyxa::Orl
