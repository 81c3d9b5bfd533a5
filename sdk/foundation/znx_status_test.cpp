/*
 * Checks the default message of every code, the cleared state for codes outside 1 to 8, formatted
 * messages, and where long messages are cut.
 */
#include "sdk/foundation/znx_status.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ZnxStatus, CodesAndDefaultMessages) {
  struct Case {
    int32_t code;
    int32_t expectedCode;
    const char* message;
  };
  for (const Case& c : {Case{0, 0, ""}, Case{1, 1, "Unknown error"},
                        Case{2, 2, "Insufficient memory"}, Case{3, 3, "Invalid parameter"},
                        Case{4, 4, "Index out of range"}, Case{5, 5, "Invalid password"},
                        Case{6, 6, "Unsupported file version"}, Case{7, 7, "Invalid file"},
                        Case{8, 8, "Malformed scene"}, Case{9, 0, ""}, Case{-1, 0, ""}}) {
    ZnxStatus status;
    // Sets a code and a message first, so each case shows SetCode clearing both, including for
    // codes 0, 9 and -1.
    status.SetCodeFormatted(1, "earlier %d", 1);
    status.SetCode(c.code);
    EXPECT_EQ(status.GetCode(), c.expectedCode) << c.code;
    EXPECT_STREQ(status.GetErrorString(), c.message) << c.code;
    EXPECT_EQ(status.Error(), c.expectedCode != 0);
  }
  ZnxStatus fresh(ZnxStatus::InvalidFile);  // a code alone, without its default message
  EXPECT_EQ(fresh.GetCode(), 7);
  EXPECT_TRUE(fresh.GetMessage().IsEmpty());
  ZnxStatus copy = fresh;
  copy.SetCode(3);
  // Assignment carries both the code and the message across.
  fresh = copy;
  EXPECT_STREQ(fresh.GetErrorString(), "Invalid parameter");
  fresh.Clear();
  EXPECT_EQ(fresh.GetCode(), 0);
  EXPECT_TRUE(fresh.GetMessage().IsEmpty());
}

TEST(ZnxStatus, FormattedMessages) {
  ZnxStatus status;
  // The quoted argument contains %s, which shows that arguments are copied as text and not
  // formatted again.
  status.SetCodeFormatted(1, "Cannot read %s at %d (%.1f)", "\"a%s.znx\"", 12, 0.5);
  EXPECT_EQ(status.GetCode(), 1);
  EXPECT_STREQ(status.GetErrorString(), "Cannot read \"a%s.znx\" at 12 (0.5)");

  // A null or empty format falls back to the code's default message.
  status.SetCodeFormatted(1, nullptr);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-zero-length"
  status.SetCodeFormatted(4, "");
  EXPECT_STREQ(status.GetErrorString(), "Index out of range");
  // An empty format with code 12 falls back to SetCode, which leaves the status cleared.
  status.SetCodeFormatted(12, "");
#pragma GCC diagnostic pop
  EXPECT_EQ(status.GetCode(), 0);

  // Codes outside the table keep a formatted message.
  status.SetCodeFormatted(42, "odd %s", "code");
  EXPECT_EQ(status.GetCode(), 42);
  EXPECT_STREQ(status.GetErrorString(), "odd code");
}

TEST(ZnxStatus, LongMessagesAreCut) {
  const std::string longText(5000, 'x');
  for (size_t length : {size_t(4095), size_t(4096), size_t(4097), size_t(5000)}) {
    ZnxStatus status;
    // The message is exactly length characters, length - 1 x's plus the '!', so 4095 and 4096 fit
    // whole while 4097 and 5000 are cut to 4096.
    status.SetCodeFormatted(8, "%s!", longText.substr(0, length - 1).c_str());
    const std::string expected = (longText.substr(0, length - 1) + "!").substr(0, 4096);
    EXPECT_EQ(std::string(status.GetErrorString()), expected) << length;
  }
}

}  // namespace
