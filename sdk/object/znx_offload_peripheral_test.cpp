/*
 * Exercises the peripherals against a real temporary file. Entries are appended with a marker
 * byte, a repeated unload frees the old entry, and a failed write leaves nothing loadable. Reset
 * and destruction delete files, and the shared peripherals follow the manager count. Each test
 * gets a fresh manager from the fixture, with Holder registered so Holder::Create works.
 */
#include "sdk/object/znx_offload_peripheral.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "sdk/foundation/znx_object_content_stream.h"
#include "sdk/object/znx_manager.h"
#include "sdk/object/znx_object.h"

namespace offload_test {

// Holds one integer as its content; writing it can be made to fail.
class Holder : public ZnxObject {
  ZNX_OBJECT_DECLARE(Holder);

 public:
  bool ContentWriteTo(ZnxObjectContentStream& stream) override {
    // With mFailWrite set, the write fails before anything reaches the stream.
    return !mFailWrite && stream.WriteInt32(mValue);
  }
  bool ContentReadFrom(ZnxObjectContentStream& stream) override {
    return stream.ReadInt32(&mValue);
  }
  int32_t mValue = 0;
  bool mFailWrite = false;

 protected:
  Holder(ZnxManager* manager, const char* name) : ZnxObject(manager, name) {}
};
ZNX_OBJECT_IMPLEMENT(Holder)

}  // namespace offload_test

namespace {

using offload_test::Holder;

// Reads the whole file byte by byte; a missing file gives an empty string, just as an empty file
// does.
std::string FileBytes(const char* path) {
  std::string bytes;
  std::FILE* file = std::fopen(path, "rb");
  if (!file) return bytes;
  for (int c; (c = std::fgetc(file)) != EOF;) bytes.push_back(static_cast<char>(c));
  std::fclose(file);
  return bytes;
}

bool Exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

class Offload : public ::testing::Test {
 protected:
  void SetUp() override {
    mManager = ZnxManager::Create();
    // Registers Holder with the manager so that Holder::Create can make one.
    mManager->RegisterClass("TestOffloadHolder", ZnxObject::ClassId, &Holder::Allocate, nullptr,
                            nullptr, &Holder::ClassId);
  }
  void TearDown() override { mManager->Destroy(); }

  Holder* Make(int32_t value) {
    Holder* holder = Holder::Create(mManager, "holder");
    holder->mValue = value;
    return holder;
  }

  ZnxManager* mManager = nullptr;
};

TEST_F(Offload, TwoUnloadsLeaveAFreedAndALiveEntry) {
  ZnxTempFileOffloadPeripheral peripheral;
  Holder* holder = Make(0x01020304);
  ASSERT_TRUE(peripheral.UnloadContentOf(holder));
  holder->mValue = 0x0A0B0C0D;
  ASSERT_TRUE(peripheral.UnloadContentOf(holder));
  // Each entry is 1 marker byte plus the 4 bytes of WriteInt32, so the second entry starts at 5.
  EXPECT_EQ(peripheral.GetEntryOffset(holder), 5);

  const std::string path = peripheral.GetStream().GetPath();
  const std::string bytes = FileBytes(path.c_str());
  // Two entries of 5 bytes each: the first entry was not overwritten by the second unload.
  ASSERT_EQ(bytes.size(), 10u) << "entries are appended, never reused";
  // The first entry's marker was rewritten to the freed value; the second entry's marker is live.
  EXPECT_EQ(static_cast<uint8_t>(bytes[0]), 0xFE);
  EXPECT_EQ(static_cast<uint8_t>(bytes[5]), 0xFF);
  struct stat info;
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  // Only the owner's read and write bits are expected on the temporary file.
  EXPECT_EQ(info.st_mode & 0777, 0600u) << "the user's alone";

  holder->mValue = 0;
  ASSERT_TRUE(peripheral.LoadContentOf(holder));
  // Loading follows the record to offset 5, not to the freed entry at 0.
  EXPECT_EQ(holder->mValue, 0x0A0B0C0D) << "the second entry is read";
}

TEST_F(Offload, LoadingNeedsAnEarlierUnload) {
  ZnxTempFileOffloadPeripheral peripheral;
  Holder* never = Make(5);
  EXPECT_FALSE(peripheral.LoadContentOf(never));
  EXPECT_FALSE(peripheral.LoadContentOf(nullptr));
  EXPECT_FALSE(peripheral.UnloadContentOf(nullptr));
  // Failed calls write nothing. The check also passes if no file exists, since FileBytes then
  // returns an empty string.
  EXPECT_EQ(FileBytes(peripheral.GetStream().GetPath()).size(), 0u);

  // An object with no content of its own to give cannot be off-loaded.
  ZnxObject* plain = ZnxObject::Create(mManager, "plain");
  EXPECT_FALSE(peripheral.UnloadContentOf(plain));
  EXPECT_FALSE(peripheral.LoadContentOf(plain));
}

TEST_F(Offload, AFailedReUnloadLeavesNothingToLoad) {
  ZnxTempFileOffloadPeripheral peripheral;
  Holder* holder = Make(42);
  ASSERT_TRUE(peripheral.UnloadContentOf(holder));
  holder->mFailWrite = true;
  EXPECT_FALSE(peripheral.UnloadContentOf(holder));
  // The old entry was freed and the new write failed, so the record was dropped.
  EXPECT_EQ(peripheral.GetEntryOffset(holder), -1);
  EXPECT_FALSE(peripheral.LoadContentOf(holder)) << "the old entry was freed and is not read";
  // The first entry's marker still shows freed.
  EXPECT_EQ(static_cast<uint8_t>(FileBytes(peripheral.GetStream().GetPath())[0]), 0xFE);
  // The object can still go out again.
  holder->mFailWrite = false;
  EXPECT_TRUE(peripheral.UnloadContentOf(holder));
  holder->mValue = 0;
  EXPECT_TRUE(peripheral.LoadContentOf(holder));
  // The value 42 was never changed, so the newly appended entry holds it again.
  EXPECT_EQ(holder->mValue, 42);
}

TEST_F(Offload, ResetStartsAFreshFileAndDiscardDeletesIt) {
  std::string first;
  {
    ZnxTempFileOffloadPeripheral peripheral;
    Holder* holder = Make(1);
    ASSERT_TRUE(peripheral.UnloadContentOf(holder));
    first = peripheral.GetStream().GetPath();
    ASSERT_TRUE(Exists(first));
    ASSERT_TRUE(peripheral.Reset());
    EXPECT_FALSE(Exists(first));
    const std::string second = peripheral.GetStream().GetPath();
    // Reset gives a new path rather than emptying the old file.
    EXPECT_NE(second, first);
    EXPECT_TRUE(Exists(second));
    EXPECT_FALSE(peripheral.LoadContentOf(holder)) << "records are gone with the old file";
    // Keeps the new path to check it after the peripheral's destructor has run.
    first = second;
  }
  EXPECT_FALSE(Exists(first)) << "the peripheral deletes its file when it goes";
}

TEST_F(Offload, TheNullPeripheralAcceptsUnloadsAndRefusesLoads) {
  ZnxNullOffloadPeripheral peripheral;
  Holder* holder = Make(3);
  EXPECT_TRUE(peripheral.UnloadContentOf(holder));
  EXPECT_FALSE(peripheral.LoadContentOf(holder));
  EXPECT_TRUE(peripheral.CanUnloadContentOf(holder));
  EXPECT_FALSE(peripheral.CanUnloadContentOf(nullptr));
  EXPECT_FALSE(peripheral.CanLoadContentOf(holder));
  EXPECT_TRUE(peripheral.Reset());
}

TEST_F(Offload, ThePeripheralsLiveAsLongAsAManager) {
  // The fixture's manager already exists, so both shared peripherals do too.
  ASSERT_NE(ZnxOffloadPeripheral::GetNullPeripheral(), nullptr);
  ZnxOffloadPeripheral* shared = ZnxOffloadPeripheral::GetTempFilePeripheral();
  ASSERT_NE(shared, nullptr);
  ZnxManager* second = ZnxManager::Create();
  // A second manager only raises the count and does not replace the peripherals.
  EXPECT_EQ(ZnxOffloadPeripheral::GetTempFilePeripheral(), shared) << "one per process";
  second->Destroy();
  EXPECT_EQ(ZnxOffloadPeripheral::GetTempFilePeripheral(), shared) << "a manager remains";
}

}  // namespace
