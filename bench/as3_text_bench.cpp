// ActionScript 3 text as scripts reach it, each against the plain C++ it stands on: String's
// indexOf over 1 MiB against std::string_view::find; charAt over non-ASCII text in order (flat
// per character); a global RegExp exec loop against the same loop over pcre2_match; a global
// replace (flat per match); Number's toFixed(2) against snprintf("%.2f").

#include "uikit/kernel/as_string.h"
#include "uikit/kernel/memory_heap.h"
#include "uikit/kernel/system.h"
#include "uikit/orl/as3/vm/builtin_strings.h"
#include "uikit/orl/as3/vm/gc_collector.h"
#include "uikit/orl/as3/vm/multiname.h"
#include "uikit/orl/as3/vm/object.h"
#include "uikit/orl/as3/vm/vm.h"

// PCRE2 needs its code unit width before the header is included; 8 makes the pcre2_* names map to
// the 8-bit library, which matches the UTF-8 bytes of a std::string subject.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <benchmark/benchmark.h>
#include <pcre2.h>

#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace Calyxa;
using namespace Calyxa::Orl::AS3;

// Discards everything the VM prints, so no benchmark times console output.
class NullOutput : public VMOutput {
 public:
  void Output(int, const char*) override {}
};

struct Machine {
  // Built in dependency order: the string manager, the builtin strings over it, the collector,
  // then the VM that takes all of them. The destructor undoes this in reverse, with builtins held
  // in a std::optional so it can be reset between the collector's release and the strings'.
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
  Value Str(const std::string& text) { return Value(ASString(strings->CreateString(text.c_str(), text.size()))); }
  // A method called as a script's callproperty calls it.
  Value Call(const Value& receiver, const char* name, std::vector<Value> args) {
    bool ok = false;
    Value result;
    // The name is looked up in the AS3 namespace, and ok is not read. A pending exception is
    // cleared so it does not carry into the next call, and result is returned as the call left it.
    vm->CallProperty(ok, Multiname(vm->GetAS3Namespace(), Str(name)), receiver, result, unsigned(args.size()), args.data());
    if (vm->IsExceptionPending()) vm->ClearException();
    return result;
  }
  Value NewRegExp(const char* pattern, const char* flags) {
    std::vector<Value> args = {Str(pattern), Str(flags)};
    bool ok = false;
    GcPtr<Object> made;
    // RegExp is constructed as a builtin class with the pattern and flags as its two arguments;
    // the 6 is the length of the class name.
    vm->ConstructBuiltinInstance(ok, made, ASString(strings->CreateString("RegExp", 6)), 2, args.data());
    return Value(made.Get());
  }

  System system;
  NullOutput output;
  ASStringManager* strings;
  std::optional<BuiltinStrings> builtins;
  GcCollector* collector;
  VM* vm;
};

// 1 MiB of text with `matches` occurrences of "needle" spread evenly; the rest is "abcd...".
std::string Haystack(size_t matches) {
  std::string text(size_t(1) << 20, 'a');
  // Each byte is the next letter of a 23-letter cycle, so neighbours are always successive letters
  // (or w then a), and "needle" can only appear where it is written.
  for (size_t i = 0; i < text.size(); ++i) text[i] = char('a' + i % 23);
  const size_t step = matches ? text.size() / matches : 0;
  // Each needle sits in the middle of its share. For 100 matches the step is 1048576 / 100 =
  // 10485, so the first needle starts at 5242 and the second at 15727. With no matches the step is
  // 0 and nothing is written.
  for (size_t i = 0; i < matches; ++i) text.replace(i * step + step / 2, 6, "needle");
  return text;
}

void IndexOf(benchmark::State& state) {
  Machine m;
  // The only match is at the very end, so indexOf scans the whole 1 MiB before finding it, which
  // is what the bytes-processed figure counts.
  const std::string text = Haystack(0) + "needle";
  const Value subject = m.Str(text);
  const Value needle = m.Str("needle");
  for (auto _ : state) benchmark::DoNotOptimize(m.Call(subject, "indexOf", {needle}).AsNumber());
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(IndexOf);

void IndexOfStringView(benchmark::State& state) {
  const std::string text = Haystack(0) + "needle";
  for (auto _ : state) benchmark::DoNotOptimize(std::string_view(text).find("needle"));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(IndexOfStringView);

// charAt(i) for every i in order over text of two-byte characters: the cost per character stays
// flat as the text grows.
void CharAtInOrder(benchmark::State& state) {
  Machine m;
  std::string text;
  // Two UTF-8 bytes per character, so a character's index differs from its byte offset.
  for (int64_t i = 0; i < state.range(0); ++i) text += "\xC3\xA9";
  const Value subject = m.Str(text);
  for (auto _ : state) {
    for (int64_t i = 0; i < state.range(0); ++i) benchmark::DoNotOptimize(m.Call(subject, "charAt", {Value(int32_t(i))}));
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(CharAtInOrder)->Arg(1000)->Arg(10000)->Arg(100000);

// A global exec loop over 1 MiB until no match is left.
void ExecLoop(benchmark::State& state) {
  Machine m;
  const Value subject = m.Str(Haystack(size_t(state.range(0))));
  for (auto _ : state) {
    // A fresh global RegExp each iteration, timed with the loop, so every pass starts searching
    // from index 0.
    const Value re = m.NewRegExp("needle", "g");
    int64_t found = 0;
    // exec returns null once no match is left, and that ends the loop.
    for (Value match = m.Call(re, "exec", {subject}); match.IsObject() && match.GetObject(); match = m.Call(re, "exec", {subject})) {
      ++found;
    }
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(ExecLoop)->Arg(100)->Arg(10000);

void ExecLoopPcre2(benchmark::State& state) {
  const std::string text = Haystack(size_t(state.range(0)));
  int error = 0;
  PCRE2_SIZE offset = 0;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>("needle"), PCRE2_ZERO_TERMINATED, PCRE2_UTF, &error, &offset, nullptr);
  pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
  pcre2_match_data* data = pcre2_match_data_create_from_pattern(code, nullptr);
  for (auto _ : state) {
    int64_t found = 0;
    PCRE2_SIZE start = 0;
    // PCRE2_NO_UTF_CHECK skips validating the 1 MiB subject on every call. ovector[1] is the end
    // of the match, so the next search resumes after it; the pattern is never empty, so the search
    // always moves forward.
    while (pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), start, PCRE2_NO_UTF_CHECK, data, nullptr) > 0) {
      start = pcre2_get_ovector_pointer(data)[1];
      ++found;
    }
    benchmark::DoNotOptimize(found);
  }
  pcre2_match_data_free(data);
  pcre2_code_free(code);
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(ExecLoopPcre2)->Arg(100)->Arg(10000);

// replace(/needle/g, "pin"): the cost per match stays flat as the matches grow.
void GlobalReplace(benchmark::State& state) {
  Machine m;
  const Value subject = m.Str(Haystack(size_t(state.range(0))));
  const Value with = m.Str("pin");
  for (auto _ : state) {
    const Value re = m.NewRegExp("needle", "g");
    // replace returns a new string and leaves subject as it is, so every iteration meets all
    // range(0) matches.
    benchmark::DoNotOptimize(m.Call(subject, "replace", {re, with}));
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(GlobalReplace)->Arg(1000)->Arg(10000)->Arg(100000);

std::vector<double> RandomDoubles() {
  // Fixed seed 7, so ToFixed and ToFixedSnprintf format the same 100,000 values.
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> spread(-1e6, 1e6);
  std::vector<double> values(100000);
  for (double& v : values) v = spread(random);
  return values;
}

void ToFixed(benchmark::State& state) {
  Machine m;
  const std::vector<double> values = RandomDoubles();
  const Value two(int32_t(2));
  for (auto _ : state) {
    for (double v : values) benchmark::DoNotOptimize(m.Call(Value(v), "toFixed", {two}));
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(values.size()));
}
BENCHMARK(ToFixed);

void ToFixedSnprintf(benchmark::State& state) {
  const std::vector<double> values = RandomDoubles();
  char text[348];
  for (auto _ : state) {
    // The baseline for toFixed(2): two decimals through the C library for each value.
    for (double v : values) benchmark::DoNotOptimize(std::snprintf(text, sizeof(text), "%.2f", v));
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(values.size()));
}
BENCHMARK(ToFixedSnprintf);

}  // namespace
