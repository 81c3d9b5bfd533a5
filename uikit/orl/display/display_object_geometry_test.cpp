#include "uikit/orl/display/display_object.h"

#include "uikit/orl/display/geom_data.h"
#include "uikit/orl/movie/movie_test_support.h"
#include "uikit/orl/movie/view_3d.h"
#include "uikit/render/context/node_state_bag.h"
#include "uikit/render/context/node_states.h"
#include "uikit/render/context/tree_node.h"
#include "uikit/render/context/tree_node_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>

namespace Calyxa::Orl {
namespace {

using Render::Matrix2x4;
using Render::RectF;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kDeg = 3.14159265358979323846 / 180;

class GeomBox : public DisplayObject {
 public:
  GeomBox(AS3::MovieRoot* root, RectF bounds) : DisplayObject(root, nullptr, 5), bounds_(bounds) {}
  Render::TreeNode* CreateRenderNode(Render::Context& context) override { return context.CreateContainerNode(); }
  CharacterDef* GetCharacterDef() const override { return nullptr; }
  void GetBounds(RectF* out, const Matrix2x4& m) const override {
    if (bounds_.IsEmpty()) {
      *out = RectF{0, 0, 0, 0};
      return;
    }
    m.EncloseTransform(out, bounds_);
  }

 private:
  RectF bounds_;
};

class GeometryTest : public Testing::MovieTestBase {
 protected:
  void SetUp() override {
    MovieTestBase::SetUp();
    def_ = Load();
    movie_ = Play(def_);
    ASSERT_NE(movie_, nullptr);
    root_ = movie_->GetScriptRoot();
    box_ = new GeomBox(root_, RectF{0, 0, 100, 50});
  }
  void TearDown() override {
    box_->Release();
    movie_->Release();
    def_->Release();
    MovieTestBase::TearDown();
  }
  void ExpectMatrix(const Matrix2x4& expected, double tolerance = 1e-4) {
    const Matrix2x4 m = box_->GetMatrix();
    for (int r = 0; r < 2; ++r) {
      for (int c = 0; c < 4; ++c) EXPECT_NEAR(m.M[r][c], expected.M[r][c], tolerance) << r << "," << c;
    }
  }
  MovieDefImpl* def_ = nullptr;
  MovieImpl* movie_ = nullptr;
  AS3::MovieRoot* root_ = nullptr;
  GeomBox* box_ = nullptr;
};

TEST_F(GeometryTest, PositionsAreWholeTwipsAndNeverWrap) {
  struct Case {
    double pixels;
    int32_t twips;
  } cases[] = {
      {1.234, 24},  // floor(24.68)
      {-1.234, -25},
      {kInf, 0},
      {-kInf, 0},
      {1e300, INT32_MAX},  // clamped before the conversion
      {-1e300, INT32_MIN},
  };
  for (const Case& c : cases) {
    box_->SetX(c.pixels);
    box_->SetY(c.pixels);
    GeomData g;
    box_->GetGeomData(&g);
    EXPECT_EQ(g.X, c.twips) << c.pixels;
    EXPECT_EQ(g.Y, c.twips) << c.pixels;
    EXPECT_DOUBLE_EQ(box_->GetX(), c.twips * 0.05);
    EXPECT_EQ(box_->GetMatrix().M[0][3], float(c.twips));
  }
  box_->SetX(3);
  box_->SetX(kNaN);
  EXPECT_DOUBLE_EQ(box_->GetX(), 3);
  EXPECT_FALSE(box_->IsTimelineControlled());
}

TEST_F(GeometryTest, ScalesAndRotationReworkTheMatrix) {
  box_->SetRotation(190);
  // An ActionScript 3 movie reads the angle back reduced into -180...180, as the matrix turns.
  EXPECT_DOUBLE_EQ(box_->GetRotation(), -170);
  const double c = std::cos(-170 * kDeg), s = std::sin(-170 * kDeg);
  ExpectMatrix(Matrix2x4{{{float(c), float(-s), 0, 0}, {float(s), float(c), 0, 0}}});

  box_->SetRotation(30);
  box_->SetXScale(200);
  box_->SetYScale(-50);
  const double c3 = std::cos(30 * kDeg), s3 = std::sin(30 * kDeg);
  ExpectMatrix(Matrix2x4{{{float(2 * c3), float(0.5 * s3), 0, 0}, {float(2 * s3), float(-0.5 * c3), 0, 0}}});
  EXPECT_DOUBLE_EQ(box_->GetXScale(), 200);
  EXPECT_DOUBLE_EQ(box_->GetYScale(), -50);

  // Non-finite scales change nothing; a non-finite rotation changes nothing either.
  const Matrix2x4 before = box_->GetMatrix();
  for (double v : {kInf, -kInf, kNaN}) {
    box_->SetXScale(v);
    box_->SetYScale(v);
  }
  box_->SetRotation(kNaN);
  EXPECT_EQ(box_->GetMatrix(), before);
  EXPECT_DOUBLE_EQ(box_->GetXScale(), 200);
  EXPECT_DOUBLE_EQ(box_->GetRotation(), 30);
}

TEST_F(GeometryTest, ScalingKeepsTheSkewOfTheBaseMatrix) {
  // A skewed matrix put in place by something else: the record is taken anew from it.
  box_->SetMatrix(Matrix2x4{{{1, 0.5f, 0, 40}, {0, 1, 0, 60}}});
  EXPECT_DOUBLE_EQ(box_->GetX(), 2);
  EXPECT_DOUBLE_EQ(box_->GetY(), 3);
  box_->SetXScale(300);
  ExpectMatrix(Matrix2x4{{{3, 0.5f, 0, 40}, {0, 1, 0, 60}}});
  // Moved again from outside (a drag, the timeline): the next getter sees the new place.
  Matrix2x4 moved = box_->GetMatrix();
  moved.M[0][3] = 400;
  box_->SetMatrix(moved);
  EXPECT_DOUBLE_EQ(box_->GetX(), 20);
}

TEST_F(GeometryTest, WidthAndHeightFollowTheBounds) {
  EXPECT_DOUBLE_EQ(box_->GetWidth(), 5);
  EXPECT_DOUBLE_EQ(box_->GetHeight(), 2.5);
  box_->SetWidth(10);
  EXPECT_DOUBLE_EQ(box_->GetXScale(), 200);
  EXPECT_DOUBLE_EQ(box_->GetWidth(), 10);
  box_->SetHeight(-5);  // the stored scales lose their sign
  EXPECT_DOUBLE_EQ(box_->GetYScale(), 200);
  EXPECT_DOUBLE_EQ(box_->GetHeight(), 5);
  box_->SetWidth(kNaN);
  box_->SetWidth(-kInf);
  EXPECT_DOUBLE_EQ(box_->GetWidth(), 10);
  box_->SetWidth(kInf);  // counts as 0
  EXPECT_DOUBLE_EQ(box_->GetXScale(), 0);

  // The extent goes to the nearest whole twip before turning into pixels.
  auto* odd = new GeomBox(root_, RectF{0, 0, 30.5f, 10});
  EXPECT_DOUBLE_EQ(odd->GetWidth(), 1.55);
  odd->Release();
  // Nothing to scale: the scale becomes 0.
  auto* empty = new GeomBox(root_, RectF{0, 0, 0, 0});
  empty->SetWidth(10);
  EXPECT_DOUBLE_EQ(empty->GetXScale(), 0);
  empty->Release();
}

TEST_F(GeometryTest, TheThreeDimensionalTransformComposesInOrder) {
  // T(400, 0, 100) * Rz(90) * Ry(90) * S(2, 1, 1), worked by hand.
  box_->SetX(20);
  box_->SetRotation(90);
  box_->SetXScale(200);
  box_->SetZ(100);
  box_->SetYRotation(90);
  EXPECT_TRUE(box_->Is3D());
  const Render::Matrix3x4 m = box_->GetMatrix3D();
  const float expected[3][4] = {{0, -1, 0, 400}, {0, 0, 1, 0}, {-2, 0, 0, 100}};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(m.M[r][c], expected[r][c], 1e-5) << r << "," << c;
  }
  // The getters still answer what was set, not what the 3D matrix shows from the front.
  EXPECT_DOUBLE_EQ(box_->GetXScale(), 200);
  EXPECT_DOUBLE_EQ(box_->GetRotation(), 90);
  EXPECT_DOUBLE_EQ(box_->GetYRotation(), 90);
  EXPECT_DOUBLE_EQ(box_->GetX(), 20);
  // Infinite z counts as 0; an infinite z scale is ignored.
  box_->SetZ(kInf);
  box_->SetZScale(kInf);
  EXPECT_DOUBLE_EQ(box_->GetZ(), 0);
  EXPECT_DOUBLE_EQ(box_->GetZScale(), 100);
}

TEST_F(GeometryTest, PointsMapThroughTheParentChain) {
  auto* parent = new GeomBox(root_, RectF{0, 0, 10, 10});
  parent->SetMatrix(Matrix2x4{{{2, 0, 0, 100}, {0, 2, 0, 50}}});
  box_->SetParent(parent);
  box_->SetMatrix(Matrix2x4{{{1, 0, 0, 10}, {0, 1, 0, 20}}});
  float gx = 0, gy = 0, lx = 0, ly = 0;
  box_->LocalToGlobal(5, 5, &gx, &gy);
  EXPECT_FLOAT_EQ(gx, 130);
  EXPECT_FLOAT_EQ(gy, 100);
  ASSERT_TRUE(box_->GlobalToLocal(gx, gy, &lx, &ly));
  EXPECT_FLOAT_EQ(lx, 5);
  EXPECT_FLOAT_EQ(ly, 5);
  ASSERT_TRUE(box_->GlobalToLocal(15, 25, &lx, &ly, true));  // one level: the parent's space
  EXPECT_FLOAT_EQ(lx, 5);
  EXPECT_FLOAT_EQ(ly, 5);
  float lz = 1;
  ASSERT_TRUE(box_->GlobalToLocalPoint(gx, gy, &lx, &ly, &lz));  // the 3D mapping of a flat tree
  EXPECT_FLOAT_EQ(lx, 5);
  EXPECT_FLOAT_EQ(ly, 5);
  EXPECT_EQ(lz, 0);
  EXPECT_TRUE(DisplayObject::IsAncestor(parent, box_));
  EXPECT_FALSE(DisplayObject::IsAncestor(box_, parent));
  // A flattened object has no local point.
  box_->SetXScale(0);
  EXPECT_FALSE(box_->GlobalToLocal(gx, gy, &lx, &ly));
  EXPECT_FALSE(box_->GlobalToLocalPoint(gx, gy, &lx, &ly, &lz));
  box_->SetParent(nullptr);
  parent->Release();
}

}  // namespace
}  // namespace Calyxa::Orl

namespace Calyxa::Orl {
namespace {

TEST_F(GeometryTest, PerspectiveSetsUpTheNodesViewOnce) {
  const RectF frame = movie_->GetVisibleFrame();
  ASSERT_GT(frame.x2 - frame.x1, 0) << "the test movie shows a frame";
  Render::Matrix4x4 projection;
  EXPECT_FALSE(box_->GetProjectionMatrix3D(&projection, false));
  EXPECT_EQ(box_->GetFieldOfView(), 0);
  // A focal length alone: the field of view is taken as 55 degrees, the centre as the frame's.
  box_->SetFocalLength(kNaN);
  EXPECT_FALSE(box_->GetProjectionMatrix3D(&projection, false));
  box_->SetFocalLength(3000);
  ASSERT_TRUE(box_->GetProjectionMatrix3D(&projection, false));
  Render::Matrix4x4 expected;
  Render::Matrix3x4 eye, expectedEye;
  SetupView3D(&expectedEye, &expected, frame, (frame.x1 + frame.x2) / 2, (frame.y1 + frame.y2) / 2, 55, 3000, false);
  EXPECT_EQ(projection, expected);
  ASSERT_TRUE(box_->GetViewMatrix3D(&eye, false));
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_EQ(eye.M[r][c], expectedEye.M[r][c]);
  }
  // The renderer gets the eye after the step from viewport pixels back to stage twips:
  // eye × T(x1, y1) × S(frame width / viewport width, frame height / viewport height).
  MovieViewport viewport;
  movie_->GetViewport(&viewport);
  const double sx = double(frame.x2 - frame.x1) / viewport.Width, sy = double(frame.y2 - frame.y1) / viewport.Height;
  const auto* data = static_cast<const Render::TreeNodeData*>(box_->PeekRenderNode()->GetData());
  const auto* screen = Render::StateObject<Render::Matrix3x4State>(data->GetStateValue(Render::State_ViewMatrix));
  ASSERT_NE(screen, nullptr);
  for (int r = 0; r < 3; ++r) {
    const double row[4] = {eye.M[r][0] * sx, eye.M[r][1] * sy, eye.M[r][2],
                           eye.M[r][0] * frame.x1 + eye.M[r][1] * frame.y1 + eye.M[r][3]};
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(screen->M.M[r][c], row[c], 1e-4 * (1 + std::fabs(row[c]))) << r << "," << c;
  }
  // The same value again changes nothing: the update does not run.
  box_->ClearProjectionMatrix3D();
  box_->SetFocalLength(3000);
  EXPECT_FALSE(box_->GetProjectionMatrix3D(&projection, false));
  box_->SetFieldOfView(kInf);  // counts as 0, which it already is
  EXPECT_FALSE(box_->GetProjectionMatrix3D(&projection, false));
  box_->SetFieldOfView(70);
  EXPECT_TRUE(box_->GetProjectionMatrix3D(&projection, false));
  EXPECT_EQ(box_->GetFieldOfView(), 70);
}

TEST_F(GeometryTest, PointsRoundTripThroughThreeDimensions) {
  // A turned child seen straight on, then through its parent's perspective.
  auto* parent = new GeomBox(root_, RectF{0, 0, 10, 10});
  box_->SetParent(parent);
  box_->SetX(100);
  box_->SetY(50);
  box_->SetYRotation(40);
  box_->SetXRotation(-25);
  ASSERT_TRUE(box_->Is3D());
  for (bool perspective : {false, true}) {
    if (perspective) parent->SetFieldOfView(60);
    const float points[3][2] = {{0, 0}, {500, 200}, {-300, 900}};
    for (const auto& p : points) {
      float gx = 0, gy = 0, lx = 0, ly = 0;
      box_->LocalToGlobal(p[0], p[1], &gx, &gy);
      ASSERT_TRUE(box_->GlobalToLocal(gx, gy, &lx, &ly)) << perspective;
      EXPECT_NEAR(lx, p[0], 0.5) << perspective;
      EXPECT_NEAR(ly, p[1], 0.5) << perspective;
      float px = 0, py = 0, pz = 1;
      ASSERT_TRUE(box_->GlobalToLocalPoint(gx, gy, &px, &py, &pz)) << perspective;
      EXPECT_EQ(px, lx);
      EXPECT_EQ(py, ly);
      EXPECT_EQ(pz, 0);
    }
  }
  // Under the perspective a point off the centre lands elsewhere than straight on.
  float straightX = 0, straightY = 0, seenX = 0, seenY = 0;
  parent->ClearProjectionMatrix3D();
  box_->LocalToGlobal(900, 900, &straightX, &straightY);
  parent->SetFieldOfView(30);
  box_->LocalToGlobal(900, 900, &seenX, &seenY);
  EXPECT_GT(std::fabs(seenX - straightX) + std::fabs(seenY - straightY), 1);
  box_->SetParent(nullptr);
  parent->Release();
}

TEST_F(GeometryTest, TheRootsDefaultPerspectiveProjectsTurnedObjects) {
  // The stage and the main timeline start with a 55 degree field of view. A child at (150, 100)
  // px turned by rotationY 30 shows its corner (u, v) at c + f (p - c) / (f + z), with the
  // stage point p = (150 + u cos 30, 100 + v), z = -u sin 30, c the frame's centre and
  // f = (w / 2) / tan(27.5 degrees): the pinhole seen from -f, worked out apart from the code.
  DisplayObject* main = root_->GetMainTimeline();
  ASSERT_NE(main, nullptr);
  ASSERT_NE(main->GetParent(), nullptr);
  EXPECT_EQ(main->GetFieldOfView(), 55);
  EXPECT_EQ(main->GetParent()->GetFieldOfView(), 55);
  box_->SetParent(main);
  box_->SetX(150);
  box_->SetY(100);
  box_->SetYRotation(30);
  const RectF frame = movie_->GetVisibleFrame();
  const double f = (frame.x2 - frame.x1) / 2.0 / std::tan(27.5 * kDeg);
  const double cx = (frame.x1 + frame.x2) / 2.0, cy = (frame.y1 + frame.y2) / 2.0;
  for (const auto& corner : {std::pair{0.0, 0.0}, {2000.0, 0.0}, {2000.0, 2000.0}, {0.0, 2000.0}}) {
    const double u = corner.first, v = corner.second;
    const double x = 3000 + u * std::cos(30 * kDeg), y = 2000 + v, z = -u * std::sin(30 * kDeg);
    float gx = 0, gy = 0;
    box_->LocalToGlobal(float(u), float(v), &gx, &gy);
    EXPECT_NEAR(gx, cx + f * (x - cx) / (f + z), 0.5) << u << "," << v;
    EXPECT_NEAR(gy, cy + f * (y - cy) / (f + z), 0.5) << u << "," << v;
  }
  box_->SetParent(nullptr);
}

}  // namespace
}  // namespace Calyxa::Orl
