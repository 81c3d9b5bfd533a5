/*
 * Tests the matrix state: the viewport orientation and the rectangle it maps, the rectangle
 * adjustment inside the full matrix, the user matrix leaving the full matrix valid, stereo eye
 * projections with a shared counted source, and a randomized comparison with a numpy script. Each
 * test gets a fresh state from a factory on the global heap and releases it afterwards. The random
 * test writes its cases to a file, runs a Python child process on that file, and is skipped when
 * python3 or numpy is missing.
 */
#include "uikit/render/hal/matrix_state.h"

#include "uikit/kernel/test_child_process.h"
#include "uikit/kernel/test_folder.h"
#include "uikit/kernel/test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

namespace Calyxa::Render {
namespace {

class MatrixStateTest : public Calyxa::Testing::KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    // The factory is a temporary on the global heap; the state it returns holds count 1, which
    // TearDown releases.
    state = HalMatrixStateFactory().CreateMatrixState();
    ASSERT_NE(state, nullptr);
  }
  void TearDown() override {
    state->Release();
    KitTest::TearDown();
  }
  HalMatrixState* state = nullptr;
};

// Scissor fields keep their defaults; tests that need them set them afterwards.
Viewport View(int32_t bw, int32_t bh, int32_t left, int32_t top, int32_t w, int32_t h, uint32_t flags) {
  Viewport v;
  v.BufferWidth = bw, v.BufferHeight = bh, v.Left = left, v.Top = top, v.Width = w, v.Height = h, v.Flags = flags;
  return v;
}

TEST_F(MatrixStateTest, OrientationTurnsTheViewport) {
  struct Case {
    uint32_t flags;
    int32_t left, top, width, height;
    bool rotated;
  } cases[] = {
      {0x00, 0, 0, 800, 600, false},
      // Corners (0, 0) and (800, 600) map to (800, 0) and (200, 800).
      {0x10, 200, 0, 600, 800, true},
      // ... and to (0, 600) and (600, -200).
      {0x30, 0, -200, 600, 800, true},
  };
  // All cases run on the same state in order, so the 0x20 check below inherits the orientation of
  // the last case, 0x30.
  for (const Case& c : cases) {
    const Viewport r = state->SetViewport(View(800, 600, 0, 0, 800, 600, c.flags));
    EXPECT_EQ(r.Left, c.left) << c.flags;
    EXPECT_EQ(r.Top, c.top) << c.flags;
    EXPECT_EQ(r.Width, c.width) << c.flags;
    EXPECT_EQ(r.Height, c.height) << c.flags;
    // Buffer size and flags come back unchanged, even after a quarter turn.
    EXPECT_EQ(r.BufferWidth, 800);
    EXPECT_EQ(r.Flags, c.flags);
    EXPECT_EQ(state->Rotated, c.rotated);
    EXPECT_TRUE(state->Dirty);
  }
  // 0x20 keeps the orientation in force; without flag 0x4 the scissor fields are 0.
  Viewport v = View(800, 600, 0, 0, 800, 600, 0x20);
  v.ScissorWidth = 5;
  const Viewport kept = state->SetViewport(v);
  // -200 is the L90 top from the 0x30 case, which shows that the orientation was kept.
  EXPECT_EQ(kept.Top, -200);
  EXPECT_EQ(kept.ScissorWidth, 0);
  // With no orientation bits the matrices reset to identity, so the scissor rectangle comes back
  // exactly as given.
  v.Flags = 0x4;
  v.ScissorLeft = 10, v.ScissorTop = 20, v.ScissorWidth = 30, v.ScissorHeight = 40;
  const Viewport scissored = state->SetViewport(v);
  EXPECT_EQ(scissored.ScissorLeft, 10);
  EXPECT_EQ(scissored.ScissorHeight, 40);
}

TEST_F(MatrixStateTest, RectangleAdjustment) {
  state->FirstRect = {0, 0, 100, 100};
  state->SecondRect = {0, 0, 100, 100};
  state->Dirty = true;
  state->UpdateFullMatrix();
  Matrix4x4 id;
  id.SetIdentity();
  // Equal rectangles skip the adjustment, and with every other factor at identity the full matrix
  // is the identity too.
  EXPECT_EQ(state->RectAdjustment, id);
  EXPECT_EQ(state->FullMatrix, id);

  state->SecondRect = {0, 0, 200, 100};
  state->Dirty = true;
  state->UpdateFullMatrix();
  // The scale is 100 / 200 and the translation is -(100 - 50) * 2 / 200; y is unchanged because
  // both heights are 100.
  EXPECT_FLOAT_EQ(state->RectAdjustment.M[0][0], 0.5f);
  EXPECT_FLOAT_EQ(state->RectAdjustment.M[0][3], -0.5f);
  EXPECT_FLOAT_EQ(state->RectAdjustment.M[1][1], 1.0f);
  EXPECT_FLOAT_EQ(state->RectAdjustment.M[1][3], 0.0f);

  // A second rectangle without width gives nothing to scale onto: the identity, no infinity.
  state->SecondRect = {5, 0, 5, 100};
  state->Dirty = true;
  // GetFullMatrix runs UpdateFullMatrix because Dirty was set.
  EXPECT_EQ(state->GetFullMatrix(), id);
}

TEST_F(MatrixStateTest, UserMatrixLeavesTheFullMatrixValid) {
  state->Dirty = true;
  state->UpdateFullMatrix();
  Matrix2x4 m;
  m.SetIdentity();
  m.M[0][3] = 4;
  state->SetUserMatrix(m);
  // Combined2D is rebuilt at once, but Dirty stays false.
  EXPECT_FALSE(state->Dirty);
  EXPECT_EQ(state->Combined2D.M[0][3], 4);
  // The view now also translates by 4, so Combined2D adds both translations to reach 8, and the
  // full matrix turns dirty.
  state->SetViewMatrix(m);
  EXPECT_TRUE(state->Dirty);
  EXPECT_EQ(state->Combined2D.M[0][3], 8);
}

class HalfStereo : public StereoSource {
 public:
  void SetParams(const StereoParams& p) override { params = p; }
  void GetEyeProjection(const Matrix4x4& centre, Matrix4x4* out, int eye, float factor) override {
    *out = centre;
    // The x translation shows which eye was asked for: -factor for eye 1 and +factor otherwise;
    // GetProjection passes factor 1.
    out->M[0][3] = eye == 1 ? -factor : factor;
  }
  StereoParams params;
};

TEST_F(MatrixStateTest, StereoEyesAndCopies) {
  state->Stereo = HalMatrixState::Stereo_Left;
  // With no source yet, the reference is to Projection itself.
  EXPECT_EQ(&state->GetProjection(), &state->Projection) << "no stereo source: the plain projection";
  auto* stereo = new HalfStereo();
  state->SetStereoSource(stereo);
  EXPECT_EQ(state->GetProjection().M[0][3], -1.0f);
  state->Stereo = HalMatrixState::Stereo_Right;
  EXPECT_EQ(state->GetProjection().M[0][3], 1.0f);

  // The copy constructor shares the source, so the test, state and copy each hold one count, which
  // makes 3.
  HalMatrixState copy(*state);
  EXPECT_EQ(copy.GetRefCount(), 1);
  EXPECT_EQ(copy.GetStereoSource(), stereo);
  EXPECT_EQ(stereo->GetRefCount(), 3);
  HalMatrixState other;
  // CopyFrom marks the destination dirty and takes Stereo along with every other value.
  other.CopyFrom(state);
  EXPECT_TRUE(other.Dirty);
  EXPECT_EQ(other.Stereo, HalMatrixState::Stereo_Right);
  // Drops only the test's own count; state, copy and other release theirs when they are destroyed.
  stereo->Release();
}

// The full 3D matrix, the combined 2D matrix and the turned viewport for random inputs against
// the formulas computed by numpy.
TEST_F(MatrixStateTest, RandomInputsAgainstNumpy) {
  Calyxa::Testing::TestFolder folder("matrix_state");
  const std::string casesPath = folder.PathOf("cases.txt");
  std::ofstream out(casesPath);
  // A fixed seed makes the cases the same on every run.
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> v(-2, 2);
  std::uniform_int_distribution<int32_t> coord(-300, 1200);
  const uint32_t orientations[] = {0x00, 0x10, 0x30};
  auto list = [](std::ostream& o, const char* name, const float* f, int n) {
    o << name << "=";
    for (int i = 0; i < n; ++i) o << (i ? "," : "") << f[i];
    o << " ";
  };
  // Nine significant digits are enough for any float to be read back exactly.
  out.precision(9);
  for (int c = 0; c < 200; ++c) {
    HalMatrixState s;
    Matrix2x4 user, view, second;
    // The z column is zeroed so that each 2D matrix is plain affine.
    for (Matrix2x4* m : {&user, &view, &second}) {
      for (auto& row : m->M) {
        for (float& x : row) x = v(rng);
      }
      m->M[0][2] = m->M[1][2] = 0;
    }
    // Every seventh case uses equal rectangles, which exercises the branch where RectAdjustment
    // stays identity.
    const bool equalRects = c % 7 == 0;
    const RectI first{coord(rng), coord(rng), coord(rng), coord(rng)};
    const RectI rect2 = equalRects ? first : RectI{coord(rng), coord(rng), coord(rng), coord(rng)};
    // SecondRect is set before SetViewMatrices because that call reads its size.
    s.SecondRect = rect2;
    s.FirstRect = first;
    s.SetUserMatrix(user);
    s.SetViewMatrices(view, second);
    // The viewport size grows with c, and the orientation cycles through none, R90 and L90.
    const Viewport vp = View(800 + c, 600 - c, coord(rng), coord(rng), 1 + c * 3, 1 + c * 2, orientations[c % 3]);
    const Viewport oriented = s.SetViewport(vp);
    // Projection and View3D are written directly, so Dirty is set by hand before GetFullMatrix.
    for (auto& row : s.Projection.M) {
      for (float& x : row) x = v(rng);
    }
    for (auto& row : s.View3D.M) {
      for (float& x : row) x = v(rng);
    }
    s.Dirty = true;
    const Matrix4x4& full = s.GetFullMatrix();
    // Each field is written as name=comma-separated values followed by a space, with one case per
    // line.
    list(out, "user", &user.M[0][0], 8);
    list(out, "view", &view.M[0][0], 8);
    list(out, "second", &second.M[0][0], 8);
    const float firstF[4] = {float(first.x1), float(first.y1), float(first.x2), float(first.y2)};
    const float rect2F[4] = {float(rect2.x1), float(rect2.y1), float(rect2.x2), float(rect2.y2)};
    list(out, "first", firstF, 4);
    list(out, "rect2", rect2F, 4);
    const float viewport[7] = {float(vp.BufferWidth), float(vp.BufferHeight), float(vp.Left), float(vp.Top), float(vp.Width), float(vp.Height),
                               float(vp.Flags)};
    list(out, "viewport", viewport, 7);
    list(out, "proj", &s.Projection.M[0][0], 16);
    list(out, "view3d", &s.View3D.M[0][0], 12);
    list(out, "combined", &s.Combined2D.M[0][0], 8);
    list(out, "full", &full.M[0][0], 16);
    const float orientedF[4] = {float(oriented.Left), float(oriented.Top), float(oriented.Width), float(oriented.Height)};
    list(out, "oriented", orientedF, 4);
    out << "\n";
  }
  out.close();
  const std::string script = std::string(VISTREL_SOURCE_DIR) + "/uikit/render/hal/testdata/matrix_state_check.py";
  const Calyxa::Testing::ChildResult r = Calyxa::Testing::RunChildProcess({Calyxa::Testing::Python3(), script, casesPath});
  // Exit code 77, or -1 when the launch fails, skips the test instead of failing it.
  if (r.ExitCode == 77 || r.ExitCode == -1) GTEST_SKIP() << "python3 with numpy is not available: " << r.Output;
  EXPECT_EQ(r.ExitCode, 0) << r.Output;
}

}  // namespace
}  // namespace Calyxa::Render
