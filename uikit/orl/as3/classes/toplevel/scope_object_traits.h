#pragma once
// The traits of the scope objects that a running method makes for itself: the activation of a
// body that keeps its locals in an object (its own trait list gives the slots), and the scope of
// one exception handler's catch block (one slot, named by the handler's variable, when it has
// one). Each is made on first use and kept with the ABC file, so every activation of a body and
// every entry into a handler shares one traits.

#include "uikit/kernel/as_string.h"
#include "uikit/orl/as3/vm/gc_object.h"
#include "uikit/orl/as3/vm/instance_traits.h"

#include <cstdint>

namespace Calyxa::Orl::AS3 {

class VMAbcFile;

// Where the parts of a method body that follow its code start: its exception entries and its
// trait list. False when the body is not in the file or runs past the data.
struct AbcBodyParts {
  const uint8_t* exceptions = nullptr;
  uint32_t exceptionCount = 0;
  const uint8_t* traits = nullptr;
};
bool DecodeBodyParts(VMAbcFile& file, uint32_t bodyIndex, AbcBodyParts& out);

class BodyScopeTraits : public InstanceTraits {
 public:
  void VisitChildren(GcCollector* collector, GcVisitFn visit) override;
  ASString GetName() const override;
  ASString GetQualifiedName() const override { return GetName(); }
  VMAbcFile* GetAbcFile() const override;
  // A sealed object with the slots' defaults; null in out with the error pending.
  void MakeInstance(Value& out) override;
  uint32_t GetValueCount() const { return valueCount_; }

  // The activation traits of a body: its trait list as slots, Object the parent. Null with the
  // error pending (VerifyError 1107 for a body that is not in the file or runs past it).
  static InstanceTraits* GetActivationTraits(VMAbcFile& file, uint32_t bodyIndex);
  // The catch-scope traits of handler `handler` of a body: Catch the parent, the handler's
  // variable (a qualified name) its one slot. Null with VerifyError 1107 pending for a handler
  // index past the body's table or a variable name that is not a qualified name.
  static InstanceTraits* GetCatchTraits(VMAbcFile& file, uint32_t bodyIndex, uint32_t handler);

 protected:
  BodyScopeTraits(VM& vm, VMAbcFile& file, InstanceTraits* parent, uint32_t typeCode, const char* name);

 private:
  GcPtr<VMAbcFile> file_;
  const char* name_;
  const uint8_t* traitList_ = nullptr;  // the slots' defaults come from it (activations)
  uint32_t valueCount_ = 0;
};

}  // namespace Calyxa::Orl::AS3
