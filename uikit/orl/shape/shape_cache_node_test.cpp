#include "uikit/orl/shape/shape_cache_node.h"

#include "uikit/orl/shape/drawing_context.h"
#include "uikit/kernel/test_support.h"
#include "uikit/orl/shape/shape_mesh_provider.h"
#include "uikit/orl/shape/shape_path_data.h"
#include "uikit/render/context/context.h"
#include "uikit/render/context/owner_list.h"
#include "uikit/render/context/render_item.h"
#include "uikit/render/context/tree_container.h"
#include "uikit/render/context/tree_node.h"
#include "uikit/render/context/tree_shape.h"
#include "uikit/render/hal/test_recording_hal.h"
#include "uikit/render/image/paint_fill.h"
#include "uikit/render/image/raw_image.h"
#include "uikit/render/mesh/mesh.h"
#include "uikit/render/mesh/mesh_key.h"
#include "uikit/render/mesh/primitive.h"
#include "uikit/render/mesh/primitive_fill.h"
#include "uikit/render/mesh/scale9_grid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace Calyxa::Orl {
namespace {

class ShapeCacheNodeTest : public Testing::KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    hal_ = new Render::Testing::RecordingHal();
    Render::HalInitParams params;
    ASSERT_TRUE(hal_->InitHAL(params));
    movie_ = new Render::Testing::TestMovie();
    auto* shape = new ShapePathData();
    shape->AddFillStyle(0xFF0000FF);
    shape->StartPath(1, 0, 0);
    shape->MoveTo(0, 0);
    shape->LineTo(2000, 0);
    shape->LineTo(2000, 2000);
    shape->CloseFigure();
    shape->EndShape();
    provider_ = new ShapeMeshProvider(shape);
    shape->Release();
    // A plain shape node: the shape code's maker gives it the layer node.
    node_ = movie_->context->CreateShapeNode();
    Render::TreeShape::SetShape(node_, static_cast<RefCountBase*>(provider_));
    Render::TreeContainer::Add(movie_->root, node_);
  }
  void TearDown() override {
    node_->Release();
    delete movie_;
    provider_->Release();
    hal_->ShutdownHAL();
    hal_->Release();
    KitTest::TearDown();
  }
  void Place(float scale, float x) {
    Render::Matrix2x4 m;
    m.SetIdentity();
    m.M[0][0] = m.M[1][1] = scale;
    m.M[0][3] = x;
    node_->SetMatrix2D(m);
  }
  Render::MeshBase* Mesh() {
    auto* cache = dynamic_cast<TreeCacheShapeLayer*>(Render::CacheNodeOf(node_));
    return cache ? cache->GetMesh() : nullptr;
  }

  Render::Testing::RecordingHal* hal_ = nullptr;
  Render::Testing::TestMovie* movie_ = nullptr;
  ShapeMeshProvider* provider_ = nullptr;
  Render::TreeNode* node_ = nullptr;
};

TEST_F(ShapeCacheNodeTest, MovesKeepTheMeshAndScalesFetchAnother) {
  Place(1, 0);
  ASSERT_TRUE(movie_->Frame(hal_));
  Render::MeshBase* first = Mesh();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetVariant(), 0u);
  const float firstScale = first->GetCreationMatrix().M[0][0];
  Place(1, 500);
  ASSERT_TRUE(movie_->Frame(hal_));
  EXPECT_EQ(Mesh(), first) << "a move keeps the key";
  Place(4, 500);
  ASSERT_TRUE(movie_->Frame(hal_));
  Render::MeshBase* scaled = Mesh();
  ASSERT_NE(scaled, nullptr);
  EXPECT_NE(scaled, first) << "four times larger: out of the band";
  // A plain mesh that no GPU batch holds (the recording HAL makes none) goes with its key's
  // last user: back at scale 1 the node is meshed for scale 1 again.
  Place(1, 0);
  ASSERT_TRUE(movie_->Frame(hal_));
  ASSERT_NE(Mesh(), nullptr);
  EXPECT_EQ(Mesh()->GetCreationMatrix().M[0][0], firstScale) << "meshed for the first scale again";
  // Another morph ratio is another key.
  static_cast<Render::TreeShape*>(node_->GetWritableData(Render::Change_Value))->Value = 0.5f;
  ASSERT_TRUE(movie_->Frame(hal_));
  ASSERT_NE(Mesh(), nullptr);
  EXPECT_NE(Mesh(), first);
  EXPECT_EQ(Mesh()->GetParameter(), 0.5f);
}

// A shape of several layers taken out of the tree and put back: its layer nodes are in the
// tree again with it (a new ratio still reaches their meshes).
TEST_F(ShapeCacheNodeTest, LayerNodesComeBackWithTheirShape) {
  auto* shape = new ShapePathData();
  shape->AddFillStyle(0xFF0000FF);
  StrokeStyle line;
  line.Width = 40;
  shape->AddLineStyle(line);
  shape->StartPath(1, 0, 1);
  shape->MoveTo(0, 0);
  shape->LineTo(2000, 0);
  shape->LineTo(2000, 2000);
  shape->CloseFigure();
  shape->EndShape();
  auto* provider = new ShapeMeshProvider(shape);
  shape->Release();
  Render::TreeNode* node = movie_->context->CreateShapeNode();
  Render::TreeShape::SetShape(node, static_cast<RefCountBase*>(provider));
  Render::TreeContainer::Add(movie_->root, node);
  ASSERT_TRUE(movie_->Frame(hal_));
  auto* cache = dynamic_cast<TreeCacheShape*>(Render::CacheNodeOf(node));
  ASSERT_NE(cache, nullptr);
  const size_t at = Render::GetChildCount(movie_->root) - 1;
  Render::TreeContainer::Remove(movie_->root, at, 1);
  ASSERT_TRUE(movie_->Frame(hal_));
  Render::TreeContainer::Add(movie_->root, node);
  ASSERT_TRUE(movie_->Frame(hal_));
  ASSERT_EQ(Render::CacheNodeOf(node), cache);
  ASSERT_NE(cache->GetRoot(), nullptr);
  static_cast<Render::TreeShape*>(node->GetWritableData(Render::Change_Value))->Value = 0.25f;
  ASSERT_TRUE(movie_->Frame(hal_));
  int layers = 0;
  for (Render::TreeCacheNode* c = cache->GetFirstChild(); c; c = c->GetNextSibling(), ++layers) {
    EXPECT_EQ(c->GetRoot(), cache->GetRoot()) << layers;
    Render::MeshBase* mesh = static_cast<TreeCacheShapeLayer*>(c)->GetMesh();
    ASSERT_NE(mesh, nullptr) << layers;
    EXPECT_EQ(mesh->GetParameter(), 0.25f) << layers;
  }
  EXPECT_EQ(layers, 2);
  node->Release();
  provider->Release();
}

// A shape replaced by one without layers draws nothing, not the old shape's mesh.
TEST_F(ShapeCacheNodeTest, AShapeGivenNoLayersDropsItsMesh) {
  ASSERT_TRUE(movie_->Frame(hal_));
  ASSERT_NE(Mesh(), nullptr);
  auto* empty = new ShapePathData();
  empty->EndShape();
  auto* none = new ShapeMeshProvider(empty);
  empty->Release();
  ASSERT_EQ(none->LayerCount(), 0u);
  Render::TreeShape::SetShape(node_, static_cast<RefCountBase*>(none));
  ASSERT_TRUE(movie_->Frame(hal_));
  EXPECT_EQ(Mesh(), nullptr);
  Render::TreeShape::SetShape(node_, static_cast<RefCountBase*>(provider_));
  ASSERT_TRUE(movie_->Frame(hal_));
  EXPECT_NE(Mesh(), nullptr);
  none->Release();
}

// A pixel-hinted line draws with its translation on whole pixels, halves away from zero; an
// unhinted one keeps it.
TEST_F(ShapeCacheNodeTest, HintedStrokesSnapTheirTranslation) {
  for (bool hinted : {true, false}) {
    auto* shape = new ShapePathData();
    StrokeStyle line;
    line.Width = 20;
    line.Flags = hinted ? uint32_t(StrokeStyle::Flag_PixelHinting) : 0u;
    shape->AddLineStyle(line);
    shape->StartPath(0, 0, 1);
    shape->MoveTo(0, 0);
    shape->LineTo(2000, 0);
    shape->ClosePath();
    shape->EndShape();
    auto* provider = new ShapeMeshProvider(shape);
    shape->Release();
    Render::TreeNode* node = movie_->context->CreateShapeNode();
    Render::TreeShape::SetShape(node, static_cast<RefCountBase*>(provider));
    Render::Matrix2x4 m;
    m.SetIdentity();
    m.M[0][3] = -1.2f;
    m.M[1][3] = 2.5f;
    node->SetMatrix2D(m);
    Render::TreeContainer::Add(movie_->root, node);
    ASSERT_TRUE(movie_->Frame(hal_));
    auto* cache = dynamic_cast<TreeCacheShapeLayer*>(Render::CacheNodeOf(node));
    ASSERT_NE(cache, nullptr);
    ASSERT_FALSE(cache->GetMatrixHandle().IsNull());
    const float* main = cache->GetMatrixHandle().GetElement()->Part(4);
    EXPECT_EQ(main[3], hinted ? -1.0f : -1.2f) << hinted;
    EXPECT_EQ(main[7], hinted ? 3.0f : 2.5f) << hinted;
    Render::TreeContainer::Remove(movie_->root, Render::GetChildCount(movie_->root) - 1, 1);
    node->Release();
    ASSERT_TRUE(movie_->Frame(hal_));
    ASSERT_TRUE(movie_->Frame(hal_));
    provider->Release();
  }
}

TEST_F(ShapeCacheNodeTest, AShapeOfSeveralLayersGetsALayerNodeEach) {
  auto* shape = new ShapePathData();
  shape->AddFillStyle(0xFF0000FF);
  StrokeStyle line;
  line.Width = 40;
  line.Color = 0xFF00FF00;
  shape->AddLineStyle(line);
  shape->AddLineStyle(line);
  shape->StartPath(1, 0, 1);
  shape->MoveTo(0, 0);
  shape->LineTo(2000, 0);
  shape->LineTo(2000, 2000);
  shape->CloseFigure();
  shape->StartPath(0, 0, 2);
  shape->MoveTo(0, 3000);
  shape->LineTo(2000, 3000);
  shape->ClosePath();
  shape->EndShape();
  auto* provider = new ShapeMeshProvider(shape);
  shape->Release();
  ASSERT_EQ(provider->LayerCount(), 3u);
  Render::TreeNode* node = movie_->context->CreateShapeNode();
  Render::TreeShape::SetShape(node, static_cast<RefCountBase*>(provider));
  Render::TreeContainer::Add(movie_->root, node);
  ASSERT_TRUE(movie_->Frame(hal_));
  auto* cache = dynamic_cast<TreeCacheShape*>(Render::CacheNodeOf(node));
  ASSERT_NE(cache, nullptr);
  std::vector<Render::MeshBase*> meshes;
  uint32_t expect = 0;
  for (Render::TreeCacheNode* c = cache->GetFirstChild(); c; c = c->GetNextSibling()) {
    auto* layer = dynamic_cast<TreeCacheShapeLayer*>(c);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->GetLayer(), expect++);
    EXPECT_NE(layer->GetMesh(), nullptr) << layer->GetLayer();
    meshes.push_back(layer->GetMesh());
  }
  EXPECT_EQ(expect, 3u);
  Render::Matrix2x4 moved;
  moved.SetIdentity();
  moved.M[0][3] = 300;
  node->SetMatrix2D(moved);
  ASSERT_TRUE(movie_->Frame(hal_));
  size_t i = 0;
  for (Render::TreeCacheNode* c = cache->GetFirstChild(); c; c = c->GetNextSibling(), ++i) {
    EXPECT_EQ(static_cast<TreeCacheShapeLayer*>(c)->GetMesh(), meshes[i]) << i;
    // The layer nodes stand for the shape's node: its matrix applies once.
    EXPECT_EQ(static_cast<TreeCacheShapeLayer*>(c)->GetMatrixHandle().GetMatrix2D().M[0][3], 300.0f) << i;
  }
  // A new ratio reaches every layer node.
  ShapePathData* end = new ShapePathData();
  end->AddFillStyle(0xFF0000FF);
  end->AddLineStyle(line);
  end->AddLineStyle(line);
  end->StartPath(1, 0, 1);
  end->MoveTo(0, 0);
  end->LineTo(4000, 0);
  end->LineTo(4000, 4000);
  end->CloseFigure();
  end->StartPath(0, 0, 2);
  end->MoveTo(0, 6000);
  end->LineTo(4000, 6000);
  end->ClosePath();
  end->EndShape();
  provider->SetShapes(provider->GetShape(), end);
  end->Release();
  static_cast<Render::TreeShape*>(node->GetWritableData(Render::Change_Value))->Value = 0.5f;
  ASSERT_TRUE(movie_->Frame(hal_));
  for (Render::TreeCacheNode* c = cache->GetFirstChild(); c; c = c->GetNextSibling()) {
    Render::MeshBase* mesh = static_cast<TreeCacheShapeLayer*>(c)->GetMesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetParameter(), 0.5f) << static_cast<TreeCacheShapeLayer*>(c)->GetLayer();
  }
  // Another shape, of one layer: the layer nodes are made anew for it.
  Render::TreeShape::SetShape(node, static_cast<RefCountBase*>(provider_));
  ASSERT_TRUE(movie_->Frame(hal_));
  ASSERT_EQ(Render::CacheNodeOf(node), cache);
  ASSERT_NE(cache->GetFirstChild(), nullptr);
  EXPECT_EQ(cache->GetFirstChild()->GetNextSibling(), nullptr);
  auto* only = static_cast<TreeCacheShapeLayer*>(cache->GetFirstChild());
  ASSERT_NE(only->GetMesh(), nullptr);
  EXPECT_EQ(only->GetMesh()->GetProvider(), provider_->KeySet);
  // Gone from the tree, the node and its layer nodes go with the next frame.
  Render::TreeContainer::Remove(movie_->root, 1, 1);
  node->Release();
  ASSERT_TRUE(movie_->Frame(hal_));
  ASSERT_TRUE(movie_->Frame(hal_));
  provider->Release();
}

// Under a container that carries a scale-9 grid the layer is keyed by the grid's record, which
// its mesh keeps: the shape's place in the container, the container's own matrix and bounds.
// Moving the container keeps the mesh; moving the shape inside it does not.
TEST_F(ShapeCacheNodeTest, ShapesUnderAGridAreKeyedByItsRecord) {
  Render::TreeNode* owner = movie_->context->CreateContainerNode();
  ASSERT_TRUE(owner->SetScissorRect(RectF{200, 200, 1800, 1800}));
  Render::Matrix2x4 m;
  m.SetIdentity();
  m.M[0][0] = 3;
  m.M[0][3] = 100;
  owner->SetMatrix2D(m);
  Render::TreeContainer::Remove(movie_->root, 0, 1);
  Render::TreeContainer::Add(owner, node_);
  Render::TreeContainer::Add(movie_->root, owner);
  Place(1, 40);
  ASSERT_TRUE(movie_->Frame(hal_));
  auto* cache = dynamic_cast<TreeCacheShapeLayer*>(Render::CacheNodeOf(node_));
  ASSERT_NE(cache, nullptr);
  EXPECT_TRUE(cache->GetMeshFlags() & 0x8);
  ASSERT_NE(cache->GetMeshKey(), nullptr);
  EXPECT_EQ(cache->GetMeshKey()->GetFlags() & 0x11, 0x11);
  Render::MeshBase* first = Mesh();
  ASSERT_NE(first, nullptr);
  const Render::Scale9Data* record = first->GetScale9();
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->Grid, (RectF{200, 200, 1800, 1800}));
  EXPECT_EQ(record->ChildToOwner.M[0][3], 40.0f) << "the shape's own matrix";
  EXPECT_EQ(record->Owner.M[0][0], 3.0f);
  EXPECT_EQ(record->Third.M[0][0], 3.0f) << "the mesh matrix: the shape to the root";
  m.M[0][3] = 700;
  owner->SetMatrix2D(m);
  ASSERT_TRUE(movie_->Frame(hal_));
  EXPECT_EQ(Mesh(), first) << "the owner moved";
  Place(1, 400);
  ASSERT_TRUE(movie_->Frame(hal_));
  ASSERT_NE(Mesh(), nullptr);
  EXPECT_NE(Mesh(), first) << "the shape moved inside the grid";
  EXPECT_EQ(Mesh()->GetScale9()->ChildToOwner.M[0][3], 400.0f);
  // Without the grid the layer has a plain key again.
  ASSERT_TRUE(owner->SetScissorRect(RectF{0, 0, 0, 0}));
  ASSERT_TRUE(movie_->Frame(hal_));
  ASSERT_NE(Mesh(), nullptr);
  EXPECT_EQ(Mesh()->GetScale9(), nullptr);
  owner->Release();
}

// The edge AA mode is part of the key: turning it off on the node fetches a mesh without.
TEST_F(ShapeCacheNodeTest, EdgeAAModeChangesTheKey) {
  ASSERT_TRUE(node_->SetEdgeAAMode(4));
  ASSERT_TRUE(movie_->Frame(hal_));
  auto* cache = dynamic_cast<TreeCacheShapeLayer*>(Render::CacheNodeOf(node_));
  ASSERT_NE(cache, nullptr);
  ASSERT_NE(cache->GetMeshKey(), nullptr);
  EXPECT_TRUE(cache->GetMeshKey()->GetFlags() & 0x40);
  Render::MeshBase* aa = Mesh();
  ASSERT_TRUE(node_->SetEdgeAAMode(8));
  ASSERT_TRUE(movie_->Frame(hal_));
  ASSERT_NE(cache->GetMeshKey(), nullptr);
  EXPECT_FALSE(cache->GetMeshKey()->GetFlags() & 0x40);
  EXPECT_NE(Mesh(), aa);
  EXPECT_EQ(Mesh()->GetProviderValue() & 1, 0u) << "meshed without edge AA";
}

// A clipped bitmap is filled by its one fill until a grid comes over it; under the grid it is
// drawn in pieces, each filled on its own.
TEST_F(ShapeCacheNodeTest, AClippedBitmapUnderAGridIsFilledPerPiece) {
  auto* shape = new ShapePathData();
  Render::RawImage* image = Render::RawImage::Create(Render::Format_R8G8B8A8, 1, {2, 2}, 0, nullptr, nullptr);
  auto* bitmap = new Render::PaintFill();
  bitmap->SetImage(image);
  bitmap->FillMode = Render::PaintFill::Mode_Clamp;
  shape->AddFillStyle(0, bitmap);
  bitmap->Release();
  image->Release();
  shape->StartPath(1, 0, 0);
  shape->MoveTo(0, 0);
  shape->LineTo(2000, 0);
  shape->LineTo(2000, 2000);
  shape->LineTo(0, 2000);
  shape->CloseFigure();
  shape->EndShape();
  auto* provider = new ShapeMeshProvider(shape);
  shape->Release();
  ASSERT_EQ(provider->GetLayer(0).LayerMode, ShapeLayerRecord::Mode_ClippedBitmap);
  Render::TreeShape::SetShape(node_, static_cast<RefCountBase*>(provider));
  Render::TreeNode* owner = movie_->context->CreateContainerNode();
  Render::TreeContainer::Remove(movie_->root, 0, 1);
  Render::TreeContainer::Add(owner, node_);
  Render::TreeContainer::Add(movie_->root, owner);
  ASSERT_TRUE(movie_->Frame(hal_));
  auto* cache = dynamic_cast<TreeCacheShapeLayer*>(Render::CacheNodeOf(node_));
  ASSERT_NE(cache, nullptr);
  // One fill: a plain mesh drawn as a simple shape item in a list made with the binding's fill;
  // filled per piece: a complex mesh and a complex shape item.
  auto drawsSimple = [&](bool simple) {
    ASSERT_NE(Mesh(), nullptr);
    EXPECT_EQ(Mesh()->AsMesh() != nullptr, simple);
    EXPECT_EQ(cache->GetItem()->GetHandlerId(),
              uint32_t(simple ? Render::RenderItemHandler::Id_Shape : Render::RenderItemHandler::Id_ComplexShape));
    auto* list = dynamic_cast<Render::ShapeOwnerList*>(cache->GetItem()->Owner);
    EXPECT_EQ(list != nullptr, simple);
    if (list) {
      EXPECT_EQ(list->GetPrimitive()->GetFill(), cache->GetFillBinding().Fill);
    }
  };
  EXPECT_FALSE(cache->GetFillBinding().PerStyle);
  drawsSimple(true);
  ASSERT_TRUE(owner->SetScissorRect(RectF{200, 200, 1800, 1800}));
  ASSERT_TRUE(movie_->Frame(hal_));
  EXPECT_TRUE(cache->GetFillBinding().PerStyle);
  ASSERT_NE(Mesh(), nullptr);
  EXPECT_NE(Mesh()->GetScale9(), nullptr);
  drawsSimple(false);
  ASSERT_TRUE(owner->SetScissorRect(RectF{0, 0, 0, 0}));
  ASSERT_TRUE(movie_->Frame(hal_));
  EXPECT_FALSE(cache->GetFillBinding().PerStyle);
  drawsSimple(true);
  owner->Release();
  provider->Release();
}

// The 2D map a projected shape is keyed by: the projection of three corners of its bounds;
// seen edge-on, or for a stroke, a uniform scale of the diagonal instead.
TEST_F(ShapeCacheNodeTest, ProjectedKeyMatrices) {
  Render::Matrix4x4 p;
  p.SetIdentity();
  p.M[0][0] = p.M[1][1] = 0.01f;
  const RectF bounds{0, 0, 100, 50};
  // (x, y) -> ((0.01 x + 1) 400, (1 - 0.01 y) 300) on an 800 x 600 viewport.
  Render::Matrix2x4 m = TreeCacheShapeLayer::ComputeProjectedMatrix(p, bounds, 800, 600, false, 0.001f, 0.05f);
  EXPECT_NEAR(m.M[0][0], 4, 1e-4);
  EXPECT_NEAR(m.M[1][1], -3, 1e-4);
  EXPECT_NEAR(m.M[0][3], 400, 1e-3);
  EXPECT_NEAR(m.M[1][3], 300, 1e-3);
  // Edge-on: y flattened away. The diagonal's image is (4 k, 0): s = 4 k with k = 0.70710677.
  Render::Matrix4x4 edge = p;
  edge.M[1][1] = 0;
  m = TreeCacheShapeLayer::ComputeProjectedMatrix(edge, bounds, 800, 600, false, 0.001f, 0.05f);
  EXPECT_NEAR(m.M[0][0], 4 * 0.70710677f, 1e-4);
  EXPECT_EQ(m.M[1][1], m.M[0][0]);
  EXPECT_EQ(m.M[0][1], 0.0f);
  EXPECT_EQ(m.M[0][3], 0.0f);
  // A stroke always takes the uniform scale, at least the minimum stroke scale.
  m = TreeCacheShapeLayer::ComputeProjectedMatrix(p, bounds, 800, 600, true, 0.001f, 0.05f);
  EXPECT_NEAR(m.M[0][0], std::sqrt(4.0f * 4 + 3 * 3) * 0.70710677f, 1e-3);
  Render::Matrix4x4 tiny = p;
  tiny.M[0][0] = tiny.M[1][1] = 1e-7f;
  m = TreeCacheShapeLayer::ComputeProjectedMatrix(tiny, bounds, 800, 600, true, 0.001f, 0.05f);
  EXPECT_EQ(m.M[0][0], 0.05f);
}

// A one-style layer is bound to the fill manager's fill for its style; a layer of several
// styles is filled per style. Refreshing an unchanged binding keeps the mesh.
TEST_F(ShapeCacheNodeTest, FillBindings) {
  ASSERT_TRUE(movie_->Frame(hal_));
  auto* cache = dynamic_cast<TreeCacheShapeLayer*>(Render::CacheNodeOf(node_));
  ASSERT_NE(cache, nullptr);
  EXPECT_FALSE(cache->GetFillBinding().PerStyle);
  ASSERT_NE(cache->GetFillBinding().Fill, nullptr);
  Render::MeshBase* mesh = Mesh();
  ASSERT_NE(mesh, nullptr);
  const uintptr_t word = cache->RefreshBinding(hal_);
  EXPECT_EQ(word, reinterpret_cast<uintptr_t>(cache->GetFillBinding().Fill));
  EXPECT_EQ(Mesh(), mesh);

  auto* shape = new ShapePathData();
  shape->AddFillStyle(0xFF0000FF);
  auto* gradient = new Render::PaintFill();
  shape->AddFillStyle(0, gradient);
  gradient->Release();
  shape->StartPath(1, 2, 0);
  shape->MoveTo(0, 0);
  shape->LineTo(2000, 0);
  shape->LineTo(0, 2000);
  shape->CloseFigure();
  shape->EndShape();
  auto* provider = new ShapeMeshProvider(shape);
  shape->Release();
  ASSERT_EQ(provider->GetLayerStyleCount(0), 2u);
  Render::TreeShape::SetShape(node_, static_cast<RefCountBase*>(provider));
  ASSERT_TRUE(movie_->Frame(hal_));
  cache = dynamic_cast<TreeCacheShapeLayer*>(Render::CacheNodeOf(node_));
  ASSERT_NE(cache, nullptr);
  EXPECT_TRUE(cache->GetFillBinding().PerStyle);
  EXPECT_EQ(cache->GetFillBinding().Fill, nullptr);
  EXPECT_EQ(cache->RefreshBinding(hal_), reinterpret_cast<uintptr_t>(static_cast<Render::MeshProvider*>(provider)));
  provider->Release();
}

// A shape node cloned into another context shows the same shape at the same ratio.
TEST_F(ShapeCacheNodeTest, ShapeNodesCloneIntoAnotherContext) {
  static_cast<Render::TreeShape*>(node_->GetWritableData(Render::Change_Value))->Value = 0.25f;
  Place(2, 70);
  Render::Testing::TestMovie other;
  Render::TreeNode* clone = node_->CloneInto(other.context);
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->GetContext(), other.context);
  const auto* data = static_cast<const Render::TreeShape*>(clone->GetData());
  ASSERT_EQ(data->Type, Render::TreeNodeData::Type_Shape);
  EXPECT_EQ(data->Shape, static_cast<RefCountBase*>(provider_));
  EXPECT_EQ(data->Value, 0.25f);
  EXPECT_EQ(data->GetMatrix2D().M[0][3], 70.0f);
  clone->Release();
}

// A script drawing's node gets a new shape at every commit: when a line joins the fill, both
// layers are drawn, not only the first.
TEST_F(ShapeCacheNodeTest, ADrawingThatGainsALayerDrawsEveryLayer) {
  auto* drawing = new DrawingContext(movie_->context);
  ASSERT_NE(drawing->GetRenderContainer(), nullptr);
  Render::TreeContainer::Add(movie_->root, drawing->GetRenderContainer());
  drawing->BeginSolidFill(0xFF00FF00);
  drawing->MoveTo(0, 0);
  drawing->LineTo(1000, 0);
  drawing->LineTo(1000, 1000);
  drawing->EndFill();
  drawing->Commit();
  ASSERT_TRUE(movie_->Frame(hal_));
  drawing->SetLineStyle(40, 0xFF0000FF, false, 0, 0, 0, 3);
  drawing->MoveTo(0, 2000);
  drawing->LineTo(1000, 2000);
  drawing->Commit();
  ASSERT_TRUE(movie_->Frame(hal_));
  ASSERT_EQ(Render::GetChildCount(drawing->GetRenderContainer()), 1u);
  Render::TreeNode* node = Render::TreeContainer::Of(drawing->GetRenderContainer())->Children.Get(0);
  const auto* data = static_cast<const Render::TreeShape*>(node->GetData());
  auto* provider = dynamic_cast<ShapeMeshProvider*>(data->Shape);
  ASSERT_NE(provider, nullptr);
  ASSERT_EQ(provider->LayerCount(), 2u);
  std::vector<uint32_t> drawn;
  Render::TreeCacheNode* cache = Render::CacheNodeOf(node);
  ASSERT_NE(cache, nullptr);
  auto note = [&](Render::TreeCacheNode* c) {
    if (auto* layer = dynamic_cast<TreeCacheShapeLayer*>(c); layer && layer->GetMesh()) drawn.push_back(layer->GetLayer());
  };
  note(cache);
  for (Render::TreeCacheNode* c = cache->GetFirstChild(); c; c = c->GetNextSibling()) note(c);
  EXPECT_EQ(drawn, (std::vector<uint32_t>{0, 1}));
  Render::TreeContainer::Remove(movie_->root, Render::GetChildCount(movie_->root) - 1, 1);
  drawing->Release();
  ASSERT_TRUE(movie_->Frame(hal_));
}

// A node that stood alone for a one-layer shape and is given a shape of several: a
// TreeCacheShape takes its place under the same parent, and every layer is drawn.
TEST_F(ShapeCacheNodeTest, AOneLayerNodeGivenSeveralLayersDrawsThemAll) {
  auto* shape = new ShapePathData();
  shape->AddFillStyle(0xFF0000FF);
  StrokeStyle line;
  line.Width = 40;
  line.Color = 0xFF00FF00;
  shape->AddLineStyle(line);
  shape->StartPath(1, 0, 1);
  shape->MoveTo(0, 0);
  shape->LineTo(2000, 0);
  shape->LineTo(2000, 2000);
  shape->CloseFigure();
  shape->EndShape();
  auto* twoLayers = new ShapeMeshProvider(shape);
  shape->Release();
  ASSERT_EQ(twoLayers->LayerCount(), 2u);
  Place(1, 100);
  ASSERT_TRUE(movie_->Frame(hal_));
  auto* alone = dynamic_cast<TreeCacheShapeLayer*>(Render::CacheNodeOf(node_));
  ASSERT_NE(alone, nullptr);

  auto drawnLayers = [&]() {
    std::vector<uint32_t> layers;
    auto* top = dynamic_cast<Render::TreeCacheContainer*>(Render::CacheNodeOf(movie_->root));
    if (!top) return layers;
    const Render::ItemRange chain = top->GetDrawChain(hal_, false);
    uint32_t n = chain.Count();
    for (Render::RenderItem* i = chain.First; i && n; i = i->Next, --n) {
      if (auto* layer = dynamic_cast<TreeCacheShapeLayer*>(i->Node); layer && layer->GetNode() == node_) {
        EXPECT_NE(layer->GetMesh(), nullptr) << layer->GetLayer();
        EXPECT_EQ(layer->GetMatrixHandle().GetMatrix2D().M[0][3], 100.0f) << layer->GetLayer();
        layers.push_back(layer->GetLayer());
      }
    }
    return layers;
  };
  EXPECT_EQ(drawnLayers(), std::vector<uint32_t>{0});

  Render::TreeShape::SetShape(node_, static_cast<RefCountBase*>(twoLayers));
  ASSERT_TRUE(movie_->Frame(hal_));
  auto* several = dynamic_cast<TreeCacheShape*>(Render::CacheNodeOf(node_));
  ASSERT_NE(several, nullptr);
  EXPECT_EQ(several->GetParent(), Render::CacheNodeOf(movie_->root));
  EXPECT_EQ(several->GetRetired(), alone);
  EXPECT_EQ(alone->GetParent(), nullptr);
  EXPECT_EQ(drawnLayers(), (std::vector<uint32_t>{0, 1}));

  // Back to one layer: the container keeps a single layer node; and the node can grow again.
  Render::TreeShape::SetShape(node_, static_cast<RefCountBase*>(provider_));
  ASSERT_TRUE(movie_->Frame(hal_));
  EXPECT_EQ(Render::CacheNodeOf(node_), several);
  EXPECT_EQ(drawnLayers(), std::vector<uint32_t>{0});
  Render::TreeShape::SetShape(node_, static_cast<RefCountBase*>(twoLayers));
  ASSERT_TRUE(movie_->Frame(hal_));
  EXPECT_EQ(drawnLayers(), (std::vector<uint32_t>{0, 1}));

  // A node out of the tree when it is given several layers draws them all when it is back.
  Render::TreeNode* away = movie_->context->CreateShapeNode();
  Render::TreeShape::SetShape(away, static_cast<RefCountBase*>(provider_));
  Render::TreeContainer::Add(movie_->root, away);
  ASSERT_TRUE(movie_->Frame(hal_));
  ASSERT_NE(dynamic_cast<TreeCacheShapeLayer*>(Render::CacheNodeOf(away)), nullptr);
  Render::TreeContainer::Remove(movie_->root, Render::GetChildCount(movie_->root) - 1, 1);
  ASSERT_TRUE(movie_->Frame(hal_));
  Render::TreeShape::SetShape(away, static_cast<RefCountBase*>(twoLayers));
  ASSERT_TRUE(movie_->Frame(hal_));
  Render::TreeContainer::Add(movie_->root, away);
  ASSERT_TRUE(movie_->Frame(hal_));
  auto* back = dynamic_cast<TreeCacheShape*>(Render::CacheNodeOf(away));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetParent(), Render::CacheNodeOf(movie_->root));
  int backLayers = 0;
  for (Render::TreeCacheNode* c = back->GetFirstChild(); c; c = c->GetNextSibling(), ++backLayers) {
    EXPECT_NE(static_cast<TreeCacheShapeLayer*>(c)->GetMesh(), nullptr) << backLayers;
  }
  EXPECT_EQ(backLayers, 2);
  Render::TreeContainer::Remove(movie_->root, Render::GetChildCount(movie_->root) - 1, 1);
  away->Release();
  ASSERT_TRUE(movie_->Frame(hal_));

  // Another alone node, given several layers and a mask in the same frame: the mask follows
  // to the node that takes its place.
  Render::TreeNode* other = movie_->context->CreateShapeNode();
  Render::TreeShape::SetShape(other, static_cast<RefCountBase*>(provider_));
  Render::TreeContainer::Add(movie_->root, other);
  ASSERT_TRUE(movie_->Frame(hal_));
  ASSERT_NE(dynamic_cast<TreeCacheShapeLayer*>(Render::CacheNodeOf(other)), nullptr);
  Render::TreeNode* mask = movie_->context->CreateContainerNode();
  Render::TreeNode* maskShape = movie_->context->CreateShapeNode();
  Render::TreeShape::SetShape(maskShape, static_cast<RefCountBase*>(provider_));
  Render::TreeContainer::Add(mask, maskShape);
  Render::TreeShape::SetShape(other, static_cast<RefCountBase*>(twoLayers));
  ASSERT_TRUE(other->SetMask(mask));
  ASSERT_TRUE(movie_->Frame(hal_));
  ASSERT_TRUE(movie_->Frame(hal_));
  auto* masked = dynamic_cast<TreeCacheShape*>(Render::CacheNodeOf(other));
  ASSERT_NE(masked, nullptr);
  EXPECT_EQ(masked->GetMask(), Render::CacheNodeOf(mask));
  EXPECT_EQ(masked->GetRetired()->GetMask(), nullptr);
  ASSERT_TRUE(other->SetMask(nullptr));
  maskShape->Release();
  mask->Release();

  // A mask that is itself a one-layer shape node, given several layers, stays the mask.
  Render::TreeNode* shapeMask = movie_->context->CreateShapeNode();
  Render::TreeShape::SetShape(shapeMask, static_cast<RefCountBase*>(provider_));
  ASSERT_TRUE(other->SetMask(shapeMask));
  ASSERT_TRUE(movie_->Frame(hal_));
  ASSERT_NE(dynamic_cast<TreeCacheShapeLayer*>(Render::CacheNodeOf(shapeMask)), nullptr);
  Render::TreeShape::SetShape(shapeMask, static_cast<RefCountBase*>(twoLayers));
  ASSERT_TRUE(movie_->Frame(hal_));
  auto* grown = dynamic_cast<TreeCacheShape*>(Render::CacheNodeOf(shapeMask));
  ASSERT_NE(grown, nullptr);
  EXPECT_EQ(masked->GetMask(), grown);
  EXPECT_TRUE(masked->GetFlags() & Render::TreeCacheNode::Flag_HasMask);
  // Its layer nodes are its children (not masks of it), drawn inside the mask.
  auto layersOf = [](TreeCacheShape* shape) {
    std::vector<uint32_t> layers;
    for (Render::TreeCacheNode* c = shape->GetFirstChild(); c; c = c->GetNextSibling()) {
      auto* layer = dynamic_cast<TreeCacheShapeLayer*>(c);
      if (layer && (layer->GetFlags() & Render::TreeCacheNode::Flag_InMask)) layers.push_back(layer->GetLayer());
    }
    return layers;
  };
  EXPECT_EQ(layersOf(grown), (std::vector<uint32_t>{0, 1}));
  EXPECT_EQ(grown->GetMask(), nullptr);
  ASSERT_TRUE(other->SetMask(nullptr));
  shapeMask->Release();
  // A shape of several layers that is a mask from the start: the same.
  Render::TreeNode* wideMask = movie_->context->CreateShapeNode();
  Render::TreeShape::SetShape(wideMask, static_cast<RefCountBase*>(twoLayers));
  ASSERT_TRUE(other->SetMask(wideMask));
  ASSERT_TRUE(movie_->Frame(hal_));
  auto* wide = dynamic_cast<TreeCacheShape*>(Render::CacheNodeOf(wideMask));
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(masked->GetMask(), wide);
  EXPECT_EQ(layersOf(wide), (std::vector<uint32_t>{0, 1}));
  ASSERT_TRUE(other->SetMask(nullptr));
  wideMask->Release();
  other->Release();
  ASSERT_TRUE(movie_->Frame(hal_));
  twoLayers->Release();
}

}  // namespace
}  // namespace Calyxa::Orl
