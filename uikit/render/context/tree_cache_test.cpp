/*
 * Drives whole frames of a test movie through a recording HAL and checks what the tree cache makes
 * of the tree. It covers culling by alpha, by viewport and by non-finite matrices, inherited edge
 * AA modes, nodes moved between containers, joined runs of children, blend layers and masks
 * wrapping chains, nodes queued mid-pass, deep trees, and roots displayed on their own. The
 * fixture creates shapes and containers through the context and keeps one reference to each in
 * `nodes` until teardown. It edits nodes through writable data plus AddToUpdateList so the next
 * Frame sees the change, and ChainIds reads a cached node's draw chain back as handler ids.
 */
#include "uikit/render/context/tree_cache.h"

#include "uikit/kernel/test_support.h"
#include "uikit/render/context/node_states.h"
#include "uikit/render/context/tree_cache_effects.h"
#include "uikit/render/context/tree_shape.h"
#include "uikit/render/hal/test_recording_hal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace Calyxa::Render {
namespace {

using Testing::RecordingHal;
using Testing::TestMovie;

// What a shape draws: the tests tell shapes apart by it.
class Provider : public RefCountBase {};

// A shape whose items merge with equal neighbours but never draw instanced.
class MergeOnlyShape : public TreeShape {
 public:
  // Its flags hold Handler_Mergeable alone, which is what keeps overlapping equal children in
  // separate runs in NeighbouringChildrenJoinRuns.
  static const CountedItemHandler kHandler;
  EntryData* Clone(LinearArena* arena) const override { return CloneInArena(arena, *this); }
  TreeCacheNode* GetCacheNode(HAL* hal, TreeCacheNode* parent, TreeCacheNode* previous, TreeNode* node, uint16_t depth) const override {
    // The factory makes the mesh node with kHandler and the shape's provider address as item data.
    // Shapes with the same provider therefore give equal items, and shapes with different
    // providers do not.
    return FindOrMakeCacheNode(hal, parent, previous, node, depth, [](const TreeNodeData* d, TreeCacheNode* p, TreeNode* n, uint16_t flags) -> TreeCacheNode* {
      return NewTreeCacheObject<TreeCacheMeshNode>(p, n, flags, &kHandler, reinterpret_cast<uintptr_t>(static_cast<const TreeShape*>(d)->Shape));
    });
  }
};
const CountedItemHandler MergeOnlyShape::kHandler{RenderItemHandler::Id_Shape, RenderItemHandler::Handler_Mergeable};

// A leaf that runs a hook whenever its transform is updated.
class HookLeaf : public TreeCacheMeshNode {
 public:
  using TreeCacheMeshNode::TreeCacheMeshNode;
  std::function<void(HookLeaf*)> hook;
  int updates = 0;

 protected:
  // Counts each transform update and runs the hook before the base update. A hook that queues
  // another node does so while the update pass is still running.
  uint32_t UpdateOwnTransform(HAL* hal, const TreeNodeData* data, TransformState& state, uint32_t flags) override {
    ++updates;
    if (hook) hook(this);
    return TreeCacheMeshNode::UpdateOwnTransform(hal, data, state, flags);
  }
};

class HookShape : public TreeShape {
 public:
  EntryData* Clone(LinearArena* arena) const override { return CloneInArena(arena, *this); }
  TreeCacheNode* GetCacheNode(HAL* hal, TreeCacheNode* parent, TreeCacheNode* previous, TreeNode* node, uint16_t depth) const override {
    return FindOrMakeCacheNode(hal, parent, previous, node, depth, [](const TreeNodeData* d, TreeCacheNode* p, TreeNode* n, uint16_t flags) -> TreeCacheNode* {
      return NewTreeCacheObject<HookLeaf>(p, n, flags, &RenderItemHandler::Shape, reinterpret_cast<uintptr_t>(static_cast<const TreeShape*>(d)->Shape));
    });
  }
};

// An identity matrix with (x, y) as its translation column.
Matrix2x4 Translation(float x, float y) {
  Matrix2x4 m;
  m.SetIdentity();
  m.M[0][3] = x, m.M[1][3] = y;
  return m;
}

class TreeCacheTest : public Calyxa::Testing::KitTest {
 protected:
  // The HAL is initialised before the movie and providers exist; TearDown undoes this in reverse.
  void SetUp() override {
    KitTest::SetUp();
    hal = new RecordingHal();
    HalInitParams params;
    ASSERT_TRUE(hal->InitHAL(params));
    movie = new TestMovie();
    providerA = new Provider();
    providerB = new Provider();
  }
  // Kept nodes are released before the movie is deleted, and the HAL is shut down only after the
  // movie and providers are gone.
  void TearDown() override {
    for (TreeNode* n : nodes) n->Release();
    delete movie;
    providerA->Release();
    providerB->Release();
    hal->ShutdownHAL();
    hal->Release();
    KitTest::TearDown();
  }
  Context* context() { return movie->context; }

  // `Data` lets a test choose a TreeShape subclass. The data takes its own reference to the
  // provider, which defaults to providerA. For local {0, 0, 10, 10} at x = 800, ParentBounds
  // becomes the box enclosing 800 to 810 across.
  template <typename Data = TreeShape>
  TreeNode* Shape(TreeNode* parent, RectF local, float x = 0, float y = 0, Provider* provider = nullptr) {
    auto* data = new (GlobalHeap) Data();
    data->Shape = provider ? provider : providerA;
    data->Shape->AddRef();
    data->Bounds = local;
    data->Placement.M[0][3] = x, data->Placement.M[1][3] = y;
    data->GetMatrix2D().EncloseTransform(&data->ParentBounds, local);
    return Keep(context()->CreateEntry(data), parent);
  }
  TreeNode* Container(TreeNode* parent) { return Keep(context()->CreateEntry(new (GlobalHeap) TreeContainer()), parent); }
  // Adds the node to `parent` when one is given and keeps the creation reference in `nodes`, which
  // TearDown releases.
  TreeNode* Keep(TreeNode* node, TreeNode* parent) {
    if (parent) TreeContainer::Add(parent, node);
    nodes.push_back(node);
    return node;
  }
  // Moves a shape, keeping its bounds in its parent's space.
  void Move(TreeNode* shape, float x, float y) {
    // The change bits say which fields are written. ParentBounds is recomputed from the unchanged
    // local bounds under the new placement.
    auto* w = static_cast<TreeNodeData*>(shape->GetWritableData(Change_Placement | Change_Bounds));
    w->Placement.M[0][3] = x, w->Placement.M[1][3] = y;
    w->GetMatrix2D().EncloseTransform(&w->ParentBounds, w->Bounds);
    shape->AddToUpdateList();
  }
  void SetCx(TreeNode* node, const Cxform& cx) {
    static_cast<TreeNodeData*>(node->GetWritableData(Change_Cxform))->Cx = cx;
    node->AddToUpdateList();
  }
  void Frame() { ASSERT_TRUE(movie->Frame(hal)); }
  static TreeCacheNode* Cache(TreeNode* n) { return CacheNodeOf(n); }
  // Walks at most Count items, because the last item's Next can run on into items outside this
  // node's range.
  std::vector<uint32_t> ChainIds(TreeNode* n) {
    std::vector<uint32_t> ids;
    const ItemRange r = Cache(n)->GetDrawChain(hal, false);
    uint32_t left = r.Count();
    for (RenderItem* i = r.First; i && left; i = i->Next, --left) ids.push_back(i->GetHandlerId());
    return ids;
  }

  RecordingHal* hal = nullptr;
  TestMovie* movie = nullptr;
  Provider* providerA = nullptr;
  Provider* providerB = nullptr;
  std::vector<TreeNode*> nodes;
};

// An alpha multiplier of 0.0005 makes a leaf count as transparent. The same colour on a leaf
// inside a mask keeps that leaf, and the mask's cache node hangs under the masked node's.
TEST_F(TreeCacheTest, TransparentLeavesAreCulledButNotContainersOrMasks) {
  TreeNode* faint = Container(movie->root);
  TreeNode* leaf = Shape(faint, RectF{0, 0, 10, 10});
  Cxform almostClear;
  almostClear.M[Cxform::Mult][3] = 0.0005f;
  SetCx(faint, almostClear);
  // The same colours inside a mask: a mask draws whatever its alpha.
  TreeNode* masked = Shape(movie->root, RectF{0, 0, 100, 100});
  TreeNode* mask = Container(nullptr);
  TreeNode* maskLeaf = Shape(mask, RectF{0, 0, 50, 50});
  SetCx(maskLeaf, almostClear);
  ASSERT_TRUE(masked->SetMask(mask));
  Frame();
  EXPECT_TRUE(Cache(leaf)->GetFlags() & TreeCacheNode::Flag_Culled);
  EXPECT_FALSE(Cache(leaf)->IsDrawable());
  EXPECT_FALSE(Cache(faint)->GetFlags() & TreeCacheNode::Flag_Culled) << "containers are not tested for transparency";
  ASSERT_NE(Cache(maskLeaf), nullptr);
  EXPECT_TRUE(Cache(maskLeaf)->GetFlags() & TreeCacheNode::Flag_InMask);
  EXPECT_FALSE(Cache(maskLeaf)->GetFlags() & TreeCacheNode::Flag_Culled);
  EXPECT_EQ(Cache(mask)->GetParent(), Cache(masked));

  // Alpha back: the leaf is shown again, and the chain takes it back.
  SetCx(faint, Cxform());
  Frame();
  EXPECT_TRUE(Cache(leaf)->IsDrawable());
  // With alpha restored, the container's chain is just the leaf's one item.
  EXPECT_EQ(ChainIds(faint), (std::vector<uint32_t>{1}));
}

// Shapes at (1000, 1000) and at x = 2000 lie outside the viewport. One at (800, 600) only touches
// its corner and must stay. A 3D matrix keeps both its node and its container out of viewport
// culling.
TEST_F(TreeCacheTest, ViewportCullingAnd3D) {
  TreeNode* outside = Shape(movie->root, RectF{0, 0, 10, 10}, 1000, 1000);
  TreeNode* edge = Shape(movie->root, RectF{0, 0, 10, 10}, 800, 600);
  TreeNode* holder = Container(movie->root);
  TreeNode* flat = Shape(holder, RectF{0, 0, 10, 10}, 2000, 0);
  TreeNode* deep = Shape(holder, RectF{0, 0, 10, 10}, 2000, 0);
  Matrix3x4 m3;
  m3.SetIdentity();
  m3.M[0][3] = 2000;
  ASSERT_TRUE(deep->SetMatrix3D(m3));
  Frame();
  EXPECT_TRUE(Cache(outside)->GetFlags() & TreeCacheNode::Flag_Culled);
  EXPECT_FALSE(Cache(edge)->GetFlags() & TreeCacheNode::Flag_Culled) << "touching edges intersect";
  EXPECT_FALSE(Cache(holder)->GetFlags() & TreeCacheNode::Flag_Culled) << "a node below it is 3D";
  EXPECT_TRUE(Cache(flat)->GetFlags() & TreeCacheNode::Flag_Culled);
  EXPECT_FALSE(Cache(deep)->GetFlags() & TreeCacheNode::Flag_Culled) << "a 3D state is never culled by the viewport";
  EXPECT_TRUE(Cache(deep)->GetFlags() & TreeCacheNode::Flag_3D);
  EXPECT_TRUE(static_cast<TreeCacheMeshNode*>(Cache(deep))->GetMatrixHandle().Is3D());

  // Moved inside: shown, and the handle follows.
  Move(outside, 100, 100);
  Frame();
  EXPECT_FALSE(Cache(outside)->GetFlags() & TreeCacheNode::Flag_Culled);
  // After the move, the leaf's handle carries the new translation of 100.
  EXPECT_EQ(static_cast<TreeCacheMeshNode*>(Cache(outside))->GetMatrixHandle().GetMatrix2D().M[0][3], 100);
}

// A NaN translation, and an infinite one beside 1e38, both leave their shape culled while the
// frame itself still succeeds.
TEST_F(TreeCacheTest, NonFiniteMatricesAreCulledQuietly) {
  TreeNode* bad = Shape(movie->root, RectF{0, 0, 10, 10});
  Matrix2x4 m = Translation(std::numeric_limits<float>::quiet_NaN(), 0);
  ASSERT_TRUE(bad->SetMatrix2D(m));
  TreeNode* huge = Shape(movie->root, RectF{0, 0, 10, 10});
  ASSERT_TRUE(huge->SetMatrix2D(Translation(std::numeric_limits<float>::infinity(), 1e38f)));
  Frame();
  EXPECT_TRUE(Cache(bad)->GetFlags() & TreeCacheNode::Flag_Culled);
  EXPECT_TRUE(Cache(huge)->GetFlags() & TreeCacheNode::Flag_Culled);
}

// 0xC masks the flag bits that hold the edge AA mode. The root hands 4 to `top`, mode 12 on `top`
// overrides the own modes below it, and mode 0 gives those own modes back.
TEST_F(TreeCacheTest, EdgeAAModeTwelveForcesTheSubtree) {
  TreeNode* top = Container(movie->root);
  TreeNode* middle = Container(top);
  TreeNode* leaf = Shape(middle, RectF{0, 0, 10, 10});
  ASSERT_TRUE(middle->SetEdgeAAMode(8));
  ASSERT_TRUE(leaf->SetEdgeAAMode(4));
  Frame();
  EXPECT_EQ(Cache(top)->GetFlags() & 0xC, 4) << "inherited from the root";
  EXPECT_EQ(Cache(middle)->GetFlags() & 0xC, 8);
  EXPECT_EQ(Cache(leaf)->GetFlags() & 0xC, 4);
  ASSERT_TRUE(top->SetEdgeAAMode(12));
  Frame();
  EXPECT_EQ(Cache(middle)->GetFlags() & 0xC, 12);
  EXPECT_EQ(Cache(leaf)->GetFlags() & 0xC, 12);
  ASSERT_TRUE(top->SetEdgeAAMode(0));
  Frame();
  EXPECT_EQ(Cache(middle)->GetFlags() & 0xC, 8) << "own modes win again";
  EXPECT_EQ(Cache(leaf)->GetFlags() & 0xC, 4);
}

// x is moved within one capture: the extra reference keeps it alive between Remove (index 0, count
// 1) and Add. Its cache node must survive, lie after y in b, and appear only once in the root's
// chain.
TEST_F(TreeCacheTest, AChildMovedBetweenContainersKeepsItsCacheNode) {
  TreeNode* a = Container(movie->root);
  TreeNode* b = Container(movie->root);
  TreeNode* x = Shape(a, RectF{0, 0, 10, 10});
  TreeNode* y = Shape(b, RectF{20, 0, 30, 10}, 0, 0, providerB);
  Frame();
  TreeCacheNode* before = Cache(x);
  ASSERT_NE(before, nullptr);
  EXPECT_EQ(ChainIds(a).size(), 1u);
  // One capture: out of a, into b.
  x->AddRef();
  ASSERT_TRUE(TreeContainer::Remove(a, 0, 1));
  ASSERT_TRUE(TreeContainer::Add(b, x));
  x->Release();
  Frame();
  EXPECT_EQ(Cache(x), before);
  EXPECT_EQ(Cache(x)->GetParent(), Cache(b));
  EXPECT_TRUE(ChainIds(a).empty());
  EXPECT_EQ(ChainIds(b).size(), 2u);
  EXPECT_EQ(static_cast<TreeCacheContainer*>(Cache(b))->GetFirstChild(), Cache(y));
  EXPECT_EQ(Cache(y)->GetNextSibling(), Cache(x));
  // The root's chain holds both once.
  EXPECT_EQ(ChainIds(movie->root).size(), 2u);
}

// Each case builds two MergeOnlyShape children and counts the container's runs and chain items. In
// the last case the node information's begin and end items wrap the two shapes' items, making
// four.
TEST_F(TreeCacheTest, NeighbouringChildrenJoinRuns) {
  struct Case {
    RectF second;
    bool sameData;
    bool joinDisabled;
    uint32_t runs;
    size_t items;
    const char* why;
  } cases[] = {
      {RectF{10, 0, 20, 10}, true, false, 1, 2, "touching areas do not overlap: the run takes it"},
      {RectF{5, 0, 15, 10}, true, false, 2, 2, "overlapping, and the items do not draw instanced"},
      {RectF{40, 0, 50, 10}, false, false, 2, 2, "apart, but the items do not merge"},
      // The node information is user data too: its items wrap the chain.
      {RectF{10, 0, 20, 10}, true, true, 2, 4, "the container's node information turns joining off"},
  };
  for (const Case& c : cases) {
    TreeNode* holder = Container(movie->root);
    Shape<MergeOnlyShape>(holder, RectF{0, 0, 10, 10});
    Shape<MergeOnlyShape>(holder, c.second, 0, 0, c.sameData ? providerA : providerB);
    if (c.joinDisabled) {
      ASSERT_TRUE(holder->SetInfoInt(1));
    }
    Frame();
    EXPECT_EQ(static_cast<TreeCacheContainer*>(Cache(holder))->GetRunCount(), c.runs) << c.why;
    EXPECT_EQ(ChainIds(holder).size(), c.items) << c.why;
  }
  // Shapes draw instanced: overlapping equal ones join as well.
  TreeNode* holder = Container(movie->root);
  Shape(holder, RectF{0, 0, 10, 10});
  Shape(holder, RectF{5, 0, 15, 10});
  Frame();
  EXPECT_EQ(static_cast<TreeCacheContainer*>(Cache(holder))->GetRunCount(), 1u);
}

// Without a blend, the leaf's handle carries its colour appended to the container's. With blend
// mode 6, the leaf carries only its own colour and the blend handle carries the container's. Mode
// 0 removes the effect and the colours accumulate again.
TEST_F(TreeCacheTest, ChildrenOfALayerCarryOnlyTheirOwnColours) {
  TreeNode* layer = Container(movie->root);
  TreeNode* leaf = Shape(layer, RectF{0, 0, 10, 10});
  Cxform half;
  half.M[Cxform::Mult][3] = 0.5f;
  Cxform red;
  red.M[Cxform::Mult][0] = 0.25f;
  SetCx(layer, half);
  SetCx(leaf, red);
  Frame();
  Cxform both;
  both.SetToAppend(red, half);
  EXPECT_EQ(static_cast<TreeCacheMeshNode*>(Cache(leaf))->GetMatrixHandle().GetCxform(), both) << "without a layer the colours accumulate";

  ASSERT_TRUE(layer->SetBlendMode(6));
  Frame();
  EXPECT_EQ(static_cast<TreeCacheMeshNode*>(Cache(leaf))->GetMatrixHandle().GetCxform(), red);
  auto* blend = static_cast<BlendEffect*>(FindEffect(Cache(layer)->GetEffects(), TreeCacheEffect::Effect_Blend));
  ASSERT_NE(blend, nullptr);
  EXPECT_EQ(blend->Handle.GetCxform(), half) << "the layer item carries the container's colours";
  EXPECT_EQ(blend->GetMode(), 6u);
  // The blend's begin item, the leaf's item, then the blend's end item.
  EXPECT_EQ(ChainIds(layer), (std::vector<uint32_t>{6, 1, 7}));
  EXPECT_EQ(blend->GetEndItem()->Data, 21u) << "mode 6 draws into a layer of its own";
  // Mode 6 sets the root's BlendLayer flag.
  EXPECT_TRUE(static_cast<TreeCacheRoot*>(Cache(movie->root))->BlendLayer);

  ASSERT_TRUE(layer->SetBlendMode(0));
  Frame();
  EXPECT_EQ(FindEffect(Cache(layer)->GetEffects(), TreeCacheEffect::Effect_Blend), nullptr);
  EXPECT_EQ(static_cast<TreeCacheMeshNode*>(Cache(leaf))->GetMatrixHandle().GetCxform(), both);
  EXPECT_EQ(ChainIds(layer), (std::vector<uint32_t>{1}));
}

// Setting a mask makes a mask effect that puts the mask's items ahead of the node's. Moving the
// mask away from the node culls the node, and clearing the mask drops the mask pointer and flag.
TEST_F(TreeCacheTest, AMaskWrapsTheChainOfItsNode) {
  TreeNode* masked = Shape(movie->root, RectF{0, 0, 100, 100});
  TreeNode* mask = Shape(nullptr, RectF{10, 10, 50, 50}, 0, 0, providerB);
  ASSERT_TRUE(masked->SetMask(mask));
  Frame();
  EXPECT_TRUE(Cache(masked)->GetFlags() & TreeCacheNode::Flag_HasMask);
  EXPECT_EQ(Cache(masked)->GetMask(), Cache(mask));
  // Mask begin, the mask's items, end of submission, the node's items, pop.
  EXPECT_EQ(ChainIds(masked), (std::vector<uint32_t>{4, 1, 5, 1, 5}));
  auto* effect = static_cast<MaskEffect*>(FindEffect(Cache(masked)->GetEffects(), TreeCacheEffect::Effect_Mask));
  ASSERT_NE(effect, nullptr);
  EXPECT_TRUE(effect->HasMask());
  // The area: both rectangles' union grown by 160 on each side.
  const Matrix2x4 area = effect->MaskMatrix.GetMatrix2D();
  // The union runs from 0 to 100, so grown by 160 it starts at -160 and spans 100 + 2 × 160 = 420.
  EXPECT_EQ(area.M[0][3], -160);
  EXPECT_EQ(area.M[0][0], 420);

  // A mask outside its node: nothing to draw, the node is culled.
  auto* w = static_cast<TreeNodeData*>(mask->GetWritableData(Change_Placement | Change_Bounds));
  w->Placement.M[0][3] = 500;
  mask->AddToUpdateList();
  Frame();
  EXPECT_TRUE(Cache(masked)->GetFlags() & TreeCacheNode::Flag_Culled);

  ASSERT_TRUE(masked->SetMask(nullptr));
  Frame();
  EXPECT_EQ(Cache(masked)->GetMask(), nullptr);
  EXPECT_FALSE(Cache(masked)->GetFlags() & TreeCacheNode::Flag_HasMask);
}

// The trigger sits at depth 1 and the target at depth 2. The trigger's hook queues the target
// during the pass, and the target must be updated in that same pass, leaving the root's queue
// empty.
TEST_F(TreeCacheTest, ANodeQueuedDuringThePassIsProcessedInIt) {
  TreeNode* trigger = Shape<HookShape>(movie->root, RectF{0, 0, 10, 10});
  TreeNode* holder = Container(movie->root);
  TreeNode* target = Shape<HookShape>(holder, RectF{0, 0, 10, 10});
  Frame();
  auto* first = static_cast<HookLeaf*>(Cache(trigger));
  auto* second = static_cast<HookLeaf*>(Cache(target));
  ASSERT_EQ(second->GetDepth(), 2);
  const int before = second->updates;
  // The lambda captures the cache node pointer, which stays valid while the frames run; the hook
  // is cleared before teardown.
  first->hook = [second](HookLeaf*) { second->Queue(TreeCacheNode::Update_Placement); };
  // A colour change queues the trigger alone (a move would queue the root for its bounds).
  Cxform cx;
  cx.M[Cxform::Mult][0] = 0.5f;
  SetCx(trigger, cx);
  Frame();
  EXPECT_EQ(second->updates, before + 1) << "queued deeper while the pass ran at depth 1";
  EXPECT_FALSE(second->GetUpdateFlags() & TreeCacheNode::Update_Queued);
  EXPECT_FALSE(static_cast<TreeCacheRoot*>(Cache(movie->root))->HasQueuedNodes());
  first->hook = nullptr;
}

// A container removed from its holder and released loses its cache node. The holder's chain then
// keeps only the remaining shape, and the next frame draws one bundle entry.
TEST_F(TreeCacheTest, DestroyedNodesLeaveTheirChains) {
  TreeNode* holder = Container(movie->root);
  Shape(holder, RectF{0, 0, 10, 10});
  TreeNode* gone = Container(nullptr);
  TreeContainer::Add(holder, gone);
  Shape(gone, RectF{20, 0, 30, 10});
  Frame();
  ASSERT_NE(Cache(gone), nullptr);
  ASSERT_TRUE(TreeContainer::Remove(holder, 1, 1));
  // The fixture drops this node from `nodes` so that TearDown does not release it a second time.
  nodes.erase(std::find(nodes.begin(), nodes.end(), gone));
  gone->Release();
  Frame();
  EXPECT_EQ(ChainIds(holder).size(), 1u);
  // The log is cleared so that only the next frame's draw calls are counted.
  hal->log.clear();
  Frame();
  EXPECT_EQ(hal->Entries("DrawBundleEntries"), (std::vector<std::string>{"DrawBundleEntries(1)"}));
}

// Builds 70000 nested containers with a shape at the bottom. Each container's creation reference
// is released once its parent holds it, so only the shape stays in `nodes`.
TEST_F(TreeCacheTest, DeepTreesNeedNoDeepStack) {
  // Deeper than the depth counter goes, and deeper than a recursive walk's stack would allow
  // under the sanitizers.
  TreeNode* parent = movie->root;
  for (int i = 0; i < 70000; ++i) {
    TreeNode* n = context()->CreateEntry(new (GlobalHeap) TreeContainer());
    TreeContainer::Add(parent, n);
    n->Release();
    parent = n;
  }
  Shape(parent, RectF{0, 0, 10, 10});
  Frame();
  EXPECT_EQ(ChainIds(movie->root).size(), 1u);
  Move(nodes.back(), 20, 20);
  Frame();
  // The move reaches the cached leaf through every level, and its handle translation becomes 20.
  EXPECT_EQ(static_cast<TreeCacheMeshNode*>(Cache(nodes.back()))->GetMatrixHandle().GetMatrix2D().M[0][3], 20);
}

// A root displayed through its own handle must follow this order: capture, BeginFrame,
// NextCapture, Display, EndFrame. Added to the movie's tree afterwards, it stays parentless in the
// cache. A root first met inside the tree is not a display root, and displaying it draws no bundle
// entries.
TEST_F(TreeCacheTest, ARootIsDisplayedOnItsOwnOrInsideATreeNotBoth) {
  auto* data = new (GlobalHeap) TreeRoot();
  data->View.BufferWidth = data->View.Width = 100;
  data->View.BufferHeight = data->View.Height = 100;
  TreeNode* inner = Keep(context()->CreateEntry(data), nullptr);
  Shape(inner, RectF{0, 0, 10, 10});
  DisplayHandle* handle = context()->CreateDisplayHandle(inner);
  ASSERT_TRUE(context()->Capture());
  ASSERT_TRUE(hal->BeginFrame());
  ASSERT_TRUE(Context::NextCapture(handle, hal->GetContextNotify()));
  hal->Display(inner);
  hal->EndFrame();
  ASSERT_NE(Cache(inner), nullptr);
  EXPECT_TRUE(Cache(inner)->IsDisplayRoot());
  // Added to another tree, it stays out of that tree's cache.
  ASSERT_TRUE(TreeContainer::Add(movie->root, inner));
  Frame();
  EXPECT_EQ(Cache(inner)->GetParent(), nullptr);
  EXPECT_TRUE(ChainIds(movie->root).empty());
  // And a root first met inside a tree is not displayed on its own.
  auto* nestedData = new (GlobalHeap) TreeRoot();
  nestedData->View = data->View;
  TreeNode* nested = Keep(context()->CreateEntry(nestedData), movie->root);
  Frame();
  ASSERT_NE(Cache(nested), nullptr);
  EXPECT_FALSE(Cache(nested)->IsDisplayRoot());
  hal->log.clear();
  ASSERT_TRUE(hal->BeginFrame());
  hal->Display(nested);
  hal->EndFrame();
  EXPECT_EQ(hal->Count("DrawBundleEntries"), 0u);
  handle->Release();
}

// Each case clips a viewport with or without the orientation flag and expects a result and a
// rectangle given as corners. In the second case, the part left of the buffer and below its bottom
// is cut, leaving {0, 50, 700, 600}. The INT32 extremes must fail rather than overflow into a
// rectangle.
TEST(ViewportTest, ClippedRectangles) {
  struct Case {
    Viewport v;
    bool orientation;
    bool ok;
    RectI r;
  } cases[] = {
      {{800, 600, 0, 0, 800, 600, 0, 0, 0, 0, 0}, false, true, {0, 0, 800, 600}},
      {{800, 600, -100, 50, 800, 600, 0, 0, 0, 0, 0}, false, true, {0, 50, 700, 600}},
      // Turned by a quarter: width and height swap.
      {{800, 600, 0, 0, 800, 400, 0, 0, 0, 0, 0x10}, true, true, {0, 0, 400, 600}},
      {{800, 600, 0, 0, 800, 400, 0, 0, 0, 0, 0x10}, false, true, {0, 0, 800, 400}},
      // A scissor rectangle that only touches still overlaps.
      {{800, 600, 0, 0, 800, 600, 800, 0, 10, 10, 0x4}, false, true, {800, 0, 800, 10}},
      {{800, 600, 0, 0, 800, 600, 801, 0, 10, 10, 0x4}, false, false, {}},
      {{800, 600, 900, 0, 100, 100, 0, 0, 0, 0, 0}, false, false, {}},
      {{800, 600, 0, 0, 0, 600, 0, 0, 0, 0, 0}, false, false, {}},
      {{800, 600, 0, 0, -10, 600, 0, 0, 0, 0, 0}, false, false, {}},
      {{0, 600, 0, 0, 10, 10, 0, 0, 0, 0, 0}, false, false, {}},
      {{800, 600, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, 0, 0, 0, 0, 0}, false, false, {}},
      {{800, 600, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, 0x4}, false, false, {}},
  };
  for (const Case& c : cases) {
    // The rectangle starts non-empty, so each failing case shows the call resetting it to empty
    // rather than leaving it as it was.
    RectI r{1, 1, 1, 1};
    EXPECT_EQ(c.v.GetClippedRect(&r, c.orientation), c.ok) << c.v.Left << "," << c.v.Width;
    EXPECT_EQ(r, c.r) << c.v.Left << "," << c.v.Width;
  }
}

}  // namespace
}  // namespace Calyxa::Render
