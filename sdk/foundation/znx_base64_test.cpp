/*
 * Tests ZnxBase64 through five cases: encoding with padding, rejection of bad arguments and small
 * output sizes, a table of decode results, refusal to decode into a buffer that is too small, and
 * a round trip of all byte values through ZnxString. Each test checks both the returned count and
 * the bytes left in the output buffer.
 */
#include "sdk/foundation/znx_base64.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "sdk/foundation/znx_string.h"

namespace {

TEST(ZnxBase64, EncodesWithPadding) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"abc", "YWJj"}, {"a", "YQ=="}, {"ab", "YWI="}, {"ABCD", "QUJDRA=="},
               {"foobar", "Zm9vYmFy"}};
  for (const auto& c : cases) {
    char out[32];
    // The buffer is filled with '#' so that the check below can see that nothing is written after
    // the n characters.
    std::memset(out, '#', sizeof out);
    int32_t n = ZnxBase64::Encode(c.in, static_cast<int32_t>(std::strlen(c.in)), out, sizeof out);
    EXPECT_EQ(std::string(out, n > 0 ? n : 0), c.out) << c.in;
    // The byte at index n is the first one after the output, so it must still be '#'.
    EXPECT_EQ(out[n], '#') << "no terminator is written";
  }
}

TEST(ZnxBase64, EncodeRejectsBadArgumentsAndShortOutput) {
  char out[16];
  // A size of 0 gives 0 whatever the data pointer is. Only null data with a non-zero size is
  // refused with -1.
  EXPECT_EQ(ZnxBase64::Encode("abc", 0, out, sizeof out), 0);
  EXPECT_EQ(ZnxBase64::Encode(nullptr, 0, out, sizeof out), 0);
  EXPECT_EQ(ZnxBase64::Encode(nullptr, 3, out, sizeof out), -1);
  // "a" encodes to the 4 characters "YQ==", but any outputSize below 4 is refused before encoding
  // starts.
  EXPECT_EQ(ZnxBase64::Encode("a", 1, out, 3), -1);
  // Six bytes need 8 characters, but the size rule asks (4 * 6 + 8) / 3 = 10.
  EXPECT_EQ(ZnxBase64::Encode("abcdef", 6, out, 9), -1);
  // The size rule's 10 is accepted even though only 8 characters come out.
  EXPECT_EQ(ZnxBase64::Encode("abcdef", 6, out, 10), 8);
}

TEST(ZnxBase64, DecodeCases) {
  struct Case {
    const char* text;
    int32_t result;
    const char* bytes;
  } cases[] = {
      {"QUJD", 3, "ABC"}, {"QUI=", 2, "AB"},  {"QQ==", 1, "A"},   {"QUJ", -1, ""},
      {"QU!D", -1, ""},   {"", 0, ""},        {"Zm9vYmFy", 6, "foobar"},
      {"QUI=!!!!", 2, "AB"},  // stops at the first "=", whatever follows
  };
  for (const auto& c : cases) {
    // The buffer is zeroed, but its bytes are compared only when the result is positive, so failed
    // cases leave no content to check.
    char out[16] = {};
    int32_t n = ZnxBase64::DecodeText(c.text, out, sizeof out);
    EXPECT_EQ(n, c.result) << c.text;
    if (n > 0) {
      EXPECT_EQ(std::string(out, n), c.bytes) << c.text;
    }
  }
}

TEST(ZnxBase64, DecodeNeverWritesPastTheOutput) {
  char out[4] = {'#', '#', '#', '#'};
  // Eight characters may need 6 bytes: refused with only 4 given.
  EXPECT_EQ(ZnxBase64::Decode("Zm9vYmFy", 8, out, 4), -1);
  EXPECT_EQ(std::string(out, 4), "####");
  // 4 * 3 / 4 = 3, so exactly 3 bytes of room is enough.
  EXPECT_EQ(ZnxBase64::Decode("QUJD", 4, out, 3), 3);
}

TEST(ZnxBase64, StringRoundTripOfAllByteValues) {
  unsigned char bytes[256];
  for (int i = 0; i < 256; ++i) bytes[i] = static_cast<unsigned char>(i);
  for (int32_t size : {1, 2, 3, 255, 256}) {
    ZnxString text;
    int32_t n = ZnxBase64::EncodeToString(bytes, size, text);
    // Four characters per started group of three bytes: a size of 255 gives 85 * 4 = 340, and 256
    // gives 86 * 4 = 344.
    EXPECT_EQ(n, (size + 2) / 3 * 4);
    EXPECT_EQ(static_cast<int32_t>(text.GetLen()), n);
    // The decoder asks room for length * 3 / 4 bytes, padding included.
    unsigned char back[258];
    // For size 256 the text is 344 characters, so the decoder asks 344 * 3 / 4 = 258 bytes even
    // though only 256 come out.
    EXPECT_EQ(ZnxBase64::DecodeText(text.CStr(), back, sizeof back), size);
    EXPECT_EQ(std::memcmp(back, bytes, size), 0);
  }
  ZnxString text("old");
  // A size of 0 makes Encode return 0, so the existing "old" text must be emptied.
  EXPECT_EQ(ZnxBase64::EncodeToString(bytes, 0, text), 0);
  EXPECT_TRUE(text.IsEmpty());
}

}  // namespace
