// flash.geom.Point: x and y are slots; the rest are natives.

#include "uikit/orl/as3/classes/geom/geom_support.h"

#include <cmath>

namespace Calyxa::Orl::AS3 {

// ConvertNumbers reads the arguments into x and then y.
void PointInstance::AS3Constructor(unsigned argc, const Value* argv) { ConvertNumbers(argv, argc, {&x, &y}); }

namespace PointNatives {

void LengthGetter(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  // The distance from the origin: (3, 4) has length 5.
  if (auto* self = GeomThis<PointInstance>(vm, thisValue)) result.SetNumber(std::sqrt(self->x * self->x + self->y * self->y));
}

void Add(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value* argv) {
  auto* self = GeomThis<PointInstance>(vm, thisValue);
  // The argument is fetched only when thisValue is a Point. The sum goes to result, and neither
  // point changes.
  auto* p = self ? GeomArg<PointInstance>(vm, argv[0]) : nullptr;
  if (p) MakePoint(vm, result, p->x + self->x, p->y + self->y);
}

void Subtract(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value* argv) {
  auto* self = GeomThis<PointInstance>(vm, thisValue);
  auto* p = self ? GeomArg<PointInstance>(vm, argv[0]) : nullptr;
  // This point minus the argument: (5, 5) minus (2, 1) gives (3, 4).
  if (p) MakePoint(vm, result, self->x - p->x, self->y - p->y);
}

void Clone(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  if (auto* self = GeomThis<PointInstance>(vm, thisValue)) MakePoint(vm, result, self->x, self->y);
}

void CopyFrom(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value* argv) {
  auto* self = GeomThis<PointInstance>(vm, thisValue);
  auto* p = self ? GeomArg<PointInstance>(vm, argv[0]) : nullptr;
  if (!p) return;
  self->x = p->x;
  self->y = p->y;
}

void Equals(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value* argv) {
  auto* self = GeomThis<PointInstance>(vm, thisValue);
  auto* p = self ? GeomArg<PointInstance>(vm, argv[0]) : nullptr;
  // Both coordinates are compared exactly, so a NaN coordinate makes the result false, even
  // against the same point.
  if (p) result.SetBool(self->x == p->x && self->y == p->y);
}

void Normalize(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value* argv) {
  auto* self = GeomThis<PointInstance>(vm, thisValue);
  if (!self) return;
  const double thickness = argv[0].AsNumber();
  // A zero vector is left at zero instead of dividing by a zero length.
  if (self->x == 0 && self->y == 0) {
    self->x = 0;
    self->y = 0;
    return;
  }
  // Example: (3, 4) with thickness 10 has length 5 and becomes (6, 8). A negative thickness also
  // reverses the direction.
  const double length = std::sqrt(self->y * self->y + self->x * self->x);
  self->y = self->y * thickness / length;
  self->x = self->x * thickness / length;
}

void Offset(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value* argv) {
  if (auto* self = GeomThis<PointInstance>(vm, thisValue)) {
    // Moves the point in place by the two offsets.
    self->x = argv[0].AsNumber() + self->x;
    self->y = argv[1].AsNumber() + self->y;
  }
}

void SetTo(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value* argv) {
  if (auto* self = GeomThis<PointInstance>(vm, thisValue)) {
    self->x = argv[0].AsNumber();
    self->y = argv[1].AsNumber();
  }
}

void ToText(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  if (auto* self = GeomThis<PointInstance>(vm, thisValue)) GeomText(vm, result, {{"x=", self->x}, {"y=", self->y}});
}

// A class method: both points come from argv, and thisValue is not used.
void Distance(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned, Value* argv) {
  auto* p = GeomArg<PointInstance>(vm, argv[0]);
  auto* q = p ? GeomArg<PointInstance>(vm, argv[1]) : nullptr;
  if (!q) return;
  const double dx = p->x - q->x;
  const double dy = p->y - q->y;
  // Example: (0, 0) and (3, 4) are 5 apart.
  result.SetNumber(std::sqrt(dx * dx + dy * dy));
}

void Interpolate(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned, Value* argv) {
  auto* p = GeomArg<PointInstance>(vm, argv[0]);
  auto* q = p ? GeomArg<PointInstance>(vm, argv[1]) : nullptr;
  if (!q) return;
  const double f = argv[2].AsNumber();
  // f=1 gives p, f=0 gives q and 0.5 gives the midpoint. Example: p=(10, 0), q=(0, 0) and f=0.25
  // give (2.5, 0).
  MakePoint(vm, result, (p->x - q->x) * f + q->x, (p->y - q->y) * f + q->y);
}

void Polar(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned, Value* argv) {
  const double length = argv[0].AsNumber();
  const double angle = argv[1].AsNumber();
  // The angle is in radians. Example: length 2 and angle 0 give (2, 0).
  MakePoint(vm, result, length * std::cos(angle), length * std::sin(angle));
}

// Each type list gives the result type first, or nullptr for none, and then the argument types;
// kPolarArgs describes a Point result from two Numbers.
const ClassTypeRecord* const kNumberResult[1] = {&kNumberType};
const ClassTypeRecord* const kPointResult[1] = {&kPointType};
const ClassTypeRecord* const kPointArg[2] = {&kPointType, &kPointType};
const ClassTypeRecord* const kBooleanOfPoint[2] = {&kBooleanType, &kPointType};
const ClassTypeRecord* const kVoidOfPoint[2] = {nullptr, &kPointType};
const ClassTypeRecord* const kVoidOfNumbers[3] = {nullptr, &kNumberType, &kNumberType};
const ClassTypeRecord* const kStringResult[1] = {&kStringType};
const ClassTypeRecord* const kNumberOfPoints[3] = {&kNumberType, &kPointType, &kPointType};
const ClassTypeRecord* const kInterpolateArgs[4] = {&kPointType, &kPointType, &kPointType, &kNumberType};
const ClassTypeRecord* const kPolarArgs[3] = {&kPointType, &kNumberType, &kNumberType};

// Instance methods; length has only a getter entry, so it cannot be set.
const MethodThunkEntry kPointMethods[] = {
    {&LengthGetter, kNumberResult, "length", nullptr, GeomGetter(), nullptr},
    {&Add, kPointArg, "add", nullptr, GeomMethod(1, 1), nullptr},
    {&Clone, kPointResult, "clone", nullptr, GeomMethod(0, 0), nullptr},
    {&CopyFrom, kVoidOfPoint, "copyFrom", nullptr, GeomMethod(1, 1), nullptr},
    {&Equals, kBooleanOfPoint, "equals", nullptr, GeomMethod(1, 1), nullptr},
    {&Normalize, kVoidOfNumbers, "normalize", nullptr, GeomMethod(1, 1), nullptr},
    {&Offset, kVoidOfNumbers, "offset", nullptr, GeomMethod(2, 2), nullptr},
    {&SetTo, kVoidOfNumbers, "setTo", nullptr, GeomMethod(2, 2), nullptr},
    {&Subtract, kPointArg, "subtract", nullptr, GeomMethod(1, 1), nullptr},
    {&ToText, kStringResult, "toString", nullptr, GeomMethod(0, 0), nullptr},
};

// Class methods, which take every point they use from argv.
const MethodThunkEntry kPointClassMethods[] = {
    {&Distance, kNumberOfPoints, "distance", nullptr, GeomMethod(2, 2), nullptr},
    {&Interpolate, kInterpolateArgs, "interpolate", nullptr, GeomMethod(3, 3), nullptr},
    {&Polar, kPolarArgs, "polar", nullptr, GeomMethod(2, 2), nullptr},
};

// x is slot 0 and y is slot 1, the order the constructor fills.
const MemberSlotEntry kPointMembers[] = {
    {"x", nullptr, GeomNumberSlot(0)},
    {"y", nullptr, GeomNumberSlot(1)},
};

GcPtr<ClassTraits>& PointFactory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<ObjectClassTraits, NativeInstanceTraits<PointInstance>>(out, vm, kPointClassInfo, 0);
}

}  // namespace PointNatives

// The class-method count is in the third field, the instance-method count in the fifth and the
// member count in the sixth, all taken from the tables.
const ClassTypeRecord kPointType = {ClassTypeRecord::Flag_Present,
                                    sizeof(PointInstance),
                                    uint16_t(std::size(PointNatives::kPointClassMethods)),
                                    0,
                                    uint16_t(std::size(PointNatives::kPointMethods)),
                                    uint16_t(std::size(PointNatives::kPointMembers)),
                                    "Point",
                                    "flash.geom",
                                    &kObjectType,
                                    kNoInterfaces};
// Unlike Matrix and Rectangle, Point fills the class-method position with kPointClassMethods.
const ClassInfoRecord kPointClassInfo = {&kPointType, &PointNatives::PointFactory, PointNatives::kPointClassMethods, nullptr, PointNatives::kPointMethods, PointNatives::kPointMembers};

}  // namespace Calyxa::Orl::AS3
