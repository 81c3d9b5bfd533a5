/*
 * Tests the DXF pair reader on small files written into a test folder: line ends, values that
 * count only with a line end, missing numbers and words, long lines that are cut, seeking back to
 * a pair, and positions past 4 GiB. Open writes the text to one file, reopens it and attaches the
 * reader, so each ReadAll starts a fresh read at position 0. ReadAll then collects pairs until
 * Next first returns false.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "sdk/foundation/znx_file.h"
#include "sdk/foundation/znx_test_folder.h"
#include "sdk/formats/dxf/znx_dxf_pair_reader.h"

namespace {

using Pairs = std::vector<std::pair<int32_t, std::string>>;

class DxfPairReaderTest : public ::testing::Test {
 protected:
  // Every pair the text holds, up to the first that does not count.
  Pairs ReadAll(const std::string& text) {
    Open(text);
    Pairs pairs;
    while (mReader.Next()) pairs.emplace_back(mReader.Pair().groupCode, mReader.Pair().value);
    return pairs;
  }
  void Open(const std::string& text) {
    // Detach comes before Close so the reader never holds a closed file; the file itself stays the
    // fixture's.
    mReader.Detach();
    mFile.Close();
    ASSERT_TRUE(mFile.Open(mFolder.WriteFile("pairs.dxf", text).c_str(), ZnxFile::kRead, true));
    mReader.Attach(&mFile);
  }

  ZnxTestFolder mFolder;
  ZnxFile mFile;
  ZnxDxfPairReader mReader;
};

TEST_F(DxfPairReaderTest, LineEndsAndWords) {
  const Pairs expected = {{0, "SECTION"}, {2, "ENTITIES"}, {8, "Layer"}};
  for (const char* end : {"\n", "\r\n", "\r"}) {
    SCOPED_TRACE(testing::PrintToString(std::string(end)));
    const std::string e = end;
    // Blanks and tabs before the value are skipped; the value ends at a blank.
    EXPECT_EQ(ReadAll("  0" + e + "SECTION" + e + "2" + e + " \tENTITIES" + e + "  8" + e + "Layer 1" + e),
              expected);
  }
}

TEST_F(DxfPairReaderTest, APairCountsOnlyWhenItsValueLineEnds) {
  // The last value line "EOF" has no line end, so its pair does not count; in the next case a lone
  // CR ends it and the pair counts.
  EXPECT_EQ(ReadAll("0\nSECTION\n0\nEOF"), (Pairs{{0, "SECTION"}}));
  EXPECT_EQ(ReadAll("0\nSECTION\n0\nEOF\r"), (Pairs{{0, "SECTION"}, {0, "EOF"}}));
  EXPECT_EQ(ReadAll("0\nSECTION\n0"), (Pairs{{0, "SECTION"}}));
  EXPECT_EQ(ReadAll(""), Pairs{});
}

TEST_F(DxfPairReaderTest, MissingNumbersAndWordsKeepThePreviousOnes) {
  // "x" has no number, so 10 stays and pairs with "2.5"; "   " has no word, so the pair (20) keeps
  // "2.5"; 99999999999 comes out as INT32_MAX.
  EXPECT_EQ(ReadAll("10\n1.5\nx\n2.5\n20\n   \n-7\nnext\n99999999999\nbig\n"),
            (Pairs{{10, "1.5"}, {10, "2.5"}, {20, "2.5"}, {-7, "next"}, {INT32_MAX, "big"}}));
}

TEST_F(DxfPairReaderTest, LongLinesAreCutAndGoOnAsTheNextLine) {
  const std::string word(ZnxDxfPairReader::kLineLength, 'a');
  // The value line is cut at the cap; its rest "bc" is read as the next group-code line,
  // which has no number, and so pairs with "8".
  const Pairs pairs = ReadAll("1\n" + word + "bc\n8\nlayer\n");
  ASSERT_EQ(pairs.size(), 2u);
  EXPECT_EQ(pairs[0], (std::pair<int32_t, std::string>{1, word}));
  EXPECT_EQ(pairs[1], (std::pair<int32_t, std::string>{1, "8"}));
}

TEST_F(DxfPairReaderTest, SeekAndUnreadReturnToAPair) {
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "70\n" + std::to_string(i) + "\n";
  Open(text);
  int64_t at1000 = 0;
  for (int i = 0; i < 19000; ++i) {
    ASSERT_TRUE(mReader.Next());
    // Tell after the 1000th pair read (i == 999) is where pair 1000, value "1000", starts.
    if (i == 999) at1000 = mReader.Tell();
  }
  // Unread returns to the start of the 19000th pair read, whose value is "18999".
  mReader.Unread();
  ASSERT_TRUE(mReader.Next());
  EXPECT_STREQ(mReader.Pair().value, "18999");
  mReader.Seek(at1000);
  ASSERT_TRUE(mReader.Next());
  EXPECT_STREQ(mReader.Pair().value, "1000");
}

TEST_F(DxfPairReaderTest, PositionsBeyondFourGibibytes) {
  // A sparse file with a pair 5 GiB in: positions are 64-bit.
  const std::string path = mFolder.WriteFile("big.dxf", "0\nSECTION\n");
  // 5 << 30 is 5 GiB, beyond a 32-bit offset; pwrite there leaves a hole between the first pair
  // and this one.
  const int64_t far = int64_t(5) << 30;
  const int fd = open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  const std::string pair = "2\nBLOCKS\n";
  ASSERT_EQ(pwrite(fd, pair.data(), pair.size(), off_t(far)), ssize_t(pair.size()));
  close(fd);
  ASSERT_TRUE(mFile.Open(path.c_str(), ZnxFile::kRead, true));
  mReader.Attach(&mFile);
  mReader.Seek(far);
  ASSERT_TRUE(mReader.Next());
  EXPECT_EQ(mReader.LastPairStart(), far);
  EXPECT_TRUE(mReader.Pair().Is(2, "BLOCKS"));
  // Tell is the byte after the value's line end: far plus the 9 bytes of "2\nBLOCKS\n".
  EXPECT_EQ(mReader.Tell(), far + int64_t(pair.size()));
}

}  // namespace
