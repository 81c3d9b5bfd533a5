#pragma once
// The comma-decimal locale of the tests, under the SDK's names: the helper itself lives in the
// platform layer, which the UI kit's tests share.

#include "platform/comma_locale_test_support.h"

using ZnxScopedCommaLocale = ScopedCommaLocale;
using ZnxCommaDecimalLocaleTest = CommaDecimalLocaleTest;
inline constexpr const char* kZnxNoCommaLocale = kNoCommaLocale;
