#pragma once
// The first values of a new object's slot and constant traits, from the ABC trait list that
// declared them; and the placing of a method into a traits' method table by public name.

#include <cstdint>

namespace Calyxa::Orl::AS3 {

class Object;
class Traits;
class VMAbcFile;

// Writes every slot (kind 0) and constant (kind 6) trait of the list at traitList (its count
// first) into the object, constants included: the trait's value from the constant pool, or the
// default of its declared type when it has no value index. Traits the traits do not bind are
// skipped. False with the error pending at the first write that fails, or VerifyError 1107 for a
// list that runs past the file.
bool InitTraitSlots(Traits& traits, VMAbcFile& file, const uint8_t* traitList, Object& object);

}  // namespace Calyxa::Orl::AS3
