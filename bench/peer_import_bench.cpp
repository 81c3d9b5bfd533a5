// The project's side of bench/peers/obj_vs_assimp.sh: the file named by VISTREL_PEER_FILE
// imported once through the importer, and the scene freed, in a process that links the SDK
// alone, so that the script times what a command-line importer does against another tool's
// run on the same file. Skipped without the variable.

#include <benchmark/benchmark.h>

#include "bench/peer_file.h"
#include "sdk/io/znx_importer.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_scene.h"

namespace {

void BM_PeerImport(benchmark::State& state) {
  const char* file = PeerFile(state);
  if (!file) return;
  for (auto _ : state) {
    ZnxManager* manager = ZnxManager::Create();
    ZnxScene* scene = ZnxScene::Create(manager, "scene");
    ZnxImporter* importer = ZnxImporter::Create(manager, "importer");
    const bool ok = importer->Initialize(file) && importer->Import(scene);
    if (!ok) state.SkipWithError("the file was not imported");
    benchmark::DoNotOptimize(ok);
    // The peer frees its scene before it exits too.
    manager->Destroy();
  }
}

}  // namespace

BENCHMARK(BM_PeerImport)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
