/*
 * Checks that ZnxLimits clamps only the axes whose own switch is on, that the maximum wins over a
 * larger minimum, and that a NaN passes through. It also checks that assigning a ZnxTransformData
 * carries over the inherit type, the limits, the vector flags and the rotation data together.
 */
#include "sdk/animation/znx_limits.h"

#include <gtest/gtest.h>

#include <cmath>

#include "sdk/animation/znx_transform_data.h"

namespace {

TEST(LimitsTest, ApplyClampsActiveAxesOnly) {
  ZnxLimits limits;
  EXPECT_EQ(limits.Apply(ZnxVector3(-5, 12, 3)), ZnxVector3(-5, 12, 3));
  limits.SetActive(true);
  // Setting only the channel-wide flag clamps nothing, because Apply looks at the per-axis bits
  // alone.
  EXPECT_EQ(limits.Apply(ZnxVector3(-5, 12, 3)), ZnxVector3(-5, 12, 3));
  limits.SetMin(ZnxVector3(0, 0, 5));
  limits.SetMax(ZnxVector3(10, 10, 3));
  limits.SetMinXActive(true);
  EXPECT_EQ(limits.Apply(ZnxVector3(-5, 12, 3)), ZnxVector3(0, 12, 3));
  // With only the X minimum on, a value of 12 above the maximum of 10 is kept.
  EXPECT_EQ(limits.Apply(ZnxVector3(12, 12, 3)), ZnxVector3(12, 12, 3));
  limits.SetMaxXActive(true);
  EXPECT_EQ(limits.Apply(ZnxVector3(12, 0, 0)), ZnxVector3(10, 0, 0));
  // A minimum above its maximum: the maximum wins.
  limits.SetMinActive(false, false, true);
  limits.SetMaxActive(false, false, true);
  // Z has min 5 and max 3, so 4 is raised to 5 and then lowered to 3.
  EXPECT_EQ(limits.Apply(ZnxVector3(12, 0, 4))[2], 3.0);
  EXPECT_TRUE(std::isnan(limits.Apply(ZnxVector3(0, 0, NAN))[2]));
  bool x = true, y = true, z = false;
  limits.GetMinActive(x, y, z);
  EXPECT_FALSE(x);
  EXPECT_FALSE(y);
  EXPECT_TRUE(z);
  EXPECT_TRUE(limits.GetActive());
  EXPECT_TRUE(limits.IsAnyAxisActive());
}

TEST(LimitsTest, TransformDataCopiesAsAWhole) {
  ZnxTransformData data;
  EXPECT_EQ(data.GetInheritType(), 0);
  data.SetInheritType(2);
  data.GetRotationLimits().SetActive(true);
  data.SetRotationPivot(ZnxVector4(1, 0, 0, 0));
  // Order 6 is not taken here: the order stays 0, while 5 is accepted below.
  data.GetRotationData().SetOrder(6);
  EXPECT_EQ(data.GetRotationData().GetOrder(), 0);
  data.GetRotationData().SetOrder(5);
  data.GetRotationData().SetPreRotation(ZnxVector4(0, 90, 0, 0));
  ZnxTransformData copy;
  copy = data;
  EXPECT_EQ(copy.GetInheritType(), 2);
  EXPECT_TRUE(copy.GetRotationLimits().GetActive());
  // A nonzero rotation pivot shows up as vector flags 0x2 and survives the copy; setting the pivot
  // back to zero clears the flags.
  EXPECT_EQ(copy.GetVectorFlags(), 0x2);
  EXPECT_EQ(copy.GetRotationData().GetOrder(), 5);
  EXPECT_TRUE(copy.GetRotationData().HasPreRotation());
  EXPECT_FALSE(copy.GetRotationData().HasPostRotation());
  copy.SetRotationPivot(ZnxVector4(0, 0, 0, 0));
  EXPECT_EQ(copy.GetVectorFlags(), 0);
}

}  // namespace
