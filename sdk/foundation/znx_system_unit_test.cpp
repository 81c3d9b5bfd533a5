/*
 * Checks names, abbreviations and labels, the 1e-6 matching tolerance on both fields, conversion
 * factors including the zero-scale guard, and the order of the predefined list.
 */
#include "sdk/foundation/znx_system_unit.h"

#include <gtest/gtest.h>

namespace {

TEST(ZnxSystemUnit, NamesLabelsAndMatching) {
  EXPECT_STREQ(ZnxSystemUnit(2.54).GetUnitName(), "inch");
  EXPECT_STREQ(ZnxSystemUnit(2.54).GetUnitName(true), "in");
  EXPECT_STREQ(ZnxSystemUnit(2.5400005).GetUnitName(), "inch");
  // A multiplier of 2 matches no named unit, because lookup compares every table entry with a
  // multiplier of 1.
  EXPECT_STREQ(ZnxSystemUnit(2.54, 2).GetUnitName(), "custom unit");
  EXPECT_STREQ(ZnxSystemUnit(2.54, 2).GetUnitName(true), "custom unit");
  EXPECT_STREQ(ZnxSystemUnit(100).GetUnitLabel(), "Meters");
  EXPECT_STREQ(ZnxSystemUnit(7).GetUnitLabel(), "Custom unit");
  EXPECT_STREQ(ZnxSystemUnit::dm.GetUnitName(true), "dm");
  EXPECT_STREQ(ZnxSystemUnit::Mile.GetUnitLabel(), "Miles");
  EXPECT_EQ(ZnxSystemUnit(), ZnxSystemUnit::cm);
  EXPECT_NE(ZnxSystemUnit(1.000002), ZnxSystemUnit::cm);
  EXPECT_NE(ZnxSystemUnit(1.0, 1.000002), ZnxSystemUnit::cm);
}

TEST(ZnxSystemUnit, FactorsGuardZeroScale) {
  EXPECT_DOUBLE_EQ(ZnxSystemUnit::m.GetFactorTo(ZnxSystemUnit::cm), 100.0);
  EXPECT_DOUBLE_EQ(ZnxSystemUnit::cm.GetFactorFrom(ZnxSystemUnit::m), 100.0);
  EXPECT_DOUBLE_EQ(ZnxSystemUnit::Inch.GetFactorTo(ZnxSystemUnit::Foot), 2.54 / 30.48);
  // A scale of 0.0 becomes -2^-52 and a scale of 1e-20 becomes +2^-52 before the division by 1,
  // which is why the results are exact.
  EXPECT_EQ(ZnxSystemUnit(0.0).GetFactorTo(ZnxSystemUnit::cm), -2.220446049250313e-16);
  EXPECT_EQ(ZnxSystemUnit(1e-20).GetFactorTo(ZnxSystemUnit::cm), 2.220446049250313e-16);
  EXPECT_DOUBLE_EQ(ZnxSystemUnit::ComputeConversionFactor(4.0, 2.0), 0.5);
}

TEST(ZnxSystemUnit, PredefinedListOrder) {
  int32_t count = 0;
  const ZnxSystemUnit* units = ZnxSystemUnit::PredefinedUnits(&count);
  ASSERT_EQ(count, 9);
  // Decimeters is third here although the name table holds it last; labels are found by value, not
  // by position.
  const char* labels[] = {"Millimeters", "Centimeters", "Decimeters", "Meters", "Kilometers",
                          "Inches",      "Feet",        "Yards",      "Miles"};
  for (int i = 0; i < count; ++i) {
    EXPECT_STREQ(units[i].GetUnitLabel(), labels[i]);
    EXPECT_EQ(units[i].GetMultiplier(), 1.0);
  }
}

}  // namespace
