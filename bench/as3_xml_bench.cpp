// ActionScript 3's XML against libxml2 as the baseline: XML() of generated 1 MiB and 10 MiB
// documents against xmlReadMemory building its tree; toXMLString against xmlDocDumpMemory; and
// descendants("item") over 10^3 to 10^5 elements, which should cost the same per element.

#include "uikit/kernel/as_string.h"
#include "uikit/kernel/memory_heap.h"
#include "uikit/kernel/system.h"
#include "uikit/orl/as3/classes/toplevel/xml_node.h"
#include "uikit/orl/as3/vm/builtin_strings.h"
#include "uikit/orl/as3/vm/gc_collector.h"
#include "uikit/orl/as3/vm/multiname.h"
#include "uikit/orl/as3/vm/vm.h"

#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <optional>
#include <string>

namespace {

using namespace Calyxa;
using namespace Calyxa::Orl::AS3;

class NullOutput : public VMOutput {
 public:
  void Output(int, const char*) override {}
};

struct Machine {
  // Builds in dependency order: the string manager first, then the builtins from it, then the VM,
  // which takes pointers to the output, the builtins and the collector.
  Machine() {
    strings = new ASStringManager(GlobalHeap);
    builtins.emplace(strings);
    collector = new GcCollector;
    vm = new VM(&output, &*builtins, collector);
  }
  // Tears down in reverse: the VM goes first because it holds pointers to the builtins and
  // collector, and the strings go last because the builtins were made from them.
  ~Machine() {
    delete vm;
    collector->Release();
    builtins.reset();
    strings->Release();
  }
  // Passes the length explicitly, so the whole std::string becomes one VM string value.
  Value Str(const std::string& text) { return Value(ASString(strings->CreateString(text.c_str(), text.size()))); }
  NullOutput output;
  ASStringManager* strings = nullptr;
  // Kept in an optional so it can be built after strings exists and reset before strings is
  // released.
  std::optional<Orl::AS3::BuiltinStrings> builtins;
  GcCollector* collector = nullptr;
  VM* vm = nullptr;
};

// Items with attributes, text and a nested element, until the text is the size asked.
std::string Document(size_t bytes) {
  std::string text = "<catalog xmlns:p=\"urn:p\">";
  // Grows until the text reaches the requested size, at about 80 bytes per item, so the result
  // overshoots by less than one item plus the closing tag.
  for (size_t i = 0; text.size() < bytes; ++i) {
    text += "<item id=\"" + std::to_string(i) + "\" p:kind=\"k\"><name>Item number " + std::to_string(i) +
            "</name><p:price>" + std::to_string(i % 100) + ".5</p:price></item>";
  }
  return text + "</catalog>";
}

// Each item sits inside its own g, so a descendants search must go one level below the root to
// find all count items.
std::string Items(size_t count) {
  std::string text = "<r>";
  for (size_t i = 0; i < count; ++i) text += "<g><item/></g>";
  return text + "</r>";
}

// Created by the first benchmark that builds a Machine and then shared by every later one.
System* gSystem = nullptr;

void Parse(benchmark::State& state) {
  if (!gSystem) gSystem = new System;
  Machine m;
  // The argument is shifted by 20, so 1 and 10 give 1 MiB and 10 MiB documents.
  const std::string text = Document(size_t(state.range(0)) << 20);
  const Value value = m.Str(text);
  for (auto _ : state) {
    XML* node = ConvertToXML(*m.vm, value);
    benchmark::DoNotOptimize(node);
    node->Release();
    // Releases and collects inside the loop, so each iteration starts with no earlier tree still
    // held.
    m.collector->Collect(2, false, nullptr);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(Parse)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

void ParseLibxml2(benchmark::State& state) {
  const std::string text = Document(size_t(state.range(0)) << 20);
  for (auto _ : state) {
    xmlDocPtr doc = xmlReadMemory(text.data(), int(text.size()), "bench.xml", nullptr, XML_PARSE_NONET);
    benchmark::DoNotOptimize(doc);
    xmlFreeDoc(doc);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(ParseLibxml2)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

void Write(benchmark::State& state) {
  if (!gSystem) gSystem = new System;
  Machine m;
  // The document is parsed once, outside the loop, so only serialisation is timed.
  XML* node = ConvertToXML(*m.vm, m.Str(Document(1 << 20)));
  XMLSettingsOf(*m.vm).prettyPrinting = 0;
  for (auto _ : state) {
    std::string out;
    // Writes into a fresh string each iteration, so its growth is part of the cost.
    WriteXMLString(node, out, 0, nullptr, nullptr);
    benchmark::DoNotOptimize(out.data());
  }
  node->Release();
}
BENCHMARK(Write)->Unit(benchmark::kMillisecond);

void WriteLibxml2(benchmark::State& state) {
  const std::string text = Document(1 << 20);
  xmlDocPtr doc = xmlReadMemory(text.data(), int(text.size()), "bench.xml", nullptr, XML_PARSE_NONET);
  for (auto _ : state) {
    xmlChar* out = nullptr;
    int size = 0;
    xmlDocDumpMemory(doc, &out, &size);
    benchmark::DoNotOptimize(out);
    xmlFree(out);
  }
  xmlFreeDoc(doc);
}
BENCHMARK(WriteLibxml2)->Unit(benchmark::kMillisecond);

void Descendants(benchmark::State& state) {
  if (!gSystem) gSystem = new System;
  Machine m;
  XML* node = ConvertToXML(*m.vm, m.Str(Items(size_t(state.range(0)))));
  // The public namespace is used so the name matches the unprefixed item elements.
  const Multiname name(m.vm->GetPublicNamespace(), m.Str("item"));
  for (auto _ : state) {
    // Uses a new list each iteration, so results from earlier runs do not pile up.
    XMLList* list = MakeList(*m.vm, nullptr, nullptr, nullptr);
    node->GetDescendants(*list, name);
    benchmark::DoNotOptimize(list->GetLength());
    list->Release();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
  node->Release();
}
BENCHMARK(Descendants)->Arg(1000)->Arg(10000)->Arg(100000);

}  // namespace
