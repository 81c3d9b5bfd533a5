// Frames drawn headless on the real GPU layer and read back.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/scoped_environment.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/foundation/znx_alloc.h"
#include "sdk/scene/znx_camera.h"
#include "sdk/scene/znx_camera_manipulator.h"
#include "sdk/scene/znx_light.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_null.h"
#include "sdk/scene/znx_scene.h"
#include "viewer/camera_display_object.h"
#include "viewer/d3d11_scene_renderer.h"
#include "viewer/error_text.h"
#include "viewer/gpu_buffers.h"
#include "viewer/light_display_object.h"
#include "viewer/mesh_drawable.h"
#include "viewer/render_test_support.h"
#include "viewer/viewer_app.h"

namespace {

using namespace render_test;

std::string RunCubeScenario() {
  ViewerApp* app = ViewerApp::Create();
  RENDER_CHECK(app && app->Initialize("") == 0, std::string("start-up: ") + GetLastErrorText());
  ViewerCore& core = app->GetCore();
  auto* renderer = static_cast<D3D11SceneRenderer*>(core.GetRenderer());
  constexpr double kHalf = 40.0;
  RenderAddCube(core.GetScene(), kHalf);
  // A null inside the cube, its cross 30 units long each way: hidden until overlays show.
  ZnxNode* pivot = ZnxNode::Create(core.GetScene(), "Pivot");
  ZnxNull* null = ZnxNull::Create(core.GetScene(), "PivotNull");
  null->FindProperty("Size").Set(3000.0f);
  pivot->SetNodeAttribute(null);
  core.GetScene()->GetRootNode()->AddChild(pivot);
  core.OnSceneLoaded();
  RENDER_CHECK(core.IsSceneReady(), "scene not ready");
  RENDER_CHECK(core.GetPolygonCount() == 12, "the cube's six quads reach the renderer as 12 triangles");
  // A small frame keeps the reference images small.
  ViewerInputEvent begin, end;
  begin.kind = kInputResizeBegin;
  end.kind = kInputResizeEnd;
  end.size.width = 256;
  end.size.height = 192;
  core.HandleInput(begin);
  core.HandleInput(end);
  ViewOptions& options = renderer->GetViewOptions();
  options.ShowGrid = false;
  options.ShowAxis = false;
  RenderHideInterface(core);
  app->Run(2);
  RenderFrame frame = RenderRead(renderer);
  RENDER_CHECK(frame.width == 256 && frame.height == 192, "frame size");

  // The covered pixels are the projected cube's bounding box, within two pixels.
  RenderProjector projector = RenderMakeProjector(core, frame.width, frame.height);
  RenderBox expected;
  RENDER_CHECK(RenderProjectCube(projector, kHalf, expected), "the cube lies in front of the camera");
  const double minX = expected.minX, minY = expected.minY, maxX = expected.maxX, maxY = expected.maxY;
  const RenderBox coveredBox = RenderCoveredBox(frame);
  char box[160];
  std::snprintf(box, sizeof box, "covered %.1f %.1f %.1f %.1f, expected %.1f %.1f %.1f %.1f", coveredBox.minX,
                coveredBox.minY, coveredBox.maxX, coveredBox.maxY, minX, minY, maxX, maxY);
  const bool boxMatches = RenderBoxesMatch(coveredBox, expected, 2.0);
  if (!boxMatches) RenderWritePng(frame, RenderOutputPath("render_cube"));
  RENDER_CHECK(boxMatches, box);
  // The top face and the front face are lit differently by the head light.
  const uint8_t* top = frame.At(frame.width / 2, uint32_t(minY + 3));
  const uint8_t* front = frame.At(frame.width / 2, uint32_t(maxY - 3));
  RENDER_CHECK(top[0] != front[0], "two faces in two shades");
  std::string compared = RenderCompareWithReference(frame, "render_cube");
  RENDER_CHECK(compared.empty(), compared);

  // ReadBack is bounded by the frame: a larger request fills only what lies inside.
  std::vector<uint8_t> big(size_t(frame.width + 10) * (frame.height + 10) * 4, 0xAB);
  RENDER_CHECK(renderer->ReadBack(big.data(), frame.width + 10, frame.height + 10), "bounded read-back");
  RENDER_CHECK(big[size_t(frame.width) * 4] == 0xAB, "the part outside the frame is untouched");

  // The grid: the line x = 0 runs down the middle of the frame, in front of the cube, in the
  // darker grey of every hundredth line.
  options.ShowGrid = true;
  options.ShowAxis = true;
  app->Run(4);
  RenderFrame withGrid = RenderRead(renderer);
  double gx, gy;
  const double gridPoint[3] = {0, 0, 150};
  RENDER_CHECK(projector.Project(gridPoint, gx, gy), "grid point in view");
  RENDER_CHECK(gx >= 1 && gx + 7 < withGrid.width && gy >= 0 && gy < withGrid.height, "grid point inside the frame");
  // The line may fall on either column beside its exact position.
  const uint8_t* line = withGrid.At(uint32_t(gx), uint32_t(gy));
  for (uint32_t x = uint32_t(gx) - 1; x <= uint32_t(gx) + 1; ++x) {
    if (withGrid.At(x, uint32_t(gy))[0] < line[0]) line = withGrid.At(x, uint32_t(gy));
  }
  const uint8_t* beside = withGrid.At(uint32_t(gx) + 6, uint32_t(gy));
  RENDER_CHECK(line[0] >= 70 && line[0] <= 84 && line[0] == line[1], "the grid's centre line " + std::to_string(line[0]));
  RENDER_CHECK(withGrid.IsBackground(uint32_t(gx) + 6, uint32_t(gy)) || beside[0] != line[0], "beside the line");
  // The tripod: red, green and blue lines in the 80 x 80 corner at the bottom left, none elsewhere.
  uint32_t inside[3] = {}, outside = 0;
  for (uint32_t y = 0; y < withGrid.height; ++y) {
    for (uint32_t x = 0; x < withGrid.width; ++x) {
      const uint8_t* p = withGrid.At(x, y);
      int channel = p[0] > 200 && p[1] < 60 && p[2] < 60 ? 0 : p[1] > 200 && p[0] < 60 && p[2] < 60 ? 1
                  : p[2] > 200 && p[0] < 60 && p[1] < 60 ? 2 : -1;
      if (channel < 0) continue;
      if (x < 80 && y >= withGrid.height - 80) ++inside[channel];
      else ++outside;
    }
  }
  RENDER_CHECK(inside[0] > 5 && inside[1] > 5 && inside[2] > 5 && outside == 0, "the tripod's corner");
  compared = RenderCompareWithReference(withGrid, "render_cube_grid_axis");
  RENDER_CHECK(compared.empty(), compared);

  // The wireframe overlay draws the triangles' edges over the shaded cube in the fixed colour.
  options.ShowGrid = false;
  options.ShowAxis = false;
  options.WireframeOverlayEnable = true;
  app->Run(6);
  RenderFrame overlay = RenderRead(renderer);
  uint32_t edgePixels = 0;
  for (uint32_t y = uint32_t(minY); y < uint32_t(maxY); ++y) {
    for (uint32_t x = uint32_t(minX); x < uint32_t(maxX); ++x) edgePixels += overlay.At(x, y)[0] < 10 ? 1 : 0;
  }
  RENDER_CHECK(edgePixels > 100, "overlay edge pixels " + std::to_string(edgePixels));
  RENDER_CHECK(overlay.At(frame.width / 2, uint32_t(maxY - 3))[0] > 10, "faces stay shaded between the edges");

  // Shading mode 0 draws edges only: the face centres show the clear colour through.
  options.WireframeOverlayEnable = false;
  options.ShadingMode = 0;
  app->Run(8);
  RenderFrame wire = RenderRead(renderer);
  uint32_t covered = 0, wireCovered = 0;
  for (uint32_t y = 0; y < frame.height; ++y) {
    for (uint32_t x = 0; x < frame.width; ++x) {
      covered += frame.IsBackground(x, y) ? 0 : 1;
      wireCovered += wire.IsBackground(x, y) ? 0 : 1;
    }
  }
  RENDER_CHECK(wireCovered > 0 && wireCovered * 3 < covered, "wireframe covers less than the shaded cube");

  // Display mode 2 draws the overlays over the geometry after a depth clear: the null's red
  // X axis crosses the middle of the cube; mode 1 hides it inside.
  auto redAcrossTheMiddle = [](const RenderFrame& f) {
    uint32_t red = 0;
    for (uint32_t x = 0; x < f.width; ++x) {
      for (uint32_t y = f.height / 2 - 20; y < f.height / 2 + 20; ++y) {
        const uint8_t* p = f.At(x, y);
        red += (p[0] > 200 && p[1] < 60 && p[2] < 60) ? 1 : 0;
      }
    }
    return red;
  };
  options.ShadingMode = 3;
  app->Run(10);
  RENDER_CHECK(redAcrossTheMiddle(RenderRead(renderer)) == 0, "the null stays hidden in display mode 1");
  options.DisplayMode = 2;
  app->Run(12);
  RENDER_CHECK(redAcrossTheMiddle(RenderRead(renderer)) > 10, "the null's cross shows in display mode 2");

  // A left drag of 135 pixels orbits the camera 45 degrees about the cube; the frame shows
  // the cube where the moved camera sees it.
  options.DisplayMode = 1;
  ZnxCameraManipulator* manipulator = core.GetCameraManipulator();
  RENDER_CHECK(manipulator != nullptr, "the scene has a camera manipulator");
  manipulator->Smooth.Set(false);
  const ZnxVector4 eyeBefore = core.GetSelectedCamera()->GetNode(0)->LclTranslation.Get<ZnxVector3>();
  ViewerInputEvent drag;
  drag.kind = kInputButtonDown;
  drag.mouse = {0, kButtonLeft, 100.0f, 100.0f, 0.0f};
  core.HandleInput(drag);
  drag.kind = kInputMouseMove;
  drag.mouse.x = 235.0f;
  core.HandleInput(drag);
  drag.kind = kInputButtonUp;
  core.HandleInput(drag);
  app->Run(14);
  const ZnxVector4 eyeAfter = core.GetSelectedCamera()->GetNode(0)->LclTranslation.Get<ZnxVector3>();
  RENDER_CHECK(std::fabs((eyeAfter - eyeBefore).Length()) > 1.0, "the orbit moved the camera");
  RenderFrame orbited = RenderRead(renderer);
  RenderProjector moved = RenderMakeProjector(core, orbited.width, orbited.height);
  RenderBox orbitExpected;
  RENDER_CHECK(RenderProjectCube(moved, kHalf, orbitExpected), "the cube stays in front of the orbited camera");
  const RenderBox orbitCovered = RenderCoveredBox(orbited);
  std::snprintf(box, sizeof box, "orbited: covered %.1f %.1f %.1f %.1f, expected %.1f %.1f %.1f %.1f",
                orbitCovered.minX, orbitCovered.minY, orbitCovered.maxX, orbitCovered.maxY, orbitExpected.minX,
                orbitExpected.minY, orbitExpected.maxX, orbitExpected.maxY);
  const bool orbitMatches = RenderBoxesMatch(orbitCovered, orbitExpected, 2.0);
  if (!orbitMatches) RenderWritePng(orbited, RenderOutputPath("render_cube_orbited"));
  RENDER_CHECK(orbitMatches, box);
  ViewerApp::Destroy(app);
  return "";
}

// A light's display object with a record of the test's choosing.
class RenderTestLight : public LightDisplayObject {
 public:
  RenderTestLight(ZnxObject* light, ViewerCore* core, bool enabled, float intensity) : LightDisplayObject(light, core) {
    mRecord.enabled = enabled;
    mRecord.intensity = intensity;
  }
  bool Update(const ZnxTime&) override { return true; }
  bool Draw() override { return false; }
};

std::string RunBuffersAndLightsScenario() {
  ViewerApp* app = ViewerApp::Create();
  RENDER_CHECK(app && app->Initialize("") == 0, std::string("start-up: ") + GetLastErrorText());
  ViewerCore& core = app->GetCore();
  auto* renderer = static_cast<D3D11SceneRenderer*>(core.GetRenderer());
  GpuDevice* device = &renderer->GetDevice();
  GpuContext* context = renderer->GetContext();

  // Constant buffers round up to 16 bytes, up to 64 KiB.
  GpuBuffer* buffer = nullptr;
  RENDER_CHECK(CreateConstantBuffer(&buffer, 28, device) && buffer->GetSize() == 32, "28 bytes become 32");
  GpuRelease(buffer);
  RENDER_CHECK(CreateConstantBuffer(&buffer, 64, device) && buffer->GetSize() == 64, "a multiple stays");
  GpuRelease(buffer);
  RENDER_CHECK(CreateConstantBuffer(&buffer, 65536, device) && buffer->GetSize() == 65536, "64 KiB is accepted");
  GpuRelease(buffer);
  SetLastErrorText("%s", "");
  RENDER_CHECK(!CreateConstantBuffer(&buffer, 65537, device) && !buffer, "65537 bytes are refused");
  RENDER_CHECK(std::string(GetLastErrorText()) == "Constant buffer is too large!", GetLastErrorText());

  // DrawBuffers refuses what it cannot draw.
  const float line[12] = {0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  const int32_t indices[2] = {0, 1};
  GpuBuffer* vertices = nullptr;
  GpuBuffer* index = nullptr;
  RENDER_CHECK(CreateStaticVertexBuffer(&vertices, sizeof line, line, device), "vertex buffer");
  RENDER_CHECK(CreateStaticIndexBuffer(&index, sizeof indices, indices, device), "index buffer");
  RENDER_CHECK(!DrawBuffers(vertices, 2, 24, GpuTopology::kLineList, index, 0, context), "an index count of 0 draws nothing");
  RENDER_CHECK(!DrawBuffers(nullptr, 2, 24, GpuTopology::kLineList, nullptr, 0, context), "no vertex buffer");
  RENDER_CHECK(!DrawBuffers(vertices, 0, 24, GpuTopology::kLineList, nullptr, 0, context), "no vertices");
  RENDER_CHECK(DrawBuffers(vertices, 2, 24, GpuTopology::kLineList, index, 2, context), "an indexed line");
  GpuRelease(vertices);
  GpuRelease(index);

  // An RGBA texture gets its full mip chain; pixels that cannot fill it are refused.
  std::vector<uint8_t> pixels(8 * 4 * 4, 200);
  GpuTexture* texture = nullptr;
  CreateRgbaTexture(&texture, 8, 4, static_cast<uint32_t>(pixels.size()), pixels.data(), device, context);
  RENDER_CHECK(texture && texture->GetMipLevels() == 4, "8 x 4 has four levels");
  GpuRelease(texture);
  CreateRgbaTexture(&texture, 8, 4, 16, pixels.data(), device, context);
  RENDER_CHECK(!texture && std::string(GetLastErrorText()) == "Failed to create 2D texture!", "short pixel data");

  // Lights: none gives the end marker first; of ten, the first eight count, a disabled one
  // keeps its place in the eight, and the entry after the last filled one ends the list.
  renderer->UpdateLights();
  RENDER_CHECK(renderer->GetLightConstants().gLights[0].Type == -1, "no lights: the list ends at once");
  ZnxScene* scene = core.GetScene();
  for (int32_t i = 0; i < 10; ++i) {
    ZnxLight* light = ZnxLight::Create(scene, "light");
    ZnxNew<RenderTestLight>(light, &core, i != 2, 10.0f * float(i));
  }
  renderer->UpdateLights();
  const CbPerUpdateLights& lights = renderer->GetLightConstants();
  const float intensities[7] = {0, 10, 30, 40, 50, 60, 70};
  for (int32_t i = 0; i < 7; ++i) {
    RENDER_CHECK(lights.gLights[i].Type == 0 && lights.gLights[i].Intensity == intensities[i],
                 "light entry " + std::to_string(i));
  }
  RENDER_CHECK(lights.gLights[7].Type == -1, "the eighth entry ends the list");
  renderer->GetViewOptions().LightsEnable = false;
  renderer->UpdateLights();
  RENDER_CHECK(renderer->GetLightConstants().gLights[0].Type == -1, "lights off: the list ends at once");
  ViewerApp::Destroy(app);
  return "";
}

TEST(SceneRenderTest, BuffersTexturesAndLightConstants) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(RunAndExit(&RunBuffersAndLightsScenario), ::testing::ExitedWithCode(0), "");
}

TEST(SceneRenderTest, DrawsATriangulatedCubeHeadless) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(RunAndExit(&RunCubeScenario), ::testing::ExitedWithCode(0), "");
}

}  // namespace
