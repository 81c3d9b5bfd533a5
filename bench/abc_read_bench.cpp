// The ABC reader and the class registry: ReadFile on generated files of 10^4 to 10^6 entries
// shaped like haxe's output (strings, package namespaces, qualified names, method signatures with
// typed parameters and bodies with a trait each), against memcpy of the same bytes in the same
// run; and LibraryGlobal::FindClassTraits of built classes against std::unordered_map keyed by
// std::string_view over the same names. ABC_BENCH_FILE names a further ABC file to read (the
// DoABC payload of the haxe test movie, say).

#include "uikit/kernel/as_string.h"
#include "uikit/kernel/system.h"
#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/classes/toplevel/class_info.h"
#include "uikit/orl/as3/classes/toplevel/library_global.h"
#include "uikit/orl/as3/classes/toplevel/library_traits.h"
#include "uikit/orl/as3/classes/toplevel/namespace.h"
#include "uikit/orl/as3/runtime/abc_file.h"
#include "uikit/orl/as3/runtime/abc_reader.h"
#include "uikit/orl/as3/runtime/test_abc_writer.h"
#include "uikit/orl/as3/vm/builtin_strings.h"
#include "uikit/orl/as3/vm/gc_collector.h"
#include "uikit/orl/as3/vm/vm.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

using namespace Calyxa;
using namespace Calyxa::Orl::AS3;
using Calyxa::Orl::AS3::Testing::AbcWriter;

// About `entries` pool and method entries: a quarter strings, a quarter qualified names in a
// handful of package namespaces, a quarter methods of two typed parameters, a quarter bodies.
std::vector<uint8_t> GeneratedFile(size_t entries) {
  AbcWriter w;
  const size_t quarter = entries / 4;
  std::vector<uint32_t> packages;
  for (int i = 0; i < 16; ++i) packages.push_back(w.Namespace(0x16, w.String("pkg.sub" + std::to_string(i))));
  std::vector<uint32_t> names;
  for (size_t i = 0; i < quarter; ++i) {
    const uint32_t s = w.String("member_" + std::to_string(i));
    names.push_back(w.QName(packages[i % packages.size()], s));
  }
  for (size_t i = 0; i < quarter; ++i) {
    AbcWriter::Method m;
    m.params = {names[i % names.size()], names[(i * 7) % names.size()]};
    m.returnType = names[(i * 13) % names.size()];
    m.name = uint32_t(1 + i % quarter);
    const uint32_t method = w.AddMethod(m);
    AbcWriter::Body body;
    body.method = method;
    body.code = {0xD0, 0x30, 0xD1, 0x48};
    body.traits = {Calyxa::Orl::AS3::Testing::SlotTrait(names[i % names.size()], 1)};
    w.AddBody(body);
  }
  return w.Build();
}

struct Kit {
  System system;
};

void ReadBytes(benchmark::State& state, const std::vector<uint8_t>& bytes) {
  for (auto _ : state) {
    AbcFile* file = new AbcFile(bytes.data(), uint32_t(bytes.size()), "bench");
    AbcReader reader;
    if (!reader.ReadFile(*file)) state.SkipWithError("the file did not read");
    benchmark::DoNotOptimize(file->GetConstPool().multinames.GetSize());
    file->Release();
  }
  state.SetBytesProcessed(int64_t(state.iterations() * bytes.size()));
  state.counters["bytes"] = double(bytes.size());
  state.counters["ns_per_byte"] =
      benchmark::Counter(double(bytes.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ReadFile(benchmark::State& state) {
  Kit kit;
  const std::vector<uint8_t> bytes = GeneratedFile(size_t(state.range(0)));
  ReadBytes(state, bytes);
}
BENCHMARK(BM_ReadFile)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

void BM_Memcpy(benchmark::State& state) {
  const std::vector<uint8_t> bytes = GeneratedFile(size_t(state.range(0)));
  std::vector<uint8_t> copy(bytes.size());
  for (auto _ : state) {
    std::memcpy(copy.data(), bytes.data(), bytes.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations() * bytes.size()));
}
BENCHMARK(BM_Memcpy)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

void BM_ReadGivenFile(benchmark::State& state) {
  const char* path = std::getenv("ABC_BENCH_FILE");
  if (!path) {
    state.SkipWithError("ABC_BENCH_FILE is not set");
    for (auto _ : state) {
    }
    return;
  }
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  Kit kit;
  ReadBytes(state, bytes);
}
BENCHMARK(BM_ReadGivenFile)->Unit(benchmark::kMicrosecond);

// ---- class registry ----

class NullOutput : public VMOutput {
 public:
  void Output(int, const char*) override {}
};

constexpr size_t kClasses = 292;  // as many as the library's registration list

struct Registry {
  Registry() {
    for (size_t i = 0; i < kClasses; ++i) {
      names.push_back("Class" + std::to_string(i));
      packages.push_back("flash.pkg" + std::to_string(i % 20));
    }
    for (size_t i = 0; i < kClasses; ++i) {
      types.push_back({ClassTypeRecord::Flag_Present, 64, 0, 0, 0, 0, names[i].c_str(), packages[i].c_str(), &kObjectType,
                       kNoInterfaces});
    }
    for (size_t i = 0; i < kClasses; ++i) infos.push_back({&types[i], &Factory, nullptr, nullptr, nullptr, nullptr});
    for (const ClassInfoRecord& info : infos) list.push_back(&info);
    strings = new ASStringManager(GlobalHeap);
    builtins.emplace(strings);
    collector = new GcCollector;
    vm = new VM(&output, &*builtins, collector);
    vm->GetGlobalObject()->RegisterClassList(list.data(), list.size());
  }
  ~Registry() {
    delete vm;
    collector->Release();
    builtins.reset();
    strings->Release();
  }
  // The canonical factory of whichever record is being built: the registry hands over no info, so
  // the record comes from the name the machine asked for last.
  static GcPtr<ClassTraits>& Factory(GcPtr<ClassTraits>& out, VM& vm) { return BuildLibraryClass<>(out, vm, *building, 0); }
  static inline const ClassInfoRecord* building = nullptr;

  System system;
  std::vector<std::string> names, packages;
  std::vector<ClassTypeRecord> types;
  std::vector<ClassInfoRecord> infos;
  std::vector<const ClassInfoRecord*> list;
  NullOutput output;
  ASStringManager* strings;
  std::optional<BuiltinStrings> builtins;
  GcCollector* collector;
  VM* vm;
};

void ClassLookup(benchmark::State& state, bool baseline) {
  Registry r;
  std::vector<ASString> names;
  std::vector<GcPtr<Namespace>> spaces;
  std::unordered_map<std::string_view, ClassTraits*> map;
  for (size_t i = 0; i < kClasses; ++i) {
    names.push_back(ASString(r.strings->CreateString(r.names[i].c_str())));
    spaces.push_back(r.vm->MakeInternedNamespace(0, r.packages[i].c_str()));
    Registry::building = &r.infos[i];
    ClassTraits* built = r.vm->GetGlobalObject()->FindClassTraits(names[i], *spaces[i]);
    if (!built) {
      state.SkipWithError("a class was not built");
      return;
    }
    map.emplace(r.names[i], built);
  }
  size_t i = 0;
  for (auto _ : state) {
    const size_t k = (i++ * 37) % kClasses;
    if (baseline) {
      benchmark::DoNotOptimize(map.find(std::string_view(r.names[k]))->second);
    } else {
      benchmark::DoNotOptimize(r.vm->GetGlobalObject()->FindClassTraits(names[k], *spaces[k]));
    }
  }
}
void BM_FindClassTraits(benchmark::State& state) { ClassLookup(state, false); }
void BM_UnorderedMapLookup(benchmark::State& state) { ClassLookup(state, true); }
BENCHMARK(BM_FindClassTraits);
BENCHMARK(BM_UnorderedMapLookup);

// A machine made and torn down over one string manager, as a host that plays movie after movie
// (and the method-body fuzz target, input after input) makes them: the names of the native
// classes and methods go into the manager anew each time.
void BM_NewVM(benchmark::State& state) {
  Kit kit;
  NullOutput output;
  ASStringManager* strings = new ASStringManager(GlobalHeap);
  {
    BuiltinStrings builtins(strings);
    for (auto _ : state) {
      GcCollector* collector = new GcCollector;
      VM* vm = new VM(&output, &builtins, collector);
      benchmark::DoNotOptimize(vm->GetGlobalObject());
      delete vm;
      collector->Release();
    }
  }
  strings->Release();
}
BENCHMARK(BM_NewVM)->Unit(benchmark::kMicrosecond);

}  // namespace
