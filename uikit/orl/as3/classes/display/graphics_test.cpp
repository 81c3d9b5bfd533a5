// Graphics as scripts reach it: a script-made Sprite's `graphics`, its calls through the members'
// thunks, and the drawing they record read back from the sprite's DrawingContext (twips,
// 0xAARRGGBB words). Expected values come from the drawing API's formulas worked by hand:
// pixels x 20, alpha x 255 truncated, ratios 255 x i / (n - 1).

#include "uikit/orl/as3/classes/display/display_test_support.h"
#include "uikit/orl/as3/classes/display/graphics.h"
#include "uikit/orl/as3/classes/display/graphics_data.h"
#include "uikit/orl/as3/classes/geom/color_transform.h"
#include "uikit/orl/as3/classes/vec/vector_base.h"
#include "uikit/orl/as3/classes/vec/vector_classes.h"
#include "uikit/orl/display/hit_test.h"
#include "uikit/orl/display/sprite.h"
#include "uikit/orl/shape/drawing_context.h"
#include "uikit/orl/shape/drawing_shape.h"
#include "uikit/render/context/tree_container.h"
#include "uikit/render/image/gradient_data.h"
#include "uikit/render/image/paint_fill.h"

#include <cmath>
#include <limits>

namespace Calyxa::Orl::AS3::Testing {
namespace {

// The recorded paths: for each, its start and the end point of every edge, with the number of
// curve edges.
struct Walked {
  // Flat x, y pairs in twips: the path's start, then one pair for each edge's end point, so a path
  // of n edges holds 2n + 2 floats.
  std::vector<std::vector<float>> points;
  // Edges for which ReadEdge returned 2, that is curves; edges counts lines and curves together.
  int curves = 0;
  int edges = 0;
};

// A script null, for the arguments the drawing API takes as null, such as vectors, ratios and
// matrices.
Value Null() {
  Value v;
  v.SetNull();
  return v;
}

// Reads the paths back from a copy of the shape. ReadEdge returns how many points it put in c, 1
// for a line and 2 for a curve, and the last of them, c[2k - 2] and c[2k - 1], is the edge's end.
// The copy is released before returning, so the result holds no reference into the drawing.
Walked Walk(DrawingShape* drawing) {
  auto* shape = static_cast<DrawingShape*>(drawing->Clone());
  // The end marker is written on the clone only, leaving the sprite's own shape open for later
  // calls in the same test.
  shape->WriteEndOfShape();
  Walked w;
  ShapePathState state;
  float start[2], c[6];
  uint32_t styles[3];
  // styles is filled for each path but not checked here.
  for (int r; (r = shape->ReadPathInfo(&state, start, styles)) != ShapeData::Path_End;) {
    std::vector<float> pts = {start[0], start[1]};
    for (int k; (k = shape->ReadEdge(&state, c)) != ShapeData::Edge_End;) {
      pts.push_back(c[2 * k - 2]);
      pts.push_back(c[2 * k - 1]);
      ++w.edges;
      if (k == 2) ++w.curves;
    }
    w.points.push_back(pts);
  }
  shape->Release();
  return w;
}

class GraphicsTest : public DisplayMovieTest {
 protected:
  void SetUp() override {
    DisplayMovieTest::SetUp();
    // The sprite is made the way a script's new makes it, so its graphics getter is the one
    // scripts reach.
    sprite_ = New("flash.display.Sprite");
    ASSERT_TRUE(sprite_.IsObject());
    g_ = Get(sprite_, "graphics");
    ASSERT_TRUE(g_.IsObject()) << "a sprite has a Graphics";
    Hold(g_);
  }
  void TearDown() override {
    // The fixture's values are cleared before the base TearDown, so they are released while the VM
    // that made them still exists.
    sprite_ = Value();
    g_ = Value();
    DisplayMovieTest::TearDown();
  }
  DrawingContext* Drawing() {
    // Peeks rather than creates, so callers use it only after a draw call; its fill and line
    // indexes are 0 when no fill or line is active, as the tests below check.
    auto* sprite = static_cast<Sprite*>(AsDisplayObjectInstance(sprite_)->GetDisplayObject());
    return sprite->PeekDrawingContext();
  }
  DrawingShape* Shape() { return Drawing()->GetShape(); }
  // Fill styles are numbered from 1 in the order fills were begun: the first beginFill of a test
  // is index 1, the next 2.
  uint32_t FillColor(uint32_t index) {
    FillStyle fill;
    EXPECT_TRUE(Shape()->GetFillStyle(index, &fill));
    return fill.Color;
  }
  // Null when the index has no style, the style has no paint fill, or that fill is not a gradient.
  Render::GradientData* Gradient(uint32_t index) {
    FillStyle* fill = Shape()->FillStyleAt(index);
    return fill && fill->Fill ? fill->Fill->GetGradient() : nullptr;
  }
  Value Draw(const char* method, std::vector<Value> args) { return Call(g_, method, std::move(args)); }
  // Builds an empty vector through its class, then pushes each number; for Vector.<int> the double
  // is cast to int32_t, so 2.9 would become 2. Every push is expected to succeed, and the vector
  // is held for the rest of the test.
  Value Vector(const ClassTypeRecord& type, std::vector<double> values) {
    Value made;
    vm_->GetClassTraitsForType(type)->GetInstanceTraits()->GetClass()->Construct(made, 0, nullptr);
    auto* vector = dynamic_cast<VectorBase*>(made.GetObject());
    for (double v : values) {
      Value element;
      if (&type == &kVectorIntType) {
        element.SetSInt32(int32_t(v));
      } else {
        element.SetNumber(v);
      }
      EXPECT_TRUE(vector->PushValue(element));
    }
    Hold(made);
    return made;
  }
  // An Array of Numbers, the form beginGradientFill takes for its colours, alphas and ratios.
  Value Numbers(std::vector<double> values) {
    std::vector<Value> args;
    for (double v : values) args.push_back(Value(v));
    return New("Array", args);
  }
  Value Str(const char* text) { return Value(vm_->MakeString(text)); }
  // The error a script's `new` of the class meets (-1 for none).
  int32_t ConstructError(const ClassTypeRecord& type, std::vector<Value> args) {
    Value made;
    // Constructs directly rather than through a script's new expression, then takes whatever error
    // the constructor left pending.
    vm_->GetClassTraitsForType(type)->GetInstanceTraits()->GetClass()->Construct(made, unsigned(args.size()), args.data());
    return TakeErrorId();
  }

  Value sprite_, g_;
};

TEST_F(GraphicsTest, FillAndLineWordsTakeAlphaAsTruncatedBytes) {
  // 0.5 x 255 = 127.5, truncated to 0x7F, becomes the top byte over 0xFF0000.
  Draw("beginFill", {Value(uint32_t(0xFF0000)), Value(0.5)});
  EXPECT_EQ(FillColor(1), 0x7FFF0000u) << "127.5 truncated";
  Draw("beginFill", {Value(uint32_t(0x00FF00))});
  EXPECT_EQ(FillColor(2), 0xFF00FF00u) << "alpha defaults to 1";
  // Alpha 0 gives a zero byte, and the 0x80 already in the colour's top byte survives the or.
  Draw("beginFill", {Value(uint32_t(0x80000000u)), Value(0.0)});
  EXPECT_EQ(FillColor(3), 0x80000000u) << "the colour's top byte is or-ed in";

  // A width of 0 pixels would be 0 twips; the line is recorded one twip wide instead, black and
  // opaque by default.
  Draw("lineStyle", {Value(0.0)});
  StrokeStyle line;
  ASSERT_TRUE(Shape()->GetStrokeStyle(Drawing()->GetLineIndex(), &line));
  EXPECT_EQ(line.Width, 1.0f) << "lineStyle(0) is one twip";
  EXPECT_EQ(line.Color, 0xFF000000u);
  const uint32_t lines = Shape()->GetStrokeStyleCount();
  Draw("lineStyle", {});
  EXPECT_EQ(Shape()->GetStrokeStyleCount(), lines) << "no argument changes nothing";
  // With alpha 0 no line stays active, so the line index drops to 0 even though a width and colour
  // were given.
  Draw("lineStyle", {Value(2.0), Value(uint32_t(0xFF)), Value(0.0)});
  EXPECT_EQ(Drawing()->GetLineIndex(), 0u) << "alpha 0 switches the line off";

  struct Row {
    const char* scale;
    uint32_t flags;
  } rows[] = {{"Vertical", 0}, {"vertical", 4}, {"horizontal", 2}, {"none", 6}, {"normal", 0}};
  for (const Row& row : rows) {
    // Arguments in order: thickness, colour, alpha, pixelHinting and scaleMode.
    Draw("lineStyle", {Value(3.0 + row.flags), Value(uint32_t(1)), Value(1.0), Value(false), Str(row.scale)});
    ASSERT_TRUE(Shape()->GetStrokeStyle(Drawing()->GetLineIndex(), &line));
    EXPECT_EQ(line.Flags, row.flags) << row.scale;
  }
  // With caps, joints and miterLimit added, the expected word is the or of the bits set by
  // pixelHinting true, square caps and miter joints, the normal scale mode adding none.
  Draw("lineStyle", {Value(1.0), Value(uint32_t(1)), Value(1.0), Value(true), Str("normal"), Str("square"), Str("miter"), Value(5.0)});
  ASSERT_TRUE(Shape()->GetStrokeStyle(Drawing()->GetLineIndex(), &line));
  EXPECT_EQ(line.Flags, 0x01u | 0x280u | 0x20u);
  EXPECT_EQ(line.MiterLimit, 5.0f);
}

TEST_F(GraphicsTest, ShapesFollowTheirConstructions) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // A NaN size is refused with error 1508, while an infinite width passes the check.
  Draw("drawRect", {Value(0.0), Value(0.0), Value(nan), Value(10.0)});
  EXPECT_EQ(TakeErrorId(), 1508);
  Draw("drawRect", {Value(0.0), Value(0.0), Value(std::numeric_limits<double>::infinity()), Value(10.0)});
  EXPECT_EQ(TakeErrorId(), -1) << "infinities draw";

  Draw("clear", {});
  // Radius 10 px is 200 twips; the circle is eight curves starting at (r, 0), so the first edge
  // ends near r cos 45 = 141.4 twips on both axes and the last edge returns to (200, 0).
  Draw("drawCircle", {Value(0.0), Value(0.0), Value(10.0)});
  Walked w = Walk(Shape());
  ASSERT_EQ(w.points.size(), 1u);
  EXPECT_EQ(w.curves, 8);
  const std::vector<float>& p = w.points[0];
  EXPECT_FLOAT_EQ(p[0], 200);
  EXPECT_FLOAT_EQ(p[1], 0);
  // The drawing keeps whole twips.
  EXPECT_NEAR(p[2], 200 * 0.70710677f, 1);
  EXPECT_NEAR(p[3], 200 * 0.70710677f, 1) << "clockwise on a y-down screen: y grows first";
  EXPECT_NEAR(p[p.size() - 2], 200, 0.01);
  EXPECT_NEAR(p[p.size() - 1], 0, 0.01);

  Draw("clear", {});
  // For a 400 x 100 px ellipse at the origin the start is (x + w, y + h / 2) = (400, 50) px, or
  // (8000, 1000) twips.
  Draw("drawEllipse", {Value(0.0), Value(0.0), Value(400.0), Value(100.0)});
  w = Walk(Shape());
  ASSERT_EQ(w.points.size(), 1u);
  EXPECT_FLOAT_EQ(w.points[0][0], 8000) << "the rightmost point of a 400 x 100 ellipse";
  EXPECT_FLOAT_EQ(w.points[0][1], 1000);

  // drawRoundRect(0, 0, 100, 50, 400): radii min(50, 200) x min(25, 200).
  Draw("clear", {});
  Draw("drawRoundRect", {Value(0.0), Value(0.0), Value(100.0), Value(50.0), Value(400.0)});
  // Each corner takes two curves, so elements 2 and 3 hold the corner's middle anchor and elements
  // 4 and 5 its end; with h = 50 and a vertical radius of 25 the right side has no straight part,
  // so the path starts right at the corner.
  w = Walk(Shape());
  ASSERT_EQ(w.points.size(), 1u);
  EXPECT_FLOAT_EQ(w.points[0][0], 2000);
  EXPECT_FLOAT_EQ(w.points[0][1], 500) << "starts at (x + w, y + h - 25)";
  EXPECT_FLOAT_EQ(w.points[0][4], 1000) << "the bottom-right corner ends at x + w - 50";
  EXPECT_FLOAT_EQ(w.points[0][5], 1000);
  EXPECT_EQ(w.curves, 8);
  EXPECT_FLOAT_EQ(w.points[0].back(), 500) << "ends where it began";

  Draw("clear", {});
  Draw("drawRoundRectComplex", {Value(0.0), Value(0.0), Value(10.0), Value(10.0), Value(30.0), Value(0.0), Value(0.0), Value(0.0)});
  w = Walk(Shape());
  ASSERT_EQ(w.points.size(), 1u);
  // Start, 2 corner anchors, line, 2 anchors, then the line to (x, y + tl): tl limited to 20.
  EXPECT_FLOAT_EQ(w.points[0][12], 0);
  EXPECT_FLOAT_EQ(w.points[0][13], 400);
  // Seven arguments where eight are taken give error 1063; a NaN radius gives 1508, as in
  // drawRect.
  Draw("drawRoundRectComplex", {Value(0.0), Value(0.0), Value(10.0), Value(10.0), Value(1.0), Value(1.0), Value(1.0)});
  EXPECT_EQ(TakeErrorId(), 1063);
  Draw("drawRoundRectComplex", {Value(0.0), Value(0.0), Value(10.0), Value(10.0), Value(1.0), Value(nan), Value(1.0), Value(1.0)});
  EXPECT_EQ(TakeErrorId(), 1508);
}

TEST_F(GraphicsTest, DrawPathStopsAtTheFirstBadCommandKeepingWhatItDrew) {
  // Commands 1 and 2 move to (1, 2) and line to (3, 4); 6, the command cubicCurveTo appends, needs
  // six numbers while only 5, 6, 7, 8 remain. The call fails with 2015, but the first two steps,
  // 20, 40 and 60, 80 twips, stay drawn.
  Draw("drawPath", {Vector(kVectorIntType, {1, 2, 6}), Vector(kVectorDoubleType, {1, 2, 3, 4, 5, 6, 7, 8})});
  EXPECT_EQ(TakeErrorId(), 2015);
  Walked w = Walk(Shape());
  ASSERT_EQ(w.points.size(), 1u);
  EXPECT_EQ(w.points[0], (std::vector<float>{20, 40, 60, 80}));

  Draw("clear", {});
  // Commands 4 and 5 each consume four numbers and use the last two, so the 9, 9 pairs are skipped
  // and the path runs from (5, 6) to (7, 8), or 100, 120 to 140, 160 twips.
  Draw("drawPath", {Vector(kVectorIntType, {4, 5}), Vector(kVectorDoubleType, {9, 9, 5, 6, 9, 9, 7, 8})});
  EXPECT_EQ(TakeErrorId(), -1);
  w = Walk(Shape());
  ASSERT_EQ(w.points.size(), 1u);
  EXPECT_EQ(w.points[0], (std::vector<float>{100, 120, 140, 160})) << "wide commands skip two numbers";

  Draw("drawPath", {Vector(kVectorIntType, {2}), Vector(kVectorDoubleType, {1})});
  EXPECT_EQ(TakeErrorId(), 2015) << "too few numbers";
  // A plain number where a vector is expected is error 1034; null for both vectors is accepted and
  // adds no path.
  Draw("drawPath", {Value(int32_t(3)), Value()});
  EXPECT_EQ(TakeErrorId(), 1034) << "a number is no vector";
  Draw("drawPath", {Null(), Null()});
  EXPECT_EQ(TakeErrorId(), -1) << "null vectors draw nothing";
}

TEST_F(GraphicsTest, GradientsTakeTheirStopsAndFocalRatio) {
  // No ratios: three stops spread as 255 x i / 2, giving 0, 127 (127.5 truncated) and 255. The
  // alphas 2 and -1 both come out as a full 0xFF byte and 0.5 as 0x7F, as the expected colours
  // show.
  Draw("beginGradientFill", {Str("linear"), Numbers({0xFF0000, 0x00FF00, 0x0000FF}), Numbers({2, -1, 0.5}), Null()});
  ASSERT_EQ(TakeErrorId(), -1);
  Render::GradientData* g = Gradient(1);
  ASSERT_NE(g, nullptr);
  ASSERT_EQ(g->GetRecordCount(), 3u);
  EXPECT_EQ(g->GetKind(), Render::GradientData::Kind_Linear);
  const uint8_t ratios[3] = {0, 127, 255};
  const uint32_t colors[3] = {0xFFFF0000u, 0xFF00FF00u, 0x7F0000FFu};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(g->GetRecords()[i].Ratio, ratios[i]) << i;
    EXPECT_EQ(g->GetRecords()[i].Color, colors[i]) << i;
  }

  // A radial gradient given a focal point ratio becomes a focal gradient; the ratio 3 below is
  // clamped to 1, and "linearRGB" as interpolation method marks the gradient as linear RGB.
  Draw("beginGradientFill", {Str("radial"), Numbers({0}), Numbers({1}), Numbers({0}), Null(), Str("pad"), Str("rgb"), Value(0.5)});
  g = Gradient(2);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->GetKind(), Render::GradientData::Kind_Focal);
  EXPECT_EQ(g->GetFocalRatio(), 0.5f);
  Draw("beginGradientFill", {Str("radial"), Numbers({0}), Numbers({1}), Numbers({0}), Null(), Str("pad"), Str("linearRGB"), Value(3.0)});
  g = Gradient(3);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->GetFocalRatio(), 1.0f) << "clamped";
  EXPECT_TRUE(g->IsLinearRgb());
  // A radial gradient without a focal argument stays plain radial; with one stop, n - 1 is 0, and
  // the stop is put at ratio 0.
  Draw("beginGradientFill", {Str("radial"), Numbers({0xFF}), Null(), Null()});
  g = Gradient(4);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->GetRecords()[0].Ratio, 0) << "one stop without ratios sits at 0";
  EXPECT_EQ(g->GetKind(), Render::GradientData::Kind_Radial);

  // An unknown gradient type raises 2008 and null colours 2007.
  Draw("beginGradientFill", {Str("conic"), Numbers({0}), Numbers({1}), Numbers({0})});
  EXPECT_EQ(TakeErrorId(), 2008);
  Draw("beginGradientFill", {Str("linear"), Null(), Numbers({1}), Numbers({0})});
  EXPECT_EQ(TakeErrorId(), 2007);
  const uint32_t fills = Shape()->GetFillStyleCount();
  // Alphas given as a Number rather than an Array: no error is raised, yet the fill style is
  // already counted and carries no gradient.
  Draw("beginGradientFill", {Str("linear"), Numbers({0}), Value(1.0), Numbers({0})});
  EXPECT_EQ(TakeErrorId(), -1) << "alphas of the wrong kind end the step silently";
  EXPECT_EQ(Shape()->GetFillStyleCount(), fills + 1) << "the style is added before the arguments are tested";
  EXPECT_EQ(Gradient(fills + 1), nullptr);
}

TEST_F(GraphicsTest, GraphicsPathAppendsAndGuardsItsWinding) {
  // Null commands and data with a valid winding; the winding setter and the constructor both check
  // the value but report different errors, 2015 and 2008.
  Value path = New("flash.display.GraphicsPath", {Null(), Null(), Str("nonZero")});
  EXPECT_EQ(Text(Get(path, "winding")), "nonZero");
  Set(path, "winding", Str("odd"));
  EXPECT_EQ(TakeErrorId(), 2015);
  EXPECT_EQ(Text(Get(path, "winding")), "nonZero") << "the old value stays";
  EXPECT_EQ(ConstructError(kGraphicsPathType, {Null(), Null(), Str("odd")}), 2008);
  // A Number as commands raises 1034, and a fourth argument beyond the three the constructor takes
  // raises 1063.
  EXPECT_EQ(ConstructError(kGraphicsPathType, {Value(1.0)}), 1034);
  EXPECT_EQ(ConstructError(kGraphicsPathType, {Null(), Null(), Str("evenOdd"), Null()}), 1063);

  // A path without vectors makes them on the first append.
  Call(path, "moveTo", {Value(1.0), Value(2.0)});
  Call(path, "cubicCurveTo", {Value(1.0), Value(2.0), Value(3.0), Value(4.0), Value(5.0), Value(6.0)});
  ASSERT_EQ(TakeErrorId(), -1);
  EXPECT_EQ(Text(Get(path, "commands")), "1,6");
  EXPECT_EQ(Text(Get(path, "data")), "1,2,1,2,3,4,5,6");
  // Once the commands vector is fixed, the next append cannot grow it and the call raises
  // RangeError 1126.
  Set(Get(path, "commands"), "fixed", Value(true));
  Call(path, "lineTo", {Value(1.0), Value(2.0)});
  EXPECT_EQ(TakeErrorId(), 1126);
}

TEST_F(GraphicsTest, DrawGraphicsDataReplaysFillsStrokesAndPaths) {
  Value commands = Vector(kVectorIntType, {1, 2, 2});
  Value data = Vector(kVectorDoubleType, {0, 0, 10, 0, 10, 10});
  Value path = New("flash.display.GraphicsPath", {commands, data});
  Value gradient = New("flash.display.GraphicsGradientFill", {Str("linear"), Numbers({0, 0xFFFFFF}), Numbers({1, 1}), Numbers({0, 255})});
  Value stroke = New("flash.display.GraphicsStroke", {Value(2.0)});
  Set(stroke, "fill", gradient);
  Value solid = New("flash.display.GraphicsSolidFill", {Value(uint32_t(0x123456)), Value(0.5)});

  Value list = New("Array", {stroke, solid, path});
  // drawGraphicsData takes a vector: an Array is refused.
  Draw("drawGraphicsData", {list});
  EXPECT_EQ(TakeErrorId(), 1034);

  Value objects;
  {
    bool ok = false;
    Value made;
    // A Vector.<Object>, made by applying the vector type to Object, the form drawGraphicsData
    // accepts.
    ClassTraits* vectorOfObject = ApplyVectorType(*vm_, vm_->GetObjectClass());
    ASSERT_NE(vectorOfObject, nullptr);
    vectorOfObject->GetInstanceTraits()->GetClass()->Construct(made, 0, nullptr);
    auto* v = dynamic_cast<VectorBase*>(made.GetObject());
    ASSERT_NE(v, nullptr);
    // ok keeps only the last push's result; earlier pushes are not checked.
    for (const Value& e : {stroke, solid, path}) ok = v->PushValue(e);
    ASSERT_TRUE(ok);
    objects = made;
    Hold(objects);
  }
  // Replays the stroke, the solid fill and the path in that order; the solid fill, 0x123456 at 0.5
  // x 255 truncated to 0x7F, is the first fill style.
  Draw("drawGraphicsData", {objects});
  ASSERT_EQ(TakeErrorId(), -1);
  StrokeStyle line;
  ASSERT_TRUE(Shape()->GetStrokeStyle(Drawing()->GetLineIndex(), &line));
  ASSERT_NE(line.Fill, nullptr);
  EXPECT_NE(line.Fill->GetGradient(), nullptr) << "a stroke with a gradient fill sets a gradient line";
  EXPECT_EQ(FillColor(1), 0x7F123456u);
  Walked w = Walk(Shape());
  ASSERT_FALSE(w.points.empty());
  // The three points (0, 0), (10, 0) and (10, 10) plus the closing point back at (0, 0) make four
  // pairs.
  EXPECT_EQ(w.points.back().size(), 8u) << "the path, closed back to its start by the end-fill step";
  EXPECT_EQ(Drawing()->GetFillIndex(), 0u) << "no fill stays open";

  // A stroke with a null fill leaves the line as it was.
  const uint32_t lines = Shape()->GetStrokeStyleCount();
  // A stroke of width 5 with its fill left null; replaying it adds no stroke style.
  Value bare = New("flash.display.GraphicsStroke", {Value(5.0)});
  Value one;
  {
    Value made;
    ApplyVectorType(*vm_, vm_->GetObjectClass())->GetInstanceTraits()->GetClass()->Construct(made, 0, nullptr);
    dynamic_cast<VectorBase*>(made.GetObject())->PushValue(bare);
    one = made;
    Hold(one);
  }
  Draw("drawGraphicsData", {one});
  EXPECT_EQ(Shape()->GetStrokeStyleCount(), lines);
}

TEST_F(GraphicsTest, GraphicsMadeByNewDrawsNothing) {
  // This Graphics belongs to no display object; its calls are still made and raise no error.
  Value loose = New("flash.display.Graphics");
  Call(loose, "beginFill", {Value(uint32_t(1))});
  Call(loose, "drawRect", {Value(0.0), Value(0.0), Value(1.0), Value(1.0)});
  EXPECT_EQ(TakeErrorId(), -1);
  EXPECT_TRUE(Get(sprite_, "graphics").GetObject() == g_.GetObject()) << "the getter keeps one Graphics";
}

// A script-made Shape draws like a sprite: a 20 x 10 px rect at (10, 10) is hit at its middle
// (local twips) and missed beside it, and it is what the shape's bounds become.
TEST_F(GraphicsTest, AScriptMadeShapeDrawsThroughItsGraphics) {
  Value shape = New("flash.display.Shape");
  ASSERT_TRUE(shape.IsObject());
  Hold(shape);
  Value g = Get(shape, "graphics");
  ASSERT_TRUE(g.IsObject()) << "a shape has a Graphics";
  Hold(g);
  EXPECT_TRUE(Get(shape, "graphics").GetObject() == g.GetObject()) << "the getter keeps one Graphics";
  Call(g, "beginFill", {Value(uint32_t(0xFF0000))});
  Call(g, "drawRect", {Value(10.0), Value(10.0), Value(20.0), Value(10.0)});
  Call(g, "endFill", {});
  EXPECT_EQ(TakeErrorId(), -1);
  DisplayObject* object = AsDisplayObjectInstance(shape)->GetDisplayObject();
  ASSERT_NE(object, nullptr);
  // Hit tests take local twips: (20, 15) px, or (400, 300), is inside the rect from (10, 10) to
  // (30, 20); (5, 15) lies left of it and (20, 25) below.
  EXPECT_TRUE(object->HitTestLocalPoint(20 * 20, 15 * 20, HitTest_Shape));
  EXPECT_FALSE(object->HitTestLocalPoint(5 * 20, 15 * 20, HitTest_Shape));
  EXPECT_FALSE(object->HitTestLocalPoint(20 * 20, 25 * 20, HitTest_Shape));
  // Width and height are the rect's 20 x 10 px, since no line was set to widen the bounds.
  EXPECT_DOUBLE_EQ(Number(Get(shape, "width")), 20.0);
  EXPECT_DOUBLE_EQ(Number(Get(shape, "height")), 10.0);
  // On the stage, the script's own hit test finds it through the parent's coordinates.
  Call(Value(static_cast<Object*>(DisplayObjectInstance::EnsureInstanceOf(main_))), "addChild", {shape});
  EXPECT_EQ(TakeErrorId(), -1);
  EXPECT_TRUE(Call(shape, "hitTestPoint", {Value(20.0), Value(15.0), Value(true)}).ToBoolean());
  EXPECT_FALSE(Call(shape, "hitTestPoint", {Value(35.0), Value(15.0), Value(true)}).ToBoolean());
}

// A timeline shape's drawing shows above its definition's 100-pixel square; a clear takes both
// away. Its single shape node is wrapped in a container only once a script draws.
TEST_F(GraphicsTest, ATimelineShapesGraphicsDrawsOverItsContentUntilCleared) {
  // The square is a timeline child; EnsureInstanceOf gives it a script object so its graphics can
  // be read.
  DisplayObject* square = Child("square");
  Value self(static_cast<Object*>(DisplayObjectInstance::EnsureInstanceOf(square)));
  Hold(self);
  Render::TreeNode* own = square->GetRenderNode();
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(Render::TreeContainer::Of(own), nullptr) << "an untouched shape shows through its shape node";
  const double width = Number(Get(self, "width"));
  Value g = Get(self, "graphics");
  ASSERT_TRUE(g.IsObject());
  Hold(g);
  EXPECT_EQ(square->PeekRenderNode(), own) << "reading graphics changes nothing";

  Call(g, "beginFill", {Value(uint32_t(0xFF0000))});
  Call(g, "drawRect", {Value(-50.0), Value(-50.0), Value(10.0), Value(10.0)});
  EXPECT_EQ(TakeErrorId(), -1);
  // From the rectangle's left edge, -50, to the square's right one, 100.5 (its outline sticks
  // out half a pixel on each side: the square alone is 101 wide).
  EXPECT_DOUBLE_EQ(width, 101);
  EXPECT_DOUBLE_EQ(Number(Get(self, "width")), 150.5) << "the drawing and the square";
  // (-45, -45) px lies in the drawn 10 x 10 rect, and 1000 twips, 50 px, in the square.
  EXPECT_TRUE(square->HitTestLocalPoint(-45 * 20, -45 * 20, HitTest_Shape));
  EXPECT_TRUE(square->HitTestLocalPoint(1000, 1000, HitTest_Shape));
  const Render::TreeContainer* wrapper = Render::TreeContainer::Of(square->PeekRenderNode());
  ASSERT_NE(wrapper, nullptr);
  ASSERT_EQ(wrapper->Children.GetCount(), 2u);
  EXPECT_EQ(wrapper->Children.Get(0), own) << "the shape's content below the drawing";

  Call(g, "clear", {});
  EXPECT_FALSE(square->HitTestLocalPoint(1000, 1000, HitTest_Shape)) << "the square went with the clear";
  EXPECT_FALSE(square->HitTestLocalPoint(-45 * 20, -45 * 20, HitTest_Shape));
  // The clear leaves one child in the wrapper, and neither the square nor the old rect is hit any
  // more.
  EXPECT_EQ(wrapper->Children.GetCount(), 1u);
  Call(g, "beginFill", {Value(uint32_t(0x00FF00))});
  // Drawing again after the clear: the bounds are the new 30 x 20 rect alone, so 200 twips (10 px)
  // is inside and 1000 twips (50 px) is outside.
  Call(g, "drawRect", {Value(0.0), Value(0.0), Value(30.0), Value(20.0)});
  EXPECT_DOUBLE_EQ(Number(Get(self, "width")), 30);
  EXPECT_DOUBLE_EQ(Number(Get(self, "height")), 20);
  EXPECT_TRUE(square->HitTestLocalPoint(200, 200, HitTest_Shape));
  EXPECT_FALSE(square->HitTestLocalPoint(1000, 1000, HitTest_Shape));
}

using ColorTransformTest = DisplayMovieTest;

TEST_F(ColorTransformTest, SlotsColorConcatAndText) {
  // The arguments fill redMultiplier, the green, blue and alpha multipliers, then redOffset; the
  // offsets left out start at 0.
  Value ct = New("flash.geom.ColorTransform", {Value(0.5), Value(1.0), Value(1.0), Value(1.0), Value(10.0)});
  EXPECT_EQ(Number(Get(ct, "redMultiplier")), 0.5);
  EXPECT_EQ(Number(Get(ct, "redOffset")), 10);
  EXPECT_EQ(Number(Get(ct, "greenOffset")), 0);
  Set(ct, "alphaMultiplier", Value(0.25));
  // Setting color zeroes the red, green and blue multipliers and puts 0x33, 0x66 and 0x99 in their
  // offsets; the top byte is dropped, so reading color gives 0x336699.
  Set(ct, "color", Value(uint32_t(0xFF336699u)));
  EXPECT_EQ(Number(Get(ct, "redMultiplier")), 0);
  EXPECT_EQ(Number(Get(ct, "blueOffset")), 0x99);
  EXPECT_EQ(Number(Get(ct, "alphaMultiplier")), 0.25) << "alpha is left alone";
  EXPECT_EQ(Number(Get(ct, "color")), 0x336699);
  // color packs each offset into a byte: 300 mod 256 = 44, or 0x2C, and -1 becomes 0xFF.
  Set(ct, "redOffset", Value(300.0));
  EXPECT_EQ(Number(Get(ct, "color")), 0x2C6699) << "300 wraps to 44";
  Set(ct, "redOffset", Value(-1.0));
  EXPECT_EQ(Number(Get(ct, "color")), 0xFF6699);

  Value a = New("flash.geom.ColorTransform", {Value(0.5), Value(0.5), Value(0.5), Value(0.5), Value(10.0), Value(10.0), Value(10.0), Value(10.0)});
  Value b = New("flash.geom.ColorTransform", {Value(2.0), Value(2.0), Value(2.0), Value(2.0), Value(20.0), Value(20.0), Value(20.0), Value(20.0)});
  // concat multiplies the multipliers, 0.5 x 2 = 1, and adds a's offset to a's multiplier times
  // b's offset, 10 + 0.5 x 20 = 20.
  Call(a, "concat", {b});
  EXPECT_EQ(Text(a), "(redMultiplier=1, greenMultiplier=1, blueMultiplier=1, alphaMultiplier=1, redOffset=20, greenOffset=20, "
                     "blueOffset=20, alphaOffset=20)");
  // A null argument raises error 1009.
  Call(a, "concat", {Null()});
  EXPECT_EQ(TakeErrorId(), 1009);
  EXPECT_EQ(Text(New("flash.geom.ColorTransform")),
            "(redMultiplier=1, greenMultiplier=1, blueMultiplier=1, alphaMultiplier=1, redOffset=0, greenOffset=0, blueOffset=0, "
            "alphaOffset=0)");

  // A null transform gives the identity; offsets are divided by 255, so b's 20 becomes 20 / 255 in
  // the Add row while the multipliers pass unchanged.
  EXPECT_TRUE(ColorTransformInstance::ToCxform(nullptr).IsIdentity());
  const Render::Cxform cx = ColorTransformInstance::ToCxform(AsColorTransform(b));
  EXPECT_EQ(cx.M[Render::Cxform::Mult][0], 2.0f);
  EXPECT_FLOAT_EQ(cx.M[Render::Cxform::Add][3], 20.0f / 255);
}

}  // namespace
}  // namespace Calyxa::Orl::AS3::Testing
