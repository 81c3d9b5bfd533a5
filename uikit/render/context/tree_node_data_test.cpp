/*
 * Exercises render node data through a context that has one root node and a display handle. Each
 * test edits nodes through the TreeNode, TreeContainer and TreeShape operations. It then calls
 * Publish, which captures the context and delivers the capture to the handle. Pending change bits
 * are checked before publishing, and the recorded notifications, displayed data and destroyed
 * nodes after it. The cases cover copies with a new matrix, child list forms, the 3D-below mark,
 * bounds and filter widening, masks, clones into another context, property copies, node
 * information, shape providers, deep trees and the context's node factories.
 */
#include "uikit/render/context/tree_node_data.h"

#include "uikit/kernel/test_support.h"
#include "uikit/render/context/filter_set.h"
#include "uikit/render/context/node_states.h"
#include "uikit/render/context/test_tree.h"
#include "uikit/render/context/tree_shape.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <vector>

namespace Calyxa::Render {
namespace {

using Testing::NewNode;
using Testing::NodeDataOf;

class TreeNodeDataTest : public Calyxa::Testing::KitTest {
 protected:
  void SetUp() override {
    // The root is made as an entry of the context and shown through a display handle, so captures
    // have somewhere to be delivered.
    KitTest::SetUp();
    context = Context::Create(GlobalHeap);
    root = context->CreateEntry(new (GlobalHeap) TreeRoot());
    handle = context->CreateDisplayHandle(root);
  }
  void TearDown() override {
    // Released in the reverse order of creation: handle, root, context.
    handle->Release();
    root->Release();
    context->Release();
    KitTest::TearDown();
  }
  void Publish() {
    // The capture comes first. The recorder is cleared before delivery, so BitsOf and destroyed
    // report only this capture, and its capture holds are cleared afterwards.
    ASSERT_TRUE(context->Capture());
    notify.Clear();
    ASSERT_TRUE(Context::NextCapture(handle, &notify));
    notify.ClearCaptureHolds();
  }
  TreeNode* Child(TreeNode* parent) {
    TreeNode* n = NewNode(context);
    EXPECT_TRUE(TreeContainer::Add(parent, n));
    // The creation reference is dropped right after Add, so the parent is the child's only holder
    // and removing it destroys it at the next Publish.
    n->Release();  // the parent holds it
    return n;
  }
  // A leaf whose content covers `bounds` in its own space.
  TreeNode* Leaf(TreeNode* parent, const RectF& bounds) {
    auto* data = new (GlobalHeap) TreeShape();
    // Both rectangles are the content rectangle because the leaf keeps an identity placement.
    data->Bounds = data->ParentBounds = bounds;
    TreeNode* n = context->CreateEntry(data);
    EXPECT_TRUE(TreeContainer::Add(parent, n));
    n->Release();
    return n;
  }
  // A plain downcast for reading the children of a root or container.
  static const TreeContainer* Container(const EntryData* d) { return static_cast<const TreeContainer*>(d); }

  Context* context = nullptr;
  TreeNode* root = nullptr;
  DisplayHandle* handle = nullptr;
  Testing::RecordingNotify notify;
};

TEST_F(TreeNodeDataTest, ACopyWithAnotherMatrixKeepsEverythingElse) {
  auto* source = new (GlobalHeap) TreeShape();
  // The source is 3D with an extra flag, so the test can show that only Flag_3D follows the new
  // matrix.
  source->Flags = uint16_t(source->Flags | TreeNodeData::Flag_3D | TreeNodeData::Flag_HasFilters);
  for (int r = 0; r < 3; ++r)
    for (int k = 0; k < 4; ++k) source->Placement.M[r][k] = float(r * 4 + k + 1);
  source->Cx.M[Cxform::Mult][0] = 0.5f;
  source->Bounds = RectF{1, 2, 3, 4};
  source->ParentBounds = RectF{5, 6, 7, 8};
  source->Value = 0.25f;
  ASSERT_TRUE(source->States.Set(State_BlendMode, 3));

  Matrix2x4 m2;
  m2.SetIdentity();
  // The 2D matrix translates x by 40 and scales y by 2; the 3D one only moves z by 7.
  m2.M[0][3] = 40, m2.M[1][1] = 2;
  Matrix3x4 m3;
  m3.SetIdentity();
  m3.M[2][3] = 7;
  for (bool threeD : {false, true}) {
    auto* copy = new (GlobalHeap) TreeShape();
    if (threeD) {
      source->CopyWithMatrix(copy, m3);
    } else {
      source->CopyWithMatrix(copy, m2);
    }
    EXPECT_EQ(copy->Is3D(), threeD);
    EXPECT_TRUE(copy->Flags & TreeNodeData::Flag_HasFilters);
    const Matrix2x4 placed = copy->GetMatrix2D();
    // The 3D copy takes m3, whose first rows are the identity, giving 0 and 1; the 2D copy gives
    // 40 and 2.
    EXPECT_EQ(placed.M[0][3], threeD ? 0.0f : 40.0f);
    EXPECT_EQ(placed.M[1][1], threeD ? 1.0f : 2.0f);
    // The 2D copy's third row is the identity row left by SetIdentity, not the source's row of 9,
    // 10, 11, 12.
    EXPECT_EQ(copy->Placement.M[2][3], threeD ? 7.0f : 0.0f);
    EXPECT_EQ(copy->Placement.M[2][2], 1.0f);
    EXPECT_EQ(copy->Cx.M[Cxform::Mult][0], 0.5f);
    EXPECT_EQ(copy->Bounds, source->Bounds);
    EXPECT_EQ(copy->ParentBounds, source->ParentBounds);
    EXPECT_EQ(copy->Value, 0.25f);
    // Value and the states come along through CopyTo and the shape's own copy.
    EXPECT_EQ(copy->GetStateValue(State_BlendMode), 3u);
    delete copy;
  }
  delete source;
}

TEST_F(TreeNodeDataTest, ChildListsGrowIntoArraysAndBack) {
  TreeNode* a = Child(root);
  TreeNode* b = Child(root);
  // Two children still fit the two-word form without an array.
  EXPECT_FALSE(TreeContainer::Of(root)->Children.HoldsArray());
  TreeNode* c = NewNode(context);
  // Inserting at index 1 gives the order a, c, b and moves the list into an array.
  ASSERT_TRUE(TreeContainer::Insert(root, 1, c));
  c->Release();
  const NodeList& list = TreeContainer::Of(root)->Children;
  EXPECT_TRUE(list.HoldsArray());
  EXPECT_EQ(list.GetCount(), 3u);
  EXPECT_EQ(list.Get(1), c);
  EXPECT_EQ(c->GetParent(), root);
  // Only the parent holds c, since the test released its reference.
  EXPECT_EQ(c->GetRefCount(), 1u);
  Publish();
  // A root captured for the first time reports its creation together with the insert.
  EXPECT_EQ(notify.BitsOf(root), Change_Created | Change_ChildInserted);
  ASSERT_TRUE(TreeContainer::Remove(root, 0, 1));
  // After the first removal the list is c, b, so index 1 is b and c is left alone.
  ASSERT_TRUE(TreeContainer::Remove(root, 1, 1));
  EXPECT_EQ(root->GetPendingChanges(), uint32_t(Change_ChildRemoved));
  EXPECT_FALSE(TreeContainer::Of(root)->Children.HoldsArray()) << "one child left: two-word form";
  EXPECT_EQ(TreeContainer::Of(root)->Children.Get(0), c);
  Publish();
  // a and b were held only by the root, so both are destroyed at this capture.
  ASSERT_EQ(notify.destroyed.size(), 2u) << "removed children without other holders go";
  (void)a, (void)b;
  // Each rejected insert leaves the tree as it was: a cycle, a node under itself, and an index
  // beyond the one child.
  EXPECT_FALSE(TreeContainer::Insert(c, 0, root)) << "a node under its own child";
  EXPECT_FALSE(TreeContainer::Insert(root, 0, root));
  EXPECT_FALSE(TreeContainer::Insert(root, 5, c)) << "past the end";
}

TEST_F(TreeNodeDataTest, ACopySharesTheChildArrayUntilItsFirstInsert) {
  // Three children, so the list already holds an array.
  for (int i = 0; i < 3; ++i) Child(root);
  Publish();
  // A change that is not to the list: the copy shares the array.
  ASSERT_TRUE(Testing::SetValue(root, 5));
  const auto* copy = Container(root->GetData());
  ASSERT_NE(copy, Container(root->GetDisplayData()));
  // Capacity 0 in the copy means it owns no array and reads the displayed data's array.
  EXPECT_EQ(copy->Children.GetCapacity(), 0u);
  EXPECT_EQ(copy->Children.Get(2), Container(root->GetDisplayData())->Children.Get(2));
  // The first insert gives the copy its own array; the displayed data keeps its three children
  // until the next capture.
  TreeNode* added = Child(root);
  EXPECT_EQ(Container(root->GetData())->Children.GetCount(), 4u);
  EXPECT_EQ(Container(root->GetDisplayData())->Children.GetCount(), 3u) << "the displayed version is unchanged";
  EXPECT_NE(Container(root->GetDisplayData())->Children.Get(2), added);
  Publish();
  EXPECT_EQ(Container(root->GetDisplayData())->Children.Get(3), added);
}

TEST_F(TreeNodeDataTest, SettingTheSameValueAgainRecordsNothing) {
  TreeNode* n = Child(root);
  Viewport vp;
  vp.BufferWidth = 640;
  const std::vector<std::function<bool()>> setters = {
      [&] { return n->SetBlendMode(3); },
      [&] { return n->SetVisible(false); },
      [&] { return n->SetEdgeAAMode(8); },
      [&] { return TreeRoot::SetViewport(root, vp); },
  };
  for (size_t i = 0; i < setters.size(); ++i) {
    Publish();
    ASSERT_TRUE(setters[i]());
    // The viewport setter records on the root, so both nodes' pending bits are checked.
    EXPECT_NE(n->GetPendingChanges() | root->GetPendingChanges(), 0u) << i;
    Publish();
    ASSERT_TRUE(setters[i]());
    // After a capture the same value again is detected as no change and records no bits.
    EXPECT_EQ(n->GetPendingChanges() | root->GetPendingChanges(), 0u) << i;
  }
  EXPECT_EQ(NodeDataOf(n->GetData())->GetStateValue(State_BlendMode), 3u);
  ASSERT_TRUE(n->SetBlendMode(0));
  // Setting mode 0 removes the state instead of storing 0.
  EXPECT_EQ(n->GetState(State_BlendMode), nullptr) << "mode 0 removes the state";
}

// The mark lasts only while a 3D node is below: it goes when the last one turns 2D or leaves,
// and comes back with a 3D subtree inserted.
TEST_F(TreeNodeDataTest, TwoDAncestorsLoseTheirMarkWithTheirLast3DNode) {
  // Tree: root, a, b, and c and d under b; both leaves become 3D, so b, a and root carry the mark.
  TreeNode* a = Child(root);
  TreeNode* b = Child(a);
  TreeNode* c = Child(b);
  TreeNode* d = Child(b);
  Matrix3x4 m;
  m.SetIdentity();
  m.M[2][3] = 50;
  const auto marked = [](TreeNode* n) { return (NodeDataOf(n->GetData())->Flags & TreeNodeData::Flag_3DBelow) != 0; };
  ASSERT_TRUE(c->SetMatrix3D(m));
  ASSERT_TRUE(d->SetMatrix3D(m));
  Publish();
  ASSERT_TRUE(c->ClearMatrix());
  // Clearing c's matrix keeps the mark because d is still 3D.
  for (TreeNode* p : {b, a, root}) EXPECT_TRUE(marked(p)) << "d is still 3D";
  ASSERT_TRUE(d->ClearMatrix());
  for (TreeNode* p : {b, a, root}) EXPECT_FALSE(marked(p)) << "no 3D node is left";
  // Losing the mark records Change_3D on each ancestor.
  EXPECT_EQ(a->GetPendingChanges() & uint32_t(Change_3D), uint32_t(Change_3D));
  Publish();
  // A 3D node leaves with its container.
  ASSERT_TRUE(d->SetMatrix3D(m));
  // The extra reference keeps d alive while it is out of the tree; Remove(b, 1, 1) takes d, the
  // second child.
  d->AddRef();
  ASSERT_TRUE(TreeContainer::Remove(b, 1, 1));
  for (TreeNode* p : {b, a, root}) EXPECT_FALSE(marked(p)) << "the 3D node left";
  // And marks its new ancestors when it comes back elsewhere.
  ASSERT_TRUE(TreeContainer::Add(a, d));
  d->Release();
  // Re-inserted under a, d marks a and root; b has no 3D node left below it.
  for (TreeNode* p : {a, root}) EXPECT_TRUE(marked(p));
  EXPECT_FALSE(marked(b));
}

TEST_F(TreeNodeDataTest, A3DNodeMarksItsTwoDAncestors) {
  TreeNode* a = Child(root);
  TreeNode* b = Child(a);
  TreeNode* c = Child(b);
  Publish();
  Matrix3x4 m;
  m.SetIdentity();
  m.M[2][3] = 50;
  // Turning c 3D records Placement and 3D changes on c and on each 2D ancestor up to the root.
  ASSERT_TRUE(c->SetMatrix3D(m));
  EXPECT_TRUE(NodeDataOf(c->GetData())->Is3D());
  EXPECT_EQ(c->GetPendingChanges(), uint32_t(Change_Placement | Change_3D));
  for (TreeNode* p : {b, a, root}) {
    EXPECT_TRUE(NodeDataOf(p->GetData())->Flags & TreeNodeData::Flag_3DBelow);
    EXPECT_EQ(p->GetPendingChanges(), uint32_t(Change_Placement | Change_3D));
  }
  Publish();
  // A 3D ancestor ends the walk.
  ASSERT_TRUE(a->SetMatrix3D(m));
  TreeNode* d = Child(b);
  Publish();
  ASSERT_TRUE(d->SetMatrix3D(m));
  // Only b, the ancestor below 3D a, takes the mark and records the change; d's insert was
  // captured already.
  EXPECT_EQ(b->GetPendingChanges(), uint32_t(Change_Placement | Change_3D));
  EXPECT_EQ(a->GetPendingChanges(), 0u);
  EXPECT_EQ(root->GetPendingChanges(), 0u);
  ASSERT_TRUE(d->ClearMatrix());
  EXPECT_FALSE(NodeDataOf(d->GetData())->Is3D());
  // Turning back to 2D records the same pair of changes as turning 3D.
  EXPECT_EQ(d->GetPendingChanges(), uint32_t(Change_Placement | Change_3D));
}

TEST_F(TreeNodeDataTest, BoundsGoUpFromVisibleChildren) {
  TreeNode* group = Child(root);
  Leaf(group, RectF{0, 0, 100, 50});
  // The far leaf is hidden, so it must not count; the third leaf's empty content adds nothing.
  TreeNode* hidden = Leaf(group, RectF{-500, -500, -400, -400});
  Leaf(group, RectF{});  // empty content adds nothing
  ASSERT_TRUE(hidden->SetVisible(false));
  Matrix2x4 move{{{1, 0, 0, 20}, {0, 1, 0, 30}}};
  ASSERT_TRUE(group->SetMatrix2D(move));
  Publish();
  const TreeNodeData* g = NodeDataOf(group->GetDisplayData());
  EXPECT_EQ(g->Bounds, (RectF{0, 0, 100, 50}));
  // The move by (20, 30) maps (0, 0, 100, 50) to (20, 30, 120, 80) in the root's space.
  EXPECT_EQ(g->ParentBounds, (RectF{20, 30, 120, 80}));
  EXPECT_EQ(NodeDataOf(root->GetDisplayData())->Bounds, (RectF{20, 30, 120, 80})) << "and on up to the root";
  EXPECT_EQ(notify.BitsOf(group) & (Change_Bounds | Change_Placement), uint32_t(Change_Bounds | Change_Placement));
  // Showing the far child widens both.
  ASSERT_TRUE(hidden->SetVisible(true));
  Publish();
  // The union of (0, 0, 100, 50) and (-500, -500, -400, -400) is (-500, -500, 100, 50).
  EXPECT_EQ(NodeDataOf(group->GetDisplayData())->Bounds, (RectF{-500, -500, 100, 50}));
  // Nothing visible: zero bounds.
  TreeNode* empty = Child(root);
  Leaf(empty, RectF{});
  Publish();
  // A group whose only content is empty has zero bounds in both spaces.
  EXPECT_EQ(NodeDataOf(empty->GetDisplayData())->Bounds, RectF{});
  EXPECT_EQ(NodeDataOf(empty->GetDisplayData())->ParentBounds, RectF{});
}

TEST_F(TreeNodeDataTest, FiltersWidenTheBounds) {
  struct Case {
    int32_t type;
    float blurX, blurY, offsetX, offsetY, scaleX;
    RectF want;
  };
  // Content (0, 0, 100, 100), one pass: types 0-5 widen by blur + 20 (bevels twice), then by 10,
  // floor and ceiling; the offset of shadows and bevels widens the side it points to.
  const Case cases[] = {
      {Filter::Type_Blur, 40, 0, 0, 0, 0, {-70, -30, 170, 130}},
      {Filter::Type_DropShadow, 0, 0, 7.5f, -4, 0, {-30, -34, 138, 130}},
      {Filter::Type_Bevel, 20, 0, 3, 0, 0, {-90, -50, 196, 150}},
      {Filter::Type_DisplacementMap, 0, 0, 0, 0, -6, {0, 0, 160, 100}},
      {-1, 40, 40, 0, 0, 0, {0, 0, 100, 100}},
      {Filter::Type_ColorMatrix, 40, 40, 0, 0, 0, {0, 0, 100, 100}},
  };
  for (const Case& c : cases) {
    TreeNode* group = Child(root);
    Leaf(group, RectF{0, 0, 100, 100});
    auto* f = new Filter(c.type);
    f->BlurX = c.blurX;
    f->BlurY = c.blurY;
    f->OffsetX = c.offsetX;
    f->OffsetY = c.offsetY;
    f->ScaleX = c.scaleX;
    auto* set = new FilterSet(f);
    f->Release();
    ASSERT_TRUE(group->SetFilters(set));
    // Setting filters records the colour transform change together with the filter change.
    EXPECT_EQ(group->GetPendingChanges() & (Change_Filters | Change_Cxform), uint32_t(Change_Filters | Change_Cxform));
    const auto* held = StateObject<FilterSet>(NodeDataOf(group->GetData())->GetStateValue(State_Filters));
    // The node keeps a copy of the set, but the copy shares the same filter objects.
    EXPECT_NE(held, set) << "the node holds a render copy";
    EXPECT_EQ(held->GetFilter(0), set->GetFilter(0));
    set->Release();
    Publish();
    const TreeNodeData* g = NodeDataOf(group->GetDisplayData());
    EXPECT_EQ(g->Bounds, c.want) << c.type;
    const auto* unfiltered = StateObject<RectState>(g->GetStateValue(State_UnfilteredBounds));
    // A state for the unfiltered bounds exists only when the filters changed the bounds.
    if (c.want == RectF{0, 0, 100, 100}) {
      EXPECT_EQ(unfiltered, nullptr) << c.type;
    } else {
      ASSERT_NE(unfiltered, nullptr) << c.type;
      EXPECT_EQ(unfiltered->Rect, (RectF{0, 0, 100, 100}));
    }
    ASSERT_TRUE(group->SetFilters(nullptr));
    EXPECT_FALSE(NodeDataOf(group->GetData())->Flags & TreeNodeData::Flag_HasFilters);
    // Each case removes its group, so the next case's group is again the root's only child, at
    // index 0.
    ASSERT_TRUE(TreeContainer::Remove(root, 0, 1));
  }
}

TEST_F(TreeNodeDataTest, MasksPointBothWaysAndGoWithTheirNode) {
  TreeNode* masked = Child(root);
  TreeNode* mask = NewNode(context);
  // The mask becomes a child of the masked node and is held by both the test and its owner, which
  // gives a count of 2.
  ASSERT_TRUE(masked->SetMask(mask));
  EXPECT_EQ(mask->GetParent(), masked);
  EXPECT_EQ(mask->GetRefCount(), 2u);
  EXPECT_TRUE(NodeDataOf(mask->GetData())->Flags & TreeNodeData::Flag_IsMask);
  // The owner state holds the masked node's address, so each side can find the other.
  EXPECT_EQ(NodeDataOf(mask->GetData())->GetStateValue(State_MaskOwner), reinterpret_cast<uintptr_t>(masked));
  EXPECT_TRUE(NodeDataOf(masked->GetData())->Flags & TreeNodeData::Flag_HasMask);
  // Making the masked node the mask of its own mask is refused.
  EXPECT_FALSE(mask->SetMask(masked)) << "a loop";
  Publish();

  // Another mask takes its place: the first lets go of the node.
  TreeNode* second = NewNode(context);
  // The replaced mask loses its parent, its flag and its owner state, records only a mask-role
  // change, and drops back to the test's single reference.
  ASSERT_TRUE(masked->SetMask(second));
  EXPECT_EQ(mask->GetParent(), nullptr);
  EXPECT_FALSE(NodeDataOf(mask->GetData())->Flags & TreeNodeData::Flag_IsMask);
  EXPECT_EQ(mask->GetState(State_MaskOwner), nullptr);
  EXPECT_EQ(mask->GetPendingChanges(), uint32_t(Change_MaskRole));
  EXPECT_EQ(mask->GetRefCount(), 1u);
  mask->Release();
  second->Release();
  Publish();
  // With its last reference released, the old mask is destroyed at the next capture.
  EXPECT_EQ(notify.destroyed, std::vector<TreeNode*>{mask});
  // Removing the masked node destroys its mask with it.
  ASSERT_TRUE(TreeContainer::Remove(root, 0, 1));
  Publish();
  // The second mask had only its owner as holder, so it goes along with the masked node.
  EXPECT_EQ(notify.destroyed.size(), 2u) << "the masked node and its mask";
}

TEST_F(TreeNodeDataTest, CloneIntoAnotherContextCopiesTheSubtree) {
  TreeNode* top = Child(root);
  ASSERT_TRUE(top->SetBlendMode(4));
  ASSERT_TRUE(top->SetScissorRect(RectF{1, 2, 3, 4}));
  ASSERT_TRUE(Testing::SetValue(top, 9));
  // The mask carries id 77 so that its clone can be recognised in the other context.
  TreeNode* mask = NewNode(context, 0, 77);
  ASSERT_TRUE(top->SetMask(mask));
  mask->Release();
  TreeNode* inner = Child(top);
  // inner has a child of its own, so the clone has to copy more than one level.
  Child(inner);
  Child(top);

  Context* other = Context::Create(GlobalHeap);
  TreeNode* copy = top->CloneInto(other);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetContext(), other);
  const TreeNodeData* d = NodeDataOf(copy->GetData());
  // The value, the blend mode state and the scissor all carry over into the clone.
  EXPECT_EQ(Testing::ValueOf(d), 9);
  EXPECT_EQ(d->GetStateValue(State_BlendMode), 4u);
  EXPECT_EQ(copy->GetScissorRect(), (RectF{1, 2, 3, 4}));
  auto* maskCopy = reinterpret_cast<TreeNode*>(d->GetStateValue(State_Mask));
  ASSERT_NE(maskCopy, nullptr);
  // The mask is a new node in the other context, parented to the copy, and not the source's mask.
  EXPECT_NE(maskCopy, mask);
  EXPECT_EQ(maskCopy->GetContext(), other);
  EXPECT_EQ(Testing::IdOf(maskCopy->GetData()), 77);
  EXPECT_EQ(maskCopy->GetParent(), copy);
  const NodeList& kids = TreeContainer::Of(copy)->Children;
  ASSERT_EQ(kids.GetCount(), 2u);
  EXPECT_EQ(kids.Get(0)->GetParent(), copy);
  // Both children are copied, and inner's child comes along with it.
  EXPECT_EQ(TreeContainer::Of(kids.Get(0))->Children.GetCount(), 1u);
  copy->Release();
  other->Release();
}

TEST_F(TreeNodeDataTest, CopyPropertiesFromAnotherNode) {
  TreeNode* source = Child(root);
  TreeNode* target = Child(root);
  Matrix3x4 m;
  m.SetIdentity();
  m.M[0][3] = 12;
  m.M[2][3] = 3;
  // The source is 3D with x moved by 12 and z by 3, has a projection, blend mode 7 and a scissor,
  // and is hidden.
  ASSERT_TRUE(source->SetMatrix3D(m));
  Matrix4x4 projection;
  projection.SetIdentity();
  projection.M[3][2] = 0.5f;
  ASSERT_TRUE(source->SetProjectionMatrix(projection));
  ASSERT_TRUE(source->SetBlendMode(7));
  ASSERT_TRUE(source->SetScissorRect(RectF{0, 0, 8, 8}));
  ASSERT_TRUE(source->SetVisible(false));
  ASSERT_TRUE(target->SetBlendMode(2));
  Publish();
  // The target's blend mode 2 must give way to the source's 7.
  ASSERT_TRUE(target->CopyPropertiesFrom(source));
  const TreeNodeData* t = NodeDataOf(target->GetData());
  EXPECT_FALSE(t->IsVisible());
  EXPECT_TRUE(t->Is3D());
  EXPECT_EQ(t->Placement.M[0][3], 12);
  EXPECT_EQ(t->Placement.M[2][3], 3);
  EXPECT_EQ(StateObject<Matrix4x4State>(t->GetStateValue(State_ProjectionMatrix))->M.M[3][2], 0.5f);
  EXPECT_EQ(t->GetStateValue(State_BlendMode), 7u);
  EXPECT_EQ(target->GetScissorRect(), (RectF{0, 0, 8, 8}));
  // 0x3 is Change_Placement together with Change_Cxform.
  EXPECT_EQ(target->GetPendingChanges() & 0x3, 0x3u);
  // Copying from itself returns true through the early exit.
  EXPECT_TRUE(target->CopyPropertiesFrom(target));
}

TEST_F(TreeNodeDataTest, NodeInformationIsCopiedOnChange) {
  TreeNode* n = Child(root);
  // A node with no information reads 0 and an empty string.
  EXPECT_EQ(n->GetInfoFloat(), 0);
  EXPECT_STREQ(n->GetInfoString(), "");
  ASSERT_TRUE(n->SetInfoString("button"));
  // The byte accessor reads the low 8 bits, so 0x1FF gives 0xFF.
  ASSERT_TRUE(n->SetInfoInt(0x1FF));
  Publish();
  ASSERT_TRUE(n->SetInfoFloat(2.5f));
  // After a capture, setting the float records only Change_NodeInfo on a copy that keeps the
  // string and the int.
  EXPECT_EQ(n->GetPendingChanges(), uint32_t(Change_NodeInfo));
  EXPECT_STREQ(n->GetInfoString(), "button");
  EXPECT_EQ(n->GetInfoByte(), 0xFF);
  EXPECT_EQ(n->GetInfoFloat(), 2.5f);
  const auto* shown = StateObject<NodeInfo>(NodeDataOf(n->GetDisplayData())->GetStateValue(State_NodeInfo));
  // The displayed information keeps the flags and float it had at capture time.
  EXPECT_EQ(shown->Flags, uint32_t(NodeInfo::Has_String | NodeInfo::Has_Int)) << "the displayed one is untouched";
  EXPECT_EQ(shown->Float, 0);
}

TEST_F(TreeNodeDataTest, ShapesHoldTheirProviderThroughEveryVersion) {
  struct Provider : RefCountBase {};
  auto* first = new Provider();
  auto* second = new Provider();
  TreeNode* shape = context->CreateEntry(new (GlobalHeap) TreeShape());
  ASSERT_TRUE(TreeContainer::Add(root, shape));
  shape->Release();
  // The shape takes a reference to the provider; the test keeps its own.
  ASSERT_TRUE(TreeShape::SetShape(shape, first));
  // SetShape refuses nodes whose data is not a shape.
  EXPECT_FALSE(TreeShape::SetShape(root, first)) << "not a shape";
  Publish();
  ASSERT_TRUE(TreeShape::SetShape(shape, second));
  EXPECT_EQ(shape->GetPendingChanges(), uint32_t(Change_Content));
  // The displayed version still holds the first provider after the pending one switched to the
  // second.
  EXPECT_EQ(first->GetRefCount(), 2) << "the displayed version still holds it";
  Publish();
  Publish();
  Publish();
  // After later captures only the test's reference to the first provider remains.
  EXPECT_EQ(first->GetRefCount(), 1);
  ASSERT_TRUE(TreeContainer::Remove(root, 0, 1));
  for (int i = 0; i < 3; ++i) Publish();
  // Removing the shape and capturing drops every version's hold on the second provider.
  EXPECT_EQ(second->GetRefCount(), 1);
  first->Release();
  second->Release();
}

// A drawable image draws a movie's sprite through a copy of its subtree: a container with a
// shape or a text among its children must copy whole, each leaf sharing what it draws.
TEST_F(TreeNodeDataTest, ShapesAndTextsCloneWithWhatTheyDraw) {
  struct Drawn : RefCountBase {};
  auto* provider = new Drawn();
  auto* layout = new Drawn();
  TreeNode* top = Child(root);
  TreeNode* shape = context->CreateEntry(new (GlobalHeap) TreeShape());
  auto* textData = new (GlobalHeap) TreeText();
  // The text data takes over the layout reference, so the test adds one of its own.
  textData->Layout = layout;
  layout->AddRef();
  TreeNode* text = context->CreateEntry(textData);
  ASSERT_TRUE(shape && text);
  ASSERT_TRUE(TreeShape::SetShape(shape, provider));
  // The value is written straight into the writable data that Change_Content obtains.
  static_cast<TreeShape*>(shape->GetWritableData(Change_Content))->Value = 0.25f;
  Matrix2x4 moved;
  moved.SetIdentity();
  moved.M[0][3] = 40;
  ASSERT_TRUE(text->SetMatrix2D(moved));
  ASSERT_TRUE(TreeContainer::Add(top, shape) && TreeContainer::Add(top, text));
  shape->Release();
  text->Release();
  Publish();

  Context* other = Context::Create(GlobalHeap);
  TreeNode* copy = top->CloneInto(other);
  ASSERT_NE(copy, nullptr);
  const NodeList& kids = TreeContainer::Of(copy)->Children;
  ASSERT_EQ(kids.GetCount(), 2u);
  const auto* shapeCopy = static_cast<const TreeShape*>(kids.Get(0)->GetData());
  const auto* textCopy = static_cast<const TreeText*>(kids.Get(1)->GetData());
  EXPECT_EQ(shapeCopy->Type, TreeNodeData::Type_Shape);
  // Each copied leaf shares what it draws, the same provider and the same layout, rather than
  // copying it.
  EXPECT_EQ(shapeCopy->Shape, provider);
  EXPECT_EQ(shapeCopy->Value, 0.25f);
  EXPECT_EQ(textCopy->Type, TreeNodeData::Type_Text);
  EXPECT_EQ(textCopy->Layout, layout);
  EXPECT_EQ(textCopy->GetMatrix2D().M[0][3], 40);
  EXPECT_EQ(kids.Get(1)->GetContext(), other);
  // The counts are taken before releasing, so the test can check that the copy held exactly one
  // reference to each.
  const int32_t providerHeld = provider->GetRefCount(), layoutHeld = layout->GetRefCount();
  copy->Release();
  other->Release();
  EXPECT_EQ(provider->GetRefCount(), providerHeld - 1);
  EXPECT_EQ(layout->GetRefCount(), layoutHeld - 1);
  provider->Release();
  layout->Release();
}

TEST_F(TreeNodeDataTest, DeepTreesNeitherRecurseNorCrawl) {
  const auto start = std::chrono::steady_clock::now();
  TreeNode* top = Child(root);
  TreeNode* n = top;
  // A chain of 50000 nodes below top, each with one child.
  for (int i = 0; i < 50000; ++i) n = Child(n);
  Publish();
  TreeNode* deepest = n;
  // A change at the deepest node is captured through the whole chain.
  ASSERT_TRUE(Testing::SetValue(deepest, 1));
  Publish();
  Context* other = Context::Create(GlobalHeap);
  TreeNode* copy = top->CloneInto(other);
  ASSERT_NE(copy, nullptr);
  copy->Release();
  other->Release();
  ASSERT_TRUE(TreeContainer::Remove(root, 0, 1));
  Publish();
  // Removing top destroys it and every node of the chain below it: 50000 + 1.
  EXPECT_EQ(notify.destroyed.size(), 50001u);
  // The whole test, including the clone, has to finish within 20 seconds.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

TEST_F(TreeNodeDataTest, TheContextMakesContainerAndShapeNodes) {
  TreeNode* container = context->CreateContainerNode();
  TreeNode* shape = context->CreateShapeNode();
  ASSERT_NE(container, nullptr);
  ASSERT_NE(shape, nullptr);
  EXPECT_EQ(static_cast<const TreeNodeData*>(container->GetData())->Type, TreeNodeData::Type_Container);
  const auto* shapeData = static_cast<const TreeShape*>(shape->GetData());
  EXPECT_EQ(shapeData->Type, TreeNodeData::Type_Shape);
  // A new shape node has no provider and a value of 0.
  EXPECT_EQ(shapeData->Shape, nullptr);
  EXPECT_EQ(shapeData->Value, 0.0f);
  EXPECT_EQ(GetChildCount(container), 0u);
  // Shape data has no child list, so the count is 0.
  EXPECT_EQ(GetChildCount(shape), 0u) << "no container";
  // Appending goes after the last child; the third child moves the list into a shared array.
  TreeNode* kids[3];
  for (TreeNode*& kid : kids) {
    kid = NewNode(context);
    // Each append goes after the last child, so kids keep their order in the list.
    ASSERT_TRUE(AppendChildNode(container, kid));
  }
  EXPECT_EQ(GetChildCount(container), 3u);
  EXPECT_TRUE(TreeContainer::Of(container)->Children.HoldsArray());
  EXPECT_EQ(TreeContainer::Of(container)->Children.Get(2), kids[2]);
  // Appending to a shape node fails.
  EXPECT_FALSE(AppendChildNode(shape, kids[0]));
  // The container keeps its children; only the test's references are released.
  for (TreeNode* kid : kids) kid->Release();
  shape->Release();
  container->Release();
}

}  // namespace
}  // namespace Calyxa::Render
