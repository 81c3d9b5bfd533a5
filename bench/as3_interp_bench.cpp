// The ActionScript 3 interpreter and translator: hand-assembled methods run through the VM
// beside the same algorithm in plain C++ (inputs at run time, results through DoNotOptimize): an
// int loop (congruential step, modulo, sum), recursive fib(25), and the first-call translation
// of bodies of 10^3 to 10^5 instructions. Then the same fib and a sort with a comparator as haxe
// compiles them, in a movie played through the kit's player.

#include "uikit/kernel/as_string.h"
#include "uikit/kernel/memory_heap.h"
#include "bench/compiled_movie.h"
#include "uikit/kernel/system.h"
#include "uikit/orl/as3/conformance/test_movie_player.h"
#include "uikit/orl/host_value.h"
#include "uikit/orl/as3/runtime/abc_file.h"
#include "uikit/orl/as3/runtime/abc_reader.h"
#include "uikit/orl/as3/runtime/test_abc_writer.h"
#include "uikit/orl/as3/vm/builtin_strings.h"
#include "uikit/orl/as3/vm/class.h"
#include "uikit/orl/as3/vm/gc_collector.h"
#include "uikit/orl/as3/vm/method_body_code.h"
#include "uikit/orl/as3/vm/multiname.h"
#include "uikit/orl/as3/vm/object.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/as3/vm/tracer.h"
#include "uikit/orl/as3/vm/vm_abc_file.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <optional>
#include <vector>

namespace {

using namespace Calyxa;
using namespace Calyxa::Orl::AS3;
using Calyxa::Orl::AS3::Testing::AbcWriter;
using Bytes = std::vector<uint8_t>;

class NullOutput : public VMOutput {
 public:
  void Output(int, const char*) override {}
};

Bytes S24(int32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16)}; }
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A machine with one ABC file whose script holds the benchmark's functions.
struct Machine {
  Machine() {
    strings = new ASStringManager(GlobalHeap);
    builtins.emplace(strings);
    collector = new GcCollector;
    vm = new VM(&output, &*builtins, collector);
    pub = w.Namespace(0x16, w.String(""));
  }
  ~Machine() {
    file.Reset();
    if (abc) abc->Release();
    delete vm;
    collector->Release();
    builtins.reset();
    strings->Release();
  }
  uint32_t Name(const char* name) { return w.QName(pub, w.String(name)); }
  uint32_t Add(const char* name, uint32_t params, Bytes code, uint32_t locals, uint32_t maxStack = 8, uint32_t paramType = 0,
               uint32_t returnType = 0, std::vector<std::array<uint32_t, 5>> exceptions = {}) {
    AbcWriter::Method m;
    m.params.assign(params, paramType);
    m.returnType = returnType;
    const uint32_t method = w.AddMethod(m);
    AbcWriter::Body body;
    body.method = method;
    body.maxStack = maxStack;
    body.locals = locals;
    body.code = std::move(code);
    body.exceptions = std::move(exceptions);
    const uint32_t index = w.AddBody(body);
    AbcWriter::Trait t;
    t.name = Name(name);
    t.kind = 0x01;
    t.index = method;
    traits.push_back(t);
    return index;
  }
  void Load() {
    AbcWriter::Script script;
    script.init = w.AddEmptyMethod();
    script.traits = traits;
    w.AddScript(script);
    bytes = w.Build();
    abc = new AbcFile(bytes.data(), uint32_t(bytes.size()), "bench.swf");
    AbcReader reader;
    if (!reader.ReadFile(*abc)) std::abort();
    file = vm->LoadAbcFile(abc, nullptr, true);
    if (!file) std::abort();
  }
  Value Call(const char* name, Value arg) {
    const Value global(file->GetScriptObject(file->GetScriptObjectCount() - 1));
    Value result;
    bool ok = false;
    vm->CallProperty(ok, Multiname(vm->GetPublicNamespace(), Value(ASString(strings->CreateString(name)))), global, result, 1,
                     &arg);
    if (!ok) {
      const Value error = vm->GetException();
      std::fprintf(stderr, "%s failed: %s\n", name, vm->ValueToString(error).ToCStr());
      std::abort();
    }
    return result;
  }

  System system;
  NullOutput output;
  ASStringManager* strings;
  std::optional<BuiltinStrings> builtins;
  GcCollector* collector;
  VM* vm;
  AbcWriter w;
  uint32_t pub = 0;
  std::vector<AbcWriter::Trait> traits;
  Bytes bytes;
  AbcFile* abc = nullptr;
  GcPtr<VMAbcFile> file;
};

// s = 0, x = 1, i = 0; while (i < n) { x = x * 1664525 + 1013904223 (int); s += int((x >>> 8) % 1000); i++ }
Bytes IntLoopCode(AbcWriter& w) {
  const uint8_t a = uint8_t(w.Int(1664525)), c = uint8_t(w.Int(1013904223)), m = uint8_t(w.Int(1000));
  // registers: 1 n, 2 s, 3 x, 4 i
  return Bytes{0x24, 0, 0xD6, 0x24, 1, 0xD7, 0x24, 0, 0x63, 4, 0x10} + S24(21) +  // 0..13
         Bytes{0xD3, 0x2D, a, 0xC7, 0x2D, c, 0xC5, 0xD7} +                          // 14: x = x*a + c
         Bytes{0xD2, 0xD3, 0x24, 8, 0xA7, 0x2D, m, 0xA4, 0x73, 0xC5, 0xD6} +        // 22: s += int(...)
         Bytes{0xC2, 4} +                                                           // 33: i++
         Bytes{0x62, 4, 0xD1, 0x73, 0x15} + S24(-29) +                              // 35: if (i < int(n))
         Bytes{0xD2, 0x48};
}

int32_t IntLoopCpp(int32_t n) {
  int32_t s = 0;
  int32_t x = 1;
  for (int32_t i = 0; i < n; ++i) {
    x = int32_t(uint32_t(x) * 1664525u + 1013904223u);
    s = int32_t(uint32_t(s) + uint32_t(int32_t(std::fmod(double(uint32_t(x) >> 8), 1000.0))));
  }
  return s;
}

void IntLoop(benchmark::State& state) {
  const int32_t n = int32_t(state.range(0));
  Machine m;
  m.Add("loop", 1, IntLoopCode(m.w), 6);
  m.Load();
  const Value check = m.Call("loop", Value(int32_t(1000)));
  if (check.GetKind() != Value::Kind_Int || check.AsInt() != IntLoopCpp(1000)) {
    std::fprintf(stderr, "loop gave kind %u value %d, C++ %d\n", unsigned(check.GetKind()), check.AsInt(), IntLoopCpp(1000));
    std::abort();
  }
  for (auto _ : state) benchmark::DoNotOptimize(m.Call("loop", Value(n)).AsInt());
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(IntLoop)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

void IntLoopBaseline(benchmark::State& state) {
  volatile int32_t input = int32_t(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(IntLoopCpp(input));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(IntLoopBaseline)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

int32_t FibCpp(int32_t n) { return n < 2 ? n : FibCpp(n - 1) + FibCpp(n - 2); }

void Fib(benchmark::State& state) {
  Machine m;
  const uint8_t name = uint8_t(m.Name("fib"));
  // if (n < 2) return n; return fib(n - 1) + fib(n - 2)
  m.Add("fib", 1,
        {0xD1, 0x24, 2, 0x18, 2, 0, 0, 0xD1, 0x48, 0x5D, name, 0xD1, 0x93, 0x46, name, 1, 0x5D, name, 0xD1, 0x24, 2, 0xA1, 0x46,
         name, 1, 0xA0, 0x48},
        2, 4);
  m.Load();
  for (auto _ : state) benchmark::DoNotOptimize(m.Call("fib", Value(int32_t(25))).AsNumber());
}
BENCHMARK(Fib)->Unit(benchmark::kMillisecond);

// The same with n declared int and an int result: the comparison and the subtractions read n as
// an int, and each call converts its argument and its result.
void FibTyped(benchmark::State& state) {
  Machine m;
  const uint8_t name = uint8_t(m.Name("fib"));
  const uint32_t intType = m.Name("int");
  m.Add("fib", 1,
        {0xD1, 0x24, 2, 0x18, 2, 0, 0, 0xD1, 0x48, 0x5D, name, 0xD1, 0x93, 0x46, name, 1, 0x5D, name, 0xD1, 0x24, 2, 0xA1, 0x46,
         name, 1, 0xA0, 0x48},
        2, 4, intType, intType);
  m.Load();
  const Value check = m.Call("fib", Value(int32_t(20)));
  if (check.GetKind() != Value::Kind_Int || check.AsInt() != FibCpp(20)) std::abort();
  for (auto _ : state) benchmark::DoNotOptimize(m.Call("fib", Value(int32_t(25))).AsInt());
}
BENCHMARK(FibTyped)->Unit(benchmark::kMillisecond);

void FibBaseline(benchmark::State& state) {
  volatile int32_t input = 25;
  for (auto _ : state) benchmark::DoNotOptimize(FibCpp(input));
}
BENCHMARK(FibBaseline)->Unit(benchmark::kMillisecond);

// s += o.length, 10^5 times, on an Array (a declared getter: the read goes through the
// getproperty cache after the first turn) and on a dynamic Object holding length (looked up by
// name every turn).
constexpr int32_t kReads = 100000;

void PropertyRead(benchmark::State& state) {
  Machine m;
  const uint8_t length = uint8_t(m.Name("length"));
  const uint8_t count = uint8_t(m.w.Int(kReads));
  m.Add("reads", 1,
        Bytes{0x24, 0, 0xD6, 0x24, 0, 0xD7, 0x10} + S24(8) +      // 0: s = 0, i = 0, to the test
            Bytes{0xD2, 0xD1, 0x66, length, 0xA0, 0xD6, 0xC2, 3} +  // 10: s += o.length; i++
            Bytes{0xD3, 0x2D, count, 0x15} + S24(-15) +             // 18: if (i < n)
            Bytes{0xD2, 0x48},
        4);
  const uint8_t key = uint8_t(m.w.String("length"));
  m.Add("array", 1, {0x24, 1, 0x24, 2, 0x24, 3, 0x56, 3, 0x48}, 2);
  m.Add("object", 1, {0x2C, key, 0x24, 3, 0x55, 1, 0x48}, 2);
  m.Load();
  const Value o = m.Call(state.range(0) ? "object" : "array", Value(int32_t(0)));
  const Value check = m.Call("reads", o);
  const double sum = check.GetKind() == Value::Kind_Number ? check.AsNumber() : check.GetKind() == Value::Kind_Int ? check.AsInt() : -1;
  if (sum != 3.0 * kReads) {
    std::fprintf(stderr, "reads gave kind %u, %g\n", unsigned(check.GetKind()), sum);
    std::abort();
  }
  for (auto _ : state) benchmark::DoNotOptimize(m.Call("reads", o).GetKind());
  state.SetItemsProcessed(state.iterations() * kReads);
  state.SetLabel(state.range(0) ? "dynamic Object" : "Array");
}
BENCHMARK(PropertyRead)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Straight-line code of n instructions cut into blocks of 16: getlocal1, increment_i, setlocal1
// with a jump to the next block after each fifth triple.
void Translate(benchmark::State& state) {
  const size_t n = size_t(state.range(0));
  Bytes code;
  size_t instructions = 0;
  while (instructions < n) {
    for (int k = 0; k < 5; ++k) code.insert(code.end(), {0xD1, 0xC0, 0xD5});
    code.insert(code.end(), {0x10, 0, 0, 0});
    instructions += 16;
  }
  code.insert(code.end(), {0xD1, 0x48});
  Machine m;
  const uint32_t body = m.Add("big", 1, std::move(code), 3);
  m.Load();
  for (auto _ : state) {
    MethodBodyCode* translated = m.file->GetMethodBodyCode(body);
    if (!translated || !translated->code) std::abort();
    translated->retranslate = true;
  }
  state.SetItemsProcessed(state.iterations() * int64_t(instructions));
}
BENCHMARK(Translate)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// One try block over n instructions: getlocal r, increment_i, setlocal r over n / 24 registers in
// turn (each triple one register increment that may throw), then a handler. The registers grow
// with the body, so a translation that joined every register into the handler at every
// instruction would cost n² / 24; it joins the written ones only.
void TranslateTryBlock(benchmark::State& state) {
  const size_t n = size_t(state.range(0));
  const uint32_t registers = uint32_t(n / 24) + 2;
  Bytes code;
  size_t instructions = 0;
  for (uint32_t k = 0; instructions < n; ++k, instructions += 3) {
    const uint32_t reg = 1 + k % (registers - 1);
    code.push_back(0x62);
    for (uint32_t v = reg; ; v >>= 7) {
      code.push_back(uint8_t((v & 0x7F) | (v >= 0x80 ? 0x80 : 0)));
      if (v < 0x80) break;
    }
    code.push_back(0xC0);
    code.push_back(0x63);
    for (uint32_t v = reg; ; v >>= 7) {
      code.push_back(uint8_t((v & 0x7F) | (v >= 0x80 ? 0x80 : 0)));
      if (v < 0x80) break;
    }
  }
  const uint32_t handler = uint32_t(code.size() + 2);
  code.insert(code.end(), {0xD1, 0x48, 0x29, 0x24, 0, 0x48});
  Machine m;
  const uint32_t body = m.Add("try", 1, std::move(code), registers + 1, 8, 0, 0, {{0, handler - 2, handler, 0, 0}});
  m.Load();
  for (auto _ : state) {
    MethodBodyCode* translated = m.file->GetMethodBodyCode(body);
    if (!translated || !translated->code) std::abort();
    translated->retranslate = true;
  }
  state.SetItemsProcessed(state.iterations() * int64_t(instructions));
}
BENCHMARK(TranslateTryBlock)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

#ifdef VISTREL_INTERP_BENCH_SWF
// fib(25) as haxe compiles it: one call of the benchmark makes 242785 calls.
void CompiledFib(benchmark::State& state) {
  System system;
  bench_support::CompiledMovie movie(VISTREL_INTERP_BENCH_SWF, "InterpBench");
  const double check = movie.failure.empty() ? movie.Call("fib", {20}) : std::nan("");
  if (check != 6765) {
    const std::string why = "the compiled fib does not run: " + (movie.failure.empty() ? std::to_string(check) : movie.failure);
    state.SkipWithError(why.c_str());
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(movie.Call("fib", {25}));
  state.SetItemsProcessed(state.iterations() * 242785);
}
BENCHMARK(CompiledFib)->Unit(benchmark::kMillisecond);

// n turns of two calls on a receiver of a sealed class whose type the translator knows: with the
// typed forms (Arg 1) the calls go by method-table position, without them (Arg 0) through the
// call caches by name. Each movie translates its bodies afresh under the option given.
void CompiledSealedCalls(benchmark::State& state) {
  System system;
  const bool typed = state.range(1) != 0;
  Calyxa::Orl::AS3::TracerOptions& options = Calyxa::Orl::AS3::Tracer::GetOptions();
  const Calyxa::Orl::AS3::TracerOptions saved = options;
  options.typedForms = typed;
  bench_support::CompiledMovie movie(VISTREL_INTERP_BENCH_SWF, "InterpBench");
  const int32_t n = int32_t(state.range(0));
  // 3 + (3 + 0) for the first turn.
  if (!movie.failure.empty() || movie.Call("sealedCalls", {1}) != 6) {
    options = saved;
    state.SkipWithError("the compiled calls do not run");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(movie.Call("sealedCalls", {n}));
  options = saved;
  state.SetItemsProcessed(state.iterations() * n * 2);
}
BENCHMARK(CompiledSealedCalls)->Args({100000, 0})->Args({100000, 1})->Unit(benchmark::kMillisecond);

// n ints sorted with a comparator function, as haxe compiles it: per element against std::sort
// of the same values with a lambda.
void CompiledSort(benchmark::State& state) {
  System system;
  bench_support::CompiledMovie movie(VISTREL_INTERP_BENCH_SWF, "InterpBench");
  const int32_t n = int32_t(state.range(0));
  if (!movie.failure.empty() || std::isnan(movie.Call("sort", {100, 7}))) {
    state.SkipWithError("the compiled sort does not run");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(movie.Call("sort", {n, 7}));
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(CompiledSort)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void CompiledSortBaseline(benchmark::State& state) {
  const int32_t n = int32_t(state.range(0));
  std::vector<int32_t> values(static_cast<size_t>(n));
  for (auto _ : state) {
    int32_t x = 7;
    for (int32_t& v : values) {
      x = int32_t((uint32_t(x) * 1103515245u + 12345u) & 0x7FFFFFFF);
      v = x % 100000;
    }
    std::sort(values.begin(), values.end(), [](int32_t a, int32_t b) { return a - b < 0; });
    benchmark::DoNotOptimize(values[0]);
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(CompiledSortBaseline)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
