#pragma once
// How the VM calls a native method of the class tables: the argument count is checked, the
// arguments are coerced to their declared classes and missing optional ones completed, then the
// entry's thunk runs with the VM's uniform call.

#include "uikit/orl/as3/classes/toplevel/class_info.h"

#include <cstdint>

namespace Calyxa::Orl::AS3 {

class Object;
class Value;
class VM;

// The constant pools that default values index, shared by all classes.
struct DefaultConstantPool {
  static const char* const Strings[12];
  static const int32_t Ints[5];
  static const uint32_t UInts[8];
  static const double Numbers[9];
};

// The value of a default-value entry; undefined for an unknown kind or an index outside its pool.
void GetDefaultArgument(VM& vm, const DefaultValueRef& ref, Value& out);

// The zero value a missing argument of the declared type starts with: false, 0, NaN, the empty
// string, null for any other class, undefined without a type.
void GetZeroArgument(VM& vm, const ClassTypeRecord* type, Value& out);

// The call protocol of native methods (VM::ExecuteThunk): ArgumentError 1063 for a count outside
// the entry's range, TypeError 1034 for an argument its declared class refuses; the thunk does not
// run then.
void CallNative(const MethodThunkEntry& entry, VM& vm, const Value& thisValue, Value& result, unsigned argc, Value* argv);

// Stores the entry as a non-enumerable dynamic property of a prototype object, under the entry's
// name, holding the native-function value of the entry. False when memory is short.
bool AddPrototypeFunction(Object& prototype, const MethodThunkEntry& entry);

// Stands in for the methods the kit does not implement: one line to the VM's output (kind 2), no
// exception, the result left as it was.
void NotImplementedThunk(const MethodThunkEntry& entry, VM& vm, const Value& thisValue, Value& result, unsigned argc,
                         Value* argv);

// The notice of a class's own stubs: "The method " + side ("class_" or "instance") + "::" +
// class name + "::" + member name (accessors with "Get" or "Set" after it) + "() is not
// implemented" and a line break, to the VM's output (kind 2).
void LogClassStub(VM& vm, const MethodThunkEntry& entry, const char* side, const char* className);

// A class-side stub of the class named by Name: the notice, and the zero of the declared result
// type (false, 0, NaN, the empty string, null; undefined without a type).
template <const char* Name>
void ClassStubThunk(const MethodThunkEntry& entry, VM& vm, const Value&, Value& result, unsigned, Value*) {
  LogClassStub(vm, entry, "class_", Name);
  if (entry.GetCodeKind() != MethodThunkEntry::Code_Setter) GetZeroArgument(vm, entry.argTypes ? entry.argTypes[0] : nullptr, result);
}

}  // namespace Calyxa::Orl::AS3
