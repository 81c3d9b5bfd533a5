#include "uikit/orl/shape/shape_cache_node.h"

#include "uikit/kernel/test_support.h"
#include "uikit/orl/shape/shape_mesh_provider.h"
#include "uikit/orl/shape/shape_path_data.h"
#include "uikit/render/context/context.h"
#include "uikit/render/context/render_item.h"
#include "uikit/render/context/tree_container.h"
#include "uikit/render/context/tree_node.h"
#include "uikit/render/context/tree_shape.h"
#include "uikit/render/hal/test_recording_hal.h"
#include "uikit/render/mesh/mesh.h"

#include <gtest/gtest.h>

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
  Place(1, 500);
  ASSERT_TRUE(movie_->Frame(hal_));
  EXPECT_EQ(Mesh(), first) << "a move keeps the key";
  Place(4, 500);
  ASSERT_TRUE(movie_->Frame(hal_));
  Render::MeshBase* scaled = Mesh();
  ASSERT_NE(scaled, nullptr);
  EXPECT_NE(scaled, first) << "four times larger: out of the band";
  Place(1, 0);
  ASSERT_TRUE(movie_->Frame(hal_));
  EXPECT_EQ(Mesh(), first) << "the first key, found again";
  // Another morph ratio is another key.
  static_cast<Render::TreeShape*>(node_->GetWritableData(Render::Change_Value))->Value = 0.5f;
  ASSERT_TRUE(movie_->Frame(hal_));
  ASSERT_NE(Mesh(), nullptr);
  EXPECT_NE(Mesh(), first);
  EXPECT_EQ(Mesh()->GetParameter(), 0.5f);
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
  }
  // Gone from the tree, the node and its layer nodes go with the next frame.
  Render::TreeContainer::Remove(movie_->root, 1, 1);
  node->Release();
  ASSERT_TRUE(movie_->Frame(hal_));
  ASSERT_TRUE(movie_->Frame(hal_));
  provider->Release();
}

}  // namespace
}  // namespace Calyxa::Orl
