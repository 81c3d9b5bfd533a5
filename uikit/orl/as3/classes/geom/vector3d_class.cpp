// flash.geom.Vector3D: components through accessors, w never set by arithmetic, and three shared
// axis vectors kept by the class object.

#include "uikit/orl/as3/classes/geom/geom_support.h"
#include "uikit/orl/as3/vm/instance_traits.h"

#include <cmath>

namespace Calyxa::Orl::AS3 {

// Hands the arguments to ConvertNumbers with x, y, z and w as targets in that order, so the first
// argument feeds x and the fourth feeds w; ConvertNumbers decides what happens to components that
// get no argument.
void Vector3DInstance::AS3Constructor(unsigned argc, const Value* argv) { ConvertNumbers(argv, argc, {&x, &y, &z, &w}); }

// Builds the three shared axis vectors through the class's own instance traits, so each is an
// ordinary Vector3D instance that AxisGetter can later hand to scripts.
Vector3DClass::Vector3DClass(ClassTraits* traits) : Class(traits) {
  InstanceTraits* instances = traits->GetInstanceTraits();
  for (unsigned i = 0; i < 3; ++i) {
    Value made;
    instances->MakeInstance(made);
    // If AsVector3D rejects a made value, that slot stays empty, and the checks below skip the
    // slot instead of writing through it.
    if (auto* axis = AsVector3D(made)) axes_[i].SetPtr(axis);
  }
  // Slot i gets component i set to 1, so slot 0 backs X_AXIS, slot 1 Y_AXIS and slot 2 Z_AXIS; the
  // other components keep whatever MakeInstance gave them.
  if (axes_[0]) axes_[0]->x = 1;
  if (axes_[1]) axes_[1]->y = 1;
  if (axes_[2]) axes_[2]->z = 1;
}

Vector3DClass::~Vector3DClass() {
  // Releases the class object's references to its three axis vectors.
  for (auto& axis : axes_) axis.Reset();
}

// The axes are held only through axes_, so they are reported here after the base class's children;
// without this the collector would not see them as held by the class object.
void Vector3DClass::VisitChildren(GcCollector* collector, GcVisitFn visit) {
  Class::VisitChildren(collector, visit);
  for (auto& axis : axes_) axis.Visit(collector, visit);
}

namespace Vector3DNatives {

using V3 = Vector3DInstance;

// Resolves this as a Vector3DInstance; when GeomThis gives null, the native returns at once and
// leaves result as it came.
#define GEOM_THIS_OR_RETURN \
  auto* self = GeomThis<V3>(vm, thisValue); \
  if (!self) return

// Euclidean length over x, y and z only, with w never entering it: (3, 4, 0) gives sqrt(9 + 16 +
// 0) = 5.
double Length(const V3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// One function per field through a pointer to member; the method table instantiates it for x, y, z
// and w, giving each property a getter and a setter of the same shape.
template <double V3::*Field>
void ComponentGetter(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  GEOM_THIS_OR_RETURN;
  result.SetNumber(self->*Field);
}
template <double V3::*Field>
void ComponentSetter(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value* argv) {
  GEOM_THIS_OR_RETURN;
  self->*Field = argv[0].AsNumber();
}
void LengthGetter(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  GEOM_THIS_OR_RETURN;
  result.SetNumber(Length(*self));
}
void LengthSquaredGetter(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  GEOM_THIS_OR_RETURN;
  // The same sum as Length without the square root, so (3, 4, 0) answers 25.
  result.SetNumber(self->x * self->x + self->y * self->y + self->z * self->z);
}
void Add(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value* argv) {
  GEOM_THIS_OR_RETURN;
  // Returns a new vector and changes neither operand. Only three components reach AllocVector3D,
  // so the result's w comes from that helper, not from either operand. A non-Vector3D argument
  // leaves result unset.
  if (auto* v = GeomArg<V3>(vm, argv[0])) AllocVector3D(vm, result, v->x + self->x, v->y + self->y, v->z + self->z);
}
void Subtract(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value* argv) {
  GEOM_THIS_OR_RETURN;
  // Computes this minus the argument: (5, 5, 5) minus (1, 2, 3) gives (4, 3, 2).
  if (auto* v = GeomArg<V3>(vm, argv[0])) AllocVector3D(vm, result, self->x - v->x, self->y - v->y, self->z - v->z);
}
void CrossProduct(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value* argv) {
  GEOM_THIS_OR_RETURN;
  if (auto* v = GeomArg<V3>(vm, argv[0])) {
    // Computes this cross the argument. For this = (1, 0, 0) and argument (0, 1, 0): x = 0·0 − 1·0
    // = 0, y = 0·0 − 1·0 = 0, z = 1·1 − 0·0 = 1, giving (0, 0, 1). Swapping the operands flips the
    // sign.
    AllocVector3D(vm, result, self->y * v->z - v->y * self->z, v->x * self->z - self->x * v->z, v->y * self->x - self->y * v->x);
  }
}
void Clone(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  GEOM_THIS_OR_RETURN;
  // Unlike the arithmetic methods, this also copies w, through MakeVector3D's four-value form.
  MakeVector3D(vm, result, self->x, self->y, self->z, self->w);
}
void IncrementBy(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value* argv) {
  GEOM_THIS_OR_RETURN;
  // Changes this in place and sets no result; w is left alone, and a non-Vector3D argument changes
  // nothing.
  if (auto* v = GeomArg<V3>(vm, argv[0])) self->x += v->x, self->y += v->y, self->z += v->z;
}
void DecrementBy(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value* argv) {
  GEOM_THIS_OR_RETURN;
  if (auto* v = GeomArg<V3>(vm, argv[0])) self->x -= v->x, self->y -= v->y, self->z -= v->z;
}
void DotProduct(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value* argv) {
  GEOM_THIS_OR_RETURN;
  // Leaves w out: (1, 2, 3)·(4, 5, 6) = 4 + 10 + 18 = 32.
  if (auto* v = GeomArg<V3>(vm, argv[0])) result.SetNumber(v->y * self->y + v->x * self->x + v->z * self->z);
}
void Equals(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value* argv) {
  GEOM_THIS_OR_RETURN;
  auto* v = GeomArg<V3>(vm, argv[0]);
  if (!v) return;
  // The flag comes from the second argument, and the table pairs this entry with kFalseDefault.
  // With the flag false, w is not compared at all. Comparison is exact ==, so 0 and −0 match and
  // NaN never does.
  const bool allFour = argv[1].ToBoolean();
  result.SetBool(self->x == v->x && self->y == v->y && self->z == v->z && (!allFour || self->w == v->w));
}
// Strictly within the tolerance; a NaN anywhere is never near.
void NearEquals(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value* argv) {
  GEOM_THIS_OR_RETURN;
  auto* v = GeomArg<V3>(vm, argv[0]);
  if (!v) return;
  // Because the test is strict, a tolerance of 0 or below answers false even for identical
  // vectors. With tolerance 0.1, x values 1.0 and 1.05 pass.
  const double tolerance = argv[1].AsNumber();
  const bool allFour = argv[2].ToBoolean();
  result.SetBool(std::fabs(self->x - v->x) < tolerance && std::fabs(self->y - v->y) < tolerance &&
                 std::fabs(self->z - v->z) < tolerance && (!allFour || std::fabs(self->w - v->w) < tolerance));
}
void Negate(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value*) {
  GEOM_THIS_OR_RETURN;
  self->x = -self->x, self->y = -self->y, self->z = -self->z;
}
// A zero vector becomes NaNs and answers 0.
void Normalize(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  GEOM_THIS_OR_RETURN;
  // The length is taken before dividing and is what the method returns: (3, 4, 0) becomes (0.6,
  // 0.8, 0) and answers 5. w is not scaled.
  const double length = Length(*self);
  self->x /= length, self->y /= length, self->z /= length;
  result.SetNumber(length);
}
void Project(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value*) {
  GEOM_THIS_OR_RETURN;
  // Divides x, y and z by w and leaves w itself unchanged: (4, 6, 8, 2) becomes (2, 3, 4, 2). With
  // w of 0, IEEE division gives infinities, or NaN for a zero component.
  self->x /= self->w, self->y /= self->w, self->z /= self->w;
}
void ScaleBy(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value* argv) {
  GEOM_THIS_OR_RETURN;
  // Scales in place and leaves w unchanged: scaling (1, 2, 3) by 2 gives (2, 4, 6).
  const double s = argv[0].AsNumber();
  self->x *= s, self->y *= s, self->z *= s;
}
void ToText(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  GEOM_THIS_OR_RETURN;
  // Only x, y and z appear in the text; w is never shown.
  GeomText(vm, result, {{"x=", self->x}, {"y=", self->y}, {"z=", self->z}});
}

#undef GEOM_THIS_OR_RETURN

// Registered among the class methods, so this is ignored and both vectors come from the arguments.
// The result is acos of the dot product over the product of the lengths, in radians: X_AXIS and
// Y_AXIS give acos(0) = π/2. A zero-length vector makes the quotient 0/0 and the result NaN.
void AngleBetween(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned, Value* argv) {
  auto* a = GeomArg<V3>(vm, argv[0]);
  // The second argument is looked up only when the first is a Vector3D; if either is not, result
  // is left untouched.
  auto* b = a ? GeomArg<V3>(vm, argv[1]) : nullptr;
  if (b) result.SetNumber(std::acos((b->x * a->x + b->y * a->y + b->z * a->z) / (Length(*b) * Length(*a))));
}
void Distance(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned, Value* argv) {
  auto* a = GeomArg<V3>(vm, argv[0]);
  auto* b = a ? GeomArg<V3>(vm, argv[1]) : nullptr;
  if (!b) return;
  const double dx = a->x - b->x, dy = a->y - b->y, dz = a->z - b->z;
  // Ignores w: the distance from (0, 0, 0) to (1, 2, 2) is sqrt(1 + 4 + 4) = 3.
  result.SetNumber(std::sqrt(dx * dx + dy * dy + dz * dz));
}
template <unsigned Which>
void AxisGetter(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  // These getters run with the class object as this; anything that is not a Vector3DClass raises a
  // TypeError and leaves result unset.
  auto* owner = thisValue.IsObject() ? dynamic_cast<Vector3DClass*>(thisValue.GetObject()) : nullptr;
  if (!owner) {
    vm.ThrowTypeError(VM::Error(vm, 1034));
    return;
  }
  // Hands out the very instance held in axes_, not a copy, so a script that writes to X_AXIS's
  // fields changes what every later read of X_AXIS sees.
  result.AssignObject(owner->GetAxis(Which));
}

// Each signature array puts the result type first and the argument types after it. nullptr in the
// first slot marks no declared result, as in kVoidOfVector for incrementBy and decrementBy.
const ClassTypeRecord* const kNumberResult[1] = {&kNumberType};
const ClassTypeRecord* const kNumberArg[2] = {nullptr, &kNumberType};
const ClassTypeRecord* const kVectorResult[1] = {&kVector3DType};
const ClassTypeRecord* const kVectorOfVector[2] = {&kVector3DType, &kVector3DType};
const ClassTypeRecord* const kVoidOfVector[2] = {nullptr, &kVector3DType};
const ClassTypeRecord* const kNumberOfVector[2] = {&kNumberType, &kVector3DType};
const ClassTypeRecord* const kEqualsArgs[3] = {&kBooleanType, &kVector3DType, &kBooleanType};
const ClassTypeRecord* const kNearEqualsArgs[4] = {&kBooleanType, &kVector3DType, &kNumberType, &kBooleanType};
const ClassTypeRecord* const kNumberOfVectors[3] = {&kNumberType, &kVector3DType, &kVector3DType};
const ClassTypeRecord* const kStringResult[1] = {&kStringType};
// Default for the trailing Boolean of equals and nearEquals.
const DefaultValueRef kFalseDefault[1] = {{DefaultValueRef::Kind_False, 0}};

// Entries that share a name are the getter and setter of one property. The array's length feeds
// kVector3DType's instance method count through std::size, so adding an entry here updates that
// count.
const MethodThunkEntry kVector3DMethods[] = {
    {&ComponentGetter<&V3::x>, kNumberResult, "x", nullptr, GeomGetter(), nullptr},
    {&ComponentSetter<&V3::x>, kNumberArg, "x", nullptr, GeomSetter(), nullptr},
    {&ComponentGetter<&V3::y>, kNumberResult, "y", nullptr, GeomGetter(), nullptr},
    {&ComponentSetter<&V3::y>, kNumberArg, "y", nullptr, GeomSetter(), nullptr},
    {&ComponentGetter<&V3::z>, kNumberResult, "z", nullptr, GeomGetter(), nullptr},
    {&ComponentSetter<&V3::z>, kNumberArg, "z", nullptr, GeomSetter(), nullptr},
    {&ComponentGetter<&V3::w>, kNumberResult, "w", nullptr, GeomGetter(), nullptr},
    {&ComponentSetter<&V3::w>, kNumberArg, "w", nullptr, GeomSetter(), nullptr},
    {&LengthGetter, kNumberResult, "length", nullptr, GeomGetter(), nullptr},
    {&LengthSquaredGetter, kNumberResult, "lengthSquared", nullptr, GeomGetter(), nullptr},
    {&Add, kVectorOfVector, "add", nullptr, GeomMethod(1, 1), nullptr},
    {&Clone, kVectorResult, "clone", nullptr, GeomMethod(0, 0), nullptr},
    {&CrossProduct, kVectorOfVector, "crossProduct", nullptr, GeomMethod(1, 1), nullptr},
    {&DecrementBy, kVoidOfVector, "decrementBy", nullptr, GeomMethod(1, 1), nullptr},
    {&DotProduct, kNumberOfVector, "dotProduct", nullptr, GeomMethod(1, 1), nullptr},
    {&Equals, kEqualsArgs, "equals", nullptr, GeomMethod(1, 2, 1), kFalseDefault},
    {&IncrementBy, kVoidOfVector, "incrementBy", nullptr, GeomMethod(1, 1), nullptr},
    {&NearEquals, kNearEqualsArgs, "nearEquals", nullptr, GeomMethod(2, 3, 1), kFalseDefault},
    {&Negate, kUntypedArgs, "negate", nullptr, GeomMethod(0, 0), nullptr},
    {&Normalize, kNumberResult, "normalize", nullptr, GeomMethod(0, 0), nullptr},
    {&Project, kUntypedArgs, "project", nullptr, GeomMethod(0, 0), nullptr},
    {&ScaleBy, kNumberArg, "scaleBy", nullptr, GeomMethod(1, 1), nullptr},
    {&Subtract, kVectorOfVector, "subtract", nullptr, GeomMethod(1, 1), nullptr},
    {&ToText, kStringResult, "toString", nullptr, GeomMethod(0, 0), nullptr},
};

// These members are read on the class object, not on instances, which is what the axis getters'
// this-check expects.
const MethodThunkEntry kVector3DClassMethods[] = {
    {&AxisGetter<0>, kVectorResult, "X_AXIS", nullptr, GeomGetter(), nullptr},
    {&AxisGetter<1>, kVectorResult, "Y_AXIS", nullptr, GeomGetter(), nullptr},
    {&AxisGetter<2>, kVectorResult, "Z_AXIS", nullptr, GeomGetter(), nullptr},
    {&AngleBetween, kNumberOfVectors, "angleBetween", nullptr, GeomMethod(2, 2), nullptr},
    {&Distance, kNumberOfVectors, "distance", nullptr, GeomMethod(2, 2), nullptr},
};

// Passing Vector3DClass as the class type makes the class object a Vector3DClass, which
// AxisGetter's dynamic_cast and the shared axes depend on.
GcPtr<ClassTraits>& Vector3DFactory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<ObjectClassTraits, NativeInstanceTraits<Vector3DInstance>, Vector3DClass>(out, vm, kVector3DClassInfo,
                                                                                                     0);
}

}  // namespace Vector3DNatives

// The instance size is sizeof(Vector3DInstance), and both method counts come from std::size of the
// two tables, so they follow the tables; the base type is kObjectType.
const ClassTypeRecord kVector3DType = {ClassTypeRecord::Flag_Present,
                                       sizeof(Vector3DInstance),
                                       uint16_t(std::size(Vector3DNatives::kVector3DClassMethods)),
                                       0,
                                       uint16_t(std::size(Vector3DNatives::kVector3DMethods)),
                                       0,
                                       "Vector3D",
                                       "flash.geom",
                                       &kObjectType,
                                       kNoInterfaces};
// Ties the type record, the factory and both method tables into the ClassInfoRecord form that
// class lists hold.
const ClassInfoRecord kVector3DClassInfo = {&kVector3DType, &Vector3DNatives::Vector3DFactory, Vector3DNatives::kVector3DClassMethods, nullptr, Vector3DNatives::kVector3DMethods,
                                            nullptr};

}  // namespace Calyxa::Orl::AS3
