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
}

}  // namespace
}  // namespace Calyxa::Orl
