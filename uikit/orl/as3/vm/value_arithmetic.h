#pragma once
// The operators of the language that the interpreter and the translator's folding share, so that
// a folded constant is exactly what the running code would have computed.

#include "uikit/kernel/as_string.h"

#include <cstdint>

namespace Calyxa::Orl::AS3 {

class Value;
class VM;

// a := a + b: XML pairs aside, string concatenation when either side is a String (after
// objects are reduced to primitives), else the Number sum. False with the error pending and a
// unchanged.
bool AddValues(VM& vm, Value& a, const Value& b);
// The typeof text of a value.
ASString TypeOfValue(VM& vm, const Value& v);
// The relations behind <, <=, >, >= (kind 0, 1, 2, 3): false with the error pending. A NaN makes
// each of them false.
bool RelateValues(const Value& a, const Value& b, unsigned relation, bool& holds);
// ==; false with the error pending.
bool EqualValues(VM& vm, const Value& a, const Value& b, bool& equal);
// The floating remainder of the C library, as the modulo operator and its folding both use.
double ModuloNumbers(double a, double b);

}  // namespace Calyxa::Orl::AS3
