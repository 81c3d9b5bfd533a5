// Exports the grid of collada_import_bench (708 × 708 quads as 1,002,528 triangles with their
// positions) through the exporter, against the floor of formatting the same numbers with
// std::to_chars into a file of the same size in the same run:
//
//   BM_ColladaExport   the export (the file in the temporary folder, removed afterwards)
//   BM_ToCharsFloor    the positions ("%f") and indices ("%d") with std::to_chars, written to a
//                      file, padded to the export's size
//
// The counter "bytes" gives the file size.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <array>
#include <charconv>
#include <cstdio>
#include <string>
#include <vector>

#include "sdk/foundation/znx_path_utils.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/io/znx_exporter.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_layer.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"

namespace {

constexpr int kQuads = 708;
long gExportBytes = 0;

std::string TempPath(const char* kind) {
  return ZnxPathUtils::GetTempFolder().CStr() + std::string("collada_export_bench_") + kind + "_" +
         std::to_string(getpid()) + ".dae";
}

ZnxScene* GridScene(ZnxManager* manager) {
  ZnxScene* scene = ZnxScene::Create(manager, "grid");
  ZnxMesh* mesh = ZnxMesh::Create(manager, "gridMesh");
  const int side = kQuads + 1;
  mesh->InitControlPoints(side * side);
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) mesh->GetControlPoints()[y * side + x] = ZnxVector4(x * 0.5, y * 0.25, 0.125 * ((x + y) % 7), 1);
  }
  if (mesh->GetLayerCount() == 0) mesh->CreateLayer();
  for (int y = 0; y < kQuads; ++y) {
    for (int x = 0; x < kQuads; ++x) {
      const int a = y * side + x;
      // The corner lists live for the whole loop: pointers into temporaries would dangle.
      const std::array<std::array<int, 3>, 2> triangles{{{a, a + 1, a + side + 1}, {a, a + side + 1, a + side}}};
      for (const auto& corners : triangles) {
        mesh->BeginPolygon(-1, -1, -1, false);
        for (int corner : corners) mesh->AddPolygon(corner);
        mesh->EndPolygon();
      }
    }
  }
  ZnxNode* node = ZnxNode::Create(scene, "grid");
  node->SetNodeAttribute(mesh);
  scene->GetRootNode()->AddChild(node);
  return scene;
}

void BM_ColladaExport(benchmark::State& state) {
  ZnxManager* manager = ZnxManager::Create();
  ZnxScene* scene = GridScene(manager);
  const std::string path = TempPath("grid");
  for (auto _ : state) {
    ZnxExporter* exporter = ZnxExporter::Create(manager, "exporter");
    bool ok = exporter->Initialize(path.c_str(), -1);
    if (ok) ok = exporter->Export(scene);
    exporter->Destroy();
    if (!ok) state.SkipWithError("export failed");
  }
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file) {
    std::fseek(file, 0, SEEK_END);
    gExportBytes = std::ftell(file);
    std::fclose(file);
  }
  state.counters["bytes"] = double(gExportBytes);
  std::remove(path.c_str());
  manager->Destroy();
}
BENCHMARK(BM_ColladaExport)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ToCharsFloor(benchmark::State& state) {
  const int side = kQuads + 1;
  const std::string path = TempPath("floor");
  for (auto _ : state) {
    std::string text;
    text.reserve(size_t(gExportBytes > 0 ? gExportBytes : 64 << 20));
    char buffer[64];
    for (int y = 0; y < side; ++y) {
      for (int x = 0; x < side; ++x) {
        for (double value : {x * 0.5, y * 0.25, 0.125 * ((x + y) % 7)}) {
          auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
          (void)error;
          text.append(buffer, end);
          text += ' ';
        }
      }
    }
    for (int y = 0; y < kQuads; ++y) {
      for (int x = 0; x < kQuads; ++x) {
        const int a = y * side + x;
        for (int index : {a, a + 1, a + side + 1, a, a + side + 1, a + side}) {
          auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, index);
          (void)error;
          text += ' ';
          text.append(buffer, end);
        }
      }
    }
    if (long(text.size()) < gExportBytes) text.append(size_t(gExportBytes - long(text.size())), ' ');
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file || std::fwrite(text.data(), 1, text.size(), file) != text.size()) state.SkipWithError("write failed");
    if (file) std::fclose(file);
  }
  std::remove(path.c_str());
}
BENCHMARK(BM_ToCharsFloor)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
