// How scene-wide work scales with the number of nodes: closing a scene (flat: every node a
// child of the root; chain: each node the child of the one before) and evaluating the global
// transform of every node, over 10^4, 10^5 and 10^6 nodes. Compare the per-node figures of
// one run: the goal is a flat cost per node.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "sdk/foundation/znx_vector3.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"

namespace {

// Heap bytes in use: the resident set of a process that has run other benchmarks before
// holds freed memory the next scene reuses, so it cannot tell what one scene takes.
double ScaleHeapBytes() {
  const struct mallinfo2 info = mallinfo2();
  return double(info.uordblks) + double(info.hblkhd);
}

// Resident bytes of the process (the second figure of /proc/self/statm, in pages). Free heap
// pages are handed back first, so that what a scene adds is not hidden in memory that an
// earlier scene freed.
double ScaleResidentBytes() {
  malloc_trim(0);
  long total = 0;
  long resident = 0;
  FILE* statm = std::fopen("/proc/self/statm", "r");
  if (!statm) return 0.0;
  const int read = std::fscanf(statm, "%ld %ld", &total, &resident);
  std::fclose(statm);
  return read == 2 ? double(resident) * double(sysconf(_SC_PAGESIZE)) : 0.0;
}

struct ScaleScene {
  ScaleScene(int64_t count, bool chain) {
    manager = ZnxManager::Create();
    scene = ZnxScene::Create(manager, "scene");
    nodes.reserve(size_t(count));
    ZnxNode* parent = scene->GetRootNode();
    for (int64_t i = 0; i < count; ++i) {
      ZnxNode* node = ZnxNode::Create(scene, "node");
      const ZnxVector3 offset(1.0, 0.0, 0.0);
      node->LclTranslation.Set(&offset, 14);
      parent->AddChild(node);
      if (chain) parent = node;
      nodes.push_back(node);
    }
  }
  // Closes the scene the way the viewer does: the scene first, then the manager.
  void Close() {
    if (!manager) return;
    scene->Destroy();
    manager->Destroy();
    manager = nullptr;
  }
  ~ScaleScene() { Close(); }

  ZnxManager* manager = nullptr;
  ZnxScene* scene = nullptr;
  std::vector<ZnxNode*> nodes;
};

void ScaleTeardown(benchmark::State& state, bool chain) {
  const int64_t count = state.range(0);
  for (auto _ : state) {
    state.PauseTiming();
    ScaleScene* built = new ScaleScene(count, chain);
    state.ResumeTiming();
    built->Close();
    state.PauseTiming();
    delete built;
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * count);
}

void BM_TeardownFlat(benchmark::State& state) { ScaleTeardown(state, false); }
void BM_TeardownChain(benchmark::State& state) { ScaleTeardown(state, true); }
BENCHMARK(BM_TeardownFlat)->RangeMultiplier(10)->Range(10000, 1000000)->Iterations(1)
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TeardownChain)->RangeMultiplier(10)->Range(10000, 1000000)->Iterations(1)
    ->Unit(benchmark::kMillisecond)->UseRealTime();

// Page faults of the process so far: the first evaluation fills fresh memory, and on a
// virtual machine its faults can cost more than the evaluation itself.
double ScaleMinorFaults() {
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_minflt);
}

// Creating a flat scene, as a reader does: each node is made, given a translation and put
// under the root. The figure per node should not grow with the count; closing the scene is
// left out of the timed part. Like the transform rows, every row starts from a process that has
// just closed a scene of the row's size: otherwise a row pays a page fault for every few nodes
// or none, depending on what ran before it (`faults_per_node` shows what is left).
void BM_CreateNodes(benchmark::State& state) {
  const int64_t count = state.range(0);
  delete new ScaleScene(count, false);
  double faults = 0.0;
  for (auto _ : state) {
    const double before = ScaleMinorFaults();
    ScaleScene* built = new ScaleScene(count, false);
    faults += ScaleMinorFaults() - before;
    state.PauseTiming();
    delete built;
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * count);
  state.counters["faults_per_node"] = faults / double(state.iterations() * count);
}
BENCHMARK(BM_CreateNodes)->RangeMultiplier(10)->Range(10000, 1000000)->Iterations(1)
    ->Unit(benchmark::kMillisecond);

double ScaleEvaluateAll(const ScaleScene& scene) {
  double sum = 0.0;
  for (ZnxNode* node : scene.nodes) sum += node->EvaluateGlobalTransform().Get(3, 0);
  return sum;
}

// Global transforms of every node, root to leaves, as a viewer's first frame asks for them.
// Every row starts from the same state: a process that has just closed an evaluated scene of
// the row's size. Without it the first row of a run met a fresh heap and paid a page fault for
// every few nodes, while a later small row reused the memory of a larger scene closed before
// it and paid none, so the per-node ratio of the rows depended on their order.
void ScaleGlobalTransforms(benchmark::State& state, bool chain) {
  const int64_t count = state.range(0);
  {
    ScaleScene warmUp(count, chain);
    benchmark::DoNotOptimize(ScaleEvaluateAll(warmUp));
  }
  ScaleScene built(count, chain);
  double faults = 0.0;
  for (auto _ : state) {
    const double before = ScaleMinorFaults();
    benchmark::DoNotOptimize(ScaleEvaluateAll(built));
    faults += ScaleMinorFaults() - before;
  }
  state.SetItemsProcessed(state.iterations() * count);
  state.counters["faults_per_node"] = faults / double(state.iterations() * count);
}

void BM_GlobalTransformsChain(benchmark::State& state) { ScaleGlobalTransforms(state, true); }
void BM_GlobalTransformsFlat(benchmark::State& state) { ScaleGlobalTransforms(state, false); }
BENCHMARK(BM_GlobalTransformsChain)->RangeMultiplier(10)->Range(10000, 1000000)->Iterations(1)
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GlobalTransformsFlat)->RangeMultiplier(10)->Range(10000, 1000000)->Iterations(1)
    ->Unit(benchmark::kMillisecond)->UseRealTime();

// Heap and resident bytes per node: after creation, and after one evaluation of every node.
// Run it alone: the resident figures count pages, which other benchmarks leave behind.
void BM_MemoryPerNode(benchmark::State& state) {
  const int64_t count = state.range(0);
  for (auto _ : state) {
    const double before = ScaleHeapBytes();
    const double residentBefore = ScaleResidentBytes();
    ScaleScene built(count, false);
    const double created = ScaleHeapBytes();
    const double residentCreated = ScaleResidentBytes();
    benchmark::DoNotOptimize(ScaleEvaluateAll(built));
    const double evaluated = ScaleHeapBytes();
    const double residentEvaluated = ScaleResidentBytes();
    state.counters["created_B"] = (created - before) / double(count);
    state.counters["evaluated_B"] = (evaluated - before) / double(count);
    state.counters["resident_created_B"] = (residentCreated - residentBefore) / double(count);
    state.counters["resident_evaluated_B"] = (residentEvaluated - residentBefore) / double(count);
    state.PauseTiming();
    built.Close();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_MemoryPerNode)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
