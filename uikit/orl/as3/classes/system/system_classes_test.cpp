// flash.system's conversion codes and application-domain lookups on a movie's machine.

#include "uikit/orl/as3/classes/events/events_test_support.h"
#include "uikit/orl/as3/classes/system/application_domain.h"
#include "uikit/orl/as3/classes/system/system_classes.h"
#include "uikit/orl/as3/vm/class.h"

#include <gtest/gtest.h>

namespace Calyxa::Orl::AS3::Testing {
namespace {

// Codes are looked up by exact text. CHINESE, KOREAN and UNKNOWN share 0 with ALPHANUMERIC_FULL,
// and lower-case or empty text also maps to 0.
TEST(ConversionModeTest, OnlyTheJapaneseAndHalfWidthModesHaveCodesOfTheirOwn) {
  const struct {
    const char* mode;
    int32_t code;
  } rows[] = {{"ALPHANUMERIC_FULL", 0}, {"ALPHANUMERIC_HALF", 1}, {"JAPANESE_HIRAGANA", 4}, {"JAPANESE_KATAKANA_FULL", 8},
              {"JAPANESE_KATAKANA_HALF", 22}, {"CHINESE", 0},        {"KOREAN", 0},             {"UNKNOWN", 0},
              {"japanese_hiragana", 0},     {"", 0}};
  for (const auto& row : rows) EXPECT_EQ(ConversionModeCode(row.mode), row.code) << row.mode;
}

using ApplicationDomainTest = EventsTest;

TEST_F(ApplicationDomainTest, CurrentDomainHandlesShareOneDomainAndLookUpClasses) {
  Class* cls = vm->GetClassTraits(vm->MakeString("flash.system.ApplicationDomain"), nullptr);
  ASSERT_NE(cls, nullptr);
  Value first, second;
  ASSERT_TRUE(cls->GetProperty(Public("currentDomain"), first));
  // Two reads of currentDomain must give two distinct handle objects on the same domain.
  ASSERT_TRUE(cls->GetProperty(Public("currentDomain"), second));
  ASSERT_NE(AsApplicationDomain(first), nullptr);
  EXPECT_NE(first.GetObject(), second.GetObject());
  EXPECT_EQ(AsApplicationDomain(first)->GetDomain(), AsApplicationDomain(second)->GetDomain());
  // getDefinition must find a class whether the package is separated by '.', '::' or ':'. For an
  // unknown or empty name it must answer a non-object without leaving an exception pending.
  const struct {
    const char* name;
    bool found;
  } rows[] = {{"flash.display.Sprite", true}, {"flash.display::Sprite", true}, {"flash.display:Sprite", true},
              {"flash.display.Nothing", false}, {"", false}};
  for (const auto& row : rows) {
    Value arg(vm->MakeString(row.name)), result;
    first.GetObject()->CallProperty(Public("getDefinition"), result, 1, &arg);
    EXPECT_FALSE(vm->IsExceptionPending()) << row.name;
    EXPECT_EQ(result.IsObject() && result.GetObject() != nullptr, row.found) << row.name;
  }
  // Nothing in the test touches System, so the code-page switch still reads false.
  EXPECT_FALSE(IsCodePageUsed(*vm));
}

}  // namespace
}  // namespace Calyxa::Orl::AS3::Testing
