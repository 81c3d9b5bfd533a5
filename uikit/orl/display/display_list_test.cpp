/*
 * Tests a container's display list against its render tree, covering depth order, the depth index,
 * mask-layer groups, deferred unloading, replacement, swaps, render node states, masks, focus
 * groups, drags and advance lists. The fixture loads and plays a movie and builds one owner
 * container per test. Its helpers place counting children whose x translation equals their depth,
 * so the owner's render container can be read back as text and compared with the display order.
 * ExpectIndicesAgree checks that each entry's cached render and group indices still name that
 * entry's node after every change.
 */
#include "uikit/orl/display/display_list.h"

#include "uikit/orl/display/display_obj_container.h"
#include "uikit/orl/display/place_data.h"
#include "uikit/orl/display/sprite.h"
#include "uikit/orl/movie/movie_test_support.h"
#include "uikit/render/context/filter_set.h"
#include "uikit/render/context/node_state_bag.h"
#include "uikit/render/context/tree_container.h"
#include "uikit/render/context/tree_node.h"
#include "uikit/render/context/tree_node_data.h"
#include "uikit/render/context/tree_shape.h"
#include "uikit/render/mesh/mesh_provider.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace Calyxa::Orl {
namespace display_list_test {

// A child whose unloading may be deferred, counting the questions.
class Child : public InteractiveObject {
 public:
  // Both pointer arguments besides the root are null, and the id defaults to 9, so a depth removal
  // that asks for another id, such as 77, leaves the child in place.
  Child(AS3::MovieRoot* root, int32_t id = 9) : InteractiveObject(nullptr, root, nullptr, id) {}
  CharacterDef* GetCharacterDef() const override { return nullptr; }
  // Counts every call and answers with unloadDone; answering false is the deferred case, where the
  // list keeps the child at a negative depth instead of dropping it.
  bool OnUnloading() override {
    ++unloadingAsked;
    return unloadDone;
  }
  // Set false before removal to make unloading deferred.
  bool unloadDone = true;
  // Lets a test prove the list asks only once per child.
  int unloadingAsked = 0;
};

class DisplayListTest : public Testing::MovieTestBase {
 protected:
  // Order matters: the owner needs the loaded definition and the script root of the playing movie.
  void SetUp() override {
    MovieTestBase::SetUp();
    def_ = Load();
    movie_ = Play(def_);
    ASSERT_NE(movie_, nullptr);
    root_ = movie_->GetScriptRoot();
    owner_ = new DisplayObjContainer(def_, root_, nullptr, 1);
  }
  // Releases the owner first, then every made child, then the movie and its definition, the
  // reverse of creation.
  void TearDown() override {
    owner_->Release();
    for (Child* c : made_) c->Release();
    movie_->Release();
    def_->Release();
    MovieTestBase::TearDown();
  }
  // Every child is kept here so TearDown releases it; tests do not release children they make
  // through this helper.
  Child* Make(int32_t id = 9) {
    made_.push_back(new Child(root_, id));
    return made_.back();
  }
  // The x translation equals the depth, so PlaceAt(7) shows as "7" in Tree(); a nonzero clipDepth
  // makes the child a mask layer over the depths above it up to clipDepth.
  Child* PlaceAt(int32_t depth, uint16_t clipDepth = 0, int32_t id = 9) {
    Child* c = Make(id);
    PlaceData rec;
    rec.Depth = depth;
    rec.ClipDepth = clipDepth;
    rec.Matrix.M[0][3] = float(depth);
    list().PlaceDisplayObject(owner_, rec, c, 0);
    return c;
  }
  DisplayList& list() { return owner_->GetDisplayList(); }
  // The depths in list order, each after a space, for example " 1 2 3".
  std::string Depths() {
    std::string s;
    for (size_t i = 0; i < list().GetCount(); ++i) s += " " + std::to_string(list().GetDisplayObject(i)->GetDepth());
    return s;
  }
  // The owner's render container as text: a plain child by its x translation, a group as
  // "[mask: members]".
  static std::string NodeText(const Render::TreeNode* node) {
    // Truncates the node's x translation to an int, which PlaceAt made equal to the depth.
    const auto* data = static_cast<const Render::TreeNodeData*>(node->GetData());
    return std::to_string(int(data->GetMatrix2D().M[0][3]));
  }
  // A node whose data carries a mask state is a group: it prints as "[mask: members]", with the
  // mask and each member shown by its x translation.
  std::string Tree() {
    std::string s;
    const Render::TreeContainer* c = Render::TreeContainer::Of(owner_->GetRenderNode());
    for (size_t i = 0; i < c->Children.GetCount(); ++i) {
      Render::TreeNode* node = c->Children.Get(i);
      const auto* data = static_cast<const Render::TreeNodeData*>(node->GetData());
      // The mask state holds the mask node's pointer as an integer value.
      auto* mask = reinterpret_cast<Render::TreeNode*>(data->GetStateValue(Render::State_Mask));
      if (!mask) {
        s += " " + NodeText(node);
        continue;
      }
      s += " [" + NodeText(mask) + ":";
      const Render::TreeContainer* g = Render::TreeContainer::Of(node);
      for (size_t k = 0; k < g->Children.GetCount(); ++k) s += " " + NodeText(g->Children.Get(k));
      s += "]";
    }
    return s;
  }
  // Every in-tree entry names its own node (or its group and its place in the group).
  void ExpectIndicesAgree() {
    const Render::TreeContainer* c = Render::TreeContainer::Of(owner_->GetRenderNode());
    for (size_t i = 0; i < list().GetCount(); ++i) {
      const DisplayEntry& e = list().GetEntry(i);
      if (e.RenderIndex == -1) continue;
      ASSERT_LT(size_t(e.RenderIndex), c->Children.GetCount()) << i;
      Render::TreeNode* at = c->Children.Get(size_t(e.RenderIndex));
      if (e.GroupIndex == -1 && e.Object->GetClipDepth() == 0) {
        EXPECT_EQ(at, e.Object->PeekRenderNode()) << "entry " << i;
      } else if (e.GroupIndex != -1) {
        EXPECT_EQ(Render::TreeContainer::Of(at)->Children.Get(size_t(e.GroupIndex)), e.Object->PeekRenderNode()) << i;
      }
    }
  }

  MovieDefImpl* def_ = nullptr;
  MovieImpl* movie_ = nullptr;
  AS3::MovieRoot* root_ = nullptr;
  DisplayObjContainer* owner_ = nullptr;
  std::vector<Child*> made_;
};

TEST_F(DisplayListTest, DepthOrderAndTheDepthIndex) {
  // An empty list answers index 0 for any depth.
  EXPECT_EQ(list().FindDepthIndex(4), 0u) << "an empty list";
  // Placed out of order; both the list and the render container come out sorted.
  for (int32_t d : {5, 1, 9, 3, 7, 2, 8, 4, 6}) PlaceAt(d);
  EXPECT_EQ(Depths(), " 1 2 3 4 5 6 7 8 9");
  EXPECT_EQ(Tree(), " 1 2 3 4 5 6 7 8 9");
  // A depth above all others answers the count, here 9.
  EXPECT_EQ(list().FindDepthIndex(100), 9u) << "above every depth";
  // A script child at depth -1 in the middle: with ten entries the index is never built, and a
  // linear search for a timeline depth passes over the script child.
  Child* script = Make();
  // The list is now 1 2 3 4, the script child, then 5 to 9, so depth 5 sits at index 5.
  ASSERT_TRUE(list().InsertByScript(owner_, 4, script));
  EXPECT_EQ(list().FindDepthIndex(5), 5u);
  EXPECT_EQ(list().GetDepthIndexSize(), 0u);
  EXPECT_EQ(list().GetDisplayObjectAtDepth(5)->GetDepth(), 5);
  // The eleventh entry: the next lookup builds the index of the ten timeline depths.
  PlaceAt(10);
  // Depth 6 follows 1, 2, 3, 4, the script child and 5, so it is at index 6.
  EXPECT_EQ(list().FindDepthIndex(6), 6u);
  EXPECT_EQ(list().GetDepthIndexSize(), 10u);
  EXPECT_EQ(list().GetDisplayObjectAtDepth(10)->GetDepth(), 10);
  ASSERT_NO_FATAL_FAILURE(ExpectIndicesAgree());
  // Removal by depth: any character with the wildcard, only the right one otherwise.
  list().RemoveByDepth(owner_, 3, 77);
  EXPECT_NE(list().GetDisplayObjectAtDepth(3), nullptr);
  list().RemoveByDepth(owner_, 3, DisplayObject::kAnyCharacter);
  EXPECT_EQ(list().GetDisplayObjectAtDepth(3), nullptr);
  // Swapping an index with itself succeeds.
  EXPECT_TRUE(list().SwapEntries(owner_, 2, 2));
  ASSERT_TRUE(list().SwapEntries(owner_, 0, 5));
  ASSERT_NO_FATAL_FAILURE(ExpectIndicesAgree());
}

TEST_F(DisplayListTest, MaskLayersGroupTheirRange) {
  // The layer at depth 3 clips up to depth 6, placed after its range and before it.
  for (bool layerFirst : {false, true}) {
    // Both placement orders must give the same grouping.
    SCOPED_TRACE(layerFirst ? "layer first" : "layer last");
    // Clears the previous round's entries; those children stay in made_ for TearDown.
    list().Clear(owner_);
    if (layerFirst) PlaceAt(3, 6);
    for (int32_t d : {4, 5, 6, 7}) PlaceAt(d);
    if (!layerFirst) PlaceAt(3, 6);
    // Depths 4 to 6 fall inside the layer's range; 7 is outside and stays a plain child.
    EXPECT_EQ(Tree(), " [3: 4 5 6] 7");
    ASSERT_NO_FATAL_FAILURE(ExpectIndicesAgree());
    // A child inside the range joins the group at its place.
    Child* inner = Make();
    PlaceData rec;
    rec.Depth = 5;
    // An x of 55 tells the new child apart from the one it replaces at depth 5.
    rec.Matrix.M[0][3] = 55;
    list().RemoveByDepth(owner_, 5, DisplayObject::kAnyCharacter);
    list().PlaceDisplayObject(owner_, rec, inner, 0);
    EXPECT_EQ(Tree(), " [3: 4 55 6] 7");
    ASSERT_NO_FATAL_FAILURE(ExpectIndicesAgree());
    // Removing the layer puts its members back in order at the group's place.
    list().RemoveByDepth(owner_, 3, DisplayObject::kAnyCharacter);
    EXPECT_EQ(Tree(), " 4 55 6 7");
    ASSERT_NO_FATAL_FAILURE(ExpectIndicesAgree());
  }
}

// Depth 5 turns into -6 when its removal is deferred.
TEST_F(DisplayListTest, DeferredUnloadingKeepsTheChildOnce) {
  Child* slow = PlaceAt(5);
  slow->unloadDone = false;
  PlaceAt(2);
  list().RemoveByDepth(owner_, 5, DisplayObject::kAnyCharacter);
  // The deferred child stays in the list with depth 5 mapped to -6, which sorts before 2.
  EXPECT_EQ(slow->GetDepth(), -6);
  EXPECT_EQ(Depths(), " -6 2");
  EXPECT_EQ(slow->unloadingAsked, 1);
  EXPECT_EQ(slow->GetParent(), owner_);
  EXPECT_EQ(Tree(), " 2") << "out of the render tree";
  // Depth 5 is now free and depth -6 holds the deferred child; neither removal asks it again.
  for (int32_t depth : {5, -6}) list().RemoveByDepth(owner_, depth, DisplayObject::kAnyCharacter);
  EXPECT_EQ(slow->unloadingAsked, 1) << "never removed twice";
  // UnloadAll answers false while a deferred child is still waiting.
  EXPECT_FALSE(list().UnloadAll(owner_)) << "the deferred child stays";
  EXPECT_EQ(Depths(), " -6");
}

TEST_F(DisplayListTest, ReplaceKeepsWhatTheRecordLeavesOut) {
  Child* old = PlaceAt(4);
  old->SetVisible(false);
  old->SetBlendMode(3);
  // A different id, 12, so the replacement is a different character.
  Child* fresh = Make(12);
  PlaceData rec;
  rec.Depth = 4;
  // Only visibility is in the record, so matrix and blend mode come from the old child.
  rec.Flags = PlaceData::Has_Visible;
  rec.Visible = 1;
  list().ReplaceDisplayObject(owner_, rec, fresh);
  EXPECT_EQ(list().GetDisplayObjectAtDepth(4), fresh);
  EXPECT_EQ(int(fresh->GetMatrix().M[0][3]), 4) << "the old matrix";
  EXPECT_EQ(fresh->GetBlendMode(), 3);
  EXPECT_TRUE(fresh->GetVisible()) << "the record's visibility";
  EXPECT_EQ(old->GetParent(), nullptr);
  EXPECT_EQ(Tree(), " 4");
  // Replacing at a free depth places.
  Child* other = Make();
  // The same record at a depth no child holds.
  rec.Depth = 8;
  list().ReplaceDisplayObject(owner_, rec, other);
  EXPECT_EQ(Depths(), " 4 8");
}

TEST_F(DisplayListTest, ContainerQuestions) {
  Child* a = PlaceAt(1);
  auto* inner = new DisplayObjContainer(def_, root_, nullptr, 2);
  PlaceData rec;
  rec.Depth = 2;
  list().PlaceDisplayObject(owner_, rec, inner, 0);
  Child* deep = Make();
  // The record, still at depth 2, is reused for the inner container's own list.
  inner->GetDisplayList().PlaceDisplayObject(inner, rec, deep, 0);
  Child* stranger = Make();
  // A container counts itself and its descendants at any level, but not an object outside it.
  EXPECT_TRUE(owner_->ContainsObject(owner_));
  EXPECT_TRUE(owner_->ContainsObject(a));
  EXPECT_TRUE(owner_->ContainsObject(deep));
  EXPECT_FALSE(owner_->ContainsObject(stranger));
  // -1 means the object was not a child.
  EXPECT_EQ(owner_->RemoveChildObject(stranger), -1);
  auto* names = new DisplayNameNode;
  // One node per child: a with its name, inner with one node for deep.
  owner_->BuildNameTree(names, nullptr);
  ASSERT_EQ(names->Children.GetSize(), 2u);
  EXPECT_STREQ(names->Children[0]->Name.ToCStr(), "Unnamed");
  EXPECT_EQ(names->Children[1]->Children.GetSize(), 1u);
  names->Release();
  // Scale-9 grids: the same rectangle again does not propagate; an empty one clears children.
  owner_->SetScale9Grid(Render::RectF{0, 0, 100, 100});
  EXPECT_TRUE(deep->GetFlags() & DisplayObject::Flag_Scale9);
  deep->SetFlags(DisplayObject::Flag_Scale9, false);
  // Clearing deep's flag and setting the same rectangle again leaves the flag cleared, since an
  // unchanged grid is not pushed down.
  owner_->SetScale9Grid(Render::RectF{0, 0, 100, 100});
  EXPECT_FALSE(deep->GetFlags() & DisplayObject::Flag_Scale9);
  // An all-zero rectangle clears the flag on direct children.
  owner_->SetScale9Grid(Render::RectF{0, 0, 0, 0});
  EXPECT_FALSE(a->GetFlags() & DisplayObject::Flag_Scale9);
  inner->Release();
}

// ---------------------------------------------------------------------------------------------
// Render nodes

TEST_F(DisplayListTest, ScriptSwapsByIndexAndByChild) {
  PlaceAt(1);
  PlaceAt(2);
  Child* third = PlaceAt(3);
  ASSERT_EQ(Tree(), " 1 2 3");
  // One call and the tree it should leave, applied in order to the tree before it.
  struct Row {
    size_t a, b;
    bool ok;
    const char* tree;
  };
  // Equal indices inside the list succeed and change nothing; any index past the end fails,
  // equal or not.
  const Row rows[] = {{0, 2, true, " 3 2 1"}, {1, 1, true, " 3 2 1"}, {3, 3, false, " 3 2 1"},
                      {0, 3, false, " 3 2 1"}, {2, 0, true, " 1 2 3"}};
  for (const Row& row : rows) {
    EXPECT_EQ(list().SwapChildrenAt(owner_, row.a, row.b), row.ok) << row.a << "," << row.b;
    EXPECT_EQ(Tree(), row.tree) << row.a << "," << row.b;
    ASSERT_NO_FATAL_FAILURE(ExpectIndicesAgree());
  }
  // By child: one that is not in the list fails.
  Child* stranger = Make();
  EXPECT_FALSE(list().SwapChildren(owner_, third, stranger));
  // third is at index 2 and the object at index 0 is depth 1, so the tree reverses again.
  EXPECT_TRUE(list().SwapChildren(owner_, third, list().GetDisplayObject(0)));
  EXPECT_EQ(Tree(), " 3 2 1");
  EXPECT_EQ(list().GetDisplayObject(0), third);
  ASSERT_NO_FATAL_FAILURE(ExpectIndicesAgree());
}

TEST_F(DisplayListTest, RenderNodeStates) {
  Child* plain = Make();
  // Showing alone does not create a render node.
  plain->SetVisible(true);
  EXPECT_EQ(plain->PeekRenderNode(), nullptr) << "showing makes no node";
  // Setting blend mode 1 creates the node, but 1 is stored as no blend state, so reading back
  // gives 0.
  plain->SetBlendMode(1);
  EXPECT_EQ(plain->GetBlendMode(), 0) << "the node's answer";
  ASSERT_NE(plain->PeekRenderNode(), nullptr);
  const auto* data = static_cast<const Render::TreeNodeData*>(plain->PeekRenderNode()->GetData());
  EXPECT_EQ(data->GetStateValue(Render::State_BlendMode), 0u) << "the normal mode is no state";
  plain->SetAlpha(40);
  EXPECT_NEAR(plain->GetAlpha(), 40.0, 1e-4);
  EXPECT_FALSE(plain->IsTimelineControlled());
  // A NaN alpha is ignored and 40 stays.
  plain->SetAlpha(NAN);
  EXPECT_NEAR(plain->GetAlpha(), 40.0, 1e-4);
  plain->SetRendererString("fast");
  plain->DisableBatching(true);
  EXPECT_STREQ(plain->GetRendererString(), "fast");
  EXPECT_TRUE(plain->IsBatchingDisabled());

  // Wrapping a placed child: the wrapper takes its place, transform and colour.
  Child* wrapped = PlaceAt(6);
  wrapped->SetBlendMode(3);
  auto* blur = new Render::Filter(Render::Filter::Type_Blur);
  blur->BlurX = blur->BlurY = 100;
  auto* filters = new Render::FilterSet(blur);
  blur->Release();
  wrapped->SetFilters(filters);
  filters->Release();
  Render::TreeNode* old = wrapped->PeekRenderNode();
  // The wrapper becomes the child's node, taking over its transform, blend mode and filters. The
  // inner node keeps a zero translation and no filter state.
  Render::TreeNode* wrapper = wrapped->WrapRenderNodeInContainer();
  ASSERT_NE(wrapper, nullptr);
  EXPECT_EQ(wrapped->PeekRenderNode(), wrapper);
  EXPECT_EQ(old->GetParent(), wrapper);
  EXPECT_EQ(int(wrapped->GetMatrix().M[0][3]), 6);
  EXPECT_EQ(static_cast<const Render::TreeNodeData*>(old->GetData())->GetMatrix2D().M[0][3], 0.0f);
  EXPECT_EQ(wrapped->GetBlendMode(), 3);
  ASSERT_NE(wrapped->GetFilters(), nullptr);
  EXPECT_EQ(wrapped->GetFilters()->GetFilterCount(), 1u) << "the filters move to the wrapper";
  EXPECT_EQ(static_cast<const Render::TreeNodeData*>(old->GetData())->GetStateValue(Render::State_Filters), 0u);
  EXPECT_EQ(Tree(), " 6");
  ASSERT_NO_FATAL_FAILURE(ExpectIndicesAgree());
  // Removed so that later tree text ignores it.
  list().RemoveByDepth(owner_, 6, DisplayObject::kAnyCharacter);

  // A scroll rectangle shifts the node and masks it with the rectangle.
  Child* scrolled = PlaceAt(3);
  Render::Matrix2x4 m;
  m.SetIdentity();
  scrolled->SetMatrix(m);
  // The rectangle is x1, y1, x2, y2: the node shifts by -10 and -20, the mask sits at 10, 20, and
  // the mask covers 110-10 by 70-20, that is 100 by 50.
  const double rect[4] = {10, 20, 110, 70};
  scrolled->SetScrollRect(rect);
  const auto* node = static_cast<const Render::TreeNodeData*>(scrolled->PeekRenderNode()->GetData());
  EXPECT_EQ(node->GetMatrix2D().M[0][3], -10.0f);
  EXPECT_EQ(node->GetMatrix2D().M[1][3], -20.0f);
  auto* mask = reinterpret_cast<Render::TreeNode*>(node->GetStateValue(Render::State_Mask));
  ASSERT_NE(mask, nullptr);
  const auto* maskData = static_cast<const Render::TreeNodeData*>(mask->GetData());
  EXPECT_EQ(maskData->GetMatrix2D().M[0][3], 10.0f);
  EXPECT_EQ(maskData->GetMatrix2D().M[1][3], 20.0f);
  // A mask draws what it covers: the rectangle is a filled shape, not an empty clipped group.
  ASSERT_EQ(maskData->Type, Render::TreeNodeData::Type_Shape);
  auto* filled = dynamic_cast<Render::MeshProvider*>(static_cast<const Render::TreeShape*>(maskData)->Shape);
  ASSERT_NE(filled, nullptr);
  Render::RectF covered;
  filled->GetIdentityBounds(&covered, 0);
  EXPECT_EQ(covered, (Render::RectF{0, 0, 100, 50}));
  EXPECT_EQ(scrolled->GetMatrix().M[0][3], 0.0f) << "the script sees the unshifted matrix";
  // Clearing the rectangle removes the shift from the node's matrix.
  scrolled->SetScrollRect(nullptr);
  EXPECT_EQ(static_cast<const Render::TreeNodeData*>(scrolled->PeekRenderNode()->GetData())->GetMatrix2D().M[0][3], 0.0f);

  // Masks: an ancestor is refused; a sibling's node leaves the container for the mask slot.
  auto* inner = new DisplayObjContainer(def_, root_, nullptr, 2);
  PlaceData rec;
  rec.Depth = 5;
  list().PlaceDisplayObject(owner_, rec, inner, 0);
  Child* leaf = Make();
  inner->GetDisplayList().PlaceDisplayObject(inner, rec, leaf, 0);
  // The owner is an ancestor of leaf, and a child cannot mask itself, so both calls are refused.
  leaf->SetMask(owner_, false);
  EXPECT_EQ(leaf->GetMask(), nullptr);
  leaf->SetMask(leaf, false);
  EXPECT_EQ(leaf->GetMask(), nullptr);
  Child* sibling = PlaceAt(4);
  const std::string before = Tree();
  // The sibling's node leaves the owner's container for inner's mask state, taking the count from
  // three to two.
  inner->SetMask(sibling, false);
  EXPECT_EQ(inner->GetMask(), sibling);
  EXPECT_TRUE(sibling->IsUsedAsMask());
  const Render::TreeContainer* c = Render::TreeContainer::Of(owner_->GetRenderNode());
  ASSERT_EQ(c->Children.GetCount(), 2u) << "the mask left the container";
  const auto* innerData = static_cast<const Render::TreeNodeData*>(inner->PeekRenderNode()->GetData());
  EXPECT_EQ(reinterpret_cast<Render::TreeNode*>(innerData->GetStateValue(Render::State_Mask)), sibling->PeekRenderNode());
  // A mask that takes a mask of its own stops being one: no chain, so no cycle, of masks.
  sibling->SetMask(inner, false);
  EXPECT_EQ(sibling->GetMask(), inner);
  EXPECT_EQ(inner->GetMask(), nullptr);
  EXPECT_FALSE(sibling->IsUsedAsMask());
  // With both masks cleared, both nodes go back to the container in depth order.
  sibling->SetMask(nullptr, false);
  EXPECT_FALSE(inner->IsUsedAsMask());
  EXPECT_EQ(Tree(), before) << "both back in their places";
  ASSERT_NO_FATAL_FAILURE(ExpectIndicesAgree());
  inner->Release();
}

// ---------------------------------------------------------------------------------------------
// Interactive objects

TEST_F(DisplayListTest, FocusGroupsAndDrags) {
  // The child takes the owner's mask on its first query and caches it.
  owner_->SetFocusGroupMask(0x0004);
  Child* c = PlaceAt(1);
  EXPECT_EQ(c->GetFocusGroupMask(), 0x0004);
  // Changed through the base class after the child's first query, so the child keeps 0x0004.
  owner_->InteractiveObject::SetFocusGroupMask(0x0100);
  EXPECT_EQ(c->GetFocusGroupMask(), 0x0004) << "cached on the first query";
  // With the cached mask 0x0004, controller 0 is refused focus.
  EXPECT_FALSE(c->IsFocusAllowed(movie_, 0));
  EXPECT_TRUE(c->IsFocusRectOn()) << "nobody decided: on";
  c->SetInteractiveFlags(InteractiveObject::IFlag_FocusRectSet, true);
  EXPECT_FALSE(c->IsFocusRectOn());

  MovieImpl::DragState drag;
  drag.Object = c;
  drag.Bound = true;
  // The mouse at -50, 4000 is clamped into the bound 0..2000 by 0..1000, to 0, 1000; the matrix
  // scaled by 0.05 reads 0 and 50.
  drag.BoundRect = Render::RectF{0, 0, 2000, 1000};
  movie_->SetDragState(0, drag);
  movie_->SetMousePosition(0, -50, 4000);
  c->DoDrag(0);
  EXPECT_EQ(c->GetMatrix().M[0][3] * 0.05f, 0.0f);
  EXPECT_EQ(c->GetMatrix().M[1][3] * 0.05f, 50.0f);
  // A drag takes the child out of timeline control.
  EXPECT_FALSE(c->IsTimelineControlled());
  // A drag of another object leaves it.
  drag.Object = owner_;
  movie_->SetDragState(0, drag);
  movie_->SetMousePosition(0, 500, 500);
  c->DoDrag(0);
  EXPECT_EQ(c->GetMatrix().M[0][3], 0.0f);
  // Removal drops the object's drags.
  drag.Object = c;
  movie_->SetDragState(0, drag);
  // Removing c from the list drops the drag state naming it.
  list().RemoveByDepth(owner_, 1, DisplayObject::kAnyCharacter);
  EXPECT_FALSE(movie_->GetDragState(0, &drag));
}

// ---------------------------------------------------------------------------------------------
// Advance lists

class Listed : public Child {
 public:
  using Child::Child;
  // The answer decides the ordered list: nonzero answers go back unchanged, and 0 gives 0 whether
  // linked or not; -1 is the withdrawal used below.
  int QueryOrderedAdvance(bool linked) override { return answer != 0 ? answer : (linked ? 0 : 0); }
  // Counts frames so tests can see which objects were walked.
  void AdvanceFrame(bool, float) override { ++advances; }
  int answer = 1;
  int advances = 0;
};

TEST_F(DisplayListTest, AdvanceLists) {
  // The first walk builds the ordered list that Init asked for.
  movie_->Advance(0.001f, 0, false);
  std::vector<Listed*> objects;
  for (int i = 0; i < 3; ++i) {
    objects.push_back(new Listed(root_));
    // Each object links at the head, so the last one made leads.
    objects.back()->LinkIntoAdvanceList();
  }
  // Linked at the head: 2, 1, 0, then whatever the movie had.
  EXPECT_EQ(movie_->GetPlaylist(), objects[2]);
  // Puts each object into the ordered list, which keeps the order of the advance list.
  for (Listed* o : objects) o->UpdateOrderedAdvance();
  EXPECT_EQ(movie_->GetOptimizedPlaylist(), objects[2]);
  EXPECT_EQ(objects[2]->GetOrderedNext(), objects[1]) << "the ordered list keeps the advance order";
  // Unlinking the head makes its successor the head.
  objects[2]->UnlinkFromAdvanceLists();
  EXPECT_EQ(movie_->GetPlaylist(), objects[1]);
  EXPECT_EQ(movie_->GetOptimizedPlaylist(), objects[1]);
  EXPECT_FALSE(objects[2]->IsInAdvanceList());
  // Removed or unloaded objects never link.
  auto* removed = new Listed(root_);
  // A negative depth marks a removed object, which is not linked.
  removed->SetDepth(-2);
  removed->LinkIntoAdvanceList();
  auto* unloaded = new Listed(root_);
  unloaded->SetFlags(DisplayObject::Flag_Unloaded, true);
  unloaded->LinkIntoAdvanceList();
  EXPECT_FALSE(removed->IsInAdvanceList());
  EXPECT_FALSE(unloaded->IsInAdvanceList());
  // A withdrawal marks; the next ordered walk unlinks.
  objects[1]->answer = -1;
  // Marks object 1 for withdrawal; it stays listed until the next ordered walk.
  objects[1]->UpdateOrderedAdvance();
  EXPECT_TRUE(objects[1]->IsInCurrentOrderedList());
  // That walk unlinks object 1 without advancing it and advances object 0 once.
  movie_->Advance(0.2f, 0, false);
  EXPECT_FALSE(objects[1]->IsInCurrentOrderedList());
  EXPECT_EQ(objects[1]->advances, 0);
  EXPECT_EQ(objects[0]->advances, 1);
  // A phase flip: an object of the old phase is not in the new list until linked again.
  objects[0]->answer = 0;
  // Object 0 now answers 0, and the rebuild flips the phase, so it drops out of the current list
  // but is still advanced.
  movie_->RequestAdvanceListRebuild();
  movie_->Advance(0.2f, 0, false);
  EXPECT_FALSE(objects[0]->IsInCurrentOrderedList());
  EXPECT_EQ(objects[0]->advances, 2) << "the rebuild walk still advances every listed object";
  // Unlinking clears the ordered flag.
  objects[0]->UnlinkFromOrderedList();
  EXPECT_FALSE(objects[0]->GetInteractiveFlags() & InteractiveObject::IFlag_Ordered);
  for (Listed* o : objects) o->Release();
  removed->Release();
  unloaded->Release();
}

}  // namespace display_list_test
}  // namespace Calyxa::Orl
