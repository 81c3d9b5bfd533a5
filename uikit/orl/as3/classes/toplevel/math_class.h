#pragma once
// Math: the class of mathematical constants and functions. It is never instantiated and cannot be
// called; everything it offers is on the class object.

#include "uikit/orl/as3/classes/toplevel/class_info.h"
#include "uikit/orl/as3/vm/class.h"

namespace Calyxa::Orl::AS3 {

class MathClass : public Class {
 public:
  static constexpr unsigned kConstantsOffset = sizeof(Class);
  static constexpr unsigned kConstantCount = 8;
  explicit MathClass(ClassTraits* traits);
  // TypeError 1075: Math is not a function.
  void Call(const Value& thisValue, Value& result, unsigned argc, Value* argv) override;
  // TypeError 1076: Math is not a constructor.
  void Construct(Value& result, unsigned argc, Value* argv) override;
  double GetPi() const;
};

extern const ClassTypeRecord kMathType;
extern const ClassInfoRecord kMathClassInfo;

}  // namespace Calyxa::Orl::AS3
