#pragma once
// flash.geom's 3D classes and the display transform: Matrix3D (sixteen doubles row by row, the
// render core's order), PerspectiveProjection (field of view, focal length and centre), Utils3D
// (class functions only) and Transform (a view of a display object's matrices, colour transform,
// perspective and bounds). A Matrix3D or PerspectiveProjection that a Transform hands out is
// linked to its display object, and each change reaches the display list at once.

#include "uikit/kernel/render_matrix.h"
#include "uikit/orl/as3/classes/geom/display_link.h"
#include "uikit/orl/as3/classes/geom/matrix3d_math.h"
#include "uikit/orl/as3/classes/toplevel/class_info.h"
#include "uikit/orl/as3/classes/toplevel/library_traits.h"

namespace Calyxa::Orl::AS3 {

class Matrix3DInstance : public ObjectInstance {
 public:
  explicit Matrix3DInstance(InstanceTraits* traits) : ObjectInstance(traits), m(Geom3D::Identity()) {}
  // Sixteen Numbers: copied as stored (the natives' exact copies). One Vector.<Number>: taken in
  // rawData order, transposed, units unchanged; elements it lacks keep the identity's values.
  // Anything else leaves the identity.
  void AS3Constructor(unsigned argc, const Value* argv) override;

  // The display object's matrix gets rows 0 to 2, narrowed (translation as stored: twips), and
  // its geometry values follow.
  void NotifyOwner() const;
  // The 16 stored doubles narrowed, in the same order.
  void ToMatrix4x4(Render::Matrix4x4* out) const;
  // 20 when the matrix stands for a display object's (its translation is in twips), else 1.
  double OwnerScale() const { return owner.WasLinked() ? 20 : 1; }

  Geom3D::Mat4 m;
  DisplayLink owner;
};

class PerspectiveProjectionInstance : public ObjectInstance {
 public:
  explicit PerspectiveProjectionInstance(InstanceTraits* traits);
  // fieldOfView, focalLength, centre x, centre y: a zero field of view or focal length is not
  // stored; the centre only when both coordinates convert and neither is NaN.
  void AS3Constructor(unsigned argc, const Value* argv) override;

  float centreX = 250;
  float centreY = 250;
  double focalLength;
  double fieldOfView = 55;
  DisplayLink owner;
};

class TransformInstance : public ObjectInstance {
 public:
  explicit TransformInstance(InstanceTraits* traits) : ObjectInstance(traits) {}
  // Arguments are ignored: a script-made Transform has no display object.
  void AS3Constructor(unsigned, const Value*) override {}

  DisplayLink displayObject;
};

// Gives the display object the 3D matrix (translation in twips) and the geometry values that
// x, y, z, the rotations and the scales read, taken from it.
void SetDisplayMatrix3D(DisplayObject* object, const Render::Matrix3x4& rows);

extern const ClassTypeRecord kMatrix3DType;
extern const ClassTypeRecord kPerspectiveProjectionType;
extern const ClassTypeRecord kUtils3DType;
extern const ClassTypeRecord kTransformType;
extern const ClassInfoRecord kMatrix3DClassInfo;
extern const ClassInfoRecord kPerspectiveProjectionClassInfo;
extern const ClassInfoRecord kUtils3DClassInfo;
extern const ClassInfoRecord kTransformClassInfo;

Matrix3DInstance* AsMatrix3D(const Value& value);

// A new unowned Matrix3D holding `m` exactly (through the sixteen-argument constructor).
bool MakeMatrix3D(VM& vm, Value& out, const Geom3D::Mat4& m);
// A new Transform bound to `object`.
bool MakeTransform(VM& vm, Value& out, DisplayObject* object);

// The width in pixels of the visible frame of the movie that runs the script (0 without one).
float VisibleFrameWidth(VM& vm);

}  // namespace Calyxa::Orl::AS3
