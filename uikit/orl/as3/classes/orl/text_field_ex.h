#pragma once
// calyxa.orl.TextFieldEx, the kit's class of static functions on text fields: vertical alignment
// and auto-size, shrink-to-fit text, the IME switch, HTML appends, image substitutions,
// selection colours, the no-translate, bidirectional and force-vector flags. Every member takes
// the text field first and throws ArgumentError 1507 for null, whether or not the extensions
// switch is on; the switched members then do nothing (getters answer 0) while it is off.

#include "uikit/orl/as3/classes/toplevel/class_info.h"

namespace Calyxa::Orl {
class TextField;
}

namespace Calyxa::Orl::AS3 {

class Value;
class VM;

// setImageSubstitutions: null or undefined removes every substitution; an Array adds each of its
// object elements with its index (other elements are skipped); another object is element 0; any
// other value is warned about (0x24000) and changes nothing.
void SetImageSubstitutions(TextField* field, VM& vm, const Value& value);

extern const ClassTypeRecord kTextFieldExType;
extern const ClassInfoRecord kTextFieldExClassInfo;

}  // namespace Calyxa::Orl::AS3
