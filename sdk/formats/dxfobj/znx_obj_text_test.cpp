#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_file.h"
#include "sdk/foundation/znx_test_folder.h"
#include "sdk/formats/dxfobj/znx_obj_pool.h"
#include "sdk/formats/dxfobj/znx_obj_records.h"
#include "sdk/formats/dxfobj/znx_obj_text.h"
#include "sdk/formats/dxfobj/znx_obj_text_test_support.h"
#include "sdk/io/znx_memory_file.h"

namespace {

// Lines built from pieces that meet at every awkward place: breaks of each kind, blanks before
// and after, continuations, keywords that only start like the common ones, long words.
std::string ObjTextRandom(std::mt19937& rng) {
  static const char* const kPieces[] = {
      "v", "vt", "vn", "vp", "f", "fo", "v1", "g", "#", "s", " ", " ", "\t", "\v", "\f", "\n", "\n",
      "\r", "\r\n", "\\", " \\", "\\\n", "1", "-2", "3/4/5", "6//7", "0.5", "x", "/",
      "averyveryverylongkeywordword"};
  std::string text;
  const size_t count = rng() % 60;
  for (size_t i = 0; i < count; ++i) text += kPieces[rng() % std::size(kPieces)];
  return text;
}

class ObjTextTest : public ::testing::Test {
 protected:
  void Write(const std::string& text) { std::ofstream(mPath, std::ios::binary) << text; }

  // The file last written, `size` bytes of it, read in pieces of `piece` bytes.
  ObjStatements ReadPieces(uint64_t size, bool join, size_t piece, bool commonFirst) {
    ZnxFile file;
    EXPECT_TRUE(file.Open(mPath.c_str(), ZnxFile::kRead, true));
    ZnxObjStatementReader reader(file, size, join, piece);
    return ObjTextStatements(reader, commonFirst);
  }

  // The same from a copy of the text in memory.
  // `missing` bytes more are announced than the file holds, as for a file that shrinks while read.
  static ObjStatements ReadPiecesInMemory(const std::string& text, bool join, size_t piece, bool commonFirst,
                                          size_t missing = 0) {
    ZnxAutoFreePtr block(ZnxMalloc(text.size() + 1));
    std::memcpy(block.Get(), text.data(), text.size());
    ZnxMemoryFile file;
    EXPECT_TRUE(file.OpenOnMemory(block.Get(), int64_t(text.size())));
    ZnxObjStatementReader reader(file, text.size() + missing, join, piece);
    ObjStatements statements = ObjTextStatements(reader, commonFirst);
    file.Close();
    return statements;
  }

  ZnxTestFolder mFolder;
  const std::string mPath = std::string(mFolder.Path()) + "/text.obj";
};

// The reader of a file in pieces, and the quick road for common statements, give the very
// statements that Next gives on the whole text, wherever the pieces end: line breaks before the
// text (which make no statement) move every piece end across it.
TEST_F(ObjTextTest, StatementsMatchTheWholeTextWhereverThePiecesEnd) {
  std::vector<std::string> texts = {
      "v 1 2 3\r\nvt 0.5\rvn 0 0 1\nf 1/1/1 2/2/2 3/3/3\n",
      "f 1 2 \\\r\n 3 \\\r\n4\nv 1 2 3 \\",
      "  \t\n\r\n v  1\t2 3   \n\nf\t1 2 3\t \r",
      "vt\nvn\r\nf\n\\\n",
      "g a b\\\nc\r\nsurf 0 1 0 1 1 2 \\\n 3 4\nend",
      "v 1 2 3" + std::string(70, ' ') + "4\nf " + std::string(40, '7') + "\r",
  };
  std::mt19937 rng(11);
  for (int i = 0; i < 100; ++i) texts.push_back(ObjTextRandom(rng));
  for (const std::string& text : texts) {
    for (const bool join : {true, false}) {
      ZnxObjStatementReader whole(text, join);
      const ObjStatements expected = ObjTextStatements(whole, false);
      ZnxObjStatementReader quick(text, join);
      ASSERT_EQ(ObjTextStatements(quick, true), expected) << text;
      for (const size_t piece : {3, 8, 32}) {
        for (size_t shift = 0; shift <= piece; ++shift) {
          const std::string shifted = std::string(shift, '\n') + text;
          ASSERT_EQ(ReadPiecesInMemory(shifted, join, piece, true), expected) << text << " piece " << piece << " shift " << shift;
          ASSERT_EQ(ReadPiecesInMemory(shifted, join, piece, false), expected) << text << " piece " << piece << " shift " << shift;
        }
      }
    }
  }
}

// Only the given number of bytes is read; a file shorter than said ends where it ends.
TEST_F(ObjTextTest, PiecesStopAtTheGivenSize) {
  const std::string text = "v 1 2 3\nv 4 5 6\n";
  Write(text);
  const std::string first = text.substr(0, 10);
  ZnxObjStatementReader head(first, true);
  EXPECT_EQ(ReadPieces(10, true, 4, true), ObjTextStatements(head, false));
  ZnxObjStatementReader whole(text, true);
  EXPECT_EQ(ReadPieces(text.size() + 100, true, 4, true), ObjTextStatements(whole, false));
  EXPECT_TRUE(ReadPieces(0, true, 4, true).empty());
}

// A file that ends before the size it announced ends the input where it ends, whatever line
// runs up to the end of a piece when the read comes back empty.
TEST_F(ObjTextTest, AFileShorterThanAnnouncedEndsWhereItEnds) {
  std::mt19937 rng(11);
  std::vector<std::string> texts = {"v 1 2 3\nvt 0 0", "f 1 2 3 \\", "g a\\\\\\", "v 1\nf 1 \\\n\\", "g a\\\\\n"};
  for (int round = 0; round < 300; ++round) texts.push_back(ObjTextRandom(rng));
  for (const std::string& text : texts) {
    for (bool join : {false, true}) {
      ZnxObjStatementReader whole(text, join);
      const ObjStatements expected = ObjTextStatements(whole, false);
      for (size_t piece = 1; piece <= 12; ++piece) {
        ASSERT_EQ(ReadPiecesInMemory(text, join, piece, true, 37), expected) << text << " piece " << piece;
        ASSERT_EQ(ReadPiecesInMemory(text, join, piece, false, 37), expected) << text << " piece " << piece;
      }
    }
  }
}

// The one-step read of the common corner forms gives what the general parse gives, and leaves
// every other word to it untouched.
TEST(ObjCorners, CommonFormsReadAsTheGeneralParseReadsThem) {
  struct Case {
    const char* word;
    bool common;
  };
  std::vector<Case> cases = {
      {"7", true},         {"-3", true},        {"12/5", true},       {"1/2/3", true},
      {"-1/-2/-3", true},  {"4//9", true},      {"0", true},          {"0/0/0", true},
      {"123456789", true}, {"-0//-0", true},    {"1234567890", false}, {"+1", false},
      {"1a", false},       {"//3", false},      {"1/2/", false},      {"1/", false},
      {"1//", false},      {"1/2/3/4", false},  {"1///2", false},     {"1/2//3", false},
      {"-", false},        {"/1", false},       {"1//2/3", false},    {"a", false},
  };
  std::mt19937 rng(5);
  std::vector<std::string> random;
  for (int i = 0; i < 20000; ++i) {
    std::string word;
    for (size_t n = 1 + rng() % 12; n > 0; --n) word += "0123456789-/+a"[rng() % 14];
    random.push_back(word);
  }
  for (const std::string& word : random) cases.push_back({word.c_str(), false});
  for (const Case& c : cases) {
    const std::string line = std::string(" \t") + c.word + "\v5 6";
    std::string_view cursor = line;
    ZnxObjVertexRef quick;
    const bool taken = ZnxObjReadCommonVertexRef(cursor, quick);
    if (c.common) {
      EXPECT_TRUE(taken) << c.word;
    }
    if (!taken) {
      EXPECT_EQ(cursor, line) << c.word;
      continue;
    }
    ZnxObjVertexRef general;
    ZnxObjParseVertexRef(c.word, general);
    EXPECT_EQ(quick.position, general.position) << c.word;
    EXPECT_EQ(quick.uv, general.uv) << c.word;
    EXPECT_EQ(quick.normal, general.normal) << c.word;
    EXPECT_EQ(cursor, "\v5 6") << c.word;
  }
}

// Appends, cuts back (at block starts, inside blocks, to nothing) and runs of items, against a
// vector doing the same.
TEST(ObjPool, HoldsWhatAVectorHoldsAcrossBlocks) {
  ZnxObjPool<int64_t> pool;
  std::vector<int64_t> model;
  std::mt19937 rng(3);
  // At, before and after the starts of blocks, whichever size the first block has.
  std::vector<size_t> cuts;
  for (size_t first = 1; first <= 256; first *= 2) {
    for (size_t start = first; start < 3000; start = start * 2 + first) {
      cuts.insert(cuts.end(), {start - 1, start, start + 1});
    }
  }
  for (int round = 0; round < 40; ++round) {
    for (size_t n = rng() % 2500; n > 0; --n) {
      const int64_t value = int64_t(rng());
      pool.push_back(value);
      model.push_back(value);
    }
    ASSERT_EQ(pool.size(), model.size());
    for (size_t i = 0; i < model.size(); ++i) ASSERT_EQ(pool[i], model[i]) << i;
    const size_t begin = model.empty() ? 0 : rng() % model.size();
    const size_t end = begin + (model.size() == begin ? 0 : rng() % (model.size() - begin + 1));
    std::vector<int64_t> runs;
    pool.ForEachRun(begin, end, [&runs](const int64_t* run, size_t count) { runs.insert(runs.end(), run, run + count); });
    ASSERT_EQ(runs, std::vector<int64_t>(model.begin() + begin, model.begin() + end));
    const size_t cut = round % 3 == 0 ? cuts[rng() % cuts.size()] : rng() % (model.size() + 1);
    pool.truncate(cut);
    if (cut < model.size()) model.resize(cut);
    ASSERT_EQ(pool.size(), model.size());
  }
  pool.clear();
  EXPECT_TRUE(pool.empty());
  pool.push_back(9);
  EXPECT_EQ(pool.front(), 9);
}

}  // namespace
