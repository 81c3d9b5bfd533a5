#include "uikit/orl/as3/classes/geom/geom3d_support.h"

#include "uikit/orl/as3/classes/geom/geom_support.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/instance_traits.h"

#include <cmath>
#include <vector>

namespace Calyxa::Orl::AS3 {

NumberVector* AsNumberVector(const Value& value) {
  return value.IsObject() && value.GetObject() ? dynamic_cast<NumberVector*>(value.GetObject()) : nullptr;
}

NumberVector* NumberVectorArg(VM& vm, const Value& argument) { return GeomArg<NumberVector>(vm, argument); }

VectorBase* VectorArg(VM& vm, const Value& argument) { return GeomArg<VectorBase>(vm, argument); }

NumberVector* MakeNumberVector(VM& vm, Value& out) {
  ClassTraits* traits = vm.GetVectorNumberTraits();
  if (vm.IsExceptionPending()) return nullptr;
  Value made;
  if (traits) traits->GetInstanceTraits()->MakeInstance(made);
  NumberVector* v = AsNumberVector(made);
  if (!v) {
    vm.RaiseMemoryError();
    return nullptr;
  }
  out.Swap(made);
  return v;
}

void ReadRawData(const NumberVector& v, Geom3D::Mat4& m, bool pixels) {
  const Geom3D::Mat4 identity = Geom3D::Identity();
  const uint64_t length = v.GetLength();
  for (int i = 0; i < 16; ++i) {
    // A short vector leaves the identity's values, never a stale one.
    m.m[Transposed(i)] = uint64_t(i) < length ? v.GetData()[i] : identity.m[Transposed(i)];
  }
  if (pixels) m.m[3] *= 20, m.m[7] *= 20, m.m[11] *= 20;
}

bool StoreNumber(VectorBase& v, uint64_t index, double number) { return v.Set(index, Value(number)); }

void StoreNumbers(VectorBase& v, uint64_t first, const double* numbers, size_t count) {
  auto* fast = dynamic_cast<NumberVector*>(&v);
  const uint64_t end = first + count;
  if (fast && first <= fast->GetLength() && (end <= fast->GetLength() || (!fast->IsFixed() && fast->ResizeElements(end)))) {
    for (size_t i = 0; i < count; ++i) fast->ElementAt(first + i) = numbers[i];
    return;
  }
  // A refused store leaves its error pending and the loop goes on, as each store is checked.
  for (size_t i = 0; i < count; ++i) StoreNumber(v, first + i, numbers[i]);
}

// Room for `count` numbers from index 0 in a Vector.<Number> that takes them without error
// (grown when it may grow), or null: the caller then stores them one by one.
double* DirectNumbers(VectorBase& v, uint64_t count) {
  auto* numbers = dynamic_cast<NumberVector*>(&v);
  if (!numbers) return nullptr;
  if (numbers->GetLength() < count && (numbers->IsFixed() || !numbers->ResizeElements(count))) return nullptr;
  return &numbers->ElementAt(0);
}

void TransformNumberVector(const Geom3D::Mat4& m, const NumberVector& in, VectorBase& out) {
  const uint64_t n = in.GetLength();
  const uint64_t total = 3 * Geom3D::Triples(size_t(n));
  double p[3] = {NAN, NAN, NAN};
  // Each triple is read before it is written, so `out` may be `in`; growing `out` may move the
  // elements of `in` too, so they are read through the vector after it.
  double* direct = total ? DirectNumbers(out, total) : nullptr;
  const double* v = in.GetData();
  uint64_t i = 0;
  if (direct) {
    // Whole triples straight through, the matrix in locals.
    const double* a = m.m;
    const double a0 = a[0], a1 = a[1], a2 = a[2], a3 = a[3], a4 = a[4], a5 = a[5], a6 = a[6], a7 = a[7];
    const double a8 = a[8], a9 = a[9], a10 = a[10], a11 = a[11];
    for (; i + 3 <= n; i += 3) {
      const double x = v[i], y = v[i + 1], z = v[i + 2];
      direct[i] = a0 * x + a1 * y + a2 * z + a3;
      direct[i + 1] = a4 * x + a5 * y + a6 * z + a7;
      direct[i + 2] = a8 * x + a9 * y + a10 * z + a11;
    }
    if (i) p[0] = v[i - 3], p[1] = v[i - 2], p[2] = v[i - 1];
  }
  for (; i < n; i += 3) {
    for (uint64_t j = 0; j < 3; ++j) {
      if (i + j < n) p[j] = v[i + j];
    }
    double q[3];
    Geom3D::TransformPoint(m, p, q);
    if (direct) {
      direct[i] = q[0], direct[i + 1] = q[1], direct[i + 2] = q[2];
    } else {
      // A refused store leaves its error pending and the loop goes on, as each store is checked.
      for (uint64_t j = 0; j < 3; ++j) StoreNumber(out, i + j, q[j]);
    }
  }
}

bool PointMatrixAt(VM& vm, Geom3D::Mat4& m, double k, const Value* argv) {
  auto* pos = GeomArg<Vector3DInstance>(vm, argv[0]);
  if (!pos) return false;
  const Vector3DInstance* at = AsVector3D(argv[1]);
  const Vector3DInstance* up = AsVector3D(argv[2]);
  const double target[3] = {pos->x, pos->y, pos->z};
  const double a[3] = {at ? at->x : 0, at ? at->y : 0, at ? at->z : -1};
  const double u[3] = {up ? up->x : 0, up ? up->y : -1, up ? up->z : 0};
  return Geom3D::PointAt(m, k, target, a, u);
}

}  // namespace Calyxa::Orl::AS3
