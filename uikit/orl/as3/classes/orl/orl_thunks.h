#pragma once
// What the kit's extension classes share in their thunk tables: the packed words of getters,
// setters and methods, the argument type lists they use, the receiver checks for display
// objects, and a class object holding uint constants.

#include "uikit/orl/as3/classes/display/display_classes.h"
#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/classes/toplevel/class_info.h"
#include "uikit/orl/as3/vm/class.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Calyxa::Orl {
class DisplayObject;
class InteractiveObject;
}  // namespace Calyxa::Orl

namespace Calyxa::Orl::AS3 {

class Object;
class Value;

namespace OrlThunks {

inline constexpr uint32_t kGet = PackMethod(MethodThunkEntry::Code_Getter, 0, 0);
inline constexpr uint32_t kSet = PackMethod(MethodThunkEntry::Code_Setter, 1, 1);
constexpr uint32_t Call(unsigned minArgs, unsigned maxArgs) {
  return PackMethod(MethodThunkEntry::Code_Method, minArgs, maxArgs);
}

inline const ClassTypeRecord* const kBoolean[3] = {&kBooleanType, &kBooleanType, &kBooleanType};
inline const ClassTypeRecord* const kUInt[3] = {&kUIntType, &kUIntType, &kUIntType};
inline const ClassTypeRecord* const kNumber[2] = {&kNumberType, &kNumberType};
inline const ClassTypeRecord* const kString[3] = {&kStringType, &kStringType, &kStringType};
inline const ClassTypeRecord* const kObject[2] = {&kObjectType, &kObjectType};

// Bytes from which a class object keeps its constants.
inline constexpr unsigned kConstantsOffset = (sizeof(Class) + 7) & ~7u;

// A class object whose constants are the uints of a table, in its order.
template <const uint32_t* Values, size_t Count>
class UIntConstantsClass : public Class {
 public:
  explicit UIntConstantsClass(ClassTraits* traits) : Class(traits) {
    std::memcpy(reinterpret_cast<char*>(this) + kConstantsOffset, Values, Count * sizeof(uint32_t));
  }
};

}  // namespace OrlThunks

// The display object behind a script value, or null (null, undefined, not a display object).
DisplayObject* DisplayObjectOf(const Value& value);
// The same when it is interactive, else null.
InteractiveObject* InteractiveObjectOf(const Value& value);
// The script object of a display object, made first when it has none yet; null without one.
Object* ScriptObjectOf(DisplayObject* object);

}  // namespace Calyxa::Orl::AS3
