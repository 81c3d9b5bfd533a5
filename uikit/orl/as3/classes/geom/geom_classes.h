#pragma once
// flash.geom's value classes: Point, Rectangle, Matrix and Vector3D. Their native instances hold
// plain doubles that other natives read and write directly; Point, Rectangle and Matrix expose
// them to scripts as Number slots, Vector3D through accessors. Results that are new geometry
// objects are constructed through their classes, so that their constructors run as a script's
// `new` would.

#include "uikit/kernel/render_matrix.h"
#include "uikit/orl/as3/classes/toplevel/class_info.h"
#include "uikit/orl/as3/classes/toplevel/library_traits.h"
#include "uikit/orl/as3/vm/vm.h"

#include <cstddef>

namespace Calyxa::Orl::AS3 {

// The Number slots of the value classes start right after the common instance header.
inline constexpr unsigned kGeomFieldsOffset = sizeof(ObjectInstance);

class PointInstance : public ObjectInstance {
 public:
  explicit PointInstance(InstanceTraits* traits) : ObjectInstance(traits) {}
  // x, then y; a failed conversion stops with its exception pending.
  void AS3Constructor(unsigned argc, const Value* argv) override;

  double x = 0;
  double y = 0;
};

class RectangleInstance : public ObjectInstance {
 public:
  explicit RectangleInstance(InstanceTraits* traits) : ObjectInstance(traits) {}
  // x, y, width, height.
  void AS3Constructor(unsigned argc, const Value* argv) override;

  // Memory order as the class's slots give it.
  double height = 0;
  double width = 0;
  double x = 0;
  double y = 0;
};

class MatrixInstance : public ObjectInstance {
 public:
  explicit MatrixInstance(InstanceTraits* traits) : ObjectInstance(traits) {}
  // Identity first, then a, b, c, d, tx, ty from the arguments.
  void AS3Constructor(unsigned argc, const Value* argv) override;

  // Row 0 = (a, c, 0, tx), row 1 = (b, d, 0, ty), narrowed to float; no unit conversion.
  void ToMatrix2x4(Render::Matrix2x4* out) const;
  void ToMatrix2x4Double(double out[2][4]) const;

  double a = 0;
  double b = 0;
  double c = 0;
  double d = 0;
  double tx = 0;
  double ty = 0;
};

class Vector3DInstance : public ObjectInstance {
 public:
  explicit Vector3DInstance(InstanceTraits* traits) : ObjectInstance(traits) {}
  void AS3Constructor(unsigned argc, const Value* argv) override;

  double x = 0;
  double y = 0;
  double z = 0;
  double w = 0;
};

// Vector3D's class object keeps the three shared axis vectors, which scripts may change.
class Vector3DClass : public Class {
 public:
  explicit Vector3DClass(ClassTraits* traits);
  ~Vector3DClass() override;
  void VisitChildren(GcCollector* collector, GcVisitFn visit) override;

  // 0 X_AXIS, 1 Y_AXIS, 2 Z_AXIS; null when memory was short.
  Vector3DInstance* GetAxis(unsigned which) const { return axes_[which].Get(); }

 private:
  GcPtr<Vector3DInstance> axes_[3];
};

extern const ClassTypeRecord kPointType;
extern const ClassTypeRecord kRectangleType;
extern const ClassTypeRecord kMatrixType;
extern const ClassTypeRecord kVector3DType;
extern const ClassInfoRecord kPointClassInfo;
extern const ClassInfoRecord kRectangleClassInfo;
extern const ClassInfoRecord kMatrixClassInfo;
extern const ClassInfoRecord kVector3DClassInfo;

extern const ClassInfoRecord* const kGeomClassList[];
extern const size_t kGeomClassCount;

// The instance a value holds, or null (for another class, null or a primitive).
PointInstance* AsPoint(const Value& value);
RectangleInstance* AsRectangle(const Value& value);
MatrixInstance* AsMatrix(const Value& value);
Vector3DInstance* AsVector3D(const Value& value);

// New geometry objects as other natives make them: through the movie machine's cached class
// when there is one, else the class itself; the constructor runs with Number arguments in its
// own order. The object is stored in `out`; false (and nothing stored) when it could not be
// made, with an exception pending.
bool MakePoint(VM& vm, Value& out, double x, double y);
bool MakeRectangle(VM& vm, Value& out, double x, double y, double width, double height);
bool MakeMatrix(VM& vm, Value& out, double a, double b, double c, double d, double tx, double ty);
bool MakeVector3D(VM& vm, Value& out, double x, double y, double z, double w);

}  // namespace Calyxa::Orl::AS3
