#pragma once
// Shared by the tests that draw frames headless on the real GPU layer: reading frames back,
// writing them as PNG for a look, projecting points with a camera model of their own, and
// running a scenario in a child process with the offscreen video driver.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/scoped_environment.h"
#include "sdk/foundation/znx_matrix.h"
#include "sdk/foundation/znx_test_folder.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/scene/znx_camera.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"
#include "viewer/d3d11_scene_renderer.h"
#include "viewer/ui_movie_manager.h"
#include "viewer/viewer_core.h"

namespace render_test {

// Points the settings store at a fresh folder for the lifetime of the object, so that a test
// that starts the application neither reads nor writes the user's own settings.
class ScopedSettingsFolder {
 public:
  ScopedSettingsFolder() : mConfig("XDG_CONFIG_HOME", mFolder.Path()) {}

 private:
  ZnxTestFolder mFolder;
  ScopedEnvironment mConfig;
};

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

inline void RenderPut32(std::string& out, uint32_t v) {
  for (int i = 3; i >= 0; --i) out.push_back(static_cast<char>((v >> (i * 8)) & 0xFF));
}

// A plain RGBA PNG through zlib, so that a failing frame can be looked at.
inline bool RenderWritePng(const RenderFrame& frame, const std::string& path) {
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
inline ZnxNode* RenderAddCube(ZnxScene* scene, double h) {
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

// The viewer draws its interface over the scene; tests that measure the scene's own pixels
// hide every screen first, so the interface covers none of them.
inline void RenderHideInterface(ViewerCore& core) {
  if (UiMovieManager* screens = core.GetUiMovieManager()) screens->SetScreensVisible(UiScreenSet{});
}

// The window resized as SDL reports it: the renderer rebuilds its targets at the new size.
inline void RenderResize(ViewerCore& core, int32_t width, int32_t height) {
  ViewerInputEvent begin, end;
  begin.kind = kInputResizeBegin;
  end.kind = kInputResizeEnd;
  end.size.width = width;
  end.size.height = height;
  core.HandleInput(begin);
  core.HandleInput(end);
}

inline std::string RenderOutputPath(const char* name) {
  return std::string(VISTREL_BINARY_DIR) + "/" + name + ".png";
}

inline RenderFrame RenderRead(D3D11SceneRenderer* renderer) {
  RenderFrame frame;
  frame.width = static_cast<uint32_t>(renderer->GetDevice().GetWidth());
  frame.height = static_cast<uint32_t>(renderer->GetDevice().GetHeight());
  frame.pixels.assign(size_t(frame.width) * frame.height * 4, 0);
  renderer->ReadBack(frame.pixels.data(), frame.width, frame.height);
  return frame;
}

// Where a world point lands in the frame, by the camera's position, its interest, the up vector
// Y and the focal lengths of its projection: a model of its own, not the renderer's.
struct RenderProjector {
  double eye[3];
  double fx, fy;
  double width, height;
  double target[3] = {0, 0, 0};
  bool Project(const double p[3], double& x, double& y) const {
    double z[3] = {eye[0] - target[0], eye[1] - target[1], eye[2] - target[2]};
    double zl = std::sqrt(z[0] * z[0] + z[1] * z[1] + z[2] * z[2]);
    for (double& v : z) v /= zl;
    double up[3] = {0, 1, 0};
    double xa[3] = {up[1] * z[2] - up[2] * z[1], up[2] * z[0] - up[0] * z[2], up[0] * z[1] - up[1] * z[0]};
    double xl = std::sqrt(xa[0] * xa[0] + xa[1] * xa[1] + xa[2] * xa[2]);
    for (double& v : xa) v /= xl;
    double ya[3] = {z[1] * xa[2] - z[2] * xa[1], z[2] * xa[0] - z[0] * xa[2], z[0] * xa[1] - z[1] * xa[0]};
    double d[3] = {p[0] - eye[0], p[1] - eye[1], p[2] - eye[2]};
    double vx = d[0] * xa[0] + d[1] * xa[1] + d[2] * xa[2];
    double vy = d[0] * ya[0] + d[1] * ya[1] + d[2] * ya[2];
    double vz = d[0] * z[0] + d[1] * z[1] + d[2] * z[2];
    if (vz >= 0) return false;
    x = (fx * vx / -vz * 0.5 + 0.5) * width;
    y = (0.5 - fy * vy / -vz * 0.5) * height;
    return true;
  }
};

inline RenderProjector RenderMakeProjector(ViewerCore& core, uint32_t width, uint32_t height) {
  ZnxCamera* camera = core.GetSelectedCamera();
  ZnxVector4 t = camera->GetNode(0)->LclTranslation.Get<ZnxVector3>();
  ZnxVector4 interest = camera->InterestPosition.Get<ZnxVector3>();
  ZnxMatrix projection = camera->ComputeProjectionMatrix(int32_t(width), int32_t(height), width > height);
  return RenderProjector{{t[0], t[1], t[2]}, projection[0][0], projection[1][1], double(width), double(height),
                         {interest[0], interest[1], interest[2]}};
}

// A screen rectangle in pixels.
struct RenderBox {
  double minX = 1e9, minY = 1e9, maxX = -1e9, maxY = -1e9;
};

// The rectangle around the projected corners of the cube of side 2 half; false when a corner
// lies behind the camera.
inline bool RenderProjectCube(const RenderProjector& projector, double half, RenderBox& box) {
  for (int corner = 0; corner < 8; ++corner) {
    double p[3] = {(corner & 1) ? half : -half, (corner & 2) ? half : -half, (corner & 4) ? half : -half};
    double x, y;
    if (!projector.Project(p, x, y)) return false;
    box.minX = std::min(box.minX, x), box.maxX = std::max(box.maxX, x);
    box.minY = std::min(box.minY, y), box.maxY = std::max(box.maxY, y);
  }
  return true;
}

// The rectangle around the pixels that are not background.
inline RenderBox RenderCoveredBox(const RenderFrame& frame) {
  RenderBox box;
  for (uint32_t y = 0; y < frame.height; ++y) {
    for (uint32_t x = 0; x < frame.width; ++x) {
      if (frame.IsBackground(x, y)) continue;
      box.minX = std::min(box.minX, double(x)), box.maxX = std::max(box.maxX, x + 1.0);
      box.minY = std::min(box.minY, double(y)), box.maxY = std::max(box.maxY, y + 1.0);
    }
  }
  return box;
}

inline bool RenderBoxesMatch(const RenderBox& a, const RenderBox& b, double tolerance) {
  return std::fabs(a.minX - b.minX) <= tolerance && std::fabs(a.maxX - b.maxX) <= tolerance &&
         std::fabs(a.minY - b.minY) <= tolerance && std::fabs(a.maxY - b.maxY) <= tolerance;
}

// Counts the pixels that differ from the reference by more than the tolerance in any channel.
inline uint32_t RenderCountDifferences(const RenderFrame& frame, const std::vector<uint8_t>& reference, int tolerance) {
  uint32_t differing = 0;
  for (size_t i = 0; i + 3 < frame.pixels.size() && i + 3 < reference.size(); i += 4) {
    for (size_t c = 0; c < 3; ++c) {
      if (std::abs(int(frame.pixels[i + c]) - int(reference[i + c])) > tolerance) {
        ++differing;
        break;
      }
    }
  }
  return differing + static_cast<uint32_t>(frame.pixels.size() > reference.size() ? 1 : 0);
}

// The reference frames are zlib-packed RGBA rows, top first. A missing reference is written
// beside the test output for review and the comparison fails.
inline std::string RenderCompareWithReference(const RenderFrame& frame, const char* name) {
  std::string path = std::string(VISTREL_TESTDATA_DIR) + "/" + name + ".rgba.z";
  std::vector<uint8_t> reference(frame.pixels.size());
  FILE* file = std::fopen(path.c_str(), "rb");
  std::vector<uint8_t> packed;
  if (file) {
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) packed.insert(packed.end(), buffer, buffer + n);
    std::fclose(file);
  }
  uLongf size = reference.size();
  if (packed.empty() || uncompress(reference.data(), &size, packed.data(), packed.size()) != Z_OK ||
      size != reference.size()) {
    std::vector<Bytef> out(compressBound(frame.pixels.size()));
    uLongf outSize = out.size();
    compress2(out.data(), &outSize, frame.pixels.data(), frame.pixels.size(), 9);
    std::string fresh = std::string(VISTREL_BINARY_DIR) + "/" + name + ".rgba.z";
    if (FILE* f = std::fopen(fresh.c_str(), "wb")) {
      std::fwrite(out.data(), 1, outSize, f);
      std::fclose(f);
    }
    RenderWritePng(frame, RenderOutputPath(name));
    return std::string("no usable reference ") + path + "; the frame is in " + fresh;
  }
  // Edge pixels may differ by rasterisation details: a tolerance per channel and a few pixels.
  uint32_t differing = RenderCountDifferences(frame, reference, 8);
  if (differing > frame.width * frame.height / 500) {
    RenderWritePng(frame, RenderOutputPath(name));
    return std::string(name) + ": " + std::to_string(differing) + " pixels differ; the frame is in " + RenderOutputPath(name);
  }
  return "";
}

inline void RunAndExit(std::string (*scenario)()) {
  std::string failure;
  {
    // Left before the exit below, which runs no destructors.
    ScopedEnvironment driver("SDL_VIDEODRIVER", "offscreen");
    ScopedSettingsFolder settings;
    failure = scenario();
  }
  if (!failure.empty()) std::fprintf(stderr, "render scenario: %s\n", failure.c_str());
  std::fflush(stderr);
  std::_Exit(failure.empty() ? 0 : 1);
}


}  // namespace render_test
