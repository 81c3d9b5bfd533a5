#pragma once
// What the 3D natives share: Vector.<Number> arguments and results, the element stores of their
// results (which go on past a refused store, leaving its error pending), rawData's transposed
// order, and the turn of a matrix towards a point as Matrix3D.pointAt and Utils3D.pointTowards
// take their arguments.

#include "uikit/orl/as3/classes/geom/matrix3d_math.h"
#include "uikit/orl/as3/classes/vec/vector_base.h"

namespace Calyxa::Orl::AS3 {

// rawData index i holds stored element Transposed(i).
constexpr int Transposed(int i) { return 4 * (i % 4) + i / 4; }

// The Vector.<Number> a value holds, or null.
NumberVector* AsNumberVector(const Value& value);
// A Vector.<Number> argument, or null with TypeError 1009 (null) or 1034 (another class) pending.
NumberVector* NumberVectorArg(VM& vm, const Value& argument);
// Any vector argument, or null with TypeError 1009 or 1034 pending.
VectorBase* VectorArg(VM& vm, const Value& argument);
// A new empty Vector.<Number> in `out`; null with an exception pending.
NumberVector* MakeNumberVector(VM& vm, Value& out);

// The first 16 elements in rawData order into m (elements the vector lacks are the identity's);
// with `pixels` the translation is then taken to twips.
void ReadRawData(const NumberVector& v, Geom3D::Mat4& m, bool pixels);
// Stores one number at `index` with the vector's own checks (RangeError 1125 past the end of a
// fixed vector or beyond the next free index); false, with the error pending, when refused.
bool StoreNumber(VectorBase& v, uint64_t index, double number);

// Numbers stored from index `first` on, one by one with StoreNumber's checks (a refused store
// leaves its error pending and the rest go on); a Vector.<Number> that can take them all without
// error gets them directly.
void StoreNumbers(VectorBase& v, uint64_t first, const double* numbers, size_t count);

// Room for `count` numbers from index 0 of a Vector.<Number> that takes them all without error
// (grown when it may grow), or null (another vector kind, or a fixed one too short).
double* DirectNumbers(VectorBase& v, uint64_t count);

// transformVectors: each triple of `in` through m into the same indices of `out` (which may be
// `in`); a triple cut short keeps the components of the one before (NaN for the first).
void TransformNumberVector(const Geom3D::Mat4& m, const NumberVector& in, VectorBase& out);

// pointAt's arguments (pos, at, up) applied to m with the unit factor k: pos null is TypeError
// 1009; at defaults to (0, 0, −1), up to (0, −1, 0). True when m changed.
bool PointMatrixAt(VM& vm, Geom3D::Mat4& m, double k, const Value* argv);

}  // namespace Calyxa::Orl::AS3
