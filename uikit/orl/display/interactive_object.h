#pragma once
// The display object that takes input and focus: containers, sprites, buttons and text fields
// derive from it. It holds the interactive flag word (enabled, tab, focus-rectangle and mouse
// settings, the no-advance marks and the advance-list bits), its focus-group mask, and its links
// in the movie's two advance lists: the advance list of every object that wants per-frame work,
// and the ordered list, kept in the advance list's order, that the movie actually walks.

#include "uikit/orl/display/display_object.h"

#include <cstdint>

namespace Calyxa::Orl {

class MovieDefImpl;

class InteractiveObject : public DisplayObject {
 public:
  enum InteractiveFlags : uint32_t {
    IFlag_NoAdvanceLocal = 0x4,
    IFlag_NoAdvanceGlobal = 0x8,
    IFlag_Enabled = 0x10,
    IFlag_TabEnabledValue = 0x20,
    IFlag_TabEnabledSet = 0x40,
    IFlag_FocusRectValue = 0x80,
    IFlag_FocusRectSet = 0x100,
    IFlag_HandCursorValue = 0x200,
    IFlag_HandCursorSet = 0x400,
    IFlag_HitTestOff = 0x800,
    IFlag_MouseOff = 0x1000,
    IFlag_MouseChildrenOff = 0x2000,
    IFlag_TrackAsMenu = 0x4000,
    IFlag_TabChildrenOff = 0x8000,
    IFlag_ChangeMaskShift = 16,
    IFlag_ChangeMask = 0xF0000,
    IFlag_AdvanceEveryTick = 0x100000,
    IFlag_Ordered = 0x200000,
    IFlag_OrderedWithdrawn = 0x400000,
    IFlag_Phase = 0x800000,
    IFlag_NoAdvance = IFlag_NoAdvanceLocal | IFlag_NoAdvanceGlobal,
  };
  using UserCallback = int (*)(void* userData, int a, int b, int c);

  // Keeps a reference to `resourceMovieDef` (may be null).
  InteractiveObject(MovieDefImpl* resourceMovieDef, MovieRootHooks* movieRoot, DisplayObject* parent,
                    const int32_t& id);

  uint32_t GetInteractiveFlags() const { return iflags_; }
  void SetInteractiveFlags(uint32_t bits, bool on) { iflags_ = on ? (iflags_ | bits) : (iflags_ & ~bits); }
  uint8_t GetStateByte() const { return stateByte_; }
  void SetStateByte(uint8_t value) { stateByte_ = value; }
  // The script's tab index: 16 bits, read back sign-extended.
  int32_t GetTabIndex() const { return tabIndex_; }
  void SetTabIndex(int32_t index) { tabIndex_ = int16_t(uint16_t(uint32_t(index) & 0xFFFF)); }

  // ---- display-object operations ----
  Render::TreeNode* CreateRenderNode(Render::Context& context) override;
  MovieDefImpl* GetResourceMovieDef() const override { return resourceMovieDef_; }
  Render::TreeNode* GetRenderContainer() override { return GetRenderNode(); }
  void OnRemoved() override;
  void SetChangeMask(uint8_t mask) override {
    iflags_ = (iflags_ & ~uint32_t(IFlag_ChangeMask)) | (uint32_t(mask & 0xF) << IFlag_ChangeMaskShift);
  }
  uint8_t GetChangeMask() const override { return uint8_t((iflags_ & IFlag_ChangeMask) >> IFlag_ChangeMaskShift); }

  // ---- focus and input ----
  int InvokeUserCallback(int a, int b, int c) { return userCallback_ ? userCallback_(userData_, a, b, c) : 0; }
  void SetUserCallback(UserCallback callback, void* userData) {
    userCallback_ = callback;
    userData_ = userData;
  }
  // The object's mask; 0 takes (and keeps) the parent's on first query.
  uint16_t GetFocusGroupMask();
  virtual uint16_t SetFocusGroupMask(uint16_t mask) { return focusGroupMask_ = mask; }
  // Bit (focus group of the controller & 31) of the mask.
  virtual bool IsFocusAllowed(MovieImpl* movie, uint32_t controller);
  virtual bool IsFocusAllowedByParentMask(MovieImpl* movie, uint32_t controller);
  virtual bool IsFocusRectOn() const;
  virtual int32_t QueryCompanionTabIndex() const { return tabIndex_; }
  virtual bool QueryCompanionFocusable(int kind) const { return (void)kind, true; }
  virtual int32_t QueryCompanionMouse() const { return 0; }
  virtual void GetFocusBounds(Render::RectF* out) const;
  // Event operations: without containers or script parts, each hands the event to OnEvent.
  virtual bool PropagateEvent(const EventId& event) { return OnEvent(event); }
  virtual void VisitTree(const EventId& event, bool* handled);
  // Focus moving to or from the object (controller, change kind: 1 mouse, 2 keyboard, 3 host).
  // OnLosingFocus may refuse; NotifyCompanionFocus tells the script companion.
  virtual void OnGotFocus(uint32_t controller, int32_t kind) { (void)controller, (void)kind; }
  virtual bool OnLosingFocus(DisplayObject* newFocus, uint32_t controller, int32_t kind) {
    return (void)newFocus, (void)controller, (void)kind, true;
  }
  virtual void NotifyCompanionFocus(bool gained, DisplayObject* other, uint32_t controller, int32_t kind) {
    (void)gained, (void)other, (void)controller, (void)kind;
  }
  // Whether Tab stops at the object: the tab-enabled setting when one was made, else false.
  virtual bool IsTabEnabled() const {
    return (iflags_ & IFlag_TabEnabledSet) ? (iflags_ & IFlag_TabEnabledValue) != 0 : false;
  }
  // A character typed while the object has the focus; true when taken.
  virtual bool OnCharEvent(uint32_t character, uint32_t controller) { return (void)character, (void)controller, false; }
  virtual bool OnMouseWheel(int32_t delta) { return (void)delta, false; }
  // Roll-over, roll-out and other mouse events from the movie and the script runtime.
  virtual bool DeliverMouseEvent(const EventId& event) { return OnEvent(event); }
  // The cursor the object wants under the mouse (0 the arrow).
  virtual int32_t GetCursorType() const { return 0; }
  // Follows the controller's drag: moves the object to the mouse (plus the grab offset, within
  // the bound rectangle) in its parent's space, and takes it from the timeline.
  void DoDrag(uint32_t controller);

  // ---- advance lists ----
  InteractiveObject* GetAdvanceNext() const { return advanceNext_; }
  InteractiveObject* GetAdvancePrev() const { return advancePrev_; }
  InteractiveObject* GetOrderedNext() const { return orderedNext_; }
  InteractiveObject* GetOrderedPrev() const { return orderedPrev_; }
  // At the head of the advance list; nothing for objects unloaded, with the unload event sent,
  // or removed (depth below -1). Callers link only objects not in the list.
  void LinkIntoAdvanceList();
  void LinkIntoAdvanceListAfter(InteractiveObject* other);
  bool IsInAdvanceList() const;
  bool IsInCurrentOrderedList() const;
  // After the nearest object toward the advance list's head that is in the current ordered
  // list (or as its head); answers the interactive flags.
  uint32_t LinkIntoOrderedAdvanceList();
  // Asks QueryOrderedAdvance and applies the answer.
  void UpdateOrderedAdvance();
  void UnlinkFromOrderedList();
  void UnlinkFromAdvanceLists();
  // -1 withdraw from the ordered list, 0 no change, 1 link into it.
  virtual int QueryOrderedAdvance(bool linked) { return (void)linked, 0; }
  virtual void PauseSounds(bool paused) { (void)paused; }
  // Whether the object may be advanced (no mark of its own nor of an invisible ancestor).
  virtual void PropagateNoAdvanceGlobal() {}
  virtual void PropagateNoAdvanceLocal() {}

 protected:
  ~InteractiveObject() override;

 private:
  friend class MovieImpl;

  InteractiveObject* advancePrev_ = nullptr;
  InteractiveObject* advanceNext_ = nullptr;
  InteractiveObject* orderedNext_ = nullptr;
  InteractiveObject* orderedPrev_ = nullptr;
  MovieDefImpl* resourceMovieDef_;
  uint32_t iflags_ = IFlag_Enabled;
  uint16_t focusGroupMask_ = 0;
  uint8_t stateByte_ = 0;
  int16_t tabIndex_ = 0;
  // In the advance list (also as its only member): unlinking needs the movie only then.
  bool listed_ = false;
  UserCallback userCallback_ = nullptr;
  void* userData_ = nullptr;
};

}  // namespace Calyxa::Orl
