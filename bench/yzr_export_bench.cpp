// Exports the scene of yzr_import_bench (16 meshes of 62,500 triangles with smoothing groups and
// texture coordinates, imported once from its file) through the exporter, and in the same run:
//
//   BM_YzrExport      the export (the file in the temporary folder, removed afterwards)
//   BM_YzrWriteFloor  the exported file's bytes written with one fwrite per chunk part (a
//                     header, or a header and its data: a point or face array in one call)
//   BM_YzrImport      the import of yzr_import_bench, for the time the goal compares with
//
// The counters "bytes" (the file's size) and "triangles".

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "bench/import_bench_support.h"
#include "bench/yzr_grid.h"
#include "sdk/formats/yzr/toolkit/yzr_chunk.h"
#include "sdk/formats/yzr/toolkit/yzr_database.h"
#include "sdk/io/znx_exporter.h"

namespace {

using yzr_bench::kYzrBenchColumns;
using yzr_bench::kYzrBenchMeshes;
using yzr_bench::kYzrBenchRows;

constexpr double kTriangles = double(kYzrBenchMeshes) * 2 * kYzrBenchRows * kYzrBenchColumns;

std::string TempPath(const char* kind) {
  return ZnxPathUtils::GetTempFolder().CStr() + std::string("yzr_export_bench_") + kind + "_" +
         std::to_string(getpid()) + ".yzr";
}

// The scene as the importer makes it from the benchmark's file.
struct ImportedScene {
  ImportedScene() {
    manager = ZnxManager::Create();
    scene = ZnxScene::Create(manager, "scene");
    const std::string path = yzr_bench::WriteYzrGrid();
    ZnxImporter* importer = ZnxImporter::Create(manager, "importer");
    ok = !path.empty() && importer->Initialize(path.c_str()) && importer->Import(scene);
    importer->Destroy();
    unlink(path.c_str());
  }
  ~ImportedScene() { manager->Destroy(); }
  ZnxManager* manager = nullptr;
  ZnxScene* scene = nullptr;
  bool ok = false;
};

bool ExportScene(ImportedScene& imported, const std::string& path) {
  ZnxExporter* exporter = ZnxExporter::Create(imported.manager, "exporter");
  const bool ok = exporter->Initialize(path.c_str(), -1, nullptr) && exporter->Export(imported.scene);
  exporter->Destroy();
  return ok;
}

std::string ReadAll(const std::string& path) {
  std::string bytes;
  if (FILE* file = std::fopen(path.c_str(), "rb")) {
    char buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.append(buffer, n);
    std::fclose(file);
  }
  return bytes;
}

long gExportBytes = 0;

void BM_YzrExport(benchmark::State& state) {
  ImportedScene imported;
  if (!imported.ok) return state.SkipWithError("import failed");
  const std::string path = TempPath("export");
  for (auto _ : state) {
    if (!ExportScene(imported, path)) state.SkipWithError("export failed");
  }
  gExportBytes = long(ReadAll(path).size());
  state.counters["bytes"] = double(gExportBytes);
  state.counters["triangles"] = kTriangles;
  unlink(path.c_str());
}

// Each chunk's own part (its header and, before its first sub-chunk, its data) as (offset, size)
// of the file, from the toolkit's reading of the exported file.
std::vector<std::pair<size_t, size_t>> ChunkParts(const std::string& path) {
  std::vector<std::pair<size_t, size_t>> parts;
  YzrFile* file = YzrOpenFile(path.c_str(), "rb");
  YzrDatabase* database = nullptr;
  YzrInitDatabase(&database);
  YzrLoadDatabase(file, database);
  std::vector<YzrChunk*> pending{database->root};
  while (!pending.empty()) {
    YzrChunk* chunk = pending.back();
    pending.pop_back();
    if (!chunk) continue;
    const size_t end = chunk->firstChild ? chunk->firstChild->position : chunk->position + chunk->length;
    parts.emplace_back(chunk->position, end - chunk->position);
    std::vector<YzrChunk*> children;
    for (YzrChunk* c = chunk->firstChild; c; c = c->next) children.push_back(c);
    pending.insert(pending.end(), children.rbegin(), children.rend());
  }
  YzrReleaseDatabase(&database);
  YzrCloseAllFiles();
  return parts;
}

void BM_YzrWriteFloor(benchmark::State& state) {
  ImportedScene imported;
  const std::string source = TempPath("source");
  if (!imported.ok || !ExportScene(imported, source)) return state.SkipWithError("export failed");
  const std::string bytes = ReadAll(source);
  const std::vector<std::pair<size_t, size_t>> parts = ChunkParts(source);
  unlink(source.c_str());
  const std::string path = TempPath("floor");
  for (auto _ : state) {
    FILE* file = std::fopen(path.c_str(), "wb");
    for (const auto& [offset, size] : parts) std::fwrite(bytes.data() + offset, 1, size, file);
    std::fclose(file);
  }
  state.counters["bytes"] = double(bytes.size());
  state.counters["triangles"] = kTriangles;
  unlink(path.c_str());
}

void BM_YzrImport(benchmark::State& state) {
  ImportFileForBenchmark(state, yzr_bench::WriteYzrGrid());
  state.counters["triangles"] = kTriangles;
}

BENCHMARK(BM_YzrExport)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_YzrWriteFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_YzrImport)->Unit(benchmark::kMillisecond);

}  // namespace
