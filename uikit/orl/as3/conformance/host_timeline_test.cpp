// A host moves a compiled movie's timeline through the object interface (host/HostTimeline.hx,
// its two-frame clip written by HostTimeline.asset.py): a label's frame script has run when the
// call returns, an unknown label leaves the playhead alone, and the timeline's named child is the
// clip's property.

#include "uikit/kernel/test_support.h"
#include "uikit/orl/as3/conformance/test_movie_player.h"
#include "uikit/orl/host_value.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Calyxa::Testing {
namespace {

using Orl::AS3::HostValue;

#ifdef VISTREL_CONFORMANCE_DIR
const std::string kHostTimeline = std::string(VISTREL_CONFORMANCE_DIR) + "/host/HostTimeline.swf";
#else
const std::string kHostTimeline;
#endif

class HostTimelineTest : public KitTest {};

TEST_F(HostTimelineTest, LabelsMoveThePlayheadAndRunTheFrameScriptsFirst) {
  if (kHostTimeline.empty()) GTEST_SKIP() << "haxe is not installed";
  TestMoviePlayer player;
  ASSERT_EQ(player.Open(kHostTimeline), "");
  ASSERT_TRUE(player.PlayUntil([&] { return player.Lines().size() > 1 && player.Lines()[1].find("ready") != std::string::npos; }, 5))
      << (player.Errors().empty() ? "no output" : player.Errors().front());
  // Each clip's first frame places its child while the clip is made: the child's constructor
  // runs with its timeline name, already its parent's property. The playing clip then sees the
  // first frame's phase.
  EXPECT_EQ(player.Lines(), (std::vector<std::string>{
                                "HostTimeline.hx:8: child c, the parent's c: true",
                                "HostTimeline.hx:31: ready 1 of 2",
                                "HostTimeline.hx:8: child c, the parent's c: true",
                                "HostTimeline.hx:36: frameConstructed 1",
                                "HostTimeline.hx:37: exitFrame 1",
                            }));

  HostValue clip, out;
  ASSERT_TRUE(player.GetMovie()->GetVariable(&clip, "root.clip"));
  ASSERT_EQ(clip.GetType(), uint32_t(HostValue::Type_DisplayObject));
  ASSERT_TRUE(clip.GetMember("c", &out));
  EXPECT_EQ(out.GetType(), uint32_t(HostValue::Type_DisplayObject));

  const size_t before = player.Lines().size();
  EXPECT_FALSE(clip.GotoAndStop("nowhere"));
  ASSERT_TRUE(clip.GetMember("currentFrame", &out));
  EXPECT_EQ(out.Payload.Int, 1);
  EXPECT_EQ(player.Lines().size(), before);

  EXPECT_TRUE(clip.GotoAndStop("second"));
  ASSERT_EQ(player.Lines().size(), before + 1);
  EXPECT_EQ(player.Lines().back(), "HostTimeline.hx:21: frame script at 2");
  ASSERT_TRUE(clip.GetMember("currentFrame", &out));
  EXPECT_EQ(out.Payload.Int, 2);

  // Back by number (from 1), stopped there.
  EXPECT_TRUE(clip.Interface->GotoAndPlayFrame(clip, 1, false));
  ASSERT_TRUE(clip.GetMember("currentFrame", &out));
  EXPECT_EQ(out.Payload.Int, 1);
  EXPECT_TRUE(player.Errors().empty()) << player.Errors().front();

  // The playing clip over the next frames: frameConstructed, the frame's script, exitFrame.
  const size_t start = player.Lines().size();
  for (int i = 0; i < 2; ++i) player.GetMovie()->Advance(1.0f / 24.0f, 0, false);
  const std::vector<std::string> frames(player.Lines().begin() + long(start), player.Lines().end());
  EXPECT_EQ(frames, (std::vector<std::string>{
                        "HostTimeline.hx:36: frameConstructed 2",
                        "HostTimeline.hx:21: frame script at 2",
                        "HostTimeline.hx:37: exitFrame 2",
                        "HostTimeline.hx:36: frameConstructed 1",
                        "HostTimeline.hx:37: exitFrame 1",
                    }));
}

}  // namespace
}  // namespace Calyxa::Testing
