#pragma once
// The script runtime's side of a display object's companion: it links the display object to its
// ActionScript instance. Either the companion made the instance and holds it (counted), or the
// instance made the display object and owns it (raw).

#include "uikit/kernel/kit_string.h"
#include "uikit/orl/as3/vm/gc_object.h"
#include "uikit/orl/script_part.h"

namespace Calyxa::Orl {
class DisplayObject;
struct EventId;
}  // namespace Calyxa::Orl

namespace Calyxa::Orl::AS3 {

class MovieRoot;
class Object;

class ScriptCompanion : public ScriptPart {
 public:
  // A companion of the display object: the movie root is asked to make its machine.
  explicit ScriptCompanion(DisplayObject* owner);
  ScriptCompanion(const ScriptCompanion&) = delete;
  ScriptCompanion& operator=(const ScriptCompanion&) = delete;

  // The raw instance, else the counted one; null while there is none.
  Object* GetAS3Object() const override;
  // The class an instance gets when neither a placement nor the movie names one.
  virtual const char* GetDefaultClassName() const { return "flash.display.DisplayObject"; }

  DisplayObject* GetOwner() const { return owner_; }
  // Keeps a copy of the class name a placement gave, unless one is kept already.
  void SetClassName(const char* name);
  // The kept class name; else the class the movie binds to the owner's character; else the
  // default class.
  String GetClassName() const;
  // Makes the instance of the owner's class (not yet constructed) and keeps it. False, with the
  // error printed, when the class is missing or the instance cannot be made.
  bool CreateASInstance();
  // Runs the instance's constructor; with runNow the machine runs the frames it pushed at once.
  // False when there is no instance, when the constructor raised (printed) or when it pushed no
  // frame.
  bool RunConstructor(bool runNow);
  // CreateASInstance and RunConstructor(true) when the owner has no instance yet.
  void EnsureInstance();
  // The instance is being destroyed: the companion stops pointing at it, without a release (a
  // counted one goes only when the collector frees a cycle).
  void ForgetInstance(const Object* instance);

 protected:
  ~ScriptCompanion();
  MovieRoot* GetMovieRoot() const;

 private:
  // Prints and drops the machine's pending exception.
  void Fail();

  DisplayObject* owner_ = nullptr;
  GcPtr<Object> instance_;
  Object* rawInstance_ = nullptr;
  String className_;
};

// The companion of a display-object container.
class ContainerScriptPart final : public ScriptCompanion {
 public:
  // `defaultClass` is the class of a container whose class nobody names ("flash.display.Sprite",
  // "flash.display.MovieClip"...): a constant text.
  ContainerScriptPart(DisplayObject* owner, const char* defaultClass) : ScriptCompanion(owner), defaultClass_(defaultClass) {}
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
