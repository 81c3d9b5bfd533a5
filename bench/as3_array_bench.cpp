// ActionScript 3 arrays, vectors and dates as scripts reach them, each against the plain C++ it
// stands on: Array's NUMERIC sort and default (String) sort against std::sort; Vector.<Number>'s
// sort(16) against std::sort; a compare function's cost per comparison against a plain call of
// the same function; join of ints against std::to_chars; Date's UTC parts against gmtime_r.

#include "uikit/kernel/as_string.h"
#include "uikit/kernel/memory_heap.h"
#include "uikit/kernel/system.h"
#include "uikit/orl/as3/classes/toplevel/array_instance.h"
#include "uikit/orl/as3/classes/toplevel/date_class.h"
#include "uikit/orl/as3/classes/vec/vector_base.h"
#include "uikit/orl/as3/vm/builtin_strings.h"
#include "uikit/orl/as3/vm/class.h"
#include "uikit/orl/as3/vm/gc_collector.h"
#include "uikit/orl/as3/vm/multiname.h"
#include "uikit/orl/as3/vm/object.h"
#include "uikit/orl/as3/vm/vm.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <ctime>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace Calyxa;
using namespace Calyxa::Orl::AS3;

class NullOutput : public VMOutput {
 public:
  void Output(int, const char*) override {}
};

struct Machine {
  Machine() {
    strings = new ASStringManager(GlobalHeap);
    builtins.emplace(strings);
    collector = new GcCollector;
    vm = new VM(&output, &*builtins, collector);
  }
  ~Machine() {
    delete vm;
    collector->Release();
    builtins.reset();
    strings->Release();
  }
  // The length is passed in as well, so the ASString is made from exactly the bytes of `text`.
  Value Str(const std::string& text) { return Value(ASString(strings->CreateString(text.c_str(), text.size()))); }
  // A method called as a script's callproperty calls it.
  Value Call(const Value& receiver, const char* name, std::vector<Value> args, Namespace* ns = nullptr) {
    bool ok = false;
    Value result;
    vm->CallProperty(ok, Multiname(ns ? ns : vm->GetAS3Namespace(), Str(name)), receiver, result, unsigned(args.size()),
                     args.data());
    if (vm->IsExceptionPending()) vm->ClearException();
    return result;
  }
  Value NewArray(const std::vector<Value>& elements) {
    GcPtr<Object> made;
    vm->MakeArray(made);
    // Fills the Array's storage directly, so making the input runs no script code.
    AsArray(Value(made.Get()))->GetStorage().AppendValues(elements.size(), elements.data());
    return Value(made.Get());
  }

  System system;
  NullOutput output;
  ASStringManager* strings;
  std::optional<BuiltinStrings> builtins;
  GcCollector* collector;
  VM* vm;
};

// Times one call alone: making the input and dropping the result stay outside the figure.
template <typename F>
void TimeCall(benchmark::State& state, F&& call) {
  // Meant for benchmarks registered with UseManualTime. Only the lambda is measured, so building
  // inputs and copying them inside the loop stay out of the figure.
  const auto start = std::chrono::steady_clock::now();
  call();
  state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}

std::vector<double> RandomDoubles(size_t n) {
  // Fixed seeds give the same inputs on every run and to both sides of each comparison, with
  // doubles uniform in [-1e6, 1e6).
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> d(-1e6, 1e6);
  std::vector<double> out(n);
  for (double& v : out) v = d(rng);
  return out;
}

std::vector<std::string> RandomWords(size_t n) {
  std::mt19937_64 rng(11);
  std::vector<std::string> out(n);
  for (std::string& w : out) {
    // Words are 3 to 10 lowercase letters long.
    const size_t length = 3 + rng() % 8;
    for (size_t i = 0; i < length; ++i) w += char('a' + rng() % 26);
  }
  return out;
}

void ArraySortNumeric(benchmark::State& state) {
  Machine m;
  const std::vector<double> keys = RandomDoubles(size_t(state.range(0)));
  std::vector<Value> elements;
  for (double d : keys) elements.push_back(Value(d));
  for (auto _ : state) {
    // Sorting happens in place, so every iteration builds a fresh unsorted Array outside the timed
    // call. Otherwise each sort after the first would see sorted input.
    const Value array = m.NewArray(elements);
    // 16 is Array.NUMERIC, which compares the elements as numbers instead of as strings.
    TimeCall(state, [&] { m.Call(array, "sort", {Value(int32_t(16))}); });
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(ArraySortNumeric)->Arg(10000)->Arg(100000)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond);

void StdSortDoubles(benchmark::State& state) {
  const std::vector<double> keys = RandomDoubles(size_t(state.range(0)));
  for (auto _ : state) {
    std::vector<double> copy = keys;
    TimeCall(state, [&] { std::sort(copy.begin(), copy.end()); });
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(StdSortDoubles)->Arg(10000)->Arg(100000)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond);

void ArraySortStrings(benchmark::State& state) {
  Machine m;
  std::vector<Value> elements;
  for (const std::string& w : RandomWords(100000)) elements.push_back(m.Str(w));
  for (auto _ : state) {
    const Value array = m.NewArray(elements);
    // With no arguments, sort uses its default order, comparing the elements as strings.
    TimeCall(state, [&] { m.Call(array, "sort", {}); });
  }
}
BENCHMARK(ArraySortStrings)->UseManualTime()->Unit(benchmark::kMillisecond);

void StdSortStrings(benchmark::State& state) {
  const std::vector<std::string> words = RandomWords(100000);
  for (auto _ : state) {
    std::vector<std::string> copy = words;
    TimeCall(state, [&] { std::sort(copy.begin(), copy.end()); });
    benchmark::DoNotOptimize(copy.data());
  }
}
BENCHMARK(StdSortStrings)->UseManualTime()->Unit(benchmark::kMillisecond);

void VectorNumberSort(benchmark::State& state) {
  Machine m;
  const std::vector<double> keys = RandomDoubles(size_t(state.range(0)));
  // The Vector.<Number> class is reached through the builtin's instance traits. Its constructor,
  // called with no arguments, gives an empty vector.
  Class* numbers = m.vm->GetBuiltinClass(VM::Builtin_VectorDouble)->GetInstanceTraits()->GetClass();
  for (auto _ : state) {
    Value made;
    numbers->Construct(made, 0, nullptr);
    VectorBase* vector = AsVector(made);
    for (double d : keys) vector->PushValue(Value(d));
    // The call looks up Vector's sort in the public namespace, not the AS3 namespace that Call
    // uses by default.
    TimeCall(state, [&] { m.Call(made, "sort", {Value(int32_t(16))}, m.vm->GetPublicNamespace()); });
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(VectorNumberSort)->Arg(10000)->Arg(100000)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond);

// A compare function: numeric order; counts its calls.
int64_t gComparisons = 0;
// Returns a minus b, which is negative, zero or positive as a sorts before, with or after b. For
// example, 1.5 and 2.5 give -1.
void Compare(const MethodThunkEntry&, VM&, const Value&, Value& result, unsigned, Value* argv) {
  ++gComparisons;
  result.SetNumber(argv[0].AsNumber() - argv[1].AsNumber());
}
const MethodThunkEntry kCompare = {&Compare, kUntypedArgs, "compare", nullptr,
                                   PackMethod(0, 0, MethodThunkEntry::kMaxArgsAny, true), nullptr};

// Per comparison: items/s counts comparisons.
void ArraySortCompareFunction(benchmark::State& state) {
  Machine m;
  const std::vector<double> keys = RandomDoubles(10000);
  std::vector<Value> elements;
  for (double d : keys) elements.push_back(Value(d));
  Value function;
  function.SetThunk(&kCompare);
  // The counter starts at zero before the loop and adds up across every timed sort. Because
  // `items_per_second` is divided by the sum of manual times, it comes out as comparisons per
  // second of sorting.
  gComparisons = 0;
  for (auto _ : state) {
    const Value array = m.NewArray(elements);
    TimeCall(state, [&] { m.Call(array, "sort", {function}); });
  }
  state.SetItemsProcessed(gComparisons);
}
BENCHMARK(ArraySortCompareFunction)->UseManualTime()->Unit(benchmark::kMillisecond);

// The plain call of the same function with two Numbers.
void PlainCall(benchmark::State& state) {
  Machine m;
  Value function;
  function.SetThunk(&kCompare);
  Value args[2] = {Value(1.5), Value(2.5)};
  Value result;
  for (auto _ : state) {
    // Calls the same thunk directly with `this` undefined, so the only cost measured is one
    // invocation with no sort around it.
    m.vm->ExecuteValue(function, Value::GetUndefined(), result, 2, args);
    benchmark::DoNotOptimize(result);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(PlainCall);

void ArrayJoinInts(benchmark::State& state) {
  Machine m;
  std::vector<Value> elements;
  std::mt19937 rng(3);
  for (int i = 0; i < 100000; ++i) elements.push_back(Value(int32_t(rng())));
  // Join leaves the Array unchanged, so the Array is built once and reused across iterations.
  const Value array = m.NewArray(elements);
  for (auto _ : state) benchmark::DoNotOptimize(m.Call(array, "join", {}));
}
BENCHMARK(ArrayJoinInts)->Unit(benchmark::kMillisecond);

void ToCharsJoin(benchmark::State& state) {
  std::vector<int32_t> ints;
  std::mt19937 rng(3);
  for (int i = 0; i < 100000; ++i) ints.push_back(int32_t(rng()));
  for (auto _ : state) {
    std::string text;
    // 16 bytes hold any int32 in decimal; the longest, -2147483648, takes 11.
    char digits[16];
    for (size_t i = 0; i < ints.size(); ++i) {
      if (i) text += ',';
      const auto end = std::to_chars(digits, digits + sizeof(digits), ints[i]).ptr;
      text.append(digits, end);
    }
    benchmark::DoNotOptimize(text.data());
  }
}
BENCHMARK(ToCharsJoin)->Unit(benchmark::kMillisecond);

std::vector<double> RandomTimes() {
  std::mt19937_64 rng(5);
  // Times in milliseconds from the ECMAScript lower bound of -8.64e15 up to a quarter of the upper
  // bound. Dividing and multiplying by 1000 in integers truncates toward zero to whole seconds, so
  // -1500 becomes -1000. As a result, gmtime_r sees exactly the same instant.
  std::uniform_int_distribution<int64_t> d(-8640000000000000, 8640000000000000 / 4);
  std::vector<double> out(1000000);
  for (double& t : out) t = double(d(rng) / 1000 * 1000);
  return out;
}

// Year, month, date, week day, hours, minutes and seconds of 10^6 times.
void DateUTCParts(benchmark::State& state) {
  const std::vector<double> times = RandomTimes();
  for (auto _ : state) {
    double sum = 0;
    for (double t : times) {
      sum += DateMath::YearFromTime(t) + DateMath::MonthFromTime(t) + DateMath::DateFromTime(t) + DateMath::WeekDay(t);
      // Taking the floor keeps the time of day in [0, kMsPerDay) for times before 1970. For
      // example, t = -1000 gives a day index of -1, ms = 86399000, and parts 23, 59 and 59.
      const double ms = t - std::floor(t / DateMath::kMsPerDay) * DateMath::kMsPerDay;
      sum += std::floor(ms / 3600000) + std::fmod(std::floor(ms / 60000), 60) + std::fmod(std::floor(ms / 1000), 60);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(times.size()));
}
BENCHMARK(DateUTCParts)->Unit(benchmark::kMillisecond);

void GmtimeParts(benchmark::State& state) {
  const std::vector<double> times = RandomTimes();
  for (auto _ : state) {
    double sum = 0;
    for (double t : times) {
      // The division is exact because every time is a whole number of seconds.
      const time_t seconds = time_t(t / 1000);
      struct tm parts {};
      gmtime_r(&seconds, &parts);
      // Adding every field into `sum` keeps the work of gmtime_r from being optimized away,
      // matching the sum in DateUTCParts.
      sum += parts.tm_year + parts.tm_mon + parts.tm_mday + parts.tm_wday + parts.tm_hour + parts.tm_min + parts.tm_sec;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(times.size()));
}
BENCHMARK(GmtimeParts)->Unit(benchmark::kMillisecond);

}  // namespace
