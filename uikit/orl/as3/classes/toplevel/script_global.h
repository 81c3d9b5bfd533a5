#pragma once
// The global object of one script of a movie's bytecode: its traits are the script's trait list
// (its functions, variables, constants and classes), and it runs the script's initialiser once,
// when the movie's loading asks for it or when one of its classes is first used.

#include "uikit/kernel/as_string.h"
#include "uikit/orl/as3/classes/toplevel/script_class_traits.h"

#include <cstdint>

namespace Calyxa::Orl::AS3 {

class ScriptGlobalTraits : public InstanceTraits {
 public:
  // Traits of the global of script scriptIndex (the script's record at `script`, its
  // initialiser first): Object's instance traits as the parent, dynamic.
  ScriptGlobalTraits(VM& vm, VMAbcFile& file, uint32_t initMethod, const uint8_t* traitList);
  void VisitChildren(GcCollector* collector, GcVisitFn visit) override;
  ASString GetName() const override;
  ASString GetQualifiedName() const override;
  VMAbcFile* GetAbcFile() const override;

  // Adds the script's bindings. False with the error pending.
  bool Build();
  // A ScriptGlobal with the defaults of the script's slots and its functions in their slots.
  void MakeInstance(Value& out) override;

  const uint8_t* GetTraitList() const { return traitList_; }
  uint32_t GetInitMethod() const { return initMethod_; }

 private:
  GcPtr<VMAbcFile> file_;
  uint32_t initMethod_;
  const uint8_t* traitList_;
  uint32_t valueCount_ = 0;
};

class ScriptGlobal : public ScriptObject {
 public:
  enum State : uint8_t { State_NotRun, State_Running, State_Done };
  ScriptGlobal(ScriptGlobalTraits* traits, uint32_t valueCount) : ScriptObject(traits, valueCount) {}
  // Runs the script's initialiser with the global as this, once: a second request (also one made
  // while it runs) does nothing.
  void RunScript();
  State GetState() const { return state_; }

 private:
  State state_ = State_NotRun;
};

}  // namespace Calyxa::Orl::AS3
