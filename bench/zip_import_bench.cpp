// Imports the OBJ grid of obj_import_bench directly and packed in a zip archive (deflated by
// minizip), in the same run, through the importer. Only Initialize and Import are timed; the
// archive import includes unpacking into a private folder below a media folder of the run,
// which is removed afterwards. Arguments: triangles.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "bench/obj_grid.h"
#include "sdk/foundation/znx_path_utils.h"
#include "sdk/formats/zip/znx_zip_test_writer.h"
#include "sdk/io/znx_importer.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_scene.h"

namespace {

std::string WriteZippedGrid(const std::string& obj) {
  std::ifstream in(obj, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  const std::string path = obj + ".zip";
  return ZnxWriteTestZip(path, {{"grid.obj", bytes.str()}}) ? path : "";
}

void Import(benchmark::State& state, bool zipped) {
  const std::string obj = WriteObjGrid(state.range(0), "zip_import_bench_");
  const std::string path = zipped && !obj.empty() ? WriteZippedGrid(obj) : obj;
  std::string media = ZnxPathUtils::GetTempFolder().CStr() + std::string("zip_import_bench_media_XXXXXX");
  if (path.empty() || !mkdtemp(media.data())) {
    state.SkipWithError("cannot write the files");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    ZnxManager* manager = ZnxManager::Create();
    ZnxScene* scene = ZnxScene::Create(manager, "scene");
    ZnxImporter* importer = ZnxImporter::Create(manager, "importer");
    importer->SetMediaFolder(media.c_str());
    state.ResumeTiming();
    const bool ok = importer->Initialize(path.c_str()) && importer->Import(scene);
    benchmark::DoNotOptimize(ok);
    state.PauseTiming();
    if (!ok) state.SkipWithError("import failed");
    manager->Destroy();
    ZnxPathUtils::Delete(media.c_str());
    mkdir(media.c_str(), 0700);
    state.ResumeTiming();
  }
  ZnxPathUtils::Delete(media.c_str());
  unlink(obj.c_str());
  if (zipped) unlink(path.c_str());
}

void BM_ObjDirect(benchmark::State& state) { Import(state, false); }
void BM_ObjInZip(benchmark::State& state) { Import(state, true); }

BENCHMARK(BM_ObjDirect)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ObjInZip)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
