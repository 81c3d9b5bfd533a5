// Loading and unloading a movie over and over, as host/UnloadCycles.hx does with
// host/CycleChild.swf: after the first cycles, what the machine keeps stays flat however many more
// run (the live application domains, the loaded ABC files, the root's files and definition uses,
// the movie heap's bytes), and a class of unloaded content is no longer found by name. A Loader
// collected while it still shows its content gives its definition's use back. A movie unloaded
// while its own sound plays (host/SoundCycleChild.swf, with a recording audio library) leaves
// nothing that reaches its freed objects: the sound plays on to its end, the host plays on.

#include "uikit/kernel/memory_heap.h"
#include "uikit/kernel/test_support.h"
#include "uikit/orl/as3/conformance/test_movie_player.h"
#include "uikit/orl/as3/conformance/test_recording_audio.h"
#include "uikit/orl/as3/runtime/movie_root.h"
#include "uikit/orl/as3/runtime/vm_app_domain.h"
#include "uikit/orl/as3/vm/gc_collector.h"
#include "uikit/orl/as3/vm/vm_abc_file.h"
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
const std::string kCycleHostDir = std::string(VISTREL_CONFORMANCE_DIR) + "/host";
#else
const std::string kCycleHostDir;
#endif

// What the machine keeps that a cycle could leak.
struct KeptCounts {
  size_t domains = 0;    // live children of the front domain
  size_t files = 0;      // ABC files the machine has loaded
  size_t rootFiles = 0;  // files the movie root keeps
  size_t defsInUse = 0;  // definitions counted as shown by a loader
  size_t heapBytes = 0;  // the movie heap's bytes in use
};

class UnloadCyclesTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    if (kCycleHostDir.empty()) GTEST_SKIP() << "haxe is not installed";
    char pattern[] = "/tmp/unload_cycles_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    top = pattern;
    for (const char* name : {"UnloadCycles.swf", "CycleChild.swf", "SoundCycleChild.swf"}) {
      fs::copy_file(kCycleHostDir + "/" + name, top + "/" + name);
    }
    player = std::make_unique<TestMoviePlayer>();
    audio = new RecordingAudio;
    player->SetLoaderState(State_Audio, audio);
    ASSERT_EQ(player->Open(top + "/UnloadCycles.swf"), "");
    ASSERT_TRUE(player->PlayUntil([&] { return Has("ready"); }, 5)) << Text();
    root = player->GetMovie()->GetScriptRoot();
  }
  void TearDown() override {
    player.reset();
    if (audio) audio->Release();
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
  // Runs n cycles; the line the movie says at their end.
  void Cycles(int n, bool same) {
    ASSERT_TRUE(player->GetMovie()->Invoke("root.host.cycles", nullptr, "%d %b", n, int(same))) << Text();
    const std::string done = "cycles " + std::to_string(n) + " failed 0";
    ASSERT_TRUE(player->PlayUntil([&] { return Has(done); }, 8 * n + 10)) << Text();
  }
  KeptCounts Measure() {
    // Two passes: a pass's finalizers keep what they reach for one more.
    for (int i = 0; i < 3; ++i) {
      root->GetCollector()->ForceCollect(nullptr, Orl::AS3::GcCollector::Force_Full);
      player->PlayUntil([] { return false; }, 1);
    }
    KeptCounts kept;
    Orl::AS3::VM* vm = root->GetVM();
    kept.domains = vm->GetFrontDomain()->GetChildCount();
    ArrayBuf<Orl::AS3::GcPtr<Orl::AS3::VMAbcFile>> files;
    kept.files = vm->GetLoadedAbcFiles(files);
    kept.rootFiles = root->GetAbcFileCount();
    kept.defsInUse = root->GetUsedMovieDefCount();
    kept.heapBytes = root->GetHeap()->GetUsedSpace();
    return kept;
  }
  void ExpectFlat(const KeptCounts& first, const KeptCounts& last) {
    EXPECT_LE(last.domains, first.domains);
    EXPECT_EQ(last.files, first.files);
    EXPECT_EQ(last.rootFiles, first.rootFiles);
    EXPECT_EQ(last.defsInUse, 0u);
    // Room for the collector's and the string table's own growth, far below what 900 more cycles
    // would leave if each kept its movie.
    EXPECT_LE(last.heapBytes, first.heapBytes + 256 * 1024) << first.heapBytes << " then " << last.heapBytes;
  }

  std::string top;
  RecordingAudio* audio = nullptr;
  std::unique_ptr<TestMoviePlayer> player;
  MovieRoot* root = nullptr;
};

// Into the movie's own domain: each cycle's class is found while its content is there and gone
// after unloadAndStop (the movie counts the checks that failed).
TEST_F(UnloadCyclesTest, AThousandCyclesInTheMoviesDomainStayFlat) {
  Cycles(100, true);
  const KeptCounts first = Measure();
  Cycles(900, true);
  const KeptCounts last = Measure();
  ExpectFlat(first, last);
  EXPECT_EQ(last.domains, 0u) << "no domain was made for these loads";
}

// Into a new child domain each time: the domains of unloaded content go.
TEST_F(UnloadCyclesTest, AThousandCyclesInChildDomainsStayFlat) {
  Cycles(100, false);
  const KeptCounts first = Measure();
  Cycles(900, false);
  const KeptCounts last = Measure();
  ExpectFlat(first, last);
  EXPECT_LE(first.domains, 1u) << "at most the last content's domain, its Loader not collected yet";
}

// A Loader that nothing holds any more, its content never unloaded: once collected, its
// definition no longer counts as shown, and the root lets go of its files.
TEST_F(UnloadCyclesTest, ALoaderCollectedWithoutUnloadGivesItsUseBack) {
  const size_t filesBefore = root->GetAbcFileCount();
  ASSERT_TRUE(player->GetMovie()->Invoke("root.host.forget", nullptr, nullptr)) << Text();
  ASSERT_TRUE(player->PlayUntil([&] { return Has("forgotten"); }, 20)) << Text();
  EXPECT_EQ(root->GetUsedMovieDefCount(), 1u);
  EXPECT_GT(root->GetAbcFileCount(), filesBefore);
  const KeptCounts kept = Measure();
  EXPECT_EQ(kept.defsInUse, 0u);
  EXPECT_EQ(kept.rootFiles, filesBefore);
}

// A loaded movie plays its own defined sound, keeping the Sound, its channel and a listener for its
// end, and is unloaded while the sound plays, with unload or unloadAndStop; everything it left is
// collected, and the host plays on while the sound runs to its end. unload stops nothing: the
// movie's listener hears the end. unloadAndStop stops the movie's scripts: the sound no longer
// reports to the unloaded movie's objects, which may be gone by then.
TEST_F(UnloadCyclesTest, ALoadedMoviesSoundOutlivesItsUnloadSafely) {
  struct Case {
    bool stop;
    bool heard;
  } cases[] = {{false, true}, {true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stop ? "unloadAndStop" : "unload");
    const size_t linesBefore = player->Lines().size();
    const size_t channelsBefore = audio->renderer->Channels.size();
    ASSERT_TRUE(player->GetMovie()->Invoke("root.host.sounds", nullptr, "%b", int(c.stop))) << Text();
    ASSERT_TRUE(player->PlayUntil([&] { return player->Lines().size() >= linesBefore + 2; }, 20)) << Text();
    ASSERT_EQ(audio->renderer->Channels.size(), channelsBefore + 1) << Text();
    TickedChannel* channel = audio->renderer->Channels.back();
    // unload leaves the sound playing. Whether unloadAndStop stops it is not asked here, only
    // that nothing reaches the unloaded movie's objects either way.
    if (!c.stop) {
      EXPECT_TRUE(channel->IsPlaying());
    }
    // Collected before the sound ends, over three passes: a pass's finalizers keep what
    // they reach for one more.
    for (int i = 0; i < 3; ++i) {
      root->GetCollector()->ForceCollect(nullptr, Orl::AS3::GcCollector::Force_Full);
      player->PlayUntil([] { return false; }, 1);
    }
    // 0.2 s of sound at 1/32 s a frame ends in the seventh tick; the host plays on well past it.
    for (int frame = 0; frame < 20; ++frame) {
      channel->Tick();
      player->PlayUntil([] { return false; }, 1);
      if (frame == 3) root->GetCollector()->ForceCollect(nullptr, Orl::AS3::GcCollector::Force_Full);
    }
    EXPECT_FALSE(channel->IsPlaying());
    std::vector<std::string> lines(player->Lines().begin() + std::ptrdiff_t(linesBefore), player->Lines().end());
    std::vector<std::string> expected = {"child plays 200", "sound child unloaded"};
    if (c.heard) expected.push_back("child heard its end 200");
    EXPECT_EQ(lines, expected) << Text();
    EXPECT_TRUE(player->Errors().empty()) << Text();
    EXPECT_EQ(Measure().defsInUse, 0u);
  }
  // The host still calls into the movie, which looks through every script's global object, and
  // still loads and unloads: a collected movie's globals left the machine's list with it.
  Cycles(2, true);
}

}  // namespace
}  // namespace Calyxa::Testing
