#include "uikit/orl/shape/shape_character_def.h"

#include "uikit/kernel/test_support.h"
#include "uikit/render/mesh/scale9_grid.h"

#include <gtest/gtest.h>

#include <vector>

namespace Calyxa::Orl {
namespace shape_def_test {

// Stands in for the movie layer's mesh provider: fixed bounds, and a count of those made.
class FakeProvider : public ShapeMeshProvider {
 public:
  explicit FakeProvider(RectF bounds) : ShapeMeshProvider(nullptr), bounds_(bounds) {}
  RectF GetIdentityBounds() const override { return bounds_; }

 private:
  RectF bounds_;
};

struct FakeServices {
  static inline int made = 0;
  static inline std::vector<std::pair<float, float>> tested;
  static inline bool answer = true;
  static ShapeMeshProvider* Make(ShapeData*) {
    ++made;
    return new FakeProvider(RectF{-10, -20, 30, 40});
  }
  static bool PointIn(const ShapeData&, const Render::Scale9GridMapper*, float x, float y) {
    tested.push_back({x, y});
    return answer;
  }
};

class ShapeDefTest : public Calyxa::Testing::KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    FakeServices::made = 0;
    FakeServices::tested.clear();
    old_ = SetShapeServices(ShapeServices{&FakeServices::Make, &FakeServices::PointIn});
  }
  void TearDown() override {
    SetShapeServices(old_);
    KitTest::TearDown();
  }

  ShapeServices old_;
};

TEST_F(ShapeDefTest, BoundsComeFromTheShapeOrTheProvider) {
  auto* shape = new StyledShapeData;
  auto* def = new ShapeCharacterDef(shape);
  EXPECT_EQ(FakeServices::made, 1);
  // Empty stored bounds (as in a clone): the provider's.
  EXPECT_EQ(def->GetBoundsLocal(), (RectF{-10, -20, 30, 40}));
  EXPECT_EQ(def->GetRectBoundsLocal(), (RectF{-10, -20, 30, 40}));
  shape->SetBounds(RectF{0, 0, 100, 50});
  EXPECT_EQ(def->GetBoundsLocal(), (RectF{0, 0, 100, 50}));
  EXPECT_EQ(def->GetRectBoundsLocal(), (RectF{0, 0, 100, 50}));
  def->SetRectBoundsLocal(RectF{5, 5, 95, 45});
  EXPECT_EQ(def->GetRectBoundsLocal(), (RectF{5, 5, 95, 45}));
  shape->Release();
  def->Release();
}

TEST_F(ShapeDefTest, PointTestsStopAtTheBoundsThenAskTheShape) {
  auto* shape = new StyledShapeData;
  shape->SetBounds(RectF{0, 0, 100, 50});
  auto* def = new ShapeCharacterDef(shape);
  // A point exactly on the right edge passes the bounds test.
  EXPECT_TRUE(def->DefPointTestLocal(100, 25, false));
  EXPECT_FALSE(def->DefPointTestLocal(100.5f, 25, false));
  EXPECT_TRUE(FakeServices::tested.empty());
  FakeServices::answer = false;
  EXPECT_FALSE(def->DefPointTestLocal(50, 25, true));
  FakeServices::answer = true;
  EXPECT_EQ(FakeServices::tested.size(), 1u);

  // Under a scale9 grid the provider's bounds are mapped through it: with the owner scaled by 2
  // the corners keep their size, and the mapped bounds still reach x = -10.
  Render::Matrix2x4 owner, identity;
  owner.SetIdentity();
  identity.SetIdentity();
  owner.M[0][0] = owner.M[1][1] = 2;
  auto* grid = new Render::Scale9GridMapper(RectF{0, 0, 20, 20}, owner, identity, RectF{-10, -20, 30, 40});
  EXPECT_TRUE(def->PointTestLocal(-9.9f, 0, false, grid));
  EXPECT_TRUE(def->PointTestLocal(-5.0f, 0, false, grid));
  EXPECT_FALSE(def->PointTestLocal(-10.5f, 0, false, grid));
  grid->Release();
  shape->Release();
  def->Release();
}

TEST_F(ShapeDefTest, ProvidersAreSharedWithoutPerMovieImages) {
  auto* shape = new StyledShapeData;
  auto* def = new ShapeCharacterDef(shape);
  EXPECT_FALSE(def->NeedsResourceBinding());
  ShapeMeshProvider* a = def->GetMeshProvider(nullptr);
  ShapeMeshProvider* b = def->GetMeshProvider(nullptr);
  EXPECT_EQ(a, b);
  EXPECT_EQ(FakeServices::made, 1);
  a->Release();
  b->Release();
  shape->Release();
  def->Release();
  // Without the movie layer's services there is no provider, and no crash.
  SetShapeServices(ShapeServices{});
  auto* bare = new ShapeCharacterDef(nullptr);
  EXPECT_EQ(bare->GetMeshProvider(nullptr), nullptr);
  EXPECT_TRUE(bare->GetBoundsLocal().IsEmpty());
  bare->Release();
}

}  // namespace shape_def_test
}  // namespace Calyxa::Orl
