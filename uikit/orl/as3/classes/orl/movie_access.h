#pragma once
// The movie behind a machine, as the kit's extension classes and the utility classes reach it:
// a movie's machine (MovieVM) knows its script root, which knows its movie instance. A machine
// made without a movie (tests of the VM alone) answers null, and the classes then answer their
// defaults.

namespace Calyxa::Orl {
class InputMethodState;
class MovieImpl;
}

namespace Calyxa::Orl::AS3 {

class MovieRoot;
class MovieVM;
class VM;

MovieVM* MovieVMOf(VM& vm);
MovieRoot* MovieRootOf(VM& vm);
MovieImpl* MovieImplOf(VM& vm);
// The movie's extensions switch (false for a machine without a movie).
bool ExtensionsEnabled(VM& vm);
// The host's input-method service of the movie (counted for the caller), or null: this program
// installs none.
InputMethodState* InputMethodServiceOf(VM& vm);

}  // namespace Calyxa::Orl::AS3
