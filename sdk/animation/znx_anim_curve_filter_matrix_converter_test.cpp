/*
 * Tests for the matrix-converter filter, which resamples nine curves and rewrites them so the
 * transform composed through the destination pivot set matches the one composed through the source
 * set. The tests read curves 0-2 as translation, 3-5 as rotation and 6-8 as scaling. The fixture
 * creates one manager and nine keyless curves, and sets a half-second sampling period. The tests
 * cover argument errors, sample counts, converted defaults, a change of rotation order, round
 * trips of world transforms, equal pivot sets, and quaternion-interpolated rotation nodes.
 */
#include "sdk/animation/znx_anim_curve_filter_matrix_converter.h"

#include <gtest/gtest.h>

#include "sdk/animation/znx_anim_curve.h"
#include "sdk/animation/znx_anim_curve_node.h"
#include "sdk/foundation/znx_quaternion.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"

namespace {

// Builds a ZnxTime from a seconds value through SetSecondDouble, so the tests can give key times
// as plain doubles.
ZnxTime Seconds(double seconds) {
  ZnxTime time;
  time.SetSecondDouble(seconds);
  return time;
}

class MatrixConverterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mManager = ZnxManager::Create();
    // All nine curves share the name "c"; only their position in the array tells the converter
    // which channel each one is.
    for (int i = 0; i < 9; ++i) mCurves[i] = ZnxAnimCurve::Create(mManager, "c");
    // With a 0.5 s period, keys spanning 0 to 1 s are resampled at 0, 0.5 and 1, which gives the
    // three keys several tests expect.
    mConverter.SetPeriod(Seconds(0.5));
  }
  void TearDown() override { mManager->Destroy(); }

  // Adds a key at the given time and sets its value through the index that KeyAdd returns.
  void AddKey(int curve, double seconds, float value) {
    const int32_t index = mCurves[curve]->KeyAdd(Seconds(seconds));
    mCurves[curve]->KeySetValue(index, value);
  }
  float At(int curve, double seconds) { return mCurves[curve]->Evaluate(Seconds(seconds)); }

  ZnxManager* mManager = nullptr;
  ZnxAnimCurve* mCurves[9] = {};
  ZnxAnimCurveFilterMatrixConverter mConverter;
};

// Puts (x, y, z, 1) in row 3, the row the converter reads translation from in these tests.
ZnxAffineMatrix Translation(double x, double y, double z) {
  ZnxAffineMatrix m;
  m.SetRow(3, ZnxVector4(x, y, z, 1.0));
  return m;
}

// The brace initializer fills only the first slot, so slots 1 to 8 are null. The nine-slot call
// therefore gets past the count check and fails on the curve check instead.
TEST_F(MatrixConverterTest, ArrayFormNeedsNineCurves) {
  ZnxStatus status;
  EXPECT_FALSE(mConverter.Apply(mCurves, 8, &status));
  EXPECT_STREQ(status.GetErrorString(), "9 curves required");
  ZnxAnimCurve* withNull[9] = {mCurves[0], nullptr};
  EXPECT_FALSE(mConverter.Apply(withNull, 9, &status));
  EXPECT_STREQ(status.GetErrorString(), "Not enough curves provided");
}

TEST_F(MatrixConverterTest, RotationPivotMovesIntoTheTranslation) {
  // Rotating 90 degrees about Z around the pivot (0, 10, 0) swings the origin to (10, 10, 0).
  AddKey(5, 0.0, 0.0f);
  AddKey(5, 1.0, 90.0f);
  mConverter.SetSourcePivot(11, Translation(0, 10, 0));
  // The flag is cleared first, so the check after Apply shows that the converter turned it on
  // itself: the pivot moved rotation into translation.
  mConverter.SetConvertTranslation(false);
  ASSERT_TRUE(mConverter.Apply(mCurves, 9));
  EXPECT_TRUE(mConverter.GetConvertTranslation());
  // Samples every half second, from 0 to 1.
  EXPECT_EQ(mCurves[0]->KeyGetCount(), 3);
  EXPECT_EQ(mCurves[5]->KeyGetCount(), 3);
  // At 0 s the rotation is zero, so the pivot contributes nothing and the translation stays at the
  // origin.
  EXPECT_NEAR(At(0, 0.0), 0.0, 1e-4);
  EXPECT_NEAR(At(1, 0.0), 0.0, 1e-4);
  EXPECT_NEAR(At(0, 1.0), 10.0, 1e-4);
  EXPECT_NEAR(At(1, 1.0), 10.0, 1e-4);
  EXPECT_NEAR(At(5, 1.0), 90.0, 1e-4);
  EXPECT_NEAR(At(6, 1.0), 1.0, 1e-6);  // scaling curves take the default 1
}

// A 30-degree rotation about Y in pivot slot 3 is folded into the rotation curves. The rotation Y
// curve has no keys, yet it reads 30 at 0.5 s, and its default becomes 30 as well.
TEST_F(MatrixConverterTest, PreRotationFoldsIntoTheRotation) {
  AddKey(3, 0.0, 0.0f);
  AddKey(3, 1.0, 0.0f);
  AddKey(0, 0.0, 5.0f);
  ZnxAffineMatrix pre;
  pre.SetRotation(ZnxVector4(0.0, 30.0, 0.0, 0.0));
  mConverter.SetSourcePivot(3, pre);
  mConverter.SetConvertTranslation(false);
  // The defaults follow the curve indices. ConvertCurves writes the converted values back into
  // this array, which the test checks afterwards.
  double defaults[9] = {5, 0, 0, 0, 0, 0, 1, 1, 1};
  ASSERT_TRUE(mConverter.ConvertCurves(mCurves, defaults));
  EXPECT_NEAR(At(4, 0.5), 30.0, 1e-4);
  EXPECT_NEAR(defaults[4], 30.0, 1e-9);
  // A pure rotation leaves the translation curves alone.
  EXPECT_FALSE(mConverter.GetConvertTranslation());
  EXPECT_EQ(mCurves[0]->KeyGetCount(), 1);
}

TEST_F(MatrixConverterTest, RotationOrderIsReexpressed) {
  // (90, 90, 0) applied X first equals, Z first, the triple the plain matrix gives.
  AddKey(3, 0.0, 90.0f);
  AddKey(4, 0.0, 90.0f);
  mConverter.SetSourceRotationOrder(0);
  mConverter.SetDestinationRotationOrder(5);
  // The rotation vector is passed by reference to ConvertSample and is overwritten with the triple
  // in the destination order.
  ZnxVector4 t(0, 0, 0, 1), r(90, 90, 0, 0), s(1, 1, 1, 1);
  mConverter.ConvertSample(t, r, s);
  ZnxAffineMatrix source, result;
  source.SetRotationOnlyInOrder(ZnxVector4(90, 90, 0, 0), 0);
  result.SetRotationOnlyInOrder(r, 5);
  // Compare returning 0 within 1e-9 means that the two orders describe the same matrix.
  EXPECT_EQ(result.Compare(source, 1e-9), 0);
}

// With no keys anywhere, only the defaults go through the pivots. A 90-degree Z rotation about (0,
// 10, 0) moves the origin to (10, 10), and no curve gains a key.
TEST_F(MatrixConverterTest, DefaultsAloneWithoutKeys) {
  mConverter.SetSourcePivot(11, Translation(0, 10, 0));
  double defaults[9] = {0, 0, 0, 0, 0, 90, 1, 1, 1};
  ASSERT_TRUE(mConverter.ConvertCurves(mCurves, defaults));
  EXPECT_NEAR(defaults[0], 10.0, 1e-9);
  EXPECT_NEAR(defaults[1], 10.0, 1e-9);
  EXPECT_NEAR(defaults[5], 90.0, 1e-9);
  for (ZnxAnimCurve* curve : mCurves) EXPECT_EQ(curve->KeyGetCount(), 0);
}

ZnxAffineMatrix ConverterTestRotation(double x, double y, double z) {
  ZnxAffineMatrix m;
  m.SetRotation(ZnxVector4(x, y, z, 0.0));
  return m;
}

// Composes each sample through the source set before conversion and through the destination set
// after it. At 0, 0.5 and 1 s the two world matrices must agree within 1e-3, once for destination
// order 0 and once for order 5.
TEST_F(MatrixConverterTest, WorldTransformSurvivesAChangeOfPivotSets) {
  struct Case {
    const char* name;
    int32_t destinationOrder;
  };
  for (const Case& c : {Case{"into pivots", 0}, Case{"into pivots, ZYX order", 5}}) {
    SCOPED_TRACE(c.name);
    // The fixture's curves are shared between the two cases, so their keys are cleared before each
    // case is built.
    for (ZnxAnimCurve* curve : mCurves) curve->KeyClear();
    AddKey(0, 0.0, 1.0f);
    AddKey(0, 1.0, 4.0f);
    AddKey(5, 0.0, 0.0f);
    AddKey(5, 1.0, 90.0f);
    AddKey(3, 0.0, 10.0f);
    AddKey(3, 1.0, -20.0f);
    AddKey(6, 0.0, 1.0f);
    AddKey(6, 1.0, 2.0f);
    AddKey(7, 0.0, 1.0f);  // a keyless curve would read 0 here, the converter's default 1
    AddKey(8, 0.0, 3.0f);
    // A fresh converter per case keeps pivots and orders from the other case and from the fixture
    // out of the result.
    ZnxAnimCurveFilterMatrixConverter converter;
    converter.SetPeriod(Seconds(0.5));
    converter.SetSourcePivot(11, Translation(0, 10, 0));
    converter.SetSourcePivot(3, ConverterTestRotation(0, 30, 0));
    converter.SetSourcePivot(12, Translation(1, 2, 3));
    converter.SetDestinationPivot(11, Translation(5, 0, 0));
    converter.SetDestinationPivot(4, ConverterTestRotation(10, 0, 0));
    converter.SetDestinationPivot(2, Translation(0, 0, 7));
    converter.SetDestinationRotationOrder(c.destinationOrder);
    const double times[] = {0.0, 0.5, 1.0};
    ZnxAffineMatrix before[3];
    // The source chain as a set of its own, to compose the old samples through.
    ZnxConverterPivotSet source;
    source.Set(11, Translation(0, 10, 0));
    source.Set(3, ConverterTestRotation(0, 30, 0));
    source.Set(12, Translation(1, 2, 3));
    ZnxConverterPivotSet destination;
    destination.Set(11, Translation(5, 0, 0));
    destination.Set(4, ConverterTestRotation(10, 0, 0));
    destination.Set(2, Translation(0, 0, 7));
    for (int k = 0; k < 3; ++k) {
      const ZnxVector4 t(At(0, times[k]), At(1, times[k]), At(2, times[k]), 1.0);
      const ZnxVector4 r(At(3, times[k]), At(4, times[k]), At(5, times[k]), 0.0);
      const ZnxVector4 sc(At(6, times[k]), At(7, times[k]), At(8, times[k]), 1.0);
      // The source samples are composed in order 0, the order the converter is left with as its
      // source.
      before[k] = converter.Compose(source, t, r, sc, 0);
    }
    double defaults[9] = {0, 0, 0, 0, 0, 0, 1, 1, 1};
    ASSERT_TRUE(converter.ConvertCurves(mCurves, defaults));
    for (int k = 0; k < 3; ++k) {
      SCOPED_TRACE(times[k]);
      // Every curve, including the ones with a single key, ends with one key per sample time.
      ASSERT_EQ(mCurves[0]->KeyGetCount(), 3);
      const ZnxVector4 t(At(0, times[k]), At(1, times[k]), At(2, times[k]), 1.0);
      const ZnxVector4 r(At(3, times[k]), At(4, times[k]), At(5, times[k]), 0.0);
      const ZnxVector4 sc(At(6, times[k]), At(7, times[k]), At(8, times[k]), 1.0);
      const ZnxAffineMatrix after = converter.Compose(destination, t, r, sc, c.destinationOrder);
      EXPECT_EQ(after.Compare(before[k], 1e-3), 0);
    }
  }
}

// With identical source and destination sets, NeedApply still reports true. Apply then fails with
// the no-change message, and the rotation key stays as it was.
TEST_F(MatrixConverterTest, EqualPivotSetsChangeNoKey) {
  ZnxScene* scene = ZnxScene::Create(mManager, "scene");
  ZnxNode* node = ZnxNode::Create(static_cast<ZnxObject*>(scene), "node");
  ZnxAnimCurveNode* t = ZnxAnimCurveNode::CreateForProperty(node->LclTranslation, scene);
  ZnxAnimCurveNode* r = ZnxAnimCurveNode::CreateForProperty(node->LclRotation, scene);
  ZnxAnimCurveNode* s = ZnxAnimCurveNode::CreateForProperty(node->LclScaling, scene);
  ASSERT_TRUE(t && r && s);
  // Only the third channel of the rotation node gets a curve; it runs from 0 to 90 over one
  // second.
  ZnxAnimCurve* rz = r->CreateCurve("R", 2);
  for (double seconds : {0.0, 1.0}) {
    const int32_t index = rz->KeyAdd(Seconds(seconds));
    rz->KeySetValue(index, float(90.0 * seconds));
  }
  // The same matrices in both sets: nothing to convert, whatever they hold.
  mConverter.SetSourcePivot(11, Translation(0, 10, 0));
  mConverter.SetDestinationPivot(11, Translation(0, 10, 0));
  // Key reduction is turned off, so any change to the two keys would come from the conversion
  // alone.
  mConverter.SetReduceKeys(false);
  ZnxStatus status;
  EXPECT_TRUE(mConverter.NeedApply(t, r, s, &status));
  EXPECT_FALSE(mConverter.Apply(t, r, s, &status));
  EXPECT_STREQ(status.GetErrorString(), "No key were changed by filter");
  EXPECT_EQ(rz->KeyGetCount(), 2);
  EXPECT_FLOAT_EQ(rz->Evaluate(Seconds(1.0)), 90.0f);
  // The keyless curves the conversion made for the other channels are gone again.
  EXPECT_EQ(t->GetCurve(0), nullptr);
  // The single-curve, object and stack forms never convert; a curve node needs nine curves.
  EXPECT_FALSE(mConverter.Apply(rz, &status));
  EXPECT_FALSE(mConverter.Apply(r, &status));
  EXPECT_STREQ(status.GetErrorString(), "9 curves required");
}

// Rotation keys on channels 0 and 2 go from 0 to 90 under quaternion interpolation. The converted
// Euler curves must, at 0.5 s, give the quaternion midpoint of the rotation.
TEST_F(MatrixConverterTest, QuaternionRotationIsSampledAsItPlays) {
  ZnxScene* scene = ZnxScene::Create(mManager, "scene");
  ZnxNode* node = ZnxNode::Create(static_cast<ZnxObject*>(scene), "node");
  ZnxAnimCurveNode* t = ZnxAnimCurveNode::CreateForProperty(node->LclTranslation, scene);
  ZnxAnimCurveNode* r = ZnxAnimCurveNode::CreateForProperty(node->LclRotation, scene);
  ZnxAnimCurveNode* s = ZnxAnimCurveNode::CreateForProperty(node->LclScaling, scene);
  ASSERT_TRUE(t && r && s);
  ASSERT_TRUE(r->SetQuaternionInterpolation(2));
  for (int32_t channel : {0, 2}) {
    ZnxAnimCurve* curve = r->CreateCurve(r->GetName(), channel);
    for (double seconds : {0.0, 1.0}) {
      const int32_t index = curve->KeyAdd(Seconds(seconds));
      curve->KeySet(index, Seconds(seconds), float(90.0 * seconds), 0x4, 0, 0.0f, 0.0f, 0,
                    1.0f / 3.0f, 1.0f / 3.0f, 0.0f, 0.0f);
    }
  }
  // Force makes the filter run, and unroll and resample are turned off, so the 0.5 s sample shows
  // the interpolation alone.
  mConverter.SetForce(true);
  mConverter.SetReduceKeys(false);
  mConverter.SetUnrollAndResample(false);
  ASSERT_TRUE(mConverter.Apply(t, r, s));
  // Halfway along the shortest arc from no rotation to (90, 0, 90): the normalized sum of the
  // two quaternions.
  ZnxAffineMatrix end;
  end.SetRotation(ZnxVector4(90, 0, 90, 0));
  ZnxQuaternion q = end.GetQuaternionOnly();
  // q and -q are the same rotation. Keeping w non-negative puts q on the same side as the identity
  // (0, 0, 0, 1), so their normalized sum is the midpoint of the shorter arc.
  if (q[3] < 0) q = ZnxQuaternion(-q[0], -q[1], -q[2], -q[3]);
  ZnxQuaternion half(q[0], q[1], q[2], q[3] + 1.0);
  half.Normalize();
  ZnxAffineMatrix expected;
  expected.SetQuaternionOnly(half);
  ZnxAffineMatrix got;
  // Rebuilds the orientation from the three converted rotation curves at 0.5 s, for comparison
  // with the quaternion midpoint.
  got.SetRotation(ZnxVector4(r->GetCurve(0)->Evaluate(Seconds(0.5)),
                             r->GetCurve(1)->Evaluate(Seconds(0.5)),
                             r->GetCurve(2)->Evaluate(Seconds(0.5)), 0));
  // Euler angles interpolated one by one would give (45, 0, 45) instead.
  EXPECT_EQ(got.Compare(expected, 1e-3), 0);
}

}  // namespace

