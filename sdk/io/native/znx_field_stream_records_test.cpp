// Many small nested records read back one by one: the reader keeps the file's size and its read
// buffer across the nested blocks, and every value must still come back from its own record.

#include <gtest/gtest.h>

#include <string>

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

struct ManyRecordsForm {
  const char* label;
  int32_t version;
  bool wide;
  bool encrypted;
  int32_t cacheKiB;
};

TEST(ZnxFieldStreamRecordsTest, EveryRecordReadsBackInEveryForm) {
  const ManyRecordsForm forms[] = {
      {"narrow", 7400, false, false, 8},
      {"wide", 7500, true, false, 8},
      {"tinyCache", 7500, true, false, 1},
      {"unbuffered", 7500, true, false, 0},
      {"encrypted", 7500, true, true, 8},
  };
  ZnxTestFolder folder;
  for (const ManyRecordsForm& form : forms) {
    SCOPED_TRACE(form.label);
    const std::string path = folder.Sub(std::string(form.label) + ".znx");
    ZnxStatus status;
    {
      ZnxFieldStream w(&status, form.wide);
      w.SetVersion7Mode(true);
      ZnxFileHeaderInfo info;
      info.mFileVersion = form.version;
      ASSERT_TRUE(w.CreateFileWithHeader(path.c_str(), nullptr, true, form.encrypted, &info))
          << status.GetErrorString();
      WriteManyRecords(w);
      ASSERT_TRUE(w.Close());
    }
    ZnxFieldStream r(&status, form.wide);
    r.SetVersion7Mode(true);
    r.SetCacheSize(form.cacheKiB);
    ASSERT_TRUE(r.OpenFile(path.c_str(), nullptr, false, true, nullptr)) << status.GetErrorString();
    CheckManyRecords(r);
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
