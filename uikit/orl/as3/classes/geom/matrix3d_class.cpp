// flash.geom.Matrix3D: the stored matrix, its script-visible forms (rawData and position, whose
// translation is in pixels while the stored one is in twips) and the arithmetic members. A
// matrix a Transform handed out writes each change back to its display object.

#include "uikit/orl/as3/classes/geom/geom3d_classes.h"
#include "uikit/orl/as3/classes/geom/geom3d_support.h"
#include "uikit/orl/as3/classes/geom/geom_support.h"
#include "uikit/orl/as3/classes/geom/script_units.h"
#include "uikit/orl/as3/vm/instance_traits.h"

#include <iterator>

namespace Calyxa::Orl::AS3 {

using Geom3D::Mat4;

// Sixteen arguments are copied in order into m.m, storage order, with any that fail to convert
// stored as 0. MakeMatrix3D relies on this path to rebuild a matrix element for element. One
// argument is read only when it is a Number vector, through ReadRawData. Any other count, or a
// non-vector single argument, leaves m as it was before the constructor ran.
void Matrix3DInstance::AS3Constructor(unsigned argc, const Value* argv) {
  if (argc == 16) {
    for (unsigned i = 0; i < 16; ++i) {
      double number = 0;
      m.m[i] = argv[i].ToNumber(number) ? number : 0;
    }
    return;
  }
  if (argc == 1) {
    if (NumberVector* v = AsNumberVector(argv[0])) ReadRawData(*v, m, false);
  }
}

// Does nothing when the owner reference yields no object. Otherwise the first three rows are
// narrowed to float and handed over, and the projective row m[12..15] is not passed on.
void Matrix3DInstance::NotifyOwner() const {
  DisplayObject* object = owner.Get();
  if (!object) return;
  Render::Matrix3x4 rows;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 4; ++c) rows.M[r][c] = NarrowToFloat(m.m[4 * r + c]);
  }
  SetDisplayMatrix3D(object, rows);
}

// Element i goes to row i / 4, column i % 4, so m.m[7] becomes M[1][3]. NarrowToFloat turns
// out-of-range values into ±infinity.
void Matrix3DInstance::ToMatrix4x4(Render::Matrix4x4* out) const {
  for (int i = 0; i < 16; ++i) out->M[i / 4][i % 4] = NarrowToFloat(m.m[i]);
}

// Yields null for non-objects, null objects and other classes, and raises nothing, unlike GeomArg.
Matrix3DInstance* AsMatrix3D(const Value& value) {
  return value.IsObject() && value.GetObject() ? dynamic_cast<Matrix3DInstance*>(value.GetObject()) : nullptr;
}

// Passes all sixteen elements in storage order, so the constructor takes its 16-argument path.
// Returns false with an exception pending when construction fails.
bool MakeMatrix3D(VM& vm, Value& out, const Mat4& m) {
  const double* e = m.m;
  return ConstructGeom(vm, MovieVM::Cache_Matrix3D, kMatrix3DType, out,
                       {e[0], e[1], e[2], e[3], e[4], e[5], e[6], e[7], e[8], e[9], e[10], e[11], e[12], e[13], e[14], e[15]});
}

namespace Matrix3DNatives {

using M3 = Matrix3DInstance;

// Declares `self` and returns from the enclosing native when GeomThis left TypeError 1034 pending.
#define M3_THIS_OR_RETURN \
  auto* self = GeomThis<M3>(vm, thisValue); \
  if (!self) return

// Every native that changes the matrix commits through here, so an owning display object sees each
// change.
void Changed(M3& self, const Mat4& m) {
  self.m = m;
  self.NotifyOwner();
}

void Determinant(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  M3_THIS_OR_RETURN;
  result.SetNumber(Geom3D::Determinant(self->m));
}

void PositionGetter(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  M3_THIS_OR_RETURN;
  // Stored translation is in twips: × 0.05 turns 200 twips into 10 pixels. The new vector's w is
  // 0.
  MakeVector3D(vm, result, self->m.m[3] * 0.05, self->m.m[7] * 0.05, self->m.m[11] * 0.05, 0);
}

void PositionSetter(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value* argv) {
  M3_THIS_OR_RETURN;
  // A null argument leaves TypeError 1009 pending and the matrix unchanged.
  auto* v = GeomArg<Vector3DInstance>(vm, argv[0]);
  if (!v) return;
  Mat4 m = self->m;
  // Pixels to twips: 10 becomes 200.
  m.m[3] = v->x * 20, m.m[7] = v->y * 20, m.m[11] = v->z * 20;
  Changed(*self, m);
}

void RawDataGetter(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  M3_THIS_OR_RETURN;
  // The vector is built in a separate value and swapped into the result only after all sixteen
  // stores succeed. A failed store leaves the result untouched, with its exception pending.
  Value made;
  NumberVector* v = MakeNumberVector(vm, made);
  if (!v) return;
  Mat4 m = self->m;
  // A copy is converted, so the stored translation stays in twips.
  m.m[3] *= 0.05, m.m[7] *= 0.05, m.m[11] *= 0.05;
  for (int i = 0; i < 16; ++i) {
    // Vector element i takes the matrix element at the index Transposed(i) gives.
    if (!StoreNumber(*v, uint64_t(i), m.m[Transposed(i)])) return;
  }
  result.Swap(made);
}

void RawDataSetter(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value* argv) {
  M3_THIS_OR_RETURN;
  NumberVector* v = NumberVectorArg(vm, argv[0]);
  if (!v) return;
  Mat4 m;
  // The whole matrix is replaced from the vector before the commit.
  ReadRawData(*v, m, true);
  Changed(*self, m);
}

void Append(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value* argv) {
  M3_THIS_OR_RETURN;
  // TransformPoint multiplies the matrix by a column vector, so Product(a, self) applies self
  // first and then a. Prepend reverses the order, applying a first.
  if (auto* a = GeomArg<M3>(vm, argv[0])) Changed(*self, Geom3D::Product(a->m, self->m));
}

void Prepend(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value* argv) {
  M3_THIS_OR_RETURN;
  if (auto* a = GeomArg<M3>(vm, argv[0])) Changed(*self, Geom3D::Product(self->m, a->m));
}

// T(−p) × Rot(degrees, axis) × T(p): a turn about the point −p. An absent axis is zero.
Mat4 RotationOf(const Value* argv) {
  const double degrees = argv[0].AsNumber();
  const Vector3DInstance* axis = AsVector3D(argv[1]);
  const Vector3DInstance* p = AsVector3D(argv[2]);
  const double px = p ? p->x : 0, py = p ? p->y : 0, pz = p ? p->z : 0;
  const Mat4 rot = Geom3D::Rotation(degrees * Geom3D::kPi / 180, axis ? axis->x : 0, axis ? axis->y : 0, axis ? axis->z : 0);
  return Geom3D::Product(Geom3D::Translation(-px, -py, -pz), Geom3D::Product(rot, Geom3D::Translation(px, py, pz)));
}

void AppendRotation(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value* argv) {
  M3_THIS_OR_RETURN;
  // The turn is applied after the current transform. PrependRotation applies it before.
  Changed(*self, Geom3D::Product(RotationOf(argv), self->m));
}

void PrependRotation(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value* argv) {
  M3_THIS_OR_RETURN;
  Changed(*self, Geom3D::Product(self->m, RotationOf(argv)));
}

void AppendScale(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value* argv) {
  M3_THIS_OR_RETURN;
  // Arguments are converted with AsNumber, one factor per axis, applied after the current
  // transform.
  Changed(*self, Geom3D::Product(Geom3D::Scaling(argv[0].AsNumber(), argv[1].AsNumber(), argv[2].AsNumber()), self->m));
}

void PrependScale(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value* argv) {
  M3_THIS_OR_RETURN;
  Changed(*self, Geom3D::Product(self->m, Geom3D::Scaling(argv[0].AsNumber(), argv[1].AsNumber(), argv[2].AsNumber())));
}

// A display object's own matrix takes pixels here, its translation being in twips.
void AppendTranslation(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value* argv) {
  M3_THIS_OR_RETURN;
  // The three offsets are multiplied by OwnerScale() before the translation is built.
  // PrependTranslation uses its arguments as given.
  const double k = self->OwnerScale();
  const Mat4 t = Geom3D::Translation(k * argv[0].AsNumber(), k * argv[1].AsNumber(), k * argv[2].AsNumber());
  Changed(*self, Geom3D::Product(t, self->m));
}

void PrependTranslation(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value* argv) {
  M3_THIS_OR_RETURN;
  Changed(*self, Geom3D::Product(self->m, Geom3D::Translation(argv[0].AsNumber(), argv[1].AsNumber(), argv[2].AsNumber())));
}

void Clone(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  M3_THIS_OR_RETURN;
  // A new matrix with the same sixteen elements, made through the cached class.
  MakeMatrix3D(vm, result, self->m);
}

void DecomposeOrRecompose(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value*) {
  M3_THIS_OR_RETURN;
  // Shared by decompose and recompose: both leave Error 1001 pending and change nothing.
  vm.ThrowError(VM::Error(vm, 1001));
}

// Only x, y and z of the argument are read. `translate` decides whether column 3 is added, so
// deltaTransformVector ignores translation. The result is allocated without its constructor, so
// its w is 0.
void TransformVectorImpl(VM& vm, const Value& thisValue, Value& result, const Value& arg, bool translate) {
  M3_THIS_OR_RETURN;
  auto* v = GeomArg<Vector3DInstance>(vm, arg);
  if (!v) return;
  const double in[3] = {v->x, v->y, v->z};
  double out[3];
  Geom3D::TransformPoint(self->m, in, out, translate);
  AllocVector3D(vm, result, out[0], out[1], out[2]);
}

void TransformVector(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value* argv) {
  TransformVectorImpl(vm, thisValue, result, argv[0], true);
}

void DeltaTransformVector(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value* argv) {
  TransformVectorImpl(vm, thisValue, result, argv[0], false);
}

void IdentityNative(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value*) {
  M3_THIS_OR_RETURN;
  Changed(*self, Geom3D::Identity());
}

// An instance member that works on its arguments only: the result is a new unowned matrix,
// the identity when the two cannot be blended.
void Interpolate(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned, Value* argv) {
  // thisValue is never read. b is looked up only when a was found, so at most one TypeError is
  // left pending.
  auto* a = GeomArg<M3>(vm, argv[0]);
  auto* b = a ? GeomArg<M3>(vm, argv[1]) : nullptr;
  if (!b) return;
  // Blend leaves `blended` untouched when it fails, so a failed blend yields the identity. Blend
  // also clamps the third argument to [0, 1].
  Mat4 blended = Geom3D::Identity();
  Geom3D::Blend(Mat4(a->m), Mat4(b->m), argv[2].AsNumber(), &blended);
  MakeMatrix3D(vm, result, blended);
}

void InterpolateTo(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value* argv) {
  M3_THIS_OR_RETURN;
  auto* b = GeomArg<M3>(vm, argv[0]);
  if (!b) return;
  Mat4 blended = self->m;
  // When the blend fails, self keeps its matrix and its owner is not notified.
  if (Geom3D::Blend(Mat4(self->m), Mat4(b->m), argv[1].AsNumber(), &blended)) Changed(*self, blended);
}

void Invert(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  M3_THIS_OR_RETURN;
  Mat4 m = self->m;
  // Geom3D::Invert never fails: a zero determinant makes it store the negated translation alone.
  // So the result is true whatever the determinant.
  Geom3D::Invert(m);
  Changed(*self, m);
  result.SetBool(true);
}

void PointAt(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value* argv) {
  M3_THIS_OR_RETURN;
  Mat4 m = self->m;
  // Commits, and notifies the owner, only when PointMatrixAt reports success.
  if (PointMatrixAt(vm, m, self->OwnerScale(), argv)) Changed(*self, m);
}

void TransformVectors(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value* argv) {
  M3_THIS_OR_RETURN;
  NumberVector* in = NumberVectorArg(vm, argv[0]);
  // The output vector is looked up only after the input was found, so a bad first argument leaves
  // a single error pending.
  VectorBase* out = in ? VectorArg(vm, argv[1]) : nullptr;
  if (!out) return;
  TransformNumberVector(self->m, *in, *out);
}

void Transpose(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value*) {
  M3_THIS_OR_RETURN;
  Changed(*self, Geom3D::Transposed(self->m));
}

#undef M3_THIS_OR_RETURN

// By the pattern of these tables, entry 0 is the result type and the rest are argument types, with
// nullptr for void or untyped. Interpolate's table reads as a Matrix3D result from Matrix3D,
// Matrix3D and Number.
const ClassTypeRecord* const kNumberResult[1] = {&kNumberType};
const ClassTypeRecord* const kBooleanResult[1] = {&kBooleanType};
const ClassTypeRecord* const kVectorResult[1] = {&kVector3DType};
const ClassTypeRecord* const kVectorOfVector[2] = {&kVector3DType, &kVector3DType};
const ClassTypeRecord* const kVoidOfVector[2] = {nullptr, &kVector3DType};
const ClassTypeRecord* const kVoidOfMatrix[2] = {nullptr, &kMatrix3DType};
const ClassTypeRecord* const kMatrixResult[1] = {&kMatrix3DType};
const ClassTypeRecord* const kRotationArgs[4] = {nullptr, &kNumberType, &kVector3DType, &kVector3DType};
const ClassTypeRecord* const kThreeNumbers[4] = {nullptr, &kNumberType, &kNumberType, &kNumberType};
const ClassTypeRecord* const kInterpolateArgs[4] = {&kMatrix3DType, &kMatrix3DType, &kMatrix3DType, &kNumberType};
const ClassTypeRecord* const kInterpolateToArgs[3] = {nullptr, &kMatrix3DType, &kNumberType};
const ClassTypeRecord* const kRecomposeArgs[3] = {&kBooleanType, nullptr, nullptr};
const ClassTypeRecord* const kPointAtArgs[4] = {nullptr, &kVector3DType, &kVector3DType, &kVector3DType};

// Getter and setter pairs share a script name. decompose and recompose share one native.
// GeomMethod(2, 3) makes the pivot of the rotation members optional, and pointAt accepts 1 to 3
// arguments.
const MethodThunkEntry kMethods[] = {
    {&Determinant, kNumberResult, "determinant", nullptr, GeomGetter(), nullptr},
    {&PositionGetter, kVectorResult, "position", nullptr, GeomGetter(), nullptr},
    {&PositionSetter, kVoidOfVector, "position", nullptr, GeomSetter(), nullptr},
    {&RawDataGetter, kUntypedArgs, "rawData", nullptr, GeomGetter(), nullptr},
    {&RawDataSetter, kUntypedArgs, "rawData", nullptr, GeomSetter(), nullptr},
    {&Append, kVoidOfMatrix, "append", nullptr, GeomMethod(1, 1), nullptr},
    {&AppendRotation, kRotationArgs, "appendRotation", nullptr, GeomMethod(2, 3), nullptr},
    {&AppendScale, kThreeNumbers, "appendScale", nullptr, GeomMethod(3, 3), nullptr},
    {&AppendTranslation, kThreeNumbers, "appendTranslation", nullptr, GeomMethod(3, 3), nullptr},
    {&Clone, kMatrixResult, "clone", nullptr, GeomMethod(0, 0), nullptr},
    {&DecomposeOrRecompose, kUntypedArgs, "decompose", nullptr, GeomMethod(0, 1), nullptr},
    {&DeltaTransformVector, kVectorOfVector, "deltaTransformVector", nullptr, GeomMethod(1, 1), nullptr},
    {&IdentityNative, kUntypedArgs, "identity", nullptr, GeomMethod(0, 0), nullptr},
    {&Interpolate, kInterpolateArgs, "interpolate", nullptr, GeomMethod(3, 3), nullptr},
    {&InterpolateTo, kInterpolateToArgs, "interpolateTo", nullptr, GeomMethod(2, 2), nullptr},
    {&Invert, kBooleanResult, "invert", nullptr, GeomMethod(0, 0), nullptr},
    {&PointAt, kPointAtArgs, "pointAt", nullptr, GeomMethod(1, 3), nullptr},
    {&Prepend, kVoidOfMatrix, "prepend", nullptr, GeomMethod(1, 1), nullptr},
    {&PrependRotation, kRotationArgs, "prependRotation", nullptr, GeomMethod(2, 3), nullptr},
    {&PrependScale, kThreeNumbers, "prependScale", nullptr, GeomMethod(3, 3), nullptr},
    {&PrependTranslation, kThreeNumbers, "prependTranslation", nullptr, GeomMethod(3, 3), nullptr},
    {&DecomposeOrRecompose, kRecomposeArgs, "recompose", nullptr, GeomMethod(1, 2), nullptr},
    {&TransformVector, kVectorOfVector, "transformVector", nullptr, GeomMethod(1, 1), nullptr},
    {&TransformVectors, kUntypedArgs, "transformVectors", nullptr, GeomMethod(2, 2), nullptr},
    {&Transpose, kUntypedArgs, "transpose", nullptr, GeomMethod(0, 0), nullptr},
};

// Builds the class from kMatrix3DClassInfo, with NativeInstanceTraits sized for Matrix3DInstance.
GcPtr<ClassTraits>& Factory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<ObjectClassTraits, NativeInstanceTraits<Matrix3DInstance>>(out, vm, kMatrix3DClassInfo, 0);
}

}  // namespace Matrix3DNatives

const ClassTypeRecord kMatrix3DType = {ClassTypeRecord::Flag_Present,
                                       sizeof(Matrix3DInstance),
                                       0,
                                       0,
                                       uint16_t(std::size(Matrix3DNatives::kMethods)),
                                       0,
                                       "Matrix3D",
                                       "flash.geom",
                                       &kObjectType,
                                       kNoInterfaces};
const ClassInfoRecord kMatrix3DClassInfo = {&kMatrix3DType, &Matrix3DNatives::Factory, nullptr, nullptr, Matrix3DNatives::kMethods,
                                            nullptr};

}  // namespace Calyxa::Orl::AS3
