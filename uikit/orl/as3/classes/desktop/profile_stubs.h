/*
 * Gives each not-implemented native of the desktop profile a typed default result. Each function
 * first calls the shared NotImplementedThunk, which leaves undefined, and then overwrites the
 * result with the default for its type. The kXResult arrays are the type records that method table
 * entries with these return types point to.
 */
#pragma once
// The not-implemented natives of the desktop-profile classes with the default result of their
// declared type: the shared report, then NaN, 0, false, the empty string or null. (The bare report
// leaves undefined.) Included by the desktop classes' own files only.

#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/classes/toplevel/class_info.h"
#include "uikit/orl/as3/classes/toplevel/native_binding.h"
#include "uikit/orl/as3/vm/builtin_strings.h"
#include "uikit/orl/as3/vm/value.h"
#include "uikit/orl/as3/vm/vm.h"

#include <cmath>

namespace Calyxa::Orl::AS3::ProfileStubs {

// Each array repeats one type record in both of its entries.
inline const ClassTypeRecord* const kNumberResult[2] = {&kNumberType, &kNumberType};
inline const ClassTypeRecord* const kBooleanResult[2] = {&kBooleanType, &kBooleanType};
inline const ClassTypeRecord* const kStringResult[2] = {&kStringType, &kStringType};
inline const ClassTypeRecord* const kObjectResult[2] = {&kObjectType, &kObjectType};
inline const ClassTypeRecord* const kIntResult[2] = {&kIntType, &kIntType};
inline const ClassTypeRecord* const kUIntResult[2] = {&kUIntType, &kUIntType};

inline void Number(const MethodThunkEntry& entry, VM& vm, const Value& self, Value& result, unsigned argc, Value* argv) {
  // The report must run first; setting the result before it would leave undefined in its place.
  NotImplementedThunk(entry, vm, self, result, argc, argv);
  result.SetNumber(std::nan(""));
}
inline void Boolean(const MethodThunkEntry& entry, VM& vm, const Value& self, Value& result, unsigned argc, Value* argv) {
  NotImplementedThunk(entry, vm, self, result, argc, argv);
  result.SetBool(false);
}
// Within this namespace the name String means this function, so code here that needs the String
// class must qualify it.
inline void String(const MethodThunkEntry& entry, VM& vm, const Value& self, Value& result, unsigned argc, Value* argv) {
  NotImplementedThunk(entry, vm, self, result, argc, argv);
  result.AssignString(vm.GetBuiltin(BuiltinStrings::Str_Empty));
}
inline void Null(const MethodThunkEntry& entry, VM& vm, const Value& self, Value& result, unsigned argc, Value* argv) {
  NotImplementedThunk(entry, vm, self, result, argc, argv);
  result.SetNull();
}
// int and uint get 0, and Number gets NaN, matching the default of each declared type.
inline void Int(const MethodThunkEntry& entry, VM& vm, const Value& self, Value& result, unsigned argc, Value* argv) {
  NotImplementedThunk(entry, vm, self, result, argc, argv);
  result.SetSInt32(0);
}
inline void UInt(const MethodThunkEntry& entry, VM& vm, const Value& self, Value& result, unsigned argc, Value* argv) {
  NotImplementedThunk(entry, vm, self, result, argc, argv);
  result.SetUInt32(0);
}

}  // namespace Calyxa::Orl::AS3::ProfileStubs
