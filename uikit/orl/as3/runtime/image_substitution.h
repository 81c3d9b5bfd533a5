#pragma once
// The script side of a text field's image substitutions: one element of the array a script hands
// to setImageSubstitutions, read property by property ("subString", "image", "width", "height",
// "baseLineX", "baseLineY", "id"), its BitmapData turned into a render image, and the result given
// to the text field, which checks, sizes and registers it. Every failure is a report in the
// field's log (0x24000) with the element's index; nothing is thrown to the script.

#include <cstdint>

namespace Calyxa::Render {
class Image;
}

namespace Calyxa::Orl {
class TextField;
}

namespace Calyxa::Orl::AS3 {

class Value;
class VM;

// Elements that are not objects are ignored. True when the substitution was added.
bool ProceedImageSubstitution(TextField* field, VM& vm, int32_t index, const Value& element);

// The render image of a BitmapData for the field's movie (one reference for the caller), made
// through the loader's image creator; null for any other value, an empty BitmapData, or when
// there is no creator (then `noCreator` goes to the field's log).
Render::Image* RenderImageOfBitmapData(TextField* field, VM& vm, const Value& value, const char* noCreator);

}  // namespace Calyxa::Orl::AS3
