/*
 * Each case writes an "Info" block holding a "Thumbnail" field into a new file in the test folder.
 * The file is then reopened in version-7 mode, and the thumbnail reader is called inside that
 * block. The test counts the thumbnails held by the manager before and after each read, to check
 * that a refused thumbnail leaves nothing behind. For an accepted one, it compares sampled picture
 * bytes with the values that were written.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sdk/foundation/znx_status.h"
#include "sdk/foundation/znx_test_folder.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/io/native/znx_native_scene_thumbnail.h"
#include "sdk/io/native/znx_native_test_files.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_thumbnail.h"

namespace {

// size, encoding and bytes give the written "Size", the "ImageEncoding" and the number of data
// values. byteValues picks the 6.x one-value-per-byte form, and picture states whether the read
// should succeed.
struct SceneThumbCase {
  int32_t size;
  int32_t encoding;
  int32_t bytes;
  bool byteValues;
  bool picture;
};

// Writes a "Thumbnail" field of the case into a file and reads it back.
class SceneThumbnailTest : public ::testing::Test {
 protected:
  void SetUp() override { mManager = ZnxManager::Create(); }
  void TearDown() override { mManager->Destroy(); }

  ZnxThumbnail* Read(const SceneThumbCase& c, std::vector<uint8_t>* picture) {
    // The counter gives each case its own file.
    const std::string path = mFolder.Sub("thumb" + std::to_string(mFiles++) + ".znx");
    ZnxNativeTestFile form;
    EXPECT_TRUE(WriteNativeTestFile(path, form, [&](ZnxFieldStream& w) {
      w.BeginField("Info");
      w.BeginBlock();
      w.BeginField("Thumbnail");
      w.BeginBlock();
      w.WriteIntField("Version", 100);
      w.WriteIntField("Format", 0);
      w.WriteIntField("Size", c.size);
      w.WriteIntField("ImageEncoding", c.encoding);
      w.BeginField("ImageData");
      if (c.byteValues) {
        // 300 keeps its low byte, 44.
        for (int32_t i = 0; i < c.bytes; ++i) w.WriteInt(i == 0 ? 300 : i % 256);
      } else {
        // Byte i holds i % 256, so each sampled position has a known value.
        std::vector<uint8_t> data(static_cast<size_t>(c.bytes));
        for (int32_t i = 0; i < c.bytes; ++i) data[static_cast<size_t>(i)] = static_cast<uint8_t>(i % 256);
        w.WriteUnsignedCharArray(c.bytes, data.data());
      }
      w.EndField();
      w.EndBlock();
      w.EndField();
      w.EndBlock();
      w.EndField();
    }));
    ZnxStatus status;
    ZnxFieldStream r(&status, true);
    r.SetVersion7Mode(true);
    EXPECT_TRUE(r.OpenFile(path.c_str())) << status.GetErrorString();
    EXPECT_TRUE(r.OpenField("Info"));
    EXPECT_TRUE(r.EnterBlock());
    ZnxThumbnail* thumbnail = ReadNativeSceneThumbnail(&r, mManager, nullptr, c.byteValues);
    // Only the bytes covered by the thumbnail's size are copied, so the vector's length shows the
    // size the reader chose.
    if (thumbnail && thumbnail->GetThumbnailImage()) {
      const uint8_t* image = thumbnail->GetThumbnailImage();
      picture->assign(image, image + thumbnail->GetSizeInBytes());
    }
    return thumbnail;
  }
  int32_t Thumbnails() const {
    int32_t count = 0;
    // Only manager objects that cast to a thumbnail are counted.
    for (int32_t i = 0; i < mManager->GetObjectCount(); ++i) count += ZnxObjectCast<ZnxThumbnail>(mManager->GetObject(i)) ? 1 : 0;
    return count;
  }

  ZnxTestFolder mFolder;
  ZnxManager* mManager = nullptr;
  int mFiles = 0;
};

}  // namespace

TEST_F(SceneThumbnailTest, PlainPicturesOnlyAndNothingLeftBehind) {
  const SceneThumbCase cases[] = {
      {64, 0, 64 * 64 * 3, false, true},  // a full RGB picture
      {64, 1, 64 * 64 * 3, false, false},  // an encoded picture is refused
      {32, 0, 100, false, false},          // no such size
      {64, 0, 100, false, true},           // short data: the rest is black
      {64, 0, 20000, true, true},          // 6.x form, values past the buffer ignored
  };
  for (const SceneThumbCase& c : cases) {
    std::vector<uint8_t> picture;
    const int32_t before = Thumbnails();
    ZnxThumbnail* thumbnail = Read(c, &picture);
    EXPECT_EQ(thumbnail != nullptr, c.picture) << c.size << " " << c.encoding << " " << c.bytes;
    if (!thumbnail) {
      EXPECT_EQ(Thumbnails(), before) << "a refused thumbnail is destroyed";
      continue;
    }
    ASSERT_EQ(picture.size(), 64u * 64u * 3u);
    const size_t given = std::min<size_t>(static_cast<size_t>(c.bytes), picture.size());
    // Every 97th byte is checked.
    for (size_t i = 0; i < picture.size(); i += 97) {
      // Positions at or past the written count must be 0. In the 6.x case the written count is
      // min(20000, 12288) = 12288, so every byte comes from the data; position 0 there holds 44.
      const uint8_t expected = i >= given ? 0 : (c.byteValues && i == 0) ? 44 : static_cast<uint8_t>(i % 256);
      ASSERT_EQ(picture[i], expected) << i;
    }
    // In the array form, byte 0 is 0 % 256 = 0.
    EXPECT_EQ(picture[0], c.byteValues ? 44 : 0);
  }
}
