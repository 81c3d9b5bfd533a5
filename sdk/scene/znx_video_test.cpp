/*
 * Checks a new video's defaults, enum labels, kind flag and property order. Also checks that the
 * file-name setters refuse null or empty names, and that Copy takes the plain members and property
 * values but no connections.
 */
#include "sdk/scene/znx_video.h"

#include <gtest/gtest.h>

#include "sdk/object/znx_manager.h"
#include "sdk/object/znx_string_list.h"

namespace {

// Each test gets a fresh manager holding one video named "clip".
class VideoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mManager = ZnxManager::Create();
    mVideo = ZnxVideo::Create(mManager, "clip");
  }
  void TearDown() override { mManager->Destroy(); }

  ZnxManager* mManager = nullptr;
  ZnxVideo* mVideo = nullptr;
};

}  // namespace

TEST_F(VideoTest, NewVideoDefaults) {
  ASSERT_NE(mVideo, nullptr);
  EXPECT_TRUE(mVideo->GetFileName().IsEmpty());
  EXPECT_EQ(mVideo->GetFrameRate(), 0.0);
  EXPECT_EQ(mVideo->GetInterlaceMode(), ZnxVideo::eNone);
  EXPECT_EQ(mVideo->GetAccessMode(), ZnxVideo::eDisk);
  EXPECT_FALSE(mVideo->GetUseMipMap());
  EXPECT_TRUE(mVideo->GetOriginalFormat());
  EXPECT_EQ(mVideo->GetOffset().Get(), 0);
  EXPECT_STREQ(mVideo->Path.GetPropertyDataType().GetName(), "XRefUrl");
  // Enum labels are looked up by value: 6 is the last interlace label and 2 the last access label.
  EXPECT_STREQ(mVideo->InterlaceMode.GetEnumValue(6), "FullEvenOdd");
  EXPECT_STREQ(mVideo->AccessMode.GetEnumValue(2), "DiskAsync");
  EXPECT_STREQ(mVideo->GetClassNamePrefix(), "Video::");
  const ZnxStringList flags = mVideo->GetKindFlags();
  ASSERT_EQ(flags.GetCount(), 1);
  EXPECT_STREQ(flags.GetStringAt(0), "Clip");
  // Properties are listed in the order files store them.
  const char* const order[] = {"ImageSequence", "ImageSequenceOffset", "FrameRate", "LastFrame",
                               "Width", "Height", "Path", "StartFrame", "StopFrame", "PlaySpeed",
                               "Offset", "InterlaceMode", "FreeRunning", "Loop", "AccessMode"};
  // Walks the properties in sequence; a missing one stops the test at the name it expected there.
  ZnxProperty property = mVideo->GetFirstProperty();
  for (const char* name : order) {
    ASSERT_TRUE(property.IsValid()) << name;
    EXPECT_STREQ(property.GetName(), name);
    property = mVideo->GetNextProperty(property);
  }
}

TEST_F(VideoTest, FileNamesRefuseEmptyAndKeepEqual) {
  EXPECT_FALSE(mVideo->SetFileName(nullptr));
  EXPECT_FALSE(mVideo->SetFileName(""));
  EXPECT_TRUE(mVideo->SetFileName("/maps/wood.png"));
  EXPECT_STREQ(mVideo->GetFileName().CStr(), "/maps/wood.png");
  // Setting the same name again still returns true.
  EXPECT_TRUE(mVideo->SetFileName("/maps/wood.png"));
  EXPECT_FALSE(mVideo->SetRelativeFileName(""));
  EXPECT_TRUE(mVideo->SetRelativeFileName("maps/wood.png"));
  EXPECT_STREQ(mVideo->GetRelativeFileName(), "maps/wood.png");
}

TEST_F(VideoTest, CopyTakesMembersButNotConnections) {
  mVideo->SetFileName("/a/b.avi");
  mVideo->SetRelativeFileName("b.avi");
  mVideo->SetOriginalFilename("orig.avi");
  mVideo->SetUseMipMap(true);
  mVideo->SetOriginalFormat(false);
  mVideo->SetLoop(true);
  // Connecting the video as a source of user's root gives the video a destination, and the copy
  // must not gain one.
  ZnxObject* user = ZnxObject::Create(mManager, "user");
  user->GetRootProperty().ConnectSource(mVideo);
  ZnxVideo* copy = ZnxVideo::Create(mManager, "copy");
  copy->Copy(*mVideo);
  EXPECT_STREQ(copy->GetFileName().CStr(), "/a/b.avi");
  EXPECT_STREQ(copy->GetRelativeFileName(), "b.avi");
  EXPECT_STREQ(copy->GetOriginalFilename(), "orig.avi");
  EXPECT_TRUE(copy->GetUseMipMap());
  EXPECT_FALSE(copy->GetOriginalFormat());
  EXPECT_TRUE(copy->GetLoop());
  EXPECT_EQ(copy->GetRootProperty().CountDestinations(), 0);
  // The reset clears the original file name and turns original format back on.
  copy->ResetOriginalFile();
  EXPECT_STREQ(copy->GetOriginalFilename(), "");
  EXPECT_TRUE(copy->GetOriginalFormat());
}
