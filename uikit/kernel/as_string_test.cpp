#include "uikit/kernel/as_string.h"

#include "uikit/kernel/log.h"
#include "uikit/kernel/recording_log.h"
#include "uikit/kernel/test_support.h"
#include "uikit/kernel/utf8.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>
#include <vector>

namespace Calyxa {
namespace {

class ASStringTest : public Testing::KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    manager = new ASStringManager(GlobalHeap);
  }
  void TearDown() override {
    if (manager) manager->Release();
    KitTest::TearDown();
  }
  ASString Make(const char* text) { return ASString(manager->CreateString(text)); }

  ASStringManager* manager = nullptr;
};

TEST_F(ASStringTest, EqualTextsShareOneNode) {
  const ASString a = Make("hello");
  const ASString b(manager->CreateString("hello world", 5));
  EXPECT_EQ(a.GetNode(), b.GetNode());
  EXPECT_EQ(a.GetNode()->refCount, 2u);
  EXPECT_EQ(manager->CreateString(""), manager->GetEmptyNode());
  EXPECT_EQ(manager->CreateString(nullptr, 3), manager->GetEmptyNode());
  EXPECT_NE(manager->GetNullNode(), manager->GetEmptyNode());
  EXPECT_STREQ(manager->GetNullNode()->text, "");
  const ASString c = a.ConcatText(" world", 6);
  EXPECT_EQ(c.GetNode(), manager->CreateString("hello world"));
  EXPECT_EQ(ASString(manager->CreateConcat("hel", 3, "lo", 2)).GetNode(), a.GetNode());
  EXPECT_EQ(ASString(manager->CreateStringFromWide(u"h\u00e9")).GetNode(), manager->CreateString("h\xC3\xA9"));
}

TEST_F(ASStringTest, PoolAndHeapTextsGoBackOnRelease) {
  const size_t nodesBefore = manager->GetNodeCount();
  {
    ASString pooled = Make("fifteen bytes!!");  // 15: a pool block
    ASString heaped = Make("sixteen bytes!!!");  // 16: a heap block
    EXPECT_EQ(pooled.GetSize(), 15u);
    EXPECT_EQ(manager->GetNodeCount(), nodesBefore + 2);
  }
  EXPECT_EQ(manager->GetNodeCount(), nodesBefore);
  // Created again after going to zero: the set finds the new node.
  ASString again = Make("sixteen bytes!!!");
  EXPECT_EQ(again.GetNode(), manager->CreateString("sixteen bytes!!!"));
}

TEST_F(ASStringTest, LowerCaseTwins) {
  ASString lower = Make("abc");
  const uint32_t count = lower.GetNode()->refCount;
  EXPECT_EQ(lower.ToLower().GetNode(), lower.GetNode());
  EXPECT_EQ(lower.GetNode()->refCount, count);  // no reference to itself
  ASString mixed = Make("AbC");
  const ASString twin = mixed.ToLower();
  EXPECT_EQ(twin.GetNode(), lower.GetNode());
  EXPECT_EQ(mixed.GetNode()->lowerCase, lower.GetNode());
  EXPECT_EQ(Make("AbC").ToUpper().GetNode(), manager->CreateString("ABC"));
  // Releasing the mixed string drops its reference on the twin.
  const uint32_t twinCount = lower.GetNode()->refCount;
  mixed.SetEmpty();
  EXPECT_EQ(lower.GetNode()->refCount, twinCount - 1);
}

TEST_F(ASStringTest, CharacterAccessAndSubstrings) {
  ASString s = Make("a\xC3\xA9\xE2\x82\xAC" "b");  // a é € b
  EXPECT_EQ(s.GetLength(), 4u);
  EXPECT_FALSE(s.GetNode()->IsSingleByte());
  const uint32_t expected[] = {'a', 0xE9, 0x20AC, 'b'};
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(s.GetCharAt(i), expected[i]);
    EXPECT_EQ(s.GetNode()->cursorIndex, int32_t(i));  // the cursor stays on the character read
  }
  EXPECT_EQ(s.GetCharAt(1), 0xE9u);  // backwards restarts from the start
  size_t after = 0;
  EXPECT_EQ(s.GetCharAndPositionAfter(2, &after), 0x20ACu);
  EXPECT_EQ(after, 6u);
  EXPECT_EQ(s.Substring(1, 3).GetNode(), manager->CreateString("\xC3\xA9\xE2\x82\xAC"));
  EXPECT_EQ(s.Substring(2, 2).GetNode(), manager->GetEmptyNode());
  ASString ascii = Make("xyz");
  EXPECT_EQ(ascii.GetLength(), 3u);
  EXPECT_TRUE(ascii.GetNode()->IsSingleByte());
  const char* cursor = ascii.ToCStr();
  EXPECT_EQ(ascii.GetNextChar(&cursor), uint32_t('x'));
  ascii.AppendChar('!');
  EXPECT_STREQ(ascii.ToCStr(), "xyz!");
  EXPECT_TRUE(ascii.GetNode()->IsSingleByte());
  ascii.AppendChar(0x20AC);
  EXPECT_EQ(ascii.GetLength(), 5u);
}

TEST_F(ASStringTest, TrimOrderingAndCollation) {
  ASString s = Make("  pad \t");
  EXPECT_EQ(s.TrimWhitespace().GetNode(), manager->CreateString("pad"));
  ASString t = Make("pad");
  EXPECT_EQ(t.TrimWhitespace().GetNode(), t.GetNode());
  EXPECT_TRUE(Make("ab") < Make("abc"));
  EXPECT_FALSE(Make("abc") < Make("ab"));
  EXPECT_FALSE(t < t);
  EXPECT_TRUE(Make("B") < Make("a"));
  std::setlocale(LC_COLLATE, "C");
  EXPECT_LT(Make("a").LocaleCompare("b", -1, true), 0);
  EXPECT_EQ(Make("ABC").LocaleCompare("abc", 3, false), 0);
  EXPECT_NE(Make("ABC").LocaleCompare("abc", 3, true), 0);
  const std::string longText(300, 'q');
  EXPECT_EQ(Make(longText.c_str()).LocaleCompare(longText.c_str(), -1, true), 0);
}

TEST_F(ASStringTest, BuiltinsAndConstTexts) {
  static const char* const kNames[] = {"length", "toString", "Object"};
  ASStringNode* slots[3] = {};
  manager->InitBuiltins(slots, kNames, 3);
  EXPECT_EQ(slots[1]->text, kNames[1]);  // not copied
  EXPECT_TRUE(slots[1]->hashFlags & ASStringNode::Flag_Permanent);
  EXPECT_EQ(slots[1]->lowerCase, manager->CreateString("tostring"));
  EXPECT_EQ(slots[0], manager->CreateString("length"));
  ASStringManager::ReleaseBuiltins(slots, 3);
  EXPECT_EQ(slots[0], nullptr);
}

// A constant text is measured once per process when it is one of the program's own constants,
// and the node it gives is the one its text's copy finds, in this manager and in the next one;
// texts elsewhere (the heap) are measured each time and intern the same way.
TEST_F(ASStringTest, ConstTextsInternAlikeWhereverTheyLie) {
  static const char kLiteral[] = "nativeMethodName";
  const std::string onHeap = "heapConstantText";
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    ASStringManager* other = new ASStringManager(GlobalHeap);
    for (ASStringManager* m : {manager, other}) {
      for (const char* text : {kLiteral, onHeap.c_str()}) {
        const ASString constant(m->CreateConstString(text));
        EXPECT_EQ(constant.ToCStr(), text) << "not copied";
        EXPECT_EQ(constant.GetSize(), std::strlen(text));
        EXPECT_EQ(constant.GetNode(), m->CreateString(std::string(text).c_str()));
        EXPECT_EQ(ASString(m->CreateConstString(text, std::strlen(text))).GetNode(), constant.GetNode());
      }
      EXPECT_EQ(m->CreateConstString(""), m->GetEmptyNode());
      EXPECT_EQ(m->CreateConstString(nullptr), m->GetEmptyNode());
    }
    other->Release();
  }
}

// Appending extends a growing buffer in place; every node it makes must still be the one node of
// its text, carry that text's hash and length, and leave the shorter nodes' texts as they were.
TEST_F(ASStringTest, AppendsInternHashAndCountLikeFreshTexts) {
  const size_t nodesBefore = manager->GetNodeCount();
  {
    ASString s = Make("");
    std::string expected;
    std::vector<ASString> kept;  // every fifth step stays alive, an older node of the buffer
    for (int i = 0; i < 300; ++i) {
      const std::string piece = "item" + std::to_string(i % 10) + ";";
      s.AppendText(piece.c_str(), piece.size());
      expected += piece;
      if (i % 5 == 0) kept.push_back(s);
      ASSERT_EQ(s.GetNode(), manager->CreateString(expected.c_str())) << i;
      ASSERT_EQ(s.GetSize(), expected.size());
      ASSERT_EQ(s.GetLength(), expected.size());
      ASSERT_EQ(s.GetHash(), uint32_t(String::BernsteinHashNoCase(expected.data(), expected.size())) & 0xFFFFFF);
    }
    EXPECT_TRUE(s.GetNode()->IsSingleByte());
    EXPECT_STREQ(s.ToCStr(), expected.c_str());
    // The older nodes read back whole and terminated, once their terminators were overwritten.
    for (size_t k = 0; k < kept.size(); ++k) {
      const size_t size = kept[k].GetSize();
      EXPECT_EQ(std::strlen(kept[k].ToCStr()), size);
      EXPECT_EQ(std::string(kept[k].ToCStr()), expected.substr(0, size));
      EXPECT_EQ(kept[k].GetNode(), manager->CreateString(expected.substr(0, size).c_str()));
    }
    for (uint32_t i = 0; i < s.GetLength(); ++i) ASSERT_EQ(s.GetCharAt(i), uint32_t(uint8_t(expected[i]))) << i;
  }
  EXPECT_EQ(manager->GetNodeCount(), nodesBefore);
}

// The cases where the buffer is shared or the text exists already.
TEST_F(ASStringTest, AppendsToSharedAndInternedTexts) {
  ASString base = Make("a text longer than a pool block");
  base.AppendText("!", 1);  // now in a buffer, its newest node
  const ASString left = base;
  // Two results from one left side: the second finds the buffer extended by the first.
  const ASString x = left.ConcatText("-x", 2);
  const ASString y = left.ConcatText("-y", 2);
  EXPECT_STREQ(x.ToCStr(), "a text longer than a pool block!-x");
  EXPECT_STREQ(y.ToCStr(), "a text longer than a pool block!-y");
  EXPECT_STREQ(left.ToCStr(), "a text longer than a pool block!");
  EXPECT_EQ(x.GetNode(), manager->CreateString("a text longer than a pool block!-x"));
  EXPECT_EQ(y.GetNode(), manager->CreateString("a text longer than a pool block!-y"));
  // A result that exists already is that node, and the left side keeps its terminator.
  ASString grown = Make("another text, long enough");
  grown.AppendText("-y", 2);
  const ASString before = grown;
  const ASString existing = Make("another text, long enough-y-z");
  grown.AppendText("-z", 2);
  EXPECT_EQ(grown.GetNode(), existing.GetNode());
  EXPECT_STREQ(before.GetBytes(), "another text, long enough-y");
  // A text whose pointer was handed out is never extended in place.
  ASString handed = Make("handed out to a caller,");
  handed.AppendText(" then grown", 11);
  const ASString held = handed;
  const char* pointer = held.ToCStr();
  handed.AppendText("!", 1);
  EXPECT_STREQ(pointer, "handed out to a caller, then grown");
  EXPECT_STREQ(handed.ToCStr(), "handed out to a caller, then grown!");
  // The left side may be appended to itself.
  ASString twice = Make("");
  twice.AppendText("sixteen bytes!!!", 16);
  twice.Append(twice);
  EXPECT_EQ(twice.GetNode(), manager->CreateString("sixteen bytes!!!sixteen bytes!!!"));
  twice.Append(twice);
  EXPECT_EQ(twice.GetSize(), 64u);
  EXPECT_STREQ(twice.ToCStr(), "sixteen bytes!!!sixteen bytes!!!sixteen bytes!!!sixteen bytes!!!");
  // Appending to an interned constant never writes the caller's text.
  static const char kConstant[] = "a constant text of the program";
  const ASString constant(manager->CreateConstString(kConstant));
  const ASString appended = constant.ConcatText(" and more", 9);
  EXPECT_STREQ(kConstant, "a constant text of the program");
  EXPECT_STREQ(appended.ToCStr(), "a constant text of the program and more");
  EXPECT_EQ(ASString(appended.GetNode()->ResolveLowerCase()).GetNode(),
            manager->CreateString("a constant text of the program and more"));
  EXPECT_EQ(appended.ToUpper().GetNode(), manager->CreateString("A CONSTANT TEXT OF THE PROGRAM AND MORE"));
}

// Characters beyond one byte, up to four-byte ones above U+FFFF, through appends: the length
// counts code points, index reads decode them, pieces that split a sequence count it once.
TEST_F(ASStringTest, AppendsOfCharactersAboveOneByte) {
  ASString s = Make("");
  s.AppendText("sixteen ascii ab", 16);
  s.AppendText("\xF0\x9F\x98\x80", 4);  // U+1F600
  s.AppendText("z\xC3\xA9", 3);          // z é
  s.AppendChar(0x10348);                   // four bytes again
  EXPECT_EQ(s.GetLength(), 20u);
  EXPECT_FALSE(s.GetNode()->IsSingleByte());
  const uint32_t tail[] = {0x1F600, 'z', 0xE9, 0x10348};
  for (uint32_t i = 0; i < 20; ++i) {
    const uint32_t want = i < 16 ? uint32_t(uint8_t("sixteen ascii ab"[i])) : tail[i - 16];
    ASSERT_EQ(s.GetCharAt(i), want) << i;
  }
  // An older node with a cursor in it, read after the buffer grew past it.
  const ASString older = s;
  EXPECT_EQ(older.GetCharAt(18), 0xE9u);
  s.AppendText("++", 2);
  EXPECT_STREQ(older.ToCStr(), "sixteen ascii ab\xF0\x9F\x98\x80z\xC3\xA9\xF0\x90\x8D\x88");
  EXPECT_EQ(older.GetCharAt(19), 0x10348u);
  EXPECT_EQ(older.GetCharAt(16), 0x1F600u);
  EXPECT_EQ(s.GetCharAt(21), uint32_t('+'));
  EXPECT_EQ(s.GetLength(), 22u);
  // A sequence split over two appends: one character, not a cut one and stray bytes.
  ASString split = Make("");
  split.AppendText("sixteen ascii ab\xF0", 17);
  EXPECT_EQ(split.GetLength(), 17u);
  split.AppendText("\x9F\x98\x80", 3);
  EXPECT_EQ(split.GetLength(), 17u);
  EXPECT_EQ(split.GetCharAt(16), 0x1F600u);
  EXPECT_EQ(split.GetNode(), manager->CreateString("sixteen ascii ab\xF0\x9F\x98\x80"));
  EXPECT_EQ(split.Substring(15, 17).GetNode(), manager->CreateString("b\xF0\x9F\x98\x80"));
}

// Reads from the end towards the start step the cursor back; on texts that are not clean UTF-8
// each read must still give what decoding from the start gives (the kernel's own decoder).
TEST_F(ASStringTest, ReadsBackwardsAgreeWithDecodingFromTheStart) {
  const std::string texts[] = {
      "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z",  // one to four bytes
      "A\x80\x80\xC3\xA9",                      // stray continuation bytes
      "\x80\xBF" "ab\xE2\x82" "c",                   // a leading continuation, a cut sequence
      "\xE0\x80\x80\x80\xF0\x9F\x98",               // a sequence with one byte too many, one cut at the end
      "x\xFC\x80\x80\x80\x80\x80y\xFF",              // six bytes, a byte that starts nothing
  };
  for (const std::string& t : texts) {
    SCOPED_TRACE(t);
    const ASString s(manager->CreateString(t.data(), t.size()));
    const uint32_t length = s.GetLength();
    EXPECT_EQ(length, uint32_t(UTF8::GetLength(t.data(), ptrdiff_t(t.size()))));
    for (uint32_t i = length + 1; i-- > 0;) {
      ASSERT_EQ(s.GetCharAt(i), UTF8::GetCharAt(ptrdiff_t(i), t.data(), ptrdiff_t(t.size()))) << i;
    }
    // Forwards again, then a jump back to the middle.
    for (uint32_t i = 0; i < length; ++i) ASSERT_EQ(s.GetCharAt(i), UTF8::GetCharAt(ptrdiff_t(i), t.data(), ptrdiff_t(t.size())));
    EXPECT_EQ(s.GetCharAt(length / 2), UTF8::GetCharAt(ptrdiff_t(length / 2), t.data(), ptrdiff_t(t.size())));
  }
}

TEST_F(ASStringTest, LeakReportListsTheFirstSixteenTexts) {
  Testing::RecordingLog* log = new Testing::RecordingLog;
  LogState* state = new LogState(log);
  manager->SetLogState(state);
  manager->SetMovieName(String("movie.swf"));
  std::string listed;
  for (int i = 0; i < 20; ++i) {
    const std::string text = "s" + std::to_string(i);
    // A reference nobody drops: the node is still held when the movie ends.
    manager->CreateString(text.c_str())->AddRef();
    if (i < 16) listed += (i ? ", '" : "'") + text + "'";
  }
  manager->Release();
  manager = nullptr;
  ASSERT_EQ(log->messages.size(), 2u);
  EXPECT_EQ(log->messages[0].text, "ActionScript Memory leaks in movie 'movie.swf', including 20 string nodes");
  EXPECT_EQ(log->messages[0].id, LogMessageId::ScriptError);
  EXPECT_EQ(log->messages[1].text, "Leaked string content: " + listed + "\n");
  state->Release();
  log->Release();
}

}  // namespace
}  // namespace Calyxa
