#pragma once
// Function: the function objects that scripts call (a callable value, with the scope values it
// captured), the Function class object, and the call method that every callable answers.

#include "uikit/orl/as3/classes/toplevel/library_traits.h"

namespace Calyxa::Orl::AS3 {

class FunctionObject : public Instance {
 public:
  // An empty function: calling it does nothing and gives undefined.
  explicit FunctionObject(InstanceTraits* traits) : Instance(traits) {}
  void VisitChildren(GcCollector* collector, GcVisitFn visit) override;

  // Calls the wrapped callable with the given this.
  void Call(const Value& thisValue, Value& result, unsigned argc, Value* argv) override;

  // The callable the object stands for (a native method, a method closure ...).
  void SetCallable(const Value& callable) { callable_.Assign(callable); }
  const Value& GetCallable() const { return callable_; }
  // The scope values the function captured where it was made, outermost first.
  ValueArray& GetScopes() { return scopes_; }
  const ValueArray& GetScopes() const { return scopes_; }

 private:
  Value callable_;
  ValueArray scopes_;
};

class FunctionClass : public Class {
 public:
  explicit FunctionClass(ClassTraits* traits) : Class(traits) {}
  void InitPrototype(Object* prototype) override;
};

// call(thisArg, ...arguments) of every callable value: the AS3 method of Function's instances and
// the Function prototype's function.
void FunctionCall(const MethodThunkEntry& entry, VM& vm, const Value& thisValue, Value& result, unsigned argc, Value* argv);

// The instance traits of function objects made at run time: the "Function" class info, builtin
// kind 10. Null when memory is short.
InstanceTraits* MakeFunctionTraits(VM& vm);

}  // namespace Calyxa::Orl::AS3
