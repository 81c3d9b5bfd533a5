// flash.display.DisplayObject's 62 members: they read and write the bound movie-layer object,
// converting between script units (pixels, fractions, degrees) and the movie layer's (twips,
// percent). An instance bound to nothing (a script's `new DisplayObject`) answers every getter
// with its default and ignores every setter.

#include "uikit/orl/as3/classes/display/display_classes.h"
#include "uikit/orl/as3/classes/display/display_object_instance.h"
#include "uikit/orl/as3/classes/filters/bitmap_filter.h"
#include "uikit/orl/as3/classes/geom/geom3d_classes.h"
#include "uikit/orl/as3/classes/geom/geom_classes.h"
#include "uikit/orl/as3/classes/geom/script_units.h"
#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/classes/toplevel/native_binding.h"
#include "uikit/kernel/string_buffer.h"
#include "uikit/orl/as3/vm/builtin_strings.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/display/display_obj_container.h"
#include "uikit/orl/display/display_object.h"
#include "uikit/orl/display/hit_test.h"
#include "uikit/orl/movie/movie_impl.h"
#include "uikit/render/context/filter_set.h"

#include <cmath>
#include <cstring>
#include <iterator>
#include <type_traits>

namespace Calyxa::Orl::AS3 {

namespace DisplayObjectNatives {

using Render::Matrix2x4;
using Render::RectF;

// Resolves the receiver to its script-side display-object instance. A receiver of another kind
// raises TypeError 1034 and yields null, and every caller stops on that null without touching
// `result`, so the pending error is what the script sees.
DisplayObjectInstance* ThisOf(VM& vm, const Value& thisValue) {
  DisplayObjectInstance* self = AsDisplayObjectInstance(thisValue);
  if (!self) vm.ThrowTypeError(VM::Error(vm, 1034));
  return self;
}

// The bound object, or null (with `self` null after a failed receiver test).
DisplayObject* ObjectOf(VM& vm, const Value& thisValue, DisplayObjectInstance** self = nullptr) {
  // There are two different nulls here. A null `*self` means the receiver was refused and an error
  // is pending. A non-null `*self` with a null return means an unbound instance, which getters
  // answer with defaults. Setters only need the object, so they pass no `self` and treat both
  // cases as "do nothing".
  DisplayObjectInstance* instance = ThisOf(vm, thisValue);
  if (self) *self = instance;
  return instance ? instance->GetDisplayObject() : nullptr;
}

// The movie-layer object of a display-object argument, or null.
DisplayObject* ArgumentObject(const Value& value) {
  // Unlike ThisOf, a wrong-typed or null argument raises nothing; it just becomes null. Callers
  // such as MaskSetter and BoundsMethod read that null as "none" or "own space".
  DisplayObjectInstance* instance = AsDisplayObjectInstance(value);
  return instance ? instance->GetDisplayObject() : nullptr;
}

// ---- pass-through numbers ----

// Getter of a movie-layer value scaled on the way out; `fallback` for an unbound instance.
template <double (DisplayObject::*Get)() const, int Scale, int Fallback>
void NumberGetter(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  // The movie-layer value is divided by `Scale`: scaleX stored as 150 percent reads as 1.5. An
  // unbound instance reads `Fallback`, which is 1 for the scale properties and 0 for the rest. A
  // refused receiver leaves `result` untouched.
  DisplayObjectInstance* self = nullptr;
  DisplayObject* object = ObjectOf(vm, thisValue, &self);
  if (!self) return;
  if (!object) {
    result.SetNumber(Fallback);
    return;
  }
  const double value = (object->*Get)();
  // Scale 20 multiplies by 0.05 instead of dividing by 20; z stored as 200 twips reads as 10.
  // Scale 1 skips arithmetic entirely, so the stored value comes back exactly.
  result.SetNumber(Scale == 1 ? value : Scale == 20 ? value * 0.05 : value / Scale);
}

// This is the inverse of NumberGetter: the script value is multiplied by `Scale` before storing,
// so scaleX 0.5 is stored as 50 and z 3 as 60 twips. Refused and unbound receivers change nothing.
template <void (DisplayObject::*Set)(double), int Scale>
void NumberSetter(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value* argv) {
  if (DisplayObject* object = ObjectOf(vm, thisValue)) (object->*Set)(argv[0].AsNumber() * Scale);
}

// The mouse accessors are wrapped as free functions so that MouseGetter can take them as a plain
// function-pointer template argument.
double MouseX(const DisplayObject& object) { return object.GetMouseX(); }
double MouseY(const DisplayObject& object) { return object.GetMouseY(); }

// An unbound instance reads 0 for both mouse coordinates.
template <double (*Get)(const DisplayObject&)>
void MouseGetter(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  DisplayObjectInstance* self = nullptr;
  DisplayObject* object = ObjectOf(vm, thisValue, &self);
  if (self) result.SetNumber(object ? Get(*object) : 0);
}

// An unbound instance reads as visible, matching the movie layer's usual default.
void VisibleGetter(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  DisplayObjectInstance* self = nullptr;
  DisplayObject* object = ObjectOf(vm, thisValue, &self);
  if (self) result.SetBool(object ? object->GetVisible() : true);
}

void VisibleSetter(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value* argv) {
  if (DisplayObject* object = ObjectOf(vm, thisValue)) object->SetVisible(argv[0].ToBoolean());
}

// ---- alpha ----

void AlphaGetter(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  DisplayObjectInstance* self = nullptr;
  DisplayObject* object = ObjectOf(vm, thisValue, &self);
  // The movie layer keeps alpha in percent, so a stored 50 reads as 0.5. An unbound instance reads
  // 1, fully opaque.
  if (self) result.SetNumber(object ? object->GetAlpha() / 100 : 1);
}

// No clamp; the movie layer ignores NaN.
void AlphaSetter(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value* argv) {
  // A script value of 0.3 is stored as 30. Values outside 0..1 pass through scaled, so 2 is stored
  // as 200.
  if (DisplayObject* object = ObjectOf(vm, thisValue)) object->SetAlpha(argv[0].AsNumber() * 100);
}

// ---- blend mode ----

// The movie layer's blend kinds by index; kind 1 reads as "normal" as kind 0 does.
const char* const kBlendNames[] = {"normal",     "normal", "layer", "multiply", "screen", "lighten", "darken",  "difference",
                                   "add",        "subtract", "invert", "alpha", "erase",  "overlay", "hardlight"};

// The stored kind indexes kBlendNames. Any index past the table's end reads "normal", as does an
// unbound instance (kind 0).
void BlendModeGetter(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  DisplayObjectInstance* self = nullptr;
  DisplayObject* object = ObjectOf(vm, thisValue, &self);
  if (!self) return;
  const unsigned kind = object ? object->GetBlendMode() : 0;
  result.AssignString(vm.MakeConstString(kind < std::size(kBlendNames) ? kBlendNames[kind] : "normal"));
}

// BlendKindOf never produces kind 1, so a script can only set kind 0 or kinds 2 and up.
void BlendModeSetter(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value* argv) {
  DisplayObject* object = ObjectOf(vm, thisValue);
  if (object) object->SetBlendMode(BlendKindOf(argv[0]));
}

// ---- name ----

void NameGetter(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  // An unbound instance's name reads null. A bound object reads its name, except that an empty
  // name reads null rather than "" while Flag2_NoInstanceName is set.
  DisplayObjectInstance* self = nullptr;
  DisplayObject* object = ObjectOf(vm, thisValue, &self);
  if (!self) return;
  if (!object) {
    result.SetNull();
    return;
  }
  // `name` starts as the built-in empty string before GetName writes into it.
  ASString name = vm.GetBuiltin(BuiltinStrings::Str_Empty);
  object->GetName(&name);
  if (name.IsEmpty() && (object->GetFlags2() & DisplayObject::Flag2_NoInstanceName)) {
    result.SetNull();
    return;
  }
  result.AssignString(name);
}

// Objects with Flag2_TimelinePlaced refuse renaming with TypeError 1074 and keep their old name. A
// null or non-string argument sets the empty name.
void NameSetter(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value* argv) {
  DisplayObject* object = ObjectOf(vm, thisValue);
  if (!object) return;
  if (object->GetFlags2() & DisplayObject::Flag2_TimelinePlaced) {
    vm.ThrowTypeError(VM::Error(vm, 1074));
    return;
  }
  ASString name = vm.GetBuiltin(BuiltinStrings::Str_Empty);
  if (argv[0].IsString() && !argv[0].IsNullString()) name = ASString(argv[0].GetStringNode());
  object->SetName(name);
  // Clearing the flag means a name set by script, even an empty one, reads back as a string from
  // now on instead of null.
  object->SetFlags2(DisplayObject::Flag2_NoInstanceName, false);
}

// ---- filters and cache-as-bitmap ----

void FiltersGetter(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  // An unbound instance passes a null set, so its array comes from FilterSetToArray's handling of
  // "no filters".
  DisplayObjectInstance* self = nullptr;
  DisplayObject* object = ObjectOf(vm, thisValue, &self);
  if (self) FilterSetToArray(vm, object ? object->GetFilters() : nullptr, result);
}

// A fresh set is built from the array argument. If MakeFilterSet returns null, the object keeps
// its current filters.
void FiltersSetter(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value* argv) {
  DisplayObject* object = ObjectOf(vm, thisValue);
  if (!object) return;
  Render::FilterSet* set = MakeFilterSet(vm, argv[0]);
  if (!set) return;
  const Render::FilterSet* current = object->GetFilters();
  // The old set's cache-as-bitmap flag is copied onto the new set, so assigning filters does not
  // turn caching off.
  set->SetCacheAsBitmap(current && current->GetCacheAsBitmap());
  object->SetFilters(set);
  // Release comes last, once the object has been handed the set; it drops this function's own hold
  // on it.
  object->SetTimelineControlled(false);
  set->Release();
}

// The set's own flag: a set made by the filters setter alone does not cache as a bitmap.
void CacheAsBitmapGetter(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  // This reads false both when there is no set and for an unbound instance.
  DisplayObjectInstance* self = nullptr;
  DisplayObject* object = ObjectOf(vm, thisValue, &self);
  if (!self) return;
  const Render::FilterSet* set = object ? object->GetFilters() : nullptr;
  result.SetBool(set && set->GetCacheAsBitmap());
}

// The current set is never modified in place. The setter clones it, or builds a new empty set when
// there is none, sets the flag on the copy, and installs the copy. Turning caching off when no set
// exists is a no-op, so no empty set is created just to hold false.
void CacheAsBitmapSetter(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value* argv) {
  DisplayObject* object = ObjectOf(vm, thisValue);
  if (!object) return;
  const bool on = argv[0].ToBoolean();
  const Render::FilterSet* current = object->GetFilters();
  if (!current && !on) return;
  Render::FilterSet* set = current ? current->Clone(false, vm.GetHeap()) : new (vm.GetHeap()) Render::FilterSet;
  if (!set) {
    // Either the clone or the allocation can return null; that case raises a memory error and
    // leaves the object's filters as they were.
    vm.RaiseMemoryError();
    return;
  }
  set->SetCacheAsBitmap(on);
  object->SetFilters(set);
  set->Release();
}

// ---- mask, scroll rectangle, nine-slice grid ----

void MaskGetter(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  DisplayObjectInstance* self = nullptr;
  DisplayObject* object = ObjectOf(vm, thisValue, &self);
  // The mask is reported as its script instance, obtained via InstanceOf.
  if (self) result.AssignObject(object ? DisplayObjectInstance::InstanceOf(object->GetMask()) : nullptr);
}

// A mask that would close a loop (the object itself, an ancestor) is refused by the movie layer.
void MaskSetter(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value* argv) {
  DisplayObject* object = ObjectOf(vm, thisValue);
  if (!object) return;
  // A non-display-object or null argument reaches SetMask as null, which is how a script clears a
  // mask.
  object->SetMask(ArgumentObject(argv[0]), true);
}

// The scroll rectangle is stored as corner coordinates in twips (x1, y1, x2, y2) and returned as
// x, y, width, height in pixels. Example: corners {200, 100, 2200, 1100} give Rectangle(10, 5,
// 100, 50). No rectangle, or an unbound instance, reads null.
void ScrollRectGetter(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  DisplayObjectInstance* self = nullptr;
  DisplayObject* object = ObjectOf(vm, thisValue, &self);
  if (!self) return;
  const DisplayObject::ScrollRectData* scroll = object ? object->GetScrollRect() : nullptr;
  if (!scroll) {
    result.SetNull();
    return;
  }
  const double* r = scroll->Rect;
  MakeRectangle(vm, result, r[0] * 0.05, r[1] * 0.05, (r[2] - r[0]) * 0.05, (r[3] - r[1]) * 0.05);
}

// The script rectangle is converted to twip corners. Example: x 10, y 5, width 100, height 50
// becomes {200, 100, 2200, 1100}. A null or non-Rectangle argument removes the scroll rectangle.
void ScrollRectSetter(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value* argv) {
  DisplayObject* object = ObjectOf(vm, thisValue);
  if (!object) return;
  RectangleInstance* r = AsRectangle(argv[0]);
  if (!r) {
    object->SetScrollRect(nullptr);
    return;
  }
  const double corners[4] = {r->x * 20, r->y * 20, r->x * 20 + r->width * 20, r->y * 20 + r->height * 20};
  object->SetScrollRect(corners);
}

// Only containers keep a grid in this movie layer; other objects read null and ignore a grid.
void Scale9GridGetter(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  DisplayObjectInstance* self = nullptr;
  // The dynamic_cast of a null object is null, so unbound instances and non-containers both fall
  // into the null branch. The receiver check still comes first.
  auto* container = dynamic_cast<DisplayObjContainer*>(ObjectOf(vm, thisValue, &self));
  if (!self) return;
  if (!container) {
    result.SetNull();
    return;
  }
  const RectF g = container->GetScale9Grid();
  // A grid with no positive width or height, or with NaN edges (every comparison false), reads
  // null.
  if (!(g.x1 < g.x2) || !(g.y1 < g.y2)) {
    result.SetNull();
    return;
  }
  MakeRectangle(vm, result, double(g.x1) * 0.05, double(g.y1) * 0.05, double(g.x2 - g.x1) * 0.05, double(g.y2 - g.y1) * 0.05);
}

// A null or non-Rectangle argument passes a default-constructed RectF to SetScale9Grid.
// Non-container objects ignore the call entirely.
void Scale9GridSetter(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value* argv) {
  auto* container = dynamic_cast<DisplayObjContainer*>(ObjectOf(vm, thisValue));
  if (!container) return;
  RectF grid;
  if (RectangleInstance* r = AsRectangle(argv[0])) {
    // Each value is narrowed to float before scaling. The far edges are built as size plus origin:
    // x 5, width 10 gives x1 100 and x2 300 twips.
    grid.x1 = NarrowToFloat(r->x) * 20.0f;
    grid.y1 = NarrowToFloat(r->y) * 20.0f;
    grid.x2 = NarrowToFloat(r->width) * 20.0f + grid.x1;
    grid.y2 = NarrowToFloat(r->height) * 20.0f + grid.y1;
  }
  container->SetScale9Grid(grid);
}

// ---- the parent chain ----

void ParentGetter(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  // The parent is reported only when its instance is of a container kind; any other parent, or
  // none, reads null.
  DisplayObjectInstance* self = nullptr;
  DisplayObject* object = ObjectOf(vm, thisValue, &self);
  if (!self) return;
  Object* parent = object ? DisplayObjectInstance::InstanceOf(object->GetParent()) : nullptr;
  result.AssignObject(DisplayObjectInstance::IsContainerKind(DisplayObjectInstance::KindOf(parent)) ? parent : nullptr);
}

void RootGetter(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  DisplayObjectInstance* self = nullptr;
  DisplayObject* object = ObjectOf(vm, thisValue, &self);
  // For an unbound instance, FindRoot receives null.
  if (self) result.AssignObject(DisplayObjectInstance::EnsureInstanceOf(DisplayObjectInstance::FindRoot(object)));
}

void StageGetter(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  DisplayObjectInstance* self = nullptr;
  DisplayObject* object = ObjectOf(vm, thisValue, &self);
  if (!self) return;
  // An object that is not on the stage, or an unbound instance, reads null. Otherwise the answer
  // is the stage of the movie the object belongs to.
  if (!object || !DisplayObjectInstance::IsOnStage(object)) {
    result.SetNull();
    return;
  }
  result.AssignObject(DisplayObjectInstance::EnsureInstanceOf(DisplayObjectInstance::MovieOf(object)->GetStage()));
}

void LoaderInfoGetter(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  DisplayObjectInstance* self = nullptr;
  DisplayObject* object = ObjectOf(vm, thisValue, &self);
  if (!self) return;
  // The instance's own loaderInfo wins. Otherwise the root object's instance supplies it; the
  // dynamic_cast guards against a root whose instance is not a display-object instance, which
  // reads null.
  if (Object* own = self->GetLoaderInfo()) {
    result.AssignObject(own);
    return;
  }
  auto* root = dynamic_cast<DisplayObjectInstance*>(DisplayObjectInstance::InstanceOf(DisplayObjectInstance::FindRoot(object)));
  result.AssignObject(root ? root->GetLoaderInfo() : nullptr);
}

// ---- bounds, conversions, hit tests ----

Matrix2x4 Identity() {
  // Bounds are asked for under the identity matrix, so they come back in the object's own space,
  // in twips.
  Matrix2x4 m;
  m.SetIdentity();
  return m;
}

// When `rect` is true the rectangle comes from GetRectBounds (used by getRect); otherwise from
// GetBounds (used by getBounds).
RectF LocalBounds(const DisplayObject& object, bool rect) {
  RectF r;
  if (rect) {
    object.GetRectBounds(&r, Identity());
  } else {
    object.GetBounds(&r, Identity());
  }
  return r;
}

// Only a box collapsed on both axes counts as a point; a zero-width but tall box does not.
bool IsPoint(const RectF& r) { return r.x1 == r.x2 && r.y1 == r.y2; }

template <bool Rect>
void BoundsMethod(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value* argv) {
  DisplayObjectInstance* self = nullptr;
  DisplayObject* object = ObjectOf(vm, thisValue, &self);
  if (!self) return;
  if (!object) {
    MakeRectangle(vm, result, 0, 0, 0, 0);
    return;
  }
  Matrix2x4 m = Identity();
  DisplayObject* target = ArgumentObject(argv[0]);
  if (target && target != object) {
    Matrix2x4 world, targetWorld, inverse;
    object->GetWorldMatrix(&world);
    target->GetWorldMatrix(&targetWorld);
    inverse.SetInverse(targetWorld);
    // The object's world matrix is combined with the inverse of the target's world matrix, taking
    // local twips into the target's coordinate space.
    m.SetToProduct(world, inverse);
  }
  RectF box;
  m.EncloseTransform(&box, LocalBounds(*object, Rect));
  // The corners are scaled to pixels in float, and the width and height are then taken in double.
  // Example: a box from (0, 0) to (2000, 1000) twips gives Rectangle(0, 0, 100, 50).
  const float x1 = box.x1 * 0.05f, y1 = box.y1 * 0.05f, x2 = box.x2 * 0.05f, y2 = box.y2 * 0.05f;
  MakeRectangle(vm, result, x1, y1, double(x2) - double(x1), double(y2) - double(y1));
}

// The receiver's object and the point argument of a conversion, in twips; false when the native
// stops (a refused receiver, or a null point: TypeError 1009). `object` is null for an unbound
// instance, whose conversions leave the point as it is.
template <class Point>
bool ConversionArgs(VM& vm, const Value& thisValue, const Value& argument, DisplayObject*& object, double& x, double& y) {
  DisplayObjectInstance* self = nullptr;
  object = ObjectOf(vm, thisValue, &self);
  if (!self) return false;
  // For a Vector3D only x and y are read here; its z never reaches the caller.
  Point* p = nullptr;
  if constexpr (std::is_same_v<Point, Vector3DInstance>) {
    p = AsVector3D(argument);
  } else {
    p = AsPoint(argument);
  }
  if (!p) {
    vm.ThrowTypeError(VM::Error(vm, 1009));
    return false;
  }
  x = p->x, y = p->y;
  return true;
}

// localToGlobal, and local3DToGlobal: the movie layer maps the object's plane, so the point's z
// does not move it.
template <class Point>
void ToGlobal(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value* argv) {
  // The point goes to twips, through LocalToGlobal, and back. Example: local (10, 5) becomes (200,
  // 100) twips before mapping. Both the Point and the Vector3D forms return a Point. An unbound
  // instance returns a new Point at the same coordinates.
  DisplayObject* object = nullptr;
  double px = 0, py = 0;
  if (!ConversionArgs<Point>(vm, thisValue, argv[0], object, px, py)) return;
  if (!object) {
    MakePoint(vm, result, px, py);
    return;
  }
  float x = NarrowToFloat(px * 20), y = NarrowToFloat(py * 20);
  object->LocalToGlobal(x, y, &x, &y);
  MakePoint(vm, result, double(x) * 0.05, double(y) * 0.05);
}

// globalToLocal, and globalToLocal3D (a Vector3D with z 0). A point the object cannot map (a
// flat matrix) stays where it was.
template <bool ThreeD>
void ToLocal(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value* argv) {
  // Both forms take a Point argument. For an unbound instance, lx and ly are the original doubles,
  // not values round-tripped through float.
  DisplayObject* object = nullptr;
  double px = 0, py = 0;
  if (!ConversionArgs<PointInstance>(vm, thisValue, argv[0], object, px, py)) return;
  const float gx = NarrowToFloat(px * 20), gy = NarrowToFloat(py * 20);
  float x = gx, y = gy, z = 0;
  if (object) {
    const bool mapped = ThreeD ? object->GlobalToLocalPoint(gx, gy, &x, &y, &z) : object->GlobalToLocal(gx, gy, &x, &y);
    // A failed mapping falls back to the global twips, so the result equals the input after float
    // narrowing.
    if (!mapped) x = gx, y = gy;
  }
  const double lx = object ? double(x) * 0.05 : px, ly = object ? double(y) * 0.05 : py;
  if (ThreeD) {
    // The z that GlobalToLocalPoint writes is dropped; the Vector3D always has z 0 and w 0.
    MakeVector3D(vm, result, lx, ly, 0, 0);
  } else {
    MakePoint(vm, result, lx, ly);
  }
}

// Touching edges count as overlap; an object without extent never hits.
void HitTestObject(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value* argv) {
  // Each object's local bounds are enclosed in world space and the two boxes are compared.
  // `result` is set to false first, so every early return (unbound, non-display argument,
  // point-sized bounds) answers false. Example: one box spanning x 0..100 and the other x
  // 100..200, overlapping in y, answers true.
  DisplayObjectInstance* self = nullptr;
  DisplayObject* object = ObjectOf(vm, thisValue, &self);
  if (!self) return;
  result.SetBool(false);
  DisplayObject* other = ArgumentObject(argv[0]);
  if (!object || !other) return;
  const RectF a0 = LocalBounds(*object, false), b0 = LocalBounds(*other, false);
  if (IsPoint(a0) || IsPoint(b0)) return;
  Matrix2x4 wa, wb;
  object->GetWorldMatrix(&wa);
  other->GetWorldMatrix(&wb);
  RectF a, b;
  wa.EncloseTransform(&a, a0);
  wb.EncloseTransform(&b, b0);
  result.SetBool(a.y2 >= b.y1 && b.y2 >= a.y1 && b.x2 >= a.x1 && a.x2 >= b.x1);
}

void HitTestPoint(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value* argv) {
  DisplayObjectInstance* self = nullptr;
  DisplayObject* object = ObjectOf(vm, thisValue, &self);
  if (!self) return;
  result.SetBool(false);
  if (!object) return;
  // Stage coordinates arrive in pixels and become global twips. The shape flag defaults to false
  // through kFalseDefault in the table.
  const float gx = NarrowToFloat(argv[0].AsNumber() * 20), gy = NarrowToFloat(argv[1].AsNumber() * 20);
  const bool shape = argv[2].ToBoolean();
  const RectF bounds = LocalBounds(*object, false);
  if (IsPoint(bounds)) return;
  float x = 0, y = 0;
  // When 3D is present in the object's hierarchy, the point is projected into local space. A point
  // that cannot be projected misses, and the object's own test decides the rest.
  if (object->Is3DInHierarchy(true)) {
    float z = 0;
    if (!object->GlobalToLocalPoint(gx, gy, &x, &y, &z)) return;
    result.SetBool(object->HitTestLocalPoint(x, y, shape ? unsigned(HitTest_Shape) : 0u));
    return;
  }
  Matrix2x4 level;
  object->GetLevelMatrix(&level);
  float local[2];
  // Otherwise the point is brought into local space through the inverse of the object's level
  // matrix.
  level.TransformByInverse(local, gx, gy);
  x = local[0], y = local[1];
  // A 3D descendant shows outside the flat bounds: the object's own test decides.
  if (!(object->GetFlags() & DisplayObject::Flag_Scale9) && !object->Has3DBelow()) {
    // On this fast path the local bounds act as a filter. Without the shape flag, being inside the
    // bounds is the whole answer; with it, the object's shape test decides.
    if (!(x >= bounds.x1 && x <= bounds.x2 && y >= bounds.y1 && y <= bounds.y2)) return;
    result.SetBool(!shape || object->HitTestLocalPoint(x, y, HitTest_Shape));
    return;
  }
  result.SetBool(object->HitTestLocalPoint(x, y, shape ? unsigned(HitTest_Shape) : 0u));
}

// ---- members the kit does not implement: one warning each, nothing thrown ----

void LogNotImplemented(VM& vm, const char* method) {
  // If any append fails, the warning is dropped, and with no output sink nothing is printed.
  // Nothing is ever thrown.
  StringBuffer text(vm.GetHeap());
  if (!text.AppendText("The method ") || !text.AppendText(method) || !text.AppendText(" is not implemented\n")) return;
  if (VMOutput* output = vm.GetOutput()) output->Output(VMOutput::Kind_Warning, text.ToCStr());
}

// The getter answers null. OpaqueBackgroundGetter below leaves `result` as the VM passed it.
void AccessibilityGetter(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned, Value*) {
  LogNotImplemented(vm, "instance::DisplayObject::accessibilityPropertiesGet()");
  result.SetNull();
}
void AccessibilitySetter(const MethodThunkEntry&, VM& vm, const Value&, Value&, unsigned, Value*) {
  LogNotImplemented(vm, "instance::DisplayObject::accessibilityPropertiesSet()");
}
void OpaqueBackgroundGetter(const MethodThunkEntry&, VM& vm, const Value&, Value&, unsigned, Value*) {
  LogNotImplemented(vm, "DisplayObject::opaqueBackgroundGet()");
}
void OpaqueBackgroundSetter(const MethodThunkEntry&, VM& vm, const Value&, Value&, unsigned, Value* argv) {
  // Clearing the background with undefined or null is silent; only other values log the warning.
  if (argv[0].IsUndefined() || argv[0].IsNullObject()) return;
  LogNotImplemented(vm, "DisplayObject::opaqueBackgroundSet()");
}
// A new Transform bound (weakly) to the object each time.
void TransformGetter(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  // An unbound instance passes a null object to MakeTransform.
  DisplayObjectInstance* self = nullptr;
  DisplayObject* object = ObjectOf(vm, thisValue, &self);
  if (self) MakeTransform(vm, result, object);
}
// Copies the source transform's colour, matrix (3D when this object is), view and projection.
void TransformSetter(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value* argv) {
  DisplayObject* object = ObjectOf(vm, thisValue);
  // Any argument that is not a Transform, or a Transform with no bound object, makes the setter do
  // nothing.
  auto* transform = argv[0].IsObject() && argv[0].GetObject() ? dynamic_cast<TransformInstance*>(argv[0].GetObject()) : nullptr;
  DisplayObject* source = transform ? transform->displayObject.Get() : nullptr;
  if (!object || !source) return;
  object->SetCxform(source->GetCxform());
  // The destination's own 3D state picks the matrix kind copied, not the source's.
  if (object->Is3D()) {
    object->SetMatrix3D(source->GetMatrix3D());
  } else {
    object->SetMatrix(source->GetMatrix());
  }
  Render::Matrix3x4 view;
  // The view and projection are copied only when the source reports having them; otherwise the
  // destination keeps its own.
  if (source->GetViewMatrix3D(&view, false)) object->SetViewMatrix3D(view);
  Render::Matrix4x4 projection;
  if (source->GetProjectionMatrix3D(&projection, false)) object->SetProjectionMatrix3D(projection);
}

// ---- the table ----

const ClassTypeRecord* const kNumberResult[1] = {&kNumberType};
// In these type lists, entry 0 is the result type and the following entries are argument types.
// Setters have no result, so their entry 0 is null.
const ClassTypeRecord* const kNumberArg[2] = {nullptr, &kNumberType};
const ClassTypeRecord* const kBooleanResult[1] = {&kBooleanType};
const ClassTypeRecord* const kBooleanArg[2] = {nullptr, &kBooleanType};
const ClassTypeRecord* const kStringResult[1] = {&kStringType};
const ClassTypeRecord* const kStringArg[2] = {nullptr, &kStringType};
const ClassTypeRecord* const kArrayResult[1] = {&kArrayType};
const ClassTypeRecord* const kArrayArg[2] = {nullptr, &kArrayType};
const ClassTypeRecord* const kDisplayResult[1] = {&kDisplayObjectType};
const ClassTypeRecord* const kDisplayArg[2] = {nullptr, &kDisplayObjectType};
const ClassTypeRecord* const kContainerResult[1] = {&kDisplayObjectContainerType};
const ClassTypeRecord* const kRectangleResult[1] = {&kRectangleType};
const ClassTypeRecord* const kRectangleArg[2] = {nullptr, &kRectangleType};
const ClassTypeRecord* const kRectangleOfDisplay[2] = {&kRectangleType, &kDisplayObjectType};
const ClassTypeRecord* const kPointOfPoint[2] = {&kPointType, &kPointType};
const ClassTypeRecord* const kPointOfVector[2] = {&kPointType, &kVector3DType};
const ClassTypeRecord* const kVectorOfPoint[2] = {&kVector3DType, &kPointType};
const ClassTypeRecord* const kBooleanOfDisplay[2] = {&kBooleanType, &kDisplayObjectType};
const ClassTypeRecord* const kHitPointArgs[4] = {&kBooleanType, &kNumberType, &kNumberType, &kBooleanType};
// This is the single default used: hitTestPoint's optional third argument, shapeFlag, is false.
const DefaultValueRef kFalseDefault[1] = {{DefaultValueRef::Kind_False, 0}};

// The two numbers read as minimum and maximum argument counts: 0 for getters, 1 for setters and
// one-argument methods. hitTestPoint instead takes 2 to 3 arguments with one default.
constexpr uint32_t kGet = PackMethod(MethodThunkEntry::Code_Getter, 0, 0);
constexpr uint32_t kSet = PackMethod(MethodThunkEntry::Code_Setter, 1, 1);
constexpr uint32_t kOneArg = PackMethod(MethodThunkEntry::Code_Method, 1, 1);

// Each use expands to two table entries, a getter and a setter, and both count toward the 62.
#define NUMBER_PROPERTY(name, getter, setter, scale, fallback)                                               \
  {&NumberGetter<&DisplayObject::getter, scale, fallback>, kNumberResult, name, nullptr, kGet, nullptr},   \
  {                                                                                                         \
    &NumberSetter<&DisplayObject::setter, scale>, kNumberArg, name, nullptr, kSet, nullptr                 \
  }

// rotationZ uses the same accessors as rotation, so the two always agree. x, y, width, height and
// the rotations pass through unscaled; z uses twips (20); the scale properties use percent (100)
// with fallback 1.
const MethodThunkEntry kMethods[] = {
    {&AccessibilityGetter, kUntypedArgs, "accessibilityProperties", nullptr, kGet, nullptr},
    {&AccessibilitySetter, kUntypedArgs, "accessibilityProperties", nullptr, kSet, nullptr},
    {&AlphaGetter, kNumberResult, "alpha", nullptr, kGet, nullptr},
    {&AlphaSetter, kNumberArg, "alpha", nullptr, kSet, nullptr},
    {&BlendModeGetter, kStringResult, "blendMode", nullptr, kGet, nullptr},
    {&BlendModeSetter, kStringArg, "blendMode", nullptr, kSet, nullptr},
    {&CacheAsBitmapGetter, kBooleanResult, "cacheAsBitmap", nullptr, kGet, nullptr},
    {&CacheAsBitmapSetter, kBooleanArg, "cacheAsBitmap", nullptr, kSet, nullptr},
    {&FiltersGetter, kArrayResult, "filters", nullptr, kGet, nullptr},
    {&FiltersSetter, kArrayArg, "filters", nullptr, kSet, nullptr},
    NUMBER_PROPERTY("height", GetHeight, SetHeight, 1, 0),
    {&MaskGetter, kDisplayResult, "mask", nullptr, kGet, nullptr},
    {&MaskSetter, kDisplayArg, "mask", nullptr, kSet, nullptr},
    {&NameGetter, kStringResult, "name", nullptr, kGet, nullptr},
    {&NameSetter, kStringArg, "name", nullptr, kSet, nullptr},
    {&OpaqueBackgroundGetter, kUntypedArgs, "opaqueBackground", nullptr, kGet, nullptr},
    {&OpaqueBackgroundSetter, kUntypedArgs, "opaqueBackground", nullptr, kSet, nullptr},
    NUMBER_PROPERTY("rotation", GetRotation, SetRotation, 1, 0),
    NUMBER_PROPERTY("rotationX", GetXRotation, SetXRotation, 1, 0),
    NUMBER_PROPERTY("rotationY", GetYRotation, SetYRotation, 1, 0),
    NUMBER_PROPERTY("rotationZ", GetRotation, SetRotation, 1, 0),
    {&Scale9GridGetter, kRectangleResult, "scale9Grid", nullptr, kGet, nullptr},
    {&Scale9GridSetter, kRectangleArg, "scale9Grid", nullptr, kSet, nullptr},
    NUMBER_PROPERTY("scaleX", GetXScale, SetXScale, 100, 1),
    NUMBER_PROPERTY("scaleY", GetYScale, SetYScale, 100, 1),
    NUMBER_PROPERTY("scaleZ", GetZScale, SetZScale, 100, 1),
    {&ScrollRectGetter, kRectangleResult, "scrollRect", nullptr, kGet, nullptr},
    {&ScrollRectSetter, kRectangleArg, "scrollRect", nullptr, kSet, nullptr},
    {&TransformGetter, kUntypedArgs, "transform", nullptr, kGet, nullptr},
    {&TransformSetter, kUntypedArgs, "transform", nullptr, kSet, nullptr},
    {&VisibleGetter, kBooleanResult, "visible", nullptr, kGet, nullptr},
    {&VisibleSetter, kBooleanArg, "visible", nullptr, kSet, nullptr},
    NUMBER_PROPERTY("width", GetWidth, SetWidth, 1, 0),
    NUMBER_PROPERTY("x", GetX, SetX, 1, 0),
    NUMBER_PROPERTY("y", GetY, SetY, 1, 0),
    NUMBER_PROPERTY("z", GetZ, SetZ, 20, 0),
    {&LoaderInfoGetter, kUntypedArgs, "loaderInfo", nullptr, kGet, nullptr},
    {&MouseGetter<&MouseX>, kNumberResult, "mouseX", nullptr, kGet, nullptr},
    {&MouseGetter<&MouseY>, kNumberResult, "mouseY", nullptr, kGet, nullptr},
    {&ParentGetter, kContainerResult, "parent", nullptr, kGet, nullptr},
    {&RootGetter, kDisplayResult, "root", nullptr, kGet, nullptr},
    {&StageGetter, kUntypedArgs, "stage", nullptr, kGet, nullptr},
    {&BoundsMethod<false>, kRectangleOfDisplay, "getBounds", nullptr, kOneArg, nullptr},
    {&BoundsMethod<true>, kRectangleOfDisplay, "getRect", nullptr, kOneArg, nullptr},
    {&ToLocal<false>, kPointOfPoint, "globalToLocal", nullptr, kOneArg, nullptr},
    {&ToLocal<true>, kVectorOfPoint, "globalToLocal3D", nullptr, kOneArg, nullptr},
    {&HitTestObject, kBooleanOfDisplay, "hitTestObject", nullptr, kOneArg, nullptr},
    {&HitTestPoint, kHitPointArgs, "hitTestPoint", nullptr, PackMethod(MethodThunkEntry::Code_Method, 2, 3, false, 1),
     kFalseDefault},
    {&ToGlobal<PointInstance>, kPointOfPoint, "localToGlobal", nullptr, kOneArg, nullptr},
    {&ToGlobal<Vector3DInstance>, kPointOfVector, "local3DToGlobal", nullptr, kOneArg, nullptr},
};

#undef NUMBER_PROPERTY

// The class traits are built with EventDispatcher's class traits and native instance traits for
// DisplayObjectInstance, so every script instance carries the binding that ThisOf reads.
GcPtr<ClassTraits>& Factory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<EventDispatcherClassTraits, NativeInstanceTraits<DisplayObjectInstance>>(out, vm, kDisplayObjectClassInfo,
                                                                                                     Traits::Type_DisplayObject);
}

// A null-terminated list holding one interface.
const ClassTypeRecord* const kInterfaces[2] = {&kIBitmapDrawableType, nullptr};

}  // namespace DisplayObjectNatives

// This keeps the table in step with the member count recorded below; adding or removing an entry
// without updating the assertion stops the build.
static_assert(std::size(DisplayObjectNatives::kMethods) == 62, "DisplayObject has 62 members");

// The type record holds the instance size, a member count taken from kMethods, the package and
// class name, the base class EventDispatcher, and the interface list.
const ClassTypeRecord kDisplayObjectType = {ClassTypeRecord::Flag_Present,
                                            sizeof(DisplayObjectInstance),
                                            0,
                                            0,
                                            uint16_t(std::size(DisplayObjectNatives::kMethods)),
                                            0,
                                            "DisplayObject",
                                            "flash.display",
                                            &kEventDispatcherType,
                                            DisplayObjectNatives::kInterfaces};
// The class info ties together the type record, the factory and the method table.
const ClassInfoRecord kDisplayObjectClassInfo = {&kDisplayObjectType, &DisplayObjectNatives::Factory, nullptr, nullptr,
                                                 DisplayObjectNatives::kMethods, nullptr};

// Names are compared exactly; an unknown one is "normal", without an error.
uint8_t BlendKindOf(const Value& name) {
  // A null or non-string value gives kind 0.
  uint8_t kind = 0;
  if (name.IsString() && !name.IsNullString()) {
    const ASStringNode* text = name.GetStringNode();
    using DisplayObjectNatives::kBlendNames;
    // The loop starts at 2, so neither "normal" entry is ever matched and kind 1 is never
    // returned. Lengths are compared before bytes, so a name that only shares a prefix with an
    // entry does not match it. Example: "screen" gives 4.
    for (uint8_t i = 2; i < std::size(kBlendNames); ++i) {
      if (std::strlen(kBlendNames[i]) == text->size && std::memcmp(kBlendNames[i], text->text, text->size) == 0) kind = i;
    }
  }
  return kind;
}

}  // namespace Calyxa::Orl::AS3
