// Large binary blocks of files opened for reading only are parsed lazily: each record's values
// are read when it is opened. The reader must give the same values, keep handed-out bytes as long as before and refuse a
// damaged record when its block is entered, as it does for small blocks.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "sdk/foundation/znx_status.h"
#include "sdk/foundation/znx_test_folder.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/io/native/znx_field_stream_state.h"
#include "sdk/io/znx_test_user_stream.h"

namespace {

constexpr int kLazyRecords = 5000;  // some 150 KB: well past the size read lazily
constexpr int kLazyDamaged = 4000;
const char kLazyMark[] = "damage-here";

// Record i holds i, a raw value of four bytes and a nested block; record kLazyDamaged also a
// marked string, and every 1000th a list larger than what a lazy block indexes on opening.
void WriteLazyRecords(ZnxFieldStream& w, bool bigLists) {
  w.BeginField("Objects");
  w.BeginBlock();
  for (int i = 0; i < kLazyRecords; ++i) {
    w.BeginField(i % 2 ? "Model" : "Geometry");
    w.WriteInt(i);
    const int32_t raw = i * 3;
    w.WriteRaw(&raw, 4);
    if (i == kLazyDamaged) w.WriteString(kLazyMark);
    if (bigLists && i % 1000 == 0) {
      std::vector<int32_t> values(3000);
      for (size_t k = 0; k < values.size(); ++k) values[k] = i + static_cast<int32_t>(k);
      w.WriteIntArray(static_cast<int64_t>(values.size()), values.data());
    }
    w.BeginBlock();
    w.WriteIntField("Version", 100 + i % 9);
    w.EndBlock();
    w.EndField();
  }
  w.EndBlock();
  w.EndField();
  w.WriteIntField("After", 77);
}

// Writes the file into folder; returns its path. Files opened for reading only are the ones
// read lazily.
std::string WriteLazyFile(const ZnxTestFolder& folder, bool wide, bool bigLists) {
  const std::string path = folder.Sub(std::string("lazy") + (wide ? "W" : "N") + (bigLists ? "B" : "") + ".znx");
  ZnxStatus status;
  ZnxFieldStream w(&status, wide);
  w.SetVersion7Mode(true);
  ZnxFileHeaderInfo info;
  info.mFileVersion = wide ? 7500 : 7400;
  EXPECT_TRUE(w.CreateFileWithHeader(path.c_str(), nullptr, true, false, &info)) << status.GetErrorString();
  WriteLazyRecords(w, bigLists);
  EXPECT_TRUE(w.Close());
  return path;
}

std::string LazyFileBytes(const std::string& path) {
  std::string bytes;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  EXPECT_NE(f, nullptr);
  if (!f) return bytes;
  char chunk[4096];
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) bytes.append(chunk, n);
  std::fclose(f);
  return bytes;
}

TEST(ZnxFieldStreamLazyTest, LargeBlocksReadBackInOrderAndByOccurrence) {
  for (bool wide : {true, false}) {
    for (bool bigLists : {false, true}) {
      SCOPED_TRACE(std::string(wide ? "wide" : "narrow") + (bigLists ? ", big lists" : ""));
      ZnxTestFolder folder;
      const std::string path = WriteLazyFile(folder, wide, bigLists);
      ZnxStatus status;
      ZnxFieldStream r(&status, wide);
      r.SetVersion7Mode(true);
      ASSERT_TRUE(r.OpenFile(path.c_str(), nullptr, false, true, nullptr)) << status.GetErrorString();
      ASSERT_TRUE(r.OpenField("Objects"));
      ASSERT_TRUE(r.EnterBlock());
      ASSERT_EQ(r.GetFieldCount("Model"), kLazyRecords / 2);
      ASSERT_EQ(r.GetFieldCount("Geometry"), kLazyRecords / 2);
      // Raw bytes handed out stay until the block is left, whatever is opened meanwhile.
      std::vector<const void*> raws;
      for (int i = 0; i < kLazyRecords; ++i) {
        ASSERT_TRUE(r.OpenField(i % 2 ? "Model" : "Geometry")) << i;
        EXPECT_EQ(r.ReadInt(), i);
        int32_t length = 0;
        raws.push_back(r.ReadRaw(&length));
        ASSERT_EQ(length, 4) << i;
        if (i == kLazyDamaged) {
          EXPECT_STREQ(r.ReadString(), kLazyMark);
        }
        if (bigLists && i % 1000 == 0) {
          int32_t count = 0;
          const int32_t* values = r.ReadIntArray(&count);
          ASSERT_EQ(count, 3000) << i;
          EXPECT_EQ(values[0], i);
          EXPECT_EQ(values[2999], i + 2999);
        }
        ASSERT_TRUE(r.EnterBlock()) << i;
        EXPECT_EQ(r.ReadIntField("Version"), 100 + i % 9) << i;
        EXPECT_TRUE(r.LeaveBlock());
        r.CloseField();
      }
      for (int i = 0; i < kLazyRecords; ++i) {
        int32_t raw = 0;
        std::memcpy(&raw, raws[static_cast<size_t>(i)], 4);
        ASSERT_EQ(raw, i * 3) << i;
      }
      // Occurrences out of order, the same one twice, and the block entered again.
      for (int k : {2499, 0, 1234, 1234, 17}) {
        ASSERT_TRUE(r.OpenFieldOccurrence("Model", k)) << k;
        EXPECT_EQ(r.ReadInt(), 2 * k + 1);
        ASSERT_TRUE(r.EnterBlock());
        EXPECT_EQ(r.ReadIntField("Version"), 100 + (2 * k + 1) % 9);
        EXPECT_TRUE(r.LeaveBlock());
        r.CloseField();
      }
      EXPECT_FALSE(r.OpenFieldOccurrence("Model", kLazyRecords / 2));
      EXPECT_TRUE(r.LeaveBlock());
      r.CloseField();
      EXPECT_EQ(r.ReadIntField("After"), 77);
      EXPECT_FALSE(status.Error()) << status.GetErrorString();
    }
  }
}

TEST(ZnxFieldStreamLazyTest, DamagedRecordDeepInALargeBlockRefusesTheBlock) {
  ZnxTestFolder folder;
  const std::string good = LazyFileBytes(WriteLazyFile(folder, true, false));
  const size_t mark = good.find(kLazyMark);
  ASSERT_NE(mark, std::string::npos);
  // The string value's type byte comes before its four length bytes.
  const size_t typeByte = mark - 5;
  ASSERT_EQ(good[typeByte], 'S');
  struct Case {
    const char* label;
    size_t at;
    char byte;
  };
  const Case cases[] = {
      {"unknown type byte", typeByte, 'X'},
      {"string length past the list", typeByte + 4, '\x7f'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::string bytes = good;
    bytes[c.at] = c.byte;
    const std::string path = folder.Sub("damaged.znx");
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::fclose(f);
    ZnxStatus status;
    ZnxFieldStream r(&status, true);
    r.SetVersion7Mode(true);
    ASSERT_TRUE(r.OpenFile(path.c_str(), nullptr, false, true, nullptr)) << status.GetErrorString();
    ASSERT_TRUE(r.OpenField("Objects"));
    EXPECT_FALSE(r.EnterBlock());
    EXPECT_EQ(status.GetCode(), ZnxStatus::InvalidFile);
    EXPECT_NE(status.GetMessage().Find("File is corrupted"), -1);
    // The rest of the file still reads.
    r.CloseField();
    EXPECT_EQ(r.ReadIntField("After"), 77);
  }
}

TEST(ZnxFieldStreamLazyTest, LazyRecordListsGrowPastOneChunkWithoutLosingRecords) {
  ZnxFieldLazyRecords list;
  const size_t count = ZnxFieldLazyRecords::kChunkRecords * 2 + 77;
  for (size_t i = 0; i < count; ++i)
    list.push_back({static_cast<int64_t>(i) * 40});
  ASSERT_EQ(list.size(), count);
  for (size_t i : {size_t{0}, size_t{255}, size_t{256}, ZnxFieldLazyRecords::kChunkRecords - 1,
                   ZnxFieldLazyRecords::kChunkRecords, ZnxFieldLazyRecords::kChunkRecords * 2, count - 1}) {
    EXPECT_EQ(list[i].position, static_cast<int64_t>(i) * 40) << i;
  }
  list[count - 1].position = 3;
  EXPECT_EQ(list[count - 1].position, 3);
  EXPECT_GE(list.CapacityBytes(), count * sizeof(ZnxFieldLazyRecord));
  // Cleared, the list keeps one chunk of room and fills again from the start.
  list.clear();
  EXPECT_EQ(list.size(), 0u);
  EXPECT_LE(list.CapacityBytes(), ZnxFieldLazyRecords::kChunkRecords * sizeof(ZnxFieldLazyRecord) + 1024);
  list.push_back({9});
  EXPECT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].position, 9);
}

}  // namespace

namespace {

// Counts the bytes the field stream reads through it.
class CountingStream : public ZnxTestUserStream {
 public:
  using ZnxTestUserStream::ZnxTestUserStream;
  int32_t Read(void* buffer, int32_t size) override {
    const int32_t n = ZnxTestUserStream::Read(buffer, size);
    mRead += n;
    return n;
  }
  int64_t mRead = 0;
};

}  // namespace

// A reader's open-time look into a block of the first section (the statistics in
// "Definitions", the settings in "Objects") and its read of the same block parse it once: the
// block left at the top is kept for the next entry. Kept once only, and rewound when handed out.
TEST(ZnxFieldStreamLazyTest, ATopBlockLeftOnceIsEnteredAgainWithoutReadingIt) {
  for (bool binary : {true, false}) {
    SCOPED_TRACE(binary ? "binary" : "ASCII");
    ZnxTestFolder folder;
    const std::string path = folder.Sub(binary ? "kept.znx" : "kept_ascii.znx");
    {
      ZnxStatus status;
      ZnxFieldStream w(&status, false);
      w.SetVersion7Mode(true);
      ZnxFileHeaderInfo info;
      info.mFileVersion = 7400;
      ASSERT_TRUE(w.CreateFileWithHeader(path.c_str(), nullptr, binary, false, &info)) << status.GetErrorString();
      WriteLazyRecords(w, false);
      w.BeginField("Connections");
      w.BeginBlock();
      w.WriteIntField("Count", 5);
      w.EndBlock();
      w.EndField();
      ASSERT_TRUE(w.Close());
    }
    CountingStream stream(LazyFileBytes(path));
    ZnxStatus status;
    ZnxFieldStream r(&status, false);
    r.SetVersion7Mode(true);
    ASSERT_TRUE(r.OpenStream(&stream, nullptr)) << status.GetErrorString();
    // Enters "Objects" and reads its second record; the bytes read by the entry alone.
    auto enterObjects = [&]() -> int64_t {
      EXPECT_TRUE(r.OpenField("Objects"));
      const int64_t before = stream.mRead;
      EXPECT_TRUE(r.EnterBlock());
      const int64_t read = stream.mRead - before;
      EXPECT_EQ(r.GetFieldCount("Model"), kLazyRecords / 2);
      EXPECT_EQ(r.ReadIntField("Model", -1), 1) << "the block starts over";
      EXPECT_EQ(r.ReadIntField("Model", -1), 3);
      EXPECT_TRUE(r.LeaveBlock());
      r.CloseField();
      return read;
    };
    auto enterConnections = [&] {
      ASSERT_TRUE(r.OpenField("Connections"));
      ASSERT_TRUE(r.EnterBlock());
      EXPECT_EQ(r.ReadIntField("Count"), 5);
      EXPECT_TRUE(r.LeaveBlock());
      r.CloseField();
    };
    EXPECT_GT(enterObjects(), 65536) << "more than the read window holds";
    // Another block in between moves the read window past "Objects"; the top starts over.
    enterConnections();
    r.RewindBlock();
    EXPECT_EQ(enterObjects(), 0) << "kept";
    r.RewindBlock();
    EXPECT_GT(enterObjects(), 0) << "kept once only";
    // Through the section's close and reopening the first section keeps its blocks.
    r.CloseSection();
    ASSERT_TRUE(r.OpenSection(0));
    enterConnections();
    EXPECT_EQ(enterObjects(), 0);
    EXPECT_FALSE(status.Error()) << status.GetErrorString();
  }
}
