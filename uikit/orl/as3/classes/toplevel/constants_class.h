#pragma once
// A class object whose class-side members are String constants (Event.ADDED, MouseEvent.CLICK,
// URLRequestMethod.POST): the texts of a table, kept after the Class fields in the table's order
// and bound as read-only constant members (slot kind 10).

#include "uikit/orl/as3/classes/toplevel/class_info.h"
#include "uikit/orl/as3/vm/class.h"

#include <cstddef>
#include <cstring>

namespace Calyxa::Orl::AS3 {

struct StringConstant {
  const char* name;
  const char* text;
};

template <const StringConstant* Table, size_t Count>
class ConstantsClass : public Class {
 public:
  static constexpr unsigned kOffset = (sizeof(Class) + 7) & ~7u;
  explicit ConstantsClass(ClassTraits* traits) : Class(traits) {
    for (size_t i = 0; i < Count; ++i) {
      std::memcpy(reinterpret_cast<char*>(this) + kOffset + i * sizeof(const char*), &Table[i].text, sizeof(const char*));
    }
  }
  // The member entries of the table's constants.
  struct Members {
    MemberSlotEntry entries[Count];
    constexpr Members() : entries() {
      for (size_t i = 0; i < Count; ++i) {
        entries[i] = MemberSlotEntry{Table[i].name, nullptr,
                                     PackMember(unsigned(kOffset + i * sizeof(const char*)), Storage_Const, true)};
      }
    }
  };
};

}  // namespace Calyxa::Orl::AS3
