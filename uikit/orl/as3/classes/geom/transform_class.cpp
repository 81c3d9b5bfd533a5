// flash.geom.Transform: a view of one display object's matrices, colour transform, perspective
// and bounds. It keeps nothing but a weak link: every getter builds a new value from the display
// object, every setter writes one. A script-made Transform, or one whose display object went,
// sets nothing and reads nulls or identities.

#include "uikit/orl/as3/classes/display/display_object_instance.h"
#include "uikit/orl/as3/classes/geom/color_transform.h"
#include "uikit/orl/as3/classes/geom/geom3d_classes.h"
#include "uikit/orl/as3/classes/geom/geom_support.h"
#include "uikit/orl/as3/classes/geom/script_units.h"
#include "uikit/orl/as3/vm/instance_traits.h"
#include "uikit/orl/display/geom_data.h"
#include "uikit/orl/movie/movie_impl.h"
#include "uikit/orl/movie_root_hooks.h"

#include <cmath>
#include <iterator>

namespace Calyxa::Orl::AS3 {

using Render::Matrix2x4;
using Render::Matrix3x4;

// Finds the Transform class through the movie VM's class cache, falling back to a lookup by type,
// and constructs an instance with no arguments. An exception raised by either step returns false
// with that exception left pending. A missing class, or a result that is not a TransformInstance,
// raises a memory error instead. On success the new instance gets a weak link to `object` and is
// swapped into `out`, so `out` holds nothing on any failure.
bool MakeTransform(VM& vm, Value& out, DisplayObject* object) {
  ClassTraits* traits = nullptr;
  if (auto* movieVM = dynamic_cast<MovieVM*>(&vm)) traits = movieVM->GetCachedClass(MovieVM::Cache_Transform);
  if (!traits) traits = vm.GetClassTraitsForType(kTransformType);
  if (vm.IsExceptionPending()) return false;
  Class* classObject = traits ? traits->GetInstanceTraits()->GetClass() : nullptr;
  Value made;
  if (classObject) classObject->Construct(made, 0, nullptr);
  if (vm.IsExceptionPending()) return false;
  auto* transform = made.IsObject() && made.GetObject() ? dynamic_cast<TransformInstance*>(made.GetObject()) : nullptr;
  if (!transform) {
    vm.RaiseMemoryError();
    return false;
  }
  transform->displayObject.Set(object);
  out.Swap(made);
  return true;
}

// Stores a 3x4 display matrix whose translation column is in twips, then rebuilds the fields of
// the geometry record that x, y, z, the rotations and the scales read. The record is read only
// after SetMatrix3D, and only those fields are overwritten, so the rest keep what the object
// holds. Positions are truncated twips, for example 10 pixels stored as 200 gives X 200. Euler
// angles in radians become degrees, and each scale is its column's length in percent, so an
// identity matrix gives 100.
void SetDisplayMatrix3D(DisplayObject* object, const Matrix3x4& rows) {
  object->SetMatrix3D(rows);
  // x, y, z, the rotations and the scales read the geometry record: it follows the matrix.
  GeomData geom;
  object->GetGeomData(&geom);
  geom.X = SaturatingTrunc<int32_t>(rows.M[0][3]);
  geom.Y = SaturatingTrunc<int32_t>(rows.M[1][3]);
  geom.Z = double(SaturatingTrunc<int32_t>(rows.M[2][3]));
  float rx = 0, ry = 0, rz = 0;
  Geom3D::EulerAngles(rows, &rx, &ry, &rz);
  geom.XRotation = double(rx) * 180 / Geom3D::kPi;
  geom.YRotation = double(ry) * 180 / Geom3D::kPi;
  geom.Rotation = double(rz) * 180 / Geom3D::kPi;
  auto column = [&rows](int c) {
    return double(std::sqrt(rows.M[0][c] * rows.M[0][c] + rows.M[1][c] * rows.M[1][c] + rows.M[2][c] * rows.M[2][c]) * 100.0f);
  };
  geom.XScale = column(0);
  geom.YScale = column(1);
  geom.ZScale = column(2);
  object->SetGeomData(geom);
}

namespace TransformNatives {

using Geom3D::kPi;

// The receiver's display object, or null (also when the receiver is not a Transform, with its
// error pending; `ok` tells the two apart).
DisplayObject* ObjectOf(VM& vm, const Value& thisValue, bool* ok = nullptr) {
  // GeomThis leaves an error pending when the receiver is not a Transform. A Transform whose
  // display object was never set or has gone yields null with ok still true.
  auto* self = GeomThis<TransformInstance>(vm, thisValue);
  if (ok) *ok = self != nullptr;
  return self ? self->displayObject.Get() : nullptr;
}

// The Cxform keeps offsets as fractions of 255, so they are scaled back for the script. An Add
// value of 1.0 reads back as redOffset 255. The multipliers pass unchanged. The eight constructor
// arguments run red, green, blue and alpha multipliers, then the same four offsets.
bool MakeColorTransform(VM& vm, Value& out, const Render::Cxform& cx) {
  const auto& mult = cx.M[Render::Cxform::Mult];
  const auto& add = cx.M[Render::Cxform::Add];
  return ConstructGeom(vm, MovieVM::Cache_ColorTransform, kColorTransformType, out,
                       {mult[0], mult[1], mult[2], mult[3], double(add[0] * 255.0f), double(add[1] * 255.0f),
                        double(add[2] * 255.0f), double(add[3] * 255.0f)});
}

// A script Matrix of a display matrix: translation in pixels.
bool MakeScriptMatrix(VM& vm, Value& out, const Matrix2x4& m) {
  // The script's a and d come from the diagonal, b from M[1][0] and c from M[0][1]. Translation is
  // in twips, and multiplying by 0.05 divides by 20, so 200 twips reads as tx 10.
  return MakeMatrix(vm, out, m.M[0][0], m.M[1][0], m.M[0][1], m.M[1][1], double(m.M[0][3] * 0.05f), double(m.M[1][3] * 0.05f));
}

// A Matrix3D of a display 3D matrix, translation in twips as stored, linked to `owner`.
bool MakeOwnedMatrix3D(VM& vm, Value& out, const Matrix3x4& rows, DisplayObject* owner) {
  // The three rows fill the first 12 slots of the row-major Mat4, and its fourth row stays
  // identity. Setting `owner` afterwards is what lets later changes to the script Matrix3D reach
  // the display object.
  Geom3D::Mat4 m = Geom3D::Identity();
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 4; ++c) m.m[4 * r + c] = rows.M[r][c];
  }
  if (!MakeMatrix3D(vm, out, m)) return false;
  if (Matrix3DInstance* made = AsMatrix3D(out)) made->owner.Set(owner);
  return true;
}

// An unlinked Transform reads as an identity colour transform. The error case writes no result.
void ColorTransformGetter(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  bool ok = false;
  DisplayObject* object = ObjectOf(vm, thisValue, &ok);
  if (ok) MakeColorTransform(vm, result, object ? object->GetCxform() : Render::Cxform());
}

void ColorTransformSetter(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value* argv) {
  DisplayObject* object = ObjectOf(vm, thisValue);
  if (!object) return;
  // Replaces the object's whole colour transform. A null argument leaves an identity colour
  // transform, as the tests check.
  object->SetCxform(ColorTransformInstance::ToCxform(AsColorTransform(argv[0])));
  // Once set from script, the object is no longer driven by its timeline. Every setter in this
  // file does the same.
  object->SetTimelineControlled(false);
}

void ConcatenatedColorTransform(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  bool ok = false;
  DisplayObject* object = ObjectOf(vm, thisValue, &ok);
  if (!ok) return;
  Render::Cxform total;
  int steps = 0;
  // Appends the object's own colour transform first, then each ancestor's in turn, visiting at
  // most 4096 objects. An unlinked Transform skips the loop and gives identity. For example, a
  // child at red multiplier 0.5 inside a parent at 0.5 with offset 10 gives 0.25 and offset 10.
  for (DisplayObject* o = object; o && steps < 4096; o = o->GetParent(), ++steps) total.Append(o->GetCxform());
  MakeColorTransform(vm, result, total);
}

void ConcatenatedMatrix(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  bool ok = false;
  DisplayObject* object = ObjectOf(vm, thisValue, &ok);
  if (!ok) return;
  Matrix2x4 total;
  total.SetIdentity();
  int steps = 0;
  // Follows the same order and cap as the colour chain, starting from identity. The result is the
  // object's matrix carried up through every ancestor.
  for (DisplayObject* o = object; o && steps < 4096; o = o->GetParent(), ++steps) total.Append(o->GetMatrix());
  MakeScriptMatrix(vm, result, total);
}

void MatrixGetter(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  bool ok = false;
  DisplayObject* object = ObjectOf(vm, thisValue, &ok);
  if (!ok) return;
  Matrix2x4 identity;
  identity.SetIdentity();
  MakeScriptMatrix(vm, result, object ? object->GetMatrix() : identity);
}

void MatrixSetter(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value* argv) {
  DisplayObject* object = ObjectOf(vm, thisValue);
  if (!object) return;
  if (MatrixInstance* matrix = AsMatrix(argv[0])) {
    Matrix2x4 m;
    m.SetIdentity();
    // Each component is narrowed to float first, so huge script values become float infinities
    // rather than an out-of-range conversion. The translations are then multiplied by 20 to give
    // twips.
    m.M[0][0] = NarrowToFloat(matrix->a), m.M[0][1] = NarrowToFloat(matrix->c);
    m.M[1][0] = NarrowToFloat(matrix->b), m.M[1][1] = NarrowToFloat(matrix->d);
    m.M[0][3] = NarrowToFloat(matrix->tx) * 20.0f;
    m.M[1][3] = NarrowToFloat(matrix->ty) * 20.0f;
    object->SetMatrix(m);
    GeomData geom;
    object->GetGeomData(&geom);
    const double a = m.M[0][0], b = m.M[1][0], c = m.M[0][1], d = m.M[1][1];
    geom.X = SaturatingTrunc<int32_t>(m.M[0][3]);
    geom.Y = SaturatingTrunc<int32_t>(m.M[1][3]);
    // Rotation and the scales come from the first two columns. For a=2, d=3 the scales are 200 and
    // 300 percent. For a=0, b=1, c=-1, d=0 the rotation is atan2(1, 0), which is 90 degrees.
    geom.Rotation = std::atan2(b, a) * 180 / kPi;
    geom.XScale = std::sqrt(a * a + b * b) * 100;
    geom.YScale = std::sqrt(c * c + d * d) * 100;
    geom.Matrix = m;
    geom.Applied = m;
    object->SetGeomData(geom);
  }
  // A non-Matrix argument, null included, writes nothing, yet timeline control is still dropped.
  object->SetTimelineControlled(false);
}

void Matrix3DGetter(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  bool ok = false;
  DisplayObject* object = ObjectOf(vm, thisValue, &ok);
  if (!ok) return;
  if (!object) {
    result.SetNull();
    return;
  }
  // Translation stays in twips as stored. The returned Matrix3D is owned, so changes made to it
  // write back to this object.
  MakeOwnedMatrix3D(vm, result, object->GetMatrix3D(), object);
}

void Matrix3DSetter(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value* argv) {
  DisplayObject* object = ObjectOf(vm, thisValue);
  if (!object) return;
  if (Matrix3DInstance* matrix = AsMatrix3D(argv[0])) {
    Render::Matrix4x4 all;
    matrix->ToMatrix4x4(&all);
    Matrix3x4 rows;
    for (int r = 0; r < 3; ++r) {
      // Takes the top three rows of the 4x4 matrix. The translation column is scaled from pixels
      // to twips, so 10 becomes 200.
      for (int c = 0; c < 4; ++c) rows.M[r][c] = all.M[r][c];
      rows.M[r][3] *= 20.0f;
    }
    SetDisplayMatrix3D(object, rows);
  } else if (object->Is3D()) {
    // Anything other than a Matrix3D drops the object out of 3D mode, if it was in it. The tests
    // show this resets the geometry to X 0 and scale 100.
    object->Clear3D();
  }
  object->SetTimelineControlled(false);
}

void PerspectiveGetter(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  bool ok = false;
  DisplayObject* object = ObjectOf(vm, thisValue, &ok);
  if (!ok) return;
  // Both an unlinked Transform and an object never given a perspective read as null.
  if (!object || !object->HasPerspective()) {
    result.SetNull();
    return;
  }
  MovieRootHooks* hooks = object->GetRootHooks();
  const bool isRoot = hooks && hooks->GetMainTimeline() == object;
  MovieImpl* movie = object->GetMovieImpl();
  const double fieldOfView = object->GetFieldOfView();
  // Focal length is stored in twips, and 0.05 turns it into pixels.
  const double focal = object->GetFocalLength() * 0.05;
  float cx = 0, cy = 0;
  object->GetProjectionCenter(&cx, &cy);
  if (DisplayObject* parent = object->GetParent()) {
    float lx = cx, ly = cy;
    // The centre is stored in global twips and handed back in the parent's space. If the
    // conversion fails, the global value is kept.
    if (parent->GlobalToLocal(cx, cy, &lx, &ly)) cx = lx, cy = ly;
  }
  // The main timeline, or a centre that came out NaN, takes the middle of the movie's visible
  // frame as its centre.
  if ((isRoot || std::isnan(cx) || std::isnan(cy)) && movie) {
    const Render::RectF frame = movie->GetVisibleFrame();
    cx = (frame.x1 + frame.x2) / 2, cy = (frame.y1 + frame.y2) / 2;
  }
  if (!ConstructGeom(vm, MovieVM::Cache_PerspectiveProjection, kPerspectiveProjectionType, result,
                     {fieldOfView, focal, double(cx * 0.05f), double(cy * 0.05f)})) {
    return;
  }
  auto* made = dynamic_cast<PerspectiveProjectionInstance*>(result.GetObject());
  if (!made) return;
  made->owner.Set(object);
  if (isRoot) {
    const float half = VisibleFrameWidth(vm) * 0.5f;
    // For the main timeline, the focal length is recomputed from the visible frame: half its width
    // over tan(fieldOfView/2). With an 800-pixel frame and 90 degrees this gives 400.
    made->focalLength = double(half) / std::tan(fieldOfView * 0.5 * kPi / 180);
  }
}

void PerspectiveSetter(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value* argv) {
  DisplayObject* object = ObjectOf(vm, thisValue);
  if (!object) return;
  auto* p = argv[0].IsObject() && argv[0].GetObject() ? dynamic_cast<PerspectiveProjectionInstance*>(argv[0].GetObject()) : nullptr;
  if (!p) {
    // Null removes the perspective. Focal length and field of view go to zero and both projection
    // and view matrices are cleared.
    object->SetFocalLength(0);
    object->SetFieldOfView(0);
    object->ClearProjectionMatrix3D();
    object->ClearViewMatrix3D();
    return;
  }
  // The focal length always follows the field of view and the visible frame.
  const double focal = double(VisibleFrameWidth(vm) * 0.5f) / std::tan(p->fieldOfView * 0.5 * kPi / 180);
  // The script object is updated too and linked to the display object, so its own setters write
  // through from now on.
  p->focalLength = focal;
  p->owner.Set(object);
  // Example: fieldOfView 60 over a 550-pixel frame gives 275/tan(30 degrees), about 476.3 pixels,
  // stored times 20 as twips. The field of view is narrowed to float.
  object->SetFocalLength(focal * 20);
  object->SetFieldOfView(double(NarrowToFloat(p->fieldOfView)));
  float cx = p->centreX * 20.0f, cy = p->centreY * 20.0f;
  // The centre is given in pixels in the parent's space and stored as global twips. For a parent
  // at the origin, (100, 50) becomes (2000, 1000).
  if (DisplayObject* parent = object->GetParent()) parent->LocalToGlobal(cx, cy, &cx, &cy);
  object->SetProjectionCenter(cx, cy);
}

// Half away from zero, then truncated.
int32_t RoundPixels(float twips) {
  const float pixels = twips * 0.05f;
  // Examples: 210 twips is 10.5 pixels and rounds to 11, while -210 twips rounds to -11. NaN gives
  // 0.
  return SaturatingTrunc<int32_t>(pixels > 0 ? double(pixels) + 0.5 : double(pixels) - 0.5);
}

void PixelBounds(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  bool ok = false;
  DisplayObject* object = ObjectOf(vm, thisValue, &ok);
  if (!ok) return;
  if (!object) {
    result.SetNull();
    return;
  }
  Render::RectF r;
  // Bounds use the object's own matrix, so they lie in its parent's space in twips. Width and
  // height are rounded from the extents, not from the rounded corners.
  object->GetBounds(&r, object->GetMatrix());
  MakeRectangle(vm, result, RoundPixels(r.x1), RoundPixels(r.y1), RoundPixels(r.x2 - r.x1), RoundPixels(r.y2 - r.y1));
}

void GetRelativeMatrix3D(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value* argv) {
  bool ok = false;
  DisplayObject* object = ObjectOf(vm, thisValue, &ok);
  if (!ok) return;
  DisplayObjectInstance* relative = AsDisplayObjectInstance(argv[0]);
  // The argument is checked before the link, so anything but a display object throws error 2007
  // even on an unlinked Transform.
  if (!relative) {
    vm.ThrowTypeError(VM::Error(vm, 2007));
    return;
  }
  if (!object) {
    result.SetNull();
    return;
  }
  Matrix3x4 world, other, inverse, product;
  object->GetWorldMatrix3D(&world);
  other.SetIdentity();
  // A display object instance with no display object leaves `other` at identity, and the result is
  // then simply the world matrix.
  if (DisplayObject* target = relative->GetDisplayObject()) target->GetWorldMatrix3D(&other);
  other.GetInverse(&inverse);
  // inverse(other) times world expresses this object's world matrix in the other object's space.
  // The result is owned by this object.
  product.SetProduct(inverse, world);
  MakeOwnedMatrix3D(vm, result, product, object);
}

// Index 0 names the result type and later entries the argument types. Setters have no result and
// so start with null. getRelativeMatrix3D returns a Matrix3D and accepts any type, leaving the
// display-object check to the native.
const ClassTypeRecord* const kColorResult[1] = {&kColorTransformType};
const ClassTypeRecord* const kColorArg[2] = {nullptr, &kColorTransformType};
const ClassTypeRecord* const kMatrixResult[1] = {&kMatrixType};
const ClassTypeRecord* const kMatrixArg[2] = {nullptr, &kMatrixType};
const ClassTypeRecord* const kMatrix3DResult[1] = {&kMatrix3DType};
const ClassTypeRecord* const kMatrix3DArg[2] = {nullptr, &kMatrix3DType};
const ClassTypeRecord* const kPerspectiveResult[1] = {&kPerspectiveProjectionType};
const ClassTypeRecord* const kPerspectiveArg[2] = {nullptr, &kPerspectiveProjectionType};
const ClassTypeRecord* const kRectangleResult[1] = {&kRectangleType};
const ClassTypeRecord* const kRelativeArgs[2] = {&kMatrix3DType, nullptr};

// Getter and setter of one property share a name and are told apart by GeomGetter or GeomSetter.
const MethodThunkEntry kMethods[] = {
    {&ColorTransformGetter, kColorResult, "colorTransform", nullptr, GeomGetter(), nullptr},
    {&ColorTransformSetter, kColorArg, "colorTransform", nullptr, GeomSetter(), nullptr},
    {&ConcatenatedColorTransform, kColorResult, "concatenatedColorTransform", nullptr, GeomGetter(), nullptr},
    {&ConcatenatedMatrix, kMatrixResult, "concatenatedMatrix", nullptr, GeomGetter(), nullptr},
    {&MatrixGetter, kMatrixResult, "matrix", nullptr, GeomGetter(), nullptr},
    {&MatrixSetter, kMatrixArg, "matrix", nullptr, GeomSetter(), nullptr},
    {&Matrix3DGetter, kMatrix3DResult, "matrix3D", nullptr, GeomGetter(), nullptr},
    {&Matrix3DSetter, kMatrix3DArg, "matrix3D", nullptr, GeomSetter(), nullptr},
    {&PerspectiveGetter, kPerspectiveResult, "perspectiveProjection", nullptr, GeomGetter(), nullptr},
    {&PerspectiveSetter, kPerspectiveArg, "perspectiveProjection", nullptr, GeomSetter(), nullptr},
    {&PixelBounds, kRectangleResult, "pixelBounds", nullptr, GeomGetter(), nullptr},
    {&GetRelativeMatrix3D, kRelativeArgs, "getRelativeMatrix3D", nullptr, GeomMethod(1, 1), nullptr},
};

GcPtr<ClassTraits>& Factory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<ObjectClassTraits, NativeInstanceTraits<TransformInstance>>(out, vm, kTransformClassInfo, 0);
}

}  // namespace TransformNatives

// The method count comes from kMethods itself, so adding an entry keeps the record in step. The
// class's base is kObjectType.
const ClassTypeRecord kTransformType = {ClassTypeRecord::Flag_Present,
                                        sizeof(TransformInstance),
                                        0,
                                        0,
                                        uint16_t(std::size(TransformNatives::kMethods)),
                                        0,
                                        "Transform",
                                        "flash.geom",
                                        &kObjectType,
                                        kNoInterfaces};
const ClassInfoRecord kTransformClassInfo = {&kTransformType, &TransformNatives::Factory, nullptr, nullptr, TransformNatives::kMethods,
                                             nullptr};

}  // namespace Calyxa::Orl::AS3
