// The frame's passes over the display mode, the shading mode and the wireframe overlay,
// recorded from the calls RenderFrame makes into the renderer.
#include <gtest/gtest.h>

#include <string>

#include "sdk/foundation/znx_test_folder.h"
#include "viewer/viewer_test_support.h"

namespace {

using viewer_test::NodeSpec;
using viewer_test::SceneSpec;

std::string gFrameLog;

class FrameLogObject : public SceneDisplayObject {
 public:
  FrameLogObject(ZnxObject* object, ViewerCore* core, char kind) : SceneDisplayObject(object, core), mKind(kind) {}
  bool Update(const ZnxTime&) override { return true; }
  bool Draw() override {
    gFrameLog += mKind;
    return true;
  }
  bool IsGeometry() const override { return mKind == 'o' || mKind == 't'; }
  bool IsTransparent() const override { return mKind == 't'; }
  bool IsOverlay() const override { return mKind == 'n'; }

 private:
  char mKind;
};

// Logs P<pass>, R<rasterizer>, D<depth state>, B<blend>, C (depth clear), G (grid), A (axis)
// and o / t / n for the opaque, transparent and overlay objects drawn.
class FrameLogRenderer : public viewer_test::TestRenderer {
 public:
  using TestRenderer::TestRenderer;
  void SetPass(int32_t pass) override {
    SetCurrentPass(pass);
    gFrameLog += "P" + std::to_string(pass);
  }
  void SetRasterizerState(int32_t index) override { gFrameLog += "R" + std::to_string(index); }
  void SetDepthState(int32_t index) override { gFrameLog += "D" + std::to_string(index); }
  void SetBlendEnabled(bool on) override { gFrameLog += on ? "B1" : "B0"; }
  void ClearDepth() override { gFrameLog += "C"; }
  void DrawGrid() override { gFrameLog += "G"; }
  void DrawAxis() override { gFrameLog += "A"; }
  SceneDisplayObject* GetDisplayObject(ZnxObject* object) override {
    if (!object) return nullptr;
    if (HasDisplayObject(object)) return FindDisplayObject(object);
    if (ZnxObjectCast<ZnxMesh>(object)) {
      bool glass = std::string(object->GetName()).rfind("Glass", 0) == 0;
      return ZnxNew<FrameLogObject>(object, GetViewerCore(), glass ? 't' : 'o');
    }
    if (ZnxObjectCast<ZnxNull>(object)) return ZnxNew<FrameLogObject>(object, GetViewerCore(), 'n');
    return CreateDisplayObjectByClass(object, GetViewerCore());
  }
};

class FrameLogCore : public ViewerCore {
 protected:
  SceneRenderer* CreateRenderer() override { return ZnxNew<FrameLogRenderer>(this, true); }
};

class FramePassesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(mCore.InitGraphics(GraphicsStartupDesc(), 0));
    viewer_test::RegisterSceneFileReader(mCore.GetManager());
    SceneSpec spec;
    spec.nodes = {NodeSpec{"Box", "", "mesh"}, NodeSpec{"Glass", "", "mesh"}, NodeSpec{"Pivot", "", "null"}};
    std::string path = mFolder.Sub("scene.tnx");
    ASSERT_TRUE(viewer_test::WriteSceneFile(path, spec));
    ASSERT_TRUE(mCore.LoadScene(path.c_str())) << mCore.GetLoadError().Buffer();
  }
  std::string Frame() {
    gFrameLog.clear();
    mCore.GetRenderer()->RenderFrame();
    return gFrameLog;
  }

  ZnxTestFolder mFolder;
  FrameLogCore mCore;
};

TEST_F(FramePassesTest, PassesFollowTheDisplayAndShadingModes) {
  ViewOptions& o = mCore.GetRenderer()->GetViewOptions();
  o.ShowAxis = true;
  o.ShadowsEnable = false;
  struct Case {
    int32_t display, shading;
    bool overlay;
    const char* log;
  } cases[] = {
      // Wireframe shading: rasterizer 3 throughout, the transparent list once, no overlay pass.
      {0, 0, true, "P0D0R3P2oP3t"},
      {1, 0, false, "P0D0R3P2oP4GP3tP4A"},
      // Shaded: transparent back faces then front faces with blending and no depth writes.
      {1, 3, false, "P0D0R0P2oP4GP3B1D1R1tR0tD0B0P4A"},
      // The overlay redraws everything with rasterizer 4 (culling on), then restores 0.
      {1, 1, true, "P0D0R0P2oP4GP3B1D1R1tR0tD0B0P2R4otR0P4A"},
      // Display mode 2 adds the overlays after a depth clear.
      {2, 2, false, "P0D0R0P2oP4GP3B1D1R1tR0tD0B0P4CnP4A"},
  };
  for (const Case& c : cases) {
    o.DisplayMode = c.display;
    o.ShadingMode = c.shading;
    o.WireframeOverlayEnable = c.overlay;
    EXPECT_EQ(Frame(), c.log) << c.display << " " << c.shading << " " << c.overlay;
    EXPECT_EQ(o.ShadingMode, c.shading) << "the overlay restores the shading mode";
  }
  // Culling off: rasterizer 2 for the frame and 3 for the overlay.
  o.CullingEnable = false;
  o.DisplayMode = 0;
  o.ShadingMode = 3;
  o.WireframeOverlayEnable = true;
  EXPECT_EQ(Frame(), "P0D0R2P2oP3B1D1R1tR0tD0B0P2R3otR2");
}

TEST_F(FramePassesTest, WithoutASceneOnlyTheTargetIsBound) {
  mCore.ClearScene();
  EXPECT_EQ(Frame(), "P0D0R0");
}

}  // namespace
