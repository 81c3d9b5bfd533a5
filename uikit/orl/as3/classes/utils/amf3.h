#pragma once
// AMF 3: one script value, with everything it references, as bytes and back, for ByteArray's
// readObject and writeObject and for the stores that keep objects between runs. Strings, complex
// values and traits are shared through reference tables that live for one call.
//
// The bytes come from sockets, loads and stored files: every count is checked against the bytes
// left before anything is allocated, nesting is capped, and only classes the movie registered
// under a name are constructed (any other class name reads as a plain Object).

#include "uikit/orl/as3/vm/value.h"

#include <cstdint>

namespace Calyxa::Orl::AS3 {

class ByteArrayInstance;

// Values nest at most this deep, in either direction; deeper data raises Error 1023.
inline constexpr unsigned kAmf3MaxDepth = 256;

// Decodes one value at the array's position, which moves past the bytes consumed (also on
// failure). False with the error pending: EOFError for missing bytes, RangeError 1506 for a
// reference outside its table, or the error a constructor, readExternal or assignment raised.
bool Amf3Read(ByteArrayInstance& bytes, Value& out);

// Encodes the value at the array's position with its write step. False with the error pending:
// ArgumentError 1508 for a value kind with no encoding, RangeError 1506 for a length that does not
// fit 29 bits, or the error of a getter or writeExternal.
bool Amf3Write(ByteArrayInstance& bytes, const Value& value);

}  // namespace Calyxa::Orl::AS3
