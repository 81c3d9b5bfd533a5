#pragma once
// What a host does to one script object that it holds through a host value: visit its members or
// an Array's elements, write bytes into a ByteArray, set a display object's text, append the text
// of a value to a string of its own, and attach its user data. Each works in the movie root's VM;
// a script exception raised on the way is printed and dropped before the host gets its answer.

#include "uikit/orl/host_value.h"

#include <cstddef>
#include <cstdint>

namespace Calyxa {
class StringBuffer;
}

namespace Calyxa::Orl::AS3 {

class MovieRoot;
class Object;

// The object's dynamic properties in their order; then, when the visitor wants them, its public
// declared data slots, constants and getter-only accessors (inherited ones first; methods, setters
// and getter-setter pairs never); then, for a display-object container, each child's script
// object under the child's instance name, in display-list order. The visitor may change the
// object meanwhile: properties it adds are visited when they come after the one being visited.
void VisitMembers(MovieRoot& root, Object* object, HostMemberVisitor& visitor);

// The Array's elements from `first`, `count` of them (to the end when negative), cut to the
// length: nothing when `first` is not below the length. Holes visit as undefined. An array the
// visitor shortens ends the walk at its new length.
void VisitElements(MovieRoot& root, Object* array, HostElementVisitor& visitor, uint32_t first, int64_t count);

// Writes the bytes at the start of a flash.utils.ByteArray (or of an object of a subclass),
// growing it as needed, and leaves its position at 0. False, with nothing written, for any other
// object or when memory is short.
bool WriteToByteArray(MovieRoot& root, Object* object, const uint8_t* bytes, uint32_t length);

// A text field's text (as HTML, with its HTML flag set, when `html`; else plain, the flag
// cleared); another display object's member "htmlText" or "text". False for an object that is no
// display object (a class object included) or when the member could not be set.
bool SetDisplayText(MovieRoot& root, Object* target, const char* text, bool html);
bool SetDisplayTextW(MovieRoot& root, Object* target, const char16_t* text, bool html);

// Appends the value's text (its toString) to the host's string; false when it has none (its
// toString raised, printed and dropped) or memory ran out.
bool AppendObjectText(MovieRoot& root, StringBuffer& out, const HostValue& value);

// Attaches the host's user data to the object (replacing and telling a previous one), with the
// movie as its owner and the display-object flag; a null user data detaches. False when memory is
// short.
bool SetUserData(MovieRoot& root, Object* target, ObjectUserDataHandler* userData, bool isDisplayObject);

}  // namespace Calyxa::Orl::AS3
