// Images that scripts hand to the kit, played through the real player path: the image
// substitutions a haxe program builds (bitmaps of 16 x 8 and 4 x 4, a Sprite, a disposed bitmap,
// sizes out of range) given to a text field of the playing movie, and an "img://" load served by
// a host image creator from a PNG that Python writes with zlib and struct alone, shown as a
// Bitmap display object.

#include "uikit/kernel/recording_log.h"
#include "uikit/kernel/test_child_process.h"
#include "uikit/kernel/test_folder.h"
#include "uikit/kernel/test_support.h"
#include "uikit/orl/as3/classes/display/bitmap.h"
#include "uikit/orl/as3/classes/display/bitmap_data.h"
#include "uikit/orl/as3/classes/orl/text_field_ex.h"
#include "uikit/orl/as3/conformance/test_movie_player.h"
#include "uikit/orl/as3/runtime/bitmap_symbol_data.h"
#include "uikit/orl/as3/runtime/image_object.h"
#include "uikit/orl/as3/runtime/image_protocol_load.h"
#include "uikit/orl/as3/vm/multiname.h"
#include "uikit/orl/display/sprite.h"
#include "uikit/orl/image/image_resource.h"
#include "uikit/orl/load_states.h"
#include "uikit/orl/movie/test_drawn_movie.h"
#include "uikit/orl/movie_data_def.h"
#include "uikit/orl/resource_handle.h"
#include "uikit/orl/shape/image_shape_character_def.h"
#include "uikit/orl/shape/shape_mesh_provider.h"
#include "uikit/orl/text/edit_text_char.h"
#include "uikit/orl/text/image_desc.h"
#include "uikit/orl/text/text_field.h"
#include "uikit/orl/text/text_view.h"
#include "uikit/render/context/tree_node.h"
#include "uikit/render/context/tree_shape.h"
#include "uikit/render/image/image_creator.h"
#include "uikit/render/image/image_file_handler.h"
#include "uikit/render/image/raw_image.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Calyxa::Testing {
namespace {

#ifdef VISTREL_CONFORMANCE_DIR
const std::string kSubstitutionProgram = std::string(VISTREL_CONFORMANCE_DIR) + "/host/ImageSubstitutions.swf";
const std::string kBitmapsProgram = std::string(VISTREL_CONFORMANCE_DIR) + "/host/Bitmaps.swf";
#else
const std::string kSubstitutionProgram;
const std::string kBitmapsProgram;
#endif

// Serves "img://logo" from one PNG file through the kit's own image readers; every other name
// finds nothing. Names are the host's: the movie's folder does not confine them.
class LogoCreator : public Render::ImageCreator {
 public:
  explicit LogoCreator(std::string path) : ImageCreator(new Render::ImageFileHandlerRegistry(true)), path_(std::move(path)) {
    GetImageFileRegistry()->Release();  // the creator keeps its own reference
  }
  Render::Image* LoadProtocolImage(const Render::ImageCreateInfo& info, const String& url) override {
    asked.push_back(url.ToCStr());
    if (std::string(url.ToCStr()) != "img://logo") return nullptr;
    Render::ImageCreateInfo local = info;
    local.BaseFolder = String();
    local.Opener = opener_;
    local.Registry = static_cast<Render::ImageFileHandlerRegistry*>(GetImageFileRegistry());
    return LoadImageFile(local, String(path_.c_str()));
  }
  std::vector<std::string> asked;

 protected:
  ~LogoCreator() override { opener_->Release(); }

 private:
  std::string path_;
  FileOpener* opener_ = new FileOpener;
};

// The substitution of the view whose text is `text`, or null.
const Orl::ImageSubstitution* FindEntry(Orl::TextView* view, const std::u16string& text) {
  for (size_t i = 0; i < view->GetImageSubstitutionCount(); ++i) {
    const Orl::ImageSubstitution& s = view->GetImageSubstitution(i);
    if (std::u16string(s.Text, s.Length) == text) return &s;
  }
  return nullptr;
}

std::vector<std::string> SubstitutionReports(const std::vector<std::string>& errors) {
  std::vector<std::string> out;
  for (const std::string& e : errors) {
    if (e.find("setImageSubstitutions") != std::string::npos) out.push_back(e);
  }
  return out;
}

class ImagesTest : public KitTest {
 public:
  void SetUp() override {
    KitTest::SetUp();
    if (kSubstitutionProgram.empty()) GTEST_SKIP() << "haxe is not installed";
  }
  static Orl::AS3::Value ProgramStaticOf(Orl::AS3::VM& vm, const char* name, const char* program) {
    return ProgramStatic(vm, name, program);
  }
  // A static of the program's class.
  static Orl::AS3::Value ProgramStatic(Orl::AS3::VM& vm, const char* name, const char* program = "ImageSubstitutions") {
    Orl::AS3::Value cls, out;
    EXPECT_TRUE(vm.GetClassValue(vm.MakeString(program), vm.GetFrontDomain(), cls));
    if (!cls.IsObject() || !cls.GetObject()) return out;
    Orl::AS3::Value key;
    key.AssignString(vm.MakeString(name));
    EXPECT_TRUE(cls.GetObject()->GetProperty(Orl::AS3::Multiname(vm.GetPublicNamespace(), key), out));
    return out;
  }
  static Orl::TextField* MakeField(TestMoviePlayer& player) {
    auto* def = new Orl::EditTextChar;
    def->SetBuiltInDefaults();
    def->TextRect = Render::RectF{0, 0, 4000, 2000};
    auto* field = new Orl::TextField(def, player.GetMovieDef(), player.GetMovie()->GetScriptRoot(), nullptr, 7);
    def->Release();
    return field;
  }
};

TEST_F(ImagesTest, SubstitutionElementsFromAScriptAreCheckedSizedAndRegistered) {
  TestMoviePlayer player;
  ASSERT_EQ(player.Open(kSubstitutionProgram), "");
  ASSERT_TRUE(player.PlayUntil([&] { return !player.Lines().empty(); }, 5)) << (player.Errors().empty() ? "" : player.Errors()[0]);
  EXPECT_EQ(player.Lines()[0], "ImageSubstitutions.hx:33: ready 16x8");
  Orl::AS3::VM& vm = *player.GetMovie()->GetScriptRoot()->GetVM();
  Orl::TextField* field = MakeField(player);
  field->SetName(vm.MakeString("caption"));

  const size_t before = player.Errors().size();
  Orl::AS3::SetImageSubstitutions(field, vm, ProgramStatic(vm, "elements"));
  const std::vector<std::string> reports =
      SubstitutionReports(std::vector<std::string>(player.Errors().begin() + long(before), player.Errors().end()));
  const std::string head = "caption.setImageSubstitutions() failed for #";
  // Numbers and strings are skipped without a word; the second ":w" is dropped without one.
  const std::vector<std::string> expected = {
      head + "2 element - subString should be specified",
      head + "4 element - length of subString should not exceed 15 characters",
      head + "5 element - 'image' is not specified or not a BitmapData",
      head + "6 element - 'image' is not specified or not a BitmapData",
      head + "9 element - image has one zero dimension",
      head + "10 element - height should be from 0 to 8191 pixels",
      head + "11 element - baseLineY should be from 0 to 8191 pixels",
      head + "12 element - width should be from 0 to 8191 pixels",
  };
  EXPECT_EQ(reports, expected);

  Orl::TextView* view = field->GetView();
  ASSERT_EQ(view->GetImageSubstitutionCount(), 2u);
  // Defaults: the image's size in twips, the baseline one pixel above its bottom; the matrix
  // maps image pixels to twips and puts the baseline at the origin.
  const Orl::ImageSubstitution* whole = FindEntry(view, u"fifteen chars!!");
  ASSERT_NE(whole, nullptr);
  EXPECT_FLOAT_EQ(whole->Image->Width, 16 * 20);
  EXPECT_FLOAT_EQ(whole->Image->Height, 8 * 20);
  EXPECT_FLOAT_EQ(whole->Image->BaselineX, 0);
  EXPECT_FLOAT_EQ(whole->Image->BaselineOffset, (8 * 20 - 20) * 0.05f);
  EXPECT_FLOAT_EQ(whole->Image->Matrix.M[0][0], 20);
  EXPECT_FLOAT_EQ(whole->Image->Matrix.M[1][1], 20);
  EXPECT_FLOAT_EQ(whole->Image->Matrix.M[1][3], -7 * 20);
  ASSERT_NE(whole->Image->GetRenderImage(), nullptr);
  EXPECT_EQ(whole->Image->GetRenderImage()->GetSize(), (Render::ImageSize{16, 8}));
  // "width" 10 pixels is 200 twips: the first row scales by 200 / 16; the first ":w" stays.
  const Orl::ImageSubstitution* wide = FindEntry(view, u":w");
  ASSERT_NE(wide, nullptr);
  EXPECT_FLOAT_EQ(wide->Image->Width, 200);
  EXPECT_FLOAT_EQ(wide->Image->Matrix.M[0][0], 200.0f / 16);
  EXPECT_FLOAT_EQ(wide->Image->Height, 160);
  EXPECT_EQ(field->FindImageSubstitution(String("wide")), wide->Image);
  EXPECT_EQ(field->GetImageSubstitutionCount(), 1u);

  // A lone object is element 0, added to what is there; baselines move the image's origin.
  Orl::AS3::SetImageSubstitutions(field, vm, ProgramStatic(vm, "single"));
  const Orl::ImageSubstitution* at = FindEntry(view, u"@");
  ASSERT_NE(at, nullptr);
  EXPECT_FLOAT_EQ(at->Image->Width, 4 * 20);
  EXPECT_FLOAT_EQ(at->Image->Height, 40);
  EXPECT_FLOAT_EQ(at->Image->Matrix.M[0][3], -1 * 20);         // baseline x 1 px, 80 twips over 4 px
  EXPECT_FLOAT_EQ(at->Image->Matrix.M[1][3], -2 * 40.0f / 4);  // baseline y 2 px, 40 twips over 4 px
  EXPECT_EQ(view->GetImageSubstitutionCount(), 3u);

  // Another kind of value is warned about and changes nothing; null removes everything.
  const size_t beforeWrong = player.Errors().size();
  Orl::AS3::SetImageSubstitutions(field, vm, Orl::AS3::Value(int32_t(5)));
  ASSERT_EQ(player.Errors().size(), beforeWrong + 1);
  EXPECT_EQ(player.Errors().back(), "caption.setImageSubstitutions() failed: parameter should be either 'null', object or array");
  EXPECT_EQ(view->GetImageSubstitutionCount(), 3u);
  Orl::AS3::SetImageSubstitutions(field, vm, Orl::AS3::Value::GetNull());
  EXPECT_EQ(view->GetImageSubstitutionCount(), 0u);
  EXPECT_EQ(field->GetImageSubstitutionCount(), 0u);
  field->Release();
}

TEST_F(ImagesTest, ImageUrlLoadsBecomeBitmapsOfTheirImage) {
  TestFolder folder("images");
  const std::string png = folder.PathOf("logo.png");
  const ChildResult written = RunChildProcess({Python3(), std::string(VISTREL_TESTDATA_DIR) + "/write_png.py", png});
  ASSERT_EQ(written.ExitCode, 0) << written.Output;

  TestMoviePlayer player;
  ASSERT_EQ(player.Open(kSubstitutionProgram), "");
  Orl::MovieImpl* movie = player.GetMovie();
  // The loader's default creator taken away: none installed.
  player.SetLoaderState(State_ImageCreator, nullptr);
  auto* states = new Orl::LoadStates(player.GetMovieDef()->GetLoader(), movie->GetStateBag());

  // No image creator in the load states: the report, and no movie.
  Log* log = movie->GetLog();
  size_t before = player.Errors().size();
  EXPECT_EQ(Orl::AS3::LoadProtocolImageMovie(movie, String("img://logo"), states, log), nullptr);
  ASSERT_EQ(player.Errors().size(), before + 1);
  EXPECT_EQ(player.Errors().back(), "ImageCreator is not installed, failed to load image \"img://logo\"");
  states->Release();

  auto* creator = new LogoCreator(png);
  player.SetLoaderState(State_ImageCreator, creator);
  states = new Orl::LoadStates(player.GetMovieDef()->GetLoader(), movie->GetStateBag());
  ASSERT_EQ(states->GetImageCreator(), creator);
  EXPECT_TRUE(Orl::AS3::IsImageProtocolUrl(String("IMGPS://x")));
  EXPECT_FALSE(Orl::AS3::IsImageProtocolUrl(String("http://x/img://y")));

  // A name the creator does not know: its own report.
  before = player.Errors().size();
  EXPECT_EQ(Orl::AS3::LoadProtocolImageMovie(movie, String("imgps://nothing"), states, log), nullptr);
  ASSERT_EQ(player.Errors().size(), before + 1);
  EXPECT_EQ(player.Errors().back(), "ImageCreator::LoadProtocolImage failed to load image \"imgps://nothing\"");

  // The logo: a one-frame movie whose image is 16 x 8, its shape 320 x 160 twips.
  Orl::MovieDefImpl* def = Orl::AS3::LoadProtocolImageMovie(movie, String("img://logo"), states, log);
  ASSERT_NE(def, nullptr);
  EXPECT_EQ(creator->asked, (std::vector<std::string>{"imgps://nothing", "img://logo"}));
  Orl::ResourceHandle handle;
  ASSERT_TRUE(def->GetDataDef()->GetResourceHandle(0, &handle));
  auto* image = static_cast<Orl::ImageResource*>(handle.GetResource());
  ASSERT_NE(image, nullptr);
  ASSERT_EQ(image->GetResourceTypeCode() & 0xFF00, uint32_t(Orl::ResourceType_Image));
  EXPECT_EQ(image->GetImage()->GetSize(), (Render::ImageSize{16, 8}));

  // Shown as a Bitmap: a shape node filled with the image, bounds (0, 0)-(320, 160) twips.
  auto* bitmap = new Orl::AS3::ImageObject(image, movie->GetScriptRoot(), nullptr, 9);
  Render::TreeNode* node = bitmap->GetRenderNode();
  ASSERT_NE(node, nullptr);
  auto* data = static_cast<const Render::TreeShape*>(node->GetData());
  auto* provider = dynamic_cast<Orl::ShapeMeshProvider*>(data->Shape);
  ASSERT_NE(provider, nullptr);
  const Render::RectF bounds = provider->GetIdentityBounds();
  EXPECT_EQ(bounds, (Render::RectF{0, 0, 320, 160}));
  Render::FillStyle fill;
  ASSERT_TRUE(provider->GetShape()->GetFillStyle(1, &fill));
  ASSERT_NE(fill.Fill, nullptr);
  EXPECT_EQ(fill.Fill->GetImage(), image->GetImage());
  EXPECT_FLOAT_EQ(fill.Fill->FillMatrix.M[0][0], 0.05f);
  EXPECT_EQ(fill.Fill->FillMode, Render::PaintFill::Mode_Clamp | Render::PaintFill::Mode_Smooth);

  // Without an image the node stays, with one unfilled line from (0, 0) to (1, 1).
  EXPECT_EQ(bitmap->UpdateImage(nullptr), node);
  auto* empty = dynamic_cast<Orl::ShapeMeshProvider*>(static_cast<const Render::TreeShape*>(node->GetData())->Shape);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->GetShape()->GetFillStyleCount(), 0u);
  // A new image: the same node shows it at its size.
  Render::RawImage* pixels = Render::RawImage::Create(Render::Format_R8G8B8A8, 1, {64, 32}, 0, nullptr, nullptr);
  auto* larger = new Orl::ImageResource(pixels, 0);
  pixels->Release();
  EXPECT_EQ(bitmap->UpdateImage(larger), node);
  larger->Release();
  auto* shown = dynamic_cast<Orl::ShapeMeshProvider*>(static_cast<const Render::TreeShape*>(node->GetData())->Shape);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->GetIdentityBounds(), (Render::RectF{0, 0, 64 * 20, 32 * 20}));
  // An image resource without an image: no node, and the warning.
  auto* hollow = new Orl::ImageResource(nullptr, 0);
  auto* broken = new Orl::AS3::ImageObject(hollow, movie->GetScriptRoot(), nullptr, 10);
  hollow->Release();
  before = player.Errors().size();
  EXPECT_EQ(broken->GetRenderNode(), nullptr);
  ASSERT_EQ(player.Errors().size(), before + 1);
  EXPECT_EQ(player.Errors().back(), "Image is not created.");
  broken->Release();
  bitmap->Release();
  def->Release();
  states->Release();
  player.SetLoaderState(State_ImageCreator, nullptr);
  creator->Release();
}

TEST_F(ImagesTest, BitmapsAndTheirDataAsScriptsMakeThem) {
  TestMoviePlayer player;
  ASSERT_EQ(player.Open(kBitmapsProgram), "");
  ASSERT_TRUE(player.PlayUntil([&] { return !player.Lines().empty() && player.Lines().back() == "Bitmaps.hx:38: end"; }, 5))
      << (player.Errors().empty() ? "" : player.Errors()[0]);
  const std::vector<std::string> expected = {
      "Bitmaps.hx:24: true, always, true, 16, 8",
      "Bitmaps.hx:25: error 2008",
      "Bitmaps.hx:27: auto, error 2008, never",
      "Bitmaps.hx:30: false, true",
      "Bitmaps.hx:32: true",
      "Bitmaps.hx:33: error 2015, no error",
      "Bitmaps.hx:36: 0, 0",
      "Bitmaps.hx:38: end",
  };
  EXPECT_EQ(player.Lines(), expected);

  // A Bitmap of an image symbol (64 x 32) gets a BitmapData of that size showing the symbol's
  // image; once it has one, or without an image, nothing changes.
  Orl::AS3::VM& vm = *player.GetMovie()->GetScriptRoot()->GetVM();
  Orl::AS3::Value plain = ProgramStatic(vm, "plain", "Bitmaps");
  Orl::AS3::BitmapInstance* script = Orl::AS3::AsBitmap(plain);
  ASSERT_NE(script, nullptr);
  ASSERT_EQ(script->GetBitmapDataObject(), nullptr);
  Render::RawImage* pixels = Render::RawImage::Create(Render::Format_R8G8B8A8, 1, {64, 32}, 0, nullptr, nullptr);
  auto* symbol = new Orl::ImageResource(pixels, 0);
  pixels->Release();
  auto* blank = new Orl::AS3::ImageObject(nullptr, player.GetMovie()->GetScriptRoot(), nullptr, 3);
  EXPECT_FALSE(Orl::AS3::AttachSymbolBitmapData(vm, blank, script, nullptr, nullptr));
  auto* shown = new Orl::AS3::ImageObject(symbol, player.GetMovie()->GetScriptRoot(), nullptr, 4);
  ASSERT_TRUE(Orl::AS3::AttachSymbolBitmapData(vm, shown, script, nullptr, nullptr));
  Orl::AS3::Value dataValue(script->GetBitmapDataObject());
  Orl::AS3::BitmapDataInstance* data = Orl::AS3::AsBitmapData(dataValue);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->GetWidth(), 64);
  EXPECT_EQ(data->GetHeight(), 32);
  EXPECT_EQ(data->GetImageResource(), symbol);
  EXPECT_FALSE(Orl::AS3::AttachSymbolBitmapData(vm, shown, script, nullptr, nullptr));
  blank->Release();
  shown->Release();
  symbol->Release();
}

// An image source that is no render image yet: made by the movie's image creator, with the
// warnings when there is none or it fails.
class PendingSource : public Render::ImageSource {
 public:
  Render::ImageFormat GetFormat() const override { return Render::Format_R8G8B8A8; }
  Render::ImageSize GetSize() const override { return {2, 2}; }
  uint32_t GetMipmapCount() const override { return 1; }
  Render::Image* CreateImage(const Render::ImageCreateArgs&) override {
    return fails ? nullptr : Render::RawImage::Create(Render::Format_R8G8B8A8, 1, {2, 2}, 0, nullptr, nullptr);
  }
  bool fails = false;
};

TEST_F(ImagesTest, SourcesBecomeRenderImagesThroughTheMoviesCreator) {
  TestMoviePlayer player;
  ASSERT_EQ(player.Open(kBitmapsProgram), "");
  Orl::MovieImpl* movie = player.GetMovie();
  auto* log = new RecordingLog;
  auto* source = new PendingSource;
  Render::RawImage* ready = Render::RawImage::Create(Render::Format_R8G8B8A8, 1, {3, 3}, 0, nullptr, nullptr);
  Render::Image* same = Orl::AS3::CreateRenderImage(ready, movie, nullptr, log, "none", "failed");
  EXPECT_EQ(same, ready) << "a render image is used as it is";
  same->Release();

  Render::Image* made = Orl::AS3::CreateRenderImage(source, movie, nullptr, log, "none", "failed");
  ASSERT_NE(made, nullptr) << "the loader's default creator makes it";
  EXPECT_EQ(made->GetSize(), (Render::ImageSize{2, 2}));
  made->Release();
  source->fails = true;
  EXPECT_EQ(Orl::AS3::CreateRenderImage(source, movie, nullptr, log, "none", "failed"), nullptr);
  player.SetLoaderState(State_ImageCreator, nullptr);
  EXPECT_EQ(Orl::AS3::CreateRenderImage(source, movie, nullptr, log, "none", "failed"), nullptr);
  ASSERT_EQ(log->messages.size(), 2u);
  EXPECT_EQ(log->messages[0].text, "failed");
  EXPECT_EQ(log->messages[1].text, "none");
  EXPECT_EQ(log->messages[1].id, 0x21000);
  ready->Release();
  source->Release();
  log->Release();
}

// Drawn headless and read back: the img:// logo as a Bitmap on the stage, four times its size at
// (40, 20), red on its left half and blue on its right; and a text field whose only text is a
// marker that a substitution turns into the program's 16 x 8 bitmap (0x3366CC, drawn 10 x 8).
std::string DrawnImagesScenario(const std::string& png) {
  DrawnMovieTarget target;
  TestMoviePlayer player;
  DRAWN_CHECK(player.Open(kSubstitutionProgram).empty(), "the program opened");
  Orl::MovieImpl* movie = player.GetMovie();
  const int width = int(player.GetMovieDef()->GetWidth()), height = int(player.GetMovieDef()->GetHeight());
  const std::string opened = target.Open("drawn images", width, height);
  if (!opened.empty()) return opened;
  target.FitViewport(movie);
  movie->SetBackgroundColor(0xFFFFFFFFu);
  DRAWN_CHECK(player.PlayUntil([&] { return !player.Lines().empty(); }, 5), "the program ready");
  auto* main = static_cast<Orl::Sprite*>(movie->GetScriptRoot()->GetMainTimeline());
  DRAWN_CHECK(main, "a main timeline");

  auto* creator = new LogoCreator(png);
  player.SetLoaderState(State_ImageCreator, creator);
  auto* states = new Orl::LoadStates(player.GetMovieDef()->GetLoader(), movie->GetStateBag());
  Orl::MovieDefImpl* def = Orl::AS3::LoadProtocolImageMovie(movie, String("img://logo"), states, nullptr);
  DRAWN_CHECK(def, "the logo loaded");
  Orl::ResourceHandle handle;
  DRAWN_CHECK(def->GetDataDef()->GetResourceHandle(0, &handle) && handle.GetResource(), "the logo's image");
  auto* bitmap = new Orl::AS3::ImageObject(handle.GetResource(), movie->GetScriptRoot(), main, 20);
  Render::Matrix2x4 m;
  m.SetIdentity();
  m.M[0][0] = m.M[1][1] = 4;
  m.M[0][3] = 40 * 20;
  m.M[1][3] = 20 * 20;
  bitmap->SetMatrix(m);
  DRAWN_CHECK(main->GetDisplayList().InsertByScript(main, 0, bitmap), "the bitmap on the stage");

  auto* text = new Orl::EditTextChar;
  text->SetBuiltInDefaults();
  text->TextRect = Render::RectF{0, 0, 2000, 600};
  auto* field = new Orl::TextField(text, player.GetMovieDef(), movie->GetScriptRoot(), main, 21);
  text->Release();
  m.SetIdentity();
  m.M[0][3] = 40 * 20;
  m.M[1][3] = 80 * 20;
  field->SetMatrix(m);
  field->SetText(":w", false);
  DRAWN_CHECK(main->GetDisplayList().InsertByScript(main, 1, field), "the field on the stage");
  Orl::AS3::VM& vm = *movie->GetScriptRoot()->GetVM();
  Orl::AS3::SetImageSubstitutions(field, vm, ImagesTest::ProgramStaticOf(vm, "elements", "ImageSubstitutions"));
  DRAWN_CHECK(field->GetView()->GetImageSubstitutionCount() == 2, "the substitutions added");

  movie->Advance(0.0f, 0, true);
  movie->Capture(false);
  const std::string drawn = target.Draw(movie);
  if (!drawn.empty()) return drawn;
  // The logo covers (40, 20)-(104, 52): red to x 72, blue after; outside it, white.
  DRAWN_CHECK(target.Near(50, 36, 0xFF0000, 8), "red" + target.Where(50, 36));
  DRAWN_CHECK(target.Near(66, 24, 0xFF0000, 8), "red" + target.Where(66, 24));
  DRAWN_CHECK(target.Near(80, 36, 0x0000FF, 8), "blue" + target.Where(80, 36));
  DRAWN_CHECK(target.Near(100, 48, 0x0000FF, 8), "blue" + target.Where(100, 48));
  DRAWN_CHECK(target.Near(36, 36, 0xFFFFFF, 8), "white" + target.Where(36, 36));
  DRAWN_CHECK(target.Near(108, 36, 0xFFFFFF, 8), "white" + target.Where(108, 36));
  // The marker's image inside the field's box, about 10 x 8 pixels of its colour.
  int shown = 0, stray = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (!target.Near(x, y, 0x3366CC, 8)) continue;
      if (x >= 40 && x < 140 && y >= 80 && y < 110) {
        ++shown;
      } else {
        ++stray;
      }
    }
  }
  DRAWN_CHECK(shown >= 10 * 8 / 2 && shown <= 12 * 10, "the marker's image drawn: " + std::to_string(shown) + " pixels");
  DRAWN_CHECK(stray == 0, "its colour only in the field: " + std::to_string(stray));

  field->Release();
  bitmap->Release();
  def->Release();
  states->Release();
  player.SetLoaderState(State_ImageCreator, nullptr);
  creator->Release();
  target.Close();
  return "";
}

TEST_F(ImagesTest, BitmapsAndSubstitutedTextAreDrawn) {
  TestFolder folder("drawn_images");
  const std::string png = folder.PathOf("logo.png");
  const ChildResult written = RunChildProcess({Python3(), std::string(VISTREL_TESTDATA_DIR) + "/write_png.py", png});
  ASSERT_EQ(written.ExitCode, 0) << written.Output;
  ExpectDrawnInChild("drawn images", [&] { return DrawnImagesScenario(png); });
}

}  // namespace
}  // namespace Calyxa::Testing
