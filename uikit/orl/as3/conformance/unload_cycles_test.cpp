// Loading and unloading a movie over and over, as host/UnloadCycles.hx does with
// host/CycleChild.swf: after the first cycles, what the machine keeps stays flat however many more
// run (the live application domains, the loaded ABC files, the root's files and definition uses,
// the movie heap's bytes), and a class of unloaded content is no longer found by name. A Loader
// collected while it still shows its content gives its definition's use back.

#include "uikit/kernel/memory_heap.h"
#include "uikit/kernel/test_support.h"
#include "uikit/orl/as3/conformance/test_movie_player.h"
#include "uikit/orl/as3/runtime/movie_root.h"
#include "uikit/orl/as3/runtime/vm_app_domain.h"
#include "uikit/orl/as3/vm/gc_collector.h"
#include "uikit/orl/as3/vm/vm_abc_file.h"
#include "uikit/orl/movie/movie_impl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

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
    for (const char* name : {"UnloadCycles.swf", "CycleChild.swf"}) fs::copy_file(kCycleHostDir + "/" + name, top + "/" + name);
    player = std::make_unique<TestMoviePlayer>();
    ASSERT_EQ(player->Open(top + "/UnloadCycles.swf"), "");
    ASSERT_TRUE(player->PlayUntil([&] { return Has("ready"); }, 5)) << Text();
    root = player->GetMovie()->GetScriptRoot();
  }
  void TearDown() override {
    player.reset();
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

}  // namespace
}  // namespace Calyxa::Testing
