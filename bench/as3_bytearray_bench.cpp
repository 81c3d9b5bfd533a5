// ByteArray against the plain C++ it stands on: compress and uncompress of 16 MiB through the
// script members against zlib's compress2 and inflate called directly; readBytes and writeBytes
// of 64 MiB against memcpy.

#include "uikit/kernel/as_string.h"
#include "uikit/kernel/memory_heap.h"
#include "uikit/kernel/system.h"
#include "uikit/orl/as3/classes/utils/byte_array.h"
#include "uikit/orl/as3/vm/builtin_strings.h"
#include "uikit/orl/as3/vm/gc_collector.h"
#include "uikit/orl/as3/vm/multiname.h"
#include "uikit/orl/as3/vm/object.h"
#include "uikit/orl/as3/vm/vm.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace Calyxa;
using namespace Calyxa::Orl::AS3;

// Sink for the VM's output: the empty body drops every message, so nothing the VM prints mixes
// with the benchmark report.
class NullOutput : public VMOutput {
 public:
  void Output(int, const char*) override {}
};

// Owns one VM and everything it is built on. The constructor builds them in dependency order
// (strings, then builtins over the strings, then collector, then the VM over output, builtins and
// collector). The destructor undoes them in reverse: VM first, strings last.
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
  // The VM stores the new ByteArray in slot, and slot is what keeps it referenced. The caller must
  // keep slot alive while it uses the returned pointer. dynamic_cast yields null if the made
  // object is not a ByteArrayInstance.
  ByteArrayInstance* Make(GcPtr<Object>& slot) {
    vm->MakeByteArray(slot);
    return dynamic_cast<ByteArrayInstance*>(slot.Get());
  }
  // Builds a public multiname from a freshly created string on every call, so the name lookup is
  // part of what a benchmark times. The result is discarded. A pending exception aborts the
  // process, so a failed call is never recorded as a fast one.
  void Call(Object* receiver, const char* name, std::vector<Value> args = {}) {
    Value result;
    receiver->CallProperty(Multiname(vm->GetPublicNamespace(), Value(ASString(strings->CreateString(name)))), result,
                           unsigned(args.size()), args.data());
    if (vm->IsExceptionPending()) std::abort();
  }

  // First member, so it is constructed before and destroyed after every other member.
  System system;
  NullOutput output;
  ASStringManager* strings;
  // Held in an optional so the destructor can reset it after the collector is released but before
  // the string manager it was built on.
  std::optional<BuiltinStrings> builtins;
  GcCollector* collector;
  VM* vm;
};

// Text-like bytes that compress about four to one.
std::vector<uint8_t> Sample(size_t size) {
  std::vector<uint8_t> out(size);
  // Fixed seed and a linear congruential step: every run and every benchmark gets the same bytes.
  uint32_t state = 12345;
  for (size_t i = 0; i < size; ++i) {
    state = state * 1103515245u + 12345u;
    // Bits 16 and up of the state, taken mod 8, pick one of the eight letters 'a' to 'h'.
    out[i] = uint8_t('a' + ((state >> 16) % 8));
  }
  return out;
}

// 16 << 20 is 16,777,216 bytes (16 MiB); 64 << 20 below is 67,108,864 bytes.
constexpr size_t kZlibSize = size_t(16) << 20;
constexpr size_t kCopySize = size_t(64) << 20;

void ByteArrayCompress(benchmark::State& state) {
  Machine m;
  const std::vector<uint8_t> plain = Sample(kZlibSize);
  GcPtr<Object> held;
  ByteArrayInstance* bytes = m.Make(held);
  for (auto _ : state) {
    // compress replaces the array's contents with the packed stream, so each iteration restores
    // the plain input untimed.
    state.PauseTiming();
    bytes->Clear();
    bytes->AssignBytes(plain.data(), plain.size());
    state.ResumeTiming();
    m.Call(held.Get(), "compress");
  }
  // Both directions count the 16 MiB of plain bytes, so compress and uncompress rates are on one
  // scale.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kZlibSize));
}
BENCHMARK(ByteArrayCompress)->Unit(benchmark::kMillisecond);

void ZlibCompress2(benchmark::State& state) {
  const std::vector<uint8_t> plain = Sample(kZlibSize);
  // compressBound is zlib's worst-case output size, so compress2 cannot run out of room.
  std::vector<uint8_t> packed(compressBound(uLong(plain.size())));
  for (auto _ : state) {
    // size goes in as the buffer's capacity and comes back as the packed length, so it is reset
    // every iteration.
    uLongf size = uLongf(packed.size());
    // Level 9 is zlib's highest compression level.
    compress2(packed.data(), &size, plain.data(), uLong(plain.size()), 9);
    benchmark::DoNotOptimize(size);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kZlibSize));
}
BENCHMARK(ZlibCompress2)->Unit(benchmark::kMillisecond);

void ByteArrayUncompress(benchmark::State& state) {
  Machine m;
  const std::vector<uint8_t> plain = Sample(kZlibSize);
  std::vector<uint8_t> packed(compressBound(uLong(plain.size())));
  uLongf size = uLongf(packed.size());
  // Packed once, untimed. From here on, size is the real packed length, not the buffer's capacity.
  compress2(packed.data(), &size, plain.data(), uLong(plain.size()), 9);
  GcPtr<Object> held;
  ByteArrayInstance* bytes = m.Make(held);
  for (auto _ : state) {
    state.PauseTiming();
    bytes->Clear();
    // Only size bytes are assigned, so the spare room left by compressBound never reaches
    // uncompress.
    bytes->AssignBytes(packed.data(), size);
    state.ResumeTiming();
    m.Call(held.Get(), "uncompress");
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kZlibSize));
}
BENCHMARK(ByteArrayUncompress)->Unit(benchmark::kMillisecond);

void ZlibInflate(benchmark::State& state) {
  const std::vector<uint8_t> plain = Sample(kZlibSize);
  std::vector<uint8_t> packed(compressBound(uLong(plain.size())));
  uLongf size = uLongf(packed.size());
  compress2(packed.data(), &size, plain.data(), uLong(plain.size()), 9);
  std::vector<uint8_t> out(kZlibSize);
  for (auto _ : state) {
    // Zero-initialised, so zalloc, zfree and opaque are null and zlib uses its default allocator.
    z_stream stream{};
    inflateInit(&stream);
    stream.next_in = packed.data();
    stream.avail_in = uInt(size);
    stream.next_out = out.data();
    stream.avail_out = uInt(out.size());
    // One Z_FINISH call is enough because out already holds all 16 MiB of the plain size.
    inflate(&stream, Z_FINISH);
    inflateEnd(&stream);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kZlibSize));
}
BENCHMARK(ZlibInflate)->Unit(benchmark::kMillisecond);

// writeBytes of a 64 MiB array into another, then readBytes back: two copies per iteration.
void ByteArrayWriteReadBytes(benchmark::State& state) {
  Machine m;
  const std::vector<uint8_t> plain = Sample(kCopySize);
  GcPtr<Object> source, target;
  ByteArrayInstance* from = m.Make(source);
  ByteArrayInstance* to = m.Make(target);
  from->AssignBytes(plain.data(), plain.size());
  // The target is sized once to the full 64 MiB, so each iteration's writeBytes writes into
  // existing length.
  to->SetLength(uint32_t(kCopySize));
  for (auto _ : state) {
    // writeBytes and readBytes both advance the position. Without these resets, the second
    // iteration would start at the end of the array.
    to->SetPosition(0);
    m.Call(target.Get(), "writeBytes", {Value(source.Get())});
    to->SetPosition(0);
    m.Call(target.Get(), "readBytes", {Value(source.Get())});
  }
  // Each iteration moves 64 MiB twice: source to target, then target back into source.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(2 * kCopySize));
}
BENCHMARK(ByteArrayWriteReadBytes)->Unit(benchmark::kMillisecond);

void MemcpyTwice(benchmark::State& state) {
  const std::vector<uint8_t> plain = Sample(kCopySize);
  std::vector<uint8_t> a(plain), b(kCopySize);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), kCopySize);
    // Makes the compiler treat the copy as observable, so it cannot drop or merge the two memcpy
    // calls.
    benchmark::ClobberMemory();
    std::memcpy(a.data(), b.data(), kCopySize);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(2 * kCopySize));
}
BENCHMARK(MemcpyTwice)->Unit(benchmark::kMillisecond);

}  // namespace
