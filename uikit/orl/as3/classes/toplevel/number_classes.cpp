#include "uikit/orl/as3/classes/toplevel/number_classes.h"

#include <cstdint>
#include <cstring>

namespace Calyxa::Orl::AS3 {

namespace {

// Bit patterns, so that the quiet NaN carries its sign bit as the kernel's NaN does and
// MIN_VALUE is the smallest normal double.
constexpr uint64_t kNumberConstantBits[5] = {0xFFF8000000000000, 0xFFF0000000000000, 0x7FF0000000000000,
                                             0x0010000000000000, 0x7FEFFFFFFFFFFFFF};

template <typename T>
T* ConstantsOf(Class* object, unsigned offset) {
  return reinterpret_cast<T*>(reinterpret_cast<char*>(object) + offset);
}

}  // namespace

NumberClass::NumberClass(ClassTraits* traits) : Class(traits) {
  std::memcpy(ConstantsOf<double>(this, kConstantsOffset), kNumberConstantBits, sizeof(kNumberConstantBits));
}

intClass::intClass(ClassTraits* traits) : Class(traits) {
  ConstantsOf<int32_t>(this, kConstantsOffset)[0] = INT32_MIN;
  ConstantsOf<int32_t>(this, kConstantsOffset)[1] = INT32_MAX;
}

uintClass::uintClass(ClassTraits* traits) : Class(traits) {
  ConstantsOf<uint32_t>(this, kConstantsOffset)[0] = 0;
  ConstantsOf<uint32_t>(this, kConstantsOffset)[1] = UINT32_MAX;
}

const MemberSlotEntry kNumberClassMembers[5] = {
    {"NaN", nullptr, PackMember(NumberClass::kConstantsOffset, Storage_Number, true)},
    {"NEGATIVE_INFINITY", nullptr, PackMember(NumberClass::kConstantsOffset + 8, Storage_Number, true)},
    {"POSITIVE_INFINITY", nullptr, PackMember(NumberClass::kConstantsOffset + 16, Storage_Number, true)},
    {"MIN_VALUE", nullptr, PackMember(NumberClass::kConstantsOffset + 24, Storage_Number, true)},
    {"MAX_VALUE", nullptr, PackMember(NumberClass::kConstantsOffset + 32, Storage_Number, true)},
};
const MemberSlotEntry kIntClassMembers[2] = {
    {"MIN_VALUE", nullptr, PackMember(intClass::kConstantsOffset, Storage_Int, true)},
    {"MAX_VALUE", nullptr, PackMember(intClass::kConstantsOffset + 4, Storage_Int, true)},
};
const MemberSlotEntry kUIntClassMembers[2] = {
    {"MIN_VALUE", nullptr, PackMember(uintClass::kConstantsOffset, Storage_UInt, true)},
    {"MAX_VALUE", nullptr, PackMember(uintClass::kConstantsOffset + 4, Storage_UInt, true)},
};

}  // namespace Calyxa::Orl::AS3
