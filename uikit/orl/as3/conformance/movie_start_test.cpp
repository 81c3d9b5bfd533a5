// How a compiled movie starts and what a host sees of it: the main timeline becomes an instance
// of the movie's document class, scripts' output reaches the log the host gave, and a program
// that fails at its start, never ends or names a class that does not exist leaves an error in
// the log and a movie that goes on playing.

#include "uikit/kernel/log.h"
#include "uikit/kernel/test_folder.h"
#include "uikit/kernel/test_support.h"
#include "uikit/orl/as3/conformance/test_movie_player.h"
#include "uikit/orl/host_value.h"
#include "uikit/orl/as3/vm/interpreter.h"
#include "uikit/orl/as3/vm/object.h"
#include "uikit/orl/as3/vm/traits.h"
#include "uikit/orl/test_swf_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace Calyxa::Testing {
namespace {

#ifdef VISTREL_CONFORMANCE_DIR
const std::string kDir = VISTREL_CONFORMANCE_DIR;
#else
const std::string kDir;
#endif

std::string Joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& line : lines) all += line + "\n";
  return all;
}

// The class of the main timeline's script object, as the machine names it.
std::string MainTimelineClass(Orl::MovieImpl* movie) {
  Orl::AS3::Object* object = movie->GetScriptRoot()->GetMainTimelineScriptObject();
  return object ? object->GetTraits()->GetName().ToCStr() : "";
}

class MovieStartTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    if (kDir.empty()) GTEST_SKIP() << "haxe is not installed";
  }
};

TEST_F(MovieStartTest, TheMainTimelineIsAnInstanceOfTheDocumentClass) {
  TestMoviePlayer player;
  ASSERT_EQ(player.Open(kDir + "/LazyStatics.swf"), "");
  // haxe binds its boot class to the main timeline; the host's "root" is that instance, a
  // display object.
  EXPECT_EQ(MainTimelineClass(player.GetMovie()).rfind("boot_", 0), 0u) << MainTimelineClass(player.GetMovie());
  Orl::AS3::HostValue root;
  ASSERT_TRUE(player.GetMovie()->GetVariable(&root, "root"));
  EXPECT_EQ(root.GetType(), Orl::AS3::HostValue::Type_DisplayObject);
  root.Clear();
}

TEST_F(MovieStartTest, AMovieWithoutADocumentClassKeepsAPlainMovieClip) {
  SwfMovie swf;
  swf.Tags.push_back(SwfFileAttributesTag(0x08));
  swf.Tags.push_back(SwfShowFrameTag());
  swf.Tags.push_back(SwfEndTag());
  TestFolder folder("calyxa_movie_start");
  const std::string path = folder.PathOf("plain.swf");
  FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  const SwfBytes bytes = swf.Bytes();
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
  TestMoviePlayer player;
  ASSERT_EQ(player.Open(path), "");
  EXPECT_EQ(MainTimelineClass(player.GetMovie()), "MovieClip");
  EXPECT_TRUE(player.Errors().empty()) << Joined(player.Errors());
}

// A log made before the movie: the movie is tied to the loader's states only after it was made.
class ProcessLog : public Log {
 public:
  void LogMessageVarg(const LogMessageId&, const char* format, va_list args) override {
    char text[512];
    std::vsnprintf(text, sizeof(text), format, args);
    all += text;
  }
  std::string all;
};

TEST_F(MovieStartTest, TracesGoToTheLoadersLogAndToTheProcessLogOnlyWithoutOne) {
  auto* process = new ProcessLog;
  Log::SetGlobalLog(process);
  {
    TestMoviePlayer player;
    ASSERT_EQ(player.Open(kDir + "/LazyStatics.swf"), "");
    player.PlayUntil([&] { return player.Lines().size() >= 5; }, 10);
    EXPECT_EQ(player.Lines().size(), 5u) << Joined(player.Lines());
    EXPECT_EQ(process->all.find("LazyStatics.hx"), std::string::npos) << process->all;
  }
  {
    TestMoviePlayer player(false);
    ASSERT_EQ(player.Open(kDir + "/LazyStatics.swf"), "");
    player.PlayUntil([] { return false; }, 3);
    EXPECT_TRUE(player.Lines().empty());
    EXPECT_NE(process->all.find("LazyStatics.hx:24: 41"), std::string::npos) << process->all;
  }
  Log::SetGlobalLog(nullptr);
  process->Release();
}

struct FailingStart {
  const char* program;
  const char* firstLine;
  const char* error;  // a text the logged error holds
};

class FailingStartTest : public MovieStartTest, public ::testing::WithParamInterface<FailingStart> {};

TEST_P(FailingStartTest, LogsTheErrorAndTheMovieGoesOn) {
  const FailingStart& row = GetParam();
  // A budget far beyond what any of these programs needs before it fails, so that only the
  // endless loop meets it.
  Orl::AS3::Interpreter::SetInstructionBudget(300000);
  TestMoviePlayer player;
  ASSERT_EQ(player.Open(kDir + "/robust/" + row.program + ".swf"), "");
  player.PlayUntil([] { return false; }, 5);
  Orl::AS3::Interpreter::SetInstructionBudget(0);
  ASSERT_FALSE(player.Lines().empty());
  EXPECT_NE(player.Lines()[0].find(row.firstLine), std::string::npos) << Joined(player.Lines());
  EXPECT_NE(Joined(player.Errors()).find(row.error), std::string::npos) << Joined(player.Errors());
  // The movie still plays: its host reads its main timeline and frames still advance.
  Orl::AS3::HostValue root;
  EXPECT_TRUE(player.GetMovie()->GetVariable(&root, "root"));
  root.Clear();
  player.PlayUntil([] { return false; }, 3);
}

INSTANTIATE_TEST_SUITE_P(Programs, FailingStartTest,
                         ::testing::Values(FailingStart{"BootThrows", ": before", "broken start"},
                                           FailingStart{"Forever", ": looping", "1502"},
                                           FailingStart{"MissingClass", ": reading", "1065"},
                                           FailingStart{"StageWaitThrows", ": starting", "1069"}),
                         [](const ::testing::TestParamInfo<FailingStart>& info) { return std::string(info.param.program); });

}  // namespace
}  // namespace Calyxa::Testing
