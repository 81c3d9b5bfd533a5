// Large mesh draws in slices: the frame is the frame of one draw per mesh, pixel for pixel.
#include "viewer/sliced_draw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "sdk/geometry/znx_mesh.h"
#include "sdk/scene/znx_camera_manipulator.h"
#include "sdk/scene/znx_layer_element.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"
#include "viewer/error_text.h"
#include "viewer/render_test_support.h"
#include "viewer/viewer_app.h"

namespace {

using namespace render_test;

constexpr int32_t kStackTriangles = 30;

// Large triangles in one plane, each turned a little further about the centre and shaded by a
// normal of its own, so that where they overlap the frame shows which came first. Twice: each
// triangle drawn again with the same corners welds to an indexed block; once: every corner is
// its own vertex and the block is drawn without indices.
ZnxNode* SlicesAddStack(ZnxScene* scene, const char* name, double x, bool twice) {
  ZnxNode* node = ZnxNode::Create(scene, name);
  ZnxMesh* mesh = ZnxMesh::Create(scene, (std::string(name) + "Mesh").c_str());
  mesh->InitControlPoints(kStackTriangles * 3);
  auto* normals = static_cast<ZnxLayerElementNormal*>(mesh->CreateElement(1));
  normals->SetMappingMode(2);
  normals->SetReferenceMode(0);
  for (int32_t t = 0; t < kStackTriangles; ++t) {
    const double turn = t * 0.37;
    for (int32_t c = 0; c < 3; ++c) {
      const double a = turn + c * 2.0 * M_PI / 3.0;
      mesh->SetControlPointAt(ZnxVector4(x + 90 * std::cos(a), 0, 90 * std::sin(a), 1), t * 3 + c);
    }
  }
  for (int32_t copy = 0; copy < (twice ? 2 : 1); ++copy) {
    for (int32_t t = 0; t < kStackTriangles; ++t) {
      mesh->BeginPolygon();
      for (int32_t c : {0, 2, 1}) mesh->AddPolygon(t * 3 + c);  // counter-clockwise from above
      mesh->EndPolygon();
      const double tilt = 0.15 + 0.02 * t;
      const ZnxVector4 normal(std::sin(t * 1.3) * tilt, 1, std::cos(t * 1.3) * tilt, 0);
      for (int32_t c = 0; c < 3; ++c) normals->GetDirectArray().Add(normal);
    }
  }
  node->SetNodeAttribute(mesh);
  scene->GetRootNode()->AddChild(node);
  return node;
}

std::string RunSliceComparison() {
  ViewerApp* app = ViewerApp::Create();
  RENDER_CHECK(app && app->Initialize("") == 0, std::string("start-up: ") + GetLastErrorText());
  ViewerCore& core = app->GetCore();
  RenderResize(core, 192, 160);
  auto* renderer = static_cast<D3D11SceneRenderer*>(core.GetRenderer());
  ZnxScene* scene = core.GetScene();
  SlicesAddStack(scene, "Welded", -100, true);
  SlicesAddStack(scene, "Unindexed", 100, false);
  core.OnSceneLoaded();
  RENDER_CHECK(core.IsSceneReady(), "scene not ready");
  ZnxCamera* camera = core.GetSelectedCamera();
  camera->GetNode(0)->LclTranslation.Set(ZnxVector3(0, 300, 120));
  camera->InterestPosition.Set(ZnxVector3(0, 0, 0));
  RENDER_CHECK(core.GetCameraManipulator(), "a camera manipulator");
  core.GetCameraManipulator()->SyncFromCamera();
  ViewOptions& options = renderer->GetViewOptions();
  options.ShowGrid = false;
  options.ShowAxis = false;
  GpuCallCounts& counts = renderer->GetDevice().GetContext().GetCounts();

  auto frame = [&](uint32_t slice, uint32_t& draws) {
    renderer->SetDrawSliceTriangles(slice);
    app->Run(app->GetFrameCount() + 1);
    const uint32_t before = counts.draws;
    app->Run(app->GetFrameCount() + 1);
    draws = counts.draws - before;
    return RenderRead(renderer);
  };
  uint32_t oneDraw = 0, sliced = 0, odd = 0, again = 0;
  RenderFrame whole = frame(0, oneDraw);
  // 60 and 30 triangles in slices of 4: 15 and 8 draws (the last of two), 21 more per pass.
  RenderFrame slices = frame(4, sliced);
  // Slices of 7: the last holds 4 and 2 triangles.
  RenderFrame slicesOf7 = frame(7, odd);
  RenderFrame wholeAgain = frame(0, again);
  ViewerApp::Destroy(app);

  uint32_t covered = 0;
  for (uint32_t y = 0; y < whole.height; ++y) {
    for (uint32_t x = 0; x < whole.width; ++x) covered += whole.IsBackground(x, y) ? 0 : 1;
  }
  RENDER_CHECK(covered > whole.width * whole.height / 5, "the stacks fill the view");
  RENDER_CHECK(RenderCountDifferences(wholeAgain, whole.pixels, 0) == 0, "the frame is steady");
  RENDER_CHECK(again == oneDraw, "the same draws again");
  RENDER_CHECK(sliced >= oneDraw + 21 && (sliced - oneDraw) % 21 == 0,
               "slices of 4: " + std::to_string(sliced) + " draws against " + std::to_string(oneDraw));
  RENDER_CHECK(odd > oneDraw && odd < sliced, "slices of 7 between the two");
  for (const RenderFrame* frame : {&slices, &slicesOf7}) {
    const uint32_t differing = RenderCountDifferences(*frame, whole.pixels, 0);
    if (differing > 0) {
      RenderWritePng(whole, RenderOutputPath("slices_one_draw"));
      RenderWritePng(*frame, RenderOutputPath("slices_sliced"));
    }
    RENDER_CHECK(differing == 0, std::to_string(differing) + " pixels differ");
  }
  return "";
}

TEST(SlicedDrawTest, SlicesDrawTheFrameOfOneDraw) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(RunAndExit(&RunSliceComparison), ::testing::ExitedWithCode(0), "");
}

}  // namespace
