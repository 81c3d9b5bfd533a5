// The host's operations on a movie's scripts, each against the plain C++ it stands for: a
// SetVariable on a three-token path against three std::unordered_map<std::string, ...> lookups
// and a store (and the kit heap's calls after the first); SetVariableArray of 10^5 UTF-8 texts
// against filling a std::vector<std::string>; VisitMembers over 10^2 to 10^4 dynamic properties,
// per member.

#include "bench/uikit_counting_heap.h"
#include "uikit/kernel/as_string.h"
#include "uikit/orl/as3/runtime/host_object_operations.h"
#include "uikit/orl/as3/runtime/movie_root.h"
#include "uikit/orl/as3/vm/gc_collector.h"
#include "uikit/orl/as3/vm/instance_traits.h"
#include "uikit/orl/as3/vm/multiname.h"
#include "uikit/orl/as3/vm/object.h"
#include "uikit/orl/host_value.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using namespace Calyxa;
using namespace Calyxa::Orl::AS3;

// A movie root without a movie whose main timeline is a plain object.
class BenchRoot : public MovieRoot {
 public:
  using MovieRoot::MovieRoot;
  Object* GetMainTimelineScriptObject() override { return main.IsObject() ? main.GetObject() : nullptr; }
  Object* GetStageScriptObject() override { return GetMainTimelineScriptObject(); }
  Value main;
};

struct Host {
  Host() {
    heap = GlobalHeap;
    strings = new (heap) ASStringManager(heap);
    collector = new (heap) GcCollector;
    root = new (heap) BenchRoot(heap, strings, collector, nullptr);
    root->CreateVM();
    vm = root->GetVM();
    root->main = NewObject();
  }
  ~Host() {
    root->main.SetUndefined();
    root->Release();
    collector->Release();
    strings->Release();
  }
  Value NewObject() {
    Value v;
    vm->GetObjectInstanceTraits()->MakeInstance(v);
    return v;
  }
  void Set(const Value& object, const char* name, const Value& value) {
    object.GetObject()->SetProperty(Multiname(vm->GetPublicNamespace(), Value(vm->MakeString(name))), value);
  }

  MemoryHeap* heap;
  ASStringManager* strings;
  GcCollector* collector;
  BenchRoot* root;
  MovieVM* vm;
};

void BM_SetVariableThreeTokens(benchmark::State& state) {
  BenchSupport::Kit kit;
  Host host;
  Value panel = host.NewObject();
  host.Set(host.root->main, "panel", panel);
  HostValue value;
  value.SetInt(0);
  host.root->SetVariable("root.panel.count", value, MovieRoot::Set_Plain);
  const uint64_t before = kit.counting.calls;
  int32_t i = 0;
  for (auto _ : state) {
    value.SetInt(++i);
    benchmark::DoNotOptimize(host.root->SetVariable("root.panel.count", value, MovieRoot::Set_Plain));
  }
  state.counters["heap_calls_after_first"] = double(kit.counting.calls - before);
}
BENCHMARK(BM_SetVariableThreeTokens)->Iterations(100000);

void BM_ThreeMapLookupsAndAStore(benchmark::State& state) {
  using Leaf = std::unordered_map<std::string, int>;
  using Middle = std::unordered_map<std::string, Leaf>;
  std::unordered_map<std::string, Middle> roots;
  roots["root"]["panel"]["count"] = 0;
  // The path's tokens are split from the text each time, as SetVariable does.
  const char* path = "root.panel.count";
  int i = 0;
  for (auto _ : state) {
    const std::string text(path);
    const size_t first = text.find('.');
    const size_t last = text.rfind('.');
    Leaf& leaf = roots[text.substr(0, first)][text.substr(first + 1, last - first - 1)];
    leaf[text.substr(last + 1)] = ++i;
    benchmark::DoNotOptimize(leaf);
  }
}
BENCHMARK(BM_ThreeMapLookupsAndAStore)->Iterations(100000);

constexpr uint32_t kTexts = 100000;

std::vector<std::string> MakeTexts() {
  std::vector<std::string> texts(kTexts);
  // Names as a viewer's lists hold them, longer than std::string keeps in place: both sides
  // store each text in memory of its own.
  for (uint32_t i = 0; i < kTexts; ++i) texts[i] = "Camera " + std::to_string(100000 + i) + " (perspective)";
  return texts;
}

void BM_SetVariableArrayTexts(benchmark::State& state) {
  BenchSupport::Kit kit;
  Host host;
  const std::vector<std::string> texts = MakeTexts();
  std::vector<const char*> pointers;
  for (const std::string& t : texts) pointers.push_back(t.c_str());
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        host.root->SetVariableArray(MovieRoot::Array_String, "root.CameraList", 0, pointers.data(), kTexts, MovieRoot::Set_Plain));
    state.PauseTiming();
    // Each round fills a new Array, as the first call for a path does.
    host.Set(host.root->main, "CameraList", Value::GetNull());
    state.ResumeTiming();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kTexts);
}
BENCHMARK(BM_SetVariableArrayTexts)->Unit(benchmark::kMillisecond);

void BM_FillVectorOfStrings(benchmark::State& state) {
  const std::vector<std::string> texts = MakeTexts();
  for (auto _ : state) {
    std::vector<std::string> filled;
    filled.reserve(kTexts);
    for (const std::string& t : texts) filled.emplace_back(t.c_str());
    benchmark::DoNotOptimize(filled.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kTexts);
}
BENCHMARK(BM_FillVectorOfStrings)->Unit(benchmark::kMillisecond);

class CountingVisitor : public HostMemberVisitor {
 public:
  void Visit(const char*, const HostValue& value) override { count += value.GetType(); }
  uint64_t count = 0;
};

void BM_VisitMembers(benchmark::State& state) {
  BenchSupport::Kit kit;
  Host host;
  Value object = host.NewObject();
  const int64_t members = state.range(0);
  for (int64_t i = 0; i < members; ++i) host.Set(object, ("m" + std::to_string(i)).c_str(), Value(int32_t(i)));
  CountingVisitor visitor;
  for (auto _ : state) VisitMembers(*host.root, object.GetObject(), visitor);
  benchmark::DoNotOptimize(visitor.count);
  state.SetItemsProcessed(int64_t(state.iterations()) * members);
}
BENCHMARK(BM_VisitMembers)->Arg(100)->Arg(1000)->Arg(10000);

}  // namespace
