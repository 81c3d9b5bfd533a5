// flash.geom.PerspectiveProjection (plain data, or linked to a display object whose perspective
// it then sets) and flash.geom.Utils3D (projection of vectors through a Matrix3D, and a matrix
// turned part way towards a point).

#include "uikit/orl/as3/classes/geom/geom3d_classes.h"
#include "uikit/orl/as3/classes/geom/geom3d_support.h"
#include "uikit/orl/as3/classes/geom/geom_support.h"
#include "uikit/orl/as3/classes/geom/script_units.h"
#include "uikit/orl/as3/runtime/movie_root.h"
#include "uikit/orl/movie/movie_impl.h"

#include <cmath>
#include <iterator>
#include <vector>

namespace Calyxa::Orl::AS3 {

using Geom3D::Mat4;

namespace {

using Geom3D::kEps;
using Geom3D::kPi;

// Only a MovieVM has a movie root. Any other VM, or a missing root, gives nullptr, which callers
// treat as having no movie.
MovieImpl* MovieOfVM(VM& vm) {
  auto* movieVM = dynamic_cast<MovieVM*>(&vm);
  MovieRoot* root = movieVM ? movieVM->GetMovieRoot() : nullptr;
  return root ? root->GetMovieImpl() : nullptr;
}

}  // namespace

// Returns 0 when there is no movie, so the setters that use it then work with a zero frame width.
float VisibleFrameWidth(VM& vm) {
  MovieImpl* movie = MovieOfVM(vm);
  if (!movie) return 0;
  const Render::RectF frame = movie->GetVisibleFrameRect();
  return frame.x2 - frame.x1;
}

// Only focalLength is given a value in the initialiser list; the script constructor may overwrite
// it.
PerspectiveProjectionInstance::PerspectiveProjectionInstance(InstanceTraits* traits)
    : ObjectInstance(traits), focalLength(250 / std::tan(0.4799655442984406)) {}

void PerspectiveProjectionInstance::AS3Constructor(unsigned argc, const Value* argv) {
  double numbers[4] = {0, 0, 0, 0};
  unsigned converted = 0;
  while (converted < argc && converted < 4 && argv[converted].ToNumber(numbers[converted])) ++converted;
  // A zero first or second argument keeps the current value. Example: (0, 300) keeps fieldOfView
  // and sets focalLength to 300. A NaN passes the != 0 test and is stored.
  if (converted >= 1 && numbers[0] != 0) fieldOfView = numbers[0];
  if (converted >= 2 && numbers[1] != 0) focalLength = numbers[1];
  // The centre changes only when the third and fourth arguments both converted and neither is NaN;
  // one alone is ignored.
  if (converted >= 4 && !std::isnan(numbers[2]) && !std::isnan(numbers[3])) {
    centreX = NarrowToFloat(numbers[2]);
    centreY = NarrowToFloat(numbers[3]);
  }
}

namespace PerspectiveNatives {

using PP = PerspectiveProjectionInstance;

#define PP_THIS_OR_RETURN \
  auto* self = GeomThis<PP>(vm, thisValue); \
  if (!self) return

// Copies both values to the linked display object, with the focal length multiplied by 20, the
// same factor CentreSetter applies to the centre. With no owner, the values stay on the instance
// alone.
void PushToOwner(const PP& self) {
  DisplayObject* object = self.owner.Get();
  if (!object) return;
  object->SetFieldOfView(self.fieldOfView);
  object->SetFocalLength(self.focalLength * 20);
}

void FieldOfViewGetter(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  PP_THIS_OR_RETURN;
  result.SetNumber(self->fieldOfView);
}

void FieldOfViewSetter(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value* argv) {
  PP_THIS_OR_RETURN;
  // The value is narrowed to float before it is stored, so the getter returns the rounded number.
  self->fieldOfView = double(NarrowToFloat(argv[0].AsNumber()));
  const float half = VisibleFrameWidth(vm) * 0.5f;
  // The focal length is half the visible frame width divided by the tangent of half the field of
  // view in radians. Example: width 500 and fieldOfView 90 give 250 / tan(45 degrees) = 250. With
  // no movie the width is 0, so focalLength becomes 0.
  self->focalLength = double(half) / std::tan(((self->fieldOfView * 0.5) * kPi) / 180);
  // The push comes after both values have changed, so the owner receives a matching pair.
  PushToOwner(*self);
}

void FocalLengthGetter(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  PP_THIS_OR_RETURN;
  result.SetNumber(self->focalLength);
}

void FocalLengthSetter(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value* argv) {
  PP_THIS_OR_RETURN;
  self->focalLength = double(NarrowToFloat(argv[0].AsNumber()));
  // The field of view is recomputed from the arctangent of the frame width over twice the new
  // focal length, so both values stay tied together through the frame width.
  self->fieldOfView = std::atan(double(VisibleFrameWidth(vm)) / (self->focalLength * 2)) * 114.59155902616465;
  PushToOwner(*self);
}

void CentreGetter(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  PP_THIS_OR_RETURN;
  // The point is built from the stored centre; only CentreSetter writes centreX and centreY.
  MakePoint(vm, result, self->centreX, self->centreY);
}

void CentreSetter(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value* argv) {
  PP_THIS_OR_RETURN;
  auto* p = GeomArg<PointInstance>(vm, argv[0]);
  if (!p) return;
  self->centreX = NarrowToFloat(p->x);
  self->centreY = NarrowToFloat(p->y);
  // Unlike the other setters, this one pushes only the centre, multiplied by 20, and only when an
  // owner exists.
  if (DisplayObject* object = self->owner.Get()) object->SetProjectionCenter(self->centreX * 20.0f, self->centreY * 20.0f);
}

void ToMatrix3D(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  PP_THIS_OR_RETURN;
  // The width is 500 when there is no owner. With an owner it is the absolute width of the movie's
  // visible frame times 0.05, or 0 when the owner has no movie.
  float w = 500;
  if (DisplayObject* object = self->owner.Get()) {
    MovieImpl* movie = object->GetMovieImpl();
    const Render::RectF frame = movie ? movie->GetVisibleFrame() : Render::RectF{0, 0, 0, 0};
    w = std::fabs(frame.x2 - frame.x1) * 0.05f;
  }
  float f = 0;
  // A stored nonzero focalLength is used as it is; only a zero one leads to deriving f in float
  // from w and the field of view. Example: w=500 and fieldOfView 90 give f=250 / tan(45 degrees) =
  // 250.
  if (self->focalLength != 0) {
    f = NarrowToFloat(self->focalLength);
  } else {
    f = (w * 0.5f) / std::tan(NarrowToFloat((self->fieldOfView * kPi) / 180) * 0.5f);
  }
  // Value-initialised, so every element is zero except 0 and 5, which hold f, and 10 and 14, which
  // hold 1.
  Mat4 m{};
  m.m[0] = m.m[5] = double(f);
  m.m[10] = m.m[14] = 1;
  MakeMatrix3D(vm, result, m);
}

#undef PP_THIS_OR_RETURN

// As in the other geom classes, each type list gives the result type first, or nullptr, and then
// the argument types.
const ClassTypeRecord* const kNumberResult[1] = {&kNumberType};
const ClassTypeRecord* const kNumberArg[2] = {nullptr, &kNumberType};
const ClassTypeRecord* const kPointResult[1] = {&kPointType};
const ClassTypeRecord* const kPointArg[2] = {nullptr, &kPointType};
const ClassTypeRecord* const kMatrixResult[1] = {&kMatrix3DType};

// Each property has two entries under the same name, a getter and a setter; toMatrix3D is the one
// plain method.
const MethodThunkEntry kMethods[] = {
    {&FieldOfViewGetter, kNumberResult, "fieldOfView", nullptr, GeomGetter(), nullptr},
    {&FieldOfViewSetter, kNumberArg, "fieldOfView", nullptr, GeomSetter(), nullptr},
    {&FocalLengthGetter, kNumberResult, "focalLength", nullptr, GeomGetter(), nullptr},
    {&FocalLengthSetter, kNumberArg, "focalLength", nullptr, GeomSetter(), nullptr},
    {&CentreGetter, kPointResult, "projectionCenter", nullptr, GeomGetter(), nullptr},
    {&CentreSetter, kPointArg, "projectionCenter", nullptr, GeomSetter(), nullptr},
    {&ToMatrix3D, kMatrixResult, "toMatrix3D", nullptr, GeomMethod(0, 0), nullptr},
};

GcPtr<ClassTraits>& Factory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<ObjectClassTraits, NativeInstanceTraits<PerspectiveProjectionInstance>>(out, vm,
                                                                                                  kPerspectiveProjectionClassInfo, 0);
}

}  // namespace PerspectiveNatives

namespace Utils3DNatives {

// A term of the perspective row counts only when its element is not negligible.
double Term(double element, double value) { return std::fabs(element) > kEps ? element * value : 0; }

// argv[0] must be a Matrix3D and argv[1] a Vector3D. The vector is fetched only after the matrix
// is found, and nothing is returned when either is missing.
void ProjectVector(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned, Value* argv) {
  auto* matrix = GeomArg<Matrix3DInstance>(vm, argv[0]);
  auto* v = matrix ? GeomArg<Vector3DInstance>(vm, argv[1]) : nullptr;
  if (!v) return;
  const double* m = matrix->m.m;
  // When elements 12, 13 and 14 are all within kEps of zero, the divisor is 1 and no division
  // happens.
  const bool any = std::fabs(m[12]) > kEps || std::fabs(m[13]) > kEps || std::fabs(m[14]) > kEps;
  // Example: element 14 = 0.5, the other two negligible, and z = 4 give w = 2, so the transformed
  // point is halved.
  const double w = any ? Term(m[13], v->y) + Term(m[12], v->x) + Term(m[14], v->z) : 1;
  const double in[3] = {v->x, v->y, v->z};
  double out[3];
  Geom3D::TransformPoint(matrix->m, in, out);
  // A w too close to zero is not divided by, and a w close to 1 is skipped because dividing by it
  // would change nothing.
  if (std::fabs(w) > 1e-12 && std::fabs(1 - w) > 1e-12) {
    const double inv = 1 / w;
    out[0] *= inv, out[1] *= inv, out[2] *= inv;
  }
  // result gets the projected coordinates; the input vector is only read.
  AllocVector3D(vm, result, out[0], out[1], out[2]);
}

// The t values go to uvts[i] of each triple; a null uvts is refused like the other vectors
// (it is where the t values are kept between the two passes).
void ProjectVectors(const MethodThunkEntry&, VM& vm, const Value&, Value&, unsigned, Value* argv) {
  // The arguments are matrix, vertices, projected output and uvts. Each is fetched only when the
  // one before was found, so one bad argument ends the call before any vector is touched.
  auto* matrix = GeomArg<Matrix3DInstance>(vm, argv[0]);
  NumberVector* verts = matrix ? NumberVectorArg(vm, argv[1]) : nullptr;
  VectorBase* projected = verts ? VectorArg(vm, argv[2]) : nullptr;
  NumberVector* uvts = projected ? NumberVectorArg(vm, argv[3]) : nullptr;
  if (!uvts) return;
  const uint64_t n = verts->GetLength();
  // A fixed-length projected vector must already hold two values for every three vertex numbers.
  // Example: n = 9 needs at least 6, and a shorter one ends the call before anything is written.
  if (projected->IsFixed() && projected->GetLength() * 3 < n * 2) return;
  // uvts must reach n elements. A non-fixed one is grown; a fixed one that is too short, or a
  // failed SetLength, ends the call.
  if (uvts->GetLength() < n) {
    if (uvts->IsFixed()) return;
    if (!uvts->SetLength(n)) return;
  }
  const size_t triples = Geom3D::Triples(size_t(n));
  std::vector<double> ts, scratch;
  // DirectNumbers gives storage inside projected for 2 * triples values when it can. Otherwise the
  // results go to scratch and are stored afterwards.
  double* out = triples ? DirectNumbers(*projected, 2 * triples) : nullptr;
  if (!out) {
    scratch.resize(2 * triples);
    out = scratch.data();
  }
  // The t values go to the last slot of each whole triple (the texture coordinates stay): straight
  // into uvts when every triple is whole, else through a copy that leaves out the cut-short one.
  const bool whole = n % 3 == 0;
  if (!whole) ts.resize(triples);
  // When every triple is whole, t points at uvts element 2 and ProjectVertices writes every third
  // slot (stride 3). Otherwise the t values are packed into ts with stride 1 and copied in below.
  double* t = whole && triples ? &uvts->ElementAt(2) : ts.data();
  Geom3D::ProjectVertices(matrix->m, verts->GetData(), size_t(n), out, t, whole ? 3 : 1);
  // The copy does work only in the cut-short case, since ts stays empty when n is a multiple of 3,
  // and it stops at the end of uvts.
  for (size_t k = 0; k < ts.size() && 3 * k + 2 < uvts->GetLength(); ++k) uvts->ElementAt(3 * k + 2) = ts[k];
  // scratch holds values only when DirectNumbers gave no storage for a nonzero number of triples;
  // this is where those results reach projected.
  if (!scratch.empty()) StoreNumbers(*projected, 0, scratch.data(), scratch.size());
}

void PointTowards(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned, Value* argv) {
  // argv[1] is the matrix to turn and argv[2] must be a Vector3D; if either check fails, nothing
  // is returned.
  const double percent = argv[0].AsNumber();
  auto* matrix = GeomArg<Matrix3DInstance>(vm, argv[1]);
  if (!matrix || !GeomArg<Vector3DInstance>(vm, argv[2])) return;
  // The turn works on a copy, so the argument matrix is not changed. PointMatrixAt receives the
  // arguments from argv[2] on.
  Mat4 turned = matrix->m;
  PointMatrixAt(vm, turned, 1, argv + 2);
  Mat4 blended = Geom3D::Identity();
  // Blend mixes the original and the turned matrix by percent into blended, which starts as
  // identity; the mix becomes the resulting Matrix3D.
  Geom3D::Blend(matrix->m, turned, percent, &blended);
  MakeMatrix3D(vm, result, blended);
}

// Result type first: projectVector gives a Vector3D from a Matrix3D and a Vector3D, and
// pointTowards gives a Matrix3D from a Number, a Matrix3D and three Vector3D values.
const ClassTypeRecord* const kProjectVectorArgs[3] = {&kVector3DType, &kMatrix3DType, &kVector3DType};
const ClassTypeRecord* const kPointTowardsArgs[6] = {&kMatrix3DType, &kNumberType,   &kMatrix3DType,
                                                     &kVector3DType, &kVector3DType, &kVector3DType};
// The vertices, projected and uvts positions are untyped here and are checked at run time by
// NumberVectorArg and VectorArg.
const ClassTypeRecord* const kProjectVectorsArgs[5] = {nullptr, &kMatrix3DType, nullptr, nullptr, nullptr};

// These are class methods; Utils3D has no instance methods.
const MethodThunkEntry kClassMethods[] = {
    {&PointTowards, kPointTowardsArgs, "pointTowards", nullptr, GeomMethod(3, 5), nullptr},
    {&ProjectVector, kProjectVectorArgs, "projectVector", nullptr, GeomMethod(2, 2), nullptr},
    {&ProjectVectors, kProjectVectorsArgs, "projectVectors", nullptr, GeomMethod(4, 4), nullptr},
};

GcPtr<ClassTraits>& Factory(GcPtr<ClassTraits>& out, VM& vm) {
  // Plain ObjectInstanceTraits, because Utils3D instances carry no native data and all the work is
  // in the class methods.
  return BuildLibraryClass<ObjectClassTraits, ObjectInstanceTraits>(out, vm, kUtils3DClassInfo, 0);
}

}  // namespace Utils3DNatives

// There are no member slots: every property is a getter/setter pair of natives over the instance
// fields.
const ClassTypeRecord kPerspectiveProjectionType = {ClassTypeRecord::Flag_Present,
                                                    sizeof(PerspectiveProjectionInstance),
                                                    0,
                                                    0,
                                                    uint16_t(std::size(PerspectiveNatives::kMethods)),
                                                    0,
                                                    "PerspectiveProjection",
                                                    "flash.geom",
                                                    &kObjectType,
                                                    kNoInterfaces};
const ClassInfoRecord kPerspectiveProjectionClassInfo = {
    &kPerspectiveProjectionType, &PerspectiveNatives::Factory, nullptr, nullptr, PerspectiveNatives::kMethods, nullptr};

// The class-method count sits in the third field; the instance method and member counts are zero.
const ClassTypeRecord kUtils3DType = {ClassTypeRecord::Flag_Present,
                                      sizeof(ObjectInstance),
                                      uint16_t(std::size(Utils3DNatives::kClassMethods)),
                                      0,
                                      0,
                                      0,
                                      "Utils3D",
                                      "flash.geom",
                                      &kObjectType,
                                      kNoInterfaces};
const ClassInfoRecord kUtils3DClassInfo = {&kUtils3DType, &Utils3DNatives::Factory, Utils3DNatives::kClassMethods, nullptr, nullptr,
                                           nullptr};

}  // namespace Calyxa::Orl::AS3
