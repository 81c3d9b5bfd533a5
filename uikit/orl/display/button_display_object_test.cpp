#include "uikit/orl/display/button_display_object.h"

#include "uikit/orl/display/button_def.h"

#include "uikit/orl/display/event_id.h"
#include "uikit/orl/display/hit_test.h"
#include "uikit/orl/display/sprite.h"
#include "uikit/orl/display/test_sound_channel.h"
#include "uikit/orl/media_support.h"
#include "uikit/orl/display/test_timeline_movie.h"
#include "uikit/orl/movie/input_event.h"
#include "uikit/orl/movie/movie_test_support.h"
#include "uikit/orl/test_swf_button_morph_writer.h"
#include "uikit/render/context/tree_container.h"
#include "uikit/render/context/tree_node.h"

#include <gtest/gtest.h>

#include <vector>

namespace Calyxa::Orl {
namespace {

using Render::Matrix2x4;
using Render::RectF;

// A rectangle child of a button state.
class StateBox : public DisplayObject {
 public:
  StateBox(AS3::MovieRoot* root, RectF bounds) : DisplayObject(root, nullptr, 9), bounds_(bounds) {}
  Render::TreeNode* CreateRenderNode(Render::Context& context) override { return context.CreateContainerNode(); }
  CharacterDef* GetCharacterDef() const override { return nullptr; }
  void GetBounds(RectF* out, const Matrix2x4& m) const override { m.EncloseTransform(out, bounds_); }
  bool HitTestLocalPoint(float x, float y, unsigned flags) const override {
    if ((flags & HitTest_IgnoreInvisible) && !GetVisible()) return false;
    return x >= bounds_.x1 && x <= bounds_.x2 && y >= bounds_.y1 && y <= bounds_.y2;
  }

 private:
  RectF bounds_;
};

// A button whose mouse and focus state the test sets, and which records what its companion
// would hear.
class TestButton : public ButtonDisplayObject {
 public:
  explicit TestButton(AS3::MovieRoot* root) : ButtonDisplayObject(nullptr, nullptr, root, nullptr, 4) {}
  bool OnEvent(const EventId& event) override {
    heard.push_back(event.Id);
    return true;
  }
  uint32_t buttons = 0, previousButtons = 0;
  bool focused = false, rectShown = false;
  std::vector<uint32_t> heard;

 protected:
  uint32_t GetMouseButtons(uint32_t, bool previous) const override { return previous ? previousButtons : buttons; }
  bool HasKeyboardFocus(uint32_t) const override { return focused; }
  bool IsFocusRectShown(uint32_t) const override { return rectShown; }
  void NotifyStateChanged(int32_t state) override { told.push_back(state); }

 public:
  std::vector<int32_t> told;
};

class ButtonTest : public Testing::MovieTestBase {
 protected:
  void SetUp() override {
    MovieTestBase::SetUp();
    def_ = Load();
    movie_ = Play(def_);
    ASSERT_NE(movie_, nullptr);
    root_ = movie_->GetScriptRoot();
    button_ = new TestButton(root_);
    button_->SetFocusGroupMask(0xFFFF);
    // Up 100, over 200, down 300 twips wide; the hit area the left 50.
    const float widths[4] = {100, 200, 300, 50};
    for (int list = 0; list < 4; ++list) {
      auto* box = new StateBox(root_, RectF{0, 0, widths[list], 100});
      ASSERT_TRUE(button_->AddStateChild(list, box));
      box->Release();
    }
  }
  void TearDown() override {
    button_->OnRemoved();
    button_->Release();
    movie_->Release();
    def_->Release();
    MovieTestBase::TearDown();
  }
  bool Send(uint32_t kind, uint32_t keyCode = 0) {
    EventId e;
    e.Id = kind;
    e.KeyCode = keyCode;
    return button_->DeliverMouseEvent(e);
  }
  float Width() {
    Matrix2x4 identity;
    identity.SetIdentity();
    RectF b;
    button_->GetBounds(&b, identity);
    return b.x2 - b.x1;
  }
  MovieDefImpl* def_ = nullptr;
  MovieImpl* movie_ = nullptr;
  AS3::MovieRoot* root_ = nullptr;
  TestButton* button_ = nullptr;
};

TEST_F(ButtonTest, MouseEventsMoveTheButtonBetweenStatesAndItsBoundsFollow) {
  struct Step {
    uint32_t kind;
    int32_t state;
    float width;
  } steps[] = {
      {EventId::Event_RollOver, ButtonDisplayObject::State_Over, 200},
      {EventId::Event_MouseDown, ButtonDisplayObject::State_Down, 300},
      {EventId::Event_MouseUp, ButtonDisplayObject::State_Over, 200},
      {EventId::Event_Press, ButtonDisplayObject::State_Down, 300},
      {0x1000, ButtonDisplayObject::State_Up, 100},  // released outside
      {0x8000, ButtonDisplayObject::State_Down, 300},
      {0x10000, ButtonDisplayObject::State_Over, 200},
      {EventId::Event_RollOut, ButtonDisplayObject::State_Up, 100},
  };
  for (const Step& s : steps) {
    button_->told.clear();
    EXPECT_TRUE(Send(s.kind)) << s.kind;
    EXPECT_EQ(button_->GetState(), s.state) << s.kind;
    EXPECT_EQ(button_->told, std::vector<int32_t>{s.state}) << "the companion hears the new state";
    EXPECT_EQ(Width(), s.width) << s.kind;
    // The shown list's node is the button's only child node.
    Render::TreeNode* node = button_->PeekRenderNode();
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(Render::GetChildCount(node), 1u);
    EXPECT_EQ(Render::TreeContainer::Of(node)->Children.Get(0),
              button_->PeekStateNode(ButtonDisplayObject::ListOfState(s.state)));
  }
  // An event that must not change the state still reaches the companion.
  EventId quiet;
  quiet.Id = EventId::Event_MouseDown;
  quiet.NoStateChange = 1;
  button_->heard.clear();
  button_->told.clear();
  EXPECT_TRUE(button_->DeliverMouseEvent(quiet));
  EXPECT_EQ(button_->GetState(), ButtonDisplayObject::State_Up);
  EXPECT_EQ(button_->heard, std::vector<uint32_t>{EventId::Event_MouseDown});
  EXPECT_TRUE(button_->told.empty());
}

// The button's render tree as the capture sees it: the node under the button's own, or null.
Render::TreeNode* ShownNode(ButtonDisplayObject* button) {
  Render::TreeNode* node = button->PeekRenderNode();
  return node && Render::GetChildCount(node) ? Render::TreeContainer::Of(node)->Children.Get(0) : nullptr;
}

TEST_F(ButtonTest, ScriptStateObjectsShowWhenTheirStateIsShown) {
  // The over state's object set while the mouse is up is only kept.
  auto* over = new StateBox(root_, RectF{0, 0, 400, 100});
  ASSERT_TRUE(button_->SetStateObject(ButtonDisplayObject::List_Over, over));
  EXPECT_EQ(button_->GetStateChildCount(ButtonDisplayObject::List_Over), 1u) << "the list holds it alone";
  EXPECT_EQ(button_->GetStateObject(ButtonDisplayObject::List_Over), over);
  EXPECT_EQ(over->GetParent(), button_);
  EXPECT_EQ(Width(), 100);
  EXPECT_NE(ShownNode(button_), button_->PeekStateNode(ButtonDisplayObject::List_Over));
  // Over the button it shows.
  button_->OnMouseState(2);
  EXPECT_EQ(Width(), 400);
  Render::TreeNode* overNode = button_->PeekStateNode(ButtonDisplayObject::List_Over);
  EXPECT_EQ(ShownNode(button_), overNode);
  EXPECT_EQ(over->PeekRenderNode()->GetParent(), overNode);
  // Set while the mouse is over: shown at once, and the one before it is gone.
  auto* over2 = new StateBox(root_, RectF{0, 0, 500, 100});
  ASSERT_TRUE(button_->SetStateObject(ButtonDisplayObject::List_Over, over2));
  EXPECT_EQ(Width(), 500);
  EXPECT_EQ(over2->PeekRenderNode()->GetParent(), button_->PeekStateNode(ButtonDisplayObject::List_Over));
  EXPECT_EQ(ShownNode(button_), button_->PeekStateNode(ButtonDisplayObject::List_Over));
  EXPECT_EQ(over->GetRefCount(), 1) << "the list let go of the first object";
  // The same object moved to the up list leaves the over list.
  ASSERT_TRUE(button_->SetStateObject(ButtonDisplayObject::List_Up, over2));
  EXPECT_EQ(button_->GetStateChildCount(ButtonDisplayObject::List_Over), 0u);
  EXPECT_EQ(over2->PeekRenderNode()->GetParent(), button_->PeekStateNode(ButtonDisplayObject::List_Up));
  over->Release();
  over2->Release();

  // A down state without an object shows nothing while pressed.
  button_->ReleaseState(ButtonDisplayObject::List_Down);
  button_->OnMouseState(1);
  EXPECT_EQ(button_->GetShownList(), -1);
  EXPECT_EQ(ShownNode(button_), nullptr);
  button_->OnMouseState(0);
  EXPECT_EQ(button_->GetShownList(), int(ButtonDisplayObject::List_Up));
  EXPECT_FALSE(button_->SetStateObject(4, button_));
  EXPECT_FALSE(button_->SetStateObject(0, nullptr));
}

TEST_F(ButtonTest, AnUnloadedButtonKeepsItsShownState) {
  button_->SetFlags(DisplayObject::Flag_Unloaded, true);
  button_->OnMouseState(2);
  EXPECT_EQ(button_->GetState(), ButtonDisplayObject::State_Up);
  button_->SetFlags(DisplayObject::Flag_Unloaded, false);
}

TEST_F(ButtonTest, RollingOverWithTheButtonHeld) {
  // A normal button ignores it; the event is not handled.
  button_->buttons = button_->previousButtons = 1;
  button_->heard.clear();
  EXPECT_FALSE(Send(EventId::Event_RollOver));
  EXPECT_EQ(button_->GetState(), ButtonDisplayObject::State_Up);
  EXPECT_TRUE(button_->heard.empty());
  // A menu button goes straight down.
  button_->SetInteractiveFlags(InteractiveObject::IFlag_TrackAsMenu, true);
  EXPECT_TRUE(Send(EventId::Event_RollOver));
  EXPECT_EQ(button_->GetState(), ButtonDisplayObject::State_Down);
  EXPECT_TRUE(Send(0x10000));
  EXPECT_EQ(button_->GetState(), ButtonDisplayObject::State_Up);
}

TEST_F(ButtonTest, OnlyTheHitAreaMakesTheButtonTheTarget) {
  struct Case {
    float x;
    int code;
    bool target;
  } cases[] = {
      {10, TopMost_Found, true},
      {50, TopMost_Found, true},            // the hit area's edge
      {80, TopMost_NotInteractive, false},  // the up state covers the point, the hit area does not
      {150, TopMost_Nothing, false},
  };
  for (const Case& c : cases) {
    TopMostResult result;
    EXPECT_EQ(button_->FindTopMostEntityAt(c.x, 50, &result), c.code) << c.x;
    EXPECT_EQ(result.Target == button_, c.target) << c.x;
  }
  TopMostResult ignoring;
  ignoring.Ignore = button_;
  EXPECT_EQ(button_->FindTopMostEntityAt(10, 50, &ignoring), TopMost_Nothing);
  button_->SetVisible(false);
  TopMostResult hidden;
  EXPECT_EQ(button_->FindTopMostEntityAt(10, 50, &hidden), TopMost_Nothing);
  button_->SetVisible(true);

  // Shape tests ask the hit area; bounds tests the shown state.
  EXPECT_TRUE(button_->HitTestLocalPoint(80, 50, 0));
  EXPECT_FALSE(button_->HitTestLocalPoint(80, 50, HitTest_Shape));
  EXPECT_TRUE(button_->HitTestLocalPoint(40, 50, HitTest_Shape));

  // With nothing in its hit list a button is never a target.
  button_->ReleaseState(ButtonDisplayObject::List_HitTest);
  TopMostResult empty;
  EXPECT_NE(button_->FindTopMostEntityAt(10, 50, &empty), TopMost_Found);
  EXPECT_EQ(empty.Target, nullptr);
}

TEST_F(ButtonTest, EnterPressesNowAndReleasesOnTheNextFrame) {
  // Roll events with keyboard focus, as in movies whose focus setting is 0 (an ActionScript 3
  // root starts it at 1).
  movie_->SetFlagField(MovieImpl::Flag_FieldFocusRectMode, 0);
  EventId enter;
  enter.Id = EventId::Event_KeyDown;
  enter.KeyCode = 13;
  // Not focused: only the key press reaches the companion.
  uint32_t handled = 0;
  button_->OnKeyEvent(enter, &handled);
  EXPECT_EQ(button_->heard, (std::vector<uint32_t>{EventId::Event_KeyDown, EventId::Event_Char}));
  EXPECT_EQ(handled, ButtonDisplayObject::kKeyPressHandled);
  EXPECT_EQ(button_->GetState(), ButtonDisplayObject::State_Up);

  for (uint32_t key : {13u, 32u}) {
    button_->focused = true;
    button_->heard.clear();
    handled = ButtonDisplayObject::kKeyPressHandled;  // someone handled the key press already
    enter.KeyCode = key;
    EXPECT_TRUE(button_->OnKeyEvent(enter, &handled));
    EXPECT_EQ(button_->heard, (std::vector<uint32_t>{EventId::Event_KeyDown, EventId::Event_Press})) << key;
    EXPECT_EQ(button_->GetState(), ButtonDisplayObject::State_Down);
    // A second key down before the frame does not press again.
    button_->OnKeyEvent(enter, &handled);
    EXPECT_EQ(button_->heard.size(), 3u);
    button_->AdvanceFrame(false, 0);
    EXPECT_EQ(button_->heard.back(), uint32_t(EventId::Event_Release)) << key;
    EXPECT_EQ(button_->GetState(), ButtonDisplayObject::State_Over);
    button_->AdvanceFrame(false, 0);
    EXPECT_EQ(button_->heard.size(), 4u) << "released once";
    Send(EventId::Event_RollOut);
  }
  // A script that turned tab focus off leaves Enter alone.
  button_->SetInteractiveFlags(InteractiveObject::IFlag_TabEnabledSet, true);
  button_->heard.clear();
  handled = ButtonDisplayObject::kKeyPressHandled;
  button_->OnKeyEvent(enter, &handled);
  EXPECT_EQ(button_->GetState(), ButtonDisplayObject::State_Up);
}

TEST_F(ButtonTest, KeyboardFocusShowsTheOverState) {
  button_->OnGotFocus(0, 1);  // by mouse: no change
  EXPECT_EQ(button_->GetState(), ButtonDisplayObject::State_Up);
  button_->OnGotFocus(0, 2);
  EXPECT_EQ(button_->GetState(), ButtonDisplayObject::State_Over);
  EXPECT_TRUE(button_->OnLosingFocus(nullptr, 0, 2));
  EXPECT_EQ(button_->GetState(), ButtonDisplayObject::State_Over) << "no focus rectangle shown";
  button_->rectShown = true;
  EXPECT_TRUE(button_->OnLosingFocus(nullptr, 0, 2));
  EXPECT_EQ(button_->GetState(), ButtonDisplayObject::State_Up);
}

TEST_F(ButtonTest, UnloadedButtonsTakeNoEvents) {
  button_->SetFlags(DisplayObject::Flag_UnloadEventSent, true);
  EXPECT_FALSE(Send(EventId::Event_RollOver));
  EXPECT_EQ(button_->GetState(), ButtonDisplayObject::State_Up);
  button_->SetFlags(DisplayObject::Flag_UnloadEventSent, false);
  button_->SetDepth(-2);  // removed from its parent
  EXPECT_FALSE(Send(EventId::Event_RollOver));
}

// A movie with a DefineButton2 placed on its timeline: the button fills its lists from the
// definition and the mouse finds it through the main timeline.
class ButtonMovieTest : public Testing::MovieTestBase {};

TEST_F(ButtonMovieTest, APlacedButtonBuildsItsStatesFromItsDefinition) {
  using Testing::SwfButtonRecord;
  Testing::SwfMovie m;
  m.FrameCount = 1;
  m.Tags.push_back(Testing::SwfFileAttributesTag(0x08));
  m.Tags.push_back(Testing::SwfSquareShapeTag(1, 0, 0, 100));
  m.Tags.push_back(Testing::SwfSquareShapeTag(2, 0, 0, 300));
  // A sprite of shape 1 (id 4).
  m.Tags.push_back(Testing::SwfDefineSpriteTag(4, 1, {Testing::SwfPlaceAt(1, 1, 0), Testing::SwfShowFrameTag(), Testing::SwfEndTag()}));
  // Shape 1 shows up and over and is the hit area; shape 2 shows down; the sprite shows over.
  std::vector<SwfButtonRecord> records(3);
  records[0].States = 0x08 | 0x02 | 0x01;
  records[0].Id = 1;
  records[1].States = 0x04;
  records[1].Id = 2;
  records[1].Depth = 2;
  records[2].States = 0x02;
  records[2].Id = 4;
  records[2].Depth = 3;
  m.Tags.push_back(Testing::SwfDefineButton2Tag(3, true, records, false));
  m.Tags.push_back(Testing::SwfPlaceAt(1, 3, 1000));
  m.Tags.push_back(Testing::SwfShowFrameTag());
  m.Tags.push_back(Testing::SwfEndTag());
  MovieDefImpl* def = FromBytes(m.Bytes(), LoaderImpl::Load_WaitCompletion);
  ASSERT_NE(def, nullptr);
  MovieImpl* movie = Play(def);
  ASSERT_NE(movie, nullptr);
  movie->Advance(0.1f, 0, true);
  auto* main = static_cast<Sprite*>(movie->GetScriptRoot()->GetMainTimeline());
  ASSERT_NE(main, nullptr);
  ASSERT_EQ(main->GetChildCount(), 1u);
  DisplayObject* child = main->GetChildAt(0);
  ASSERT_EQ(child->GetType(), DisplayObject::Type_Button);
  auto* button = static_cast<ButtonDisplayObject*>(child);
  EXPECT_EQ(button->GetStateChildCount(ButtonDisplayObject::List_Up), 1u);
  ASSERT_EQ(button->GetStateChildCount(ButtonDisplayObject::List_Over), 2u);
  DisplayObject* overSprite = button->GetStateChild(ButtonDisplayObject::List_Over, 1);
  ASSERT_EQ(overSprite->GetType(), DisplayObject::Type_Sprite);
  EXPECT_EQ(static_cast<Sprite*>(overSprite)->GetChildCount(), 1u) << "its first frame ran";
  EXPECT_EQ(button->GetStateChildCount(ButtonDisplayObject::List_Down), 1u);
  EXPECT_EQ(button->GetStateChildCount(ButtonDisplayObject::List_HitTest), 1u);
  EXPECT_TRUE(button->GetInteractiveFlags() & InteractiveObject::IFlag_TrackAsMenu);

  TopMostResult over, beside;
  EXPECT_EQ(main->FindTopMostEntityAt(1050, 50, &over), TopMost_Found);
  EXPECT_EQ(over.Target, button);
  main->FindTopMostEntityAt(900, 50, &beside);
  EXPECT_NE(beside.Target, button);

  // Host input through the movie: the mouse rolls over, presses, releases and leaves; the
  // shown state's node is the button node's child.
  auto mouse = [&](uint32_t type, float px, float py) {
    InputEvent e;
    e.EventType = type;
    e.Mouse = InputEvent::MouseFields{px, py, 0, 0, 0};
    movie->HandleEvent(e);
    movie->Advance(0.01f, 0, true);
  };
  auto shown = [&]() {
    Render::TreeNode* node = button->PeekRenderNode();
    return node && Render::GetChildCount(node) == 1 ? Render::TreeContainer::Of(node)->Children.Get(0) : nullptr;
  };
  struct Step {
    uint32_t type;
    float px;
    int32_t state;
  } steps[] = {
      {InputEvent::MouseMove, 52.5f, ButtonDisplayObject::State_Over},
      {InputEvent::MouseDown, 52.5f, ButtonDisplayObject::State_Down},
      {InputEvent::MouseUp, 52.5f, ButtonDisplayObject::State_Over},
      {InputEvent::MouseDown, 52.5f, ButtonDisplayObject::State_Down},
      {InputEvent::MouseMove, 20, ButtonDisplayObject::State_Up},  // dragged off while down
      {InputEvent::MouseUp, 20, ButtonDisplayObject::State_Up},
      {InputEvent::MouseMove, 52.5f, ButtonDisplayObject::State_Over},
      {InputEvent::MouseMove, 20, ButtonDisplayObject::State_Up},
  };
  for (const Step& s : steps) {
    mouse(s.type, s.px, 2.5f);
    EXPECT_EQ(button->GetState(), s.state) << s.type << " at " << s.px;
    EXPECT_EQ(shown(), button->PeekStateNode(ButtonDisplayObject::ListOfState(s.state))) << s.type;
  }

  // The keyboard: Tab brings the focus (and the over state), Enter presses at once and the
  // release follows with the next frame.
  auto key = [&](uint32_t type, uint32_t code, uint32_t character) {
    InputEvent e;
    e.EventType = type;
    e.Key = InputEvent::KeyFields{code, 0, character, 0};
    movie->HandleEvent(e);
  };
  EXPECT_EQ(movie->GetFocusedObject(0), button) << "the click focused it";
  movie->ResetFocus(0);
  key(InputEvent::KeyDown, 9, 0);
  key(InputEvent::KeyUp, 9, 0);
  movie->Advance(0.01f, 0, true);
  ASSERT_EQ(movie->GetFocusedObject(0), button);
  EXPECT_EQ(button->GetState(), ButtonDisplayObject::State_Over);
  key(InputEvent::KeyDown, 13, 13);
  movie->Advance(0.01f, 0, true);
  const int32_t afterPress = button->GetState();
  movie->Advance(0.1f, 0, true);
  EXPECT_EQ(afterPress, ButtonDisplayObject::State_Down);
  EXPECT_EQ(button->GetState(), ButtonDisplayObject::State_Over);
  movie->Release();
  def->Release();
}

// An audio support that plays nothing: it records the sounds asked for and hands back a new
// channel each time (which the button must release).
class RecordingAudio : public AudioSupport, public EventSoundStarter {
 public:
  SoundTagLoader* GetSoundTagLoader() override { return nullptr; }
  EventSoundStarter* GetEventSoundStarter() override { return this; }
  SoundChannel* StartEventSound(MovieDefImpl* movieDef, const EventSound& sound) override {
    started.push_back(sound.SoundId);
    movieDefs.push_back(movieDef);
    return new Testing::TestSoundChannel;
  }
  std::vector<uint16_t> started;
  std::vector<MovieDefImpl*> movieDefs;
};

// A button of a definition, in the fixture's movie, reaching the audio through the movie.
class SoundButton : public ButtonDisplayObject {
 public:
  SoundButton(ButtonDef* def, MovieDefImpl* movieDef, AS3::MovieRoot* root) : ButtonDisplayObject(def, movieDef, root, nullptr, 5) {}
  bool OnEvent(const EventId&) override { return true; }

 protected:
  uint32_t GetMouseButtons(uint32_t, bool) const override { return 0; }
};

class ButtonSoundTest : public ButtonTest {
 protected:
  // A button whose definition has the given sound ids (0 none) for roll out, roll over, press, release.
  SoundButton* Make(const uint16_t (&ids)[4]) {
    auto* definition = new ButtonDef;
    for (int i = 0; i < 4; ++i) definition->EditSound(i).SoundId = ids[i];
    auto* button = new SoundButton(definition, def_, root_);
    definition->Release();
    return button;
  }
  void Drop(SoundButton* button) {
    button->OnRemoved();
    button->Release();
  }
  bool Send(SoundButton* button, uint32_t kind, bool noStateChange = false) {
    EventId e;
    e.Id = kind;
    e.NoStateChange = noStateChange;
    return button->DeliverMouseEvent(e);
  }
};

TEST_F(ButtonSoundTest, EachTransitionStartsItsOwnSoundOnce) {
  auto* audio = new RecordingAudio;
  def_->SetState(State_Audio, audio);
  SoundButton* button = Make({10, 11, 12, 13});
  const struct {
    uint32_t event;
    bool noStateChange;
    std::vector<uint16_t> started;
  } cases[] = {
      {EventId::Event_RollOver, false, {11}},  {EventId::Event_Press, false, {12}},   {EventId::Event_Release, false, {13}},
      {EventId::Event_RollOut, false, {10}},   {EventId::Event_MouseDown, false, {12}}, {EventId::Event_MouseUp, false, {13}},
      {0x1000, false, {}},  // released outside: down to up has no sound
      {EventId::Event_Press, true, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.event);
    audio->started.clear();
    audio->movieDefs.clear();
    Send(button, c.event, c.noStateChange);
    EXPECT_EQ(audio->started, c.started);
    for (MovieDefImpl* m : audio->movieDefs) EXPECT_EQ(m, def_);
  }
  Drop(button);
  def_->SetState(State_Audio, nullptr);
  audio->Release();
}

TEST_F(ButtonSoundTest, NoSoundIdOrNoAudioPlaysNothing) {
  SoundButton* button = Make({0, 0, 12, 0});
  // Without an audio support the press changes state quietly.
  EXPECT_TRUE(Send(button, EventId::Event_Press));
  EXPECT_EQ(button->GetState(), ButtonDisplayObject::State_Down);

  auto* audio = new RecordingAudio;
  def_->SetState(State_Audio, audio);
  for (uint32_t event : {EventId::Event_RollOver, EventId::Event_Release, EventId::Event_RollOut}) Send(button, event);
  EXPECT_TRUE(audio->started.empty());
  Send(button, EventId::Event_Press);
  EXPECT_EQ(audio->started, std::vector<uint16_t>{12});
  Drop(button);
  def_->SetState(State_Audio, nullptr);
  audio->Release();
}

}  // namespace
}  // namespace Calyxa::Orl
