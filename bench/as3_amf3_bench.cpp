// AMF 3 through ByteArray's writeObject and readObject: an Array of 10^3, 10^4 and 10^5 typed
// objects (flash.geom.Point registered as "p") and a Vector.<Number> of 10^6, per element, and a
// plain C++ writer of the same bytes in the same run as the writing baseline.

#include "uikit/kernel/as_string.h"
#include "uikit/kernel/memory_heap.h"
#include "uikit/kernel/system.h"
#include "uikit/orl/as3/classes/toplevel/array_instance.h"
#include "uikit/orl/as3/classes/utils/amf3.h"
#include "uikit/orl/as3/classes/utils/byte_array.h"
#include "uikit/orl/as3/classes/vec/vector_base.h"
#include "uikit/orl/as3/vm/builtin_strings.h"
#include "uikit/orl/as3/vm/class.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/gc_collector.h"
#include "uikit/orl/as3/vm/instance_traits.h"
#include "uikit/orl/as3/vm/vm.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace Calyxa;
using namespace Calyxa::Orl::AS3;

// Discards everything the machine prints, so script output and errors cost nothing in the timings.
class NullOutput : public VMOutput {
 public:
  void Output(int, const char*) override {}
};

// Owns one virtual machine with Point registered under the AMF alias "p". The `held` slot keeps
// the Array or Vector built last reachable between calls, and the destructor resets it before
// deleting the machine.
struct Machine {
  Machine() {
    strings = new ASStringManager(GlobalHeap);
    builtins.emplace(strings);
    collector = new GcCollector;
    vm = new VM(&output, &*builtins, collector);
    // The machine stops at once if Point is missing or the alias will not register. Without the
    // alias, writeObject would have no class name to put in the traits, and the bytes would no
    // longer match PlainWriteTypedArray.
    Class* point = vm->GetClassTraits(Text("flash.geom.Point"), nullptr);
    if (!point || !vm->RegisterClassName(Text("p"), point->GetClassTraits())) std::abort();
    pointClass = point;
  }
  // Teardown runs in the reverse order of construction. `held` goes first so that no pointer
  // outlives the machine, and `builtins` goes before the string manager it was built over.
  ~Machine() {
    held.Reset();
    delete vm;
    collector->Release();
    builtins.reset();
    strings->Release();
  }
  ASString Text(const char* s) { return ASString(strings->CreateString(s)); }
  // Makes a fresh ByteArray in `slot`, replacing whatever the slot held before, so the slot is
  // what keeps it reachable. The cast gives null if the machine made some other object.
  ByteArrayInstance* Bytes(GcPtr<Object>& slot) {
    vm->MakeByteArray(slot);
    return dynamic_cast<ByteArrayInstance*>(slot.Get());
  }
  // An Array of n Points (i, -i).
  Value Points(size_t n) {
    // The Array lives in `held`, so a later call to Points or Numbers replaces it.
    vm->MakeArray(held);
    auto* array = dynamic_cast<ArrayInstance*>(held.Get());
    for (size_t i = 0; i < n; ++i) {
      Value args[2] = {Value(double(i)), Value(-double(i))};
      Value p;
      pointClass->Construct(p, 2, args);
      array->Append(p);
    }
    return Value(held.Get());
  }
  Value Numbers(size_t n) {
    Value made;
    // Constructs an empty Vector.<Number> through its class with no arguments and appends each
    // value, 0, 0.5, 1.0 and so on. It then moves the vector into `held` so that it stays
    // reachable once `made` is gone.
    vm->GetVectorNumberInstanceTraits()->GetClass()->Construct(made, 0, nullptr);
    auto* vec = dynamic_cast<VectorBase*>(made.GetObject());
    for (size_t i = 0; i < n; ++i) vec->PushValue(Value(double(i) * 0.5));
    held.SetPtr(made.GetObject());
    return made;
  }

  System system;
  NullOutput output;
  ASStringManager* strings;
  std::optional<BuiltinStrings> builtins;
  GcCollector* collector;
  VM* vm;
  Class* pointClass = nullptr;
  GcPtr<Object> held;
};

// Writes an AMF 3 variable-length U29. The first three bytes carry 7 bits each, with the high bit
// set on each byte but the last. A four-byte value keeps 8 bits in its last byte. For example, 300
// becomes 0x82 0x2C, and 2000001 takes the three-byte branch as 0xFA 0x89 0x01.
void PutU29(std::string& out, uint32_t v) {
  if (v < 0x80) {
    out += char(v);
  } else if (v < 0x4000) {
    out += char(0x80 | (v >> 7));
    out += char(v & 0x7F);
  } else if (v < 0x200000) {
    out += char(0x80 | (v >> 14));
    out += char(0x80 | ((v >> 7) & 0x7F));
    out += char(v & 0x7F);
  } else {
    out += char(0x80 | (v >> 22));
    out += char(0x80 | ((v >> 15) & 0x7F));
    out += char(0x80 | ((v >> 8) & 0x7F));
    out += char(v & 0xFF);
  }
}

// Writes the IEEE bits of `d` most significant byte first, the big-endian order AMF 3 uses for
// doubles.
void PutDouble(std::string& out, double d) {
  uint64_t bits;
  std::memcpy(&bits, &d, 8);
  for (int i = 7; i >= 0; --i) out += char(bits >> (i * 8));
}

void Amf3WriteTypedArray(benchmark::State& state) {
  Machine m;
  const Value points = m.Points(size_t(state.range(0)));
  GcPtr<Object> slot;
  // Each iteration writes into a new ByteArray, so the figure includes making it and growing it
  // from empty.
  for (auto _ : state) {
    ByteArrayInstance* out = m.Bytes(slot);
    if (!Amf3Write(*out, points)) std::abort();
    benchmark::DoNotOptimize(out->GetLength());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(Amf3WriteTypedArray)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// The same bytes from plain C++: the array header, then per point its inline traits (the class
// name and member names by string reference after the first) and two doubles.
void PlainWriteTypedArray(benchmark::State& state) {
  const size_t n = size_t(state.range(0));
  for (auto _ : state) {
    std::string out;
    out += '\x09';
    // The dense count goes in shifted left with the low bit set, so 1,000 points give 2001. The
    // byte after it ends the associative part with an empty name.
    PutU29(out, uint32_t(n * 2 + 1));
    out += '\x01';
    for (size_t i = 0; i < n; ++i) {
      out += '\x0A';
      out += '\x23';
      if (i == 0) {
        // The first point spells out the class name and both member names as one-character
        // strings. Each later point refers to them as string-table entries 0, 1 and 2, written as
        // index times two.
        out += "\x03p\x03x\x03y";
      } else {
        out.append("\x00\x02\x04", 3);
      }
      out += '\x05';
      PutDouble(out, double(i));
      out += '\x05';
      PutDouble(out, -double(i));
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(PlainWriteTypedArray)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void Amf3ReadTypedArray(benchmark::State& state) {
  Machine m;
  GcPtr<Object> source;
  ByteArrayInstance* in = m.Bytes(source);
  if (!Amf3Write(*in, m.Points(size_t(state.range(0))))) std::abort();
  // Only the bytes are needed from here on, so the Points Array is dropped. The ByteArray itself
  // stays reachable through `source`.
  m.held.Reset();
  for (auto _ : state) {
    // Rewinds the ByteArray so that every iteration decodes the whole stream from its first byte.
    in->SetPosition(0);
    Value read;
    if (!Amf3Read(*in, read)) std::abort();
    benchmark::DoNotOptimize(read.GetObject());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(Amf3ReadTypedArray)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void Amf3WriteNumberVector(benchmark::State& state) {
  Machine m;
  const Value numbers = m.Numbers(1000000);
  GcPtr<Object> slot;
  for (auto _ : state) {
    ByteArrayInstance* out = m.Bytes(slot);
    if (!Amf3Write(*out, numbers)) std::abort();
    benchmark::DoNotOptimize(out->GetLength());
  }
  state.SetItemsProcessed(state.iterations() * 1000000);
}
BENCHMARK(Amf3WriteNumberVector)->Unit(benchmark::kMillisecond);

void PlainWriteNumberVector(benchmark::State& state) {
  for (auto _ : state) {
    std::string out;
    out += '\x0F';
    // 2000001 is the count of 10^6 doubles shifted left with the low bit set. The zero byte after
    // it is the fixed-length flag, and the doubles follow with no marker of their own.
    PutU29(out, 2000001);
    out += '\x00';
    for (size_t i = 0; i < 1000000; ++i) PutDouble(out, double(i) * 0.5);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * 1000000);
}
BENCHMARK(PlainWriteNumberVector)->Unit(benchmark::kMillisecond);

void Amf3ReadNumberVector(benchmark::State& state) {
  Machine m;
  GcPtr<Object> source;
  ByteArrayInstance* in = m.Bytes(source);
  if (!Amf3Write(*in, m.Numbers(1000000))) std::abort();
  m.held.Reset();
  for (auto _ : state) {
    in->SetPosition(0);
    Value read;
    if (!Amf3Read(*in, read)) std::abort();
    benchmark::DoNotOptimize(read.GetObject());
  }
  state.SetItemsProcessed(state.iterations() * 1000000);
}
BENCHMARK(Amf3ReadNumberVector)->Unit(benchmark::kMillisecond);

}  // namespace
