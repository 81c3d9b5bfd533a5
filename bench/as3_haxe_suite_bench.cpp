// Compiled haxe code whose time goes to dynamic name lookups, played through the kit's player:
// the loop of bench/haxe/DynamicBench.hx (fields of anonymous objects by name, reflection, a
// string map, a text built piece by piece), called as a static of the movie's class; and, when
// HAXE_UNIT_SWF names the haxe unit suite's movie (build/release/haxe_unit/unit9.swf of a build
// with tests), the whole suite from load to its report.
#include "uikit/kernel/system.h"
#include "uikit/orl/as3/conformance/test_movie_player.h"
#include "uikit/orl/as3/vm/class.h"
#include "uikit/orl/as3/vm/multiname.h"
#include "uikit/orl/as3/vm/vm.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

using namespace Calyxa;
using namespace Calyxa::Orl::AS3;

#ifdef VISTREL_DYNAMIC_BENCH_SWF
// DynamicBench.work(n) in the movie: its checksum, NaN when the call fails.
double Work(Calyxa::Testing::TestMoviePlayer& player, int32_t n) {
  VM* vm = player.GetMovie()->GetScriptRoot()->GetVM();
  Class* owner = vm ? vm->GetClassTraits(vm->MakeString("DynamicBench"), nullptr) : nullptr;
  if (!owner) return std::nan("");
  Value function;
  if (!owner->GetProperty(Multiname(vm->GetPublicNamespace(), Value(vm->MakeString("work"))), function)) return std::nan("");
  Value arg(n);
  Value result;
  if (!vm->ExecuteValue(function, Value(static_cast<Object*>(owner)), result, 1, &arg) || vm->IsExceptionPending()) {
    vm->OutputAndIgnoreException();
    return std::nan("");
  }
  double number = std::nan("");
  result.ToNumber(number);
  return number;
}

// n turns of the loop; haxe's interpreter gives the checksum 8291905 for 100000 turns.
void DynamicLookups(benchmark::State& state) {
  System system;
  Calyxa::Testing::TestMoviePlayer player;
  const std::string failure = player.Open(VISTREL_DYNAMIC_BENCH_SWF);
  const int32_t n = int32_t(state.range(0));
  const double check = failure.empty() ? Work(player, 100000) : std::nan("");
  if (check != 8291905) {
    const std::string why = "the movie's loop does not give haxe's checksum: " + (failure.empty() ? std::to_string(check) : failure);
    state.SkipWithError(why.c_str());
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(Work(player, n));
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(DynamicLookups)->Arg(100000)->Unit(benchmark::kMillisecond);
#endif

// The haxe unit suite from load to its report, each iteration a fresh player.
void HaxeUnitSuite(benchmark::State& state) {
  const char* path = std::getenv("HAXE_UNIT_SWF");
  if (!path || !*path) {
    state.SkipWithError("HAXE_UNIT_SWF does not name the suite's movie");
    return;
  }
  System system;
  for (auto _ : state) {
    Calyxa::Testing::TestMoviePlayer player;
    if (const std::string failure = player.Open(path); !failure.empty()) {
      state.SkipWithError(failure.c_str());
      return;
    }
    size_t scanned = 0;
    bool ended = false;
    const bool reported = player.PlayUntil(
        [&] {
          for (; scanned < player.Lines().size(); ++scanned) ended = ended || player.Lines()[scanned].rfind("results: ", 0) == 0;
          return ended;
        },
        6000);
    if (!reported) {
      state.SkipWithError("the suite ran out of frames before its report");
      return;
    }
  }
}
BENCHMARK(HaxeUnitSuite)->Iterations(3)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
