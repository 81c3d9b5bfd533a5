// Transform, PerspectiveProjection and Utils3D on a playing movie's display objects: what the
// setters write to the movie layer (twips, percent, normalised offsets), what the getters build
// back, the products along parent chains against numpy, the projection against numpy's divide
// by w, and the weak links once a display object is gone.

#include "uikit/orl/as3/classes/display/display_test_support.h"
#include "uikit/orl/as3/classes/geom/color_transform.h"
#include "uikit/orl/as3/classes/geom/geom3d_support.h"
#include "uikit/orl/as3/classes/geom/geom3d_test_support.h"
#include "uikit/orl/as3/classes/geom/geom_classes.h"
#include "uikit/orl/display/geom_data.h"
#include "uikit/orl/movie/movie_viewport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Calyxa::Orl::AS3::Testing {
namespace {

class TransformTest : public DisplayMovieTest {
 protected:
  // Reads a display object's `transform` property, which the display object builds through the
  // natives above.
  Value TransformOf(DisplayObject* object) { return Get(Bind(object), "transform"); }
  Value NewScriptMatrix(double a, double b, double c, double d, double tx, double ty) {
    return New("flash.geom.Matrix", {Value(a), Value(b), Value(c), Value(d), Value(tx), Value(ty)});
  }
  // Builds a script Vector of Numbers from `values`. `fixed` sets its fixed-length flag, which
  // projectVectors then has to respect.
  Value Numbers(const std::vector<double>& values, bool fixed = false) {
    Value out;
    NumberVector* v = MakeNumberVector(*vm_, out);
    EXPECT_NE(v, nullptr);
    if (!v) return out;
    for (size_t i = 0; i < values.size(); ++i) StoreNumber(*v, i, values[i]);
    v->SetFixed(fixed);
    Hold(out);
    return out;
  }
  static std::vector<double> Elements(const Value& vector) {
    std::vector<double> out;
    // Anything that is not a Number vector gives an empty list.
    if (NumberVector* v = AsNumberVector(vector)) out.assign(v->GetData(), v->GetData() + v->GetLength());
    return out;
  }
  Value Utils3D() { return Value(vm_->GetClassTraitsForType(kUtils3DType)->GetInstanceTraits()->GetClass()); }
  // Sets a viewport `width` pixels wide by 400 high. The perspective code takes its focal length
  // from the width of the visible frame.
  void ShowWidth(int32_t width) {
    MovieViewport view;
    view.BufferWidth = width, view.BufferHeight = 400, view.Width = width, view.Height = 400;
    movie_->SetViewport(view);
  }
};

TEST_F(TransformTest, MatrixAndColourSettersWriteTheMovieLayer) {
  DisplayObject* box = Child("box");
  const Value transform = TransformOf(box);
  ASSERT_NE(dynamic_cast<TransformInstance*>(transform.GetObject()), nullptr);

  Set(transform, "matrix", NewScriptMatrix(2, 0, 0, 3, 10, 20));
  Render::Matrix2x4 m = box->GetMatrix();
  // tx 10 and ty 20 in pixels are stored as 200 and 400 twips. The scales 2 and 3 appear as 200
  // and 300 percent.
  EXPECT_EQ(m.M[0][3], 200);
  EXPECT_EQ(m.M[1][3], 400);
  GeomData geom;
  box->GetGeomData(&geom);
  EXPECT_EQ(geom.X, 200);
  EXPECT_EQ(geom.Y, 400);
  EXPECT_EQ(geom.XScale, 200);
  EXPECT_EQ(geom.YScale, 300);
  EXPECT_EQ(geom.Rotation, 0);
  EXPECT_FALSE(box->IsTimelineControlled());
  const Value back = Get(transform, "matrix");
  EXPECT_EQ(Number(Get(back, "tx")), 10);
  EXPECT_EQ(Number(Get(back, "ty")), 20);
  EXPECT_EQ(Number(Get(back, "d")), 3);

  Set(transform, "matrix", NewScriptMatrix(0, 1, -1, 0, 0, 0));
  box->GetGeomData(&geom);
  EXPECT_EQ(geom.Rotation, 90);
  Set(transform, "matrix", Value::GetNull());
  // The earlier (0, 1, -1, 0) matrix is still in place.
  EXPECT_EQ(box->GetMatrix().M[0][1], -1) << "null writes nothing";

  Value colour = New("flash.geom.ColorTransform");
  Set(colour, "redOffset", Value(255.0));
  Set(colour, "greenMultiplier", Value(0.5));
  Set(transform, "colorTransform", colour);
  // A redOffset of 255 is kept as 1.0, a fraction of 255.
  EXPECT_EQ(box->GetCxform().M[Render::Cxform::Add][0], 1.0f);
  EXPECT_EQ(box->GetCxform().M[Render::Cxform::Mult][1], 0.5f);
  const Value read = Get(transform, "colorTransform");
  EXPECT_EQ(Number(Get(read, "redOffset")), 255);
  EXPECT_EQ(Number(Get(read, "greenMultiplier")), 0.5);
  Set(transform, "colorTransform", Value::GetNull());
  EXPECT_TRUE(box->GetCxform().IsIdentity());

  // A child at red 0.5 in a parent at red 0.5 plus 10.
  DisplayObject* deep = Child("deep");
  DisplayObject* middle = FirstChild(deep);
  // Positional ColorTransform arguments run red, green, blue and alpha multipliers, then
  // redOffset.
  Value parentColour = New("flash.geom.ColorTransform", {Value(0.5), Value(1.0), Value(1.0), Value(1.0), Value(10.0)});
  Set(TransformOf(deep), "colorTransform", parentColour);
  Set(TransformOf(middle), "colorTransform", New("flash.geom.ColorTransform", {Value(0.5)}));
  const Value total = Get(TransformOf(middle), "concatenatedColorTransform");
  // Multipliers multiply, 0.5 times 0.5. The child's zero offset scaled by the parent gives 0,
  // plus the parent's 10.
  EXPECT_EQ(Number(Get(total, "redMultiplier")), 0.25);
  EXPECT_EQ(Number(Get(total, "redOffset")), 10);

  // pixelBounds of a 10.5-pixel square at the origin: whole pixels, half away from zero.
  DisplayObject* square = Child("square");
  // The square is 100 pixels wide, so at 0.105 it spans 10.5 pixels, or 210 twips, which rounds
  // half away from zero to 11.
  Set(TransformOf(square), "matrix", NewScriptMatrix(0.105, 0, 0, 0.105, 0, 0));
  const Value bounds = Get(TransformOf(square), "pixelBounds");
  EXPECT_EQ(Number(Get(bounds, "x")), 0);
  EXPECT_EQ(Number(Get(bounds, "y")), 0);
  EXPECT_EQ(Number(Get(bounds, "width")), 11);
  EXPECT_EQ(Number(Get(bounds, "height")), 11);
}

TEST_F(TransformTest, ConcatenationsAgreeWithNumpy) {
  const std::vector<Record> cases = ReadCases("chain", 30, 4);
  if (cases.empty()) GTEST_SKIP() << "python3 with numpy, scipy and transforms3d is needed";
  DisplayObject* chain[4];
  chain[3] = Child("deep");
  // chain[0] is the innermost object and chain[3] the outermost. The concatenations are read from
  // chain[0], so they cover all four levels.
  for (int i = 2; i >= 0; --i) chain[i] = FirstChild(chain[i + 1]);
  ASSERT_NE(chain[0], nullptr);
  for (const Record& c : cases) {
    const std::vector<double>& mats = c.at("case");
    const std::vector<double>& colours = c.at("colors");
    for (int i = 0; i < 4; ++i) {
      // Each case row holds six matrix values per level and eight colour values per level, in
      // constructor order.
      const double* e = &mats[6 * i];
      Set(TransformOf(chain[i]), "matrix", NewScriptMatrix(e[0], e[1], e[2], e[3], e[4], e[5]));
      std::vector<Value> args;
      for (int j = 0; j < 8; ++j) args.emplace_back(colours[8 * i + j]);
      Set(TransformOf(chain[i]), "colorTransform", New("flash.geom.ColorTransform", args));
    }
    const Value matrix = Get(TransformOf(chain[0]), "concatenatedMatrix");
    const char* names[] = {"a", "b", "c", "d", "tx", "ty"};
    const std::vector<double>& want = c.at("matrix");
    // The tolerance is relative, 1e-4 of the expected magnitude plus an absolute 1e-4, which
    // allows for float matrices.
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(Number(Get(matrix, names[i])), want[i], 1e-4 * (1 + std::fabs(want[i]))) << names[i];
    const Value colour = Get(TransformOf(chain[0]), "concatenatedColorTransform");
    const char* colourNames[] = {"redMultiplier", "greenMultiplier", "blueMultiplier", "alphaMultiplier",
                                 "redOffset",     "greenOffset",     "blueOffset",     "alphaOffset"};
    const std::vector<double>& wantColour = c.at("color");
    for (int i = 0; i < 8; ++i) {
      EXPECT_NEAR(Number(Get(colour, colourNames[i])), wantColour[i], 1e-3 * (1 + std::fabs(wantColour[i]))) << colourNames[i];
    }
    Forget();
  }
}

TEST_F(TransformTest, Matrix3DWritesThroughToItsDisplayObject) {
  DisplayObject* box = Child("box");
  const Value transform = TransformOf(box);
  // Set: pixels in, twips stored; read back: twips as stored.
  Geom3D::Mat4 m = Geom3D::Identity();
  // The Mat4 is row-major, so m[3] is the x translation. 10 pixels is stored as 200 twips.
  m.m[3] = 10;
  Set(transform, "matrix3D", NewMatrix(*this, m));
  EXPECT_TRUE(box->Is3D());
  EXPECT_EQ(box->GetMatrix3D().M[0][3], 200);
  GeomData geom;
  box->GetGeomData(&geom);
  EXPECT_EQ(geom.X, 200);
  const Value owned = Get(transform, "matrix3D");
  // The getter hands back the stored twips, not pixels.
  EXPECT_EQ(Stored(owned).m[3], 200);

  // An owned matrix: appendTranslation and position take pixels, and each change reaches the
  // display object at once.
  Call(owned, "appendTranslation", {Value(1.0), Value(2.0), Value(3.0)});
  // Owned matrices take their arguments in pixels: (1, 2, 3) adds 20, 40 and 60 twips. `position`
  // reports 11, 2, 3 in pixels.
  EXPECT_EQ(box->GetMatrix3D().M[0][3], 220);
  EXPECT_EQ(box->GetMatrix3D().M[1][3], 40);
  EXPECT_EQ(box->GetMatrix3D().M[2][3], 60);
  EXPECT_EQ(Components(Get(owned, "position")), (std::vector<double>{11, 2, 3, 0}));
  Call(owned, "appendRotation", {Value(90.0), NewVector(*this, 0, 0, 1)});
  // A 90-degree turn about z moves the x axis onto y, so M[1][0] becomes 1.
  EXPECT_NEAR(box->GetMatrix3D().M[1][0], 1, 1e-6);
  // pointAt on an owned matrix takes its target in pixels.
  Call(owned, "identity", {});
  Call(owned, "pointAt", {NewVector(*this, 0, 5, 0)});
  const Render::Matrix3x4 turned = box->GetMatrix3D();
  EXPECT_NEAR(turned.M[1][2], -1, 1e-6) << "−Z now runs along +Y";
  // A clone is free-standing.
  const Value clone = Call(owned, "clone", {});
  Call(clone, "appendTranslation", {Value(100.0), Value(0.0), Value(0.0)});
  // After identity and pointAt the translation is 0. It stays 0 because the clone's translation
  // does not reach the box.
  EXPECT_NEAR(box->GetMatrix3D().M[0][3], 0, 1e-6);

  // getRelativeMatrix3D: this object's world matrix in another's space.
  DisplayObject* square = Child("square");
  const Value relative = Call(transform, "getRelativeMatrix3D", {Bind(square)});
  Render::Matrix3x4 world, other, inverse, expected;
  box->GetWorldMatrix3D(&world);
  square->GetWorldMatrix3D(&other);
  other.GetInverse(&inverse);
  // Same order as the native: inverse of the other world matrix times this one. Exact equality is
  // expected because the arithmetic is identical.
  expected.SetProduct(inverse, world);
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_EQ(Stored(relative).m[4 * r + c], expected.M[r][c]) << r << c;
  }
  Call(transform, "getRelativeMatrix3D", {Value::GetNull()});
  // A null argument is refused with 2007 before anything is read.
  EXPECT_EQ(TakeErrorId(), 2007);

  // Null leaves 3D mode and resets the geometry.
  Set(transform, "matrix3D", Value::GetNull());
  EXPECT_FALSE(box->Is3D());
  box->GetGeomData(&geom);
  EXPECT_EQ(geom.X, 0);
  EXPECT_EQ(geom.XScale, 100);
}

TEST_F(TransformTest, AScriptMadeTransformHasNoDisplayObject) {
  // Passing a display object to the constructor does not link it. Only a display object's own
  // `transform` getter links one.
  const Value transform = New("flash.geom.Transform", {Bind(Child("box"))});
  EXPECT_TRUE(Get(transform, "matrix3D").IsNullObject());
  EXPECT_TRUE(Get(transform, "perspectiveProjection").IsNullObject());
  EXPECT_TRUE(Get(transform, "pixelBounds").IsNullObject());
  EXPECT_EQ(Number(Get(Get(transform, "concatenatedMatrix"), "a")), 1);
  EXPECT_EQ(Number(Get(Get(transform, "matrix"), "d")), 1);
  EXPECT_EQ(Number(Get(Get(transform, "colorTransform"), "redMultiplier")), 1);
  EXPECT_EQ(Number(Get(Get(transform, "concatenatedColorTransform"), "alphaMultiplier")), 1);
  Set(transform, "matrix", NewScriptMatrix(2, 0, 0, 2, 5, 5));
  Set(transform, "matrix3D", New("flash.geom.Matrix3D"));
  Set(transform, "colorTransform", New("flash.geom.ColorTransform"));
  Set(transform, "perspectiveProjection", New("flash.geom.PerspectiveProjection"));
  Set(transform, "perspectiveProjection", Value::GetNull());
  // A valid argument on an unlinked Transform gives null without raising.
  EXPECT_TRUE(Call(transform, "getRelativeMatrix3D", {Bind(Child("box"))}).IsNullObject());
  EXPECT_FALSE(vm_->IsExceptionPending());
}

TEST_F(TransformTest, LinksGoQuietWhenTheDisplayObjectDies) {
  Value transform, matrix, perspective;
  WeakProxy* watch = nullptr;
  {
    bool ok = false;
    GcPtr<Object> sprite;
    // The sprite lives only in this scope. Once spriteValue is cleared, nothing but the weak links
    // refers to it.
    vm_->ConstructBuiltinInstance(ok, sprite, vm_->MakeString("flash.display.Sprite"), 0, nullptr);
    ASSERT_TRUE(ok);
    Value spriteValue(sprite.Get());
    transform = Get(spriteValue, "transform");
    Set(transform, "perspectiveProjection", New("flash.geom.PerspectiveProjection"));
    matrix = Get(transform, "matrix3D");
    perspective = Get(transform, "perspectiveProjection");
    ASSERT_NE(AsMatrix3D(matrix), nullptr);
    ASSERT_NE(perspective.GetObject(), nullptr);
    DisplayObject* object = AsDisplayObjectInstance(spriteValue)->GetDisplayObject();
    ASSERT_NE(object, nullptr);
    // The weak proxy lets the test see whether the sprite was really collected.
    watch = object->CreateWeakProxy();
    spriteValue.SetUndefined();
  }
  Forget();
  vm_->GetCollector()->ForceCollect(nullptr, GcCollector::Force_Full);
  vm_->GetCollector()->ForceCollect(nullptr, GcCollector::Force_Full);
  EXPECT_FALSE(watch->IsAlive()) << "the sprite is gone";
  watch->Release();
  // Writes through the links do nothing; reads see no object.
  Call(matrix, "appendTranslation", {Value(1.0), Value(1.0), Value(1.0)});
  Call(matrix, "identity", {});
  Set(perspective, "fieldOfView", Value(70.0));
  Set(perspective, "projectionCenter", New("flash.geom.Point", {Value(1.0), Value(2.0)}));
  Set(transform, "matrix", NewScriptMatrix(2, 0, 0, 2, 0, 0));
  Set(transform, "colorTransform", New("flash.geom.ColorTransform"));
  EXPECT_TRUE(Get(transform, "matrix3D").IsNullObject());
  EXPECT_TRUE(Get(transform, "pixelBounds").IsNullObject());
  EXPECT_FALSE(vm_->IsExceptionPending());
}

TEST_F(TransformTest, PerspectiveProjectionValues) {
  const Value p = New("flash.geom.PerspectiveProjection");
  EXPECT_EQ(Number(Get(p, "fieldOfView")), 55);
  // The default focal length comes from 55 degrees over a 500-pixel frame: 250/tan(27.5 degrees).
  EXPECT_EQ(Number(Get(p, "focalLength")), 480.2455317427915);
  const Value centre = Get(p, "projectionCenter");
  EXPECT_EQ(Number(Get(centre, "x")), 250);
  EXPECT_EQ(Number(Get(centre, "y")), 250);
  const Value m = Call(p, "toMatrix3D", {});
  // The matrix is row-major with the focal length, narrowed to float, on the first two diagonal
  // slots. A 1 at m[10] keeps z, and a 1 at m[14] puts z into w.
  const double expected[16] = {480.24554443359375, 0, 0, 0, 0, 480.24554443359375, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(Stored(m).m[i], expected[i]) << i;
  Set(p, "fieldOfView", Value(55.123456789));
  // The field of view is kept in single precision.
  EXPECT_EQ(Number(Get(p, "fieldOfView")), 55.12345504760742);

  // Focal length and field of view follow the visible frame's width: 800 px.
  ShowWidth(800);
  Set(p, "fieldOfView", Value(90.0));
  // 400/tan(45 degrees) is 400, and the inverse setter returns the same 90 degrees.
  EXPECT_NEAR(Number(Get(p, "focalLength")), 400, 1e-9);
  Set(p, "focalLength", Value(400.0));
  EXPECT_NEAR(Number(Get(p, "fieldOfView")), 90, 1e-9);
  // A zero focal length: from the field of view over a 500-pixel frame.
  const Value zero = New("flash.geom.PerspectiveProjection", {Value(90.0)});
  dynamic_cast<PerspectiveProjectionInstance*>(zero.GetObject())->focalLength = 0;
  EXPECT_EQ(Stored(Call(zero, "toMatrix3D", {})).m[0], 250);

  // projectVector: the identity gives the vector itself; f = 250 at depth 500 halves it.
  const Value v = NewVector(*this, 10, 20, 500, 7);
  // With the identity, w is 1, and the result shows the vector itself with its w slot 0.
  EXPECT_EQ(Components(Call(Utils3D(), "projectVector", {New("flash.geom.Matrix3D"), v})),
            (std::vector<double>{10, 20, 500, 0}));
  const Value f250 = New("flash.geom.PerspectiveProjection", {Value(55.0), Value(250.0)});
  // With f 250 and w = z = 500, x and y are scaled by 250/500, giving 5 and 10, and z/w is 1.
  EXPECT_EQ(Components(Call(Utils3D(), "projectVector", {Call(f250, "toMatrix3D", {}), v})),
            (std::vector<double>{5, 10, 1, 0}));
}

TEST_F(TransformTest, ProjectVectorsAgreesWithNumpy) {
  const Value utils = Utils3D();
  // 12 and 15 values are four and five whole vertex triples.
  for (int count : {12, 15}) {
    const std::vector<Record> cases = ReadCases("project", count, count);
    if (cases.empty()) GTEST_SKIP() << "python3 with numpy, scipy and transforms3d is needed";
    for (const Record& c : cases) {
      const Value projected = Numbers({});
      const Value uvts = Numbers({});
      Call(utils, "projectVectors", {NewMatrix(*this, ToMat4(c.at("case"))), Numbers(c.at("verts")), projected, uvts});
      ASSERT_FALSE(vm_->IsExceptionPending());
      const std::vector<double> got = Elements(projected);
      const std::vector<double>& want = c.at("projected");
      ASSERT_EQ(got.size(), want.size()) << c.at("verts").size() << " values";
      for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-9 * (1 + std::fabs(want[i]))) << i;
      const std::vector<double> t = Elements(uvts);
      ASSERT_EQ(t.size(), c.at("verts").size());
      // uvts holds three values per vertex, with t in the third slot, read here at 3k+2.
      for (size_t k = 0; 3 * k + 2 < t.size(); ++k) EXPECT_NEAR(t[3 * k + 2], c.at("t")[k], 1e-12) << k;
    }
  }
  // A cut-short last triple (f = 250, the depth row reads z): its missing z stays the previous
  // triple's 500, a missing y moves to 0; uvts has no slot for its t.
  const Value f250 = Call(New("flash.geom.PerspectiveProjection", {Value(55.0), Value(250.0)}), "toMatrix3D", {});
  struct Cut {
    std::vector<double> verts, projected;
  };
  // First case: (30, 40) reuses z 500 and projects to (15, 20). Second case: (30) has y 0, giving
  // (15, 0).
  for (const Cut& c : {Cut{{10, 20, 500, 30, 40}, {5, 10, 15, 20}}, Cut{{10, 20, 500, 30}, {5, 10, 15, 0}}}) {
    const Value projected = Numbers({});
    const Value uvts = Numbers({});
    Call(utils, "projectVectors", {f250, Numbers(c.verts), projected, uvts});
    EXPECT_EQ(Elements(projected), c.projected) << c.verts.size();
    const std::vector<double> t = Elements(uvts);
    ASSERT_EQ(t.size(), c.verts.size());
    // uvts keeps the same length as the vertex list, and the first vertex's t is 1/z.
    EXPECT_EQ(t[2], 1.0 / 500);
  }
  // A fixed output too short for the vertices: nothing happens; null vectors are refused.
  const Value fixed = Numbers({0, 0}, true);
  // Two vertices need four outputs, but the fixed vector holds two, so it is left as it was.
  Call(utils, "projectVectors", {New("flash.geom.Matrix3D"), Numbers({1, 2, 3, 4, 5, 6}), fixed, Numbers({})});
  EXPECT_EQ(Elements(fixed), (std::vector<double>{0, 0}));
  Call(utils, "projectVectors", {New("flash.geom.Matrix3D"), Numbers({1, 2, 3}), Numbers({}), Value::GetNull()});
  // A null uvts vector raises error 1009.
  EXPECT_EQ(TakeErrorId(), 1009);
  // pointTowards: at 0 the matrix itself, at 1 fully turned.
  Geom3D::Mat4 start = Geom3D::Rotation(0.4, 0, 1, 0);
  start.m[3] = 5;
  const Value mat = NewMatrix(*this, start);
  const Value target = NewVector(*this, 50, 20, -30);
  const Value none = Call(utils, "pointTowards", {Value(0.0), mat, target});
  // Up to the rounding of the blend's split and recomposition.
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(Stored(none).m[i], start.m[i], 1e-6) << i;
  const Value full = Call(utils, "pointTowards", {Value(1.0), mat, target});
  Geom3D::Mat4 turned = start;
  const double pos[3] = {50, 20, -30}, at[3] = {0, 0, -1}, up[3] = {0, -1, 0};
  // The expected full turn points the matrix's -z axis at the target, with up along -y.
  ASSERT_TRUE(Geom3D::PointAt(turned, 1, pos, at, up));
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(Stored(full).m[i], turned.m[i], 1e-6) << i;
  // pointTowards builds a new matrix and leaves its input untouched.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(Stored(mat).m[i], start.m[i]) << "mat itself unchanged";
}

TEST_F(TransformTest, PerspectiveOfADisplayObject) {
  DisplayObject* box = Child("box");
  const Value transform = TransformOf(box);
  EXPECT_TRUE(Get(transform, "perspectiveProjection").IsNullObject()) << "no perspective given yet";
  const Value p = New("flash.geom.PerspectiveProjection");
  Set(p, "fieldOfView", Value(60.0));
  Set(p, "projectionCenter", New("flash.geom.Point", {Value(100.0), Value(50.0)}));
  Set(transform, "perspectiveProjection", p);
  // The focal length follows the field of view and the 550-pixel frame.
  const double focal = 275 / std::tan(30 * Geom3D::kPi / 180);
  EXPECT_NEAR(box->GetFocalLength(), focal * 20, 1e-6 * focal);
  EXPECT_EQ(box->GetFieldOfView(), 60);
  float cx = 0, cy = 0;
  box->GetProjectionCenter(&cx, &cy);
  // The box's parent is at the origin here, so the centre (100, 50) in pixels becomes global twips
  // (2000, 1000).
  EXPECT_EQ(cx, 2000);
  EXPECT_EQ(cy, 1000);
  const Value read = Get(transform, "perspectiveProjection");
  EXPECT_NEAR(Number(Get(read, "fieldOfView")), 60, 1e-6);
  EXPECT_NEAR(Number(Get(read, "focalLength")), focal, 1e-6 * focal);
  EXPECT_EQ(Number(Get(Get(read, "projectionCenter"), "x")), 100);
  // Linked: its setters reach the display object.
  Set(read, "fieldOfView", Value(90.0));
  EXPECT_EQ(box->GetFieldOfView(), 90);
  // The linked projection's setter recomputes the focal length: at 90 degrees it is 275 pixels, or
  // 5500 twips.
  EXPECT_NEAR(box->GetFocalLength(), 275 * 20, 1e-3);
  Set(read, "projectionCenter", New("flash.geom.Point", {Value(10.0), Value(20.0)}));
  box->GetProjectionCenter(&cx, &cy);
  EXPECT_EQ(cx, 200);
  EXPECT_EQ(cy, 400);
  // toMatrix3D of an owned projection: f from its focal length.
  EXPECT_NEAR(Stored(Call(read, "toMatrix3D", {})).m[0], 275, 1e-3);
  Set(transform, "perspectiveProjection", Value::GetNull());
  EXPECT_EQ(box->GetFieldOfView(), 0);
  EXPECT_EQ(box->GetFocalLength(), 0);
}

TEST_F(TransformTest, TheTransformSetterCopiesAnotherObjectsTransform) {
  DisplayObject* box = Child("box");
  DisplayObject* square = Child("square");
  Set(TransformOf(box), "matrix", NewScriptMatrix(2, 0, 0, 2, 7, 8));
  Set(TransformOf(box), "colorTransform", New("flash.geom.ColorTransform", {Value(0.5)}));
  // Assigning another object's Transform copies its matrix and colour transform onto the square.
  Set(Bind(square), "transform", TransformOf(box));
  EXPECT_EQ(square->GetMatrix(), box->GetMatrix());
  EXPECT_EQ(square->GetCxform(), box->GetCxform());
}

}  // namespace
}  // namespace Calyxa::Orl::AS3::Testing
