/*
 * Checks ZnxAddEnumTexts against seven starting enumerations. Each case gets its own manager and
 * object, so no case sees another's texts.
 */
#include "sdk/scene/znx_property_construction.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sdk/object/znx_data_types.h"
#include "sdk/object/znx_manager.h"
#include "sdk/object/znx_property_page.h"
#include "sdk/scene/znx_null.h"

namespace {

// A class's enumeration texts are added at every construction: the texts join an enumeration
// once each, in order, and an enumeration that holds them all is not touched.
TEST(PropertyConstructionTest, EnumTextsJoinOnceInOrder) {
  struct Case {
    const char* label;
    std::vector<std::string> held;
    std::vector<std::string> expected;
  };
  const char* const texts[] = {"Low", "Mid", "High"};
  const Case cases[] = {
      {"an empty enumeration takes every text", {}, {"Low", "Mid", "High"}},
      {"one holding the texts in order is left alone", {"Low", "Mid", "High"}, {"Low", "Mid", "High"}},
      {"one holding more after them is left alone", {"Low", "Mid", "High", "Max"}, {"Low", "Mid", "High", "Max"}},
      {"texts held in another order are not added again", {"High", "Low", "Mid"}, {"High", "Low", "Mid"}},
      {"only the missing texts are appended", {"Low", "Mid"}, {"Low", "Mid", "High"}},
      {"texts of its own stay first", {"Off", "Mid"}, {"Off", "Mid", "Low", "High"}},
      {"as many texts, not all of them these", {"Off", "Low", "Mid"}, {"Off", "Low", "Mid", "High"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ZnxManager* manager = ZnxManager::Create();
    ZnxNull* object = ZnxNull::Create(manager, "holder");
    const int32_t zero = 0;
    ZnxProperty choice = ZnxConstructProperty(object, ZnxEnumDT, "Choice", ZnxDefaultEnum(zero), true);
    for (const std::string& text : c.held) choice.AddEnumValue(text.c_str());
    // The change count is read after the setup adds, so the check below sees only what
    // ZnxAddEnumTexts itself changed.
    const uint64_t changes = choice.GetPage()->GetChangeCount();
    ZnxAddEnumTexts(choice, texts, 3);
    std::vector<std::string> now;
    for (int32_t i = 0; i < choice.GetEnumCount(); ++i) now.emplace_back(choice.GetEnumValue(i));
    EXPECT_EQ(now, c.expected);
    // Where the enumeration should end unchanged, the page must not change either. For the
    // reordered case this also needs each refused add to leave the page untouched.
    if (c.held == c.expected) {
      EXPECT_EQ(choice.GetPage()->GetChangeCount(), changes);
    }
    manager->Destroy();
  }
}

}  // namespace
