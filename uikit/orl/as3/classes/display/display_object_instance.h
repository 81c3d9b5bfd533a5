#pragma once
// The script face of a movie-layer display object: flash.display.DisplayObject's native
// instance, the base of every display class's. An instance the movie made for a display object
// (a timeline placement, the main timeline) is given its object before its constructor runs; one
// a script makes (new Sprite(), new a linked symbol's class) makes its own in its constructor:
// the symbol bound to its class, else an empty object of its kind, owned by the instance. The
// instance counts its object only while it owns it; while the object's companion holds the
// instance counted, the instance keeps a plain pointer, which the companion clears before it
// goes (the two would otherwise keep each other alive). The display traits kind (24 to 35, the
// traits' type code) tells display classes apart without a class lookup.

#include "uikit/orl/as3/classes/events/event_dispatcher.h"
#include "uikit/orl/as3/vm/gc_collector.h"
#include "uikit/orl/as3/vm/traits.h"
#include "uikit/orl/as3/vm/value.h"

#include <cstdint>

namespace Calyxa::Orl {
class DisplayObject;
class MovieDefImpl;
class MovieImpl;
}  // namespace Calyxa::Orl

namespace Calyxa::Orl::AS3 {

class MovieRoot;
class ScriptCompanion;

// Keeps a display object alive past its instance while the collector runs: the collector's
// deferred chain releases it once the collection ends.
class DisplayObjectReleaseRecord : public DeferredReleaseObject {
 public:
  DisplayObjectReleaseRecord() = default;
  ~DisplayObjectReleaseRecord() override;
  // Takes a reference to the object (releasing one held).
  void Hold(DisplayObject* object);

 private:
  DisplayObject* object_ = nullptr;
};

class DisplayObjectInstance : public EventDispatcherInstance {
 public:
  explicit DisplayObjectInstance(InstanceTraits* traits);
  ~DisplayObjectInstance() override;
  // The dispatcher's walk, then loaderInfo.
  void VisitChildren(GcCollector* collector, GcVisitFn visit) override;
  void AS3Constructor(unsigned argc, const Value* argv) override;

  // The bound display object; DisplayObject itself makes none on demand.
  DisplayObject* GetDisplayObject() const override { return displayObject_; }
  // Binds the instance to the object (replacing one held), counted when the instance owns it; a
  // plain pointer when the object's companion holds the instance counted.
  void SetDisplayObject(DisplayObject* object, bool counted = true);
  bool OwnsDisplayObject() const { return counted_; }
  ScriptCompanion* GetCompanion() const;

  Object* GetLoaderInfo() const { return loaderInfo_.Get(); }
  // The instance must not be null; null clears the field.
  static void StoreLoaderInfo(DisplayObjectInstance* instance, Object* loaderInfo);

  // The kind of display object a script-made instance gets: the character factory's kind
  // (AS3Support::CreateCharacterInstance), 0 for classes that make none.
  virtual uint32_t GetDisplayKind() const { return 0; }
  // The built-in empty character of that kind, for an instance whose class no symbol is bound to.
  virtual uint32_t GetEmptyCharacterId() const { return 0; }

  // Binds an object made for this instance (counted) and its companion to it, with the name
  // every unnamed interactive object gets.
  void BindCreated(DisplayObject* object);

  // Display traits kinds.
  static bool IsDisplayKind(uint32_t kind) { return kind >= Traits::Type_DisplayObject && kind <= Traits::Type_Loader; }
  static bool IsContainerKind(uint32_t kind) { return IsDisplayKind(kind) && kind > Traits::Type_SimpleButton; }
  static bool IsSpriteKind(uint32_t kind) { return kind == Traits::Type_Sprite || kind == Traits::Type_MovieClip; }
  // The kind of an object's instance traits (a class object never counts); 0 for other objects.
  static uint32_t KindOf(const Object* object);

  // The script object of a display object as its part holds it (none is made), or null.
  static Object* InstanceOf(const DisplayObject* object);
  // The same, made first when the object has none yet and its part can make one.
  static Object* EnsureInstanceOf(DisplayObject* object);
  // The movie a display object plays in, or null.
  static MovieImpl* MovieOf(const DisplayObject* object);
  // The first display object from `object` up whose script object has a loaderInfo (a movie
  // root), or null. The walk is bounded.
  static DisplayObject* FindRoot(DisplayObject* object);
  // Whether the topmost ancestor of `object` is its movie's stage.
  static bool IsOnStage(const DisplayObject* object);
  static MovieRoot* RootOf(VM& vm);

 private:
  // The symbol linked to the instance's class or to one of its parents: its character, with the
  // definition it comes from; false when none is.
  bool FindClassSymbol(MovieRoot* root, uint32_t* id, MovieDefImpl** movieDef);

  GcPtr<Object> loaderInfo_;
  DisplayObject* displayObject_ = nullptr;
  DisplayObjectReleaseRecord* releaseRecord_ = nullptr;
  bool counted_ = false;
};

// InteractiveObject and DisplayObjectContainer cannot be made by `new` (ArgumentError 2012);
// their subclasses with a display kind of their own (Sprite, TextField...) can. The instance keeps
// the script's context menu, any object or null.
class InteractiveObjectInstance : public DisplayObjectInstance {
 public:
  using DisplayObjectInstance::DisplayObjectInstance;
  ~InteractiveObjectInstance() override;
  // The display walk, then the context menu.
  void VisitChildren(GcCollector* collector, GcVisitFn visit) override;
  void AS3Constructor(unsigned argc, const Value* argv) override;
  Object* GetContextMenu() const { return contextMenu_.Get(); }
  void SetContextMenu(Object* menu);

 protected:
  // Whether a script may construct the class whose native instance this is.
  virtual bool IsConstructible() const { return GetDisplayKind() != 0; }

 private:
  GcPtr<Object> contextMenu_;
};

class ShapeInstance : public DisplayObjectInstance {
 public:
  using DisplayObjectInstance::DisplayObjectInstance;
  void VisitChildren(GcCollector* collector, GcVisitFn visit) override;
  uint32_t GetDisplayKind() const override;
  uint32_t GetEmptyCharacterId() const override;
  // The Graphics its `graphics` getter made, kept for the next read.
  Object* GetGraphicsObject() const { return graphics_.Get(); }
  void SetGraphicsObject(Object* graphics) { graphics_ = GcPtr<Object>(graphics); }

 private:
  GcPtr<Object> graphics_;
};

class DisplayObjectContainerInstance : public InteractiveObjectInstance {
 public:
  using InteractiveObjectInstance::InteractiveObjectInstance;
  // The interactive walk, then the instance each child's companion holds counted.
  void VisitChildren(GcCollector* collector, GcVisitFn visit) override;
};

class SpriteInstance : public DisplayObjectContainerInstance {
 public:
  using DisplayObjectContainerInstance::DisplayObjectContainerInstance;
  void VisitChildren(GcCollector* collector, GcVisitFn visit) override;
  uint32_t GetDisplayKind() const override;
  uint32_t GetEmptyCharacterId() const override;
  // The Graphics its `graphics` getter made, kept for the next read.
  Object* GetGraphicsObject() const { return graphics_.Get(); }
  void SetGraphicsObject(Object* graphics) { graphics_ = GcPtr<Object>(graphics); }

 private:
  GcPtr<Object> graphics_;
};

class MovieClipInstance : public SpriteInstance {
 public:
  using SpriteInstance::SpriteInstance;
  void VisitChildren(GcCollector* collector, GcVisitFn visit) override;
  uint32_t GetDisplayKind() const override;
  // The function kept for a frame (0-based); false without one.
  bool GetFrameScript(uint32_t frame, Value& out) const;
  // Null (or undefined) removes the frame's script. False when memory is short.
  bool SetFrameScript(uint32_t frame, const Value& function);

 private:
  ValueArray frameScripts_;
};

// The movie root gives the stage's instance its object; a Stage a script makes stays without one
// (its constructor does nothing) and answers defaults.
class StageInstance : public DisplayObjectContainerInstance {
 public:
  using DisplayObjectContainerInstance::DisplayObjectContainerInstance;
  void AS3Constructor(unsigned, const Value*) override {}
};

class SimpleButtonInstance : public InteractiveObjectInstance {
 public:
  enum StateIndex : int { State_Up = 0, State_Over = 1, State_Down = 2, State_HitTest = 3 };
  using InteractiveObjectInstance::InteractiveObjectInstance;
  void VisitChildren(GcCollector* collector, GcVisitFn visit) override;
  uint32_t GetDisplayKind() const override;
  uint32_t GetEmptyCharacterId() const override;
  // up, over, down and hit test, each optional; arguments that are no display objects are skipped.
  void AS3Constructor(unsigned argc, const Value* argv) override;
  // What a script last gave the state (the button's own lists may hold more), or null.
  Object* GetStateInstance(int state) const { return states_[state & 3].Get(); }
  // The button shows `state` as the object alone (null empties it), and remembers the instance.
  void SetState(int state, DisplayObjectInstance* object);

 private:
  GcPtr<Object> states_[4];
};

// The display instance a value holds, or null.
DisplayObjectInstance* AsDisplayObjectInstance(const Value& value);

// The movie layer's blend kind of a blend-mode name (0 for null or an unknown name).
uint8_t BlendKindOf(const Value& name);

}  // namespace Calyxa::Orl::AS3
