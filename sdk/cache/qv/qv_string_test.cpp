/*
 * Exercises the byte string qvString and the wide string qvWString side by side: searches,
 * comparison, edits that must leave the text alone when out of range, trimming and case, text
 * holding NULs, the wide string's multibyte form, formatting and heap objects. AllocationLog
 * replaces the SDK allocator's malloc handler with one that records every requested size, so the
 * format test can check each buffer the doubling loop asks for. Each log lives in its own block,
 * so its destructor restores the earlier handler before the test goes on.
 */
#include "sdk/cache/qv/qv_string.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "sdk/cache/qv/qv_text_utils.h"
#include "sdk/cache/qv/qv_test_text.h"
#include "sdk/cache/qv/qv_wstring.h"
#include "sdk/foundation/znx_alloc.h"

namespace {

// The sizes of the SDK allocator's blocks while the object lives.
class AllocationLog {
 public:
  // sLog is set before the handler is installed, so the first allocation routed to Record already
  // has a vector to land in. mPrevious keeps the handler to put back.
  AllocationLog() : mPrevious(ZnxGetMallocHandler()) {
    sLog = &mSizes;
    ZnxSetMallocHandler(&Record);
  }
  // The handler is put back before sLog is cleared, so Record is already out of the path when its
  // vector goes away.
  ~AllocationLog() {
    ZnxSetMallocHandler(mPrevious);
    sLog = nullptr;
  }
  const std::vector<size_t>& Sizes() const { return mSizes; }

 private:
  // Allocates through the default handler rather than mPrevious, so whatever handler was installed
  // before the log is bypassed while the log lives.
  static void* Record(size_t size) {
    if (sLog) sLog->push_back(size);
    return ZnxGetDefaultMallocHandler()(size);
  }
  // A plain function pointer carries no object, so Record reaches the live log's vector only
  // through this static. A second log made while one is alive would take it over and, when
  // destroyed, set it to null.
  static inline std::vector<size_t>* sLog = nullptr;
  ZnxMallocProc mPrevious;
  std::vector<size_t> mSizes;
};

}  // namespace

// An empty string is both empty and null, and every search of either width returns npos. npos is
// 0xFFFFFFFF and maxLength is one less, so no valid index equals npos.
TEST(QvString, EmptyStringsFindNothing) {
  qvString narrow;
  qvWString wide;
  EXPECT_TRUE(narrow.isEmpty());
  EXPECT_TRUE(narrow.isNull());
  EXPECT_TRUE(wide.isNull());
  EXPECT_EQ(narrow.firstIndex(), 0u);
  EXPECT_EQ(narrow.lastIndex(), 0u);
  EXPECT_EQ(wide.lastIndex(), 0u);
  EXPECT_EQ(narrow.find('a'), qvString::npos);
  EXPECT_EQ(narrow.rfind("a"), qvString::npos);
  EXPECT_EQ(narrow.findIf(qvIsSpace), qvString::npos);
  EXPECT_EQ(narrow.rfindIf(qvIsSpace), qvString::npos);
  EXPECT_EQ(wide.find(u'a'), qvWString::npos);
  EXPECT_EQ(wide.rfind(u"a"), qvWString::npos);
  EXPECT_EQ(wide.findIf(qvIsSpace), qvWString::npos);
  EXPECT_EQ(wide.rfindIf(qvIsSpace), qvWString::npos);
  EXPECT_EQ(narrow.maxLength(), 4294967294u);
  EXPECT_EQ(wide.maxLength(), 4294967294u);
  EXPECT_EQ(qvString::npos, 4294967295u);
  EXPECT_EQ(qvWString::npos, 4294967295u);
}

// find("c", 3) fails because a start at the length leaves nothing to search. rfind("cb", 100) on
// "abcb" clamps the start to 2, the last position where a two-unit pattern can begin, and matches
// there. An empty pattern never matches.
TEST(QvString, SearchesInBothClasses) {
  const qvString abc("abc");
  const qvString abcb("abcb");
  EXPECT_EQ(abc.find(""), qvString::npos);
  EXPECT_EQ(abc.find("c", 3), qvString::npos);
  EXPECT_EQ(abc.find("c", 2), 2u);
  EXPECT_EQ(abc.find("bcd"), qvString::npos);
  EXPECT_EQ(abcb.rfind("b"), 3u);
  EXPECT_EQ(abcb.rfind("b", 2), 1u);
  EXPECT_EQ(abcb.rfind('b', 0), qvString::npos);
  EXPECT_EQ(abcb.rfind("cb", 100), 2u);
  EXPECT_EQ(abcb.rfind(""), qvString::npos);
  EXPECT_EQ(qvString("a b").findIf(qvIsSpace), 1u);
  EXPECT_EQ(qvString(" ab ").rfindIf(qvIsAlpha, qvString::npos), 2u);
  // rfindIf from 2 on " ab " tests positions 2, 1 and 0 in turn and stops at the leading space.
  EXPECT_EQ(qvString(" ab ").rfindIf(qvIsSpace, 2), 0u);
  EXPECT_TRUE(abc.isValidRange(2, 3));
  EXPECT_FALSE(abc.isValidRange(3, 1));
  EXPECT_FALSE(abc.isValidRange(0, 4));
  EXPECT_TRUE(abc.isValidRange(0, qvString::npos));
  EXPECT_FALSE(abc.isValidIndex(3));
  EXPECT_TRUE(abc.isValidIndex(2));

  const qvWString wabcb(u"abcb");
  EXPECT_EQ(wabcb.find(u""), qvWString::npos);
  EXPECT_EQ(wabcb.find(u"c", 3), qvWString::npos);
  EXPECT_EQ(wabcb.rfind(u"b"), 3u);
  EXPECT_EQ(wabcb.rfind(u"b", 2), 1u);
  EXPECT_EQ(wabcb.find(qvWString(u"cb")), 2u);
  // U+3000, the ideographic space, is a space in the wide class.
  EXPECT_EQ(qvWString(u"x\u3000y").findIf(qvIsSpace), 1u);
}

TEST(QvString, ComparesUnsignedThenShorterFirst) {
  EXPECT_LT(qvString("ab").compare(qvString("abc")), 0);
  EXPECT_GT(qvString("\xE9").compare(qvString("z")), 0);  // bytes compare unsigned
  EXPECT_EQ(qvString("abc").compare("abc"), 0);
  EXPECT_EQ(qvString("ABC").compareNoCase(qvString("abc")), 0);
  EXPECT_LT(qvString("abc").collate(qvString("abd")), 0);
  EXPECT_EQ(qvString("ABC").collateNoCase(qvString("abc")), 0);
  EXPECT_TRUE(qvString("a") < qvString("b"));
  EXPECT_TRUE(qvString("a") == "a");
  // U+10000 is stored as the pair 0xD800 0xDC00, and 0xFFFF is above 0xD800, so comparing units
  // puts U+FFFF after it.
  EXPECT_GT(qvWString(u"\uffff").compare(qvWString(u"\U00010000")), 0);  // units, unsigned
  // Collation is by code point: an astral character sorts after U+FFFF.
  EXPECT_LT(qvWString(u"\uffff").collate(qvWString(u"\U00010000")), 0);
  // 0x0410 and 0x0430 are the upper and lower forms of one Cyrillic letter, so a caseless
  // comparison finds them equal.
  EXPECT_EQ(qvWString(u"\u0410b").compareNoCase(qvWString(u"\u0430B")), 0);
  EXPECT_TRUE(qvWString(u"b") >= qvWString(u"a"));
}

// Positions 4 and 5 lie past the end of "abc", and erase at 3 needs a character at 3. All three
// edits fail, and the chain goes on with the text untouched.
TEST(QvString, EditsPastTheEndChangeNothing) {
  qvString s("abc");
  s.insert(4, "x").replace(5, 1, "y").erase(3, 1);
  EXPECT_STREQ(s.text(), "abc");
  EXPECT_TRUE(s.substring(4).isEmpty());
  // Inserting at the length is allowed: "abcd", then "XYcd", then erasing position 1 leaves "Xcd".
  s.insert(3, 'd').replace(0, 2, "XY").erase(1, 1);
  EXPECT_STREQ(s.text(), "Xcd");
  // npos as the count is clamped to the two characters after position 1, so "cd" becomes "-".
  s.replace(1, qvString::npos, "-").prepend('>').append('<');
  EXPECT_STREQ(s.text(), ">X-<");
  EXPECT_STREQ(s.substring(1, 2).text(), "X-");
  EXPECT_STREQ(s.substring(2).text(), "-<");

  qvWString w(u"abc");
  w.insert(4, u"x").replace(9, 1, u'y').erase(7);
  EXPECT_EQ(QvUtf8(w), "abc");
  // Inserting é at 1 gives "aébc", and erasing the first character leaves "ébc".
  w.insert(1, qvWString(u"\u00e9")).erase(0, 1);
  EXPECT_EQ(QvUtf8(w), "\xC3\xA9" "bc");
  qvWString empty;
  empty.erase(0, 1);
  EXPECT_TRUE(empty.isEmpty());
}

// The default trims remove whitespace, the tab included. The character forms remove only runs of
// that one character, so the inner spaces stay.
TEST(QvString, TrimsCasesAndSwaps) {
  qvString s("  xx text xx\t");
  s.trimLeft().trimRight();
  EXPECT_STREQ(s.text(), "xx text xx");
  s.trimLeft('x').trimRight('x');
  EXPECT_STREQ(s.text(), " text ");
  s.toUpper();
  EXPECT_STREQ(s.text(), " TEXT ");
  qvString other("other");
  s.swap(other);
  EXPECT_STREQ(s.text(), "other");
  EXPECT_STREQ(other.text(), " TEXT ");
  EXPECT_STREQ((qvString("a") + qvString("b")).text(), "ab");

  qvWString w(u"\u3000 W\u00c9 ");
  w.trimLeft().trimRight();
  w.toLower();
  EXPECT_EQ(QvUtf8(w), "w\xC3\xA9");
  EXPECT_EQ(QvUtf8(qvWString(u"a") + qvWString(u"b")), "ab");
}

// "aaa" becomes six units rather than growing without end, because the search resumes after each
// inserted "aa". An empty pattern changes nothing, and an empty replacement deletes every match.
TEST(QvString, ReplaceAllNeverSearchesReplacedText) {
  qvWString s(u"aaa");
  s.replaceAll(qvWString(u"a"), qvWString(u"aa"));
  EXPECT_EQ(QvUtf8(s), "aaaaaa");
  qvWString path(u"a/b/c");
  path.replaceAll(qvWString(u"/"), qvWString(u"\\"));
  EXPECT_EQ(QvUtf8(path), "a\\b\\c");
  qvWString none(u"abc");
  none.replaceAll(qvWString(), qvWString(u"x"));
  EXPECT_EQ(QvUtf8(none), "abc");
  qvWString gone(u"xyxy");
  gone.replaceAll(qvWString(u"xy"), qvWString());
  EXPECT_EQ(QvUtf8(gone), "");
}

// Copying a narrow string keeps all three bytes, the NUL included. The wide copy constructor is
// expected to stop at the NUL and keep one unit.
TEST(QvString, CopiesOfTextWithNuls) {
  const char bytes[] = {'a', '\0', 'b'};
  qvString narrow(bytes, 3);
  qvString narrowCopy(narrow);
  EXPECT_EQ(narrowCopy.length(), 3u);
  EXPECT_EQ(narrowCopy.charAt(2), static_cast<uint32_t>('b'));
  EXPECT_EQ(qvString('\0').length(), 1u);

  const char16_t units[] = {u'a', u'\0', u'b'};
  qvWString wide(units, 3);
  EXPECT_EQ(wide.length(), 3u);
  EXPECT_EQ(qvWString(wide).length(), 1u);
  // The UTF-8 size is one byte more than the three units, and the locale size is one more than the
  // single unit before the NUL.
  EXPECT_EQ(wide.multiByteSize(qvTextModeUtf8), 4u);   // every unit
  EXPECT_EQ(wide.multiByteSize(qvTextModeLocale), 2u);  // up to the NUL
  EXPECT_EQ(wide.substring(0).length(), 1u);
}

TEST(QvString, MultiByteFormFollowsEveryChange) {
  qvWString s("\xEF\xBB\xBF" "caf\xC3\xA9", qvTextModeUtf8);
  EXPECT_EQ(s.length(), 4u);  // the mark is not part of the text
  EXPECT_EQ(QvUtf8(s), "caf\xC3\xA9");
  // 10 is five two-byte units, and 6 is the five UTF-8 bytes of "café" plus one, so both sizes
  // count a terminator.
  EXPECT_EQ(s.byteSize(), 10u);
  EXPECT_EQ(s.utf8Size(), 6u);
  s.append(u'!');
  EXPECT_EQ(QvUtf8(s), "caf\xC3\xA9!");
  EXPECT_STREQ(s.localeText(), "caf\xC3\xA9!");
  EXPECT_EQ(s.format(u"%d", 7), 1u);
  EXPECT_EQ(QvUtf8(s), "7");
  qvWString t(u"t");
  EXPECT_EQ(QvUtf8(t), "t");
  swap(s, t);
  EXPECT_EQ(QvUtf8(s), "t");
  EXPECT_EQ(QvUtf8(t), "7");

  char* copy = t.duplicateMultiByte(qvTextModeUtf8);
  EXPECT_STREQ(copy, "7");
  ZnxFree(copy);
  char16_t* wide = t.duplicate();
  EXPECT_EQ(std::u16string(wide), u"7");
  ZnxFree(wide);
  EXPECT_STREQ(qvWString(u"\u00e9").toUtf8String().text(), "\xC3\xA9");
  // The locale form is UTF-8, so the bytes C3 A9 read back as the single unit 0xE9.
  EXPECT_EQ(qvWString(qvString("\xC3\xA9"), qvTextModeLocale).charAt(0), 0xE9u);
  EXPECT_EQ(QvUtf8(qvWString(3, 'z', qvTextModeUtf8)), "zzz");
  EXPECT_EQ(QvUtf8(qvWString(2, u'\u00e9')), "\xC3\xA9\xC3\xA9");
  EXPECT_TRUE(qvWString(u"abc").isAscii());
  EXPECT_FALSE(qvWString(u"ab\u00e9").isAscii());
  qvWString assigned(u"old");
  assigned.assignMultiByte(nullptr, qvTextModeUtf8);
  EXPECT_TRUE(assigned.isEmpty());
  assigned.assign(qvString("new"), qvTextModeLocale);
  EXPECT_EQ(QvUtf8(assigned), "new");
}

// With the default size, a 256-byte buffer is enough for 253 characters but not for 254, which
// needs a second buffer of 512. The loop hands the printer one less than the buffer, 255, and the
// bounded printf also wants room for one more character, so its result must stay below 254.
TEST(QvString, FormatBuffersDoubleAndFailuresKeepTheText) {
  qvString s("kept");
  EXPECT_EQ(s.format("%d", 42), 2u);
  EXPECT_STREQ(s.text(), "42");
  // An empty result counts as a failure: it returns npos and keeps the previous text.
  EXPECT_EQ(s.format("%s", ""), qvString::npos);
  EXPECT_STREQ(s.text(), "42");
  {
    AllocationLog log;
    EXPECT_EQ(s.format("%s", std::string(253, 'x').c_str()), 253u);
    EXPECT_EQ(log.Sizes(), std::vector<size_t>({256}));
  }
  {
    AllocationLog log;
    EXPECT_EQ(s.format("%s", std::string(254, 'y').c_str()), 254u);
    EXPECT_EQ(log.Sizes(), std::vector<size_t>({256, 512}));
  }
  // An initial size of 8 gives the printer 7, and 5 characters stay below 6, so one buffer is
  // enough.
  EXPECT_EQ(s.format(8u, "%s", "abcde"), 5u);
  EXPECT_EQ(s.format(qvString("<%s>"), "q"), 3u);
  EXPECT_STREQ(s.text(), "<q>");

  qvWString w(u"kept");
  EXPECT_EQ(w.format("%s", ""), qvWString::npos);
  EXPECT_EQ(QvUtf8(w), "kept");
  EXPECT_EQ(w.format(u"%n", nullptr), qvWString::npos);  // refused at once, not doubled to the limit
  {
    AllocationLog log;
    EXPECT_EQ(w.format(u"%S", std::u16string(254, u'w').c_str()), 254u);
    EXPECT_EQ(log.Sizes(), std::vector<size_t>({512, 1024}));  // 256 and 512 units of two bytes
  }
  EXPECT_EQ(w.format("%s=%S", "n\xC3\xA9", u"w"), 4u);
  EXPECT_EQ(QvUtf8(w), "n\xC3\xA9=w");
  EXPECT_EQ(w.format(qvWString(u"[%S]"), u"x"), 3u);
  EXPECT_EQ(QvUtf8(w), "[x]");
}

// reserve reports the capacity it ends with, and a request below the length is ignored, so that
// call returns the current capacity. Strings from create go back through destroy, which also
// accepts null, and duplicate's copy goes back through ZnxFree.
TEST(QvString, CapacityAndHeapObjects) {
  qvString s("abc");
  EXPECT_GE(s.reserve(100), 100u);
  EXPECT_GE(s.capacity(), 100u);
  EXPECT_EQ(s.reserve(1), s.capacity());  // below the length: nothing happens
  qvString* made = qvString::create("heap");
  EXPECT_STREQ(made->text(), "heap");
  char* copy = made->duplicate();
  EXPECT_STREQ(copy, "heap");
  ZnxFree(copy);
  qvStringBase::destroy(made);
  qvStringBase::destroy(nullptr);
  qvString appended("a");
  appended += "b";
  appended += qvString("c");
  appended.append(qvString(2u, 'd'));
  EXPECT_STREQ(appended.text(), "abcdd");
  EXPECT_TRUE(appended.isAscii());
  *appended.charPtrAt(0) = 'A';
  EXPECT_EQ(appended.charAt(0), static_cast<uint32_t>('A'));
}
