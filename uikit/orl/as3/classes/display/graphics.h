#pragma once
// flash.display.Graphics: the script face of a sprite's drawing. Each call becomes operations on
// the movie layer's DrawingContext, in twips (pixels x 20) with colours as 0xAARRGGBB words. A
// Graphics is useful only as a sprite's `graphics` getter makes it; one a script makes with `new`
// has no drawing, and its calls change nothing. It finds its sprite through the sprite's name
// handle, which forgets the sprite when it goes: a script may keep a Graphics past its sprite and
// past the movie's render context, which the drawing must not outlive.

#include "uikit/orl/as3/classes/toplevel/class_info.h"
#include "uikit/orl/as3/classes/toplevel/library_traits.h"

#include <cstddef>

namespace Calyxa::Render {
class PaintFill;
}

namespace Calyxa::Orl {
class DisplayNameHandle;
class DisplayObject;
class DrawingContext;
}  // namespace Calyxa::Orl

namespace Calyxa::Orl::AS3 {

class ShapeInstance;
class SpriteInstance;

class GraphicsInstance : public ObjectInstance {
 public:
  explicit GraphicsInstance(InstanceTraits* traits) : ObjectInstance(traits) {}
  ~GraphicsInstance() override;

  // The display object to draw into (a sprite or a shape); null detaches.
  void SetOwner(DisplayObject* owner);
  // The owner's drawing, made on first use; null once the owner is gone or for no owner.
  DrawingContext* GetDrawing() const;
  // Clears the drawing; a timeline shape's own content goes with it.
  void Clear();

 private:
  DisplayNameHandle* owner_ = nullptr;  // counted
};

// The sprite's Graphics, made on first use over its drawing and kept by the sprite. False with
// an exception pending when it could not be made.
bool GetSpriteGraphics(VM& vm, SpriteInstance* sprite, Value& out);
// The same for a shape: a timeline shape's drawing shows above its own content.
bool GetShapeGraphics(VM& vm, ShapeInstance* shape, Value& out);

// The steps that drawGraphicsData shares with the drawing methods, on a drawing that is not null.
namespace GraphicsSteps {
// The gradient arguments (type, colours, alphas, ratios, matrix, spread, interpolation, focal
// ratio) into the fill record; false with an exception pending when they are refused by an
// error, true when they were taken or silently passed over.
bool FillGradient(VM& vm, unsigned argc, const Value* argv, Render::PaintFill* fill);
// beginFill's, beginBitmapFill's, lineStyle's and moveTo's work, arguments as the methods take
// them.
void BeginSolidFill(DrawingContext* drawing, uint32_t color, double alpha);
void BeginBitmapFill(VM& vm, DrawingContext* drawing, const Value& bitmap, const Value& matrix, bool repeat, bool smooth);
void BeginGradientFill(VM& vm, DrawingContext* drawing, unsigned argc, const Value* argv);
void LineGradientStyle(VM& vm, DrawingContext* drawing, unsigned argc, const Value* argv);
void LineStyle(VM& vm, DrawingContext* drawing, unsigned argc, const Value* argv);
void EndFill(DrawingContext* drawing);
// drawPath's commands and data (vectors or null); false with ArgumentError 2015 pending when a
// command is unknown or runs past the data.
bool DrawPath(VM& vm, DrawingContext* drawing, const Value& commands, const Value& data);
}  // namespace GraphicsSteps

extern const ClassTypeRecord kGraphicsType;
extern const ClassInfoRecord kGraphicsClassInfo;

// Graphics, the graphics-data classes and interfaces, and the drawing API's constant classes.
extern const ClassInfoRecord* const kGraphicsClassList[];
extern const size_t kGraphicsClassCount;

}  // namespace Calyxa::Orl::AS3
