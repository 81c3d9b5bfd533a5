#pragma once
// The script runtime's side of a display object's companion: it links the display object to its
// ActionScript instance, makes that instance from the object's class, and turns the movie
// layer's events into script events. Either the companion made the instance and holds it (a
// counted slot while the object is on a display list, so that the display list keeps it alive),
// or it holds it without a count (the instance owns the display object, or the object left its
// list and the instance may be collected).
//
// The companions differ by the display object they serve: the plain companion (shapes, static
// texts, bitmaps), the interactive one (mouse events, focus, the over count), the container one
// (sprites, movie clips, the stage and generic containers: children, button-mode labels and
// timeline frames), and those of buttons and text fields.

#include "uikit/kernel/array_buf.h"
#include "uikit/kernel/kit_string.h"
#include "uikit/orl/as3/vm/gc_object.h"
#include "uikit/orl/display/event_id.h"
#include "uikit/orl/script_part.h"

#include <cstdint>

namespace Calyxa::Orl {
class DisplayObject;
class DisplayObjContainer;
class InteractiveObject;
class Sprite;
struct PlaceData;
}  // namespace Calyxa::Orl

namespace Calyxa::Orl::AS3 {

class ContainerScriptPart;
class MovieRoot;
class Object;
class Value;
class VMAppDomain;

class ScriptCompanion : public ScriptPart {
 public:
  // The companion's state flags.
  enum StateFlags : uint8_t {
    // The owner was on the stage when its removal was deferred.
    State_WasOnStage = 0x01,
    // The first EnterFrame was seen, or a frame phase visited the owner: EnterFrame is queued.
    State_EnterFrameArmed = 0x02,
  };
  // The bits of the 64-bit flag word: bit 0 makes a sprite take mouse input without listeners.
  static constexpr uint64_t kFlagMouseInput = 0x1;
  // Parent walks stop here: a cycle in a broken tree cannot hold the frame.
  static constexpr int kMaxAncestors = 4096;

  // The companion of a display object, or null.
  static ScriptCompanion* Of(const DisplayObject* object);

  // A companion of the display object: the movie root is asked to make its machine, and the
  // application domain is the machine's front domain until a loader gives another.
  // `defaultClass` is the class of an owner whose class nobody names: a constant text.
  explicit ScriptCompanion(DisplayObject* owner, const char* defaultClass = "flash.display.DisplayObject");
  ScriptCompanion(const ScriptCompanion&) = delete;
  ScriptCompanion& operator=(const ScriptCompanion&) = delete;

  // ---- the movie layer's operations ----
  void Destroy() override { this->~ScriptCompanion(); }
  void AppendPath(String* path) override;
  bool OnEvent(const EventId& event) override;
  void OnLoaded() override {}
  void OnUnloaded() override {}
  Object* GetAS3Object() const override;
  Object* GetLoaderInfo() const override;
  bool DeferRemoval(bool done) override;
  void ReleaseInstance() override;

  // ---- the instance ----
  // The class an instance gets when neither a placement nor the movie names one.
  virtual const char* GetDefaultClassName() const { return defaultClass_; }
  DisplayObject* GetOwner() const { return owner_; }
  MovieRoot* GetMovieRoot() const;
  // Keeps a copy of the class name a placement gave, unless one is kept already.
  void SetClassName(const char* name);
  // The kept class name; else the class the movie binds to the owner's character; else the
  // default class.
  String GetClassName() const;
  // Makes the instance of the owner's class (not yet constructed), gives it the display object
  // and holds it. False, with the error printed and the owner flagged as failed, when the class
  // is missing or the instance cannot be made; nothing (false) when there is one already.
  bool CreateASInstance();
  // Runs the instance's constructor; with runNow the machine runs the frames it pushed at once.
  // False when there is no instance, when the constructor raised (printed, owner flagged) or
  // when it pushed no frame.
  bool RunConstructor(bool runNow);
  // CreateASInstance and RunConstructor(true) when the owner has no instance yet.
  void EnsureInstance();
  // The instance made the display object and owns it: the companion keeps it without a count.
  void SetRawInstance(Object* instance);
  // The instance is being destroyed: the companion stops pointing at it wherever it kept it,
  // without a release (a counted one goes only when the collector frees a cycle).
  void ForgetInstance(const Object* instance);
  // The counted slot holds the instance (taken from the uncounted one).
  virtual void HoldInstance();
  // The uncounted slot keeps the instance; the counted one lets it go.
  void KeepInstanceUncounted();
  // Hands the collector the counted slot, when it holds the instance: the parent container's
  // instance walks its children's so that cycles through a display list can be collected.
  void VisitHeldInstance(GcCollector* collector, GcVisitFn visit) { instance_.Visit(collector, visit); }
  // The instance of the owner's parent, or null.
  Object* GetParentInstance() const;
  VMAppDomain* GetAppDomain() const;
  void SetAppDomain(VMAppDomain* domain);
  uint8_t GetStateFlags() const { return state_; }
  void SetStateFlag(uint8_t flag, bool on) { state_ = on ? uint8_t(state_ | flag) : uint8_t(state_ & ~flag); }
  uint64_t GetFlags() const { return flags_; }
  void SetFlags(uint64_t bits, bool on) { flags_ = on ? (flags_ | bits) : (flags_ & ~bits); }

  // ---- events ----
  // A queued or broadcast event run on the companion (the instance held meanwhile).
  uint8_t ExecuteEvent(const EventId& event);
  // "added", then "addedToStage" on the subtree when the owner is on the stage; the instance is
  // held counted from now on.
  virtual void OnAdded(bool childrenHandled);
  // "removed", then "removedFromStage" on the subtree when the owner is on the stage; the
  // instance is held without a count from now on.
  virtual void OnRemoved(bool childrenHandled);
  // Dispatches a copy of the event on the instance (and, for containers, on every descendant's
  // instance when `recurse`).
  virtual void DispatchToSubtree(const Value& event, bool recurse);
  // The owner is the stage, or the topmost ancestor reached through parents is the stage.
  bool IsOnStage() const;
  virtual bool IsStage() const { return false; }
  virtual ContainerScriptPart* AsContainerPart() { return nullptr; }
  // Appends an event of this id for the owner to an action-queue level.
  void QueueEvent(unsigned level, const EventId& event);
  // The movie-layer event of a broadcast: the id, controller 255 and nothing else.
  static EventId MakeBroadcastEvent(uint32_t id);
  // Prints and drops a pending exception; true when there was one.
  bool ReportException() const;

 protected:
  virtual ~ScriptCompanion();
  // The instance counted or uncounted, as GetAS3Object, with a reference for the caller.
  GcPtr<Object> HoldAS3Object() const;
  // A new event of a builtin type, dispatched on the instance; true unless prevented.
  bool DispatchNewEvent(unsigned typeIndex, bool bubbles, bool cancelable);
  // Marks the owner as a display object whose script failed.
  void FlagFailure(DisplayObject* object) const;

 private:
  DisplayObject* owner_ = nullptr;
  GcPtr<Object> instance_;
  Object* rawInstance_ = nullptr;
  String className_;
  const char* defaultClass_ = "flash.display.DisplayObject";
  // Weak: a count here would tie a loaded movie's classes (their statics holding this object's
  // instance) and this object in a cycle that the collector cannot see, and the domain of an
  // unloaded movie goes with what holds it. Null, or a domain gone: the front domain.
  GcWeakProxy* domain_ = nullptr;
  uint64_t flags_ = 0;
  uint8_t state_ = 0;
};

// The companion of interactive objects that are neither containers, buttons nor text fields:
// mouse events dispatched at once, resize queued, the over count of the mouse update.
class InteractiveScriptPart : public ScriptCompanion {
 public:
  // The interactive flags: bit 1 doubleClickEnabled.
  static constexpr uint8_t kDoubleClickEnabled = 0x02;

  InteractiveScriptPart(DisplayObject* owner, const char* defaultClass) : ScriptCompanion(owner, defaultClass) {}
  bool OnEvent(const EventId& event) override;
  // The mice over the owner: for the roll and drag events, and for the over and out events.
  uint8_t& RollCount() { return rollCount_; }
  uint8_t& OverCount() { return overCount_; }
  bool IsDoubleClickEnabled() const { return (interactiveFlags_ & kDoubleClickEnabled) != 0; }
  void SetDoubleClickEnabled(bool on) {
    interactiveFlags_ = on ? uint8_t(interactiveFlags_ | kDoubleClickEnabled) : uint8_t(interactiveFlags_ & ~kDoubleClickEnabled);
  }
  // Focus: "focusIn" or "focusOut" with the other object's instance as the related object.
  virtual void OnFocusChange(bool focusIn, DisplayObject* other, uint32_t controller);
  // Whether the owner may take the focus of that kind (1 mouse, 2 keyboard, 3 host).
  virtual bool IsFocusEnabled(uint32_t kind);
  // Whether Tab stops at the owner.
  virtual bool IsTabable();

 protected:
  // The interactive behaviour that the derived parts fall back to.
  bool OnInteractiveEvent(const EventId& event);

 private:
  uint8_t rollCount_ = 0;
  uint8_t overCount_ = 0;
  uint8_t interactiveFlags_ = 0;
};

// The companion of buttons: Press is a click.
class ButtonScriptPart final : public InteractiveScriptPart {
 public:
  explicit ButtonScriptPart(DisplayObject* owner, const char* defaultClass = "flash.display.SimpleButton")
      : InteractiveScriptPart(owner, defaultClass) {}
  bool OnEvent(const EventId& event) override;
  bool DeferRemoval(bool done) override { return done; }
  bool IsFocusEnabled(uint32_t) override { return true; }
};

// The companion of text fields: the plain frame events; their own mouse and text events reach
// the instance through the field.
class TextFieldScriptPart final : public InteractiveScriptPart {
 public:
  explicit TextFieldScriptPart(DisplayObject* owner, const char* defaultClass = "flash.text.TextField")
      : InteractiveScriptPart(owner, defaultClass) {}
  bool OnEvent(const EventId& event) override { return ScriptCompanion::OnEvent(event); }
  bool DeferRemoval(bool done) override { return done; }
  bool IsFocusEnabled(uint32_t kind) override;
};

// The companion of a display-object container: sprites and movie clips (with their timeline
// frames and button-mode labels), the stage, and the containers scripts make.
class ContainerScriptPart final : public InteractiveScriptPart {
 public:
  enum Kind : uint8_t { Kind_Container, Kind_Sprite, Kind_Stage };
  // The sprite flags.
  enum SpriteFlags : uint8_t {
    Sprite_ButtonMode = 0x01,
    Sprite_FrameAdvanced = 0x02,
    Sprite_FirstFrameDone = 0x04,
  };

  // `defaultClass` is the class of a container whose class nobody names ("flash.display.Sprite",
  // "flash.display.MovieClip"...): a constant text.
  ContainerScriptPart(DisplayObject* owner, const char* defaultClass, Kind kind = Kind_Sprite)
      : InteractiveScriptPart(owner, defaultClass), kind_(kind) {}

  bool OnEvent(const EventId& event) override;
  void DispatchToSubtree(const Value& event, bool recurse) override;
  bool IsStage() const override { return kind_ == Kind_Stage; }
  ContainerScriptPart* AsContainerPart() override { return this; }
  Kind GetKind() const { return kind_; }
  DisplayObjContainer* GetContainer() const;
  bool IsFocusEnabled(uint32_t kind) override;
  bool IsTabable() override;
  // The stage and the containers scripts make unload their children when they leave.
  void ReleaseInstance() override;

  // ---- children ----
  // Adds the child at the end, or moves it there when it is a child already. False (with
  // ArgumentError 2024 pending) when the child is this container, or 2150 when it is one of its
  // ancestors.
  bool AddChild(DisplayObject* child);
  // The same at an index (clamped to the child count).
  bool AddChildAt(DisplayObject* child, int64_t index);
  // Takes the child out of the container (the remove-child operation): the child hears
  // "removed", loses its parent and its timeline ties; null when it is not a child.
  DisplayObject* RemoveChild(DisplayObject* child);
  // Links an interactive child into the movie's advance lists, where it takes its frame work.
  static void LinkForAdvance(DisplayObject* child);

  // ---- sprites ----
  uint8_t GetSpriteFlags() const { return spriteFlags_; }
  // Setting the frame-advanced flag tells the movie root that the next frame phase has work.
  void SetSpriteFlag(uint8_t flag, bool on);
  bool IsButtonMode() const { return (spriteFlags_ & Sprite_ButtonMode) != 0; }
  // The timeline's placement of a character (the sprite's add-display-object operation): the
  // new display object, or null when the placement reused or left an occupant, or failed.
  DisplayObject* AddDisplayObject(const PlaceData& data, const char* name, int32_t createFrame, uint32_t placeFlags);
  // The frame hook: advances a playing clip by one frame when the frame advanced.
  void FrameHook(bool advanced);
  // Runs the tags of the frame that run once (first visit only).
  void RunOneTimeTags(uint32_t frame);
  // The movie layer moved the clip to another frame itself.
  Sprite* MarkFrameAdvanced();
  bool IsFrameAdvanced() const { return (spriteFlags_ & Sprite_FrameAdvanced) != 0; }
  // The clip's first frame set up once: its frame-0 tags run, the first-frame mark set.
  void EnsureFirstFrame();

 private:
  // Binds or refreshes the property of the parent's instance that names the child.
  void BindChildName(DisplayObject* child);
  // Button mode's labels: a handled event stops here.
  bool OnButtonModeEvent(const EventId& event, bool* handled);

  Kind kind_;
  uint8_t spriteFlags_ = 0;
  ArrayBuf<uint32_t> oneTimeFrames_;
};

}  // namespace Calyxa::Orl::AS3
