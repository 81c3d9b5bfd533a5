#pragma once
// What the HTML reader asks of a style sheet: the style of an element or a class (a character
// format and a paragraph format), and the character format of links ("a", "a:link"). The text
// field answers from the script's style sheet; a StyleTable answers from itself.

#include <cstddef>
#include <cstdint>

namespace Calyxa::Orl {

struct Style;
class TextFormat;

class TextStyleSource {
 public:
  enum Kind : int32_t { Kind_Element = 0, Kind_Class = 1 };

  virtual ~TextStyleSource() = default;
  // UTF-8 names; length -1: up to the NUL. Null when the sheet has no such style.
  virtual const Style* GetStyle(int32_t kind, const char* name, ptrdiff_t length = -1) const = 0;
  virtual const TextFormat* GetTextStyle(int32_t kind, const char* name, ptrdiff_t length = -1) const = 0;
};

}  // namespace Calyxa::Orl
