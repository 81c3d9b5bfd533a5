// The script-speed workloads of bench/haxe/ScriptSpeed.hx as haxe compiles them for the player,
// each a static of the movie's class called through the kit's player: recursive calls (fib), a
// dense array's writes and reads (a sieve), a text built by StringBuf appends and then read
// character by character, and two fields of anonymous objects read in passes. The same source
// runs under haxe's interpreter and node through bench/script_speed_peers.sh; bench/README.md
// compares them. Each benchmark first checks its result against the one haxe's interpreter gives.

#include "bench/compiled_movie.h"
#include "uikit/kernel/system.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <initializer_list>
#include <string>

namespace {

using namespace Calyxa;

#ifdef VISTREL_SCRIPT_SPEED_SWF
// Runs `method(args)` per iteration after checking that it gives `expected` (haxe's
// interpreter's result for the same arguments).
void RunWorkload(benchmark::State& state, const char* method, std::initializer_list<int32_t> args, double expected) {
  System system;
  bench_support::CompiledMovie movie(VISTREL_SCRIPT_SPEED_SWF, "ScriptSpeed");
  const double check = movie.failure.empty() ? movie.Call(method, args) : std::nan("");
  if (check != expected) {
    const std::string why = std::string(method) + " gives " + (movie.failure.empty() ? std::to_string(check) : movie.failure) +
                            ", haxe's interpreter " + std::to_string(expected);
    state.SkipWithError(why.c_str());
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(movie.Call(method, args));
}

// fib(27): 635,621 calls.
void ScriptFib(benchmark::State& state) { RunWorkload(state, "fib", {27}, 196418); }
BENCHMARK(ScriptFib)->Unit(benchmark::kMillisecond);

// A sieve of 2,000,000: as many pushes, then about 4.8 million writes and 2 million reads.
void ScriptSieve(benchmark::State& state) { RunWorkload(state, "sieve", {2000000}, 148933); }
BENCHMARK(ScriptSieve)->Unit(benchmark::kMillisecond)->Iterations(2);

// n turns of three StringBuf appends, then every character read by index: 4 times the turns
// should take about 4 times as long.
void ScriptBuild(benchmark::State& state) {
  const int32_t n = int32_t(state.range(0));
  RunWorkload(state, "build", {n}, n == 20000 ? 49904 : n == 80000 ? 8915904 : std::nan(""));
  state.SetItemsProcessed(state.iterations() * n * 3);
}
BENCHMARK(ScriptBuild)->Arg(20000)->Arg(80000)->Unit(benchmark::kMillisecond);

// 200,000 anonymous objects of two fields, both read in ten passes.
void ScriptFields(benchmark::State& state) { RunWorkload(state, "fields", {200000, 10}, 8009472); }
BENCHMARK(ScriptFields)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
