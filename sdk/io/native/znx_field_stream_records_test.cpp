// Many small nested records read back one by one: the reader keeps the file's size and its read
// buffer across the nested blocks, and every value must still come back from its own record.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cctype>
#include <string>
#include <vector>

#include "sdk/foundation/znx_status.h"
#include "sdk/foundation/znx_test_folder.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/io/native/znx_field_stream_state.h"

namespace {

constexpr int kManyRecords = 2500;

void WriteManyRecords(ZnxFieldStream& w) {
  w.BeginField("Objects");
  w.BeginBlock();
  for (int i = 0; i < kManyRecords; ++i) {
    w.BeginField("Model");
    w.WriteInt(i);
    w.WriteString(("m" + std::to_string(i)).c_str());
    w.BeginBlock();
    w.WriteIntField("Version", 232 + i % 7);
    // Every third record one level deeper, so that blocks of different depths interleave.
    if (i % 3 == 0) {
      w.BeginField("Inner");
      w.BeginBlock();
      w.WriteDoubleField("Weight", i * 0.5);
      w.EndBlock();
      w.EndField();
    }
    w.EndBlock();
    w.EndField();
  }
  w.EndBlock();
  w.EndField();
  w.WriteIntField("After", 77);
}

void CheckManyRecords(ZnxFieldStream& r) {
  ASSERT_TRUE(r.OpenField("Objects"));
  ASSERT_TRUE(r.EnterBlock());
  ASSERT_EQ(r.GetFieldCount("Model"), kManyRecords);
  for (int i = 0; i < kManyRecords; ++i) {
    ASSERT_TRUE(r.OpenField("Model")) << i;
    EXPECT_EQ(r.ReadInt(), i);
    EXPECT_EQ(std::string(r.ReadString()), "m" + std::to_string(i));
    ASSERT_TRUE(r.EnterBlock()) << i;
    EXPECT_EQ(r.ReadIntField("Version"), 232 + i % 7) << i;
    if (i % 3 == 0) {
      ASSERT_TRUE(r.OpenField("Inner")) << i;
      ASSERT_TRUE(r.EnterBlock()) << i;
      EXPECT_EQ(r.ReadDoubleField("Weight", -1.0), i * 0.5) << i;
      EXPECT_TRUE(r.LeaveBlock());
      r.CloseField();
    } else {
      EXPECT_FALSE(r.OpenField("Inner")) << i;
    }
    EXPECT_TRUE(r.LeaveBlock());
    r.CloseField();
  }
  EXPECT_FALSE(r.OpenField("Model"));
  EXPECT_TRUE(r.LeaveBlock());
  r.CloseField();
  EXPECT_EQ(r.ReadIntField("After"), 77);
}

// Writes a test file with one of the writers below.
void WriteRecordsTestFile(const std::string& path, int32_t version, bool wide, bool binary, bool encrypted,
                          void (*write)(ZnxFieldStream&)) {
  ZnxStatus status;
  ZnxFieldStream w(&status, wide);
  w.SetVersion7Mode(true);
  ZnxFileHeaderInfo info;
  info.mFileVersion = version;
  ASSERT_TRUE(w.CreateFileWithHeader(path.c_str(), nullptr, binary, encrypted, &info)) << status.GetErrorString();
  write(w);
  ASSERT_TRUE(w.Close());
}

struct ManyRecordsForm {
  const char* label;
  int32_t version;
  bool wide;
  bool encrypted;
  int32_t cacheKiB;
  bool binary = true;
};

TEST(ZnxFieldStreamRecordsTest, EveryRecordReadsBackInEveryForm) {
  const ManyRecordsForm forms[] = {
      {"narrow", 7400, false, false, 8},
      {"wide", 7500, true, false, 8},
      {"tinyCache", 7500, true, false, 1},
      {"unbuffered", 7500, true, false, 0},
      {"encrypted", 7500, true, true, 8},
      {"ascii", 7500, true, false, 8, false},
  };
  ZnxTestFolder folder;
  for (const ManyRecordsForm& form : forms) {
    SCOPED_TRACE(form.label);
    const std::string path = folder.Sub(std::string(form.label) + ".znx");
    ASSERT_NO_FATAL_FAILURE(
        WriteRecordsTestFile(path, form.version, form.wide, form.binary, form.encrypted, WriteManyRecords));
    ZnxStatus status;
    ZnxFieldStream r(&status, form.wide);
    r.SetVersion7Mode(true);
    r.SetCacheSize(form.cacheKiB);
    ASSERT_TRUE(r.OpenFile(path.c_str(), nullptr, false, true, nullptr)) << status.GetErrorString();
    CheckManyRecords(r);
    EXPECT_FALSE(status.Error()) << status.GetErrorString();
    EXPECT_TRUE(r.Close());
  }
}

// One block of many fields under many names: 1,200 names, several spelled in other cases
// further on (the same field to the reader), each name occurring up to four times, with
// integers, strings and arrays mixed. The names come back in case-insensitive order, every
// occurrence in file order, and every string read stays valid until its occurrence converts
// another value or the block is left.
constexpr int kManyNames = 1200;

std::string ManyNamesName(int n) { return "Field" + std::to_string(n * 7919 % kManyNames); }
// Occurrences per name and the spelling of each occurrence.
int ManyNamesOccurrences(int n) { return 1 + n % 4; }
std::string ManyNamesSpelling(int n, int k) {
  std::string name = ManyNamesName(n);
  if (k % 2 == 1) std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::toupper(c); });
  return name;
}

void WriteManyNames(ZnxFieldStream& w) {
  w.BeginField("Names");
  w.BeginBlock();
  // Round k writes the k-th occurrence of every name that has one, so occurrences interleave.
  for (int k = 0; k < 4; ++k) {
    for (int n = 0; n < kManyNames; ++n) {
      if (k >= ManyNamesOccurrences(n)) continue;
      w.BeginField(ManyNamesSpelling(n, k).c_str());
      w.WriteInt(n * 10 + k);
      w.WriteString(("s" + std::to_string(n) + "_" + std::to_string(k)).c_str());
      if (n % 5 == 0) {
        const int32_t values[3] = {n, k, n + k};
        w.WriteIntArray(3, values);
      }
      w.EndField();
    }
  }
  w.EndBlock();
  w.EndField();
}

void CheckManyNames(ZnxFieldStream& r) {
  ASSERT_TRUE(r.OpenField("Names"));
  ASSERT_TRUE(r.EnterBlock());
  ASSERT_EQ(r.GetFieldNameCount(), kManyNames);
  // The independent model: names are the first spelling (lower case digits and "field"
  // folded), sorted without regard to case.
  std::vector<std::string> expected;
  for (int n = 0; n < kManyNames; ++n) expected.push_back(ManyNamesName(n));
  std::sort(expected.begin(), expected.end(), [](const std::string& a, const std::string& b) {
    std::string la = a, lb = b;
    for (char& c : la) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (char& c : lb) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return la < lb;
  });
  for (int i = 0; i < kManyNames; ++i) ASSERT_EQ(std::string(r.GetFieldName(i)), expected[i]) << i;
  EXPECT_STREQ(r.GetFieldName(kManyNames), "");
  EXPECT_STREQ(r.GetFieldName(-1), "");
  std::vector<std::pair<const char*, std::string>> kept;
  for (int n = 0; n < kManyNames; ++n) {
    std::string lookup = ManyNamesName(n);
    std::transform(lookup.begin(), lookup.end(), lookup.begin(), [](unsigned char c) { return std::toupper(c); });
    ASSERT_EQ(r.GetFieldCount(lookup.c_str()), ManyNamesOccurrences(n)) << n;
    for (int k = 0; k < ManyNamesOccurrences(n); ++k) {
      ASSERT_TRUE(r.OpenField(ManyNamesName(n).c_str())) << n << " " << k;
      EXPECT_EQ(r.GetValueCount(), n % 5 == 0 ? 3 : 2);
      EXPECT_EQ(r.ReadInt(), n * 10 + k);
      const std::string text = "s" + std::to_string(n) + "_" + std::to_string(k);
      const char* read = r.ReadString();
      EXPECT_STREQ(read, text.c_str());
      // A string stays valid until its occurrence converts another value or the block is left.
      if (n % 5 != 0) kept.emplace_back(read, text);
      if (n % 5 == 0) {
        int32_t count = 0;
        const int32_t* values = r.ReadIntArray(&count);
        ASSERT_EQ(count, 3);
        EXPECT_EQ(values[0], n);
        EXPECT_EQ(values[1], k);
        EXPECT_EQ(values[2], n + k);
      }
      r.CloseField();
    }
    EXPECT_FALSE(r.OpenField(ManyNamesName(n).c_str())) << n;
  }
  EXPECT_FALSE(r.OpenField("Field"));
  for (const auto& [text, want] : kept) ASSERT_STREQ(text, want.c_str());
  // By index: the name's last occurrence, through the sorted position.
  for (int i = 0; i < kManyNames; i += 97) {
    const int n = std::stoi(expected[i].substr(5)) * 479 % kManyNames;  // 479 = 7919^-1 mod 1200
    ASSERT_EQ(ManyNamesName(n), expected[i]);
    const int last = ManyNamesOccurrences(n) - 1;
    ASSERT_TRUE(r.OpenFieldAt(i, last)) << i;
    EXPECT_EQ(r.ReadInt(), n * 10 + last);
    r.CloseField();
    EXPECT_FALSE(r.OpenFieldAt(i, last + 1));
  }
  EXPECT_FALSE(r.OpenFieldAt(kManyNames, 0));
  EXPECT_TRUE(r.LeaveBlock());
  r.CloseField();
}

TEST(ZnxFieldStreamRecordsTest, ManyNamesInOneBlockReadBackInEveryForm) {
  struct Form {
    const char* label;
    bool binary;
    bool wide;
    bool memory;
  };
  const Form forms[] = {
      {"binaryWide", true, true, false},
      {"binaryNarrow", true, false, false},
      {"ascii", false, true, false},
      {"binaryMemory", true, true, true},
  };
  ZnxTestFolder folder;
  for (const Form& form : forms) {
    SCOPED_TRACE(form.label);
    const std::string path = folder.Sub(std::string(form.label) + ".znx");
    ASSERT_NO_FATAL_FAILURE(
        WriteRecordsTestFile(path, form.wide ? 7500 : 7400, form.wide, form.binary, false, WriteManyNames));
    ZnxStatus status;
    ZnxFieldStream r(&status, form.wide);
    r.SetVersion7Mode(true);
    std::string bytes;
    if (form.memory) {
      std::FILE* f = std::fopen(path.c_str(), "rb");
      ASSERT_NE(f, nullptr);
      char chunk[4096];
      for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) bytes.append(chunk, n);
      std::fclose(f);
      ASSERT_TRUE(r.OpenMemory(bytes.data(), static_cast<int64_t>(bytes.size()))) << status.GetErrorString();
    } else {
      ASSERT_TRUE(r.OpenFile(path.c_str(), nullptr, false, true, nullptr)) << status.GetErrorString();
    }
    CheckManyNames(r);
    // Read twice: the second pass takes recycled blocks.
    r.RewindBlock();
    CheckManyNames(r);
    EXPECT_FALSE(status.Error()) << status.GetErrorString();
    EXPECT_TRUE(r.Close());
  }
}

}  // namespace

namespace {

TEST(ZnxFieldBufferCache, KeepsTheLargestBuffersAndHandsOutTheSmallestThatFits) {
  // Nothing here touches the buffers' bytes, so even the large ones cost no real memory.
  constexpr int64_t kBig = ZnxFieldBufferCache::kMinCachedBytes;
  ZnxFieldBufferCache cache;
  int64_t capacity = 0;
  void* small = cache.Take(100, &capacity);
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(capacity, 100);
  cache.Give(small, capacity);  // small buffers go back to the heap

  // Large buffers come with an eighth to spare.
  void* big[5];
  int64_t caps[5];
  for (int i = 0; i < 5; ++i) {
    big[i] = cache.Take(kBig + i * 1024, &caps[i]);
    ASSERT_NE(big[i], nullptr);
    EXPECT_EQ(caps[i], kBig + i * 1024 + (kBig + i * 1024) / 8);
  }
  // Five given back, four kept: the smallest (big[0]) is the one freed.
  for (int i = 0; i < 5; ++i) cache.Give(big[i], caps[i]);
  // A request a little above big[1]'s need still fits in its spare room, and takes the
  // smallest buffer that fits.
  EXPECT_EQ(cache.Take(kBig + 1024 + 1, &capacity), big[1]);
  EXPECT_EQ(capacity, caps[1]);
  cache.Give(big[1], capacity);
  // Larger than any kept buffer: a fresh one.
  void* fresh = cache.Take(caps[4] + 1, &capacity);
  for (void* b : big) EXPECT_NE(fresh, b);
  cache.Give(fresh, capacity);  // replaces the smallest kept buffer
  cache.Clear();
  void* again = cache.Take(kBig, &capacity);
  EXPECT_EQ(capacity, kBig + kBig / 8);
  cache.Give(again, capacity);
}

}  // namespace
