// The A key frames the scene, whatever its size: drawn headless on the real GPU layer, read back
// and compared with where a camera model of the test's own puts the scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "sdk/foundation/znx_affine_matrix.h"
#include "sdk/foundation/znx_test_folder.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/io/znx_exporter.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_camera.h"
#include "sdk/scene/znx_camera_manipulator.h"
#include "sdk/scene/znx_light.h"
#include "sdk/scene/znx_marker.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_null.h"
#include "sdk/scene/znx_scene.h"
#include "viewer/error_text.h"
#include "viewer/render_test_support.h"
#include "viewer/viewer_app.h"

namespace {

using namespace render_test;

struct Point2 {
  double x, y;
};

// The z component of (a - o) × (b - o): its sign tells which way the path o, a, b turns, and zero
// means the three points are collinear.
double Cross(const Point2& o, const Point2& a, const Point2& b) {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// The convex hull, counter-clockwise in a y-down frame's own terms (monotone chain).
std::vector<Point2> ConvexHull(std::vector<Point2> points) {
  // Sorting by x, then y, makes the first and last points extreme ones that lie on the hull.
  std::sort(points.begin(), points.end(), [](const Point2& a, const Point2& b) {
    return a.x < b.x || (a.x == b.x && a.y < b.y);
  });
  // Room for both chains: the lower chain is built first and the upper one is appended behind it.
  std::vector<Point2> hull(points.size() * 2);
  size_t k = 0;
  // A point that does not make a strictly positive turn with the last two is popped, so collinear
  // points are dropped and every kept triple turns the same way.
  for (size_t i = 0; i < points.size(); ++i) {
    while (k >= 2 && Cross(hull[k - 2], hull[k - 1], points[i]) <= 0) --k;
    hull[k++] = points[i];
  }
  // The upper chain walks back from the right end; t stops the popping from eating into the
  // finished lower chain.
  for (size_t i = points.size() - 1, t = k + 1; i > 0; --i) {
    while (k >= t && Cross(hull[k - 2], hull[k - 1], points[i - 1]) <= 0) --k;
    hull[k++] = points[i - 1];
  }
  // The upper chain ends on the first point again, so the last entry is dropped and no point
  // appears twice.
  hull.resize(k - 1);
  return hull;
}

// True when the point lies inside the hull, at least the margin away from every edge.
bool InsideHull(const std::vector<Point2>& hull, const Point2& p, double margin) {
  // Every hull turn is positive, so the interior lies on the positive side of each edge. Cross
  // over the edge length is the point's signed distance from the edge line, negative outside, so a
  // margin of 2 asks for two pixels of clearance.
  for (size_t i = 0; i < hull.size(); ++i) {
    const Point2& a = hull[i];
    const Point2& b = hull[(i + 1) % hull.size()];
    const double length = std::hypot(b.x - a.x, b.y - a.y);
    if (length > 0 && Cross(a, b, p) / length < margin) return false;
  }
  return true;
}

ViewerApp* StartSmall(ViewerCore*& core) {
  ViewerApp* app = ViewerApp::Create();
  // On a failed start the app is still returned and core stays null, which each caller's first
  // check reports.
  if (!app || app->Initialize("") != 0) return app;
  core = &app->GetCore();
  return app;
}

// Grid, axis and interface are hidden so that the only things drawn over the background are the
// scene's own.
void ResizeAndHideHelpers(ViewerCore& core, int32_t width, int32_t height) {
  RenderResize(core, width, height);
  ViewOptions& options = core.GetRenderer()->GetViewOptions();
  options.ShowGrid = false;
  options.ShowAxis = false;
  RenderHideInterface(core);
}

// Presses A and runs frames until the camera has come to rest; without smoothing it jumps there.
std::string PressAAndSettle(ViewerApp* app, bool smooth = true) {
  app->GetCore().GetCameraManipulator()->Smooth.Set(smooth);
  ViewerInputEvent key;
  key.kind = kInputKeyDown;
  key.key.keyCode = 'A';
  key.key.modifiers = 0;
  app->GetCore().HandleInput(key);
  ZnxNode* cameraNode = app->GetCore().GetSelectedCamera()->GetNode(0);
  // The first reading cannot match this far-off start value, so at least two rounds run. Each
  // round runs the app up to five frames further, and the camera is at rest when its translation
  // is exactly unchanged between rounds; 100 rounds is the limit.
  ZnxVector4 last(1e300, 0, 0, 0);
  for (int round = 0; round < 100; ++round) {
    app->Run(app->GetFrameCount() + 5);
    ZnxVector4 now = cameraNode->LclTranslation.Get<ZnxVector3>();
    if (now[0] == last[0] && now[1] == last[1] && now[2] == last[2]) return "";
    last = now;
  }
  return "the camera does not come to rest";
}

// A cube of side `size` off the origin: after A it fills a large part of the frame, lies wholly
// inside it, and is drawn whole (no near or far plane cuts it).
std::string RunFramingScenario(double size) {
  const std::string label = "cube of " + std::to_string(size) + ": ";
  ViewerCore* core = nullptr;
  ViewerApp* app = StartSmall(core);
  RENDER_CHECK(core && core->GetRenderer(), std::string("start-up: ") + GetLastErrorText());
  // RenderAddCube takes the half side, and the offset scales with the size, so every cube sits in
  // the same place relative to itself; a size of 1 puts the center at (0.5, 0.25, -0.3).
  ZnxNode* cube = RenderAddCube(core->GetScene(), size / 2);
  cube->LclTranslation.Set(ZnxVector3(size * 0.5, size * 0.25, -size * 0.3));
  core->OnSceneLoaded();
  RENDER_CHECK(core->IsSceneReady(), "scene not ready");
  const uint32_t width = 256, height = 192;
  ResizeAndHideHelpers(*core, width, height);
  app->Run(2);
  // The flight there is the same for every size; it runs for one of them.
  std::string settled = PressAAndSettle(app, size == 0.15);
  RENDER_CHECK(settled.empty(), label + settled);
  RenderFrame frame = RenderRead(static_cast<D3D11SceneRenderer*>(core->GetRenderer()));
  RENDER_CHECK(frame.width == width && frame.height == height, "frame size");

  const RenderProjector projector = RenderMakeProjector(*core, width, height);
  const ZnxAffineMatrix world = cube->EvaluateGlobalTransform();
  std::vector<Point2> corners;
  RenderBox expected;
  for (int corner = 0; corner < 8; ++corner) {
    const double h = size / 2;
    // Bits 0, 1 and 2 of the corner index pick the sign on x, y and z: corner 5 (binary 101) is
    // (h, -h, h).
    ZnxVector4 local((corner & 1) ? h : -h, (corner & 2) ? h : -h, (corner & 4) ? h : -h, 1.0);
    ZnxVector4 p = world.MultiplyPoint(local);
    const double point[3] = {p[0], p[1], p[2]};
    Point2 s{};
    // A corner behind the camera has no pixel position, so the scenario fails there before the box
    // is used.
    RENDER_CHECK(projector.Project(point, s.x, s.y), label + "a corner lies behind the camera");
    corners.push_back(s);
    expected.minX = std::min(expected.minX, s.x), expected.maxX = std::max(expected.maxX, s.x);
    expected.minY = std::min(expected.minY, s.y), expected.maxY = std::max(expected.maxY, s.y);
  }
  char box[200];
  std::snprintf(box, sizeof box, "projected %.1f %.1f %.1f %.1f in %u x %u", expected.minX, expected.minY,
                expected.maxX, expected.maxY, width, height);
  // share is the larger of the width and height fractions the projected box covers: a cube 120 of
  // 256 pixels wide passes with about 0.47 even if it is only 60 of 192 high.
  const bool inside = expected.minX >= 0 && expected.minY >= 0 && expected.maxX <= width && expected.maxY <= height;
  const double share = std::max((expected.maxX - expected.minX) / width, (expected.maxY - expected.minY) / height);
  bool whole = true;
  const std::vector<Point2> hull = ConvexHull(corners);
  // Every pixel center at least two pixels inside the projected outline must be covered, and a
  // background pixel there means part of the cube was not drawn; the loops stop at the first such
  // pixel.
  for (uint32_t y = 0; y < height && whole; ++y) {
    for (uint32_t x = 0; x < width && whole; ++x) {
      if (InsideHull(hull, Point2{x + 0.5, y + 0.5}, 2.0) && frame.IsBackground(x, y)) whole = false;
    }
  }
  // The covered region of the read frame is compared with the projected box, with 2.0 as the
  // tolerance passed.
  const bool matches = RenderBoxesMatch(RenderCoveredBox(frame), expected, 2.0);
  // The frame is written out before any of the checks below, so a failing frame is kept whichever
  // check reports it.
  if (!inside || share < 0.4 || !whole || !matches) {
    RenderWritePng(frame, RenderOutputPath(("framing_" + std::to_string(size)).c_str()));
  }
  RENDER_CHECK(inside, label + "the cube reaches out of the frame, " + box);
  RENDER_CHECK(share >= 0.4, label + "the cube covers too little of the frame, " + box);
  RENDER_CHECK(whole, label + "parts of the cube are cut away, " + box);
  RENDER_CHECK(matches, label + "the drawn cube is not where it should be, " + box);
  ViewerApp::Destroy(app);
  return "";
}

std::string RunFramingOfAllSizes() {
  std::string failures;
  // Sizes span eight orders of magnitude, and failure messages are joined with "; " in the order
  // of the sizes.
  for (double size : {0.001, 0.15, 1.0, 100.0, 100000.0}) {
    std::string failure = RunFramingScenario(size);
    if (!failure.empty()) failures += (failures.empty() ? "" : "; ") + failure;
  }
  return failures;
}

TEST(FramingRenderTest, TheAKeyFramesCubesFromAThousandthToAHundredThousandUnits) {
  // Each scenario runs in a death-test child that must exit with code 0; the threadsafe style
  // starts that child by re-running the test binary rather than forking.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(RunAndExit(&RunFramingOfAllSizes), ::testing::ExitedWithCode(0), "");
}

// A scene without meshes (nulls, a marker, a light and a camera) is framed by the positions of
// its nodes.
std::string RunFramingWithoutMeshesScenario() {
  ViewerCore* core = nullptr;
  ViewerApp* app = StartSmall(core);
  RENDER_CHECK(core && core->GetRenderer(), std::string("start-up: ") + GetLastErrorText());
  ZnxScene* scene = core->GetScene();
  // All four nodes sit thousands of units from the origin with spreads of hundreds, so framing has
  // to move the camera out to them rather than keep the origin in view.
  const double positions[4][3] = {{4000, 0, 0}, {5000, 600, -300}, {4500, -400, 800}, {4200, 300, 500}};
  for (int i = 0; i < 4; ++i) {
    const std::string name = "Node" + std::to_string(i);
    ZnxNode* node = ZnxNode::Create(scene, name.c_str());
    ZnxNodeAttribute* attribute = nullptr;
    if (i == 0) attribute = ZnxNull::Create(scene, (name + "Null").c_str());
    if (i == 1) attribute = ZnxMarker::Create(scene, (name + "Marker").c_str());
    if (i == 2) attribute = ZnxLight::Create(scene, (name + "Light").c_str());
    if (i == 3) attribute = ZnxCamera::Create(scene, (name + "Camera").c_str());
    node->SetNodeAttribute(attribute);
    node->LclTranslation.Set(ZnxVector3(positions[i][0], positions[i][1], positions[i][2]));
    scene->GetRootNode()->AddChild(node);
  }
  core->OnSceneLoaded();
  RENDER_CHECK(core->IsSceneReady(), "scene not ready");
  const uint32_t width = 256, height = 192;
  ResizeAndHideHelpers(*core, width, height);
  app->Run(2);
  std::string settled = PressAAndSettle(app);
  RENDER_CHECK(settled.empty(), settled);
  const RenderProjector projector = RenderMakeProjector(*core, width, height);
  RenderBox box;
  // Only node positions are projected here, under the same in-frame rule and 0.4 share as the
  // cubes, with no pixel comparison.
  for (const auto& position : positions) {
    double x, y;
    RENDER_CHECK(projector.Project(position, x, y), "a node lies behind the camera");
    box.minX = std::min(box.minX, x), box.maxX = std::max(box.maxX, x);
    box.minY = std::min(box.minY, y), box.maxY = std::max(box.maxY, y);
  }
  char text[160];
  std::snprintf(text, sizeof text, "nodes at %.1f %.1f %.1f %.1f in %u x %u", box.minX, box.minY, box.maxX, box.maxY,
                width, height);
  RENDER_CHECK(box.minX >= 0 && box.minY >= 0 && box.maxX <= width && box.maxY <= height,
               std::string("a node lies outside the frame, ") + text);
  RENDER_CHECK(std::max((box.maxX - box.minX) / width, (box.maxY - box.minY) / height) >= 0.4,
               std::string("the nodes cover too little of the frame, ") + text);
  ViewerApp::Destroy(app);
  return "";
}

TEST(FramingRenderTest, TheAKeyFramesNodesWithoutGeometryByTheirPositions) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(RunAndExit(&RunFramingWithoutMeshesScenario), ::testing::ExitedWithCode(0), "");
}

// A box written by the OBJ or the DXF writer opens in the viewer: after A it is drawn where the
// bounds of what was read project, and those are the bounds of the box written.
std::string RunWrittenBoxScenario(const char* extension) {
  const std::string label = std::string(extension) + ": ";
  ZnxTestFolder folder;
  const std::string path = folder.Sub(std::string("box.") + extension);
  {
    ZnxManager* manager = ZnxManager::Create();
    ZnxScene* scene = ZnxScene::Create(manager, "box");
    // Half side 1.5 at (3, 1, -2) spans (1.5, -0.5, -3.5) to (4.5, 2.5, -0.5), the written bounds
    // checked below.
    RenderAddCube(scene, 1.5)->LclTranslation.Set(ZnxVector3(3, 1, -2));
    ZnxExporter* exporter = ZnxExporter::Create(manager, "");
    const bool written = exporter->Initialize(path.c_str()) && exporter->Export(scene);
    manager->Destroy();
    RENDER_CHECK(written, label + "the box is not written");
  }
  ViewerCore* core = nullptr;
  ViewerApp* app = StartSmall(core);
  RENDER_CHECK(core && core->GetRenderer(), std::string("start-up: ") + GetLastErrorText());
  RENDER_CHECK(core->LoadScene(path.c_str()), label + core->GetLoadError().Buffer());
  RENDER_CHECK(core->IsSceneReady(), label + "scene not ready");
  const uint32_t width = 256, height = 192;
  ResizeAndHideHelpers(*core, width, height);
  app->Run(2);
  const std::string settled = PressAAndSettle(app, false);
  RENDER_CHECK(settled.empty(), label + settled);
  RenderFrame frame = RenderRead(static_cast<D3D11SceneRenderer*>(core->GetRenderer()));
  RENDER_CHECK(frame.width == width && frame.height == height, label + "frame size");

  const RenderProjector projector = RenderMakeProjector(*core, width, height);
  RenderBox expected;
  double low[3] = {1e300, 1e300, 1e300}, high[3] = {-1e300, -1e300, -1e300};
  // A stack walk visits every node. Each mesh's control points are moved to world space, where
  // they widen the 3D bounds and the projected box, and each must lie in front of the camera.
  std::vector<ZnxNode*> pending{core->GetScene()->GetRootNode()};
  while (!pending.empty()) {
    ZnxNode* node = pending.back();
    pending.pop_back();
    for (int32_t i = 0; i < node->GetChildCount(); ++i) pending.push_back(node->GetChild(i));
    ZnxMesh* mesh = node->GetMesh();
    if (!mesh) continue;
    const ZnxAffineMatrix world = node->EvaluateGlobalTransform();
    for (int32_t i = 0; i < mesh->GetControlPointsCount(); ++i) {
      const ZnxVector4 p = world.MultiplyPoint(mesh->GetControlPointAt(i));
      const double point[3] = {p[0], p[1], p[2]};
      for (int k = 0; k < 3; ++k) low[k] = std::min(low[k], p[k]), high[k] = std::max(high[k], p[k]);
      double x = 0, y = 0;
      RENDER_CHECK(projector.Project(point, x, y), label + "a point lies behind the camera");
      expected.minX = std::min(expected.minX, x), expected.maxX = std::max(expected.maxX, x);
      expected.minY = std::min(expected.minY, y), expected.maxY = std::max(expected.maxY, y);
    }
  }
  const double written[2][3] = {{1.5, -0.5, -3.5}, {4.5, 2.5, -0.5}};
  // Within 1e-6 on each axis, the read bounds must equal the written ones, so writer and reader
  // agree on position and size and not only on the picture.
  for (int k = 0; k < 3; ++k) {
    RENDER_CHECK(std::abs(low[k] - written[0][k]) < 1e-6 && std::abs(high[k] - written[1][k]) < 1e-6,
                 label + "what was read is not where the box was written");
  }
  const bool matches = RenderBoxesMatch(RenderCoveredBox(frame), expected, 2.0);
  if (!matches) RenderWritePng(frame, RenderOutputPath((std::string("written_box_") + extension).c_str()));
  RENDER_CHECK(matches, label + "the drawn box is not where its bounds project");
  ViewerApp::Destroy(app);
  return "";
}

std::string RunWrittenBoxes() {
  std::string failures;
  for (const char* extension : {"obj", "dxf"}) {
    const std::string failure = RunWrittenBoxScenario(extension);
    if (!failure.empty()) failures += (failures.empty() ? "" : "; ") + failure;
  }
  return failures;
}

// A drawing made elsewhere stands with Z up: a red wall 2 wide along the drawing's X and 8 high
// along its Z opens standing, 8 high on the viewer's up (Y), and is drawn where that upright wall
// projects. The drawing's (x, y, z) is the Y-up (x, z, -y), worked out here by hand.
std::string RunUprightDrawing() {
  ZnxTestFolder folder;
  // The DXF is built as pairs of lines, a group code and then its value: the section header, one
  // 3DFACE on layer wall, then its corners.
  std::string text = "  0\nSECTION\n  2\nENTITIES\n  0\n3DFACE\n  8\nwall\n 62\n1\n";
  const double corners[4][3] = {{0, 0, 0}, {2, 0, 0}, {2, 0, 8}, {0, 0, 8}};
  for (int c = 0; c < 4; ++c) {
    for (int k = 0; k < 3; ++k) {
      // Corner c's x, y and z go under codes 10+c, 20+c and 30+c, so corner 2's z of 8 is written
      // under 32 as 8.000000.
      text += " " + std::to_string(10 * (k + 1) + c) + "\n" + std::to_string(corners[c][k]) + "\n";
    }
  }
  text += "  0\nENDSEC\n  0\nEOF\n";
  const std::string path = folder.WriteFile("wall.dxf", text);
  ViewerCore* core = nullptr;
  ViewerApp* app = StartSmall(core);
  RENDER_CHECK(core && core->GetRenderer(), std::string("start-up: ") + GetLastErrorText());
  RENDER_CHECK(core->LoadScene(path.c_str()), core->GetLoadError().Buffer());
  RENDER_CHECK(core->IsSceneReady(), "scene not ready");
  const uint32_t width = 256, height = 192;
  ResizeAndHideHelpers(*core, width, height);
  app->Run(2);
  const std::string settled = PressAAndSettle(app, false);
  RENDER_CHECK(settled.empty(), settled);

  // The read mesh bounds in world space must be the upright (0, 0, 0) to (2, 8, 0): the drawing's
  // corner (2, 0, 8) maps through (x, z, -y) to (2, 8, 0).
  double low[3] = {1e300, 1e300, 1e300}, high[3] = {-1e300, -1e300, -1e300};
  std::vector<ZnxNode*> pending{core->GetScene()->GetRootNode()};
  while (!pending.empty()) {
    ZnxNode* node = pending.back();
    pending.pop_back();
    for (int32_t i = 0; i < node->GetChildCount(); ++i) pending.push_back(node->GetChild(i));
    ZnxMesh* mesh = node->GetMesh();
    if (!mesh) continue;
    const ZnxAffineMatrix world = node->EvaluateGlobalTransform();
    for (int32_t i = 0; i < mesh->GetControlPointsCount(); ++i) {
      const ZnxVector4 p = world.MultiplyPoint(mesh->GetControlPointAt(i));
      for (int k = 0; k < 3; ++k) low[k] = std::min(low[k], p[k]), high[k] = std::max(high[k], p[k]);
    }
  }
  const double upright[2][3] = {{0, 0, 0}, {2, 8, 0}};
  for (int k = 0; k < 3; ++k) {
    RENDER_CHECK(std::abs(low[k] - upright[0][k]) < 1e-6 && std::abs(high[k] - upright[1][k]) < 1e-6,
                 "the wall does not stand 8 high on the viewer's up");
  }
  RenderFrame frame = RenderRead(static_cast<D3D11SceneRenderer*>(core->GetRenderer()));
  RENDER_CHECK(frame.width == width && frame.height == height, "frame size");
  const RenderProjector projector = RenderMakeProjector(*core, width, height);
  RenderBox expected;
  for (const auto& corner : corners) {
    // The expected picture projects the hand-mapped corners rather than what was read, so a wrong
    // reading shows as a mismatch here as well as above.
    const double point[3] = {corner[0], corner[2], -corner[1]};
    double x = 0, y = 0;
    RENDER_CHECK(projector.Project(point, x, y), "a corner lies behind the camera");
    expected.minX = std::min(expected.minX, x), expected.maxX = std::max(expected.maxX, x);
    expected.minY = std::min(expected.minY, y), expected.maxY = std::max(expected.maxY, y);
  }
  // The wall is 2 wide and 8 high, so standing it must project more than twice as tall as it is
  // wide.
  RENDER_CHECK(expected.maxY - expected.minY > 2.0 * (expected.maxX - expected.minX), "the wall is not drawn standing");
  const bool matches = RenderBoxesMatch(RenderCoveredBox(frame), expected, 2.0);
  if (!matches) RenderWritePng(frame, RenderOutputPath("upright_drawing"));
  RENDER_CHECK(matches, "the drawn wall is not where the upright wall projects");
  ViewerApp::Destroy(app);
  return "";
}

TEST(FramingRenderTest, ADrawingMadeElsewhereOpensStandingWithItsZUp) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(RunAndExit(&RunUprightDrawing), ::testing::ExitedWithCode(0), "");
}

TEST(FramingRenderTest, WrittenObjAndDxfFilesOpenAndAreFramedWhereTheirBoundsProject) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(RunAndExit(&RunWrittenBoxes), ::testing::ExitedWithCode(0), "");
}

}  // namespace
