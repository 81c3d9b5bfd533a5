/*
 * Table-driven tests of the name escaping functions. Round-trip cases encode a name, check the
 * exact text, then decode it back, and refusal cases feed malformed input to the decoders. Two
 * focused tests check that case suffixes need a case-only difference and that positions 32 apart
 * share a mask bit without carrying.
 */
#include "sdk/foundation/znx_name_escaping.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// One encode and decode pair per case; decoded is usually the original name but need not be.
struct RoundTrip {
  const char* label;
  const char* name;
  const char* encoded;
  std::function<bool(ZnxString&)> encode;
  std::function<bool(ZnxString&)> decode;
  const char* decoded;  // what decoding the encoded text gives back
};

TEST(NameEscaping, EncodeDecodeRoundTrips) {
  // Factories bind the flags, so every case calls encode and decode with just the string.
  auto wide = [](bool first, const char* allowed) {
    return [=](ZnxString& s) { return ZnxEscapeName(s, first, allowed, false); };
  };
  auto bytes = [](bool first, const char* allowed) {
    return [=](ZnxString& s) { return ZnxEscapeNameAscii(s, first, allowed); };
  };
  auto unescape = [](ZnxString& s) { return ZnxUnescapeName(s); };
  auto exact = [](int32_t n) { return [=](ZnxString& s) { return ZnxAppendExactClashSuffix(s, n); }; };
  auto removeSuffix = [](ZnxString& s) { return ZnxRemoveClashSuffix(s); };
  auto caseAgainst = [](const char* ref) {
    return [=](ZnxString& s) { return ZnxAppendCaseClashSuffix(s, ZnxString(ref)); };
  };
  auto decodeCase = [](ZnxString& s) { return ZnxDecodeCaseClashSuffix(s); };

  // The wide first-letter case shows that only the first character may be a non-ASCII letter: the
  // trailing letter of the same kind is escaped as 000E9.
  const RoundTrip cases[] = {
      {"hyphen, wide form", "a-b", "aZNXCHR0002Db", wide(true, nullptr), unescape, "a-b"},
      {"leading digit, byte form", "1box", "ZNXASC049box", bytes(true, nullptr), unescape, "1box"},
      {"byte form through the switch", "a b", "aZNXASC032b",
       [](ZnxString& s) { return ZnxEscapeName(s, false, nullptr, true); }, unescape, "a b"},
      {"allowed characters stay", "a_b.c", "a_b.c", wide(true, "_."), unescape, "a_b.c"},
      {"non-ASCII letter first, wide", "\xC3\xA9t\xC3\xA9", "\xC3\xA9tZNXCHR000E9", wide(true, nullptr),
       unescape, "\xC3\xA9t\xC3\xA9"},
      {"non-ASCII bytes, byte form", "\xC3\xA9", "ZNXASC195ZNXASC169", bytes(false, nullptr), unescape,
       "\xC3\xA9"},
      {"character outside the basic plane", "x\xF0\x9F\x98\x80", "xZNXCHR0D83DZNXCHR0DE00",
       wide(false, nullptr), unescape, "x\xF0\x9F\x98\x80"},
      {"exact clash", "Cube", "Cube_ncl1_3", exact(3), removeSuffix, "Cube"},
      {"case clash, all lower-case in the reference", "CUBE", "Cube_ncl2_lu14", caseAgainst("Cube"),
       decodeCase, "CUBE"},
      {"case clash, both masks", "cUbe", "Cube_ncl2_ul1lu2", caseAgainst("Cube"), decodeCase, "cUbe"},
  };
  for (const RoundTrip& c : cases) {
    SCOPED_TRACE(c.label);
    ZnxString s(c.name);
    bool changed = c.encode(s);
    EXPECT_STREQ(s.CStr(), c.encoded);
    // A change is expected exactly when the encoded text differs from the input, as for "a_b.c",
    // whose allowed characters leave it untouched.
    EXPECT_EQ(changed, std::string(c.name) != c.encoded);
    bool decoded = c.decode(s);
    // The decoder must report a change exactly when the encoder made one, so an unchanged name
    // also decodes as unchanged.
    EXPECT_EQ(decoded, changed);
    EXPECT_STREQ(s.CStr(), c.decoded);
  }
}

TEST(NameEscaping, DecodersRefuseWhatTheyCannotReadSafely) {
  struct Case {
    const char* label;
    const char* input;
    std::function<bool(ZnxString&)> decode;
    bool result;
    const char* output;
  };
  auto unescape = [](ZnxString& s) { return ZnxUnescapeName(s); };
  auto removeSuffix = [](ZnxString& s) { return ZnxRemoveClashSuffix(s); };
  auto decodeCase = [](ZnxString& s) { return ZnxDecodeCaseClashSuffix(s); };
  // Each malformed escape must leave the whole string as it was and return false; the mixed cases
  // show that one decodable escape is enough for true.
  const Case cases[] = {
      {"truncated byte escape", "aZNXASC1", unescape, false, "aZNXASC1"},
      {"truncated wide escape", "ZNXCHR0002", unescape, false, "ZNXCHR0002"},
      {"byte code zero", "aZNXASC000b", unescape, false, "aZNXASC000b"},
      {"byte code above 255", "aZNXASC300b", unescape, false, "aZNXASC300b"},
      {"wide code zero", "aZNXCHR00000b", unescape, false, "aZNXCHR00000b"},
      {"wide code beyond one unit", "aZNXCHR10000b", unescape, false, "aZNXCHR10000b"},
      {"non-digit in byte code", "ZNXASC4x9", unescape, false, "ZNXASC4x9"},
      {"bad escape then a good one", "ZNXASC9ZNXASC045", unescape, true, "ZNXASC9-"},
      {"both forms: byte form first", "ZNXCHR0002DaZNXASC045", unescape, true, "ZNXCHR0002Da-"},
      {"lone high surrogate", "ZNXCHR0D83Dx", unescape, true, "\xEF\xBF\xBDx"},
      {"no escape", "plain", unescape, false, "plain"},
      {"numbered copy", "Cube(12)", removeSuffix, true, "Cube"},
      {"letters in the brackets", "Cube(a)", removeSuffix, false, "Cube(a)"},
      {"exact suffix keeps a case suffix", "Cube_ncl1_3_ncl2_ul1", removeSuffix, true, "Cube_ncl2_ul1"},
      {"bracket order reversed", "Cu)be(1", removeSuffix, false, "Cu)be(1"},
      {"no suffix", "Cube", removeSuffix, false, "Cube"},
      // Bits past the name's end and past bit 31 must not write outside the name.
      {"mask beyond the name", "ab_ncl2_lu4294967295", decodeCase, true, "AB"},
      {"signed mask from older writers", "ab_ncl2_ul-2147483648", decodeCase, true, "ab"},
      {"no case suffix", "Cube", decodeCase, false, "Cube"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ZnxString s(c.input);
    EXPECT_EQ(c.decode(s), c.result);
    EXPECT_STREQ(s.CStr(), c.output);
  }
}

TEST(NameEscaping, CaseClashNeedsACaseOnlyDifference) {
  struct Case {
    const char* name;
    const char* reference;
  };
  // Each pair fails for a different reason: differing length, a non-case difference, no difference
  // at all, and '-' against 'U'.
  const Case cases[] = {{"Cube", "Cubes"}, {"Cube", "Cone"}, {"Cube", "Cube"}, {"C-be", "CUbe"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZnxString s(c.name);
    EXPECT_FALSE(ZnxAppendCaseClashSuffix(s, ZnxString(c.reference)));
    EXPECT_STREQ(s.CStr(), c.name);
  }
}

TEST(NameEscaping, LongNamesSharingAMaskBitDoNotCarry) {
  // Positions 1 and 33 share bit 1; a sum would carry into bit 2 and mark position 2 too.
  ZnxString reference("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa");
  // The reference has thirty-six characters, so position 33 exists and wraps to bit 1.
  ZnxString name = reference;
  name.Buffer()[1] = 'A';
  name.Buffer()[33] = 'A';
  ASSERT_TRUE(ZnxAppendCaseClashSuffix(name, reference));
  // Bit 1 alone gives "_ncl2_lu2"; summing the two weights would have given 4.
  EXPECT_STREQ(name.CStr(), (reference + "_ncl2_lu2").CStr());
  ASSERT_TRUE(ZnxDecodeCaseClashSuffix(name));
  EXPECT_EQ(name.GetAt(1), 'A');
  // Position 2 stays lower-case, showing that no carry reached bit 2.
  EXPECT_EQ(name.GetAt(2), 'a');
}

}  // namespace
