// The ActionScript 3 machine: slot lookup by interned name and namespace against
// std::unordered_map keyed by the same string nodes, namespace interning as the number of URIs
// grows, value assignment, full cycle collections against a plain breadth-first mark pass over the
// same objects; property reads by multiname (declared slot, dynamic attribute, a prototype three
// classes up), number conversions against std::from_chars and std::to_chars, native calls
// through VM::ExecuteValue against a call through a function pointer, and the interpreter steps:
// callproperty of a native method, the frame of a bytecode call, setproperty of a slot and of a
// dynamic property.

#include "uikit/kernel/as_string.h"
#include "uikit/kernel/memory_heap.h"
#include "uikit/kernel/system.h"
#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/classes/toplevel/class_info.h"
#include "uikit/orl/as3/classes/toplevel/library_global.h"
#include "uikit/orl/as3/classes/toplevel/library_traits.h"
#include "uikit/orl/as3/classes/toplevel/function_class.h"
#include "uikit/orl/as3/classes/toplevel/namespace.h"
#include "uikit/orl/as3/runtime/abc_file.h"
#include "uikit/orl/as3/runtime/abc_reader.h"
#include "uikit/orl/as3/runtime/interpreter_steps.h"
#include "uikit/orl/as3/runtime/test_abc_writer.h"
#include "uikit/orl/as3/vm/vm_abc_file.h"
#include "uikit/orl/as3/vm/builtin_strings.h"
#include "uikit/orl/as3/vm/gc_collector.h"
#include "uikit/orl/as3/vm/instance_traits.h"
#include "uikit/orl/as3/vm/class.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/multiname.h"
#include "uikit/orl/as3/vm/object.h"
#include "uikit/orl/as3/vm/vm.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <cstring>

#include <optional>
#include <random>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

using namespace Calyxa;
using namespace Calyxa::Orl::AS3;

class NullOutput : public VMOutput {
 public:
  void Output(int, const char*) override {}
};

// A machine for one benchmark run.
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
  ASString Str(const std::string& text) { return ASString(strings->CreateString(text.c_str(), text.size())); }

  System system;
  NullOutput output;
  ASStringManager* strings;
  std::optional<BuiltinStrings> builtins;
  GcCollector* collector;
  VM* vm;
};

// ---- slot lookup ----

void SlotLookup(benchmark::State& state, bool hits, bool baseline) {
  const size_t slots = size_t(state.range(0));
  Machine m;
  std::vector<std::string> names;
  for (size_t i = 0; i < slots; ++i) names.push_back("slot" + std::to_string(i));
  std::vector<MemberSlotEntry> members;
  for (size_t i = 0; i < slots; ++i) members.push_back({names[i].c_str(), nullptr, PackMember(64 + 8 * unsigned(i), 8)});
  const ClassTypeRecord type = {ClassTypeRecord::Flag_Present, uint16_t(64 + 8 * slots), 0, 0, 0, uint16_t(slots), "Wide", "bench", &kObjectType, kNoInterfaces};
  const ClassInfoRecord info = {&type, nullptr, nullptr, nullptr, nullptr, members.data()};
  auto* traits = NewOnVMHeap<ObjectInstanceTraits>(*m.vm, StatMV_VM_InstanceTraits_Mem, *m.vm, info);

  // The names looked up: the slots' own, or as many that are not there.
  std::vector<ASString> keys;
  std::unordered_map<ASStringNode*, int64_t> map;
  for (size_t i = 0; i < slots; ++i) {
    keys.push_back(m.Str((hits ? "slot" : "none") + std::to_string(i)));
    map.emplace(m.Str(names[i]).GetNode(), int64_t(i));
  }
  std::mt19937 random(5);
  std::vector<ASStringNode*> order;
  for (size_t i = 0; i < 4096; ++i) order.push_back(keys[random() % slots].GetNode());
  const Namespace& ns = *m.vm->GetPublicNamespace();
  for (auto _ : state) {
    int64_t found = 0;
    for (ASStringNode* key : order) {
      if (baseline) {
        auto it = map.find(key);
        found += it == map.end() ? -1 : it->second;
      } else {
        uint64_t index = 0;
        found += traits->FindSlotInNamespace(key, ns, &index) ? int64_t(index) : -1;
      }
    }
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(order.size()));
  traits->Release();
}

void BM_SlotLookupHit(benchmark::State& state) { SlotLookup(state, true, false); }
void BM_SlotLookupHitUnorderedMap(benchmark::State& state) { SlotLookup(state, true, true); }
void BM_SlotLookupMiss(benchmark::State& state) { SlotLookup(state, false, false); }
void BM_SlotLookupMissUnorderedMap(benchmark::State& state) { SlotLookup(state, false, true); }
BENCHMARK(BM_SlotLookupHit)->Arg(8)->Arg(64)->Arg(1024);
BENCHMARK(BM_SlotLookupHitUnorderedMap)->Arg(8)->Arg(64)->Arg(1024);
BENCHMARK(BM_SlotLookupMiss)->Arg(8)->Arg(64)->Arg(1024);
BENCHMARK(BM_SlotLookupMissUnorderedMap)->Arg(8)->Arg(64)->Arg(1024);

// ---- namespace interning ----

void BM_InternNamespace(benchmark::State& state) {
  const size_t uris = size_t(state.range(0));
  Machine m;
  std::vector<ASString> texts;
  std::vector<GcPtr<Namespace>> held;
  for (size_t i = 0; i < uris; ++i) {
    texts.push_back(m.Str("urn:bench:" + std::to_string(i)));
    held.push_back(m.vm->MakeInternedNamespace(NS_Protected, texts.back()));
  }
  std::mt19937 random(9);
  std::vector<size_t> order;
  for (size_t i = 0; i < 4096; ++i) order.push_back(random() % uris);
  for (auto _ : state) {
    for (size_t i : order) benchmark::DoNotOptimize(m.vm->MakeInternedNamespace(NS_Protected, texts[i]).Get());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(order.size()));
}
BENCHMARK(BM_InternNamespace)->Arg(1000)->Arg(10000)->Arg(100000);

// The same calls' lookups in a std::unordered_map keyed by (kind, URI node): how much of the
// growth with the number of URIs is the memory the lookups touch rather than the table.
void BM_InternNamespaceUnorderedMap(benchmark::State& state) {
  const size_t uris = size_t(state.range(0));
  Machine m;
  struct KeyHash {
    size_t operator()(const std::pair<unsigned, ASStringNode*>& k) const { return std::hash<void*>()(k.second) ^ k.first; }
  };
  std::unordered_map<std::pair<unsigned, ASStringNode*>, Namespace*, KeyHash> map;
  std::vector<ASString> texts;
  std::vector<GcPtr<Namespace>> held;
  for (size_t i = 0; i < uris; ++i) {
    texts.push_back(m.Str("urn:bench:" + std::to_string(i)));
    held.push_back(m.vm->MakeInternedNamespace(NS_Protected, texts.back()));
    map.emplace(std::make_pair(unsigned(NS_Protected), texts.back().GetNode()), held.back().Get());
  }
  std::mt19937 random(9);
  std::vector<size_t> order;
  for (size_t i = 0; i < 4096; ++i) order.push_back(random() % uris);
  for (auto _ : state) {
    for (size_t i : order) {
      GcPtr<Namespace> ns(map.find(std::make_pair(unsigned(NS_Protected), texts[i].GetNode()))->second);
      benchmark::DoNotOptimize(ns.Get());
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(order.size()));
}
BENCHMARK(BM_InternNamespaceUnorderedMap)->Arg(1000)->Arg(10000)->Arg(100000);

// ---- value assignment ----

void BM_ValueAssign(benchmark::State& state) {
  Machine m;
  Value object;
  m.vm->GetObjectInstanceTraits()->MakeInstance(object);
  const Value sources[4] = {object, Value(m.Str("text")), Value(2.5), Value(int32_t(7))};
  Value target;
  const size_t usedBefore = GlobalHeap->GetTotalUsedSpace();
  size_t i = 0;
  for (auto _ : state) {
    target.Assign(sources[i++ & 3]);
    benchmark::DoNotOptimize(target);
  }
  state.counters["heap_bytes_delta"] = double(GlobalHeap->GetTotalUsedSpace()) - double(usedBefore);
}
BENCHMARK(BM_ValueAssign);

// ---- cycle collection ----

// A collected object with two counted edges.
class BenchNode : public GcObject {
 public:
  BenchNode(GcCollector* collector, uint32_t id) : GcObject(collector), id(id) {}
  void VisitChildren(GcCollector* collector, GcVisitFn visit) override {
    a.Visit(collector, visit);
    b.Visit(collector, visit);
  }
  GcPtr<BenchNode> a, b;
  uint32_t id;
};

// n objects: half in garbage 2-cycles, half a live binary-ish graph (each node linked from an
// earlier one, with random cross edges) held from outside through its first node. Every node's
// creation reference is dropped, so all of them are buffered as possible roots.
struct Graph {
  std::vector<BenchNode*> nodes;
  std::vector<uint32_t> seeds;  // where a plain mark pass starts: the live root and each cycle
  BenchNode* root = nullptr;
};

Graph BuildGraph(GcCollector* collector, size_t n, bool withGarbage = true) {
  Graph g;
  std::mt19937 random(13);
  const size_t live = withGarbage ? n / 2 : n;
  for (size_t i = 0; i < n; ++i) g.nodes.push_back(new BenchNode(collector, uint32_t(i)));
  for (size_t i = 1; i < live; ++i) {
    BenchNode* parent = g.nodes[(i - 1) / 2];
    (parent->a ? parent->b : parent->a).SetPtr(g.nodes[i]);
  }
  for (size_t i = 0; i < live; ++i) {
    if (!g.nodes[i]->b) g.nodes[i]->b.SetPtr(g.nodes[random() % live]);
  }
  for (size_t i = live; i + 1 < n; i += 2) {
    g.nodes[i]->a.SetPtr(g.nodes[i + 1]);
    g.nodes[i + 1]->a.SetPtr(g.nodes[i]);
    g.seeds.push_back(uint32_t(i));
  }
  g.root = g.nodes[0];
  g.seeds.push_back(0);
  g.root->AddRef();
  for (BenchNode* node : g.nodes) node->Release();
  return g;
}

void ForceCollect(benchmark::State& state, bool withGarbage) {
  const size_t n = size_t(state.range(0));
  Machine m;
  for (auto _ : state) {
    state.PauseTiming();
    Graph g = BuildGraph(m.collector, n, withGarbage);
    state.ResumeTiming();
    m.collector->ForceCollect(nullptr, GcCollector::Force_Full);
    state.PauseTiming();
    g.root->Release();
    m.collector->ForceCollect(nullptr, GcCollector::Force_Full);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(n));
}

void BM_ForceCollect(benchmark::State& state) { ForceCollect(state, true); }
// Every object live: the traversal alone, without the frees of the garbage half.
void BM_ForceCollectAllLive(benchmark::State& state) { ForceCollect(state, false); }
BENCHMARK(BM_ForceCollect)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ForceCollectAllLive)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The baseline: breadth-first marking of the same objects with a std::vector work list.
void BM_PlainMark(benchmark::State& state) {
  const size_t n = size_t(state.range(0));
  Machine m;
  Graph g = BuildGraph(m.collector, n);
  std::vector<uint8_t> marked(n);
  std::vector<BenchNode*> work;
  for (auto _ : state) {
    std::fill(marked.begin(), marked.end(), 0);
    work.clear();
    for (uint32_t seed : g.seeds) {
      marked[seed] = 1;
      work.push_back(g.nodes[seed]);
    }
    for (size_t i = 0; i < work.size(); ++i) {
      BenchNode* node = work[i];
      for (BenchNode* child : {node->a.Get(), node->b.Get()}) {
        if (child && !marked[child->id]) {
          marked[child->id] = 1;
          work.push_back(child);
        }
      }
    }
    benchmark::DoNotOptimize(work.size());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(n));
  g.root->Release();
  m.collector->ForceCollect(nullptr, GcCollector::Force_Full);
}
BENCHMARK(BM_PlainMark)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// ---- property reads by multiname ----

// Three dynamic classes, Level3 extends Level2 extends Level1: a property of Level1's prototype is
// three classes up from an instance of Level3.
const ClassTypeRecord kLevel1Type = {ClassTypeRecord::Flag_Present | ClassTypeRecord::Flag_Dynamic, 64, 0, 0, 0, 0, "Level1", "bench",
                                     &kObjectType, kNoInterfaces};
const ClassTypeRecord kLevel2Type = {ClassTypeRecord::Flag_Present | ClassTypeRecord::Flag_Dynamic, 64, 0, 0, 0, 0, "Level2", "bench",
                                     &kLevel1Type, kNoInterfaces};
const ClassTypeRecord kLevel3Type = {ClassTypeRecord::Flag_Present | ClassTypeRecord::Flag_Dynamic, 64, 0, 0, 0, 0, "Level3", "bench",
                                     &kLevel2Type, kNoInterfaces};
const ClassInfoRecord kLevel1Info = {&kLevel1Type, &CanonicalFactory<kLevel1Info>, nullptr, nullptr, nullptr, nullptr};
const ClassInfoRecord kLevel2Info = {&kLevel2Type, &CanonicalFactory<kLevel2Info>, nullptr, nullptr, nullptr, nullptr};
const ClassInfoRecord kLevel3Info = {&kLevel3Type, &CanonicalFactory<kLevel3Info>, nullptr, nullptr, nullptr, nullptr};
const ClassInfoRecord* const kLevelClasses[] = {&kLevel1Info, &kLevel2Info, &kLevel3Info};

enum class Where { Slot, Dynamic, Prototype };

// Reads of every property of an object of N properties (in random order), by a multiname in the
// public namespace, against std::unordered_map keyed by the same string nodes.
void PropertyGet(benchmark::State& state, Where where, bool baseline) {
  const size_t n = size_t(state.range(0));
  Machine m;
  VM& vm = *m.vm;
  std::vector<std::string> names;
  for (size_t i = 0; i < n; ++i) names.push_back("p" + std::to_string(i));
  std::vector<ASString> keys;
  for (const std::string& name : names) keys.push_back(m.Str(name));

  // Declared: int slots of a sealed class. Dynamic: attributes of a plain Object. Prototype:
  // attributes of Level1's prototype, read on a Level3 instance that has its own N attributes.
  std::vector<MemberSlotEntry> members;
  for (size_t i = 0; i < n; ++i) members.push_back({names[i].c_str(), nullptr, PackMember(64 + 4 * unsigned(i), 6)});
  const ClassTypeRecord sealedType = {ClassTypeRecord::Flag_Present, uint16_t(64 + 4 * n), 0, 0, 0, uint16_t(n), "Sealed", "bench",
                                      &kObjectType, kNoInterfaces};
  const ClassInfoRecord sealedInfo = {&sealedType, nullptr, nullptr, nullptr, nullptr, members.data()};
  Value object;
  if (where == Where::Slot) {
    auto* traits = NewOnVMHeap<ObjectInstanceTraits>(vm, StatMV_VM_InstanceTraits_Mem, vm, sealedInfo);
    traits->MakeInstance(object);
    traits->Release();
  } else if (where == Where::Dynamic) {
    vm.GetObjectInstanceTraits()->MakeInstance(object);
    for (size_t i = 0; i < n; ++i) object.GetObject()->AddDynamicAttr(keys[i], Value(int32_t(i)), 0);
  } else {
    vm.GetGlobalObject()->RegisterClassList(kLevelClasses, std::size(kLevelClasses));
    ClassTraits* level3 = vm.GetClassTraitsForType(kLevel3Type);
    ClassTraits* level1 = vm.GetClassTraitsForType(kLevel1Type);
    level3->GetInstanceTraits()->MakeInstance(object);
    Object* prototype = level1->GetInstanceTraits()->GetClass()->GetPrototype();
    for (size_t i = 0; i < n; ++i) {
      prototype->AddDynamicAttr(keys[i], Value(int32_t(i)), 0);
      object.GetObject()->AddDynamicAttr(m.Str("own" + std::to_string(i)), Value(int32_t(i)), 0);
    }
  }
  std::unordered_map<ASStringNode*, Value> map;
  for (size_t i = 0; i < n; ++i) map.emplace(keys[i].GetNode(), Value(int32_t(i)));
  std::vector<Multiname> multinames;
  for (const ASString& key : keys) multinames.emplace_back(vm.GetPublicNamespace(), Value(key));
  std::mt19937 random(3);
  std::vector<uint32_t> order;
  for (size_t i = 0; i < 4096; ++i) order.push_back(uint32_t(random() % n));
  Object* o = object.GetObject();
  Value out;
  // Class objects and prototypes are made on the first lookup: once, before the measure.
  for (uint32_t i : order) o->GetProperty(multinames[i], out);
  const size_t usedBefore = GlobalHeap->GetTotalUsedSpace();
  for (auto _ : state) {
    int64_t sum = 0;
    for (uint32_t i : order) {
      if (baseline) {
        out.Assign(map.find(keys[i].GetNode())->second);
      } else {
        o->GetProperty(multinames[i], out);
      }
      sum += out.AsInt();
    }
    benchmark::DoNotOptimize(sum);
  }
  state.counters["heap_bytes_delta"] = double(GlobalHeap->GetTotalUsedSpace()) - double(usedBefore);
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(order.size()));
}

void BM_GetPropertySlot(benchmark::State& state) { PropertyGet(state, Where::Slot, false); }
void BM_GetPropertyDynamic(benchmark::State& state) { PropertyGet(state, Where::Dynamic, false); }
void BM_GetPropertyPrototype(benchmark::State& state) { PropertyGet(state, Where::Prototype, false); }
void BM_GetPropertyUnorderedMap(benchmark::State& state) { PropertyGet(state, Where::Dynamic, true); }
BENCHMARK(BM_GetPropertySlot)->Arg(8)->Arg(64);
BENCHMARK(BM_GetPropertyDynamic)->Arg(8)->Arg(64);
BENCHMARK(BM_GetPropertyPrototype)->Arg(8)->Arg(64);
BENCHMARK(BM_GetPropertyUnorderedMap)->Arg(8)->Arg(64);

// ---- number conversions ----

// 10^5 decimal texts: signs, points, exponents.
std::vector<std::string> DecimalTexts() {
  std::mt19937_64 random(17);
  std::uniform_real_distribution<double> mantissa(-1e6, 1e6);
  std::vector<std::string> texts;
  for (size_t i = 0; i < 100000; ++i) {
    char text[40];
    const double d = mantissa(random) * std::pow(10.0, int(random() % 40) - 20);
    const auto r = std::to_chars(text, text + sizeof(text), d, std::chars_format::general, 1 + int(random() % 16));
    texts.emplace_back(text, r.ptr);
  }
  return texts;
}

void BM_ToNumberOfText(benchmark::State& state) {
  Machine m;
  std::vector<Value> values;
  for (const std::string& text : DecimalTexts()) values.emplace_back(m.Str(text));
  for (auto _ : state) {
    double sum = 0;
    for (const Value& v : values) {
      double d = 0;
      v.ToNumber(d);
      sum += d;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(values.size()));
}
BENCHMARK(BM_ToNumberOfText)->Unit(benchmark::kMillisecond);

void BM_FromChars(benchmark::State& state) {
  Machine m;
  std::vector<ASString> strings;
  for (const std::string& text : DecimalTexts()) strings.push_back(m.Str(text));
  for (auto _ : state) {
    double sum = 0;
    for (const ASString& s : strings) {
      double d = 0;
      std::from_chars(s.ToCStr(), s.ToCStr() + s.GetSize(), d);
      sum += d;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(strings.size()));
}
BENCHMARK(BM_FromChars)->Unit(benchmark::kMillisecond);

std::vector<double> FormattedDoubles() {
  std::mt19937_64 random(23);
  std::uniform_real_distribution<double> mantissa(-1e6, 1e6);
  std::vector<double> values;
  for (size_t i = 0; i < 100000; ++i) values.push_back(mantissa(random) * std::pow(10.0, int(random() % 40) - 20));
  return values;
}

void BM_NumberToString(benchmark::State& state) {
  const std::vector<double> values = FormattedDoubles();
  for (auto _ : state) {
    size_t total = 0;
    for (double d : values) {
      char buffer[40];
      total += NumberToString(buffer, sizeof(buffer), d);
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(values.size()));
}
BENCHMARK(BM_NumberToString)->Unit(benchmark::kMillisecond);

void BM_ToCharsGeneral16(benchmark::State& state) {
  const std::vector<double> values = FormattedDoubles();
  for (auto _ : state) {
    size_t total = 0;
    for (double d : values) {
      char buffer[40];
      total += size_t(std::to_chars(buffer, buffer + sizeof(buffer), d, std::chars_format::general, 16).ptr - buffer);
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(values.size()));
}
BENCHMARK(BM_ToCharsGeneral16)->Unit(benchmark::kMillisecond);

// ---- native calls ----

void AddInts(const MethodThunkEntry&, VM&, const Value&, Value& result, unsigned argc, Value* argv) {
  int32_t sum = 0;
  for (unsigned i = 0; i < argc; ++i) sum += argv[i].AsInt();
  result.SetSInt32(sum);
}

const ClassTypeRecord* const kIntArgs[9] = {&kIntType, &kIntType, &kIntType, &kIntType, &kIntType,
                                            &kIntType, &kIntType, &kIntType, &kIntType};
const MethodThunkEntry kAddTwo = {&AddInts, kIntArgs, "add", nullptr, PackMethod(0, 2, 2), nullptr};
// Eight parameters, of which the call gives two: six are completed with their typed zeros.
const MethodThunkEntry kAddEight = {&AddInts, kIntArgs, "add8", nullptr, PackMethod(0, 2, 8), nullptr};

void NativeCall(benchmark::State& state, const MethodThunkEntry& entry) {
  Machine m;
  Value function;
  function.SetThunk(&entry);
  Value args[2] = {Value(int32_t(3)), Value(int32_t(4))};
  Value result;
  // The parameter classes are found once, before the measure.
  m.vm->ExecuteValue(function, Value::GetUndefined(), result, 2, args);
  const size_t usedBefore = GlobalHeap->GetTotalUsedSpace();
  for (auto _ : state) {
    m.vm->ExecuteValue(function, Value::GetUndefined(), result, 2, args);
    benchmark::DoNotOptimize(result.AsInt());
  }
  state.counters["heap_bytes_delta"] = double(GlobalHeap->GetTotalUsedSpace()) - double(usedBefore);
}
void BM_NativeCallTwoInts(benchmark::State& state) { NativeCall(state, kAddTwo); }
void BM_NativeCallCompletedToEight(benchmark::State& state) { NativeCall(state, kAddEight); }
BENCHMARK(BM_NativeCallTwoInts);
BENCHMARK(BM_NativeCallCompletedToEight);

int32_t AddDirect(int32_t a, int32_t b) { return a + b; }

void BM_FunctionPointerCall(benchmark::State& state) {
  int32_t (*volatile function)(int32_t, int32_t) = &AddDirect;
  int32_t a = 3, b = 4;
  for (auto _ : state) {
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(function(a, b));
  }
}
BENCHMARK(BM_FunctionPointerCall);

// ---- interpreter steps ----

// A sealed class with an int slot "count" and a native method "add" of two int parameters, and an
// ABC file naming both, with a bytecode method of three typed parameters (int, Number, String).
const MethodThunkEntry kStepMethods[] = {{&AddInts, kIntArgs, "add", nullptr, PackMethod(0, 2, 2), nullptr}};
const MemberSlotEntry kStepMembers[] = {{"count", nullptr, PackMember(64, 6)}};
const ClassTypeRecord kStepType = {ClassTypeRecord::Flag_Present, 72, 0, 0, 1, 1, "Stepped", "bench", &kObjectType, kNoInterfaces};
const ClassInfoRecord kStepInfo = {&kStepType, &CanonicalFactory<kStepInfo>, nullptr, nullptr, kStepMethods, kStepMembers};

struct StepMachine : Machine {
  StepMachine() {
    const uint32_t pub = writer.Namespace(0x16, writer.String(""));
    add = writer.QName(pub, writer.String("add"));
    count = writer.QName(pub, writer.String("count"));
    Calyxa::Orl::AS3::Testing::AbcWriter::Method method;
    method.params = {writer.QName(pub, writer.String("int")), writer.QName(pub, writer.String("Number")),
                     writer.QName(pub, writer.String("String"))};
    threeTyped = writer.AddMethod(method);
    Calyxa::Orl::AS3::Testing::AbcWriter::Body body;
    body.method = threeTyped;
    body.locals = 4;
    writer.AddBody(body);
    bytes = writer.Build();
    abc = new AbcFile(bytes.data(), uint32_t(bytes.size()), "bench");
    AbcReader reader;
    if (!reader.ReadFile(*abc)) std::abort();
    file = GcPtr<VMAbcFile>::AdoptFrom(new (vm->GetHeap()) VMAbcFile(*vm, abc, vm->GetFrontDomain()));
    kStepInfo.factory(stepped, *vm);
    stepped->GetInstanceTraits()->MakeInstance(instance);
    frame.abcFile = file.Get();
  }
  ~StepMachine() {
    for (Value& v : stack) v.SetUndefined();
    instance.SetUndefined();
    stepped.Reset();
    file.Reset();
    abc->Release();
  }
  StepContext Context() {
    StepContext cx{*vm, stack, stack + 16, stack};
    cx.frame = &frame;
    return cx;
  }

  Calyxa::Orl::AS3::Testing::AbcWriter writer;
  std::vector<uint8_t> bytes;
  AbcFile* abc = nullptr;
  GcPtr<VMAbcFile> file;
  GcPtr<ClassTraits> stepped;
  Value instance;
  CallFrame frame;
  Value stack[16];
  uint32_t add = 0;
  uint32_t count = 0;
  uint32_t threeTyped = 0;
};

// callproperty of the native "add" with two ints: the arguments and the receiver pushed, the step,
// the result popped. Against BM_NativeCallTwoInts (VM::ExecuteValue of the same function).
void BM_StepCallPropertyTwoInts(benchmark::State& state) {
  StepMachine m;
  StepContext cx = m.Context();
  const Value three(int32_t(3));
  const Value four(int32_t(4));
  auto once = [&]() {
    PushOperand(cx, m.instance);
    PushOperand(cx, three);
    PushOperand(cx, four);
    CallProperty(cx, m.add, 2);
    benchmark::DoNotOptimize(cx.sp[-1].AsInt());
    (--cx.sp)->SetUndefined();
  };
  once();
  const size_t usedBefore = GlobalHeap->GetTotalUsedSpace();
  for (auto _ : state) once();
  state.counters["heap_bytes_delta"] = double(GlobalHeap->GetTotalUsedSpace()) - double(usedBefore);
}
BENCHMARK(BM_StepCallPropertyTwoInts);

// call of a bytecode method of three typed parameters: the frame pushed, the arguments coerced and
// bound into its registers, and the frame popped again.
void BM_StepFramePushBindPop(benchmark::State& state) {
  StepMachine m;
  StepContext cx = m.Context();
  GcPtr<InstanceTraits> traits = GcPtr<InstanceTraits>::AdoptFrom(
      NewOnVMHeap<FunctionInstanceTraits>(*m.vm, StatMV_VM_InstanceTraits_Mem, *m.vm, m.file.Get(), m.threeTyped));
  Value function;
  function.SetMethodInd(m.threeTyped, traits.Get());
  const Value number(int32_t(7));
  const Value real(2.5);
  const Value text(m.Str("text"));
  auto once = [&]() {
    PushOperand(cx, function);
    PushOperand(cx, m.instance);
    PushOperand(cx, number);
    PushOperand(cx, real);
    PushOperand(cx, text);
    CallValue(cx, 3);
    m.vm->GetCallStack().Pop(*m.vm);
    (--cx.sp)->SetUndefined();
  };
  once();
  const size_t usedBefore = GlobalHeap->GetTotalUsedSpace();
  for (auto _ : state) once();
  state.counters["heap_bytes_delta"] = double(GlobalHeap->GetTotalUsedSpace()) - double(usedBefore);
  function.SetUndefined();
}
BENCHMARK(BM_StepFramePushBindPop);

// setproperty of the declared int slot with a Number (coerced to int), and of an existing dynamic
// property of a plain Object. Against BM_GetProperty… (Object::GetProperty on such objects).
void StepSetProperty(benchmark::State& state, bool slot) {
  StepMachine m;
  StepContext cx = m.Context();
  Value target = m.instance;
  if (!slot) {
    m.vm->GetObjectInstanceTraits()->MakeInstance(target);
    target.GetObject()->AddDynamicAttr(m.Str("count"), Value(int32_t(0)), 0);
  }
  const Value value(3.0);
  auto once = [&]() {
    PushOperand(cx, target);
    PushOperand(cx, value);
    SetPropertyStep(cx, m.count);
  };
  once();
  const size_t usedBefore = GlobalHeap->GetTotalUsedSpace();
  for (auto _ : state) once();
  state.counters["heap_bytes_delta"] = double(GlobalHeap->GetTotalUsedSpace()) - double(usedBefore);
  target.SetUndefined();
}
void BM_StepSetPropertySlot(benchmark::State& state) { StepSetProperty(state, true); }
void BM_StepSetPropertyDynamic(benchmark::State& state) { StepSetProperty(state, false); }
BENCHMARK(BM_StepSetPropertySlot);
BENCHMARK(BM_StepSetPropertyDynamic);

}  // namespace
