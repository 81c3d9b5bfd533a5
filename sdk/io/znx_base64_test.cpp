/*
 * Checks the encoder and decoder against the published test vectors and a round trip of every byte
 * value. It also checks the sizes and inputs that each form refuses, and that a refused string
 * call leaves the text empty.
 */
#include "sdk/io/znx_base64.h"

#include <gtest/gtest.h>

#include <cstring>

#include "sdk/foundation/znx_string.h"

TEST(ZnxBase64, EncodesThePublishedVectors) {
  // The test vectors of the published encoding, with their padding.
  const struct {
    const char* plain;
    const char* encoded;
  } cases[] = {{"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
               {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}};
  for (const auto& c : cases) {
    ZnxString text;
    const int32_t length = static_cast<int32_t>(strlen(c.plain));
    EXPECT_EQ(ZnxBase64::Encode(c.plain, length, text), static_cast<int32_t>(strlen(c.encoded)));
    EXPECT_STREQ(text.CStr(), c.encoded);
    // Zeroed, so the decoded bytes, which carry no terminator, can be compared as a C string.
    char back[16] = {};
    EXPECT_EQ(ZnxBase64::Decode(c.encoded, back, sizeof back), length) << c.encoded;
    EXPECT_STREQ(back, c.plain);
  }
}

TEST(ZnxBase64, AllByteValuesRoundTrip) {
  unsigned char bytes[256];
  for (int i = 0; i < 256; ++i) bytes[i] = static_cast<unsigned char>(255 - i);
  ZnxString text;
  // 256 bytes make 85 full groups and one tail byte, so 86 groups of four give 344 characters;
  // decoding them asks for 344 * 3 / 4 = 258 bytes, which is why back has that size.
  ASSERT_EQ(ZnxBase64::EncodeToString(bytes, 256, text), 344);
  unsigned char back[258] = {};
  ASSERT_EQ(ZnxBase64::DecodeText(text.CStr(), back, sizeof back), 256);
  EXPECT_EQ(memcmp(bytes, back, 256), 0);
}

TEST(ZnxBase64, RejectsWhatItCannotHandle) {
  ZnxString text("left over");
  EXPECT_EQ(ZnxBase64::Encode(nullptr, 0, text), 0);
  EXPECT_TRUE(text.IsEmpty());
  text = "left over";
  EXPECT_EQ(ZnxBase64::Encode(nullptr, 3, text), -1);
  EXPECT_TRUE(text.IsEmpty());

  char small[5];
  // Three bytes need room for (4 * 3 + 8) / 3 = 6 characters, so 3 is refused even though only 4
  // would be written.
  EXPECT_EQ(ZnxBase64::Encode("abc", 3, small, 3), -1);
  EXPECT_EQ(ZnxBase64::Encode("abcd", 4, small, sizeof small), -1);  // needs 8 characters

  char out[16];
  EXPECT_EQ(ZnxBase64::DecodeText("", out, sizeof out), 0);
  EXPECT_EQ(ZnxBase64::DecodeText("abc", out, sizeof out), -1);       // not a multiple of 4
  EXPECT_EQ(ZnxBase64::DecodeText("Zm9vYmFy", out, 5), -1);           // output too small
  EXPECT_EQ(ZnxBase64::DecodeText("Zm*v", out, sizeof out), -1);      // outside the alphabet
  EXPECT_EQ(ZnxBase64::DecodeText("Zg==*!!!", out, sizeof out), 1);   // stops at the first '='
}
