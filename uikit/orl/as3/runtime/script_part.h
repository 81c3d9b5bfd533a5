#pragma once
// The script companion of a display object: the object's ActionScript side, embedded in the
// display object's own block and found through the object's companion offset. The display
// object hands it its destruction, its events, its load and unload and the questions about its
// path. It links the display object to its ActionScript instance: either the companion made the
// instance and holds it (counted), or the instance made the display object and owns it (raw).

#include "uikit/kernel/kit_string.h"
#include "uikit/orl/as3/vm/gc_object.h"

namespace Calyxa::Orl {
class DisplayObject;
struct EventId;
}  // namespace Calyxa::Orl

namespace Calyxa::Orl::AS3 {

class MovieRoot;
class Object;

class ScriptPart {
 public:
  ScriptPart() = default;
  // A companion of the display object: the movie root is asked to make its machine.
  explicit ScriptPart(DisplayObject* owner);
  ScriptPart(const ScriptPart&) = delete;
  ScriptPart& operator=(const ScriptPart&) = delete;

  // Runs the companion's destructor in place (its memory is the display object's).
  virtual void Destroy() = 0;
  // Appends the object's dotted path ("root.menu.button").
  virtual void AppendPath(String* path) = 0;
  virtual bool OnEvent(const EventId& event) = 0;
  virtual void OnLoaded() = 0;
  virtual void OnUnloaded() = 0;
  // The object's ActionScript object (the raw instance, else the counted one), or null while it
  // has none.
  virtual Object* GetAS3Object() const;
  // The loaderInfo of that object (the root of a loaded movie has one), or null.
  virtual Object* GetLoaderInfo() const { return nullptr; }
  // The class an instance gets when neither a placement nor the movie names one.
  virtual const char* GetDefaultClassName() const { return "flash.display.DisplayObject"; }

  DisplayObject* GetOwner() const { return owner_; }
  // Keeps a copy of the class name a placement gave, unless one is kept already.
  void SetClassName(const char* name);
  // The kept class name; else the class the movie binds to the owner's character; else the
  // default class.
  String GetClassName() const;
  // Makes the instance of the owner's class (not yet constructed) and keeps it. False, with the
  // owner flagged as failed and the error printed, when the class is missing or the instance
  // cannot be made.
  bool CreateASInstance();
  // Runs the instance's constructor; with runNow the machine runs the frames it pushed at once.
  // False when there is no instance, when the constructor raised (printed; the owner flagged as
  // failed) or when it pushed no frame.
  bool RunConstructor(bool runNow);
  // CreateASInstance and RunConstructor(true) when the owner has no instance yet.
  void EnsureInstance();

 protected:
  ~ScriptPart();
  MovieRoot* GetMovieRoot() const;

 private:
  // Prints and drops the machine's pending exception and flags the owner as failed.
  void Fail();

  DisplayObject* owner_ = nullptr;
  GcPtr<Object> instance_;
  Object* rawInstance_ = nullptr;
  String className_;
};

// The companion of a display-object container.
class ContainerScriptPart : public ScriptPart {
 public:
  // `defaultClass` is the class of a container whose class nobody names ("flash.display.Sprite",
  // "flash.display.MovieClip"...): a constant text.
  ContainerScriptPart(DisplayObject* owner, const char* defaultClass) : ScriptPart(owner), defaultClass_(defaultClass) {}
  void Destroy() override { this->~ContainerScriptPart(); }
  void AppendPath(String* path) override;
  bool OnEvent(const EventId&) override { return false; }
  void OnLoaded() override {}
  void OnUnloaded() override {}
  const char* GetDefaultClassName() const override { return defaultClass_; }

 private:
  const char* defaultClass_;
};

}  // namespace Calyxa::Orl::AS3
