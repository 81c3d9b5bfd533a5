#include "uikit/kernel/as_string.h"

#include "uikit/kernel/log.h"
#include "uikit/kernel/recording_log.h"
#include "uikit/kernel/test_support.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>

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
