/*
 * Checks, under a fixture with a comma-decimal locale, that ToText writes decimal points, joins
 * Double3 components with commas and appends a distance's unit without a space. Each value gets
 * its type code and a buffer from the matching ZnxOperatorNew helper, and frees that buffer when
 * it is destroyed.
 */
#include "sdk/shading/znx_operator_values.h"

#include <gtest/gtest.h>

#include "sdk/foundation/znx_comma_locale_test_support.h"
#include "sdk/foundation/znx_distance.h"
#include "sdk/foundation/znx_type_codes.h"

namespace {

class OperatorValueText : public ZnxCommaDecimalLocaleTest {};

// Operator values name symbols by their text, which must not change with the user's locale.
TEST_F(OperatorValueText, NumbersKeepThePointUnderACommaLocale) {
  ZnxOperatorValue vector;
  *vector.TypeSlot() = eZnxDouble3;
  *vector.ValueSlot() = ZnxOperatorNewDouble3(1.5, -2, 0.25);
  EXPECT_STREQ(vector.ToText().Buffer(), "1.5,-2,0.25");
  ZnxOperatorValue number;
  *number.TypeSlot() = eZnxFloat;
  *number.ValueSlot() = ZnxOperatorNewFloat(0.5f);
  EXPECT_STREQ(number.ToText().Buffer(), "0.5");
  ZnxOperatorValue distance;
  *distance.TypeSlot() = eZnxDistance;
  *distance.ValueSlot() = ZnxOperatorNewDistance(ZnxDistance(2.5f, "cm"));
  EXPECT_STREQ(distance.ToText().Buffer(), "2.5cm");
}

}  // namespace
