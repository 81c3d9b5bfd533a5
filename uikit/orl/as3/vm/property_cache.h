#pragma once
// The property read of getproperty with its two cache entries kept in the word code. An entry is
// two words {traits, binding index + 1}; a traits word of 0 marks it empty. Entries are filled
// once and never replaced: a third kind of object keeps looking its property up.

#include <cstdint>

namespace Calyxa::Orl::AS3 {

class Multiname;
class Traits;
class Value;
class VM;
struct WordCode;

// The binding index + 1 that an entry holds for traits; 0 when neither entry names them.
uint64_t FindCachedBinding(const uint64_t* cache, const Traits* traits);

// Writes {traits, index + 1} into the first empty entry (nothing when both are filled). The code
// keeps the traits alive, so that no other traits can take their address while the entry names
// them.
void FillPropertyCache(uint64_t* cache, WordCode* code, Traits* traits, uint64_t index);

// Reads the property through the entry that names the object's traits, replacing the object by
// the value; false (nothing read) when neither entry does or the value is not an object.
bool ReadCachedProperty(VM& vm, const uint64_t* cache, Value& object);

// The full read: replaces the object (or primitive) by the property's value, or leaves an error
// pending. A binding found in the object's own traits is written into the first empty entry when
// the name is fixed (nothing of it came from the stack); code keeps those traits alive, so that
// no other traits can take their address while the entry names them.
void GetPropertyCached(VM& vm, uint64_t* cache, WordCode* code, Value& object, const Multiname& name, bool fixedName);

}  // namespace Calyxa::Orl::AS3
