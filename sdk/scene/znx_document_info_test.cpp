/*
 * Tests the information record and the thumbnail it points to, with a fresh manager in each test.
 * The thumbnail tests fix how size, data format and custom width and height decide the buffer
 * length, including what happens on bad or huge sizes. The record tests cover the single-source
 * thumbnail connection and what Clear and Copy keep.
 */
#include "sdk/scene/znx_document_info.h"

#include <gtest/gtest.h>

#include <vector>

#include "sdk/foundation/znx_date_time.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_thumbnail.h"

namespace {

class DocumentInfoTest : public ::testing::Test {
 protected:
  void SetUp() override { mManager = ZnxManager::Create(); }
  void TearDown() override { mManager->Destroy(); }
  ZnxManager* mManager = nullptr;
};

TEST_F(DocumentInfoTest, NewThumbnailHasNoPicture) {
  ZnxThumbnail* thumbnail = ZnxThumbnail::Create(mManager, "thumb");
  EXPECT_EQ(thumbnail->GetSize(), 0);
  EXPECT_EQ(thumbnail->GetDataFormat(), 0);
  EXPECT_EQ(thumbnail->GetSizeInBytes(), 0u);
  EXPECT_EQ(thumbnail->GetThumbnailImage(), nullptr);
  const uint8_t pixel[3] = {1, 2, 3};
  // A thumbnail of size 0 has no buffer, so writing an image fails. A format change is not taken
  // either: the format stays 0.
  EXPECT_FALSE(thumbnail->SetThumbnailImage(pixel));
  thumbnail->SetDataFormat(2);
  EXPECT_EQ(thumbnail->GetDataFormat(), 0);
}

TEST_F(DocumentInfoTest, ThumbnailSizes) {
  // width and height go into CustomWidth and CustomHeight, which matter only for size -1. bytes is
  // the buffer length expected afterwards.
  struct Case {
    int32_t format;
    int32_t size;
    int32_t width;
    int32_t height;
    uint64_t bytes;
    int32_t sizeAfter;
  } const cases[] = {
      {1, 64, 100, 100, 16384, 64},     {0, 128, 100, 100, 49152, 128},
      {0, -1, 100, 100, 30000, -1},     {1, -1, 100, 100, 40000, -1},
      {0, 32, 100, 100, 0, 0},          {0, -1, 0, 100, 0, -1},
      {1, -1, -5, 100, 0, -1},          {1, -1, 100000, 100000, 0, -1},
      {1, -1, 4096, 4096, 4096ull * 4096 * 4, -1},
  };
  for (const Case& c : cases) {
    ZnxThumbnail* thumbnail = ZnxThumbnail::Create(mManager, "thumb");
    thumbnail->CustomWidth.Set(&c.width, 10);
    thumbnail->CustomHeight.Set(&c.height, 10);
    thumbnail->SetDataFormat(c.format);
    thumbnail->SetSize(c.size);
    EXPECT_EQ(thumbnail->GetSize(), c.sizeAfter) << c.size << " " << c.width;
    EXPECT_EQ(thumbnail->GetSizeInBytes(), c.bytes) << c.size << " " << c.width;
    EXPECT_EQ(thumbnail->GetAllocatedSizeInBytes(), c.bytes);
    EXPECT_EQ(thumbnail->GetThumbnailImage() != nullptr, c.bytes != 0);
    // Every size other than 0 accepts a write, even the -1 rows whose buffer is empty. The source
    // holds one spare byte.
    if (c.sizeAfter != 0) {
      std::vector<uint8_t> image(c.bytes + 1, 7);
      EXPECT_TRUE(thumbnail->SetThumbnailImage(image.data()));
    }
    ZnxObject::Destroy(thumbnail);
  }
}

TEST_F(DocumentInfoTest, ThumbnailBufferFollowsFormatAndCopy) {
  ZnxThumbnail* thumbnail = ZnxThumbnail::Create(mManager, "thumb");
  thumbnail->SetSize(64);
  // At size 64 with format 0 the buffer is 64*64*3 = 12288 bytes; switching to format 1 regrows it
  // to 16384.
  EXPECT_EQ(thumbnail->GetSizeInBytes(), 12288u);
  // Writing a full RGBA picture after the format changes must fit the buffer.
  thumbnail->SetDataFormat(1);
  EXPECT_EQ(thumbnail->GetSizeInBytes(), 16384u);
  EXPECT_EQ(thumbnail->GetAllocatedSizeInBytes(), 16384u);
  std::vector<uint8_t> image(16384, 9);
  EXPECT_TRUE(thumbnail->SetThumbnailImage(image.data()));
  // The recorded custom size does not follow later property changes.
  ZnxThumbnail* custom = ZnxThumbnail::Create(mManager, "custom");
  const int32_t two = 2;
  custom->CustomWidth.Set(&two, 10);
  custom->CustomHeight.Set(&two, 10);
  custom->SetSize(-1);
  const int32_t many = 50;
  custom->CustomWidth.Set(&many, 10);
  // A 2 by 2 picture at three bytes each gives 12 bytes; setting CustomWidth to 50 afterwards
  // leaves the buffer as it was.
  EXPECT_EQ(custom->GetSizeInBytes(), 12u);
  ZnxThumbnail* copy = ZnxThumbnail::Create(mManager, "copy");
  // The copy takes the format, the size and the image bytes.
  copy->Copy(*thumbnail);
  EXPECT_EQ(copy->GetDataFormat(), 1);
  EXPECT_EQ(copy->GetSize(), 64);
  EXPECT_EQ(copy->GetThumbnailImage()[100], 9);
  // Copying from the custom thumbnail brings back format 0 and its recorded 12-byte size.
  copy->Copy(*custom);
  EXPECT_EQ(copy->GetDataFormat(), 0);
  EXPECT_EQ(copy->GetSizeInBytes(), 12u);
}

TEST_F(DocumentInfoTest, ThumbnailConnection) {
  ZnxDocumentInfo* info = ZnxDocumentInfo::Create(mManager, "info");
  EXPECT_EQ(info->GetSceneThumbnail(), nullptr);
  ZnxThumbnail* first = ZnxThumbnail::Create(mManager, "first");
  ZnxThumbnail* second = ZnxThumbnail::Create(mManager, "second");
  info->SetSceneThumbnail(first);
  info->SetSceneThumbnail(second);
  // The second set replaced the first rather than adding to it.
  EXPECT_EQ(info->GetSceneThumbnail(), second);
  EXPECT_EQ(info->SceneThumbnail.CountSources(), 1);
  info->SetSceneThumbnail(nullptr);
  EXPECT_EQ(info->SceneThumbnail.CountSources(), 0);
  ZnxNode* node = ZnxNode::Create(mManager, "node");
  // A node connected directly is a source, but it is not a thumbnail.
  info->SceneThumbnail.ConnectSource(node);
  EXPECT_EQ(info->GetSceneThumbnail(), nullptr);
}

TEST_F(DocumentInfoTest, ClearAndCopy) {
  ZnxDocumentInfo* info = ZnxDocumentInfo::Create(mManager, "info");
  EXPECT_TRUE(info->mTitle.IsEmpty());
  ZnxDateTime date;
  info->Original_DateTime_GMT.Get(&date, 23);
  EXPECT_EQ(date, ZnxDateTime());
  info->mTitle = "title";
  info->mComment = "comment";
  const ZnxString url("/files/a.znx");
  const ZnxString app("Vistrel");
  info->DocumentUrl.Set(&url, 18);
  info->Original_ApplicationName.Set(&app, 18);
  info->LastSaved_ApplicationName.Set(&app, 18);
  ZnxThumbnail* thumbnail = ZnxThumbnail::Create(mManager, "thumb");
  info->SetSceneThumbnail(thumbnail);

  ZnxDocumentInfo* copy = ZnxDocumentInfo::Create(mManager, "copy");
  // The texts and property values come over; the thumbnail connection does not.
  copy->Copy(*info);
  EXPECT_STREQ(copy->mTitle.Buffer(), "title");
  EXPECT_STREQ(copy->mComment.Buffer(), "comment");
  EXPECT_STREQ(copy->LastSaved_ApplicationName.GetString().Buffer(), "Vistrel");
  EXPECT_EQ(copy->GetSceneThumbnail(), nullptr);

  // Clear empties the texts, the groups and the thumbnail but keeps DocumentUrl.
  info->Clear();
  EXPECT_TRUE(info->mTitle.IsEmpty());
  EXPECT_TRUE(info->Original_ApplicationName.GetString().IsEmpty());
  EXPECT_STREQ(info->DocumentUrl.GetString().Buffer(), "/files/a.znx");
  EXPECT_EQ(info->GetSceneThumbnail(), nullptr);
}

}  // namespace
