/*
 * Tests the movie's resource services on small generated movies written to the test folder. It
 * covers export lookup through importing definitions, image resources, font registration and
 * lookup, the name tree and root matrices. It also checks the platform forwards both with and
 * without host states. LoadFile wraps raw tags into a one-frame movie and loads it, waiting for
 * completion. Pixel makes the one image tag used for every picture export, under a given id.
 */
#include "uikit/orl/display/display_obj_container.h"
#include "uikit/orl/image/image_resource.h"
#include "uikit/orl/movie/movie_impl.h"
#include "uikit/orl/movie/movie_test_support.h"
#include "uikit/orl/movie/platform_states.h"
#include "uikit/orl/resource_binding.h"
#include "uikit/orl/font/font_resource.h"
#include "uikit/orl/test_swf_font_writer.h"
#include "uikit/orl/test_swf_image_writer.h"
#include "uikit/orl/test_swf_shape_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Calyxa::Orl {
namespace {

using Testing::SwfBytes;

class MovieServicesTest : public Testing::MovieTestBase {
 protected:
  // A one-frame movie file of the test folder with the tags.
  MovieDefImpl* LoadFile(const char* name, std::vector<SwfBytes> tags) {
    Testing::SwfMovie movie;
    movie.Tags.push_back(Testing::SwfFileAttributesTag(0x08));
    for (SwfBytes& tag : tags) movie.Tags.push_back(std::move(tag));
    movie.Tags.push_back(Testing::SwfShowFrameTag());
    const std::string path = Write(name, movie.Bytes());
    // The caller owns the returned definition and releases it.
    return Impl()->CreateMovie(path.c_str(), LoaderImpl::Load_WaitCompletion);
  }
  static SwfBytes Pixel(uint16_t id) {
    return Testing::SwfDefineBitsLosslessTag(true, id, 5, 1, 1, 0, Testing::SwfZlib({255, 10, 20, 30}));
  }
};

TEST_F(MovieServicesTest, ExportsAreFoundThroughTheDefinitionsThatImportTheMovie) {
  const int32_t bounds[4] = {0, 20, 0, 20};
  MovieDefImpl* lib = LoadFile("lib.swf", {Pixel(1), Testing::SwfDefineShapeTag(2, 2, bounds, {}, {}, SwfBytes{0}),
                                           Testing::SwfExportAssetsTag({{1, "LibPic"}, {2, "LibShape"}})});
  MovieDefImpl* user = LoadFile("user.swf", {Testing::SwfImportAssetsTag("lib.swf", {{9, "LibPic"}}), Pixel(3),
                                             Testing::SwfExportAssetsTag({{3, "UserPic"}})});
  MovieDefImpl* other = LoadFile("other.swf", {Pixel(4), Testing::SwfExportAssetsTag({{4, "OtherPic"}})});
  ASSERT_TRUE(lib && user && other);
  MovieImpl* movie = Play(lib);
  ASSERT_NE(movie, nullptr);
  // The entries for other and user put them in the definition list that FindExportedResource
  // walks. Without them only lib itself would be searched.
  MovieDefEntry* entries[] = {movie->AcquireMovieDefEntry(other, false), movie->AcquireMovieDefEntry(user, false)};
  for (MovieDefEntry* e : entries) ASSERT_NE(e, nullptr);

  {
    ResourceBindData out;
    EXPECT_TRUE(movie->FindExportedResource(lib, &out, String("LibPic")));
    EXPECT_TRUE(movie->FindExportedResource(lib, &out, String("UserPic"))) << "user.swf imports lib.swf";
    EXPECT_FALSE(movie->FindExportedResource(lib, &out, String("OtherPic"))) << "other.swf is unrelated";
    EXPECT_FALSE(movie->FindExportedResource(nullptr, &out, String("LibPic")));
  }

  ImageResource* pic = movie->GetImageResource(lib, "UserPic");
  ASSERT_NE(pic, nullptr);
  EXPECT_EQ(pic->GetResourceTypeCode() & 0xFF00u, uint32_t(ResourceType_Image));
  pic->Release();
  EXPECT_EQ(movie->GetImageResource(lib, "LibShape"), nullptr) << "not an image";
  EXPECT_EQ(movie->GetImageResource(lib, "Missing"), nullptr);
  EXPECT_EQ(movie->GetImageResource(nullptr, "LibPic"), nullptr);
  // Image names may not leave the movie's folder.
  EXPECT_EQ(movie->GetImageResource(lib, "img://../outside.png"), nullptr);

  String folder;
  EXPECT_TRUE(movie->GetMovieDirectory(&folder));
  EXPECT_EQ(std::string(folder.ToCStr()), folder_.Path() + "/");
  // Each ReleaseUse balances one AcquireMovieDefEntry.
  for (MovieDefEntry* e : entries) e->ReleaseUse();
  movie->Release();
  for (MovieDefImpl* d : {lib, user, other}) d->Release();
}

TEST_F(MovieServicesTest, RegisteredFontsMatchNameWithoutCaseAndTheAskedStyle) {
  // Two fonts named Sans, plain and italic (bit 0x04 of the info flags), both exported.
  MovieDefImpl* def = LoadFile("fonts.swf", {Testing::SwfDefineFontTag(1, {}), Testing::SwfDefineFontInfoTag(13, 1, "Sans", 0, {}),
                                             Testing::SwfDefineFontTag(2, {}), Testing::SwfDefineFontInfoTag(13, 2, "Sans", 0x04, {}),
                                             Testing::SwfExportAssetsTag({{1, "Plain"}, {2, "Slanted"}})});
  ASSERT_NE(def, nullptr);
  MovieImpl* movie = Play(def);
  ASSERT_NE(movie, nullptr);
  auto* plain = static_cast<FontResource*>(def->GetResource("Plain"));
  auto* slanted = static_cast<FontResource*>(def->GetResource("Slanted"));
  ASSERT_TRUE(plain && slanted);
  EXPECT_EQ(movie->GetImageResource(def, "Plain"), nullptr) << "a font is not an image";
  // RegisterFont returns the slot of a (definition, font) pair. A repeated pair gets its old slot,
  // and a new pair gets the next one.
  EXPECT_EQ(movie->RegisterFont(def, plain), 0);
  EXPECT_EQ(movie->RegisterFont(def, slanted), 1);
  EXPECT_EQ(movie->RegisterFont(def, plain), 0) << "a pair is kept once";
  EXPECT_EQ(movie->RegisterFont(nullptr, plain), 2) << "the same font from no definition is another pair";
  ArrayBuf<FontResource*> listed;
  ASSERT_TRUE(movie->CollectRegisteredFonts(&listed));
  // The listing holds distinct fonts, so the third pair, which has no definition and the plain
  // font, adds nothing.
  ASSERT_EQ(listed.GetSize(), 2u) << "each font once";
  EXPECT_EQ(listed[0], plain);
  EXPECT_EQ(listed[1], slanted);
  struct Case {
    const char* name;
    uint32_t flags;
    FontResource* found;
  };
  // Names compare without case. A request with 0x1 finds the italic font, 0 finds the plain one,
  // and Serif finds nothing.
  const Case cases[] = {{"sans", 0x1, slanted}, {"SANS", 0, plain}, {"Serif", 0, nullptr}};
  for (const Case& c : cases) {
    MovieDefImpl* source = nullptr;
    FontResource* got = movie->GetRegisteredFonts().FindRegisteredFont(c.name, c.flags, &source);
    EXPECT_EQ(got, c.found) << c.name << " " << c.flags;
    // The definition is reported only when a font is found.
    EXPECT_EQ(source, got ? def : nullptr);
    if (got) got->Release();
  }
  // Only the italic one is registered now: a plain request finds nothing.
  movie->UnregisterFontsOf(nullptr);
  movie->UnregisterFontsOf(def);
  // Unregistering for null and then for def clears every pair, so slanted registers again at slot
  // 0.
  EXPECT_EQ(movie->RegisterFont(def, slanted), 0);
  MovieDefImpl* source = nullptr;
  EXPECT_EQ(movie->GetRegisteredFonts().FindRegisteredFont("Sans", 0, &source), nullptr);
  // Changes to the registered fonts set this flag.
  EXPECT_NE(movie->GetFlags2() & MovieImpl::Flag2_FontsChanged, 0u);
  plain->Release();
  slanted->Release();
  movie->Release();
  def->Release();
}

TEST_F(MovieServicesTest, NameTreeAndRootMatricesReachTheMainTimeline) {
  MovieDefImpl* def = Load();
  MovieImpl* movie = Play(def);
  ASSERT_NE(movie, nullptr);
  DisplayNameNode* names = movie->GetDisplayNameTree(nullptr);
  ASSERT_NE(names, nullptr);
  ASSERT_EQ(names->Children.GetSize(), 1u);
  // The main timeline is the stage's only named child.
  EXPECT_STREQ(names->Children[0]->Name.ToCStr(), "root1");
  names->Release();

  Render::Matrix3x4 view;
  view.SetIdentity();
  view.M[0][3] = 42;
  movie->SetRootViewMatrix3D(view);
  DisplayObject* main = support_->root->GetMainTimeline();
  ASSERT_NE(main, nullptr);
  Render::Matrix3x4 back;
  ASSERT_TRUE(main->GetViewMatrix3D(&back, false));
  EXPECT_EQ(back.M[0][3], 42);

  ASSERT_TRUE(movie->RemoveLevel(0));
  // After level 0 is removed there is no stage, so there is no tree.
  EXPECT_EQ(movie->GetDisplayNameTree(nullptr), nullptr);
  movie->SetRootViewMatrix3D(view);  // no main timeline: nothing happens
  movie->Release();
  def->Release();
}

TEST_F(MovieServicesTest, PlatformServicesAnswerNothingWithoutTheHostsStates) {
  MovieDefImpl* def = Load();
  MovieImpl* movie = Play(def);
  ASSERT_NE(movie, nullptr);
  // With no host state, each forward answers its empty value, and the refused mode leaves the
  // recorded mode at 0.
  EXPECT_FALSE(movie->SetMultitouchInputMode(2));
  EXPECT_EQ(movie->GetMultitouchMode(), 0);
  EXPECT_EQ(movie->GetMaxTouchPoints(), 0u);
  EXPECT_FALSE(movie->ExtensionCall("ext", "ctx", "fn", 0, nullptr, nullptr));
  EXPECT_TRUE(movie->ExtensionGetDirectory("ext").IsEmpty());
  EXPECT_EQ(movie->ExtensionGetData("ext", "ctx"), nullptr);

  struct Touch : MultitouchState {
    // Mode 9 is refused, and every other mode is accepted.
    bool SetInputMode(int32_t mode) override { return mode != 9; }
    uint32_t GetMaxTouchPoints() const override { return 10; }
    uint32_t GetSupportedGestures() const override { return 0x5; }
  };
  struct Extensions : NativeExtensionHandler {
    std::vector<std::string> calls;
    bool Call(const char* id, const char* ctx, const char* fn, uint32_t n, const AS3::HostValue*,
              AS3::HostValue*) override {
      calls.push_back(std::string(id) + " " + ctx + " " + fn + " " + std::to_string(n));
      return true;
    }
    String GetDirectory(const char* id) override { return String(id); }
    void Dispose(const char* id, const char*) override { calls.push_back(std::string("dispose ") + id); }
    void CreateContext(const char* id, const char*) override { calls.push_back(std::string("create ") + id); }
    void* GetData(const char*, const char*) override { return this; }
  };
  auto* touch = new Touch;
  auto* extensions = new Extensions;
  movie->SetState(State_Multitouch, touch);
  movie->SetState(State_NativeExtension, extensions);
  EXPECT_TRUE(movie->SetMultitouchInputMode(2));
  EXPECT_FALSE(movie->SetMultitouchInputMode(9));
  EXPECT_EQ(movie->GetMultitouchMode(), 2) << "a refused mode is not kept";
  EXPECT_EQ(movie->GetMaxTouchPoints(), 10u);
  EXPECT_EQ(movie->GetSupportedGestures(), 5u);
  movie->ExtensionCreateContext("a.b", "ctx");
  EXPECT_TRUE(movie->ExtensionCall("a.b", "ctx", "run", 2, nullptr, nullptr));
  movie->ExtensionDispose("a.b", "ctx");
  // Calls reach the handler in the order they were made, with the argument count passed through.
  EXPECT_EQ(extensions->calls, (std::vector<std::string>{"create a.b", "a.b ctx run 2", "dispose a.b"}));
  EXPECT_STREQ(movie->ExtensionGetDirectory("dir").ToCStr(), "dir");
  EXPECT_EQ(movie->ExtensionGetData("a", "b"), extensions);
  // The states are cleared from the movie before the test releases its references to them.
  movie->SetState(State_Multitouch, nullptr);
  movie->SetState(State_NativeExtension, nullptr);
  touch->Release();
  extensions->Release();

  // The candidate-list style lasts until a restart.
  int32_t style[11];
  movie->GetIMEStyle(style);
  // Before any set, every slot reads as zero.
  EXPECT_EQ(style[10], 0);
  const int32_t values[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  movie->SetIMECandidateListStyle(values, 0x3FF);
  movie->GetIMEStyle(style);
  EXPECT_EQ(style[9], 10);
  EXPECT_EQ(style[10], 0x3FF);
  movie->Restart(false);
  movie->GetIMEStyle(style);
  // Restart freed the style, so reads are zero again.
  EXPECT_EQ(style[0], 0);
  movie->Release();
  def->Release();
}

}  // namespace
}  // namespace Calyxa::Orl
