#pragma once
// The display object of a button character and of the script's SimpleButton: four lists of
// children (up, over, down and the hit-test list). One of the first three shows at a time; the
// hit-test list says where the button takes the mouse. Mouse and key events move the button
// between its states before they reach the script companion.

#include "uikit/kernel/array_buf.h"
#include "uikit/orl/display/interactive_object.h"

#include <cstdint>

namespace Calyxa::Orl {

class ButtonDef;
class EventSoundStarter;

class ButtonDisplayObject : public InteractiveObject {
 public:
  enum StateList : int { List_Up = 0, List_Over = 1, List_Down = 2, List_HitTest = 3, kListCount = 4 };
  enum State : int32_t { State_Up = 0, State_Down = 1, State_Over = 2 };
  // Key-down handling marks this bit in the caller's mask once a key press was delivered.
  static constexpr uint32_t kKeyPressHandled = 0x10000;
  // Buttons nested in button states deeper than this are not made.
  static constexpr int kMaxNesting = 16;

  // `definition` (counted) gives the scale-9 grid and the track-as-menu setting.
  ButtonDisplayObject(ButtonDef* definition, MovieDefImpl* movieDef, MovieRootHooks* movieRoot, DisplayObject* parent,
                      const int32_t& id);

  // ---- state lists ----
  // Makes a child per record of the definition and state (the loader's and the script class's
  // way of filling the lists); characters that cannot be found are left out.
  void BuildStatesFromDefinition();
  // Appends `child` (counted) to the list; false when the list cannot grow.
  bool AddStateChild(int list, DisplayObject* child);
  size_t GetStateChildCount(int list) const { return states_[list & 3].Children.GetSize(); }
  DisplayObject* GetStateChild(int list, size_t i) const { return states_[list & 3].Children[i]; }
  // A new container node for the list (the former one released); the caller's reference.
  Render::TreeNode* CreateStateNode(int list);
  Render::TreeNode* PeekStateNode(int list) const { return states_[list & 3].Node; }
  // Removes every child of the list and takes its node out of the render tree.
  void ReleaseState(int list);
  int32_t GetState() const { return state_; }
  // A script's state object (SimpleButton's upState, overState, downState, hitTestState): the
  // list then holds that object alone, taken from wherever it was before (another container,
  // another list, another render node). The shown list shows it at once; any other only keeps
  // it. False for no object or a list past the four.
  bool SetStateObject(int list, DisplayObject* object);
  // The list's first object, or null.
  DisplayObject* GetStateObject(int list) const {
    return list >= 0 && list < kListCount && states_[list].Children.GetSize() ? states_[list].Children[0] : nullptr;
  }
  // The button's mouse state code (1 down, 2 over, anything else up) chooses the shown list;
  // nothing changes on a button that is unloaded or being removed.
  void OnMouseState(int32_t code);
  int GetShownList() const { return shownList_; }
  // The list the state shows.
  static int ListOfState(int32_t state) { return state == State_Down ? List_Down : state == State_Over ? List_Over : List_Up; }
  void SetScale9Grid(const Render::RectF& rect);
  Render::RectF GetScale9Grid() const { return scale9Grid_; }
  void PropagateScale9Grid();

  // ---- display-object operations ----
  Render::TreeNode* CreateRenderNode(Render::Context& context) override;
  CharacterDef* GetCharacterDef() const override;
  int GetType() const override { return Type_Button; }
  void SetVisible(bool visible) override;
  // The union of the shown list's children's bounds.
  void GetBounds(Render::RectF* out, const Render::Matrix2x4& m) const override;
  void GetRectBounds(Render::RectF* out, const Render::Matrix2x4& m) const override;
  bool HitTestLocalPoint(float x, float y, unsigned flags) const override;
  int FindTopMostEntityAt(float x, float y, TopMostResult* result) override;
  void Restart() override;
  void AdvanceFrame(bool nextFrame, float framePos) override;
  void OnRemoved() override;
  void SetChangeMask(uint8_t mask) override;
  void GetFocusBounds(Render::RectF* out) const override;
  int QueryOrderedAdvance(bool linked) override;
  void PropagateNoAdvanceGlobal() override;
  void PropagateNoAdvanceLocal() override;
  // -1 when the child is in no list; else it is removed from its list.
  int RemoveChildObject(DisplayObject* child);

  // ---- input ----
  // A mouse event: the new state (unless the event says not to change it), then the companion.
  bool DeliverMouseEvent(const EventId& event) override;
  // A mouse move runs the drag step first.
  bool PropagateEvent(const EventId& event) override;
  // Key events reach OnKeyEvent; others the companion.
  void VisitTree(const EventId& event, bool* handled) override;
  // The companion first; then a key press for a key down no one marked in `handled`; Enter or
  // Space on the focused button presses it now and releases it on the next frame.
  bool OnKeyEvent(const EventId& event, uint32_t* handled);
  // Keyboard focus shows the over state (a roll-over with the Tab key); losing it the up state.
  void OnGotFocus(uint32_t controller, int32_t kind) override;
  bool OnLosingFocus(DisplayObject* newFocus, uint32_t controller, int32_t kind) override;
  bool IsTabEnabled() const override { return TakesTabFocus(); }

 protected:
  ~ButtonDisplayObject() override;

  // What the button asks of the movie's input state (overridable for hosts and tests).
  virtual uint32_t GetMouseButtons(uint32_t controller, bool previous) const;
  virtual bool HasKeyboardFocus(uint32_t controller) const;
  virtual bool IsFocusRectShown(uint32_t controller) const;
  virtual int32_t GetFocusMode() const;
  virtual bool TakesTabFocus() const;
  // Tells the script companion the state a mouse event chose (nothing without one).
  virtual void NotifyStateChanged(int32_t state) { (void)state; }
  // What starts the definition's transition sounds: the movie's audio support's, or null. The
  // caller holds `*holder` (a counted reference, possibly null) while it uses the answer.
  virtual EventSoundStarter* GetEventSoundStarter(RefCountBase** holder) const;

 private:
  struct StateRecord {
    Render::TreeNode* Node = nullptr;
    ArrayBuf<DisplayObject*> Children;
  };
  void SetState(int32_t state);
  // Unloaded, or at a depth of the removed: its shown list no longer changes.
  bool IsGoingAway() const;
  // Starts the definition's sound of a transition (0 roll out, 1 roll over, 2 press, 3 release).
  void PlayTransitionSound(int transition);
  // Puts the shown list's node (made when missing) into the button's node.
  void ShowList(int list);
  int NestingDepth() const;
  // The union of a list's children's bounds under m (rectangle bounds with `rect`).
  void ListBounds(int list, const Render::Matrix2x4& m, bool rect, Render::RectF* out) const;

  ButtonDef* definition_;
  StateRecord states_[kListCount];
  Render::RectF scale9Grid_{0, 0, 0, 0};
  int32_t state_ = State_Up;
  int shownList_ = -1;
  // Enter or Space pressed the button: its release waits for the next frame.
  bool releasePending_ = false;
  uint8_t releaseController_ = 0;
};

}  // namespace Calyxa::Orl
