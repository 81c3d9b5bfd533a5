/*
 * Shared plumbing for the flash.geom natives: toString text, constructor argument conversion,
 * casts from script values to geometry instances, and creation of new geometry objects.
 * ConstructGeom picks the class (the movie machine's cache first, then the type record), builds
 * Number arguments and calls the class's Construct, so a script constructor runs. AllocVector3D
 * instead makes a bare instance and fills its fields directly. Every failure path leaves `out`
 * untouched and an exception pending. kGeomClassList gathers the nine class records.
 */
#include "uikit/orl/as3/classes/geom/geom_support.h"

#include "uikit/orl/as3/classes/geom/color_transform.h"
#include "uikit/orl/as3/classes/geom/geom3d_classes.h"

#include "uikit/kernel/as_string.h"
#include "uikit/kernel/string_buffer.h"
#include "uikit/orl/as3/classes/toplevel/library_traits.h"
#include "uikit/orl/as3/vm/builtin_strings.h"
#include "uikit/orl/as3/vm/class.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/instance_traits.h"

#include <cstdint>
#include <iterator>

namespace Calyxa::Orl::AS3 {

// Builds "(label value, label value, ...)" with no space between label and number, e.g. {{"x=",
// 1}, {"y=", 2.5}} gives "(x=1, y=2.5)". Append failures are gathered in `ok` and reported once,
// as a memory error, after the loop.
void GeomText(VM& vm, Value& result, std::initializer_list<std::pair<const char*, double>> fields) {
  StringBuffer text(vm.GetHeap());
  bool ok = text.AppendText("(");
  bool first = true;
  for (const auto& [label, number] : fields) {
    ASString piece = vm.GetBuiltin(BuiltinStrings::Str_Empty);
    // A failed number-to-string conversion returns at once and raises nothing here, leaving
    // `result` unchanged.
    if (!Value(number).ToString(piece)) return;
    // The separator goes only between fields, so a single field gives "(label value)".
    if (!first) ok = ok && text.AppendText(", ");
    first = false;
    ok = ok && text.AppendText(label) && text.AppendText(piece.ToCStr(), ptrdiff_t(piece.GetSize()));
  }
  ok = ok && text.AppendText(")");
  if (!ok) {
    vm.RaiseMemoryError();
    return;
  }
  result.AssignString(vm.MakeString(text.ToCStr(), text.GetSize()));
}

// Fills the fields in list order from argv. It stops at the first missing argument or failed
// conversion, so that field and every later one keep their values. E.g. argc 2 with eight fields
// writes only the first two.
void ConvertNumbers(const Value* argv, unsigned argc, std::initializer_list<double*> fields) {
  unsigned i = 0;
  for (double* field : fields) {
    if (i >= argc) return;
    double number = 0;
    if (!argv[i++].ToNumber(number)) return;
    *field = number;
  }
}

namespace {

// dynamic_cast accepts subclasses too; a primitive or a null object gives null.
template <class T>
T* AsGeom(const Value& value) {
  return value.IsObject() && value.GetObject() ? dynamic_cast<T*>(value.GetObject()) : nullptr;
}

// The class to construct: the movie machine's cached one, else the class of the record.
ClassTraits* GeomClass(VM& vm, MovieVM::CachedClass slot, const ClassTypeRecord& type) {
  // Only a MovieVM has the class cache; any other VM, or an empty cache slot, falls back to the
  // type record.
  if (auto* movieVM = dynamic_cast<MovieVM*>(&vm)) {
    if (ClassTraits* cached = movieVM->GetCachedClass(slot)) return cached;
  }
  return vm.GetClassTraitsForType(type);
}

}  // namespace

// `numbers` must hold at most 16 values, the size of `args`.
bool ConstructGeom(VM& vm, MovieVM::CachedClass slot, const ClassTypeRecord& type, Value& out, std::initializer_list<double> numbers) {
  ClassTraits* traits = GeomClass(vm, slot, type);
  // A pending exception from the class lookup stops construction before the class is touched.
  if (vm.IsExceptionPending()) return false;
  Class* classObject = traits ? traits->GetInstanceTraits()->GetClass() : nullptr;
  if (!classObject) {
    vm.RaiseMemoryError();
    return false;
  }
  Value args[16];
  unsigned argc = 0;
  for (double number : numbers) args[argc++].SetNumber(number);
  Value made;
  classObject->Construct(made, argc, args);
  // An exception from the script constructor returns false with `out` untouched.
  if (vm.IsExceptionPending()) return false;
  if (!made.IsObject() || !made.GetObject()) {
    vm.RaiseMemoryError();
    return false;
  }
  // `out` changes only on success, so on failure it keeps what it held before.
  out.Swap(made);
  return true;
}

PointInstance* AsPoint(const Value& value) { return AsGeom<PointInstance>(value); }
RectangleInstance* AsRectangle(const Value& value) { return AsGeom<RectangleInstance>(value); }
MatrixInstance* AsMatrix(const Value& value) { return AsGeom<MatrixInstance>(value); }
Vector3DInstance* AsVector3D(const Value& value) { return AsGeom<Vector3DInstance>(value); }

bool MakePoint(VM& vm, Value& out, double x, double y) {
  return ConstructGeom(vm, MovieVM::Cache_Point, kPointType, out, {x, y});
}
bool MakeRectangle(VM& vm, Value& out, double x, double y, double width, double height) {
  return ConstructGeom(vm, MovieVM::Cache_Rectangle, kRectangleType, out, {x, y, width, height});
}
bool MakeMatrix(VM& vm, Value& out, double a, double b, double c, double d, double tx, double ty) {
  return ConstructGeom(vm, MovieVM::Cache_Matrix, kMatrixType, out, {a, b, c, d, tx, ty});
}
bool MakeVector3D(VM& vm, Value& out, double x, double y, double z, double w) {
  return ConstructGeom(vm, MovieVM::Cache_Vector3D, kVector3DType, out, {x, y, z, w});
}

// Skips the constructor: a bare instance gets x, y and z directly, and w is always 0.
bool AllocVector3D(VM& vm, Value& out, double x, double y, double z) {
  ClassTraits* traits = GeomClass(vm, MovieVM::Cache_Vector3D, kVector3DType);
  if (vm.IsExceptionPending()) return false;
  Value made;
  if (traits) traits->GetInstanceTraits()->MakeInstance(made);
  Vector3DInstance* vector = AsVector3D(made);
  if (!vector) {
    vm.RaiseMemoryError();
    return false;
  }
  vector->x = x, vector->y = y, vector->z = z, vector->w = 0;
  out.Swap(made);
  return true;
}

const ClassInfoRecord* const kGeomClassList[] = {&kPointClassInfo, &kRectangleClassInfo, &kMatrixClassInfo, &kVector3DClassInfo,
                                                 &kColorTransformClassInfo, &kMatrix3DClassInfo, &kPerspectiveProjectionClassInfo,
                                                 &kUtils3DClassInfo, &kTransformClassInfo};
// The count follows the list through std::size, so adding a record needs no second edit.
const size_t kGeomClassCount = std::size(kGeomClassList);

}  // namespace Calyxa::Orl::AS3
