#pragma once
// Styled text as the HTML text scripts read from a text field: one TEXTFORMAT element per
// paragraph with its paragraph format, a P or LI element with the alignment, and FONT, A, B, I,
// U and IMG elements for the runs, with the characters escaped. The output is UTF-8; attribute
// values are escaped like text, and a surrogate pair is written as one 4-byte sequence.

#include "uikit/kernel/kit_string.h"

namespace Calyxa {
class StringBuffer;
}

namespace Calyxa::Orl {

class StyledText;

String GetHtml(const StyledText& text);
// Appends to the buffer; returns it.
StringBuffer* WriteHtml(const StyledText& text, StringBuffer* buffer);

}  // namespace Calyxa::Orl
