#include "sdk/animation/znx_transform_test_support.h"
#include "sdk/animation/znx_transform_data.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using transform_test::ExpectXYZ;
using transform_test::GetVector;
using transform_test::SetVector;

ZnxAffineMatrix Rotation(double x, double y, double z) {
  ZnxAffineMatrix m;
  m.SetRotationOnlyXYZ(ZnxVector4(x, y, z, 0));
  return m;
}

ZnxAffineMatrix Scaling(double x, double y, double z) {
  ZnxAffineMatrix m;
  m.ScaleRowsInPlace(ZnxVector4(x, y, z, 1));
  return m;
}

TEST(TransformDataTest, PivotAndOffsetTermsOfTheTranslation) {
  ZnxTransformData data;
  ZnxVector4 out;
  const ZnxVector4 t(1, 2, 3, 0);
  // A rotation pivot without rotation changes nothing.
  data.SetRotationPivot(ZnxVector4(5, 5, 5, 0));
  data.ComputeTranslation(out, t, ZnxAffineMatrix(), Scaling(1, 1, 1));
  ExpectXYZ(out, 1, 2, 3);
  data.SetRotationPivot(ZnxVector4(0, 0, 0, 0));
  EXPECT_FALSE(data.HasRotationPivot());
  // A scaling pivot (1, 0, 0) with scaling 2 moves the translation by -1 along X.
  data.SetScalingPivot(ZnxVector4(1, 0, 0, 0));
  data.ComputeTranslation(out, t, ZnxAffineMatrix(), Scaling(2, 2, 2));
  ExpectXYZ(out, 0, 2, 3);
  // ... before the rotation: a quarter turn about Z carries it onto -Y.
  data.ComputeTranslation(out, t, Rotation(0, 0, 90), Scaling(2, 2, 2));
  ExpectXYZ(out, 1, 1, 3);

  // Every term: T + Roff + Rp + R (Soff + Sp - S Sp - Rp).
  data.SetScalingOffset(ZnxVector4(0, 1, 0, 0));
  data.SetRotationPivot(ZnxVector4(0, 0, 1, 0));
  data.SetRotationOffset(ZnxVector4(10, 0, 0, 0));
  data.ComputeTranslation(out, t, Rotation(90, 0, 0), Scaling(2, 2, 2));
  // Soff + Sp - S Sp - Rp = (-1, 1, -1); X 90 turns it into (-1, 1, 1).
  ExpectXYZ(out, 1 + 10 + 0 - 1, 2 + 0 + 0 + 1, 3 + 0 + 1 + 1);
  ZnxVector4 back;
  data.ComputeTranslationInverse(back, out, Rotation(90, 0, 0), Scaling(2, 2, 2));
  ExpectXYZ(back, 1, 2, 3);
}

TEST(TransformDataTest, RotationOrderAndPreRotationNeedActiveLimits) {
  ZnxTransformData data;
  data.SetPreRotation(ZnxVector4(90, 0, 0, 0));
  data.GetRotationOrder().SetOrder(ZnxRotationOrder::eEulerZYX);
  const ZnxVector4 angles(0, 0, 30, 0);
  ZnxAffineMatrix m;
  data.RotationMatrix(angles, m, false);
  EXPECT_TRUE(m == Rotation(0, 0, 30));

  data.GetRotationLimits().SetActive(true);
  data.RotationMatrix(angles, m, false);
  EXPECT_TRUE(m == Rotation(90, 0, 0) * Rotation(0, 0, 30));
  ZnxVector4 back(0, 0, 0, 0);
  data.EulerFromMatrix(m, back, false);
  ExpectXYZ(back, 0, 0, 30, 1e-9);

  // With the limits-only flag the order and pre-rotation serve inside limit clamping only.
  data.SetRotationSpaceForLimitOnly(true);
  data.RotationMatrix(angles, m, false);
  EXPECT_TRUE(m == Rotation(0, 0, 30));
  data.RotationMatrix(angles, m, true);
  EXPECT_TRUE(m == Rotation(90, 0, 0) * Rotation(0, 0, 30));

  // A post-rotation is removed on the right.
  ZnxRotationData rotation;
  rotation.SetPostRotation(ZnxVector4(0, 45, 0, 0));
  EXPECT_TRUE(rotation.HasPostRotation());
  rotation.RotationMatrix(ZnxVector4(0, 45, 0, 0), m);
  EXPECT_TRUE(m.IsIdentity(1e-12));
  rotation.SetPostRotation(ZnxVector4(0, 0, 0, 0));
  EXPECT_FALSE(rotation.HasPostRotation());
}

TEST(TransformDataTest, InheritTypesUnderAParentScaledByTwo) {
  // Parent part: scaling 2 on every axis; the child has a rotation of 90 about Z and scale 1.
  const ZnxAffineMatrix parent = Scaling(2, 2, 2);
  const ZnxAffineMatrix rl = Rotation(0, 0, 90);
  const ZnxAffineMatrix sl = Scaling(1, 3, 1);
  ZnxTransformData data;
  ZnxAffineMatrix out;
  struct Case {
    int32_t mType;
    ZnxVector4 mScaling;
  };
  const Case cases[] = {
      {ZnxTransformData::eInheritRrSs, ZnxVector4(2, 6, 2, 0)},
      {ZnxTransformData::eInheritRSrs, ZnxVector4(2, 6, 2, 0)},
      {ZnxTransformData::eInheritRrs, ZnxVector4(1, 3, 1, 0)},
  };
  for (const Case& c : cases) {
    data.SetInheritType(c.mType);
    data.ComposeScaleShear(out, parent, sl, rl, ZnxVector4(2, 2, 2, 0));
    ExpectXYZ(out.GetScaling(), c.mScaling[0], c.mScaling[1], c.mScaling[2]);
    ZnxAffineMatrix global;
    data.ComposeGlobal(global, ZnxVector4(1, 2, 3, 0), rl, out);
    ExpectXYZ(global.GetTranslation(), 1, 2, 3);
    ExpectXYZ(global.GetRotation(), 0, 0, 90, 1e-9);
  }
  // An unknown inherit type leaves the result alone.
  data.SetInheritType(7);
  ZnxAffineMatrix untouched = Scaling(5, 5, 5);
  data.ComposeScaleShear(untouched, parent, sl, rl, ZnxVector4(2, 2, 2, 0));
  data.ComposeGlobal(untouched, ZnxVector4(1, 2, 3, 0), rl, parent);
  EXPECT_TRUE(untouched == Scaling(5, 5, 5));
}

TEST(TransformDataTest, IdenticalOnlyWhenEveryFieldHasTheSameBits) {
  // Each edit changes one field of fresh data, in ways the flags alone would not show: a
  // stored zero vector's w, a negative zero, a pre-rotation of zero angles, a limit's bounds.
  struct Case {
    const char* name;
    std::function<void(ZnxTransformData&)> edit;
    bool identical;
  };
  const Case cases[] = {
      {"nothing", [](ZnxTransformData&) {}, true},
      {"zero offset stored again", [](ZnxTransformData& d) { d.SetRotationOffset(ZnxVector4()); },
       true},
      {"zero pivot point", [](ZnxTransformData& d) { d.SetRotationPivot(ZnxVector4(0, 0, 0, 1)); },
       false},
      {"negative zero", [](ZnxTransformData& d) { d.SetScalingPivot(ZnxVector4(-0.0, 0, 0, 0)); },
       false},
      {"scaling offset", [](ZnxTransformData& d) { d.SetScalingOffset(ZnxVector4(1, 0, 0, 0)); },
       false},
      {"inherit type", [](ZnxTransformData& d) { d.SetInheritType(ZnxTransformData::eInheritRrs); },
       false},
      {"limit space", [](ZnxTransformData& d) { d.SetRotationSpaceForLimitOnly(true); }, false},
      {"rotation order", [](ZnxTransformData& d) { d.GetRotationOrder().SetOrder(3); }, false},
      {"zero pre-rotation", [](ZnxTransformData& d) { d.SetPreRotation(ZnxVector4()); }, true},
      {"post-rotation", [](ZnxTransformData& d) { d.SetPostRotation(ZnxVector4(0, 0, 5, 0)); },
       false},
      {"limits active", [](ZnxTransformData& d) { d.GetTranslationLimits().SetActive(true); },
       false},
      {"limit bound",
       [](ZnxTransformData& d) { d.GetScalingLimits().SetMax(ZnxVector3(1, 1, 1)); }, false},
  };
  const ZnxTransformData fresh;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZnxTransformData edited;
    c.edit(edited);
    EXPECT_EQ(edited.IsIdenticalTo(fresh), c.identical);
    EXPECT_EQ(fresh.IsIdenticalTo(edited), c.identical);
    const ZnxTransformData copy = edited;
    EXPECT_TRUE(copy.IsIdenticalTo(edited));
  }
}

}  // namespace
