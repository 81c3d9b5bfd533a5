/*
 * Tests the image side of a text field: image tags resolved from exports or protocol URLs, the
 * by-name substitution table, and script substitution requests that are checked and turned into
 * descriptors. The fixture exports a 4 x 3 image, a resource that is not an image, and an image
 * resource with no image. It routes the field's own log and the global log to two recording logs,
 * so each warning can be checked where it lands. Sizes are checked in twips, 20 per pixel, and
 * each matrix is traced from the image's pixel size to the requested size.
 */
#include "uikit/kernel/recording_log.h"
#include "uikit/orl/image/image_resource.h"
#include "uikit/orl/movie/movie_test_support.h"
#include "uikit/orl/movie_data_def.h"
#include "uikit/orl/resource_handle.h"
#include "uikit/orl/text/edit_text_char.h"
#include "uikit/orl/text/format_runs.h"
#include "uikit/orl/text/image_desc.h"
#include "uikit/orl/text/paragraph.h"
#include "uikit/orl/text/styled_text.h"
#include "uikit/orl/text/text_field.h"
#include "uikit/orl/text/text_format.h"
#include "uikit/orl/text/text_view.h"
#include "uikit/render/image/image_creator.h"
#include "uikit/render/image/raw_image.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Calyxa::Orl {
namespace text_field_images_test {

// An export that is not an image (a sound's type code).
class SoundLikeResource : public Resource {
 public:
  // 0x0400 lies above the type-code range ImageOfExport accepts as images, so the export is found
  // yet skipped with no message.
  uint32_t GetResourceTypeCode() const override { return 0x0400; }
};

// Serves "img://ok" only, with a 5 x 2 image, and counts what it was asked.
class ProtocolCreator : public Render::ImageCreator {
 public:
  // Any other URL is refused here, so LoadProtocolImage is never reached for it.
  bool AllowsImageProtocol(const String& url) const override { return std::string(url.ToCStr()) == "img://ok"; }
  Render::Image* LoadProtocolImage(const Render::ImageCreateInfo&, const String& url) override {
    loads.push_back(url.ToCStr());
    // Being 5 pixels wide gives a default width of 100 twips in the protocol test.
    return Render::RawImage::Create(Render::Format_R8G8B8A8, 1, {5, 2}, 0, nullptr, nullptr);
  }
  std::vector<std::string> loads;
};

class TextFieldImagesTest : public Testing::ThreeFrameMovieTest {
 protected:
  // The global log is installed before the field is made. Messages sent through LogGlobalMessage
  // in ImageOfExport and ImageOfProtocol then land in global_, while those given the field's log
  // land in log_.
  void SetUp() override {
    ThreeFrameMovieTest::SetUp();
    if (HasFatalFailure()) return;
    Export("pic", MakeImageResource(4, 3), 100);
    Export("sound", new SoundLikeResource, 101);
    Export("blank", new ImageResource(nullptr, 0), 102);
    log_ = new Testing::RecordingLog;
    global_ = new Testing::RecordingLog;
    Log::SetGlobalLog(global_);
    field_ = Field();
  }
  // The field is released first, and the global log is unset before global_ is released, so no
  // global log is left pointing at it.
  void TearDown() override {
    field_->Release();
    Log::SetGlobalLog(nullptr);
    log_->Release();
    global_->Release();
    ThreeFrameMovieTest::TearDown();
  }
  // Builds an image resource around a new raw image of w x h pixels; a 0 x 0 request still yields
  // an image, which AnEmptyImageIsSkipped asserts.
  static Resource* MakeImageResource(uint32_t w, uint32_t h) {
    Render::RawImage* image = Render::RawImage::Create(Render::Format_R8G8B8A8, 1, {w, h}, 0, nullptr, nullptr);
    auto* resource = new ImageResource(image, 0);
    if (image) image->Release();
    return resource;
  }
  // Registers the resource under that name and id on the movie's data definition, then drops the
  // reference the caller got from new.
  void Export(const char* name, Resource* resource, uint32_t id) {
    def_->GetDataDef()->AddExport(String(name), id, ResourceHandle(resource));
    resource->Release();
  }
  TextField* Field() {
    auto* def = new EditTextChar;
    def->SetBuiltInDefaults();
    def->TextRect = Render::RectF{0, 0, 4000, 2000};
    // A field with its own log, so that the export warnings can be read.
    struct LoggingField : TextField {
      using TextField::TextField;
      // Only the missing-export warning is sent to the field's log; every other warning in
      // ProcessImageTags goes through the global log.
      Log* GetLog() const override { return log; }
      Log* log = nullptr;
    };
    auto* field = new LoggingField(def, def_, movie_->GetScriptRoot(), nullptr, 3);
    field->log = log_;
    def->Release();
    return field;
  }
  // A width or height of 0 asks ProcessImageTags to take it from the image; vspace is added to the
  // image's height before the baseline offset is derived.
  static ImageDesc* Tag(const char* source, float width = 0, float height = 0, int32_t vspace = 0) {
    auto* desc = new ImageDesc;
    desc->Source = source;
    desc->Width = width;
    desc->Height = height;
    desc->VSpace = vspace;
    return desc;
  }
  void Process(std::vector<ImageDesc*> tags) {
    ArrayBuf<ImageDesc*> list;
    for (ImageDesc* t : tags) list.PushBack(t);
    field_->ProcessImageTags(list);
  }

  TextField* field_ = nullptr;
  Testing::RecordingLog* log_ = nullptr;
  Testing::RecordingLog* global_ = nullptr;
};

// Worked numbers for natural: w=4 and h=3 pixels give Width 80 and Height 60 twips, and
// BaselineOffset 60*0.05=3. The scales are sx=80/4=20 and sy=60/3=20, so the translation -3
// becomes -3*20=-60.
TEST_F(TextFieldImagesTest, ExportedImagesAreSizedAndPlaced) {
  ImageDesc* natural = Tag("pic");
  ImageDesc* sized = Tag("pic", 160, 120, 40);
  Process({natural, sized});
  // 4 x 3 pixels at 20 twips each.
  EXPECT_NE(natural->GetRenderImage(), nullptr);
  EXPECT_FLOAT_EQ(natural->Width, 80);
  EXPECT_FLOAT_EQ(natural->Height, 60);
  EXPECT_FLOAT_EQ(natural->BaselineOffset, 3);
  EXPECT_FLOAT_EQ(natural->Matrix.M[0][0], 20);
  EXPECT_FLOAT_EQ(natural->Matrix.M[1][1], 20);
  EXPECT_FLOAT_EQ(natural->Matrix.M[1][3], -60);
  // Its own size and vertical space: (60 + 40) * 0.05 = 5 px above the baseline, scaled by 120 / 3.
  EXPECT_FLOAT_EQ(sized->Width, 160);
  EXPECT_FLOAT_EQ(sized->BaselineOffset, 5);
  EXPECT_FLOAT_EQ(sized->Matrix.M[0][0], 40);
  EXPECT_FLOAT_EQ(sized->Matrix.M[1][1], 40);
  // The offset -5 is scaled by sy=40.
  EXPECT_FLOAT_EQ(sized->Matrix.M[1][3], -200);
  // Both tags resolve, so the field log stays empty.
  EXPECT_TRUE(log_->messages.empty());
  natural->Release();
  sized->Release();
}

// Each failing tag is followed by a good one. This checks that one failure neither stops the loop
// nor writes anything into the failed descriptor.
TEST_F(TextFieldImagesTest, TagsThatCannotBeResolvedAreSkippedOneByOne) {
  struct Case {
    const char* source;
    bool creator;
    size_t fieldMessages, globalMessages;
    const char* text;
  } cases[] = {
      {"missing", true, 1, 0, "ProcessImageTags: can't find a resource for export name 'missing'\n"},
      {"sound", true, 0, 0, nullptr},  // not an image: quietly
      {"blank", false, 0, 1, "ImageCreator is null in ProcessImageTags"},
      {"blank", true, 0, 1, "Image 'blank' wasn't created in ProcessImageTags"},
      {"img://ok", false, 0, 1, "Image resource creation failed - ImageCreator not installed"},
      // The kit's own creator serves no protocol.
      {"img://ok", true, 0, 1, "Image 'img://ok' wasn't created in ProcessImageTags"},
  };
  auto* plain = new Render::ImageCreator;
  for (const Case& c : cases) {
    // The definition falls back on the loader's states: both decide.
    def_->SetState(State_ImageCreator, c.creator ? plain : nullptr);
    Impl()->GetStateBag()->SetState(State_ImageCreator, c.creator ? plain : nullptr);
    log_->messages.clear();
    global_->messages.clear();
    ImageDesc* tag = Tag(c.source);
    ImageDesc* after = Tag("pic");
    Process({tag, after});
    EXPECT_EQ(tag->GetRenderImage(), nullptr) << c.source;
    EXPECT_FLOAT_EQ(tag->Width, 0) << c.source;
    EXPECT_NE(after->GetRenderImage(), nullptr) << "the next tag is still resolved after " << c.source;
    ASSERT_EQ(log_->messages.size(), c.fieldMessages) << c.source;
    ASSERT_EQ(global_->messages.size(), c.globalMessages) << c.source;
    // Each case logs to at most one of the two logs, so only the first message of the non-empty
    // one is compared.
    const auto& messages = c.fieldMessages ? log_->messages : global_->messages;
    if (c.text) {
      EXPECT_EQ(messages[0].text, c.text);
      EXPECT_EQ(messages[0].id, LogMessageId::Warning);
    }
    tag->Release();
    after->Release();
  }
  def_->SetState(State_ImageCreator, nullptr);
  plain->Release();
}

// Only the allowed URL reaches LoadProtocolImage, and loads records that single call; the other
// URL yields no image whichever check refuses it.
TEST_F(TextFieldImagesTest, OnlyProtocolsTheHostAllowsAreLoaded) {
  auto* creator = new ProtocolCreator;
  def_->SetState(State_ImageCreator, creator);
  ImageDesc* allowed = Tag("img://ok");
  ImageDesc* refused = Tag("imgps://../../etc/passwd");
  Process({allowed, refused});
  // 5 pixels at 20 twips each.
  EXPECT_FLOAT_EQ(allowed->Width, 100);
  EXPECT_EQ(refused->GetRenderImage(), nullptr);
  EXPECT_EQ(creator->loads, std::vector<std::string>{"img://ok"});
  def_->SetState(State_ImageCreator, nullptr);
  creator->Release();
  allowed->Release();
  refused->Release();
}

// A 0 x 0 image is found and then dropped by the size check before any division. No warning is
// logged and Width is left at 0.
TEST_F(TextFieldImagesTest, AnEmptyImageIsSkipped) {
  Resource* empty = MakeImageResource(0, 0);
  ASSERT_NE(static_cast<ImageResource*>(empty)->GetImage(), nullptr);
  Export("empty", empty, 103);
  ImageDesc* tag = Tag("empty");
  Process({tag});
  EXPECT_EQ(tag->GetRenderImage(), nullptr);
  EXPECT_TRUE(global_->messages.empty());
  EXPECT_FLOAT_EQ(tag->Width, 0);
  tag->Release();
}

// The first tag's width attribute of 8 arrives as 160 twips and, being nonzero, is kept, while its
// height of 60 comes from the 3-pixel image. The appended tag takes both sizes from the image.
TEST_F(TextFieldImagesTest, HtmlTextResolvesItsImageTags) {
  ASSERT_TRUE(field_->SetText("<p>a<img src=\"pic\" width=\"8\">b</p>", true));
  field_->AppendHtml("<img src=\"pic\">");
  StyledText* document = field_->GetView()->GetDocument();
  std::vector<ImageDesc*> found;
  for (size_t p = 0; p < document->GetParagraphCount(); ++p) {
    const FormatRunArray& runs = document->GetParagraph(p)->GetRuns();
    for (size_t i = 0; i < runs.GetCount(); ++i) {
      ImageDesc* d = runs[i].Format ? runs[i].Format->GetImageDesc() : nullptr;
      // Consecutive runs sharing one descriptor are counted once.
      if (d && (found.empty() || found.back() != d)) found.push_back(d);
    }
  }
  ASSERT_EQ(found.size(), 2u);
  EXPECT_NE(found[0]->GetRenderImage(), nullptr);
  EXPECT_FLOAT_EQ(found[0]->Width, 160);
  EXPECT_FLOAT_EQ(found[0]->Height, 60);
  EXPECT_NE(found[1]->GetRenderImage(), nullptr) << "appended HTML resolves its images too";
  EXPECT_FLOAT_EQ(found[1]->Width, 80);
}

// Each replaced or removed descriptor must end at a reference count of 1, the test's own, showing
// the table released the reference it held.
TEST_F(TextFieldImagesTest, SubstitutionsByName) {
  ImageDesc* first = Tag("pic");
  ImageDesc* second = Tag("pic");
  ImageDesc* other = Tag("pic");
  EXPECT_TRUE(field_->SetImageSubstitution(String("smile"), first));
  EXPECT_TRUE(field_->SetImageSubstitution(String("smile"), second));
  EXPECT_TRUE(field_->SetImageSubstitution(String("SMILE"), other));
  EXPECT_EQ(field_->GetImageSubstitutionCount(), 2u) << "names differing in case are different entries";
  EXPECT_EQ(field_->FindImageSubstitution(String("smile")), second);
  EXPECT_EQ(first->GetRefCount(), 1) << "the replaced descriptor was released";
  field_->RemoveImageSubstitution(String("smile"));
  // Removing an unknown name does nothing.
  field_->RemoveImageSubstitution(String("never"));
  EXPECT_EQ(field_->FindImageSubstitution(String("smile")), nullptr);
  EXPECT_EQ(second->GetRefCount(), 1);
  field_->ClearImageSubstitutions();
  EXPECT_EQ(field_->GetImageSubstitutionCount(), 0u);
  // After clearing, the table is created again on the next set.
  EXPECT_TRUE(field_->SetImageSubstitution(String("again"), first));
  EXPECT_EQ(field_->FindImageSubstitution(String("again")), first);
  first->Release();
  second->Release();
  other->Release();
}

// AddImageSubstitution registers the id only after the view accepts the entry, so a refused
// duplicate text leaves the count at 1.
TEST_F(TextFieldImagesTest, ScriptSubstitutionsUpdateAndGo) {
  ImageDesc* desc = Tag("pic");
  ImageSubstitution entry;
  entry.Text[0] = u':';
  entry.Text[1] = u')';
  entry.Length = 2;
  entry.Image = desc;
  ASSERT_TRUE(field_->AddImageSubstitution(entry, String("smile")));
  EXPECT_FALSE(field_->AddImageSubstitution(entry, String("again"))) << "the view has that text already";
  EXPECT_EQ(field_->GetImageSubstitutionCount(), 1u);
  Render::RawImage* image = Render::RawImage::Create(Render::Format_R8G8B8A8, 1, {2, 2}, 0, nullptr, nullptr);
  EXPECT_TRUE(field_->UpdateImageSubstitution(String("smile"), image));
  EXPECT_EQ(desc->GetRenderImage(), image);
  EXPECT_FALSE(field_->UpdateImageSubstitution(String("frown"), image));
  // A null image removes the view entry holding this descriptor, then the table entry, which
  // releases the table's reference.
  EXPECT_TRUE(field_->UpdateImageSubstitution(String("smile"), nullptr));
  EXPECT_EQ(field_->GetView()->GetImageSubstitutionCount(), 0u);
  EXPECT_EQ(field_->FindImageSubstitution(String("smile")), nullptr);
  EXPECT_EQ(desc->GetRefCount(), 1);
  image->Release();
  desc->Release();
}

TEST_F(TextFieldImagesTest, ScriptSubstitutionElementsAreCheckedAndSized) {
  Render::RawImage* image = Render::RawImage::Create(Render::Format_R8G8B8A8, 1, {4, 2}, 0, nullptr, nullptr);
  Render::RawImage* flat = Render::RawImage::Create(Render::Format_R8G8B8A8, 1, {4, 0}, 0, nullptr, nullptr);
  using Request = TextField::ImageSubstitutionRequest;
  struct Case {
    const char* subString;
    Render::Image* image;
    const char* why;
  };
  // Refused elements are listed in the order ProceedImageSubstitution checks them. Sixteen ASCII
  // characters make sixteen UTF-16 units, one more than the entry holds. The field has no instance
  // name, so each report starts with '.' and then names the element index.
  const Case refused[] = {
      {nullptr, image, "subString should be specified"},
      {"sixteen chars!!!", image, "length of subString should not exceed 15 characters"},
      {":)", nullptr, "'image' is not specified or not a BitmapData"},
      {":)", flat, "image has one zero dimension"},
  };
  int32_t index = 0;
  for (const Case& c : refused) {
    Request r;
    r.SubString = c.subString;
    r.Image = c.image;
    r.Id = "id";
    log_->messages.clear();
    EXPECT_FALSE(field_->ProceedImageSubstitution(r, index)) << c.why;
    ASSERT_EQ(log_->messages.size(), 1u) << c.why;
    EXPECT_EQ(log_->messages[0].id, 0x24000);
    EXPECT_EQ(log_->messages[0].text, ".setImageSubstitutions() failed for #" + std::to_string(index) + " element - " + c.why);
    ++index;
  }
  EXPECT_EQ(field_->GetImageSubstitutionCount(), 0u) << "a refused element adds nothing";
  EXPECT_EQ(field_->GetView()->GetImageSubstitutionCount(), 0u);

  // Fifteen characters are taken; sizes default to the image's, the baseline one pixel above
  // its bottom.
  Request whole;
  // Fifteen units fit exactly. The defaults for the 4 x 2 image are 80 x 40 twips and a baseline
  // of (2*20-20)*0.05=1 pixel, so the translation -1 is scaled by sy=40/2=20.
  whole.SubString = "fifteen chars!!";
  whole.Image = image;
  ASSERT_TRUE(field_->ProceedImageSubstitution(whole, 0));
  ASSERT_EQ(field_->GetView()->GetImageSubstitutionCount(), 1u);
  const ImageSubstitution& first = field_->GetView()->GetImageSubstitution(0);
  EXPECT_EQ(first.Length, 15);
  EXPECT_FLOAT_EQ(first.Image->Width, 80);
  EXPECT_FLOAT_EQ(first.Image->Height, 40);
  EXPECT_FLOAT_EQ(first.Image->BaselineOffset, 1);
  EXPECT_FLOAT_EQ(first.Image->Matrix.M[1][3], -1 * 20);
  EXPECT_EQ(field_->GetImageSubstitutionCount(), 0u) << "no id, no table entry";

  // Script sizes are pixels; the matrix scales the image's pixels to them.
  Request sized;
  sized.SubString = ":)";
  sized.Image = image;
  // Pixels times 20 give a width of 160, a height of 20, a baseline x of 40 and a baseline y of 60
  // twips. The scales sx=160/4=40 and sy=20/2=10 turn the translations -2 and -3 into -80 and -30.
  sized.HasWidth = sized.HasHeight = sized.HasBaseLineX = sized.HasBaseLineY = true;
  sized.Width = 8, sized.Height = 1, sized.BaseLineX = 2, sized.BaseLineY = 3;
  sized.Id = "smile";
  ASSERT_TRUE(field_->ProceedImageSubstitution(sized, 1));
  ImageDesc* desc = field_->FindImageSubstitution(String("smile"));
  ASSERT_NE(desc, nullptr);
  EXPECT_EQ(desc->GetRenderImage(), image);
  EXPECT_FLOAT_EQ(desc->Width, 160);
  EXPECT_FLOAT_EQ(desc->Height, 20);
  EXPECT_FLOAT_EQ(desc->BaselineX, 2);
  EXPECT_FLOAT_EQ(desc->BaselineOffset, 3);
  EXPECT_FLOAT_EQ(desc->Matrix.M[0][0], 40);  // 160 twips over 4 pixels
  EXPECT_FLOAT_EQ(desc->Matrix.M[0][3], -2 * 40);
  EXPECT_FLOAT_EQ(desc->Matrix.M[1][1], 10);
  EXPECT_FLOAT_EQ(desc->Matrix.M[1][3], -3 * 10);
  // The second entry's text differs from the first, so the view keeps both.
  EXPECT_EQ(field_->GetView()->GetImageSubstitutionCount(), 2u);

  // Null from the script empties both.
  field_->ResetImageSubstitutions();
  EXPECT_EQ(field_->GetImageSubstitutionCount(), 0u);
  EXPECT_EQ(field_->GetView()->GetImageSubstitutionCount(), 0u);
  flat->Release();
  image->Release();
}

}  // namespace text_field_images_test
}  // namespace Calyxa::Orl
