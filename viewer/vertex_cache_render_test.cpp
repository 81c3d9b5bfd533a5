// Point caches played by the viewer, drawn headless on the real GPU layer and read back: a grid
// whose PC2 cache moves and bends it is drawn exactly as the same grid with the frame's points
// set directly.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sdk/foundation/znx_test_folder.h"
#include "sdk/foundation/znx_test_tool.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/scene/znx_camera.h"
#include "sdk/scene/znx_camera_manipulator.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/scene/znx_vertex_cache_deformer.h"
#include "sdk/shading/znx_cache.h"
#include "sdk/shading/znx_surface_material.h"
#include "viewer/error_text.h"
#include "viewer/material_display_object.h"
#include "viewer/render_test_support.h"
#include "viewer/viewer_app.h"

namespace {

using namespace render_test;

constexpr int kFrames[] = {0, 4, 9};

// The grid point 4 j + i at frame f, as the Python writer computes it before storing floats.
ZnxVector4 GridPoint(int f, int i, int j) {
  const double x = -60.0 + 40.0 * i;
  const double y = -60.0 + 40.0 * j;
  return ZnxVector4(static_cast<float>(x + 4.0 * f), static_cast<float>(y),
                    static_cast<float>(4.0 * f * (x * x / 3600.0)), 1.0);
}

// A 3 x 3-quad grid at frame f's points, with a material of its own.
ZnxMesh* AddGrid(ZnxScene* scene, int f) {
  ZnxNode* node = ZnxNode::Create(scene, "Grid");
  ZnxMesh* mesh = ZnxMesh::Create(scene, "GridMesh");
  mesh->InitControlPoints(16);
  for (int j = 0; j < 4; ++j) {
    for (int i = 0; i < 4; ++i) mesh->SetControlPointAt(GridPoint(f, i, j), 4 * j + i);
  }
  for (int j = 0; j < 3; ++j) {
    for (int i = 0; i < 3; ++i) {
      mesh->BeginPolygon();
      for (const int corner : {4 * j + i, 4 * j + i + 1, 4 * j + i + 5, 4 * j + i + 4}) mesh->AddPolygon(corner);
      mesh->EndPolygon();
    }
  }
  node->SetNodeAttribute(mesh);
  ZnxSurfaceLambert* material = ZnxSurfaceLambert::Create(scene, "GridMaterial");
  material->DiffuseColor.Set(ZnxVector3(0.9, 0.6, 0.3));
  node->AddMaterial(material);
  scene->GetRootNode()->AddChild(node);
  return mesh;
}

ViewerApp* StartApp() {
  ViewerApp* app = ViewerApp::Create();
  if (!app || app->Initialize("") != 0) return app;
  ViewerInputEvent begin, end;
  begin.kind = kInputResizeBegin;
  end.kind = kInputResizeEnd;
  end.size.width = 160;
  end.size.height = 120;
  app->GetCore().HandleInput(begin);
  app->GetCore().HandleInput(end);
  return app;
}

// Shows the loaded scene alone (no grid, no tripod), shaded, from above and to the side.
std::string Show(ViewerApp* app) {
  ViewerCore& core = app->GetCore();
  core.OnSceneLoaded();
  if (!core.IsSceneReady()) return "scene not ready";
  if (ZnxCameraManipulator* manipulator = core.GetCameraManipulator()) manipulator->Smooth.Set(false);
  ZnxCamera* camera = core.GetSelectedCamera();
  camera->GetNode(0)->LclTranslation.Set(ZnxVector3(60, 120, 260));
  camera->InterestPosition.Set(ZnxVector3(0, 0, 0));
  ViewOptions& options = core.GetRenderer()->GetViewOptions();
  options.ShowGrid = false;
  options.ShowAxis = false;
  options.ShadingMode = 2;
  app->Run(app->GetFrameCount() + 4);
  return "";
}

// The frame drawn at frame f.
RenderFrame DrawAt(ViewerApp* app, int f) {
  ViewerCore& core = app->GetCore();
  ZnxTime time;
  time.SetFrame(f);
  core.SetTime(time);
  app->Run(app->GetFrameCount() + 2);
  return RenderRead(static_cast<D3D11SceneRenderer*>(core.GetRenderer()));
}

std::string CountDiffering(const RenderFrame& a, const RenderFrame& b) {
  if (a.pixels.size() != b.pixels.size()) return "frames of different sizes";
  size_t differing = 0;
  for (size_t i = 0; i < a.pixels.size(); i += 4) {
    if (a.pixels[i] != b.pixels[i] || a.pixels[i + 1] != b.pixels[i + 1] || a.pixels[i + 2] != b.pixels[i + 2])
      ++differing;
  }
  return differing ? std::to_string(differing) + " pixels differ" : "";
}

std::string RunGridCacheScenario() {
  ZnxTestFolder folder;
  const std::string pc2 = folder.Sub("grid.pc2");
  std::string ignored;
  RENDER_CHECK(ZnxRunTool({"/usr/bin/python3", VISTREL_TESTDATA_DIR "/grid_cache.py", pc2}, ignored),
               "writing the cache in Python");

  // The cached grid at frames 0, 4 and 9, then with deformations off.
  std::vector<RenderFrame> cached;
  RenderFrame undeformed;
  {
    ViewerApp* app = StartApp();
    RENDER_CHECK(app && app->GetCore().GetRenderer(), std::string("start-up: ") + GetLastErrorText());
    ZnxScene* scene = app->GetCore().GetScene();
    ZnxMesh* mesh = AddGrid(scene, 0);
    ZnxCache* cache = ZnxCache::Create(scene, "GridCache");
    cache->SetCacheFileFormat(ZnxCache::ePC2);
    cache->SetCacheFileName("grid.pc2", pc2.c_str());
    ZnxVertexCacheDeformer* deformer = ZnxVertexCacheDeformer::Create(scene, "GridDeformer");
    deformer->SetCache(cache);
    mesh->AddDeformer(deformer);
    const std::string shown = Show(app);
    RENDER_CHECK(shown.empty(), shown);
    for (const int f : kFrames) cached.push_back(DrawAt(app, f));
    auto* material = dynamic_cast<MaterialDisplayObject*>(FindDisplayObject(scene->GetSourceObject<ZnxSurfaceLambert>(0)));
    RENDER_CHECK(material && material->IsFaceted(), "a cache without normals shades the grid from its faces");
    app->GetCore().SetDeformationsEnabled(false);
    undeformed = DrawAt(app, 9);
    ViewerApp::Destroy(app);
  }

  // The same grid with each frame's points set directly, shaded from its faces.
  std::string failures;
  for (size_t n = 0; n <= std::size(kFrames); ++n) {
    const bool still = n == std::size(kFrames);
    const int f = still ? 0 : kFrames[n];
    ViewerApp* app = StartApp();
    RENDER_CHECK(app && app->GetCore().GetRenderer(), std::string("start-up: ") + GetLastErrorText());
    ZnxScene* scene = app->GetCore().GetScene();
    AddGrid(scene, f);
    const std::string shown = Show(app);
    RENDER_CHECK(shown.empty(), shown);
    auto* material = dynamic_cast<MaterialDisplayObject*>(FindDisplayObject(scene->GetSourceObject<ZnxSurfaceLambert>(0)));
    RENDER_CHECK(material != nullptr, "the grid's material is drawn");
    // Faceted shading follows the deformations, so the undeformed grid is drawn smooth.
    material->SetFaceted(true);
    if (still) app->GetCore().SetDeformationsEnabled(false);
    const RenderFrame expected = DrawAt(app, still ? 9 : f);
    ViewerApp::Destroy(app);
    const RenderFrame& got = still ? undeformed : cached[n];
    const std::string name = still ? "vertex_cache_undeformed" : "vertex_cache_frame" + std::to_string(f);
    const std::string difference = CountDiffering(got, expected);
    if (!difference.empty()) {
      RenderWritePng(got, RenderOutputPath(name.c_str()));
      RenderWritePng(expected, RenderOutputPath((name + "_expected").c_str()));
      failures += name + ": " + difference + "; the frames are in " + RenderOutputPath(name.c_str()) + "\n";
    }
  }
  if (!failures.empty()) return failures;
  // The frames differ from each other: the cache moved the grid.
  RENDER_CHECK(!CountDiffering(cached[0], cached[1]).empty() && !CountDiffering(cached[1], cached[2]).empty(),
               "the cached frames all look alike");
  return "";
}

TEST(VertexCacheRenderTest, ACachedGridDrawsAsItsPointsSetDirectly) {
  if (!ZnxHasPythonModules("struct")) GTEST_SKIP() << "python3 is needed";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(RunAndExit(&RunGridCacheScenario), ::testing::ExitedWithCode(0), "");
}

}  // namespace
