// Loader unloading as a movie meets it: host/LoaderUnload.hx loads host/UnloadChild.swf (whose
// root clip, once loaded, listens for enterFrame) into loaders the host numbers, from the movie's own
// folder, and unloads them on the host's call; each loaded movie's script listens on the stage,
// runs an interval, registers a font of its own and makes a sprite that listens for enterFrame. The expected lines and counts follow the
// unloading's order: the info hears "unload" while it still holds the content, the loader is
// empty after; a definition's references go with its last user when stopped, never before; a
// collection is asked for only with gc; an unload while the load is still pending cancels it.

#include "uikit/kernel/test_support.h"
#include "uikit/orl/as3/conformance/test_movie_player.h"
#include "uikit/orl/as3/runtime/movie_root.h"
#include "uikit/orl/as3/vm/gc_collector.h"
#include "uikit/orl/movie/movie_impl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace Calyxa::Testing {
namespace {

namespace fs = std::filesystem;
using Orl::AS3::MovieRoot;

#ifdef VISTREL_CONFORMANCE_DIR
const std::string kUnloadHostDir = std::string(VISTREL_CONFORMANCE_DIR) + "/host";
#else
const std::string kUnloadHostDir;
#endif

class LoaderUnloadTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    if (kUnloadHostDir.empty()) GTEST_SKIP() << "haxe is not installed";
    char pattern[] = "/tmp/loader_unload_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    top = pattern;
    for (const char* name : {"LoaderUnload.swf", "UnloadChild.swf"}) fs::copy_file(kUnloadHostDir + "/" + name, top + "/" + name);
    player = std::make_unique<TestMoviePlayer>();
    ASSERT_EQ(player->Open(top + "/LoaderUnload.swf"), "");
    ASSERT_TRUE(player->PlayUntil([&] { return !player->Lines().empty(); }, 5)) << Text();
    root = player->GetMovie()->GetScriptRoot();
  }
  void TearDown() override {
    if (player) {
      // The loaders the movie keeps go while the movie is there.
      player->GetMovie()->Invoke("root.host.drop", nullptr, nullptr);
      root->CollectOnNextFrame(2);
      player->PlayUntil([] { return false; }, 3);
      player.reset();
    }
    if (!top.empty()) fs::remove_all(top);
    KitTest::TearDown();
  }
  std::string Text() const {
    std::string all;
    for (const std::string& l : player->Lines()) all += l + "\n";
    for (const std::string& e : player->Errors()) all += "error: " + e + "\n";
    return all;
  }
  bool Has(const std::string& line) const {
    return std::find(player->Lines().begin(), player->Lines().end(), line) != player->Lines().end();
  }
  // The lines since `from`.
  std::vector<std::string> Since(size_t from) const {
    return std::vector<std::string>(player->Lines().begin() + std::ptrdiff_t(from), player->Lines().end());
  }
  size_t Listeners() const {
    ArrayBuf<Orl::DisplayObject*> out;
    root->GetListenerObjects(MovieRoot::Listener_EnterFrame, out);
    return out.GetSize();
  }
  // How many of the loaded movies' stage listeners hear a "ping" the host dispatches on the stage.
  long Pinged() {
    const size_t from = player->Lines().size();
    EXPECT_TRUE(player->GetMovie()->Invoke("root.host.ping", nullptr, nullptr)) << Text();
    const std::vector<std::string> lines = Since(from);
    return std::count(lines.begin(), lines.end(), "child heard ping");
  }
  size_t Fonts() const { return player->GetMovie()->GetRegisteredFonts().GetCount(); }
  // How often the loaded movies' intervals fire over some frames.
  long Ticks(int frames) {
    const size_t from = player->Lines().size();
    player->PlayUntil([] { return false; }, frames);
    const std::vector<std::string> lines = Since(from);
    return std::count(lines.begin(), lines.end(), "child tick");
  }
  void Unload(int n, bool stop, bool gc) {
    ASSERT_TRUE(player->GetMovie()->Invoke("root.host.unload", nullptr, "%d %b %b", n, int(stop), int(gc))) << Text();
  }
  std::string top;
  std::unique_ptr<TestMoviePlayer> player;
  MovieRoot* root = nullptr;
};

TEST_F(LoaderUnloadTest, TwoContentsOfOneMovieLeaveTheirReferencesWithTheLast) {
  const size_t before = Listeners();
  const size_t fontsBefore = Fonts();
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(player->GetMovie()->Invoke("root.host.load", nullptr, "%s", "UnloadChild.swf"));
  ASSERT_TRUE(player->PlayUntil([&] { return Has("complete 0") && Has("complete 1"); }, 60)) << Text();
  ASSERT_EQ(std::count(player->Lines().begin(), player->Lines().end(), "child ran"), 2) << Text();
  // Each content's root clip listens, and so does the sprite each run of the movie's script made.
  ASSERT_EQ(Listeners(), before + 4);
  ASSERT_EQ(Pinged(), 2) << Text();
  ASSERT_EQ(Fonts(), fontsBefore + 1) << "the movie's own font class, registered under its definition once";
  ASSERT_GT(Ticks(5), 0) << Text();
  Orl::AS3::GcCollector* collector = root->GetCollector();
  collector->SetPendingForceFlags(0);

  // Stopped, but another content still shows the movie: the first content's own listener goes
  // with it, the second's stays.
  size_t from = player->Lines().size();
  Unload(0, true, false);
  EXPECT_EQ(Since(from), (std::vector<std::string>{"unload 0 true", "unloaded 0 true 0"})) << Text();
  EXPECT_EQ(Listeners(), before + 3) << "the made sprites belong to the definition, still in use";
  EXPECT_EQ(Pinged(), 2) << "the movie's scripts still run for the other content";
  EXPECT_EQ(Fonts(), fontsBefore + 1);
  EXPECT_GT(Ticks(5), 0) << Text();
  EXPECT_EQ(collector->GetPendingForceFlags(), 0u);

  // The last user, stopped with gc: its listener leaves and a collection is asked for.
  from = player->Lines().size();
  Unload(1, true, true);
  EXPECT_EQ(Since(from), (std::vector<std::string>{"unload 1 true", "unloaded 1 true 0"})) << Text();
  // What the movie's script made or registered goes with it: the sprites it made, its font and
  // its interval.
  EXPECT_EQ(Listeners(), before);
  EXPECT_EQ(Pinged(), 0) << "the stage no longer calls into the unloaded movie";
  EXPECT_EQ(Fonts(), fontsBefore);
  EXPECT_EQ(collector->GetPendingForceFlags(), MovieRoot::kUnloadCollectFlags);
  EXPECT_EQ(Ticks(10), 0) << Text();
  player->PlayUntil([] { return false; }, 3);
  EXPECT_TRUE(player->Errors().empty()) << Text();
}

TEST_F(LoaderUnloadTest, UnloadWhileLoadingCancelsTheLoad) {
  ASSERT_TRUE(player->GetMovie()->Invoke("root.host.load", nullptr, "%s", "UnloadChild.swf"));
  const size_t from = player->Lines().size();
  // Without content the info still hears "unload"; the pending load never shows its content.
  Unload(0, false, false);
  player->PlayUntil([] { return false; }, 20);
  EXPECT_EQ(Since(from), (std::vector<std::string>{"unload 0 false", "unloaded 0 true 0"})) << Text();
  EXPECT_FALSE(Has("child ran"));
}

}  // namespace
}  // namespace Calyxa::Testing
