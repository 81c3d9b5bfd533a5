#pragma once
// The native instances of flash.display: each keeps a kit reference to its display object. An
// instance the movie made for a display object (a timeline placement, the main timeline) is
// given its object before its constructor runs; one a script makes (new Sprite(), new a linked
// symbol's class) makes its own in its constructor: the symbol bound to its class, else an empty
// object of its kind, owned by the instance.

#include "uikit/orl/as3/classes/events/event_dispatcher.h"
#include "uikit/orl/as3/vm/value.h"

#include <cstdint>

namespace Calyxa::Orl {
class DisplayObject;
class MovieDefImpl;
}  // namespace Calyxa::Orl

namespace Calyxa::Orl::AS3 {

class MovieRoot;
class ScriptCompanion;

class DisplayObjectInstance : public EventDispatcherInstance {
 public:
  explicit DisplayObjectInstance(InstanceTraits* traits) : EventDispatcherInstance(traits) {}
  ~DisplayObjectInstance() override;
  void VisitChildren(GcCollector* collector, GcVisitFn visit) override;
  void AS3Constructor(unsigned argc, const Value* argv) override;

  DisplayObject* GetDisplayObject() const override { return displayObject_; }
  // Keeps the object (replacing one held), counted when the instance owns it; a plain pointer
  // when the object's companion holds the instance counted, which clears it before it goes.
  void SetDisplayObject(DisplayObject* object, bool counted);
  bool OwnsDisplayObject() const { return counted_; }
  ScriptCompanion* GetCompanion() const;
  const Value& GetLoaderInfo() const { return loaderInfo_; }
  void SetLoaderInfo(Object* info) { loaderInfo_ = info ? Value(info) : Value(); }

  // The kind of display object a script-made instance gets: the character factory's kind
  // (AS3Support::CreateCharacterInstance), 0 for classes that make none.
  virtual uint32_t GetDisplayKind() const { return 0; }
  // The built-in empty character of that kind, for an instance whose class no symbol is bound to.
  virtual uint32_t GetEmptyCharacterId() const { return 0; }

  // The instance of a display object (made on demand), or null.
  static Object* InstanceOf(DisplayObject* object);
  static MovieRoot* RootOf(VM& vm);

 private:
  // The symbol linked to the instance's class or to one of its parents: its character, with the
  // definition it comes from; false when none is.
  bool FindClassSymbol(MovieRoot* root, uint32_t* id, MovieDefImpl** movieDef);

  DisplayObject* displayObject_ = nullptr;
  bool counted_ = false;
  Value loaderInfo_;
};

class InteractiveObjectInstance : public DisplayObjectInstance {
 public:
  using DisplayObjectInstance::DisplayObjectInstance;
};

class ShapeInstance : public DisplayObjectInstance {
 public:
  using DisplayObjectInstance::DisplayObjectInstance;
  uint32_t GetDisplayKind() const override;
  uint32_t GetEmptyCharacterId() const override;
};

class DisplayObjectContainerInstance : public InteractiveObjectInstance {
 public:
  using InteractiveObjectInstance::InteractiveObjectInstance;
};

class SpriteInstance : public DisplayObjectContainerInstance {
 public:
  using DisplayObjectContainerInstance::DisplayObjectContainerInstance;
  uint32_t GetDisplayKind() const override;
  uint32_t GetEmptyCharacterId() const override;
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

class StageInstance : public DisplayObjectContainerInstance {
 public:
  using DisplayObjectContainerInstance::DisplayObjectContainerInstance;
};

class BitmapInstance : public DisplayObjectInstance {
 public:
  using DisplayObjectInstance::DisplayObjectInstance;
};

class SimpleButtonInstance : public InteractiveObjectInstance {
 public:
  using InteractiveObjectInstance::InteractiveObjectInstance;
};

// The display instance a value holds, or null.
DisplayObjectInstance* AsDisplayObjectInstance(const Value& value);

}  // namespace Calyxa::Orl::AS3
