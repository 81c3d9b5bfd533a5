#pragma once
// The text form of flash.net.URLVariables: decoding "name=value&..." with its percent escapes,
// and the two escape sets its toString writes names and values with. Independent of the machine,
// so that the fuzz target and the class share one reader.

#include <cstddef>
#include <functional>
#include <string>

namespace Calyxa::Orl::AS3 {

// Calls store(name, value) for each variable of the text, in order; decoding stops when store
// returns false. Escapes: "%" and two hexadecimal digits (one at the very end) give that byte, a
// zero byte gives nothing, a bad digit drops the escape with the character read; decoded bytes
// are data ("%26" is a "&" of the value). A carriage return becomes a line feed, "+" stays. A
// variable is stored at each "&" (even with an empty name) and at the end when its name is not
// empty or an "=" was seen. Decoded bytes that are not UTF-8 stand for the characters of their
// values (U+0080 to U+00FF), which is how toString escapes those characters.
void DecodeUrlVariables(const char* text, size_t size, const std::function<bool(const std::string&, const std::string&)>& store);

enum class UrlEscapeSet { Name, Value };
// Escapes a UTF-8 text for toString: ASCII characters of the set as they are; other characters
// below U+0100 as "%" and two upper-case hexadecimal digits; the rest as their UTF-8 bytes so
// escaped. Names keep A-Z a-z 0-9 ! ' ( ) * - . _ ~; values only A-Z a-z 0-9 @ _.
void AppendUrlEscaped(std::string& out, const char* text, size_t size, UrlEscapeSet set);

}  // namespace Calyxa::Orl::AS3
