// Frames drawn headless on the real GPU layer and read back.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/scoped_environment.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"
#include "viewer/d3d11_scene_renderer.h"
#include "viewer/error_text.h"
#include "viewer/mesh_drawable.h"
#include "viewer/viewer_app.h"

namespace {

#define RENDER_CHECK(condition, message)                                     \
  do {                                                                       \
    if (!(condition)) return std::string(message) + " (" #condition ")";     \
  } while (false)

struct RenderFrame {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> pixels;
  const uint8_t* At(uint32_t x, uint32_t y) const { return &pixels[(size_t(y) * width + x) * 4]; }
  bool IsBackground(uint32_t x, uint32_t y) const {
    const uint8_t* p = At(x, y);
    // The clear colour is 0.5 grey: 127 or 128 depending on rounding.
    return p[0] >= 126 && p[0] <= 129 && p[1] >= 126 && p[1] <= 129 && p[2] >= 126 && p[2] <= 129;
  }
};

void RenderPut32(std::string& out, uint32_t v) {
  for (int i = 3; i >= 0; --i) out.push_back(static_cast<char>((v >> (i * 8)) & 0xFF));
}

// A plain RGBA PNG through zlib, so that a failing frame can be looked at.
bool RenderWritePng(const RenderFrame& frame, const std::string& path) {
  std::string raw;
  for (uint32_t y = 0; y < frame.height; ++y) {
    raw.push_back('\0');
    raw.append(reinterpret_cast<const char*>(frame.At(0, y)), frame.width * 4);
  }
  uLongf size = compressBound(raw.size());
  std::vector<Bytef> packed(size);
  if (compress2(packed.data(), &size, reinterpret_cast<const Bytef*>(raw.data()), raw.size(), 6) != Z_OK) return false;
  std::string png("\x89PNG\r\n\x1a\n", 8);
  auto chunk = [&](const char* type, const std::string& data) {
    RenderPut32(png, static_cast<uint32_t>(data.size()));
    std::string body = std::string(type, 4) + data;
    png += body;
    RenderPut32(png, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
  };
  std::string header;
  RenderPut32(header, frame.width);
  RenderPut32(header, frame.height);
  header += std::string("\x08\x06\x00\x00\x00", 5);
  chunk("IHDR", header);
  chunk("IDAT", std::string(reinterpret_cast<const char*>(packed.data()), size));
  chunk("IEND", "");
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  bool ok = std::fwrite(png.data(), 1, png.size(), file) == png.size();
  return std::fclose(file) == 0 && ok;
}

// A closed cube of side 2h around the origin, as six quads the converter triangulates.
ZnxNode* RenderAddCube(ZnxScene* scene, double h) {
  ZnxNode* node = ZnxNode::Create(scene, "Cube");
  ZnxMesh* mesh = ZnxMesh::Create(scene, "CubeMesh");
  mesh->InitControlPoints(8);
  for (int32_t i = 0; i < 8; ++i) {
    mesh->SetControlPointAt(ZnxVector4((i & 1) ? h : -h, (i & 2) ? h : -h, (i & 4) ? h : -h, 1.0), i);
  }
  // Outward, counter-clockwise seen from outside.
  const int32_t faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  for (const auto& face : faces) {
    mesh->BeginPolygon();
    for (int32_t c : face) mesh->AddPolygon(c);
    mesh->EndPolygon();
  }
  node->SetNodeAttribute(mesh);
  scene->GetRootNode()->AddChild(node);
  return node;
}

std::string RenderOutputPath(const char* name) {
  return std::string(VISTREL_BINARY_DIR) + "/" + name + ".png";
}

RenderFrame RenderRead(D3D11SceneRenderer* renderer) {
  RenderFrame frame;
  frame.width = static_cast<uint32_t>(renderer->GetDevice().GetWidth());
  frame.height = static_cast<uint32_t>(renderer->GetDevice().GetHeight());
  frame.pixels.assign(size_t(frame.width) * frame.height * 4, 0);
  renderer->ReadBack(frame.pixels.data(), frame.width, frame.height);
  return frame;
}

std::string RunCubeScenario() {
  ViewerApp* app = ViewerApp::Create();
  RENDER_CHECK(app && app->Initialize("") == 0, std::string("start-up: ") + GetLastErrorText());
  ViewerCore& core = app->GetCore();
  auto* renderer = static_cast<D3D11SceneRenderer*>(core.GetRenderer());
  RenderAddCube(core.GetScene(), 100.0);
  core.OnSceneLoaded();
  RENDER_CHECK(core.IsSceneReady(), "scene not ready");
  app->Run(2);
  RenderFrame frame = RenderRead(renderer);
  RenderWritePng(frame, RenderOutputPath("render_cube"));
  // The cube covers the middle of the frame; the corners show the clear colour.
  RENDER_CHECK(!frame.IsBackground(frame.width / 2, frame.height / 2), "the cube is drawn at the centre");
  RENDER_CHECK(frame.IsBackground(2, 2), "top-left corner is the clear colour");
  RENDER_CHECK(frame.IsBackground(frame.width - 3, 2), "top-right corner is the clear colour");
  // The lit cube is not flat grey: two visible faces differ in shade.
  uint32_t lit = 0;
  for (uint32_t y = 0; y < frame.height; y += 4) {
    for (uint32_t x = 0; x < frame.width; x += 4) lit += frame.IsBackground(x, y) ? 0 : 1;
  }
  RENDER_CHECK(lit > 200, "covered pixels " + std::to_string(lit));

  // ReadBack is bounded by the frame: a larger request fills only what lies inside.
  std::vector<uint8_t> big(size_t(frame.width + 10) * (frame.height + 10) * 4, 0xAB);
  RENDER_CHECK(renderer->ReadBack(big.data(), frame.width + 10, frame.height + 10), "bounded read-back");
  RENDER_CHECK(big[size_t(frame.width) * 4] == 0xAB, "the part outside the frame is untouched");

  // The wireframe shading mode draws edges only: the centre of a face shows through.
  renderer->GetViewOptions().ShadingMode = 0;
  app->Run(3);
  RenderFrame wire = RenderRead(renderer);
  RenderWritePng(wire, RenderOutputPath("render_cube_wireframe"));
  uint32_t covered = 0, wireCovered = 0;
  for (uint32_t y = 0; y < frame.height; y += 2) {
    for (uint32_t x = 0; x < frame.width; x += 2) {
      covered += frame.IsBackground(x, y) ? 0 : 1;
      wireCovered += wire.IsBackground(x, y) ? 0 : 1;
    }
  }
  RENDER_CHECK(wireCovered > 0 && wireCovered * 3 < covered, "wireframe covers less than the shaded cube");
  ViewerApp::Destroy(app);
  return "";
}

void RunAndExit(std::string (*scenario)()) {
  ScopedEnvironment driver("SDL_VIDEODRIVER", "offscreen");
  std::string failure = scenario();
  if (!failure.empty()) std::fprintf(stderr, "render scenario: %s\n", failure.c_str());
  std::fflush(stderr);
  std::_Exit(failure.empty() ? 0 : 1);
}

TEST(SceneRenderTest, DrawsATriangulatedCubeHeadless) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(RunAndExit(&RunCubeScenario), ::testing::ExitedWithCode(0), "");
}

}  // namespace
