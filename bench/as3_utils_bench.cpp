// flash.utils' Dictionary and Timer: a Dictionary's set, get and delete of int and object keys
// for 10^3 to 10^6 entries, per operation, against std::unordered_map over the same keys, and its
// enumeration, which must take no memory; n running Timers in a compiled movie, the cost of one
// advance per timer.

#include "bench/uikit_counting_heap.h"
#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/classes/utils/dictionary.h"
#include "uikit/orl/as3/conformance/test_movie_player.h"
#include "uikit/orl/as3/runtime/movie_root.h"
#include "uikit/orl/as3/vm/builtin_strings.h"
#include "uikit/orl/as3/vm/class.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/gc_collector.h"
#include "uikit/orl/as3/vm/instance_traits.h"
#include "uikit/orl/as3/vm/multiname.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/movie/movie_impl.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using namespace Calyxa;
using namespace Calyxa::Orl::AS3;

class NullOutput : public VMOutput {
 public:
  void Output(int, const char*) override {}
};

// A machine with the class library, on the counting heap.
struct Machine {
  Machine() {
    strings = new ASStringManager(GlobalHeap);
    builtins.emplace(strings);
    collector = new GcCollector;
    vm = new VM(&output, &*builtins, collector);
  }
  ~Machine() {
    keys.clear();
    dictionary.SetUndefined();
    delete vm;
    collector->Release();
    builtins.reset();
    strings->Release();
  }
  DictionaryInstance* NewDictionary() {
    vm->GetClassTraitsForType(kDictionaryType)->GetInstanceTraits()->MakeInstance(dictionary);
    return static_cast<DictionaryInstance*>(dictionary.GetObject());
  }
  // n keys: ints spread over the whole range, or distinct plain objects.
  void MakeKeys(size_t n, bool objects) {
    std::mt19937 random(7);
    for (size_t i = 0; i < n; ++i) {
      if (objects) {
        GcPtr<Object> made;
        vm->MakeObject(made);
        keys.emplace_back(made.Get());
      } else {
        keys.emplace_back(int32_t(random()));
      }
    }
  }

  BenchSupport::Kit kit;
  NullOutput output;
  ASStringManager* strings;
  std::optional<BuiltinStrings> builtins;
  GcCollector* collector;
  VM* vm;
  Value dictionary;
  std::vector<Value> keys;
};

enum class Op { Set, Get, Delete };

// The baseline's key for the same value: the number an int key becomes, or the object's address.
uint64_t BaselineKey(const Value& key) {
  if (key.IsObject()) return uint64_t(reinterpret_cast<uintptr_t>(key.GetObject()));
  double d = 0;
  key.ToNumber(d);
  uint64_t bits = 0;
  std::memcpy(&bits, &d, sizeof(bits));
  return bits;
}

void DictionaryOps(benchmark::State& state, Op op, bool objects, bool baseline) {
  Machine m;
  const size_t n = size_t(state.range(0));
  m.MakeKeys(n, objects);
  const Value stored(int32_t(1));
  std::unordered_map<uint64_t, Value> map;
  for (auto _ : state) {
    state.PauseTiming();
    DictionaryInstance* d = m.NewDictionary();
    map.clear();
    if (op != Op::Set) {
      for (const Value& key : m.keys) baseline ? void(map[BaselineKey(key)] = stored) : void(d->Store(key, stored));
    }
    state.ResumeTiming();
    size_t hits = 0;
    for (const Value& key : m.keys) {
      switch (op) {
        case Op::Set:
          if (baseline) {
            map[BaselineKey(key)] = stored;
          } else {
            d->Store(key, stored);
          }
          break;
        case Op::Get:
          hits += baseline ? map.count(BaselineKey(key)) : size_t(d->Find(key) != nullptr);
          break;
        case Op::Delete:
          hits += baseline ? map.erase(BaselineKey(key)) : size_t(d->Remove(key));
          break;
      }
    }
    benchmark::DoNotOptimize(hits);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(n));
}

#define DICTIONARY_BENCH(name, op, objects)                                                       \
  void BM_Dictionary##name(benchmark::State& s) { DictionaryOps(s, op, objects, false); }       \
  void BM_UnorderedMap##name(benchmark::State& s) { DictionaryOps(s, op, objects, true); }      \
  BENCHMARK(BM_Dictionary##name)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond); \
  BENCHMARK(BM_UnorderedMap##name)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond);
DICTIONARY_BENCH(SetInt, Op::Set, false)
DICTIONARY_BENCH(GetInt, Op::Get, false)
DICTIONARY_BENCH(DeleteInt, Op::Delete, false)
DICTIONARY_BENCH(SetObject, Op::Set, true)
DICTIONARY_BENCH(GetObject, Op::Get, true)
DICTIONARY_BENCH(DeleteObject, Op::Delete, true)
#undef DICTIONARY_BENCH

// for-in over every key and value: the heap calls per enumeration (goal 0).
void BM_DictionaryEnumerate(benchmark::State& state) {
  Machine m;
  const size_t n = size_t(state.range(0));
  m.MakeKeys(n, false);
  DictionaryInstance* d = m.NewDictionary();
  for (const Value& key : m.keys) d->Store(key, key);
  const uint64_t before = m.kit.counting.calls;
  for (auto _ : state) {
    double sum = 0;
    Value name, value;
    for (uint32_t i = d->GetNextIndex(0); i != 0; i = d->GetNextIndex(i)) {
      d->GetNameValueAt(i, name);
      d->GetValueAt(i, value);
      double x = 0;
      value.ToNumber(x);
      sum += x;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.counters["heap_calls"] = benchmark::Counter(double(m.kit.counting.calls - before) / double(state.iterations()));
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(n));
}
BENCHMARK(BM_DictionaryEnumerate)->Arg(1000)->Arg(100000);

#ifdef VISTREL_UTILS_BENCH_SWF
// n running Timers without listeners in a compiled movie: the time of one advance per timer.
// delay 0 ticks every timer at every advance; a long delay only checks each one.
void Timers(benchmark::State& state, int32_t delay) {
  // The player goes before the system it runs on (declared after it).
  System system;
  Calyxa::Testing::TestMoviePlayer player;
  if (!player.Open(VISTREL_UTILS_BENCH_SWF).empty()) {
    state.SkipWithError("the benchmark movie does not load");
    return;
  }
  Orl::MovieImpl* movie = player.GetMovie();
  VM* vm = movie->GetScriptRoot()->GetVM();
  Class* owner = vm->GetClassTraits(vm->MakeString("UtilsBench"), nullptr);
  Value function;
  const int32_t n = int32_t(state.range(0));
  if (!owner || !owner->GetProperty(Multiname(vm->GetPublicNamespace(), Value(vm->MakeString("startTimers"))), function)) {
    state.SkipWithError("no startTimers");
    return;
  }
  Value args[2] = {Value(n), Value(delay)}, result;
  vm->ExecuteValue(function, Value(static_cast<Object*>(owner)), result, 2, args);
  double started = 0;
  if (vm->IsExceptionPending() || !result.ToNumber(started) || started != n) {
    state.SkipWithError("the timers did not start");
    return;
  }
  movie->Advance(1.0f / 60, 0, false);
  const size_t timers = movie->GetTimerCount();
  for (auto _ : state) movie->Advance(1.0f / 60, 0, false);
  state.counters["timers"] = double(timers);
  state.counters["ns_per_timer"] =
      benchmark::Counter(double(n) * double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
void BM_TimersTicking(benchmark::State& state) { Timers(state, 0); }
void BM_TimersWaiting(benchmark::State& state) { Timers(state, 1000000); }
BENCHMARK(BM_TimersTicking)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TimersWaiting)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace
