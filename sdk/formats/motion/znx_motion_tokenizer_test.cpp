// The motion text tokenizer: content lines, keywords, words, numbers, reports and printing.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "sdk/foundation/znx_test_folder.h"
#include "sdk/formats/motion/znx_motion_tokenizer.h"

namespace {

// Checks the tokenizer against small files written into a test folder: which lines count as
// content, how long lines grow the buffer and where the cap stops the read, keyword tables, words
// and numbers with their infinity words, report texts and printed output. Each test gets a fresh
// tokenizer from the fixture's Open, which replaces the previous one, so one test can open several
// texts in turn.
constexpr double kInf = std::numeric_limits<double>::infinity();

class TokenizerTest : public ::testing::Test {
 protected:
  // A tokenizer with the Acclaim conventions opened on the text.
  ZnxMotionTokenizer& Open(const std::string& text, bool caseSensitive = false, const char* comments = "#") {
    // The separator set holds the comma, both parentheses, \r and \n, so "(1, 2)" reads as two
    // bare numbers. The final true turns reports on so the report test can collect them.
    mTokenizer = std::make_unique<ZnxMotionTokenizer>("ASF", " \t, ()\r\n", comments, caseSensitive, true);
    // The text is first written into the fixture's folder. With "r" the first content line is
    // already current when Open returns.
    EXPECT_TRUE(mTokenizer->Open(mFolder.WriteFile("t.txt", text).c_str(), "r"));
    return *mTokenizer;
  }

  ZnxTestFolder mFolder;
  std::unique_ptr<ZnxMotionTokenizer> mTokenizer;
};

TEST_F(TokenizerTest, ContentLinesSkipBlanksAndComments) {
  ZnxMotionTokenizer& t = Open("\n   \n\t# a comment\n  , ( )\n  first # kept\r\nsecond\n   # also a comment\n");
  EXPECT_FALSE(t.IsAtEnd());
  EXPECT_STREQ(t.GetCursor(), "first # kept\r") << "a carriage return stays; the newline goes";
  EXPECT_EQ(t.GetLineNumber(), 5);
  ASSERT_TRUE(t.NextLine());
  EXPECT_STREQ(t.GetCursor(), "second");
  EXPECT_FALSE(t.NextLine());
  EXPECT_TRUE(t.IsAtEnd());
  // At the end the cursor shows an empty line rather than the last line read.
  EXPECT_STREQ(t.GetCursor(), "");
  EXPECT_FALSE(t.NextLine()) << "past the end it stays at the end";

  ZnxMotionTokenizer& empty = Open("# only\n\n   \n");
  EXPECT_TRUE(empty.IsAtEnd()) << "a file without content is at its end at once";
  EXPECT_FALSE(empty.NextLine());
}

TEST_F(TokenizerTest, LongLinesAreReadWholeUpToTheCap) {
  // 25000 characters outgrow the buffer twice. Half of 10240 is less than 10239, so it grows by
  // 10239 to 20479. Half of 20479 is still not more than 10239, so it grows by 10239 again to
  // 30718, which holds the line.
  const std::string line(25000, 'x');
  ZnxMotionTokenizer& t = Open(line + "\nnext\n");
  EXPECT_EQ(std::string(t.GetCursor()), line);
  EXPECT_EQ(t.GetBufferSize(), 10240 + 2 * 10239);
  ASSERT_TRUE(t.NextLine());
  EXPECT_STREQ(t.GetCursor(), "next");

  // A line beyond the cap ends the file there rather than growing without end.
  ZnxMotionTokenizer& capped = Open("first\n" + std::string(ZnxMotionTokenizer::kMaxLineLength + 10, 'y') + "\nlast\n");
  // The first line still reads, but the line past kMaxLineLength ends the input, so "last" is
  // never reached and the buffer never grows beyond the cap.
  EXPECT_STREQ(capped.GetCursor(), "first");
  EXPECT_FALSE(capped.NextLine());
  EXPECT_TRUE(capped.HitOverlongLine());
  EXPECT_LE(capped.GetBufferSize(), ZnxMotionTokenizer::kMaxLineLength);
}

TEST_F(TokenizerTest, KeywordsMatchByPrefixInTableOrderIgnoringCase) {
  // Matching goes by prefix in table order, so the longer keyword must come first; placed earlier,
  // ":" would also take the ":name" lines.
  ZnxMotionKeyword table[] = {{":name", 0}, {":", 0}, {"", 0}};
  ZnxMotionTokenizer& t = Open(":names of\n:NAME\n:other\nplain\n");
  EXPECT_EQ(t.PeekKeyword(table), 0);
  EXPECT_EQ(table[0].count, 0) << "a peek counts nothing";
  // ":names" matches ":name" by prefix alone; no word boundary is checked.
  EXPECT_EQ(t.MatchKeyword(table), 0);
  EXPECT_STREQ(t.GetCursor(), "s of") << "the cursor stands at the letter after the keyword";
  EXPECT_EQ(table[0].count, 1);
  t.NextLine();
  EXPECT_EQ(t.MatchKeyword(table), 0);
  t.NextLine();
  // ":other" fails ":name" and falls to ":", whose count goes to table[1]; by now table[0].count
  // is 2.
  EXPECT_EQ(t.MatchKeyword(table), 1);
  EXPECT_STREQ(t.GetCursor(), "other");
  t.NextLine();
  EXPECT_EQ(t.MatchKeyword(table), -1);
  EXPECT_STREQ(t.GetCursor(), "plain") << "no match leaves the cursor";
  // Before the reset the counts are 2 and 1.
  ZnxMotionTokenizer::ResetKeywordCounts(table);
  EXPECT_EQ(table[0].count + table[1].count, 0);
}

TEST_F(TokenizerTest, InfinityWordsEndTheLine) {
  const struct {
    std::string line;
    bool caseSensitive;
    std::vector<double> values;
  } cases[] = {
      {"1.5 inf", false, {1.5, kInf}},
      {"-INF", false, {-kInf}},
      {"2 -inf", true, {2.0, -kInf}},
      // Not the word at the end of the line: the number conversion reads it.
      {"inf 3", false, {kInf, 3.0}},
      {"-INF", true, {-kInf}},
  };
  // Every read scales by 2, so 1.5 comes back as 3.0 while an infinity stays as it is. "-INF" with
  // case sensitivity is not the exact word, yet the number conversion still reads it as minus
  // infinity.
  for (const auto& c : cases) {
    ZnxMotionTokenizer& t = Open(c.line + "\n", c.caseSensitive);
    for (double expected : c.values) {
      double value = 0;
      ASSERT_TRUE(t.ReadDouble(value, 2.0)) << c.line;
      EXPECT_EQ(value, std::isinf(expected) ? expected : expected * 2.0) << c.line << ": only numbers are scaled";
    }
    double more = 0;
    // Once the listed values are read the line is empty, and a further read fails.
    EXPECT_FALSE(t.ReadDouble(more, 1.0)) << c.line;
  }
}

TEST_F(TokenizerTest, WordsIntegersAndNumberGroups) {
  ZnxMotionTokenizer& t = Open("name a_very_long_word, (-inf 20.5) (INF inf) 1 2 3 12 99999999999 x\n");
  // Five bytes hold the four characters and the NUL that ReadWord(buffer, 4) writes.
  char buffer[5];
  ASSERT_TRUE(t.ReadWord(buffer, 4));
  EXPECT_STREQ(buffer, "name");
  ASSERT_TRUE(t.ReadWord(buffer, 4));
  EXPECT_STREQ(buffer, "a_ve") << "a word is cut at the limit";
  ZnxString rest;
  ASSERT_TRUE(t.ReadWord(rest));
  EXPECT_STREQ(rest.CStr(), "ry_long_word") << "and the rest stays for the next read";
  double pair[2];
  // Parentheses and the comma are separators, so each group reads as two plain values. In the
  // second group both words are infinities, uppercase and not at the line end.
  ASSERT_TRUE(t.ReadDoublePair(pair, 1.0));
  EXPECT_EQ(pair[0], -kInf);
  EXPECT_EQ(pair[1], 20.5);
  ASSERT_TRUE(t.ReadDoublePair(pair, 1.0));
  EXPECT_EQ(pair[0], kInf);
  EXPECT_EQ(pair[1], kInf);
  double three[3];
  // Each of 1, 2 and 3 is multiplied by 10, giving 30 for the third.
  ASSERT_TRUE(t.ReadDouble3(three, 10.0));
  EXPECT_EQ(three[2], 30.0);
  int32_t i = 0;
  ASSERT_TRUE(t.ReadInt(i));
  EXPECT_EQ(i, 12);
  // 99999999999 exceeds 2147483647, so the read fails and leaves the value untouched.
  EXPECT_FALSE(t.ReadInt(i)) << "beyond 32 bits";
  EXPECT_EQ(i, 12);
  // No three numbers can be read from "99999999999 x". The peek that follows still sees '9', so
  // neither failed read moved the cursor.
  EXPECT_FALSE(t.ReadDouble3(three, 1.0)) << "a missing number fails the group";
  char c = 0;
  ASSERT_TRUE(t.PeekChar(c));
  EXPECT_EQ(c, '9');
  // GetChar consumes the rest of the line one character at a time and fails at its end.
  while (t.GetChar(c)) {
  }
  EXPECT_FALSE(t.ReadWord(rest)) << "nothing is left on the line";
}

TEST_F(TokenizerTest, ReportsCarryNameAndLineOnlyWhenEnabledAndSet) {
  std::vector<std::string> reports;
  auto collect = [](void* context, const char* text) { static_cast<std::vector<std::string>*>(context)->push_back(text); };
  // Two empty lines make the first content line number 3 and the next one 4.
  ZnxMotionTokenizer& t = Open("\n\nfirst\nsecond\n");
  // No callback is set yet, so this warning reaches nobody and is not collected.
  t.ReportWarning("nobody listens\n");
  t.SetWarningCallback(collect, &reports);
  t.SetErrorCallback(collect, &reports);
  t.NextLine();
  t.ReportWarning("value %d\n", 7);
  t.Rewind();
  t.ReportError("again\n");
  // 2000 characters exceed the 1024-byte report buffer, so the text arrives as 1023 characters
  // plus its NUL.
  t.ReportError("%s", std::string(2000, 'z').c_str());
  ASSERT_EQ(reports.size(), 3u);
  EXPECT_EQ(reports[0], "ASF read warning (line 4): value 7\n");
  EXPECT_EQ(reports[1], "ASF read error (line 3): again\n") << "after a rewind, the first content line's number";
  EXPECT_EQ(reports[2].size(), 1023u) << "cut to the report buffer";

  // Reports are disabled at construction, so nothing is collected even with a callback set, and no
  // file is open.
  ZnxMotionTokenizer quiet("X", " ", "", false, false);
  quiet.SetWarningCallback(collect, &reports);
  quiet.ReportWarning("off\n");
  EXPECT_EQ(reports.size(), 3u);
}

TEST_F(TokenizerTest, PrintIndentsTwoBlanksALevelInTheCConventions) {
  const std::string path = mFolder.Sub("out.txt");
  {
    // The tokenizer lives inside a block, so it is gone before the file is read back.
    ZnxMotionTokenizer t("X", " ", "", false, false);
    ASSERT_TRUE(t.Open(path.c_str(), "w"));
    // Indent 2 gives four blanks, and %.2f writes 0.5 as "0.50" with a dot, following the "C"
    // conventions.
    t.Print(2, "%s %d %.2f\n", "word", -3, 0.5);
    t.Print(0, "end\n");
    EXPECT_TRUE(t.Close());
    EXPECT_FALSE(t.Close()) << "nothing left to close";
  }
  EXPECT_EQ(mFolder.ReadFile(path), "    word -3 0.50\nend\n");
  ZnxMotionTokenizer missing("X", " ", "", false, false);
  // The folder "none" does not exist, so the read open fails and the tokenizer stays at its end.
  EXPECT_FALSE(missing.Open(mFolder.Sub("none/there.txt").c_str(), "r"));
  EXPECT_TRUE(missing.IsAtEnd());
}

}  // namespace
