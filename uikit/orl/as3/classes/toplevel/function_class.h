#pragma once
// Function: the function objects that scripts call (a callable value, with the scope values it
// captured), the Function class object, and the methods every callable answers (call, apply and
// length) with the Function prototype's functions.

#include "uikit/orl/as3/classes/toplevel/library_traits.h"

#include <cstdint>

namespace Calyxa::Orl::AS3 {

class VMAbcFile;

class FunctionObject : public Instance {
 public:
  // An empty function: calling it does nothing and gives undefined.
  explicit FunctionObject(InstanceTraits* traits) : Instance(traits) {}
  void VisitChildren(GcCollector* collector, GcVisitFn visit) override;

  // Calls the wrapped callable with the given this.
  void Call(const Value& thisValue, Value& result, unsigned argc, Value* argv) override;
  // new applied to the function: a new plain Object is this of the call. The language's rule
  // holds for the result: an object that the function returns replaces the new one. (The new
  // object cannot be linked to the function's prototype property: objects reach their
  // prototypes through their class.)
  void Construct(Value& result, unsigned argc, Value* argv) override;

  // The callable the object stands for (a native method, a method closure ...).
  void SetCallable(const Value& callable) { callable_.Assign(callable); }
  const Value& GetCallable() const { return callable_; }
  // The scope values the function captured where it was made, outermost first.
  ValueArray& GetScopes() { return scopes_; }
  const ValueArray& GetScopes() const { return scopes_; }

 protected:
  Value callable_;
  ValueArray scopes_;
};

// The instance traits of one bytecode method made into functions: the method's index and its
// ABC file (held), so that the method-index value of the function reaches its body.
class FunctionInstanceTraits : public NativeInstanceTraits<FunctionObject> {
 public:
  FunctionInstanceTraits(VM& vm, VMAbcFile* file, uint32_t methodIndex);
  void VisitChildren(GcCollector* collector, GcVisitFn visit) override;
  VMAbcFile* GetAbcFile() const override;
  uint32_t GetMethodIndex() const { return methodIndex_; }

 private:
  GcPtr<VMAbcFile> file_;
  uint32_t methodIndex_;
};

// A function made from a bytecode method: calling it runs the method with its captured scopes,
// and an undefined or null this becomes the first of them (its script's global object).
class ScriptFunction : public FunctionObject {
 public:
  // The traits name the method; scopes are the captured scope values, outermost first (they may
  // be left empty and filled through GetScopes()).
  explicit ScriptFunction(FunctionInstanceTraits* traits);
  void Call(const Value& thisValue, Value& result, unsigned argc, Value* argv) override;
};

// A method read off a primitive (a String, a Number, a Boolean): the language binds it to the
// value it was read from, as a method read off an object is bound to the object. A value cannot
// own a closure the way an object does, so the binding is a function object that keeps the value
// and calls the method with it whatever this the caller gives.
// The bound function in out; false (out untouched) when memory is short.
bool BindMethodToPrimitive(VM& vm, Value& out, const Value& method, const Value& receiver);

class FunctionClass : public Class {
 public:
  explicit FunctionClass(ClassTraits* traits) : Class(traits) {}
  void InitPrototype(Object* prototype) override;
  // Function called is Function constructed.
  void Call(const Value& thisValue, Value& result, unsigned argc, Value* argv) override;
  // No argument: an empty function; any argument: EvalError 1066 (functions are never built from
  // text).
  void Construct(Value& result, unsigned argc, Value* argv) override;
};

// The class traits of Function: every callable value is accepted as it is; other values follow
// Object's rule.
class FunctionClassTraits : public ObjectClassTraits {
 public:
  FunctionClassTraits(VM& vm, const ClassInfoRecord& info) : ObjectClassTraits(vm, info) {}
  bool Coerce(const Value& value, Value& out) const override;
};

// call(thisArg, ...arguments) of every callable value: the AS3 method of Function's instances and
// the Function prototype's function.
void FunctionCall(const MethodThunkEntry& entry, VM& vm, const Value& thisValue, Value& result, unsigned argc, Value* argv);
// apply(thisArg, argArray): TypeError 1116 when the array argument is not an Array (nor null);
// Error 1023 for an array longer than kMaxApplyArguments.
void FunctionApply(const MethodThunkEntry& entry, VM& vm, const Value& thisValue, Value& result, unsigned argc, Value* argv);
// The length getter: the parameter count of a bytecode function, the maximum argument count of a
// native one (its minimum when it has no fixed maximum).
void FunctionLength(const MethodThunkEntry& entry, VM& vm, const Value& thisValue, Value& result, unsigned argc, Value* argv);
constexpr uint32_t kMaxApplyArguments = 1u << 20;

// The parameter count of a callable value (0 when nothing is known).
uint32_t GetFunctionLength(VM& vm, const Value& callable);
// "Function-" and an upper-case hexadecimal identifier of a function value: stable for one
// function and distinct between functions.
ASString GetFunctionName(VM& vm, const Value& function);

// The instance traits of function objects made at run time: the "Function" class info, builtin
// kind 10. Null when memory is short.
InstanceTraits* MakeFunctionTraits(VM& vm);

}  // namespace Calyxa::Orl::AS3
