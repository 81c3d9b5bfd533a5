// Matrix3D through its members as scripts call them: the arithmetic against numpy on random
// affine and perspective matrices, the decomposition against transforms3d, the blend against
// scipy's Slerp, pointAt by what it must achieve, and the rows of edge cases.

#include "uikit/orl/as3/classes/geom/geom3d_support.h"
#include "uikit/orl/as3/classes/geom/geom3d_test_support.h"
#include "uikit/orl/as3/classes/geom/geom_classes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

namespace Calyxa::Orl::AS3::Testing {
namespace {

using Geom3D::Mat4;

// A quiet NaN, placed in one element of a matrix so that interpolate must refuse it as non-finite.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Adds to the script-root fixture the two helpers that build a Vector.<Number> from a list and
// read one back into a list.
class Matrix3DTest : public ScriptRootTest {
 protected:
  // A new Vector.<Number> holding `values`.
  Value Numbers(const std::vector<double>& values, bool fixed = false) {
    // On a failed creation the EXPECT records the failure and the empty Value is returned, so the
    // caller sees no vector instead of a crash. The length is made fixed only after every value
    // has been stored.
    Value out;
    NumberVector* v = MakeNumberVector(*vm, out);
    EXPECT_NE(v, nullptr);
    if (!v) return out;
    for (size_t i = 0; i < values.size(); ++i) StoreNumber(*v, i, values[i]);
    v->SetFixed(fixed);
    Hold(out);
    return out;
  }
  // Anything that is not a Number vector reads as an empty list, so a comparison against the
  // expected list fails instead of reading through a null pointer.
  static std::vector<double> Elements(const Value& vector) {
    std::vector<double> out;
    if (NumberVector* v = AsNumberVector(vector)) out.assign(v->GetData(), v->GetData() + v->GetLength());
    return out;
  }
};

// Within `tolerance` of the expected values, relative to the largest of them (at least 1).
void ExpectNear(const double* got, const std::vector<double>& want, double tolerance, const std::string& what) {
  // The scale starts at 1, so the tolerance is absolute for small values. For example, want {0.5,
  // 200} with tolerance 1e-9 allows an error of 2e-7 on every element.
  double scale = 1;
  for (double w : want) scale = std::max(scale, std::fabs(w));
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_NEAR(got[i], want[i], tolerance * scale) << what << " element " << i;
  }
}

// The angle in radians between two rotation matrices given as 3 × 3 row-major lists.
double RotationAngle(const double a[9], const double b[9]) {
  // The elementwise sum of products is the trace of a·bᵀ, which for two rotations equals 1 + 2·cos
  // θ of the rotation between them. Two equal matrices give a trace of 3 and so θ = acos(1) = 0.
  double trace = 0;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) trace += a[3 * r + c] * b[3 * r + c];
  }
  // Rounding can push (trace − 1) / 2 just past ±1, where acos gives NaN. The clamp keeps the
  // angle defined.
  return std::acos(std::clamp((trace - 1) / 2, -1.0, 1.0));
}

void RotationOf(const Mat4& m, const Geom3D::Parts& parts, double out[9]) {
  (void)m;
  // The rotation is rebuilt from the quaternion alone, not read from the matrix. Entry i takes row
  // i / 3 and column i % 3 of the 4 × 4, so i = 5 reads m[6].
  const Mat4 r = Geom3D::QuatMatrix(parts.q);
  for (int i = 0; i < 9; ++i) out[i] = r.m[4 * (i / 3) + i % 3];
}

// Each case in the file gives a matrix, a second matrix, a vector and the arguments, with numpy's
// result for every member. An empty read means the Python generator could not run, and then the
// test is skipped rather than failed.
TEST_F(Matrix3DTest, ArithmeticAgreesWithNumpy) {
  const std::vector<Record> cases = ReadCases("arithmetic", 1000, 122);
  if (cases.empty()) GTEST_SKIP() << "python3 with numpy, scipy and transforms3d is needed";
  ASSERT_EQ(cases.size(), 1000u);
  for (size_t k = 0; k < cases.size(); ++k) {
    const Record& c = cases[k];
    const std::string at = "case " + std::to_string(k);
    const Mat4 m = ToMat4(c.at("case"));
    const Value other = NewMatrix(*this, ToMat4(c.at("other")));
    const std::vector<double>& v = c.at("vector");
    // The vector is given w = 7 so that the check on the result's w below shows whether the
    // input's w is carried over.
    const Value vector = NewVector(*this, v[0], v[1], v[2], 7);

    // The mutating members change their target, so a fresh matrix is built from the case before
    // each one. Every result is then compared against the same starting matrix.
    Value target = NewMatrix(*this, m);
    EXPECT_TRUE(Call(target, "invert", {}).AsBool());
    ExpectNear(Stored(target).m, c.at("invert"), 1e-9, at + " invert");
    target = NewMatrix(*this, m);
    Call(target, "append", {other});
    ExpectNear(Stored(target).m, c.at("append"), 1e-9, at + " append");
    target = NewMatrix(*this, m);
    Call(target, "prepend", {other});
    ExpectNear(Stored(target).m, c.at("prepend"), 1e-9, at + " prepend");
    target = NewMatrix(*this, m);
    const double det = Number(Get(target, "determinant"));
    ExpectNear(&det, c.at("determinant"), 1e-9, at + " determinant");
    std::vector<double> got = Components(Call(target, "transformVector", {vector}));
    ExpectNear(got.data(), c.at("transformVector"), 1e-9, at + " transformVector");
    // transformVector writes 0 as the result's w rather than keeping the input's 7.
    EXPECT_EQ(got[3], 0) << "w of the result";
    got = Components(Call(target, "deltaTransformVector", {vector}));
    ExpectNear(got.data(), c.at("deltaTransformVector"), 1e-9, at + " deltaTransformVector");
    const std::vector<double>& s = c.at("scale");
    Call(target, "appendScale", {Value(s[0]), Value(s[1]), Value(s[2])});
    ExpectNear(Stored(target).m, c.at("appendScale"), 1e-9, at + " appendScale");
    target = NewMatrix(*this, m);
    const std::vector<double>& t = c.at("translate");
    Call(target, "appendTranslation", {Value(t[0]), Value(t[1]), Value(t[2])});
    ExpectNear(Stored(target).m, c.at("appendTranslation"), 1e-9, at + " appendTranslation");
    target = NewMatrix(*this, m);
    // rawData lists the matrix column by column, while the storage is row by row. Only its 16
    // values and their order are checked here.
    got = Elements(Get(target, "rawData"));
    ASSERT_EQ(got.size(), 16u);
    ExpectNear(got.data(), c.at("rawData"), 1e-9, at + " rawData");
    const std::vector<double>& r = c.at("rotation");
    const Value axis = NewVector(*this, r[1], r[2], r[3]);
    const Value pivot = NewVector(*this, r[4], r[5], r[6]);
    Call(target, "appendRotation", {Value(r[0]), axis, pivot});
    // The rotation members are held to 1e-6 instead of 1e-9, because their cosine and sine are
    // taken in single precision.
    ExpectNear(Stored(target).m, c.at("appendRotation"), 1e-6, at + " appendRotation");
    target = NewMatrix(*this, m);
    Call(target, "prependRotation", {Value(r[0]), axis, pivot});
    ExpectNear(Stored(target).m, c.at("prependRotation"), 1e-6, at + " prependRotation");
    target = NewMatrix(*this, m);
    // The case's verts come as whole triples, and the 9 values checked below are three transformed
    // points.
    const Value in = Numbers(c.at("verts"));
    const Value out = Numbers({});
    Call(target, "transformVectors", {in, out});
    got = Elements(out);
    ASSERT_EQ(got.size(), 9u);
    ExpectNear(got.data(), c.at("transformVectors"), 1e-9, at + " transformVectors");
    ASSERT_FALSE(vm->IsExceptionPending()) << at;
    // Forget is called after every 50th case (k = 49, 99, …).
    if (k % 50 == 49) Forget();
  }
}

TEST_F(Matrix3DTest, EdgeRows) {
  // A new matrix: the identity.
  Value m = New("flash.geom.Matrix3D");
  // A default-constructed Matrix3D holds the identity, with determinant exactly 1.
  EXPECT_EQ(Elements(Get(m, "rawData")), (std::vector<double>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
  EXPECT_EQ(Number(Get(m, "determinant")), 1);

  // position is in pixels, the stored translation in twips.
  Set(m, "position", NewVector(*this, 1, 2, 3));
  // Position reads back in pixels with w = 0. Moving the origin, however, gives the stored twips,
  // 20 per pixel: (1, 2, 3) becomes (20, 40, 60). rawData returns pixels again, with the
  // translation at 12–14 because it lists by column.
  EXPECT_EQ(Components(Get(m, "position")), (std::vector<double>{1, 2, 3, 0}));
  EXPECT_EQ(Components(Call(m, "transformVector", {NewVector(*this, 0, 0, 0)})), (std::vector<double>{20, 40, 60, 0}));
  std::vector<double> raw = Elements(Get(m, "rawData"));
  EXPECT_EQ((std::vector<double>{raw[12], raw[13], raw[14]}), (std::vector<double>{1, 2, 3}));

  // appendTranslation of an unowned matrix adds stored units.
  m = New("flash.geom.Matrix3D");
  Call(m, "appendTranslation", {Value(1.0), Value(2.0), Value(3.0)});
  std::vector<double> position = Components(Get(m, "position"));
  // Stored units are twips, so 1, 2 and 3 read back through position as 1/20 = 0.05, 0.1 and 0.15.
  EXPECT_DOUBLE_EQ(position[0], 0.05);
  EXPECT_DOUBLE_EQ(position[1], 0.1);
  EXPECT_DOUBLE_EQ(position[2], 0.15);

  // Constructed from a vector: no unit change; set through rawData: pixels to twips.
  std::vector<double> values = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1};
  m = New("flash.geom.Matrix3D", {Numbers(values)});
  raw = Elements(Get(m, "rawData"));
  // The constructor stores 10, 20 and 30 as they are, so rawData divides by 20 and gives 0.5, 1
  // and 1.5. Setting rawData multiplies by 20 first, so the same values round-trip unchanged.
  EXPECT_EQ((std::vector<double>{raw[12], raw[13], raw[14]}), (std::vector<double>{0.5, 1, 1.5}));
  Set(m, "rawData", Numbers(values));
  raw = Elements(Get(m, "rawData"));
  EXPECT_EQ((std::vector<double>{raw[12], raw[13], raw[14]}), (std::vector<double>{10, 20, 30}));

  // Fewer than 16 values: the rest are the identity's (never a stale value).
  m = New("flash.geom.Matrix3D", {Numbers({2, 0, 0})});
  // Only m00 = 2 comes from the short list; every other slot reads as the identity's. An empty
  // list then resets the matrix to the identity, not to the previous 2.
  EXPECT_EQ(Elements(Get(m, "rawData")), (std::vector<double>{2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
  Set(m, "rawData", Numbers({}));
  EXPECT_EQ(Elements(Get(m, "rawData")), (std::vector<double>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));

  // A quarter turn about Z, then about Z through the pivot (1, 0, 0): a turn about (−1, 0, 0).
  Value zAxis = NewVector(*this, 0, 0, 1);
  m = New("flash.geom.Matrix3D");
  Call(m, "appendRotation", {Value(90.0), zAxis});
  std::vector<double> x = Components(Call(m, "transformVector", {NewVector(*this, 1, 0, 0)}));
  // In single precision, cos 90° is not exactly 0, so (1, 0, 0) lands only within 1e-7 of (0, 1,
  // 0).
  EXPECT_NEAR(x[0], 0, 1e-7);
  EXPECT_NEAR(x[1], 1, 1e-7);
  m = New("flash.geom.Matrix3D");
  Call(m, "appendRotation", {Value(90.0), zAxis, NewVector(*this, 1, 0, 0)});
  x = Components(Call(m, "transformVector", {NewVector(*this, 0, 0, 0)}));
  // The origin ends at R·(1, 0, 0) + (−1, 0, 0) = (0, 1, 0) + (−1, 0, 0) = (−1, 1, 0). The pivot
  // is given in the same units as transformVector's result here, with no factor of 20.
  EXPECT_NEAR(x[0], -1, 1e-7);
  EXPECT_NEAR(x[1], 1, 1e-7);
  EXPECT_NEAR(x[2], 0, 1e-7);

  // A singular matrix inverts to the identity with its translation negated.
  Mat4 singular = Geom3D::Translation(5, 6, 7);
  // With the three diagonal scales zeroed the determinant is exactly 0. invert still reports true
  // and gives back Translation(−5, −6, −7).
  singular.m[0] = singular.m[4] = singular.m[8] = 0;
  m = NewMatrix(*this, singular);
  EXPECT_TRUE(Call(m, "invert", {}).AsBool());
  const Mat4 expected = Geom3D::Translation(-5, -6, -7);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(Stored(m).m[i], expected.m[i]) << i;

  // A fixed output of 3 takes the first triple and leaves RangeError 1125 for the second.
  m = New("flash.geom.Matrix3D");
  Value out = Numbers({0, 0, 0}, true);
  Call(m, "transformVectors", {Numbers({1, 2, 3, 4, 5, 6}), out});
  // The first triple (1, 2, 3) fits the fixed length 3 and is written. The second has no room, so
  // the error is raised with the first triple already in place.
  EXPECT_EQ(TakeErrorId(), 1125);
  EXPECT_EQ(Elements(out), (std::vector<double>{1, 2, 3}));
  // A cut-short triple keeps the components before it: NaN for the first, which spreads.
  out = Numbers({});
  Call(m, "transformVectors", {Numbers({1, 2, 3, 4}), out});
  std::vector<double> cut = Elements(out);
  // Four values make the triples (1, 2, 3) and (4, ?, ?). The missing y and z take the previous
  // triple's 2 and 3, so the identity yields 4, 2, 3.
  EXPECT_EQ(cut, (std::vector<double>{1, 2, 3, 4, 2, 3}));
  out = Numbers({});
  Call(m, "transformVectors", {Numbers({1}), out});
  cut = Elements(out);
  ASSERT_EQ(cut.size(), 3u);
  // A lone value has no earlier triple to borrow from, so its missing components are NaN. Through
  // the identity even x becomes NaN, because 0 · NaN = NaN is added to it.
  EXPECT_TRUE(std::isnan(cut[0]) && std::isnan(cut[1]) && std::isnan(cut[2]));

  // decompose and recompose always throw Error 1001; null arguments are TypeError 1009.
  Call(m, "decompose", {});
  EXPECT_EQ(TakeErrorId(), 1001);
  Call(m, "recompose", {Value::GetNull()});
  EXPECT_EQ(TakeErrorId(), 1001);
  // interpolateTo also gets its t, so that the null matrix is the only thing the call can refuse.
  for (const char* name : {"append", "prepend", "transformVector", "deltaTransformVector", "pointAt", "interpolateTo"}) {
    std::vector<Value> args = {Value::GetNull()};
    if (std::string(name) == "interpolateTo") args.emplace_back(0.5);
    Call(m, name, args);
    EXPECT_EQ(TakeErrorId(), 1009) << name;
  }
  Set(m, "rawData", Value::GetNull());
  EXPECT_EQ(TakeErrorId(), 1009);
  Call(m, "transformVectors", {Value::GetNull(), Numbers({})});
  EXPECT_EQ(TakeErrorId(), 1009);
  Call(m, "interpolate", {Value::GetNull(), m, Value(0.5)});
  EXPECT_EQ(TakeErrorId(), 1009);
  // None of the refused calls, nor the transformVectors calls above, wrote to m, so it is still
  // exactly the identity.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(Stored(m).m[i], Geom3D::Identity().m[i]) << "unchanged by refused calls";

  // clone is an exact unowned copy.
  Mat4 odd = Geom3D::Rotation(0.3, 1, 2, 3);
  // A non-zero translation (1/3) and a perspective term (1e-3) sit in elements that a copy
  // dropping them would get wrong, so exact equality checks all 16 values.
  odd.m[3] = 1.0 / 3;
  odd.m[12] = 1e-3;
  const Value clone = Call(NewMatrix(*this, odd), "clone", {});
  for (int i = 0; i < 16; ++i) EXPECT_EQ(Stored(clone).m[i], odd.m[i]) << i;
  // The copy is not linked to any owner, even though its source came from a matrix the fixture
  // built.
  EXPECT_FALSE(AsMatrix3D(clone)->owner.WasLinked());
}

// The decomposition cases carry no shear, so skew must come out 0. Recompose must rebuild each
// case to 1e-9.
TEST_F(Matrix3DTest, DecompositionAgreesWithTransforms3d) {
  const std::vector<Record> cases = ReadCases("decompose", 300, 7);
  if (cases.empty()) GTEST_SKIP() << "python3 with numpy, scipy and transforms3d is needed";
  for (size_t k = 0; k < cases.size(); ++k) {
    const Record& c = cases[k];
    const Mat4 m = ToMat4(c.at("case"));
    Geom3D::Parts parts;
    // ASSERT ends the test at the first case that does not split, since the comparisons below
    // would read unwritten parts.
    ASSERT_TRUE(Geom3D::Decompose(m, &parts)) << k;
    ExpectNear(parts.t, c.at("translation"), 1e-9, "translation");
    ExpectNear(parts.s, c.at("scale"), 1e-9, "scale");
    double r[9];
    RotationOf(m, parts, r);
    ExpectNear(r, c.at("rotation"), 1e-9, "rotation");
    ExpectNear(parts.k, {0, 0, 0}, 1e-9, "skew");
    // And back.
    const Mat4 back = Geom3D::Recompose(parts);
    ExpectNear(back.m, c.at("case"), 1e-9, "recomposed");
  }
}

TEST_F(Matrix3DTest, InterpolateAgreesWithScipySlerp) {
  const std::vector<Record> cases = ReadCases("blend", 300, 11);
  if (cases.empty()) GTEST_SKIP() << "python3 with numpy, scipy and transforms3d is needed";
  for (size_t k = 0; k < cases.size(); ++k) {
    const Record& c = cases[k];
    const Value a = NewMatrix(*this, ToMat4(c.at("case")));
    const Value b = NewMatrix(*this, ToMat4(c.at("other")));
    // interpolate is called through the instance a with a and b passed explicitly, so a's own
    // value does not stand in for the first argument.
    const Value blended = Call(a, "interpolate", {a, b, Value(c.at("t")[0])});
    Geom3D::Parts parts;
    ASSERT_TRUE(Geom3D::Decompose(Stored(blended), &parts)) << k;
    ExpectNear(parts.t, c.at("translation"), 1e-9, "translation");
    ExpectNear(parts.s, c.at("scale"), 1e-9, "scale");
    double r[9];
    RotationOf(Stored(blended), parts, r);
    // Near rotations are blended linearly: a little off the great arc.
    const double tolerance = c.at("dot")[0] <= 0.95 ? 1e-6 : 2e-3;
    EXPECT_LT(RotationAngle(r, c.at("rotation").data()), tolerance) << k << " dot " << c.at("dot")[0];
    if (k % 50 == 49) Forget();
  }
}

TEST_F(Matrix3DTest, BlendRows) {
  const Value zAxis = NewVector(*this, 0, 0, 1);
  Value a = New("flash.geom.Matrix3D");
  Call(a, "appendRotation", {Value(10.0), zAxis});
  Value b = New("flash.geom.Matrix3D");
  Call(b, "appendRotation", {Value(350.0), zAxis});
  Call(b, "appendTranslation", {Value(100.0), Value(0.0), Value(0.0)});
  // The shorter arc: halfway between 10° and 350° is no rotation at all.
  Value half = Call(a, "interpolate", {a, b, Value(0.5)});
  EXPECT_NEAR(Stored(half).m[0], 1, 1e-6);
  EXPECT_NEAR(Stored(half).m[1], 0, 1e-6);
  EXPECT_NEAR(Stored(half).m[3], 50, 1e-9);
  // t beyond [0, 1] is clamped.
  const Value two = Call(a, "interpolate", {a, b, Value(2.0)});
  const Value one = Call(a, "interpolate", {a, b, Value(1.0)});
  const Value below = Call(a, "interpolate", {a, b, Value(-1.0)});
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(Stored(two).m[i], Stored(one).m[i]) << i;
    EXPECT_NEAR(Stored(below).m[i], Stored(a).m[i], 1e-6) << i;
  }
  // interpolateTo with 0 and 1 reproduces the ends.
  Value c = Call(a, "clone", {});
  Call(c, "interpolateTo", {b, Value(1.0)});
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(Stored(c).m[i], Stored(b).m[i], 1e-6) << i;
  // A non-finite element gives the identity; an undecomposable matrix leaves the target as it
  // was (never parts that were not written).
  Mat4 bad = Geom3D::Identity();
  bad.m[5] = kNaN;
  // The blend refuses the NaN matrix and leaves the new matrix as it was made, the identity.
  const Value withNaN = Call(a, "interpolate", {a, NewMatrix(*this, bad), Value(0.5)});
  for (int i = 0; i < 16; ++i) EXPECT_EQ(Stored(withNaN).m[i], Geom3D::Identity().m[i]) << i;
  // The zero y scale leaves a column of zero length, so Decompose fails. The clone keeps a's exact
  // elements, not a half-written blend.
  Mat4 flat = Geom3D::Scaling(1, 0, 1);
  const Value flatMatrix = NewMatrix(*this, flat);
  c = Call(a, "clone", {});
  Call(c, "interpolateTo", {flatMatrix, Value(0.5)});
  for (int i = 0; i < 16; ++i) EXPECT_EQ(Stored(c).m[i], Stored(a).m[i]) << i;
}

TEST_F(Matrix3DTest, PointAtTurnsTheLocalDirectionToTheTarget) {
  const std::vector<Record> cases = ReadCases("decompose", 200, 3);
  if (cases.empty()) GTEST_SKIP() << "python3 with numpy, scipy and transforms3d is needed";
  // A fixed seed gives the same targets and at-vectors on every run.
  std::mt19937 random(5);
  std::uniform_real_distribution<double> coordinate(-300, 300);
  for (size_t k = 0; k < cases.size(); ++k) {
    const Mat4 before = ToMat4(cases[k].at("case"));
    Value m = NewMatrix(*this, before);
    const double target[3] = {coordinate(random), coordinate(random), coordinate(random)};
    const double at[3] = {coordinate(random), coordinate(random), coordinate(random)};
    Call(m, "pointAt", {NewVector(*this, target[0], target[1], target[2]), NewVector(*this, at[0], at[1], at[2])});
    const Mat4& after = Stored(m);
    // The turned `at` (the rotation alone: the columns without their scale) runs towards the
    // target.
    Geom3D::Parts was, is;
    ASSERT_TRUE(Geom3D::Decompose(before, &was));
    ASSERT_TRUE(Geom3D::Decompose(after, &is));
    // These cases have no skew, so dividing each column j by its length leaves the pure rotation.
    // Scale is thereby kept out of the turned direction.
    Mat4 rotation = after;
    for (int j = 0; j < 3; ++j) {
      const double length = std::sqrt(after.m[j] * after.m[j] + after.m[4 + j] * after.m[4 + j] + after.m[8 + j] * after.m[8 + j]);
      for (int r = 0; r < 3; ++r) rotation.m[4 * r + j] /= length;
    }
    double turned[3];
    // With translate false, only the direction of at is turned, not moved.
    Geom3D::TransformPoint(rotation, at, turned, false);
    const double d[3] = {target[0] - after.m[3], target[1] - after.m[7], target[2] - after.m[11]};
    double cross[3] = {turned[1] * d[2] - turned[2] * d[1], turned[2] * d[0] - turned[0] * d[2], turned[0] * d[1] - turned[1] * d[0]};
    // |turned × d| / (|turned|·|d|) is the sine of the angle between them, and below 1e-9 they are
    // parallel. The dot check that follows rules out pointing straight away.
    const double sine = std::sqrt(cross[0] * cross[0] + cross[1] * cross[1] + cross[2] * cross[2]) /
                        (std::sqrt(turned[0] * turned[0] + turned[1] * turned[1] + turned[2] * turned[2]) *
                         std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]));
    EXPECT_LT(sine, 1e-9) << k;
    EXPECT_GT(turned[0] * d[0] + turned[1] * d[1] + turned[2] * d[2], 0) << k << " faces it, not away";
    // pointAt must not move the matrix, so the split translation is held to 1e-12.
    ExpectNear(is.t, {was.t[0], was.t[1], was.t[2]}, 1e-12, "position");
    ExpectNear(is.s, {was.s[0], was.s[1], was.s[2]}, 1e-9, "scale");
    if (k % 50 == 49) Forget();
  }
  // A target at the matrix's own position changes nothing; the identity already faces −Z.
  Value m = New("flash.geom.Matrix3D");
  Call(m, "pointAt", {NewVector(*this, 0, 0, 0)});
  Call(m, "pointAt", {NewVector(*this, 0, 0, -10)});
  // A target at the matrix's own position gives no direction and leaves it unchanged. A target
  // down −Z already lies along the identity's facing, so both calls keep the identity to 1e-12.
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(Stored(m).m[i], Geom3D::Identity().m[i], 1e-12) << i;
  // A flat matrix falls back to its column lengths and keeps its translation.
  Mat4 flat = Geom3D::Scaling(2, 0, 3);
  flat.m[3] = 7;
  m = NewMatrix(*this, flat);
  Call(m, "pointAt", {NewVector(*this, 7, 10, 0)});
  EXPECT_EQ(Stored(m).m[3], 7);
  // The flat matrix must come out with its translation of 7 intact and no NaN or infinity in any
  // element.
  EXPECT_TRUE(Geom3D::IsFinite(Stored(m)));
}

}  // namespace
}  // namespace Calyxa::Orl::AS3::Testing
