// Render items reaching the HAL: the handlers' scope answers, the owner lists they make and
// what those queue, on a recording back end.

#include "uikit/render/context/owner_list.h"

#include "uikit/kernel/test_support.h"
#include "uikit/render/context/node_states.h"
#include "uikit/render/context/render_item.h"
#include "uikit/render/context/tree_cache.h"
#include "uikit/render/hal/queue_items.h"
#include "uikit/render/hal/test_recording_hal.h"
#include "uikit/render/mesh/fill_manager.h"
#include "uikit/render/mesh/mesh.h"
#include "uikit/render/mesh/primitive.h"
#include "uikit/render/mesh/primitive_fill.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace Calyxa::Render {
namespace {

using H = RenderItemHandler;

class MaskLoggingHal : public Testing::RecordingHal {
 public:
  void EndMaskSubmit() override { Log("EndMaskSubmit"); }
  void PopMask() override { Log("PopMask"); }
};

// A leaf whose complex mesh the test picks.
class MeshLeaf : public TreeCacheMeshNode {
 public:
  MeshLeaf() : TreeCacheMeshNode(nullptr, Flag_Visible, &H::ComplexShape, 0) {}
  ComplexMesh* GetComplexMesh() const override { return mesh; }
  ComplexMesh* mesh = nullptr;
};

// A leaf of a simple shape: the test picks its mesh and fill.
class SimpleLeaf : public TreeCacheMeshNode {
 public:
  SimpleLeaf() : TreeCacheMeshNode(nullptr, Flag_Visible, &H::Shape, 0) {}
  Mesh* GetItemMesh(HAL*, float value) override {
    lastValue = value;
    return mesh;
  }
  PrimitiveFill* GetItemFill() const override { return fill; }
  Mesh* mesh = nullptr;
  PrimitiveFill* fill = nullptr;
  float lastValue = -1;
};

class OwnerListTest : public Calyxa::Testing::KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    hal = new MaskLoggingHal();
    HalInitParams params;
    ASSERT_TRUE(hal->InitHAL(params));
    ASSERT_TRUE(hal->BeginFrame());
    Matrix2x4 m;
    m.SetIdentity();
    Viewport v;
    v.BufferWidth = v.Width = 64, v.BufferHeight = v.Height = 64;
    hal->BeginDisplay(0, v, false, m);
    hal->log.clear();
  }
  void TearDown() override {
    hal->EndDisplay();
    hal->EndFrame();
    hal->ShutdownHAL();
    hal->Release();
    KitTest::TearDown();
  }
  // Emits the linked items from `first` and draws what they queued.
  std::vector<std::string> EmitChain(RenderItem* first) {
    hal->log.clear();
    for (RenderItem* i = first; i; i = i->Next) i->Handler->Emit(hal, i);
    hal->FinishQueue();
    return hal->log;
  }
  static void Link(std::initializer_list<RenderItem*> items) {
    RenderItem* prev = nullptr;
    for (RenderItem* i : items) {
      if (prev) prev->Next = i;
      prev = i;
    }
    if (prev) prev->Next = nullptr;
  }

  MaskLoggingHal* hal = nullptr;
};

TEST(RenderItemHandlerTest, ScopeAnswersFollowTheItemAfterTheScopesTop) {
  RenderItem maskEnd1, maskEnd2, blendEnd, filterEnd, shape;
  maskEnd1.Set(&H::MaskEnd, 1);
  maskEnd2.Set(&H::MaskEnd, 2);
  blendEnd.Set(&H::BlendEnd, 20);
  filterEnd.Set(&H::FilterEnd, 0);
  shape.Set(&H::ComplexShape, 0);
  struct Case {
    const H* top;
    const RenderItem* next;
    int scope;
  };
  const Case cases[] = {
      {&H::MaskBegin, &maskEnd1, H::Scope_NewTop}, {&H::MaskEnd, &maskEnd2, H::Scope_Closes},
      {&H::MaskBegin, &shape, H::Scope_Inside},    {&H::BlendBegin, &blendEnd, H::Scope_Closes},
      {&H::BlendBegin, &filterEnd, H::Scope_Inside}, {&H::BlendBeginLayer, &blendEnd, H::Scope_Closes},
      {&H::BlendEnd, &blendEnd, H::Scope_Inside},  {&H::FilterBegin, &filterEnd, H::Scope_Closes},
      {&H::ComplexShape, &shape, H::Scope_Inside},
  };
  for (const Case& c : cases) EXPECT_EQ(c.top->CheckScope(c.next), c.scope) << c.top->GetId() << " then " << c.next->GetHandlerId();
}

TEST_F(OwnerListTest, RunsOfEqualMeshesAreOneDrawEach) {
  Matrix2x4 m;
  m.SetIdentity();
  ComplexMesh* a = ComplexMesh::Create(nullptr, nullptr, m, 0, 0, 0);
  ComplexMesh* b = ComplexMesh::Create(nullptr, nullptr, m, 0, 0, 0);
  std::vector<std::unique_ptr<MeshLeaf>> leaves;
  for (ComplexMesh* mesh : {a, a, b, a}) {
    leaves.push_back(std::make_unique<MeshLeaf>());
    leaves.back()->mesh = mesh;
    TransformState state;
    leaves.back()->UpdateMatrixHandle(state, hal->GetMatrixPool(), Pass_2DValid);
  }
  auto* list = new ComplexShapeOwnerList();
  for (uint32_t i = 0; i < 4; ++i) ASSERT_TRUE(leaves[i]->GetItem()->SetOwner(hal, list, i));
  list->Release();
  ASSERT_EQ(list->GetPairCount(), 4u);
  EXPECT_EQ(a->GetRefCount(), 4);  // the test's and three pairs'

  hal->log.clear();
  H::ComplexShape.Emit(hal, leaves[0]->GetItem());
  hal->FinishQueue();
  // Each draw names the pairs up to the run's end and the run's first pair.
  EXPECT_EQ(hal->Entries("DrawProcessedComplexMeshes"),
            (std::vector<std::string>{"DrawProcessedComplexMeshes(2,0)", "DrawProcessedComplexMeshes(3,2)", "DrawProcessedComplexMeshes(4,3)"}));

  // A node that changes its mesh is followed at the next emit: B, B, B, A is two runs.
  leaves[0]->mesh = b;
  leaves[1]->mesh = b;
  hal->log.clear();
  H::ComplexShape.Emit(hal, leaves[0]->GetItem());
  hal->FinishQueue();
  EXPECT_EQ(hal->Entries("DrawProcessedComplexMeshes"),
            (std::vector<std::string>{"DrawProcessedComplexMeshes(3,0)", "DrawProcessedComplexMeshes(4,3)"}));

  // An item leaving the list takes its pair; the others keep their places.
  leaves.erase(leaves.begin() + 1);
  ASSERT_EQ(list->GetPairCount(), 3u);
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(leaves[i]->GetItem()->Index, i);
  leaves.clear();
  EXPECT_EQ(a->GetRefCount(), 1);
  EXPECT_EQ(b->GetRefCount(), 1);
  a->Release();
  b->Release();
}

TEST_F(OwnerListTest, SimpleShapeItemsShareAPrimitiveThatFollowsTheirNodes) {
  Matrix2x4 m;
  m.SetIdentity();
  FillManager* fills = new FillManager(GlobalHeap);
  PrimitiveFill* fill = fills->MakeFill(FillData::ForColor(0xFFFF0000u), nullptr, nullptr, 0);
  Mesh* a = Mesh::Create(nullptr, m, 0, 0, 0);
  Mesh* b = Mesh::Create(nullptr, m, 0, 0, 0);
  // On the kit's heap, where the lists go too.
  auto firstLeaf = std::make_unique<SimpleLeaf>(), secondLeaf = std::make_unique<SimpleLeaf>();
  SimpleLeaf& first = *firstLeaf;
  SimpleLeaf& second = *secondLeaf;
  for (SimpleLeaf* leaf : {&first, &second}) {
    leaf->mesh = a;
    leaf->fill = fill;
    leaf->GetItem()->Set(&H::Shape, reinterpret_cast<uintptr_t>(static_cast<RefCountBase*>(a)));
    TransformState state;
    leaf->UpdateMatrixHandle(state, hal->GetMatrixPool(), Pass_2DValid);
  }
  // The first item makes the list with its node's fill; the second joins it.
  ASSERT_TRUE(H::Shape.PrepareOwnerList(hal, first.GetItem(), nullptr));
  auto* list = dynamic_cast<ShapeOwnerList*>(first.GetItem()->Owner);
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(second.GetItem()->SetOwner(hal, list, 1));
  Primitive* primitive = list->GetPrimitive();
  EXPECT_EQ(primitive->GetFill(), fill);
  ASSERT_EQ(primitive->GetEntryCount(), 2u);
  EXPECT_EQ(primitive->GetMesh(0), a);
  EXPECT_EQ(primitive->GetMesh(1), a);
  EXPECT_EQ(primitive->GetEntry(1).Matrix, second.GetMatrixHandle());
  EXPECT_EQ(a->GetRefCount(), 5);  // the test's, two items' and two entries'

  // A node whose mesh changed tells the list: only its entry takes the new mesh.
  second.mesh = b;
  list->UpdateItem(hal, second.GetItem(), 0.5f);
  EXPECT_EQ(second.lastValue, 0.5f);
  EXPECT_EQ(primitive->GetMesh(0), a);
  EXPECT_EQ(primitive->GetMesh(1), b);
  // An item of another list is ignored.
  SimpleLeaf stranger;
  stranger.mesh = a;
  list->UpdateItem(hal, stranger.GetItem(), 0);
  EXPECT_EQ(primitive->GetMesh(1), b);
  // The batches read every entry's mesh: a node without one gets no entry, and a node that
  // loses its mesh keeps the entry's until it leaves.
  SimpleLeaf empty;
  empty.fill = fill;
  empty.GetItem()->Set(&H::Shape, 0);
  EXPECT_FALSE(empty.GetItem()->SetOwner(hal, list, 2));
  EXPECT_EQ(primitive->GetEntryCount(), 2u);
  second.mesh = nullptr;
  list->UpdateItem(hal, second.GetItem(), 0);
  EXPECT_EQ(primitive->GetMesh(1), b);
  second.mesh = b;

  // A node with a new matrix handle is followed at the next emit, which queues the primitive.
  MatrixHandle old = first.GetMatrixHandle();
  TransformState moved;
  moved.M2D.M[0][3] = 10;
  first.UpdateMatrixHandle(moved, hal->GetMatrixPool(), Pass_2DValid);
  if (first.GetMatrixHandle() == old) {
    // The pool moved the handle in place: nothing to follow.
    EXPECT_EQ(primitive->GetEntry(0).Matrix, first.GetMatrixHandle());
  }
  hal->log.clear();
  H::Shape.Emit(hal, first.GetItem());
  hal->FinishQueue();
  EXPECT_EQ(hal->log, std::vector<std::string>{"DrawProcessedPrimitive"});
  EXPECT_EQ(primitive->GetEntry(0).Matrix, first.GetMatrixHandle());
  EXPECT_EQ(primitive->GetMesh(0), a);

  // Items leaving take their entries.
  first.GetItem()->SetOwner(nullptr, nullptr, 0);
  ASSERT_EQ(primitive->GetEntryCount(), 1u);
  EXPECT_EQ(primitive->GetMesh(0), b);
  EXPECT_EQ(second.GetItem()->Index, 0u);
  second.GetItem()->Set(nullptr, 0);
  first.GetItem()->Set(nullptr, 0);
  EXPECT_EQ(a->GetRefCount(), 1);
  EXPECT_EQ(b->GetRefCount(), 1);
  a->Release();
  b->Release();
  fill->Release();
  fills->Release();
}

TEST_F(OwnerListTest, ItemMakersPickTheHandlerAndData) {
  struct Case {
    uint32_t kind;
    uintptr_t data;
    const H* handler;
    uintptr_t stored;
  };
  const Case cases[] = {
      {6, 3, &H::BlendBegin, 3},        {6, 2, &H::BlendBeginLayer, 2}, {6, 14, &H::BlendBeginLayer, 14},
      {7, 21, &H::BlendEnd, 21},        {9, 5, &H::FilterEnd, 0},       {11, 5, &H::ViewMatrixEnd, 0},
      {13, 5, &H::ProjectionEnd, 0},    {15, 5, &H::UserDataEnd, 0},    {10, 0, &H::ViewMatrixBegin, 0},
  };
  for (const Case& c : cases) {
    RenderItem item;
    ASSERT_TRUE(MakeEffectItem(&item, c.kind, c.data)) << c.kind;
    EXPECT_EQ(item.Handler, c.handler) << c.kind << "/" << c.data;
    EXPECT_EQ(item.Data, c.stored) << c.kind;
  }
  RenderItem item;
  for (uint32_t kind : {0u, 1u, 4u, 5u, 16u}) EXPECT_FALSE(MakeEffectItem(&item, kind, 0)) << kind;
  for (uint32_t n : {0u, 1u, 2u}) {
    MakeMaskItem(&item, n);
    EXPECT_EQ(item.Handler, n == 0 ? &H::MaskBegin : &H::MaskEnd);
    EXPECT_EQ(item.Data, n);
  }
  // Separate-batch shapes never share a handler, so never a list, with the others.
  auto* mesh = new RefCountBase;
  MakeShapeItem(&item, mesh, true);
  EXPECT_EQ(item.Handler, &H::ShapeSeparate);
  EXPECT_EQ(mesh->GetRefCount(), 2);
  MakeComplexShapeItem(&item, mesh, false);
  EXPECT_EQ(item.Handler, &H::ComplexShape);
  item.Set(nullptr, 0);
  EXPECT_EQ(mesh->GetRefCount(), 1);
  mesh->Release();
}

TEST_F(OwnerListTest, UserDataIsTheSameOnlyForOneObjectThatLetsChildrenJoin) {
  auto* plain = new NodeInfo();
  auto* apart = new NodeInfo();
  apart->Flags = NodeInfo::Has_Int;
  apart->Int = 1;
  const auto value = [](NodeInfo* i) { return reinterpret_cast<uintptr_t>(static_cast<RefCountBase*>(i)); };
  EXPECT_TRUE(H::UserDataBegin.SameData(0, 0));
  EXPECT_TRUE(H::UserDataBegin.SameData(value(plain), value(plain)));
  EXPECT_FALSE(H::UserDataBegin.SameData(value(plain), 0));
  EXPECT_FALSE(H::UserDataBegin.SameData(value(plain), value(apart)));
  EXPECT_FALSE(H::UserDataBegin.SameData(value(apart), value(apart)));
  apart->Int = 0;
  EXPECT_TRUE(H::UserDataBegin.SameData(value(apart), value(apart)));
  plain->Release();
  apart->Release();
}

TEST_F(OwnerListTest, PreparingAnItemWithAListMakesNoOther) {
  RenderItem item;
  item.Set(&H::FilterEnd, 0);
  ASSERT_TRUE(H::FilterEnd.PrepareOwnerList(hal, &item, nullptr));
  OwnerList* first = item.Owner;
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetRefCount(), 1);
  EXPECT_TRUE(H::FilterEnd.PrepareOwnerList(hal, &item, nullptr));
  EXPECT_EQ(item.Owner, first);
  EXPECT_EQ(first->GetRefCount(), 1);
  // Another handler or data leaves the list made for the old ones; the same keeps it.
  item.Set(&H::FilterEnd, 0);
  EXPECT_EQ(item.Owner, first);
  item.Set(&H::BlendEnd, 20);
  EXPECT_EQ(item.Owner, nullptr);
  // Mask ends draw through a fixed command, with no list.
  RenderItem maskEnd;
  maskEnd.Set(&H::MaskEnd, 2);
  EXPECT_FALSE(H::MaskEnd.PrepareOwnerList(hal, &maskEnd, nullptr));
}

TEST_F(OwnerListTest, MaskDirectlyInsideALayerOnlyAtTheLayersOwnDepth) {
  RenderItem begin, innerBegin, mask, maskEnd, innerEnd, end, shape;
  begin.Set(&H::BlendBeginLayer, 2);
  innerBegin.Set(&H::BlendBeginLayer, 2);
  mask.Set(&H::MaskBegin, 0);
  maskEnd.Set(&H::MaskEnd, 2);
  innerEnd.Set(&H::BlendEnd, 21);
  end.Set(&H::BlendEnd, 21);
  shape.Set(&H::ComplexShape, 0);

  Link({&begin, &mask, &maskEnd, &end});
  EXPECT_TRUE(HasMaskDirectlyInside(&begin));
  Link({&begin, &innerBegin, &mask, &maskEnd, &innerEnd, &end});
  EXPECT_FALSE(HasMaskDirectlyInside(&begin));
  EXPECT_TRUE(HasMaskDirectlyInside(&innerBegin));
  // A mask after the scope's end is not inside it.
  Link({&begin, &shape, &end, &mask});
  EXPECT_FALSE(HasMaskDirectlyInside(&begin));

  // The flag reaches the layer's primitive; a blend mode without a layer never sets it.
  Link({&begin, &mask, &maskEnd, &end});
  ASSERT_TRUE(begin.Handler->PrepareOwnerList(hal, &begin, nullptr));
  EXPECT_EQ(static_cast<BlendOwnerList*>(begin.Owner)->GetBlendPrimitive()->HasMask, 1);
  RenderItem plain;
  plain.Set(&H::BlendBegin, 3);
  Link({&plain, &mask, &maskEnd, &end});
  ASSERT_TRUE(plain.Handler->PrepareOwnerList(hal, &plain, nullptr));
  EXPECT_EQ(static_cast<BlendOwnerList*>(plain.Owner)->GetBlendPrimitive()->HasMask, 0);
}

TEST_F(OwnerListTest, EffectItemsPushAndPopAroundTheirContent) {
  RenderItem blendBegin, maskBegin, maskEnd1, maskEnd2, blendEnd;
  blendBegin.Set(&H::BlendBegin, 3);
  maskBegin.Set(&H::MaskBegin, 0);
  maskEnd1.Set(&H::MaskEnd, 1);
  maskEnd2.Set(&H::MaskEnd, 2);
  blendEnd.Set(&H::BlendEnd, 20);
  Link({&blendBegin, &maskBegin, &maskEnd1, &maskEnd2, &blendEnd});
  EXPECT_EQ(EmitChain(&blendBegin),
            (std::vector<std::string>{"PushBlendMode(3)", "PushMask_BeginSubmit", "EndMaskSubmit", "PopMask", "PopBlendMode"}));
  // A second frame reuses the lists.
  OwnerList* list = blendBegin.Owner;
  EXPECT_EQ(EmitChain(&blendBegin).size(), 5u);
  EXPECT_EQ(blendBegin.Owner, list);
}

}  // namespace
}  // namespace Calyxa::Render
