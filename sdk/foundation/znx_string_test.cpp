/*
 * Exercises ZnxString through gtest, checking both the text results and how the strings allocate.
 * AllocCounter swaps the SDK's free and realloc handlers for counting wrappers while it lives and
 * zeroes the shared counters, so a test can assert how many blocks were freed or reallocated
 * between two points. Str turns a string into std::string so EXPECT_EQ compares text rather than
 * addresses. ExpectTexts runs a table of TextCase results and reports the index of any failing
 * row.
 */
#include "sdk/foundation/znx_string.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "sdk/foundation/znx_alloc.h"

namespace {

// Globals shared by both hooks; they only mean something while an AllocCounter is alive, and tests
// reset them by hand to measure a single step.
int gFrees = 0;
int gReallocs = 0;
// Counts only non-null blocks, so a null passed through the handler does not raise the count, then
// frees with the C library.
void CountingFree(void* block) {
  if (block) ++gFrees;
  std::free(block);
}
// Counts every call, whatever the block or size, before forwarding to the C library.
void* CountingRealloc(void* block, size_t size) {
  ++gReallocs;
  return std::realloc(block, size);
}

// Routes the SDK allocator through counters for the lifetime of the object.
class AllocCounter {
 public:
  // Saves the installed handlers first so the destructor can put them back; the counters are
  // zeroed only after the hooks are in place.
  AllocCounter()
      : mFree(ZnxGetFreeHandler()), mRealloc(ZnxGetReallocHandler()) {
    ZnxSetFreeHandler(&CountingFree);
    ZnxSetReallocHandler(&CountingRealloc);
    gFrees = gReallocs = 0;
  }
  ~AllocCounter() {
    ZnxSetFreeHandler(mFree);
    ZnxSetReallocHandler(mRealloc);
  }

 private:
  ZnxFreeProc mFree;
  ZnxReallocProc mRealloc;
};

// EXPECT_EQ on two const char* would compare pointers, so results are converted to std::string
// first.
std::string Str(const ZnxString& s) { return s.CStr(); }

// One result of a string operation and the text it should hold.
struct TextCase {
  ZnxString got;
  const char* want;
};

// Taking the array by reference lets N be deduced, and each failure names its row in the table.
template <size_t N>
void ExpectTexts(const TextCase (&cases)[N]) {
  for (size_t i = 0; i < N; ++i) EXPECT_EQ(Str(cases[i].got), cases[i].want) << "case " << i;
}

TEST(ZnxString, EmptyStatesShareOneBufferAndNeverAllocate) {
  // The pointer outlives the temporary because the shared empty byte is static.
  const char* shared = ZnxString().CStr();
  AllocCounter counter;
  {
    ZnxString def;
    ZnxString fromEmpty("");
    // A null text is accepted and treated as the empty text.
    ZnxString fromNull(static_cast<const char*>(nullptr));
    ZnxString zeroCount("abc", 0);
    ZnxString zeroChars('a', 0);
    ZnxString assigned("x");
    assigned = "";
    ZnxString cleared("abc");
    cleared.Clear();
    ZnxString source("abc");
    // The moved-from source joins the empty strings checked below.
    ZnxString moved(std::move(source));
    for (const ZnxString* s :
         {&def, &fromEmpty, &fromNull, &zeroCount, &zeroChars, &assigned, &cleared, &source}) {
      EXPECT_TRUE(s->IsEmpty());
      EXPECT_EQ(s->CStr(), shared);
      EXPECT_EQ(s->GetLen(), 0u);
    }
    EXPECT_EQ(Str(moved), "abc");
    EXPECT_EQ(ZnxString().DetachBuffer(), nullptr);
    // Reset so that only the Clear of the one string that owns a block is counted.
    gFrees = 0;
    moved.Clear();
    EXPECT_EQ(gFrees, 1);
    // Reset again so the scope's destructors are measured alone; every string left in scope is
    // empty.
    gFrees = 0;
  }
  EXPECT_EQ(gFrees, 0);  // destroying empty strings frees nothing
  // Concatenating two empty strings also gives the shared byte rather than a zero-length block.
  EXPECT_EQ((ZnxString() + ZnxString()).CStr(), shared);
}

// Assigning text of the same length copies into the existing block, keeping its address with no
// realloc; a change of length costs exactly one realloc.
TEST(ZnxString, SameLengthAssignmentReusesTheBlock) {
  ZnxString s("xyz");
  AllocCounter counter;
  const char* before = s.CStr();
  s = "abc";
  EXPECT_EQ(gReallocs, 0);
  EXPECT_EQ(s.CStr(), before);
  s = "abcd";
  EXPECT_EQ(gReallocs, 1);
  EXPECT_EQ(Str(s), "abcd");
  ZnxString copy(s);
  EXPECT_NE(copy.CStr(), s.CStr());  // copies never share blocks
}

// Both a negative index and index == length are out of range; index 3 is where the terminator
// sits, yet it still maps to the shared byte rather than to s.CStr() + 3.
TEST(ZnxString, IndexingOutOfRangeGivesTheSharedEmptyText) {
  ZnxString s("abc");
  const char* shared = ZnxString().CStr();
  EXPECT_EQ(s[-1], shared);
  EXPECT_EQ(s[3], shared);
  EXPECT_NE(s[3], s.CStr() + 3);
  EXPECT_EQ(*s[2], 'c');
  EXPECT_EQ(s.GetAt(-1), '\0');
  EXPECT_EQ(s.GetAt(3), '\0');
  EXPECT_EQ(s.GetAt(1), 'b');
}

// Numbers are written as printf %d and %f would write them, so floats and doubles get six
// decimals; for example, appending 7 and then 0.5 to "n=" gives "n=7" and then "n=70.500000".
TEST(ZnxString, NumbersAsText) {
  EXPECT_EQ(Str(ZnxString(-2147483647 - 1)), "-2147483648");
  EXPECT_EQ(Str(ZnxString(1.5f)), "1.500000");
  EXPECT_EQ(Str(ZnxString(-0.25)), "-0.250000");
  ZnxString s("n=");
  s += 7;
  s += 0.5;
  EXPECT_EQ(Str(s), "n=70.500000");
  EXPECT_EQ(Str(ZnxString("a") + 12), "a12");
  EXPECT_EQ(Str(3 + ZnxString("a")), "3a");
  EXPECT_EQ(Str(2.0f + ZnxString("a")), "2.000000a");
  EXPECT_EQ(Str(ZnxString("a") + 1.25), "a1.250000");

  // Values whose text is far longer than 50 bytes are written in full.
  for (double v : {DBL_MAX, -DBL_MAX, 1e42, -1e41, 1e300}) {
    // The expected text comes from the C library's own %f, so the check is for the full length
    // rather than for particular digits; 400 bytes covers the 309 integer digits of DBL_MAX plus
    // sign and decimals.
    char expected[400];
    std::snprintf(expected, sizeof expected, "%f", v);
    EXPECT_EQ(Str(ZnxString(v)), expected);
    ZnxString assigned;
    assigned = v;
    EXPECT_EQ(Str(assigned), expected);
    EXPECT_EQ(Str(ZnxString("x") + v), std::string("x") + expected);
  }
  char expectedFloat[400];
  // FLT_MAX is widened to double because %f takes a double, and the float constructor must give
  // the same text.
  std::snprintf(expectedFloat, sizeof expectedFloat, "%f", static_cast<double>(FLT_MAX));
  EXPECT_EQ(Str(ZnxString(FLT_MAX)), expectedFloat);
}

// Assign and Append take at most count bytes but stop at an earlier terminator, and a null source
// either adds nothing or empties the string.
TEST(ZnxString, ConstructionAssignAndAppend) {
  EXPECT_EQ(Str(ZnxString("abcdef", 3)), "abc");
  EXPECT_EQ(Str(ZnxString('z', 3)), "zzz");
  ZnxString s;
  s = 'q';
  EXPECT_EQ(Str(s), "q");
  s.Assign("hello", 3);
  EXPECT_EQ(Str(s), "hel");
  s.Assign("hi", 10);  // clipped at the terminator
  EXPECT_EQ(Str(s), "hi");
  // Chaining works because Append returns the string: "hi" gains "xy", and the null and zero-count
  // appends add nothing.
  s.Append("xyz", 2).Append(nullptr, 5).Append("w", 0);
  EXPECT_EQ(Str(s), "hixy");
  s += static_cast<const char*>(nullptr);
  s += '!';
  EXPECT_EQ(Str(s), "hixy!");
  s.Assign(nullptr, 3);
  EXPECT_TRUE(s.IsEmpty());
  s = static_cast<const char*>(nullptr);
  EXPECT_TRUE(s.IsEmpty());

  // Swap exchanges the contents, and move assignment leaves the source empty.
  ZnxString a("one"), b("two");
  a.Swap(b);
  EXPECT_EQ(Str(a), "two");
  EXPECT_EQ(Str(b), "one");
  a = std::move(b);
  EXPECT_EQ(Str(a), "one");
  EXPECT_TRUE(b.IsEmpty());  // NOLINT: moved-from state is part of the contract
}

// Sources that point into the string's own block must still be read correctly when growing moves
// that block; for example, s += s.CStr() + 1 appends "bab" to "abab", giving "ababbab".
TEST(ZnxString, TextFromItsOwnBuffer) {
  ZnxString s("ab");
  s += s;
  EXPECT_EQ(Str(s), "abab");
  s += s.CStr() + 1;
  EXPECT_EQ(Str(s), "ababbab");
  s.Append(s.CStr() + 2, 2);
  EXPECT_EQ(Str(s), "ababbabab");
  // Assigns from inside the block: offset 4 of "ababbabab" is "babab".
  s = s.CStr() + 4;
  EXPECT_EQ(Str(s), "babab");
  s.Assign(s.CStr() + 1, 2);
  EXPECT_EQ(Str(s), "ab");
  const ZnxString& same = s;  // through a reference: no compiler warning for self-assignment
  s = same;
  EXPECT_EQ(Str(s), "ab");

  ZnxString r("a-b-a");
  // Pattern and replacement both alias r: the pattern "a" (offset 4) first matches at 0 and is
  // replaced by "-b-a" (offset 1), and the rest "-b-a" is appended unchanged.
  EXPECT_TRUE(r.FindAndReplace(r.CStr() + 4, r.CStr() + 1));  // "a" -> "-b-a"
  EXPECT_EQ(Str(r), "-b-a-b-a");
  ZnxString all("xyxy");
  // Each of the two matches grows to four bytes, and inserted text is not searched again,
  // otherwise the result would not stop at eight bytes.
  EXPECT_TRUE(all.ReplaceAll(all.CStr() + 2, all.CStr()));  // "xy" -> "xyxy"
  EXPECT_EQ(Str(all), "xyxyxyxy");
}

// A null text on either side of + is treated as empty.
TEST(ZnxString, Concatenation) {
  ZnxString s("ab");
  EXPECT_EQ(Str(s + ZnxString("cd")), "abcd");
  EXPECT_EQ(Str(s + "cd"), "abcd");
  EXPECT_EQ(Str("cd" + s), "cdab");
  EXPECT_EQ(Str(s + static_cast<const char*>(nullptr)), "ab");
  EXPECT_EQ(Str(static_cast<const char*>(nullptr) + s), "ab");
  EXPECT_EQ(Str(s + 'c'), "abc");
  EXPECT_EQ(Str('c' + s), "cab");
}

TEST(ZnxString, ComparisonIsUnsignedBytewiseWithNullAsEmpty) {
  // A leading byte above 0x7F sorts above 'z' only because bytes are compared as unsigned, and
  // Compare returns exactly 1 here; a shorter prefix sorts first.
  const ZnxString high("\xC3\xA9");
  EXPECT_TRUE(high > "z");
  EXPECT_TRUE("z" < high);
  EXPECT_TRUE(high > ZnxString("z"));
  EXPECT_EQ(high.Compare("z"), 1);
  EXPECT_EQ(ZnxString("a").Compare("b"), -1);
  EXPECT_EQ(ZnxString("abc").Compare("abc"), 0);
  EXPECT_EQ(ZnxString("ab").Compare("abc"), -1);

  // Null and "" both equal the empty string, and any non-empty string is greater than null.
  const char* none = nullptr;
  ZnxString empty;
  EXPECT_TRUE(empty == none);
  EXPECT_TRUE(none == empty);
  EXPECT_TRUE(empty == "");
  EXPECT_EQ(empty.Compare(nullptr), 0);
  EXPECT_TRUE(ZnxString("a") > none);
  EXPECT_TRUE(ZnxString("a") != ZnxString("b"));
  EXPECT_TRUE(ZnxString("a") <= ZnxString("a"));
  EXPECT_TRUE(ZnxString("a") >= "a");
  EXPECT_TRUE("b" >= ZnxString("a"));
  EXPECT_TRUE("a" != ZnxString("b"));
  EXPECT_TRUE("a" <= ZnxString("a"));
  EXPECT_TRUE(ZnxString("a") < "b");
}

TEST(ZnxString, CaseInsensitiveComparisonFoldsAsciiOnly) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  };
  // '_' is 0x5F and folding maps uppercase to lowercase, so '_' stays below both "a" and "A".
  // Bytes above 0x7F are not folded, so the last two texts differ at their second bytes, 0x89
  // against 0xA9.
  const Case cases[] = {
      {"Hello", "hELLO", 0}, {"_", "a", -1},   {"_", "A", -1},  {"abc", "ABD", -1},
      {"b", "A", 1},         {nullptr, "", 0}, {"a", nullptr, 1}, {"\xC3\x89", "\xC3\xA9", -1},
  };
  // Only the sign of ZnxStricmp is specified, so each result is reduced to -1, 0 or 1.
  auto sign = [](int v) { return (v > 0) - (v < 0); };
  for (const Case& c : cases) {
    EXPECT_EQ(sign(ZnxStricmp(c.a, c.b)), c.sign) << (c.a ? c.a : "null") << " vs "
                                                  << (c.b ? c.b : "null");
  }
  // At most n bytes are compared and comparison stops at the terminators, so an n beyond both ends
  // still gives equal.
  EXPECT_EQ(ZnxStrnicmp("abcX", "ABCy", 3), 0);
  EXPECT_LT(ZnxStrnicmp("abcX", "ABCy", 4), 0);
  EXPECT_EQ(ZnxStrnicmp("ab", "AB", 10), 0);
  EXPECT_EQ(ZnxString("MiXed").CompareNoCase("mixed"), 0);
  EXPECT_GT(ZnxString("a").CompareNoCase(nullptr), 0);
}

// Upper and Lower return new strings, change only ASCII letters and leave the source as it was.
TEST(ZnxString, UpperAndLowerTouchOnlyAsciiLetters) {
  ZnxString s("aZ_9\xC3\xA9");
  EXPECT_EQ(Str(s.Upper()), "AZ_9\xC3\xA9");
  EXPECT_EQ(Str(s.Lower()), "az_9\xC3\xA9");
  EXPECT_EQ(Str(s), "aZ_9\xC3\xA9");
}

// Mid gives empty for a start at or past the end and clamps a long count to the remaining bytes;
// Left and Right clamp to the whole string.
TEST(ZnxString, Substrings) {
  const ZnxString abc("abc");
  const TextCase cases[] = {
      {abc.Mid(5, 2), ""},       {abc.Mid(1, 100), "bc"},  {abc.Mid(1, 0), ""},
      {abc.Mid(3, 1), ""},       {abc.Mid(0, 0xFFFFFFFFu), ""},  // low 32 bits negative
      {abc.Mid(1, 0x100000001ull), "bc"},                          // low 32 bits positive
      {abc.Mid(1), "bc"},        {abc.Mid(9), ""},         {abc.Right(10), "abc"},
      {abc.Right(2), "bc"},      {abc.Right(0), ""},       {abc.Left(0), ""},
      {abc.Left(2), "ab"},       {abc.Left(10), "abc"},
  };
  ExpectTexts(cases);
}

TEST(ZnxString, Search) {
  const ZnxString s("abcabc");
  // Find returns an index or -1. An empty or null pattern matches at the start, so "" searched
  // from 100 gives 6, the length.
  EXPECT_EQ(s.Find(""), 0);
  EXPECT_EQ(s.Find(static_cast<const char*>(nullptr)), 0);
  EXPECT_EQ(s.Find("bc"), 1);
  EXPECT_EQ(s.Find("bc", 2), 4);
  EXPECT_EQ(s.Find("bc", 100), -1);  // start past the end searches from the end
  EXPECT_EQ(s.Find("", 100), 6);
  EXPECT_EQ(s.Find("zz"), -1);
  EXPECT_EQ(s.Find('c'), 2);
  EXPECT_EQ(s.Find('c', 3), 5);
  EXPECT_EQ(s.Find('c', 100), -1);
  // The terminator is never matched as a character.
  EXPECT_EQ(s.Find('\0'), -1);
  EXPECT_EQ(s.ReverseFind('a'), 3);
  EXPECT_EQ(s.ReverseFind('z'), -1);
  // A null set finds nothing; a start index is honoured, so from 1 the first 'a' is at 3.
  EXPECT_EQ(s.FindOneOf(nullptr), -1);
  EXPECT_EQ(s.FindOneOf("xc"), 2);
  EXPECT_EQ(s.FindOneOf("xa", 1), 3);
  EXPECT_EQ(s.FindOneOf("a", 100), -1);
  EXPECT_TRUE(ZnxIsCharInSet('b', "abc"));
  EXPECT_FALSE(ZnxIsCharInSet('d', "abc"));
  // The terminator is never a member of a set.
  EXPECT_FALSE(ZnxIsCharInSet('\0', "abc"));
  EXPECT_FALSE(ZnxIsCharInSet('a', nullptr));
}

TEST(ZnxString, Replacement) {
  ZnxString pct("a%b%");
  // Inserted text is not searched again, so doubling each '%' ends after one pass.
  EXPECT_TRUE(pct.ReplaceAll("%", "%%"));
  EXPECT_EQ(Str(pct), "a%%b%%");

  // A replacement at position 0 by the empty text is still a replacement.
  ZnxString gone("aaa");
  // Removing every byte must fall back to the shared empty byte rather than keep a zero-length
  // block.
  EXPECT_TRUE(gone.ReplaceAll("a", ""));
  EXPECT_TRUE(gone.IsEmpty());
  EXPECT_EQ(gone.CStr(), ZnxString().CStr());
  ZnxString lead("ab");
  // A null replacement acts as the empty text.
  EXPECT_TRUE(lead.ReplaceAll("a", nullptr));
  EXPECT_EQ(Str(lead), "b");

  ZnxString s("x.y.z");
  // An empty or null pattern, or no match, makes ReplaceAll report false.
  EXPECT_FALSE(s.ReplaceAll("", "-"));
  EXPECT_FALSE(s.ReplaceAll(nullptr, "-"));
  EXPECT_FALSE(s.ReplaceAll("q", "-"));
  EXPECT_FALSE(s.FindAndReplace(nullptr, "-"));
  EXPECT_FALSE(s.FindAndReplace("q", "-"));
  // The search begins at the start index: from 2 the '.' at 1 is skipped and the one at 3 is
  // replaced.
  EXPECT_TRUE(s.FindAndReplace(".", "::", 2));
  EXPECT_EQ(Str(s), "x.y::z");
  EXPECT_TRUE(s.FindAndReplace("", "<", 1));  // empty pattern inserts at the start position
  EXPECT_EQ(Str(s), "x<.y::z");
  // A start past the end is clamped to the length, so the insertion becomes an append.
  EXPECT_TRUE(s.FindAndReplace("", ">", 100));
  EXPECT_EQ(Str(s), "x<.y::z>");

  ZnxString path("a\\b\\c");
  // FindAndReplace returns true while it still finds a match, so looping it replaces every match
  // one at a time.
  while (path.FindAndReplace("\\", "/")) {
  }
  EXPECT_EQ(Str(path), "a/b/c");
  EXPECT_TRUE(path.ReplaceChar('/', '|'));
  EXPECT_EQ(Str(path), "a|b|c");
  // ReplaceChar reports false when nothing matched.
  EXPECT_FALSE(path.ReplaceChar('/', '|'));
}

TEST(ZnxString, TrimAndPad) {
  const ZnxString spaced("  a b  ");
  // Whitespace here covers tab, CR, LF, VT, FF and space. For Pad on both sides the odd byte of
  // fill goes at the end: 7 - 2 = 5 gives 2 before and 3 after. A length below the text's length
  // cuts it, and an unknown kind with a longer length leaves it unchanged.
  const TextCase cases[] = {
      {spaced.Trim(0, 0), "  a b"},
      {spaced.Trim(1, 0), "a b  "},
      {spaced.Trim(2, 0), "a b"},
      {spaced.Trim(7, 0), "a b"},
      {ZnxString("xxaxx").Trim(2, 'x'), "a"},
      {ZnxString("\t\r\n\v\f a \xA0").Trim(2, 0), "a \xA0"},  // 0xA0 is not whitespace
      {ZnxString("   ").Trim(2, 0), ""},
      {ZnxString("42").Pad(1, 5, '0'), "00042"},
      {ZnxString("ab").Pad(2, 7, '*'), "**ab***"},
      {ZnxString("ab").Pad(0, 4, '.'), "ab.."},
      {ZnxString("abcd").Pad(0, 2, ' '), "ab"},
      {ZnxString("ab").Pad(5, 6, '*'), "ab"},
  };
  ExpectTexts(cases);
}

TEST(ZnxString, Tokens) {
  // Delimiters at either end and runs of delimiters make no empty tokens, so ",a,,b," holds two
  // tokens. Indexes outside the range give the empty text, and GetToken leaves the source as it
  // was.
  const ZnxString s(",a,,b,");
  EXPECT_EQ(s.GetTokenCount(","), 2u);
  EXPECT_EQ(Str(s.GetToken(0, ",")), "a");
  EXPECT_EQ(Str(s.GetToken(1, ",")), "b");
  EXPECT_EQ(Str(s.GetToken(2, ",")), "");
  EXPECT_EQ(Str(s.GetToken(-1, ",")), "");
  EXPECT_EQ(Str(s), ",a,,b,");
  const ZnxString multi("k = v|w");
  EXPECT_EQ(multi.GetTokenCount(" =|"), 3u);
  EXPECT_EQ(Str(multi.GetToken(2, " =|")), "w");
  // An empty string has no tokens, while a null delimiter set makes the whole text a single token.
  EXPECT_EQ(ZnxString().GetTokenCount(","), 0u);
  EXPECT_EQ(multi.GetTokenCount(nullptr), 1u);
  EXPECT_EQ(Str(multi.GetToken(0, nullptr)), "k = v|w");
}

TEST(ZnxString, AllocateAndDetachBuffer) {
  ZnxString s("old");
  // AllocateBuffer terminates the block itself, so copying exactly four bytes without a terminator
  // still reads as "wxyz".
  ASSERT_TRUE(s.AllocateBuffer(4));
  std::memcpy(s.Buffer(), "wxyz", 4);
  EXPECT_EQ(Str(s), "wxyz");
  // A size of 0 succeeds and leaves the string empty.
  EXPECT_TRUE(s.AllocateBuffer(0));
  EXPECT_TRUE(s.IsEmpty());
  s = "keep";
  // Sizes from 2^31 upward are refused, and a refusal still drops the old text, leaving the shared
  // empty byte.
  for (uint64_t n : {uint64_t{0x80000000u}, uint64_t{0xFFFFFFFFu}, ~uint64_t{0}}) {
    s = "text";
    EXPECT_FALSE(s.AllocateBuffer(n)) << n;
    EXPECT_EQ(s.CStr(), ZnxString().CStr());
  }
  s = "mine";
  // After detaching, the caller owns the block and must release it with ZnxFree; the string itself
  // becomes empty.
  char* block = s.DetachBuffer();
  EXPECT_STREQ(block, "mine");
  EXPECT_TRUE(s.IsEmpty());
  ZnxFree(block);
}

TEST(ZnxSnprintf, CutsToTheBufferAndCountsWhatItWrote) {
  char buf[8];
  // The return value counts the bytes actually written, not the full formatted length:
  // "0123456789" into 8 bytes writes 7. A size of 1 gives the empty text, and a null buffer with
  // size 0 writes nothing and returns 0.
  EXPECT_EQ(ZnxSnprintf(buf, sizeof buf, "%d-%s", 12, "ab"), 5);
  EXPECT_STREQ(buf, "12-ab");
  EXPECT_EQ(ZnxSnprintf(buf, sizeof buf, "%s", "0123456789"), 7);
  EXPECT_STREQ(buf, "0123456");
  EXPECT_EQ(ZnxSnprintf(buf, 1, "%s", "abc"), 0);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(ZnxSnprintf(nullptr, 0, "%s", "abc"), 0);
}

}  // namespace
