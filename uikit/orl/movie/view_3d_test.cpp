#include "uikit/orl/movie/view_3d.h"

#include "uikit/kernel/test_child_process.h"
#include "uikit/orl/movie/movie_impl.h"
#include "uikit/orl/movie/movie_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace Calyxa::Orl {
namespace {

using Render::Matrix2x4;
using Render::Matrix3x4;
using Render::Matrix4x4;
using Render::RectF;

// Matrices of the numpy model (testdata/view3d_model.py) by "case kind"; empty without numpy.
std::map<std::string, std::vector<double>> ViewModel() {
  std::map<std::string, std::vector<double>> numbers;
  const std::string script = std::string(VISTREL_TESTDATA_DIR) + "/view3d_model.py";
  const Testing::ChildResult run = Testing::RunChildProcess({Testing::Python3(), script});
  if (run.ExitCode != 0) return numbers;
  std::istringstream lines(run.Output);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string name, kind;
    words >> name >> kind;
    double v;
    while (words >> v) numbers[name + " " + kind].push_back(v);
  }
  return numbers;
}

void ExpectNear(const float* got, const std::vector<double>& want, const std::string& what) {
  for (size_t i = 0; i < want.size(); ++i) {
    const double tolerance = std::fmax(std::fabs(want[i]) * 1e-5, 1e-6);
    EXPECT_NEAR(got[i], want[i], tolerance) << what << " element " << i;
  }
}

TEST(View3DTest, MatricesAgainstTheTextbookFormulas) {
  struct Case {
    const char* name;
    RectF frame;
    float cx, cy, fov, focal;
    bool leftHanded;
  };
  const Case cases[] = {
      {"persp", {0, 0, 11000, 8000}, 5500, 4000, 55, 0, false},
      {"perspLH", {0, 0, 11000, 8000}, 5500, 4000, 55, 0, true},
      {"offcentre", {-200, 100, 4000, 3000}, 1000, 900, 30, 2500, false},
      {"ortho", {0, 0, 11000, 8000}, 5500, 4000, 0, 0, false},
      {"orthoLH", {0, 0, 11000, 8000}, 3000, 2000, -1, 700, true},
  };
  const auto model = ViewModel();
  if (model.empty()) std::printf("numpy model not run: only the hand-made numbers are checked\n");
  for (const Case& c : cases) {
    Matrix3x4 eye;
    Matrix4x4 projection;
    SetupView3D(&eye, &projection, c.frame, c.cx, c.cy, c.fov, c.focal, c.leftHanded);
    const std::string name = c.name;
    if (model.count(name + " eye")) {
      ExpectNear(&eye.M[0][0], model.at(name + " eye"), name + " eye");
      ExpectNear(&projection.M[0][0], model.at(name + " proj"), name + " projection");
    }
  }

  // Focal length 0 without a field of view: f = w / 2, near 1, far 100000; orthographic.
  Matrix3x4 eye;
  Matrix4x4 p;
  SetupView3D(&eye, &p, RectF{0, 0, 11000, 8000}, 5500, 4000, 0, 0, false);
  EXPECT_FLOAT_EQ(eye.M[2][3], -5500) << "the eye sits f = 5500 twips in front";
  EXPECT_FLOAT_EQ(p.M[0][0], 2.0f / 11000);
  EXPECT_FLOAT_EQ(p.M[1][1], 2.0f / 8000);
  EXPECT_FLOAT_EQ(p.M[2][2], 1.0f / (1 - 100000));
  EXPECT_FLOAT_EQ(p.M[2][3], 1.0f / (1 - 100000));
  EXPECT_EQ(p.M[3][3], 1.0f);
  // A frame wider than 100000 twips takes its width as the far plane.
  SetupView3D(nullptr, &p, RectF{0, 0, 300000, 8000}, 150000, 4000, 0, 0, false);
  EXPECT_FLOAT_EQ(p.M[2][2], 1.0f / (1 - 300000));
}

TEST(View3DTest, LookMatrixRefusesParallelUpAndDirection) {
  Matrix3x4 m;
  for (auto& row : m.M) {
    for (float& v : row) v = 7;
  }
  EXPECT_FALSE(MakeLookMatrix(&m, Vec3{1, 2, 3}, Vec3{0, 1, 0}, Vec3{0, 2, 0}));
  EXPECT_FALSE(MakeLookMatrix(&m, Vec3{1, 2, 3}, Vec3{0, 0, 0}, Vec3{0, 1, 0}));
  for (const auto& row : m.M) {
    for (float v : row) EXPECT_EQ(v, 7) << "nothing written";
  }
  ASSERT_TRUE(MakeLookMatrix(&m, Vec3{0, 0, -10}, Vec3{0, 0, 1}, Vec3{0, -1, 0}));
  EXPECT_FLOAT_EQ(m.M[2][3], 10);
}

TEST(View3DTest, RectangleIntersectionKeepsTouchingEdges) {
  RectF r{0, 0, 10, 10};
  r.Intersect(RectF{10, 2, 20, 5});
  EXPECT_EQ(r, (RectF{10, 2, 10, 5}));
  EXPECT_FALSE(r.IsPoint());
  RectF p{0, 0, 10, 10};
  p.Intersect(RectF{10, 10, 20, 20});
  EXPECT_TRUE(p.IsPoint());
  RectF d{0, 0, 10, 10};
  d.Intersect(RectF{11, 0, 20, 10});
  EXPECT_EQ(d, (RectF{0, 0, 0, 0}));
  Matrix3x4 a, b;
  a.SetIdentity();
  a.M[0][3] = 5;
  b.SetIdentity();
  b.M[0][0] = 2;
  a.Prepend(b);  // scale first, then move
  EXPECT_EQ(a.M[0][0], 2);
  EXPECT_EQ(a.M[0][3], 5);
  a.Prepend(a);
  EXPECT_EQ(a.M[0][0], 4);
  EXPECT_EQ(a.M[0][3], 15);
}

// The movie is 550 x 400 pixels in a viewport of the same size.
class ViewMappingTest : public Testing::ThreeFrameMovieTest {};

TEST_F(ViewMappingTest, RootPixelsToViewportPixels) {
  movie_->SetViewport([] {
    MovieViewport v;
    v.BufferWidth = v.Width = 1100;
    v.BufferHeight = v.Height = 800;
    return v;
  }());
  const float in[2] = {10, 20};
  float out[2];
  movie_->LocalToViewportPoint(out, in, nullptr);
  EXPECT_FLOAT_EQ(out[0], 20);
  EXPECT_FLOAT_EQ(out[1], 40);
  Matrix2x4 extra;
  extra.SetIdentity();
  extra.M[0][3] = 100;  // twips, before the view
  movie_->LocalToViewportPoint(out, in, &extra);
  EXPECT_FLOAT_EQ(out[0], 30);
  EXPECT_EQ(movie_->LocalToViewportRect(RectF{1, 2, 3, 4}, nullptr), (RectF{2, 4, 6, 8}));
}

TEST_F(ViewMappingTest, PathPointsGoThroughTheObjectsDisplayMatrix) {
  struct Clip : AS3::HostValueInterface {
    bool GetDisplayMatrix(const AS3::HostValue&, Matrix2x4* out) override {
      out->SetIdentity();
      out->M[0][0] = 2;  // twice the size, 100 twips (5 pixels) right
      out->M[0][3] = 5;
      return hasMatrix;
    }
    void ReleaseValue(AS3::HostValue*) override { ++releases; }
    bool hasMatrix = true;
    int releases = 0;
  } clip;
  support_->root->clip = &clip;
  const float in[2] = {10, 10};  // twips of the clip
  float out[2] = {-1, -1};
  ASSERT_TRUE(movie_->PathPointToViewport("root.Clip", in, out, nullptr));
  // The view's coefficients times 20 make the identity here: only the clip's matrix moves the
  // point, which is not scaled to twips first.
  EXPECT_FLOAT_EQ(out[0], 120);
  EXPECT_FLOAT_EQ(out[1], 10);
  clip.hasMatrix = false;
  EXPECT_FALSE(movie_->PathPointToViewport("root.Clip", in, out, nullptr));
  EXPECT_FALSE(movie_->PathPointToViewport("root.Known", in, out, nullptr)) << "a number is no display object";
  EXPECT_EQ(clip.releases, 2) << "the value is given back in every case";
  support_->root->clip = nullptr;
}

TEST_F(ViewMappingTest, FitRectToViewScalesPansAndAligns) {
  const Matrix2x4 before = movie_->GetViewMatrix();
  // Content inside the frame: nothing changes.
  movie_->FitRectToView(RectF{0, 0, 550, 400}, RectF{10, 10, 100, 100}, 0);
  EXPECT_EQ(movie_->GetViewMatrix(), before);

  // Content twice the frame's width: scaled by one half about its corner; it then fits, so it
  // does not move.
  auto place = [&](const RectF& content, uint32_t flags) {
    movie_->ResetViewMatrix();
    movie_->FitRectToView(RectF{0, 0, 550, 400}, content, flags);
    RectF shown;
    Matrix2x4 m = movie_->GetViewMatrix();
    m.EncloseTransform(&shown, RectF{content.x1 * 20, content.y1 * 20, content.x2 * 20, content.y2 * 20});
    return shown;
  };
  RectF shown = place(RectF{0, 0, 1100, 200}, 0);
  EXPECT_NEAR(shown.x1, 0, 1e-3);
  EXPECT_NEAR(shown.x2, 550, 1e-3);
  EXPECT_NEAR(shown.y1, 0, 1e-3);
  EXPECT_NEAR(shown.y2, 100, 1e-3);
  // Flag 1 only pans: the scale stays, the centres meet.
  shown = place(RectF{600, 500, 700, 600}, 1);
  EXPECT_NEAR(shown.x2 - shown.x1, 100, 1e-3);
  EXPECT_NEAR((shown.x1 + shown.x2) / 2, 275, 1e-3);
  EXPECT_NEAR((shown.y1 + shown.y2) / 2, 200, 1e-3);
  // Flag 4 aligns the min edges instead.
  shown = place(RectF{600, 500, 700, 600}, 1 | 4);
  EXPECT_NEAR(shown.x1, 0, 1e-3);
  EXPECT_NEAR(shown.y1, 0, 1e-3);
  // Flag 2 zooms small content until it covers half the frame, keeping its aspect.
  shown = place(RectF{600, 0, 737.5f, 100}, 2);
  const float w = shown.x2 - shown.x1, h = shown.y2 - shown.y1;
  EXPECT_NEAR(w * h, 550.0f * 400 / 2, 1);
  EXPECT_NEAR(w / h, 1.375f, 1e-4);
  movie_->ResetViewMatrix();
  EXPECT_EQ(movie_->GetViewMatrix(), before);
}

}  // namespace
}  // namespace Calyxa::Orl
