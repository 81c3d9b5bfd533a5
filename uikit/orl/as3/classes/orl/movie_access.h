#pragma once
// The movie behind a machine, as the kit's extension classes and the utility classes reach it:
// a movie's machine (MovieVM) knows its script root, which knows its movie instance. A machine
// made without a movie (tests of the VM alone) answers null, and the classes then answer their
// defaults.

namespace Calyxa::Orl {
class InputMethodState;
class MovieImpl;
class Resource;
}

namespace Calyxa::Orl::AS3 {

class MovieRoot;
class MovieVM;
class Traits;
class VM;

MovieVM* MovieVMOf(VM& vm);
MovieRoot* MovieRootOf(VM& vm);
MovieImpl* MovieImplOf(VM& vm);
// The movie's extensions switch (false for a machine without a movie).
bool ExtensionsEnabled(VM& vm);
// The host's input-method service of the movie (counted for the caller), or null: this program
// installs none.
InputMethodState* InputMethodServiceOf(VM& vm);
// The resource a script class is linked to: exported under the class's qualified name by the
// movie whose script defined the class (else the main movie) or the movies importing from it, or
// bound to it by that movie's symbol table. With a reference; null for a class no movie script
// defined, or when none is.
Resource* FindClassResource(VM& vm, const Traits* traits);

}  // namespace Calyxa::Orl::AS3
