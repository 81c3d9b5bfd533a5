#pragma once
// The alphanumeric test of the text engine's word selection, over 16-bit character codes.

#include <cstdint>

namespace Calyxa {

// Letters (Unicode categories Lu, Ll, Lt, Lm, Lo) and decimal digits (Nd) of the Basic
// Multilingual Plane, as Unicode 14.0.0 classifies them.
bool IsAlphaNumeric(uint16_t code);

}  // namespace Calyxa
