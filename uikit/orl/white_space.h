#pragma once
// The white-space test of the text engine's word selection, over 16-bit character codes.

#include <cstdint>

namespace Calyxa {

// U+0009-000D, U+001C-001F, U+0020, U+0085, U+1680, U+180E, U+2000-200A, U+2028, U+2029,
// U+205F and U+3000. U+00A0 and U+202F, the no-break spaces, are not: they must not split a word.
bool IsWhiteSpace(uint16_t code);

}  // namespace Calyxa
