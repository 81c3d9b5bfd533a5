#pragma once
// flash.ui: Keyboard (the key codes the movie layer delivers in keyCode, the names and private-use
// characters of function keys, the lock-key states of the movie's first keyboard) and KeyLocation.
// Both are final classes with class-side members only.

#include "uikit/orl/as3/classes/toplevel/class_info.h"

#include <cstddef>

namespace Calyxa::Orl::AS3 {

struct KeyCodeConstant {
  const char* name;
  unsigned code;
};
struct KeyTextConstant {
  const char* name;
  const char* text;
};

// The constant tables, for the tests that compare them with the public key-code list.
const KeyCodeConstant* GetKeyboardCodes(size_t* count);
const KeyTextConstant* GetKeyboardTexts(size_t* count);

extern const ClassTypeRecord kKeyboardType;
extern const ClassTypeRecord kKeyLocationType;
extern const ClassInfoRecord kKeyboardClassInfo;
extern const ClassInfoRecord kKeyLocationClassInfo;

extern const ClassInfoRecord* const kUIClassList[];
extern const size_t kUIClassCount;

}  // namespace Calyxa::Orl::AS3
