#pragma once
// calyxa.orl.TextFieldEx, the kit's class of static functions on text fields: so far its image
// substitutions. The script class joins the library with the flash.text TextField class, whose
// instances its functions take; until then the host hands the text field itself.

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

}  // namespace Calyxa::Orl::AS3
