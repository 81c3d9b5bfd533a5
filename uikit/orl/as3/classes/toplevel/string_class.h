#pragma once
// String: the class of text values. Texts are UTF-8 and every member counts characters (decoded
// code points); the pattern methods live in string_pattern_methods.*. The instance methods sit
// in the AS3 namespace and, copied onto the prototype, answer public names too, where a script
// may replace them. Also the conversion that a declared String argument or slot goes through,
// String called or constructed, and the prototype's toString and valueOf.

#include "uikit/orl/as3/classes/toplevel/library_traits.h"

namespace Calyxa {
class ASString;
}  // namespace Calyxa

namespace Calyxa::Orl::AS3 {

class StringClassTraits : public ObjectClassTraits {
 public:
  StringClassTraits(VM& vm, const ClassInfoRecord& info) : ObjectClassTraits(vm, info) {}
  // undefined, null and the null String become the null String; any other value its text
  // (refused when that conversion raises).
  bool Coerce(const Value& value, Value& out) const override;
};

class StringClass : public Class {
 public:
  explicit StringClass(ClassTraits* traits) : Class(traits) {}
  // Called or constructed alike: a String value, never an object ("" without an argument).
  void Call(const Value& thisValue, Value& result, unsigned argc, Value* argv) override;
  void Construct(Value& result, unsigned argc, Value* argv) override;
  void InitPrototype(Object* prototype) override;
};

GcPtr<ClassTraits>& StringFactory(GcPtr<ClassTraits>& out, VM& vm);

// The receiver of a String method as text; false with the conversion's error pending.
bool TextOfThis(VM& vm, const Value& thisValue, ASString& text);

inline constexpr size_t kStringMethodCount = 20;
extern const MethodThunkEntry kStringMethods[kStringMethodCount];
inline constexpr size_t kStringClassMethodCount = 2;
extern const MethodThunkEntry kStringClassMethods[kStringClassMethodCount];

}  // namespace Calyxa::Orl::AS3
