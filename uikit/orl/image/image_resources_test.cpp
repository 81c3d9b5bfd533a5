// Images a movie names by file and by rectangle: loaded per binding with the binding's states,
// shared through the resource library by key, scaled to their declared size, and confined to
// the movie's folder.

#include "uikit/orl/image/image_data_creators.h"
#include "uikit/orl/image/image_test_support.h"
#include "uikit/render/image/image_creator.h"
#include "uikit/render/image/test_image_writers.h"

#include <gtest/gtest.h>

#include <fstream>

namespace Calyxa::Testing {
namespace {

// A fixture for movies that name images: its helpers write PNG files into the test folder and load
// a movie built from given tags, waiting for completion.
class ImageResourcesTest : public ImageLoaderTest {
 protected:
  void WritePng(const char* name, uint32_t w, uint32_t h) {
    // Every pixel byte is 0x80; only the sizes matter to these tests.
    std::vector<uint8_t> rows(size_t(w) * h * 4, 0x80);
    const std::string png = Render::Testing::WritePng({}, w, h, rows);
    std::ofstream(folder_.PathOf(name), std::ios::binary).write(png.data(), std::streamsize(png.size()));
  }
  Orl::MovieDefImpl* Load(const char* name, const std::vector<SwfBytes>& tags) {
    const std::string path = Write(name, SwfMovieOf(tags));
    return loader_->CreateMovie(path.c_str(), Orl::LoaderImpl::Load_WaitCompletion);
  }
};

// Both movies name pic.png with a target of 256 by 128, so the 512 by 512 file is opened once,
// shared as one resource, and scaled by 0.5 and 0.25.
TEST_F(ImageResourcesTest, AnImageFileTwoMoviesNameIsLoadedOnceAndScaledToItsTarget) {
  WritePng("pic.png", 512, 512);
  const SwfBytes tag = SwfDefineExternalImageTag(1, 11, 256, 128, "pic", "pic.png");
  Orl::MovieDefImpl* a = Load("a.swf", {tag});
  Orl::MovieDefImpl* b = Load("b.swf", {tag});
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  Orl::ImageResource* ra = ImageOf(a, 1);
  Orl::ImageResource* rb = ImageOf(b, 1);
  ASSERT_NE(ra, nullptr) << Messages();
  EXPECT_EQ(ra, rb);
  EXPECT_EQ(opener_->opens.load(), 3);  // the two movies and the picture once
  Render::Matrix2x4 m;
  ra->GetImage()->GetMatrix(&m);
  EXPECT_FLOAT_EQ(m.GetXScale(), 0.5f);
  EXPECT_FLOAT_EQ(m.GetYScale(), 0.25f);
  // 0x101 is the header's 0x100 | use, with use 1.
  EXPECT_EQ(ra->GetResourceTypeCode(), 0x101u);
  a->Release();
  b->Release();
}

TEST(ImageTargetScaleTest, ZeroTargetOrSizeKeepsScaleOne) {
  // Each case is a target, a size and the expected scale: the scale is target over size and may
  // exceed 1 (30 over 10 gives 3), and it is 1 when either value is 0.
  struct Case {
    uint32_t target, size;
    float scale;
  } const cases[] = {{256, 512, 0.5f}, {128, 512, 0.25f}, {0, 512, 1.0f}, {64, 0, 1.0f}, {30, 10, 3.0f}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(Orl::ImageTargetScale(c.target, c.size), c.scale) << c.target << "/" << c.size;
}

TEST_F(ImageResourcesTest, GradientImagesAndFontTexturesKeepTheirOwnSizeAndUse) {
  WritePng("grad.png", 64, 1);
  // The gradient tag takes id 4 and the texture tag id 0x60005; the gradient resource is looked up
  // under 4 | 0x50000.
  Orl::MovieDefImpl* def = Load("g.swf", {SwfDefineExternalGradientImageTag(4, 11, 64, "grad.png"),
                                          SwfDefineExternalImageTag(0x60005, 11, 0, 0, "", "grad.png")});
  ASSERT_NE(def, nullptr);
  Orl::ImageResource* gradient = ImageOf(def, 0x50004);
  ASSERT_NE(gradient, nullptr) << Messages();
  Render::Matrix2x4 m;
  gradient->GetImage()->GetMatrix(&m);
  EXPECT_FLOAT_EQ(m.GetXScale(), 1.0f);
  EXPECT_FLOAT_EQ(m.GetYScale(), 1.0f);
  // Bits 16-27 of 6 mark a texture: use 3. The id keeps bits 0-16 and 19 only.
  Orl::ImageResource* texture = ImageOf(def, 0x60005 & 0x9FFFF);
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->GetUse(), 1u);
  def->Release();
}

TEST_F(ImageResourcesTest, NamesOutsideTheMovieFolderAreRefused) {
  WritePng("pic.png", 4, 4);
  const std::string absolute = folder_.PathOf("pic.png");
  // Parent steps, absolute paths, drive paths, network paths and a URL are all refused.
  const char* names[] = {"../pic.png", "sub/../../pic.png", absolute.c_str(), "C:\\pic.png", "\\\\server\\share\\pic.png",
                         "file:///etc/passwd"};
  for (const char* name : names) {
    EXPECT_FALSE(Orl::IsConfinedImageName(name)) << name;
    log_->messages.clear();
    const int opensBefore = opener_->opens.load();
    Orl::MovieDefImpl* def = Load("bad.swf", {SwfDefineExternalImageTag(1, 11, 0, 0, "", name)});
    ASSERT_NE(def, nullptr) << name;
    EXPECT_EQ(ImageOf(def, 1), nullptr) << name;
    // The refusal comes before any open; the movie still loads, just without image 1.
    EXPECT_EQ(opener_->opens.load(), opensBefore + 1) << name << ": only the movie is opened";
    EXPECT_NE(Messages().find("Failed to load image '"), std::string::npos) << name;
    def->Release();
  }
  // Dots inside a name, as in "a..b.png", are not a parent step and are accepted.
  for (const char* name : {"pic.png", "sub/pic.png", "a..b.png"}) EXPECT_TRUE(Orl::IsConfinedImageName(name)) << name;
}

TEST_F(ImageResourcesTest, ASubImageShowsARectangleOfItsBoundBaseImage) {
  WritePng("atlas.png", 16, 8);
  // The base tag's id 0x90002 is what sub-image 3 names, since DefineSubImageLoader adds 0x90000
  // to base 2.
  Orl::MovieDefImpl* def = Load("s.swf", {SwfDefineExternalImageTag(0x90002, 11, 0, 0, "", "atlas.png"),
                                          SwfDefineSubImageTag(3, 2, 4, 2, 12, 6), SwfDefineSubImageTag(5, 9, 0, 0, 1, 1)});
  ASSERT_NE(def, nullptr);
  Orl::ImageResource* sub = ImageOf(def, 3);
  ASSERT_NE(sub, nullptr) << Messages();
  const Render::Rect rect = sub->GetImage()->GetRect();
  // The image keeps the tag's rectangle, while its size stays the base's 16 pixels of width.
  EXPECT_EQ(rect, (Render::Rect{4, 2, 12, 6}));
  EXPECT_EQ(static_cast<Orl::SubImageResource*>(sub)->GetRect(), rect);
  EXPECT_EQ(sub->GetImage()->GetSize().Width, 16u);
  // A base that is missing leaves the slot empty.
  EXPECT_EQ(ImageOf(def, 5), nullptr);
  def->Release();
}

}  // namespace
}  // namespace Calyxa::Testing

namespace Calyxa::Testing {
namespace {

// Counts the images it makes from sources.
class CountingImageCreator : public Render::ImageCreator {
 public:
  // Counts each call, then leaves the work to the base class.
  Render::Image* CreateImage(const Render::ImageCreateInfo& info, Render::ImageSource* source) override {
    ++made;
    return Render::ImageCreator::CreateImage(info, source);
  }
  int made = 0;
};

// Two loads of one file with different image creators share the data definition but get separate
// bindings, and each creator makes exactly one image.
TEST_F(ImageResourcesTest, EachBindingsImageCreatorMakesItsOwnImagesFromImageTags) {
  // Images wait for the binding (bit 31), and the movie's data is shared whatever the creator
  // (0x80): two bindings of one load.
  const uint32_t flags = Orl::LoaderImpl::Load_WaitCompletion | 0x80000000u | Orl::LoaderImpl::Load_NoImageCreatorKey;
  const SwfBytes body = SwfZlib({0, 1, 2, 3});
  const std::string path = Write("tagged.swf", SwfMovieOf({SwfDefineBitsLosslessTag(false, 3, 5, 1, 1, 0, body)}));
  auto* first = new CountingImageCreator;
  auto* second = new CountingImageCreator;
  loader_->SetState(State_ImageCreator, first);
  Orl::MovieDefImpl* a = loader_->CreateMovie(path.c_str(), flags);
  loader_->SetState(State_ImageCreator, second);
  Orl::MovieDefImpl* b = loader_->CreateMovie(path.c_str(), flags);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->GetDataDef(), b->GetDataDef());
  EXPECT_NE(a, b);
  Orl::ImageResource* ra = ImageOf(a, 3);
  Orl::ImageResource* rb = ImageOf(b, 3);
  ASSERT_TRUE(ra && rb);
  // Each binding holds its own resource for image 3.
  EXPECT_NE(ra, rb);
  EXPECT_EQ(first->made, 1);
  EXPECT_EQ(second->made, 1);
  // The second creator's image decodes to the expected pixels.
  EXPECT_EQ(DecodeImage(rb->GetImage()).Pixels, (std::vector<uint8_t>{1, 2, 3}));
  a->Release();
  b->Release();
  // The creators are released only after the movies that used them.
  first->Release();
  second->Release();
}

}  // namespace
}  // namespace Calyxa::Testing
