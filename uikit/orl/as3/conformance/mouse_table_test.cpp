// The mouse update through a compiled movie: the host moves a mouse over script-made sprites (the
// object under it set as a hit test would) and presses its button; the movie's listeners trace
// what reached them at the target.

#include "uikit/kernel/test_support.h"
#include "uikit/orl/as3/conformance/test_movie_player.h"
#include "uikit/orl/as3/runtime/movie_root.h"
#include "uikit/orl/as3/runtime/script_companion.h"
#include "uikit/orl/display/display_obj_container.h"
#include "uikit/orl/movie/mouse_state.h"
#include "uikit/orl/movie/movie_impl.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace Calyxa::Testing {
namespace {

#ifdef VISTREL_CONFORMANCE_DIR
const std::string kProgram = std::string(VISTREL_CONFORMANCE_DIR) + "/host/MouseTable.swf";
#else
const std::string kProgram;
#endif

using Lines = std::vector<std::string>;

class MouseTableTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    if (kProgram.empty()) GTEST_SKIP() << "haxe is not installed";
    player_ = std::make_unique<TestMoviePlayer>();
    ASSERT_EQ(player_->Open(kProgram), "");
    ASSERT_TRUE(player_->PlayUntil([&] { return !Traced().empty() && Traced().back() == "MouseTable.hx:27: end"; }, 10));
    movie_ = player_->GetMovie();
    root_ = static_cast<Orl::AS3::MovieRoot*>(movie_->GetScriptRoot());
    auto* main = static_cast<Orl::DisplayObjContainer*>(root_->GetMainTimeline());
    a_ = static_cast<Orl::DisplayObjContainer*>(main->GetChildAt(main->GetChildCount() - 1));
    b_ = a_->GetChildAt(0);
    mouse_ = movie_->GetMouse(0);
    seen_ = Traced().size();
  }
  void TearDown() override {
    player_.reset();
    KitTest::TearDown();
  }
  const std::vector<std::string>& Traced() const { return player_->Lines(); }
  // The mouse over `top` with its buttons; the lines the movie traced meanwhile, without the
  // file's prefix.
  Lines Update(Orl::DisplayObject* top, uint32_t buttons) {
    mouse_->PreviousButtons = mouse_->Buttons;
    mouse_->Buttons = buttons;
    mouse_->SetTarget(top);
    mouse_->Flags |= Orl::MouseState::Flag_Moved;
    root_->UpdateMouse(0, mouse_);
    Lines out;
    for (size_t i = seen_; i < Traced().size(); ++i) out.push_back(Traced()[i].substr(Traced()[i].find(": ") + 2));
    seen_ = Traced().size();
    return out;
  }
  Lines Click(Orl::DisplayObject* top) {
    Lines down = Update(top, 1);
    const Lines up = Update(top, 0);
    down.insert(down.end(), up.begin(), up.end());
    return down;
  }

  std::unique_ptr<TestMoviePlayer> player_;
  Orl::MovieImpl* movie_ = nullptr;
  Orl::AS3::MovieRoot* root_ = nullptr;
  Orl::DisplayObjContainer* a_ = nullptr;
  Orl::DisplayObject* b_ = nullptr;
  Orl::MouseState* mouse_ = nullptr;
  size_t seen_ = 0;
};

TEST_F(MouseTableTest, RollsOversPressesAndClicks) {
  // Into B: every object entered rolls over, outermost last; then the mouse is over B.
  EXPECT_EQ(Update(b_, 0), (Lines{"B rollOver", "A rollOver", "root1 rollOver", "B mouseOver"}));
  // Down and up on B.
  EXPECT_EQ(Click(b_), (Lines{"B mouseDown", "B mouseUp", "B click"}));
  // Three quick releases at one pixel: three clicks without doubleClickEnabled...
  const Lines clicks = {"B mouseDown", "B mouseUp", "B click"};
  EXPECT_EQ(Click(b_), clicks);
  EXPECT_EQ(Click(b_), clicks);
  // ... and, one pixel on (a click elsewhere starts no pair), a double click between two clicks
  // with it.
  mouse_->X = 20;
  auto* part = dynamic_cast<Orl::AS3::InteractiveScriptPart*>(Orl::AS3::ScriptCompanion::Of(b_));
  ASSERT_NE(part, nullptr);
  part->SetDoubleClickEnabled(true);
  EXPECT_EQ(Click(b_), clicks);
  EXPECT_EQ(Click(b_), (Lines{"B mouseDown", "B mouseUp", "B doubleClick"}));
  EXPECT_EQ(Click(b_), clicks);
  // From B onto A, its parent: B rolls out and the mouse leaves it; A, entered already, does not
  // roll over again.
  EXPECT_EQ(Update(a_, 0), (Lines{"B rollOut", "B mouseOut", "A mouseOver"}));
  // Off the movie: the chain rolls out, innermost first.
  EXPECT_EQ(Update(nullptr, 0), (Lines{"A rollOut", "root1 rollOut", "A mouseOut"}));
}

}  // namespace
}  // namespace Calyxa::Testing
