#pragma once
// The property read of getproperty with its two cache entries kept in the word code. An entry is
// two words {traits, binding index + 1}; a traits word of 0 marks it empty. Entries are filled
// once and never replaced: a third kind of object keeps looking its property up.

#include <cstddef>
#include <cstdint>

namespace Calyxa::Orl::AS3 {

class Multiname;
class Object;
class Traits;
struct CallFrame;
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

// A plain object (of class Object itself) shows a fixed public name that Object's traits do not
// declare through its dynamic properties, then its prototypes. The read of such a property from
// the object's own table, replacing the object by the value; false (nothing read) when the object
// is no plain object, the name is not of that kind or the object lacks the property (the full read
// then looks further).
bool ReadPlainDynamicProperty(VM& vm, const Multiname& name, Value& object);

// The full read: replaces the object (or primitive) by the property's value, or leaves an error
// pending. A binding found in the object's own traits is written into the first empty entry when
// the name is fixed (nothing of it came from the stack); code keeps those traits alive, so that
// no other traits can take their address while the entry names them.
void GetPropertyCached(VM& vm, uint64_t* cache, WordCode* code, Value& object, const Multiname& name, bool fixedName);

// findpropstrict and findproperty keep one entry of six words after their name: {holder, owner
// traits, scope chain, chain size (with the global names' count when filled in its upper half),
// traits of scope-stack entry 0 or 0, traits of entry 1 or 0}. The
// holder word is an object outside the scope stack, or 2i + 1 when the holder is scope-stack entry i
// (this, under an activation or not). A hit pushes the holder without searching the scopes and the
// globals.
constexpr unsigned kHolderCacheWords = 6;
constexpr unsigned kHolderCacheScopes = 2;

// The cached holder when the entry was filled for this frame's owner, scope chain and scope stack;
// null otherwise. An entry filled before a global object gained a dynamic property answers null and
// is emptied: the search passed over global objects, and one of them may now show the name.
Object* FindCachedHolder(uint64_t* cache, const CallFrame& frame, const Value* scopes, size_t scopeCount);

// A global object gains a dynamic property: every holder entry filled before stops answering.
void NoteGlobalGainedName();

// Fills the entry after a search of a fixed name found holder, when the same search from the same
// place must find it again: the holder declares the name in its own traits; the scope stack holds
// at most two entries, each a plain object (not a with scope, not a global), whose traits alone
// decide what it shows; a holder outside the scope stack is found in the frame's scope chain, its
// owner's saved one (or none), with no with scope searched before it, or among the globals. The
// code keeps the holder, owner and scope traits alive.
// True when filled, with the index of the binding the holder's traits give the name in binding.
bool FillHolderCache(uint64_t* cache, WordCode* code, const CallFrame& frame, const Multiname& name, const Value* scopes,
                     size_t scopeCount, const Value& holder, uint64_t* binding = nullptr);

// getlex keeps the holder entry and, in the word after it, the binding index + 1 of the name on
// the holder (all ones once a first search could not fill the entry). A hit reads that binding.
constexpr uint64_t kGetLexUncached = ~uint64_t(0);

}  // namespace Calyxa::Orl::AS3
