// flash.geom.Matrix: a, b, c, d, tx and ty are slots; a point (x, y) maps to
// (a x + c y + tx, b x + d y + ty).

#include "uikit/orl/as3/classes/geom/geom_support.h"
#include "uikit/orl/as3/classes/geom/script_units.h"

#include <cmath>

namespace Calyxa::Orl::AS3 {

// The fields are set to identity before ConvertNumbers reads the arguments into a, b, c, d, tx and
// ty, in that order.
void MatrixInstance::AS3Constructor(unsigned argc, const Value* argv) {
  a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  ConvertNumbers(argv, argc, {&a, &b, &c, &d, &tx, &ty});
}

// Builds the double rows first and then narrows each of the eight elements to float, so the float
// and double forms share one layout.
void MatrixInstance::ToMatrix2x4(Render::Matrix2x4* out) const {
  double rows[2][4];
  ToMatrix2x4Double(rows);
  for (int r = 0; r < 2; ++r) {
    for (int k = 0; k < 4; ++k) out->M[r][k] = NarrowToFloat(rows[r][k]);
  }
}

// Row 0 is (a, c, 0, tx) and row 1 is (b, d, 0, ty). The third column is zero, so a z input adds
// nothing, and the last column carries the translation. Example: a=2, c=0, tx=5 gives row 0 = (2,
// 0, 0, 5).
void MatrixInstance::ToMatrix2x4Double(double out[2][4]) const {
  out[0][0] = a, out[0][1] = c, out[0][2] = 0, out[0][3] = tx;
  out[1][0] = b, out[1][1] = d, out[1][2] = 0, out[1][3] = ty;
}

namespace MatrixNatives {

// Rows R0 = (a, c, tx), R1 = (b, d, ty) become R0 cos - R1 sin and R1 cos + R0 sin.
void Rotate(MatrixInstance& m, double angle) {
  // The rotation is applied after the current transform, translation included. Example: from
  // identity with angle pi/2, cs is about 0 and sn is 1, so a becomes about 0, b becomes 1, c
  // becomes -1 and d about 0, and the point (1, 0) then maps to (0, 1).
  const double cs = std::cos(angle);
  const double sn = std::sin(angle);
  const double a = m.a * cs - m.b * sn, b = m.b * cs + m.a * sn;
  const double c = m.c * cs - m.d * sn, d = m.d * cs + m.c * sn;
  const double tx = m.tx * cs - m.ty * sn, ty = m.ty * cs + m.tx * sn;
  // All six results are computed into locals before any field is written, because each new value
  // reads two old ones.
  m.a = a, m.b = b, m.c = c, m.d = d, m.tx = tx, m.ty = ty;
}

// Declares self as the matrix behind thisValue and returns from the native when thisValue is not
// one; it is undefined again after the natives.
#define GEOM_THIS_OR_RETURN \
  auto* self = GeomThis<MatrixInstance>(vm, thisValue); \
  if (!self) return

void Clone(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  GEOM_THIS_OR_RETURN;
  // MakeMatrix fills result from the six values; this matrix is not changed.
  MakeMatrix(vm, result, self->a, self->b, self->c, self->d, self->tx, self->ty);
}

void Concat(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value* argv) {
  GEOM_THIS_OR_RETURN;
  // When argv[0] is not a Matrix the call returns and this matrix keeps its values.
  auto* m = GeomArg<MatrixInstance>(vm, argv[0]);
  if (!m) return;
  // All from the old values: m may be this very matrix.
  const MatrixInstance& s = *self;
  // The result applies this matrix first and m second. Example: this a pure translation with tx=5
  // and m a scale with a=2 gives a=2 and tx=10.
  const double a = s.a * m->a + s.b * m->c, b = s.a * m->b + s.b * m->d;
  const double c = s.c * m->a + s.d * m->c, d = s.c * m->b + s.d * m->d;
  const double tx = s.tx * m->a + s.ty * m->c + m->tx, ty = s.tx * m->b + s.ty * m->d + m->ty;
  self->a = a, self->b = b, self->c = c, self->d = d, self->tx = tx, self->ty = ty;
}

// Starts from the current values, not from identity.
void CreateBox(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value* argv) {
  // Example from identity: sx=2, sy=3, rotation 0 and offsets 5 and 7 give a=2, d=3, tx=5 and
  // ty=7. Any tx and ty already present are multiplied by the scale before the offsets are added.
  GEOM_THIS_OR_RETURN;
  const double sx = argv[0].AsNumber(), sy = argv[1].AsNumber();
  Rotate(*self, argv[2].AsNumber());
  self->a *= sx, self->c *= sx;
  self->b *= sy, self->d *= sy;
  self->tx = self->tx * sx + argv[3].AsNumber();
  self->ty = self->ty * sy + argv[4].AsNumber();
}

// From identity, partly in single precision; 1/1638.4 is 0.0006103515625 exactly.
void CreateGradientBox(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value* argv) {
  // Width, height, rotation and offsets are narrowed to float, and the scale and half-size terms
  // are computed in float. Example: width 100, height 50, rotation 0 and offsets 0 give
  // a=0.06103515625, d=0.030517578125, tx=50 and ty=25, since the offsets gain half the width and
  // height.
  GEOM_THIS_OR_RETURN;
  const float w = NarrowToFloat(argv[0].AsNumber());
  const float h = NarrowToFloat(argv[1].AsNumber());
  // The reset makes the result independent of the matrix's earlier values, unlike createBox.
  self->a = 1, self->b = 0, self->c = 0, self->d = 1, self->tx = 0, self->ty = 0;
  Rotate(*self, double(NarrowToFloat(argv[2].AsNumber())));
  const float sx = w * 0.0006103515625f;
  const float sy = h * 0.0006103515625f;
  self->a = self->a * sx, self->c = self->c * sx;
  self->b = self->b * sy, self->d = self->d * sy;
  self->tx = self->tx * sx + double(w * 0.5f + NarrowToFloat(argv[3].AsNumber()));
  self->ty = self->ty * sy + double(h * 0.5f + NarrowToFloat(argv[4].AsNumber()));
}

void TransformPoint(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value* argv) {
  GEOM_THIS_OR_RETURN;
  // Nothing is set when argv[0] is not a Point; otherwise result gets the full mapping. Example:
  // identity with tx=5 maps (1, 2) to (6, 2).
  if (auto* p = GeomArg<PointInstance>(vm, argv[0])) {
    MakePoint(vm, result, p->x * self->a + p->y * self->c + self->tx, p->x * self->b + p->y * self->d + self->ty);
  }
}

void DeltaTransformPoint(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value* argv) {
  GEOM_THIS_OR_RETURN;
  // The mapping drops tx and ty, so only the linear part acts. Example: identity with tx=5 leaves
  // (1, 2) at (1, 2).
  if (auto* p = GeomArg<PointInstance>(vm, argv[0])) {
    MakePoint(vm, result, p->x * self->a + p->y * self->c, p->x * self->b + p->y * self->d);
  }
}

void Identity(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value*) {
  GEOM_THIS_OR_RETURN;
  self->a = 1, self->b = 0, self->c = 0, self->d = 1, self->tx = 0, self->ty = 0;
}

// A singular matrix is no error: identity with the translation negated. A NaN determinant
// takes the general path.
void Invert(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value*) {
  // Example: a=2, d=4, b=c=0, tx=6 and ty=8 give det=8, a=0.5, d=0.25, tx=-3 and ty=-2, which maps
  // (6, 8) back to (0, 0).
  GEOM_THIS_OR_RETURN;
  MatrixInstance& m = *self;
  const double det = m.d * m.a - m.c * m.b;
  if (det == 0) {
    m.a = 1, m.b = 0, m.c = 0, m.d = 1, m.tx = -m.tx, m.ty = -m.ty;
    return;
  }
  const double i = 1 / det;
  const double a = m.d * i, d = m.a * i, c = -(m.c * i), b = -(m.b * i);
  // The new translation uses the already inverted a, b, c and d, not the old ones.
  const double tx = -(m.tx * a + m.ty * c), ty = -(m.ty * d + m.tx * b);
  m.a = a, m.b = b, m.c = c, m.d = d, m.tx = tx, m.ty = ty;
}

void RotateNative(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value* argv) {
  GEOM_THIS_OR_RETURN;
  // Thin native over the shared Rotate helper, which createBox and createGradientBox also call.
  Rotate(*self, argv[0].AsNumber());
}

void Scale(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value* argv) {
  GEOM_THIS_OR_RETURN;
  // Scaling acts after the current transform, so tx and ty are scaled as well. Example: tx=5
  // followed by scale(2, 3) gives tx=10.
  const double sx = argv[0].AsNumber(), sy = argv[1].AsNumber();
  self->a *= sx, self->c *= sx, self->tx *= sx;
  self->b *= sy, self->d *= sy, self->ty *= sy;
}

void Translate(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value* argv) {
  GEOM_THIS_OR_RETURN;
  // The offsets are simply added, a translation after the current transform, so a, b, c and d stay
  // as they are.
  self->tx = self->tx + argv[0].AsNumber();
  self->ty = self->ty + argv[1].AsNumber();
}

void ToText(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  GEOM_THIS_OR_RETURN;
  // The six labelled values are written in the order a, b, c, d, tx, ty.
  GeomText(vm, result,
           {{"a=", self->a}, {"b=", self->b}, {"c=", self->c}, {"d=", self->d}, {"tx=", self->tx}, {"ty=", self->ty}});
}

#undef GEOM_THIS_OR_RETURN

// Each type list puts the result type first, with nullptr where the native returns nothing, and
// then the argument types. kVoidOfNumbers has five numbers, so rotate, scale, createBox and
// createGradientBox can all share it.
const ClassTypeRecord* const kMatrixResult[1] = {&kMatrixType};
const ClassTypeRecord* const kVoidOfMatrix[2] = {nullptr, &kMatrixType};
const ClassTypeRecord* const kPointOfPoint[2] = {&kPointType, &kPointType};
const ClassTypeRecord* const kVoidOfNumbers[6] = {nullptr, &kNumberType, &kNumberType, &kNumberType, &kNumberType, &kNumberType};
const ClassTypeRecord* const kStringResult[1] = {&kStringType};
// The rotation and the two offsets of the boxes default to 0.
const DefaultValueRef kBoxDefaults[3] = {{DefaultValueRef::Kind_Number, 0}, {DefaultValueRef::Kind_Number, 0}, {DefaultValueRef::Kind_Number, 0}};

const MethodThunkEntry kMatrixMethods[] = {
    {&Clone, kMatrixResult, "clone", nullptr, GeomMethod(0, 0), nullptr},
    {&Concat, kVoidOfMatrix, "concat", nullptr, GeomMethod(1, 1), nullptr},
    {&CreateBox, kVoidOfNumbers, "createBox", nullptr, GeomMethod(2, 5, 3), kBoxDefaults},
    {&CreateGradientBox, kVoidOfNumbers, "createGradientBox", nullptr, GeomMethod(2, 5, 3), kBoxDefaults},
    {&DeltaTransformPoint, kPointOfPoint, "deltaTransformPoint", nullptr, GeomMethod(1, 1), nullptr},
    {&Identity, kUntypedArgs, "identity", nullptr, GeomMethod(0, 0), nullptr},
    {&Invert, kUntypedArgs, "invert", nullptr, GeomMethod(0, 0), nullptr},
    {&RotateNative, kVoidOfNumbers, "rotate", nullptr, GeomMethod(1, 1), nullptr},
    {&Scale, kVoidOfNumbers, "scale", nullptr, GeomMethod(2, 2), nullptr},
    {&ToText, kStringResult, "toString", nullptr, GeomMethod(0, 0), nullptr},
    {&TransformPoint, kPointOfPoint, "transformPoint", nullptr, GeomMethod(1, 1), nullptr},
    {&Translate, kVoidOfNumbers, "translate", nullptr, GeomMethod(2, 2), nullptr},
};

// Slots 0 to 5 follow the order a, b, c, d, tx, ty, the same order the constructor fills.
const MemberSlotEntry kMatrixMembers[] = {
    {"a", nullptr, GeomNumberSlot(0)},  {"b", nullptr, GeomNumberSlot(1)},  {"c", nullptr, GeomNumberSlot(2)},
    {"d", nullptr, GeomNumberSlot(3)},  {"tx", nullptr, GeomNumberSlot(4)}, {"ty", nullptr, GeomNumberSlot(5)},
};

// Builds the script class from kMatrixClassInfo, with native instance traits for MatrixInstance.
GcPtr<ClassTraits>& MatrixFactory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<ObjectClassTraits, NativeInstanceTraits<MatrixInstance>>(out, vm, kMatrixClassInfo, 0);
}

}  // namespace MatrixNatives

// The method and member counts come from std::size of the tables, so the record follows any added
// entry. The zero third field means Matrix has no class methods, whereas Point keeps its
// class-method count there.
const ClassTypeRecord kMatrixType = {ClassTypeRecord::Flag_Present,
                                     sizeof(MatrixInstance),
                                     0,
                                     0,
                                     uint16_t(std::size(MatrixNatives::kMatrixMethods)),
                                     uint16_t(std::size(MatrixNatives::kMatrixMembers)),
                                     "Matrix",
                                     "flash.geom",
                                     &kObjectType,
                                     kNoInterfaces};
// Ties the type record and factory to the instance methods and member slots, with no class-method
// table.
const ClassInfoRecord kMatrixClassInfo = {&kMatrixType, &MatrixNatives::MatrixFactory, nullptr, nullptr, MatrixNatives::kMatrixMethods, MatrixNatives::kMatrixMembers};

}  // namespace Calyxa::Orl::AS3
