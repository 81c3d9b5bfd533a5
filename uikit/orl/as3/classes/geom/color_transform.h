#pragma once
// flash.geom.ColorTransform: eight Number slots that scripts change freely; the transform reaches
// the render side only as a Cxform (multipliers as they are, offsets from 0..255 to 0..1), when a
// display object or a bitmap takes it.

#include "uikit/kernel/render_matrix.h"
#include "uikit/orl/as3/classes/toplevel/class_info.h"
#include "uikit/orl/as3/classes/toplevel/library_traits.h"

namespace Calyxa::Orl::AS3 {

class ColorTransformInstance : public ObjectInstance {
 public:
  explicit ColorTransformInstance(InstanceTraits* traits) : ObjectInstance(traits) {}
  // redMultiplier, greenMultiplier, blueMultiplier, alphaMultiplier, then the four offsets in
  // the same order; later arguments are ignored, a failed conversion keeps what was written.
  void AS3Constructor(unsigned argc, const Value* argv) override;

  // The render transform of a ColorTransform (the identity for null).
  static Render::Cxform ToCxform(const ColorTransformInstance* transform);

  // The slots' memory order.
  double alphaMultiplier = 1;
  double alphaOffset = 0;
  double blueMultiplier = 1;
  double blueOffset = 0;
  double greenMultiplier = 1;
  double greenOffset = 0;
  double redMultiplier = 1;
  double redOffset = 0;
};

// The ColorTransform a value holds, or null.
ColorTransformInstance* AsColorTransform(const Value& value);

extern const ClassTypeRecord kColorTransformType;
extern const ClassInfoRecord kColorTransformClassInfo;

}  // namespace Calyxa::Orl::AS3
