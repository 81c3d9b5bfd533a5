// flash.geom.Rectangle: x, y, width and height are slots; the edges, corners and set operations
// are natives. Nothing keeps the size non-negative.

#include "uikit/orl/as3/classes/geom/geom_support.h"

namespace Calyxa::Orl::AS3 {

void RectangleInstance::AS3Constructor(unsigned argc, const Value* argv) {
  // ConvertNumbers reads the arguments into x, y, width and height, in that order.
  ConvertNumbers(argv, argc, {&x, &y, &width, &height});
}

namespace RectangleNatives {

using Rect = RectangleInstance;

// Like the Matrix macro, but it takes the instance type, declares self and returns when thisValue
// is not that type.
#define GEOM_THIS_OR_RETURN(T) \
  auto* self = GeomThis<T>(vm, thisValue); \
  if (!self) return

void LeftGetter(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  GEOM_THIS_OR_RETURN(Rect);
  result.SetNumber(self->x);
}
void TopGetter(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  GEOM_THIS_OR_RETURN(Rect);
  result.SetNumber(self->y);
}
void RightGetter(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  GEOM_THIS_OR_RETURN(Rect);
  // The right edge is computed on each read from x + width: x=10 and width=30 give 40.
  result.SetNumber(self->x + self->width);
}
void BottomGetter(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  GEOM_THIS_OR_RETURN(Rect);
  result.SetNumber(self->y + self->height);
}
// The right and bottom edges stay.
void LeftSetter(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value* argv) {
  GEOM_THIS_OR_RETURN(Rect);
  const double v = argv[0].AsNumber();
  // Example: x=10 and width=30, then left=15, gives x=15 and width=25, and the right edge stays at
  // 40. Setting left to 50 gives width -10.
  self->width = (self->x - v) + self->width;
  self->x = v;
}
void TopSetter(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value* argv) {
  GEOM_THIS_OR_RETURN(Rect);
  const double v = argv[0].AsNumber();
  // The same as the left setter along y: the bottom edge keeps its place.
  self->height = (self->y - v) + self->height;
  self->y = v;
}
void RightSetter(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value* argv) {
  GEOM_THIS_OR_RETURN(Rect);
  // Only the width changes, so x and the left edge stay.
  self->width = argv[0].AsNumber() - self->x;
}
void BottomSetter(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value* argv) {
  GEOM_THIS_OR_RETURN(Rect);
  // Only the height changes, so y and the top edge stay.
  self->height = argv[0].AsNumber() - self->y;
}

void SizeGetter(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  GEOM_THIS_OR_RETURN(Rect);
  // size is read from width and height; x and y play no part.
  MakePoint(vm, result, self->width, self->height);
}
void TopLeftGetter(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  GEOM_THIS_OR_RETURN(Rect);
  MakePoint(vm, result, self->x, self->y);
}
void BottomRightGetter(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  GEOM_THIS_OR_RETURN(Rect);
  // The corner is computed from the edges on each read.
  MakePoint(vm, result, self->x + self->width, self->y + self->height);
}
void SizeSetter(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value* argv) {
  GEOM_THIS_OR_RETURN(Rect);
  // Sets only width and height; the top-left corner stays.
  if (auto* p = GeomArg<PointInstance>(vm, argv[0])) {
    self->width = p->x;
    self->height = p->y;
  }
}
// The bottom-right corner stays.
void TopLeftSetter(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value* argv) {
  GEOM_THIS_OR_RETURN(Rect);
  auto* p = GeomArg<PointInstance>(vm, argv[0]);
  if (!p) return;
  // Example: x=10, y=20, width=30 and height=40 (bottom-right at 40, 60), then topLeft set to (0,
  // 0), gives width 40 and height 60.
  self->width = (self->x - p->x) + self->width;
  self->height = (self->y - p->y) + self->height;
  self->x = p->x;
  self->y = p->y;
}
void BottomRightSetter(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value* argv) {
  GEOM_THIS_OR_RETURN(Rect);
  if (auto* p = GeomArg<PointInstance>(vm, argv[0])) {
    // Only the size changes, so x and y stay and the top-left corner keeps its place.
    self->width = p->x - self->x;
    self->height = p->y - self->y;
  }
}

void Clone(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  GEOM_THIS_OR_RETURN(Rect);
  MakeRectangle(vm, result, self->x, self->y, self->width, self->height);
}

// Left and top edges inside, right and bottom outside; a NaN is outside.
bool Contains(const Rect& r, double px, double py) {
  // Example: with (0, 0, 10, 10), the point (0, 0) is inside and (10, 5) is not.
  return r.x <= px && px < r.x + r.width && r.y <= py && py < r.y + r.height;
}
void ContainsNative(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value* argv) {
  GEOM_THIS_OR_RETURN(Rect);
  result.SetBool(Contains(*self, argv[0].AsNumber(), argv[1].AsNumber()));
}
void ContainsPoint(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value* argv) {
  GEOM_THIS_OR_RETURN(Rect);
  // Nothing is set when argv[0] is not a Point.
  if (auto* p = GeomArg<PointInstance>(vm, argv[0])) result.SetBool(Contains(*self, p->x, p->y));
}
void ContainsRect(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value* argv) {
  GEOM_THIS_OR_RETURN(Rect);
  auto* r = GeomArg<Rect>(vm, argv[0]);
  if (!r) return;
  if (r->width == 0 && r->height == 0) {
    // A zero-size rectangle is a point: inside when it lies strictly right of and below the
    // origin, and, so that a point far out is not taken in, strictly left of and above the far
    // edges.
    result.SetBool(r->x > self->x && r->y > self->y && r->x < self->x + self->width && r->y < self->y + self->height);
    return;
  }
  // Otherwise the test is inclusive on all four sides, so a rectangle equal to this one is
  // contained. Example: with self (0, 0, 10, 10), r = (5, 5, 6, 1) is not contained because its
  // right edge is 11.
  result.SetBool(self->x + self->width >= r->x + r->width && self->y + self->height >= r->y + r->height && r->x >= self->x &&
                 r->y >= self->y);
}
void CopyFrom(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value* argv) {
  GEOM_THIS_OR_RETURN(Rect);
  if (auto* r = GeomArg<Rect>(vm, argv[0])) {
    self->x = r->x;
    self->y = r->y;
    self->width = r->width;
    self->height = r->height;
  }
}
void Equals(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value* argv) {
  GEOM_THIS_OR_RETURN(Rect);
  if (auto* r = GeomArg<Rect>(vm, argv[0])) {
    // All four fields are compared exactly, so any NaN field gives false.
    result.SetBool(self->x == r->x && self->y == r->y && self->width == r->width && self->height == r->height);
  }
}
void Inflate(Rect& r, double dx, double dy) {
  // Each side moves out by dx or dy. Example: x=10, width=30 and dx=5 give x=5 and width=40. A
  // negative value shrinks the rectangle and can make its size negative.
  r.x = r.x - dx;
  r.width = 2 * dx + r.width;
  r.y = r.y - dy;
  r.height = 2 * dy + r.height;
}
void InflateNative(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value* argv) {
  GEOM_THIS_OR_RETURN(Rect);
  Inflate(*self, argv[0].AsNumber(), argv[1].AsNumber());
}
void InflatePoint(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value* argv) {
  GEOM_THIS_OR_RETURN(Rect);
  if (auto* p = GeomArg<PointInstance>(vm, argv[0])) Inflate(*self, p->x, p->y);
}
// Inclusive: rectangles that only touch intersect. Empty ones (NaN sizes pass) never do.
bool Intersects(const Rect& a, const Rect& r) {
  // Example: (0, 0, 10, 10) and (10, 0, 5, 5) touch along x = 10 and count as intersecting.
  if (r.width <= 0 || r.height <= 0 || a.width <= 0 || a.height <= 0) return false;
  return r.y <= a.y + a.height && a.y <= r.y + r.height && a.x <= r.x + r.width && r.x <= a.x + a.width;
}
void IntersectsNative(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value* argv) {
  GEOM_THIS_OR_RETURN(Rect);
  if (auto* r = GeomArg<Rect>(vm, argv[0])) result.SetBool(Intersects(*self, *r));
}
void Intersection(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value* argv) {
  GEOM_THIS_OR_RETURN(Rect);
  auto* r = GeomArg<Rect>(vm, argv[0]);
  if (!r) return;
  // With no intersection the result is the all-zero rectangle, not an empty one in place.
  if (!Intersects(*self, *r)) {
    MakeRectangle(vm, result, 0, 0, 0, 0);
    return;
  }
  // The overlap takes the larger left and top and the smaller right and bottom. The touching
  // example above gives (10, 0, 0, 5), which has width 0.
  const double left = r->x < self->x ? self->x : r->x;
  const double top = r->y < self->y ? self->y : r->y;
  const double right = r->x + r->width < self->x + self->width ? r->x + r->width : self->x + self->width;
  const double bottom = r->y + r->height < self->y + self->height ? r->y + r->height : self->y + self->height;
  MakeRectangle(vm, result, left, top, right - left, bottom - top);
}
void IsEmpty(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  GEOM_THIS_OR_RETURN(Rect);
  // A NaN width or height counts as not empty, because NaN <= 0 is false.
  result.SetBool(self->width <= 0 || self->height <= 0);
}
void Offset(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value* argv) {
  GEOM_THIS_OR_RETURN(Rect);
  // Moves the rectangle in place; its size stays.
  self->x = argv[0].AsNumber() + self->x;
  self->y = argv[1].AsNumber() + self->y;
}
void OffsetPoint(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value* argv) {
  GEOM_THIS_OR_RETURN(Rect);
  if (auto* p = GeomArg<PointInstance>(vm, argv[0])) {
    self->x = p->x + self->x;
    self->y = p->y + self->y;
  }
}
// Kept as it has always behaved: scripts that call it see their rectangle unchanged.
void SetEmpty(const MethodThunkEntry&, VM&, const Value&, Value&, unsigned, Value*) {}
void SetTo(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value* argv) {
  GEOM_THIS_OR_RETURN(Rect);
  // Sets all four fields directly; width and height are not checked for sign.
  self->x = argv[0].AsNumber();
  self->y = argv[1].AsNumber();
  self->width = argv[2].AsNumber();
  self->height = argv[3].AsNumber();
}
void ToText(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  GEOM_THIS_OR_RETURN(Rect);
  // The size is labelled w= and h=, after x= and y=.
  GeomText(vm, result, {{"x=", self->x}, {"y=", self->y}, {"w=", self->width}, {"h=", self->height}});
}
void Union(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value* argv) {
  GEOM_THIS_OR_RETURN(Rect);
  auto* r = GeomArg<Rect>(vm, argv[0]);
  if (!r) return;
  // An empty argument gives a copy of this rectangle, even when this one is empty too.
  if (r->width <= 0 || r->height <= 0) {
    MakeRectangle(vm, result, self->x, self->y, self->width, self->height);
    return;
  }
  // When only this rectangle is empty, the result is a copy of the argument.
  if (self->width <= 0 || self->height <= 0) {
    MakeRectangle(vm, result, r->x, r->y, r->width, r->height);
    return;
  }
  // Example: (0, 0, 10, 10) joined with (5, 5, 10, 10) gives (0, 0, 15, 15).
  const double left = self->x > r->x ? r->x : self->x;
  const double top = self->y > r->y ? r->y : self->y;
  const double right = self->x + self->width > r->x + r->width ? self->x + self->width : r->x + r->width;
  const double bottom = self->y + self->height > r->y + r->height ? self->y + self->height : r->y + r->height;
  MakeRectangle(vm, result, left, top, right - left, bottom - top);
}

#undef GEOM_THIS_OR_RETURN

const ClassTypeRecord* const kNumberResult[1] = {&kNumberType};
const ClassTypeRecord* const kNumberArg[2] = {nullptr, &kNumberType};
const ClassTypeRecord* const kPointResult[1] = {&kPointType};
const ClassTypeRecord* const kPointArg[2] = {nullptr, &kPointType};
const ClassTypeRecord* const kRectangleResult[1] = {&kRectangleType};
const ClassTypeRecord* const kRectangleOfRectangle[2] = {&kRectangleType, &kRectangleType};
const ClassTypeRecord* const kVoidOfRectangle[2] = {nullptr, &kRectangleType};
const ClassTypeRecord* const kBooleanOfRectangle[2] = {&kBooleanType, &kRectangleType};
const ClassTypeRecord* const kBooleanOfPoint[2] = {&kBooleanType, &kPointType};
const ClassTypeRecord* const kBooleanOfNumbers[3] = {&kBooleanType, &kNumberType, &kNumberType};
// Shared by inflate and offset, which take two Numbers, and by setTo, which takes four.
const ClassTypeRecord* const kVoidOfNumbers[5] = {nullptr, &kNumberType, &kNumberType, &kNumberType, &kNumberType};
const ClassTypeRecord* const kBooleanResult[1] = {&kBooleanType};
const ClassTypeRecord* const kStringResult[1] = {&kStringType};

// Each edge and corner has a getter entry followed by a setter entry under the same name; the rest
// are plain methods.
const MethodThunkEntry kRectangleMethods[] = {
    {&BottomGetter, kNumberResult, "bottom", nullptr, GeomGetter(), nullptr},
    {&BottomSetter, kNumberArg, "bottom", nullptr, GeomSetter(), nullptr},
    {&BottomRightGetter, kPointResult, "bottomRight", nullptr, GeomGetter(), nullptr},
    {&BottomRightSetter, kPointArg, "bottomRight", nullptr, GeomSetter(), nullptr},
    {&LeftGetter, kNumberResult, "left", nullptr, GeomGetter(), nullptr},
    {&LeftSetter, kNumberArg, "left", nullptr, GeomSetter(), nullptr},
    {&RightGetter, kNumberResult, "right", nullptr, GeomGetter(), nullptr},
    {&RightSetter, kNumberArg, "right", nullptr, GeomSetter(), nullptr},
    {&SizeGetter, kPointResult, "size", nullptr, GeomGetter(), nullptr},
    {&SizeSetter, kPointArg, "size", nullptr, GeomSetter(), nullptr},
    {&TopGetter, kNumberResult, "top", nullptr, GeomGetter(), nullptr},
    {&TopSetter, kNumberArg, "top", nullptr, GeomSetter(), nullptr},
    {&TopLeftGetter, kPointResult, "topLeft", nullptr, GeomGetter(), nullptr},
    {&TopLeftSetter, kPointArg, "topLeft", nullptr, GeomSetter(), nullptr},
    {&Clone, kRectangleResult, "clone", nullptr, GeomMethod(0, 0), nullptr},
    {&ContainsNative, kBooleanOfNumbers, "contains", nullptr, GeomMethod(2, 2), nullptr},
    {&ContainsPoint, kBooleanOfPoint, "containsPoint", nullptr, GeomMethod(1, 1), nullptr},
    {&ContainsRect, kBooleanOfRectangle, "containsRect", nullptr, GeomMethod(1, 1), nullptr},
    {&CopyFrom, kVoidOfRectangle, "copyFrom", nullptr, GeomMethod(1, 1), nullptr},
    {&Equals, kBooleanOfRectangle, "equals", nullptr, GeomMethod(1, 1), nullptr},
    {&InflateNative, kVoidOfNumbers, "inflate", nullptr, GeomMethod(2, 2), nullptr},
    {&InflatePoint, kPointArg, "inflatePoint", nullptr, GeomMethod(1, 1), nullptr},
    {&Intersection, kRectangleOfRectangle, "intersection", nullptr, GeomMethod(1, 1), nullptr},
    {&IntersectsNative, kBooleanOfRectangle, "intersects", nullptr, GeomMethod(1, 1), nullptr},
    {&IsEmpty, kBooleanResult, "isEmpty", nullptr, GeomMethod(0, 0), nullptr},
    {&Offset, kVoidOfNumbers, "offset", nullptr, GeomMethod(2, 2), nullptr},
    {&OffsetPoint, kPointArg, "offsetPoint", nullptr, GeomMethod(1, 1), nullptr},
    {&SetEmpty, kUntypedArgs, "setEmpty", nullptr, GeomMethod(0, 0), nullptr},
    {&SetTo, kVoidOfNumbers, "setTo", nullptr, GeomMethod(4, 4), nullptr},
    {&ToText, kStringResult, "toString", nullptr, GeomMethod(0, 0), nullptr},
    {&Union, kRectangleOfRectangle, "union", nullptr, GeomMethod(1, 1), nullptr},
};

// The slot indices 0 to 3 follow the alphabetical order of the names (height, width, x, y), not
// the constructor's order x, y, width, height.
const MemberSlotEntry kRectangleMembers[] = {
    {"height", nullptr, GeomNumberSlot(0)},
    {"width", nullptr, GeomNumberSlot(1)},
    {"x", nullptr, GeomNumberSlot(2)},
    {"y", nullptr, GeomNumberSlot(3)},
};

GcPtr<ClassTraits>& RectangleFactory(GcPtr<ClassTraits>& out, VM& vm) {
  // Builds the script class with native instance traits for RectangleInstance from
  // kRectangleClassInfo.
  return BuildLibraryClass<ObjectClassTraits, NativeInstanceTraits<RectangleInstance>>(out, vm, kRectangleClassInfo, 0);
}

}  // namespace RectangleNatives

// The zero third field means Rectangle has no class methods; the method and member counts come
// from std::size of the tables.
const ClassTypeRecord kRectangleType = {ClassTypeRecord::Flag_Present,
                                        sizeof(RectangleInstance),
                                        0,
                                        0,
                                        uint16_t(std::size(RectangleNatives::kRectangleMethods)),
                                        uint16_t(std::size(RectangleNatives::kRectangleMembers)),
                                        "Rectangle",
                                        "flash.geom",
                                        &kObjectType,
                                        kNoInterfaces};
const ClassInfoRecord kRectangleClassInfo = {&kRectangleType, &RectangleNatives::RectangleFactory, nullptr, nullptr, RectangleNatives::kRectangleMethods,
                                             RectangleNatives::kRectangleMembers};

}  // namespace Calyxa::Orl::AS3
