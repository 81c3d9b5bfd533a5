/*
 * Builds the fixture that input and focus tests share on top of ThreeFrameMovieTest. SetUp adds a
 * Panel at level 1, AddBox places Box children at rising depths, and the helpers turn mouse and
 * key arguments into InputEvents for HandleEvent. Every Box writes its callbacks, prefixed by its
 * name, into the fixture's single log, so TakeLog shows the order in which hit tests, events and
 * focus calls reached the boxes. Press queues a key down and a key up and then calls ProcessInput.
 * TearDown releases the boxes before the panel, then runs the base teardown.
 */
#pragma once
// Test support for input and focus: boxes that answer hit tests over a rectangle and record what
// reaches them, a panel that searches its children for the mouse target, and a movie with one
// panel at level 1 (the view maps one viewport pixel to 20 twips).

#include "uikit/orl/display/display_obj_container.h"
#include "uikit/orl/display/event_id.h"
#include "uikit/orl/display/hit_test.h"
#include "uikit/orl/display/interactive_object.h"
#include "uikit/orl/display/place_data.h"
#include "uikit/orl/movie/movie_test_support.h"

#include <string>
#include <vector>

namespace Calyxa::Testing {

// Local twips of a point given in the movie's twips.
inline void ToLocal(const Orl::DisplayObject* o, float x, float y, float* lx, float* ly) {
  // Maps the point through the inverse of the world matrix, using its linear part and its
  // translation column; for a box placed unscaled at (100, 40), the point (150, 60) becomes (50,
  // 20).
  Render::Matrix2x4 world, inverse;
  o->GetWorldMatrix(&world);
  inverse.SetInverse(world);
  *lx = inverse.M[0][0] * x + inverse.M[0][1] * y + inverse.M[0][3];
  *ly = inverse.M[1][0] * x + inverse.M[1][1] * y + inverse.M[1][3];
}

class Box : public Orl::InteractiveObject {
 public:
  Box(Orl::AS3::MovieRoot* root, const Render::RectF& rect, std::vector<std::string>* log, const char* name)
      : InteractiveObject(nullptr, root, nullptr, 5), rect_(rect), log_(log), name_(name) {
    // Marks the tab-enabled setting as given and on, so the box counts as tab enabled from the
    // start.
    SetInteractiveFlags(IFlag_TabEnabledSet | IFlag_TabEnabledValue, true);
  }
  Orl::CharacterDef* GetCharacterDef() const override { return nullptr; }
  void GetBounds(Render::RectF* out, const Render::Matrix2x4& m) const override { m.EncloseTransform(out, rect_); }
  bool HitTestLocalPoint(float x, float y, unsigned) const override {
    // Edges are inclusive: a box spanning 0 to w reports a hit at x equal to w.
    return x >= rect_.x1 && x <= rect_.x2 && y >= rect_.y1 && y <= rect_.y2;
  }
  int FindTopMostEntityAt(float x, float y, Orl::TopMostResult* result) override {
    float lx, ly;
    ToLocal(this, x, y, &lx, &ly);
    // A miss sets Target to null instead of leaving what was there, and the result's Ignore object
    // is never reported.
    const bool hit = GetVisible() && result->Ignore != this && HitTestLocalPoint(lx, ly, 0);
    result->Target = hit ? this : nullptr;
    return hit ? Orl::TopMost_Found : Orl::TopMost_Nothing;
  }
  bool OnEvent(const Orl::EventId& event) override {
    Log("event " + std::to_string(event.Id) + " c" + std::to_string(event.Controller));
    return false;
  }
  bool DeliverMouseEvent(const Orl::EventId& event) override {
    Log("mouse " + std::to_string(event.Id) + " c" + std::to_string(event.Controller));
    return false;
  }
  void OnGotFocus(uint32_t controller, int32_t kind) override {
    Log("got c" + std::to_string(controller) + " k" + std::to_string(kind));
  }
  bool OnLosingFocus(Orl::DisplayObject*, uint32_t controller, int32_t kind) override {
    Log("losing c" + std::to_string(controller) + " k" + std::to_string(kind));
    // A test sets refuseToLose to make the box refuse to give up focus.
    return !refuseToLose;
  }
  bool OnCharEvent(uint32_t character, uint32_t controller) override {
    Log("char " + std::to_string(character) + " c" + std::to_string(controller));
    return true;
  }
  bool OnMouseWheel(int32_t delta) override {
    Log("wheel " + std::to_string(delta));
    return true;
  }
  int32_t QueryCompanionTabIndex() const override { return tabIndex; }
  int32_t GetCursorType() const override { return cursor; }
  int GetType() const override { return type; }
  void SetRect(const Render::RectF& rect) { rect_ = rect; }

  // Public fields a test sets to steer the box's answers on focus, tab index, cursor and type.
  bool refuseToLose = false;
  int32_t tabIndex = 0;
  int32_t cursor = 0;
  int type = Type_General;

 private:
  void Log(const std::string& line) {
    // A box built with no log stays silent; lines read like "left char 97 c0".
    if (log_) log_->push_back(name_ + " " + line);
  }
  Render::RectF rect_;
  std::vector<std::string>* log_;
  std::string name_;
};

// The display tree's own container, with a way to place boxes.
class Panel : public Orl::DisplayObjContainer {
 public:
  explicit Panel(Orl::AS3::MovieRoot* root) : DisplayObjContainer(nullptr, root, nullptr, 4) {}
  // Places `child` (counted by the list) at the depth, translated to (x, y) twips.
  void Place(Orl::DisplayObject* child, int32_t depth, float x, float y) {
    Orl::PlaceData rec;
    rec.Depth = depth;
    // The translation lives in the matrix's last column, the same column ToLocal reads back.
    rec.Matrix.M[0][3] = x;
    rec.Matrix.M[1][3] = y;
    GetDisplayList().PlaceDisplayObject(this, rec, child, 0);
  }
};

class InputTestBase : public ThreeFrameMovieTest {
 protected:
  void SetUp() override {
    ThreeFrameMovieTest::SetUp();
    // A failed base setup leaves movie_ unusable, so nothing more is built.
    if (HasFatalFailure()) return;
    root_ = movie_->GetScriptRoot();
    panel_ = new Panel(root_);
    ASSERT_TRUE(movie_->AddLevel(1, panel_, nullptr));
    panel_->SetFocusGroupMask(0xFFFF);
    // Empties the support root's input record after setup, so each test starts from none.
    support_->root->input.clear();
  }
  void TearDown() override {
    // Each box and the panel came from new in this fixture, so each is released once here, before
    // the base teardown.
    for (Box* b : boxes_) b->Release();
    panel_->Release();
    ThreeFrameMovieTest::TearDown();
  }
  // A box of w x h twips at (x, y) twips in the panel.
  Box* AddBox(const char* name, float x, float y, float w, float h) {
    // The box rect starts at local (0, 0), so in panel twips it spans x to x + w and y to y + h;
    // depths run 1, 2, 3 in the order the boxes are added.
    auto* box = new Box(root_, Render::RectF{0, 0, w, h}, &log_, name);
    panel_->Place(box, int32_t(boxes_.size()) + 1, x, y);
    box->SetFocusGroupMask(0xFFFF);
    boxes_.push_back(box);
    return box;
  }
  uint32_t Mouse(uint32_t type, float px, float py, int32_t button = 0, int32_t mouse = 0, float wheel = 0) {
    Orl::InputEvent e;
    e.EventType = type;
    // The mouse fields go by position: point, wheel, button, then mouse index.
    e.Mouse = Orl::InputEvent::MouseFields{px, py, wheel, button, mouse};
    return movie_->HandleEvent(e);
  }
  uint32_t Key(uint32_t type, uint32_t keyCode, uint32_t charCode = 0, uint8_t modifiers = 0, uint8_t keyboard = 0) {
    Orl::InputEvent e;
    e.EventType = type;
    e.Modifiers = modifiers;
    e.Key = Orl::InputEvent::KeyFields{keyCode, 0, charCode, keyboard};
    return movie_->HandleEvent(e);
  }
  void Press(uint32_t keyCode, uint8_t modifiers = 0, uint8_t keyboard = 0) {
    Key(Orl::InputEvent::KeyDown, keyCode, 0, modifiers, keyboard);
    Key(Orl::InputEvent::KeyUp, keyCode, 0, modifiers, keyboard);
    // Without this call, the queued pair would act only at the next Advance.
    movie_->ProcessInput();
  }
  std::vector<std::string> TakeLog() {
    std::vector<std::string> out;
    // Swapping leaves log_ empty, so each call returns only the lines written since the previous
    // call.
    out.swap(log_);
    return out;
  }

  Orl::AS3::MovieRoot* root_ = nullptr;
  Panel* panel_ = nullptr;
  std::vector<Box*> boxes_;
  std::vector<std::string> log_;
};

}  // namespace Calyxa::Testing
