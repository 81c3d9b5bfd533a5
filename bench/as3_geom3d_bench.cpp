// flash.geom's 3D arithmetic at scale: Matrix3D.transformVectors and Utils3D.projectVectors of
// 10^3 to 10^5 vertices through the natives as scripts call them (the vectors are the script's
// Vector.<Number> objects), against a plain C++ 4 × 4 loop over the same doubles.

#include "bench/uikit_counting_heap.h"
#include "uikit/orl/as3/classes/geom/geom3d_classes.h"
#include "uikit/orl/as3/classes/geom/geom3d_support.h"
#include "uikit/orl/as3/vm/builtin_strings.h"
#include "uikit/orl/as3/vm/class.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/gc_collector.h"
#include "uikit/orl/as3/vm/instance_traits.h"
#include "uikit/orl/as3/vm/multiname.h"
#include "uikit/orl/as3/vm/vm.h"

#include <benchmark/benchmark.h>

#include <optional>
#include <random>
#include <vector>

namespace {

using namespace Calyxa;
using namespace Calyxa::Orl::AS3;

// Drops every message the VM writes.
class NullOutput : public VMOutput {
 public:
  void Output(int, const char*) override {}
};

// A machine with the class library, a perspective Matrix3D and the vertex vectors.
struct Machine {
  // Builds the VM and fills a Vector.<Number> with 3 × vertices coordinates, stored as x, y, z
  // triples.
  explicit Machine(size_t vertices) {
    strings = new ASStringManager(GlobalHeap);
    builtins.emplace(strings);
    collector = new GcCollector;
    vm = new VM(&output, &*builtins, collector);
    Geom3D::Mat4 m = Geom3D::Product(Geom3D::Rotation(0.3, 0.2, 0.9, 0.1), Geom3D::Translation(5, -3, 400));
    // The bottom row becomes 0, 0, 1, 0, so the projected depth w is simply the input z.
    m.m[12] = 0, m.m[13] = 0, m.m[14] = 1, m.m[15] = 0;
    // The C++ copy of the same 16 values the script matrix holds, read by the plain loops.
    matrixValues = m;
    MakeMatrix3D(*vm, matrix, m);
    // Seed 3 gives every benchmark and every size the same vertices.
    std::mt19937 random(3);
    std::uniform_real_distribution<double> coordinate(-100, 100);
    NumberVector* in = MakeNumberVector(*vm, verts);
    for (size_t i = 0; i < 3 * vertices; ++i) {
      // Each z is 200 plus a value in [-100, 100), so it lies in [100, 300). The depth w is
      // therefore never near zero in the projection.
      const double v = i % 3 == 2 ? 200 + coordinate(random) : coordinate(random);
      // Each value goes both to the script vector and to plain, so both sides transform identical
      // inputs.
      StoreNumber(*in, i, v);
      plain.push_back(v);
    }
    MakeNumberVector(*vm, out);
    MakeNumberVector(*vm, uvts);
    // projectVectors is called on the Utils3D class object itself.
    utils.AssignObject(vm->GetClassTraitsForType(kUtils3DType)->GetInstanceTraits()->GetClass());
  }
  ~Machine() {
    // The Values are cleared while the VM still exists, so none of them outlives the objects it
    // refers to.
    matrix.SetUndefined(), verts.SetUndefined(), out.SetUndefined(), uvts.SetUndefined(), utils.SetUndefined();
    delete vm;
    collector->Release();
    builtins.reset();
    strings->Release();
  }
  // The name string is made on each call, so resolving the member is part of the timed work.
  void Call(const Value& receiver, const char* name, std::vector<Value> args) {
    Value result;
    receiver.GetObject()->CallProperty(Multiname(vm->GetPublicNamespace(), Value(vm->MakeString(name))), result,
                                       unsigned(args.size()), args.data());
  }

  BenchSupport::Kit kit;
  NullOutput output;
  ASStringManager* strings;
  std::optional<BuiltinStrings> builtins;
  GcCollector* collector;
  VM* vm;
  Geom3D::Mat4 matrixValues;
  Value matrix, verts, out, uvts, utils;
  std::vector<double> plain;
};

void BM_TransformVectors(benchmark::State& state) {
  Machine m(size_t(state.range(0)));
  for (auto _ : state) {
    m.Call(m.matrix, "transformVectors", {m.verts, m.out});
    // Stops the compiler from treating writes into out as dead.
    benchmark::ClobberMemory();
  }
  // Items count vertices, so range(0) = 1000 means 3000 doubles are transformed per iteration.
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

// The same triples through a plain 4 × 4 loop (translation included, no perspective divide).
void BM_PlainTransformLoop(benchmark::State& state) {
  Machine m(size_t(state.range(0)));
  std::vector<double> out(m.plain.size());
  const double* a = m.matrixValues.m;
  for (auto _ : state) {
    // Each triple uses the first three matrix rows, a[0..3], a[4..7] and a[8..11], each including
    // its translation term.
    for (size_t i = 0; i < m.plain.size(); i += 3) {
      const double x = m.plain[i], y = m.plain[i + 1], z = m.plain[i + 2];
      out[i] = a[0] * x + a[1] * y + a[2] * z + a[3];
      out[i + 1] = a[4] * x + a[5] * y + a[6] * z + a[7];
      out[i + 2] = a[8] * x + a[9] * y + a[10] * z + a[11];
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_ProjectVectors(benchmark::State& state) {
  Machine m(size_t(state.range(0)));
  for (auto _ : state) {
    m.Call(m.utils, "projectVectors", {m.matrix, m.verts, m.out, m.uvts});
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

// The projection in a plain loop: transform, then x and y divided by the depth row.
void BM_PlainProjectLoop(benchmark::State& state) {
  Machine m(size_t(state.range(0)));
  // Two outputs per vertex, plus one 1/w per vertex: for 1000 vertices, plain has 3000 doubles,
  // projected 2000 and t 1000.
  std::vector<double> projected(m.plain.size() / 3 * 2), t(m.plain.size() / 3);
  const double* a = m.matrixValues.m;
  for (auto _ : state) {
    for (size_t i = 0, k = 0; i < m.plain.size(); i += 3, ++k) {
      const double x = m.plain[i], y = m.plain[i + 1], z = m.plain[i + 2];
      // With the bottom row 0, 0, 1, w equals the input z, which lies in [100, 300), so inv stays
      // finite.
      const double w = a[12] * x + a[13] * y + a[14] * z;
      const double inv = 1 / w;
      t[k] = inv;
      projected[2 * k] = (a[0] * x + a[1] * y + a[2] * z + a[3]) * inv;
      projected[2 * k + 1] = (a[4] * x + a[5] * y + a[6] * z + a[7]) * inv;
    }
    benchmark::DoNotOptimize(projected.data());
    benchmark::DoNotOptimize(t.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

// A multiplier of 10 over [1000, 100000] runs 1000, 10000 and 100000 vertices.
BENCHMARK(BM_TransformVectors)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainTransformLoop)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProjectVectors)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainProjectLoop)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMicrosecond);

}  // namespace
