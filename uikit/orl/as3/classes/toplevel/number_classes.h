#pragma once
// Number, int and uint: the class objects of the three numeric kinds, holding their constants.

#include "uikit/orl/as3/classes/toplevel/class_info.h"
#include "uikit/orl/as3/vm/class.h"

#include <cstddef>

namespace Calyxa::Orl::AS3 {

class NumberClass : public Class {
 public:
  static constexpr unsigned kConstantsOffset = sizeof(Class);
  // NaN, NEGATIVE_INFINITY, POSITIVE_INFINITY, MIN_VALUE, MAX_VALUE.
  explicit NumberClass(ClassTraits* traits);
  void InitPrototype(Object* prototype) override;
};

// MIN_VALUE and MAX_VALUE of int and of uint.
class intClass : public Class {
 public:
  static constexpr unsigned kConstantsOffset = sizeof(Class);
  explicit intClass(ClassTraits* traits);
  void InitPrototype(Object* prototype) override;
};

class uintClass : public Class {
 public:
  static constexpr unsigned kConstantsOffset = sizeof(Class);
  explicit uintClass(ClassTraits* traits);
  void InitPrototype(Object* prototype) override;
};

extern const MemberSlotEntry kNumberClassMembers[5];
// toString, toLocaleString, valueOf, toExponential, toFixed and toPrecision of each class, in
// the AS3 namespace; the prototypes carry them under their public names.
inline constexpr size_t kNumberMethodCount = 6;
extern const MethodThunkEntry kNumberMethods[kNumberMethodCount];
extern const MethodThunkEntry kIntMethods[kNumberMethodCount];
extern const MethodThunkEntry kUIntMethods[kNumberMethodCount];
extern const MemberSlotEntry kIntClassMembers[2];
extern const MemberSlotEntry kUIntClassMembers[2];

}  // namespace Calyxa::Orl::AS3
