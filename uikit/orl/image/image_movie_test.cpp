// Image files shown as one-frame movies, the image URL test, and the default image loader.

#include "uikit/orl/image/image_movie.h"
#include "uikit/orl/image/image_test_support.h"
#include "uikit/orl/movie_data_def.h"
#include "uikit/orl/shape/image_shape_character_def.h"
#include "uikit/render/image/paint_fill.h"
#include "uikit/render/image/test_image_writers.h"

#include <gtest/gtest.h>

#include <fstream>

namespace Calyxa::Testing {
namespace {

TEST(IsProtocolImageTest, ImageUrlsInEitherCaseWithOrWithoutTheSPrefix) {
  struct Case {
    const char* url;
    bool result;
    int32_t isImg, prefixed;
  } const cases[] = {
      {"img://x", true, 1, 0},     {"IMG://x", true, 1, 0},         {"imgps://pic", true, 0, 0},
      {"simgps://x", true, 0, 1},  {"SIMG://pic", true, 1, 1},      {"img://", false, 0, 0},
      {"simg:/", false, 0, 0},     {"http://img://", false, 0, 0}, {"imgx://abc", false, 0, 0},
      {"s", false, 0, 0},          {"", false, 0, 0},
  };
  for (const Case& c : cases) {
    // The outputs start at -1, so a match that fails to write them shows up.
    int32_t isImg = -1, prefixed = -1;
    EXPECT_EQ(Orl::IsProtocolImage(c.url, &isImg, &prefixed), c.result) << c.url;
    if (c.result) {
      EXPECT_EQ(isImg, c.isImg) << c.url;
      EXPECT_EQ(prefixed, c.prefixed) << c.url;
    }
  }
  EXPECT_TRUE(Orl::IsProtocolImage("img://abc", nullptr, nullptr));
}

TEST(FileFormatToImageFormatTest, EachLoaderFormatMapsToItsReader) {
  // Each pair is a loader format and its expected registry format; 12 and 2 are not in the switch
  // and map to 1.
  const std::pair<int32_t, int32_t> cases[] = {{10, 2}, {11, 4}, {13, 5}, {14, 3}, {21, 6},
                                               {23, 11}, {24, 8}, {27, 7}, {12, 1}, {2, 1}};
  for (const auto& c : cases) EXPECT_EQ(Orl::FileFormatToImageFormat(c.first), c.second) << c.first;
}

class ImageMovieTest : public ImageLoaderTest {
 protected:
  // Writes the bytes to a file in the test folder and answers its path.
  std::string WriteBytes(const char* name, const std::string& bytes) {
    const std::string path = folder_.PathOf(name);
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    return path;
  }
};

// A 100 by 50 PNG is loaded as a movie; at 20 twips per pixel, its shape's bounds are 2000 by
// 1000.
TEST_F(ImageMovieTest, APngFileBecomesAOneFrameMovieShowingIt) {
  std::vector<uint8_t> rows(size_t(100) * 50 * 4, 0xC0);
  const std::string path = WriteBytes("pic.png", Render::Testing::WritePng({}, 100, 50, rows));
  Orl::MovieDefImpl* def =
      loader_->CreateMovie(path.c_str(), Orl::LoaderImpl::Load_ImageFiles | Orl::LoaderImpl::Load_WaitCompletion);
  ASSERT_NE(def, nullptr) << Messages();
  EXPECT_EQ(def->GetFrameCount(), 1u);
  // Character 0 holds the image resource and character 1 the image shape, as InitImageMovie adds
  // them.
  Orl::ImageResource* image = ImageOf(def, 0);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->GetImage()->GetSize().Width, 100u);
  Orl::ImageShapeCharacterDef* imageShape = nullptr;
  {
    Orl::CharacterLookup shape;
    ASSERT_TRUE(def->LookupCharacter(1, &shape));
    // The cast answers null if character 1 is some other kind, and the assertion below catches
    // that.
    imageShape = dynamic_cast<Orl::ImageShapeCharacterDef*>(shape.Def);
  }
  ASSERT_NE(imageShape, nullptr);
  EXPECT_EQ(imageShape->GetBoundsLocal(), (Orl::RectF{0, 0, 2000, 1000}));
  // The corner of the bounds counts as inside; one twip past it does not.
  EXPECT_TRUE(imageShape->DefPointTestLocal(2000, 1000, false));
  EXPECT_FALSE(imageShape->DefPointTestLocal(2001, 10, false));
  ASSERT_NE(imageShape->GetFill(), nullptr);
  // Twips to pixels: (2000, 1000) shows pixel (100, 50).
  EXPECT_FLOAT_EQ(imageShape->GetFill()->FillMatrix.M[0][0] * 2000, 100.0f);
  EXPECT_FLOAT_EQ(imageShape->GetFill()->FillMatrix.M[1][1] * 1000, 50.0f);
  // Frame 0's playlist holds only the one placement tag.
  const Orl::FrameTagList frame = def->GetDataDef()->GetPlaylist(0);
  EXPECT_EQ(frame.Count, 1u);
  EXPECT_EQ(def->GetBindState() & 0x30F, 0x302u);
  def->Release();
}

TEST_F(ImageMovieTest, AnImageLoadedOnATaskManagerIsWaitedFor) {
  // With a task manager installed, the load runs as a task; the test waits for the load, then
  // joins the manager's work before checking.
  auto* manager = new LoaderTestThreadManager;
  loader_->SetState(State_TaskManager, manager);
  const std::string path = WriteBytes("async.png", Render::Testing::WritePng({}, 8, 4, std::vector<uint8_t>(8 * 4 * 4, 9)));
  Orl::MovieDefImpl* def = loader_->CreateMovie(path.c_str(), Orl::LoaderImpl::Load_ImageFiles);
  ASSERT_NE(def, nullptr);
  def->WaitForLoadFinish(false);
  manager->Join();
  // Exactly one task is submitted for the one image.
  EXPECT_EQ(manager->submitted.load(), 1);
  EXPECT_EQ(def->GetDataDef()->GetLoadData()->GetLoadState(), Orl::MovieLoadData::Load_Finished);
  EXPECT_EQ(def->GetBindState() & 0x30F, 0x302u);
  EXPECT_NE(ImageOf(def, 0), nullptr);
  def->Release();
  // A file that is no image ends the load as failed: the waiter wakes.
  const std::string gif = WriteBytes("async.gif", std::string("GIF89a") + std::string(20, '\0'));
  Orl::MovieDefImpl* failed = loader_->CreateMovie(gif.c_str(), Orl::LoaderImpl::Load_ImageFiles);
  // CreateMovie may answer null for the failed image, so the wait is checked only when it returns
  // a definition.
  if (failed) {
    failed->WaitForLoadFinish(false);
    manager->Join();
    EXPECT_EQ(failed->GetDataDef()->GetLoadData()->GetLoadState(), Orl::MovieLoadData::Load_Failed);
    EXPECT_EQ(failed->GetBindState() & 0xF, 4u);
    failed->Release();
  }
  // The manager is joined and unset before its release, so no task still runs on it.
  manager->Join();
  loader_->SetState(State_TaskManager, nullptr);
  manager->Release();
}

TEST_F(ImageMovieTest, ImagesWithoutAReaderFailTheLoad) {
  // Each case names what it tests, the file, whether the registry is installed and the message the
  // failure must log.
  struct Case {
    const char* what;
    const char* name;
    std::string bytes;
    bool registry;
    const char* message;
  } const cases[] = {
      {"GIF", "pic.gif", std::string("GIF89a") + std::string(20, '\0'), true, "Default image loader failed to load '"},
      {"PNG without a registry", "pic.png", Render::Testing::WritePng({}, 2, 2, std::vector<uint8_t>(16, 1)), false,
       "Image file handler registry is not installed - can't load image data"},
  };
  for (const Case& c : cases) {
    log_->messages.clear();
    // The registry state is set per case, so the PNG case runs without one.
    loader_->SetState(State_ImageFileRegistry, c.registry ? registry_ : nullptr);
    const std::string path = WriteBytes(c.name, c.bytes);
    EXPECT_EQ(loader_->CreateMovie(path.c_str(), Orl::LoaderImpl::Load_ImageFiles | Orl::LoaderImpl::Load_WaitCompletion),
              nullptr)
        << c.what;
    EXPECT_NE(Messages().find(c.message), std::string::npos) << c.what << ": " << Messages();
  }
}

}  // namespace
}  // namespace Calyxa::Testing
