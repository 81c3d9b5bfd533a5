// A Bitmap class linked to an image, of one name in a host movie and in a movie it loads into a
// new ApplicationDomain made without a parent, which hangs below the system domain
// (host/ImageClassHost.hx, host/ImageClassChild.hx): each movie's Bitmap shows the image its own
// movie links to the name, whichever script makes it. The images tell apart by colour and size:
// the host's is 2 x 2 red, the child's 3 x 1 blue.

#include "uikit/kernel/test_support.h"
#include "uikit/orl/as3/conformance/test_movie_player.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace Calyxa::Testing {
namespace {

namespace fs = std::filesystem;

#ifdef VISTREL_CONFORMANCE_DIR
const std::string kImageHostDir = std::string(VISTREL_CONFORMANCE_DIR) + "/host";
#else
const std::string kImageHostDir;
#endif

class ImageClassTest : public KitTest {
 protected:
  void TearDown() override {
    player.reset();
    if (!top.empty()) fs::remove_all(top);
    KitTest::TearDown();
  }
  std::string top;
  std::unique_ptr<TestMoviePlayer> player;
};

TEST_F(ImageClassTest, EachMoviesBitmapShowsItsOwnMoviesImage) {
  if (kImageHostDir.empty()) GTEST_SKIP() << "haxe is not installed";
  char pattern[] = "/tmp/image_class_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  top = pattern;
  for (const char* name : {"ImageClassHost.swf", "ImageClassChild.swf"}) fs::copy_file(kImageHostDir + "/" + name, top + "/" + name);
  player = std::make_unique<TestMoviePlayer>();
  ASSERT_EQ(player->Open(top + "/ImageClassHost.swf"), "");
  player->PlayUntil([&] { return !player->Lines().empty() && player->Lines().back() == "end"; }, 30);
  std::string all;
  for (const std::string& l : player->Lines()) all += l + "\n";
  for (const std::string& e : player->Errors()) all += "error: " + e + "\n";
  EXPECT_EQ(all,
            "host's own FFFF0000 2x2\n"
            "child's own FF0000FF 3x1\n"
            "child's made by the host FF0000FF 3x1\n"
            "host's again FFFF0000 2x2\n"
            "end\n");
}

}  // namespace
}  // namespace Calyxa::Testing
