#pragma once
// The binding of a call into a new frame's registers: this, the declared parameters (coerced to
// their types, completed with their defaults), and the rest or arguments array.

#include <cstdint>

namespace Calyxa::Orl::AS3 {

class Value;
class VM;
class VMAbcFile;
struct CallFrame;

// Register 0 takes this (undefined and null become the frame's global object), registers 1..n the
// parameters of method methodIndex of the file, the next one the rest array (flag 0x04) or the
// arguments array of argumentsCount entries with its callee (flag 0x01). Bound arguments are
// moved out of argv; the others are released and left undefined. With coerced, the first n
// values are taken as they are (they were checked when the call was made). False with the error
// pending: ReferenceError 1014 for a parameter type that names no class, TypeError 1034 for a
// value that does not coerce, ArgumentError 1063 for a missing typed argument, VerifyError 1107
// for a method whose registers cannot hold its parameters.
bool BindArguments(VM& vm, CallFrame& frame, const Value& thisValue, uint32_t argc, uint32_t argumentsCount, Value* argv,
                   bool coerced, VMAbcFile& file, uint32_t methodIndex);

}  // namespace Calyxa::Orl::AS3
