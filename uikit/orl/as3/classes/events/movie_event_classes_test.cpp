// The event classes' native edges that scripts cannot reach: the byte counts' conversion at the
// ends of its range, typed characters as a text event's text, the runtime's I/O error text under
// both names, and the copies of the fields a script cannot set.

#include "uikit/orl/as3/classes/events/events_test_support.h"
#include "uikit/orl/as3/classes/events/movie_event_classes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace Calyxa::Orl::AS3::Testing {
namespace {

TEST(NumberToCountTest, TruncatesTowardZeroAndWrapsAsTheProcessorDoes) {
  const double two63 = std::ldexp(1.0, 63);
  const uint64_t top = uint64_t(1) << 63;
  struct Row {
    double in;
    uint64_t out;
  } rows[] = {
      {0, 0},
      {1.9, 1},
      {4294967301.0, 4294967301u},
      {-1, ~uint64_t(0)},                                // -1 wraps to 2^64 - 1
      {-2.5, ~uint64_t(0) - 1},                          // toward zero first: -2
      {two63, top},                                      // the top bit alone
      {two63 * 1.5, top | (top >> 1)},                   // 2^63 + 2^62
      {std::ldexp(1.0, 64), top},                        // past the range
      {-std::ldexp(1.0, 64), top},
      {std::numeric_limits<double>::quiet_NaN(), top},
      {std::numeric_limits<double>::infinity(), top},
  };
  for (const Row& row : rows) EXPECT_EQ(NumberToCount(row.in), row.out) << row.in;
}

class EventClassesTest : public EventsTest {
 protected:
  template <typename T>
  T* Make(const ClassTypeRecord& type, const char* name) {
    GcPtr<EventInstance> made;
    EXPECT_TRUE(MakeLibraryEvent(*vm, type, Type(name), false, false, made));
    held.push_back(Value(static_cast<Object*>(made.Get())));
    return dynamic_cast<T*>(made.Get());
  }
};

TEST_F(EventClassesTest, TypedCharactersBecomeTheTextOfATextEvent) {
  auto* text = Make<TextEventInstance>(kTextEventType, "textInput");
  ASSERT_NE(text, nullptr);
  const char16_t typed[] = {u'a', 0x141, 0x20AC, 0};
  text->SetTextFromWide(typed);
  EXPECT_STREQ(text->GetText()->text, "a\xC5\x81\xE2\x82\xAC");
  text->SetTextFromWide(nullptr);
  EXPECT_STREQ(text->GetText()->text, "");
}

TEST_F(EventClassesTest, TheRuntimesErrorTextReadsUnderBothNamesAndCopiesKeepTheirFields) {
  auto* io = Make<IOErrorEventInstance>(kIOErrorEventType, "ioError");
  ASSERT_NE(io, nullptr);
  io->SetText(Type("Error #2032: Stream Error."));
  EXPECT_STREQ(io->IOText.ToCStr(), "Error #2032: Stream Error.");
  EXPECT_STREQ(io->GetText()->text, "Error #2032: Stream Error.");
  GcPtr<EventInstance> copy;
  ASSERT_TRUE(io->Clone(copy));
  auto* ioCopy = dynamic_cast<IOErrorEventInstance*>(copy.Get());
  ASSERT_NE(ioCopy, nullptr);
  EXPECT_STREQ(ioCopy->IOText.ToCStr(), "Error #2032: Stream Error.");
  EXPECT_STREQ(ioCopy->GetText()->text, "");

  // A key event's record fields go along with a copy.
  auto* key = Make<KeyboardEventInstance>(kKeyboardEventType, "keyDown");
  ASSERT_NE(key, nullptr);
  key->EventId = 64, key->WideCharCode = 0x141, key->KeyByteA = 1, key->KeyboardIndex = 2, key->KeyByteB = 3;
  key->Modifiers = KeyboardEventInstance::Mod_Shift | KeyboardEventInstance::Mod_Right;
  key->KeyLocation = -1;
  ASSERT_TRUE(key->Clone(copy));
  auto* keyCopy = dynamic_cast<KeyboardEventInstance*>(copy.Get());
  ASSERT_NE(keyCopy, nullptr);
  EXPECT_EQ(keyCopy->WideCharCode, 0x141u);
  EXPECT_EQ(keyCopy->KeyboardIndex, 2u);
  EXPECT_EQ(keyCopy->KeyByteB, 3u);
  EXPECT_EQ(keyCopy->GetKeyLocation(), 2u);  // derived from the copied modifiers
}

}  // namespace
}  // namespace Calyxa::Orl::AS3::Testing
