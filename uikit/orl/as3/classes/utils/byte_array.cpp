#include "uikit/orl/as3/classes/utils/byte_array.h"

#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/vm/vm.h"

#include <cstring>
#include <iterator>

namespace Calyxa::Orl::AS3 {

bool ByteArrayInstance::SetLength(uint32_t length) {
  const size_t held = bytes_.GetSize();
  if (length > held) {
    if (!bytes_.Resize(length)) return false;
    std::memset(bytes_.GetData() + held, 0, length - held);
  }
  length_ = length;
  if (position_ > length) position_ = length;
  return true;
}

ByteArrayInstance* AsByteArray(const Value& v) {
  if (!v.IsObject() || !v.GetObject() || v.GetObject()->GetTraits()->IsClassTraits()) return nullptr;
  return dynamic_cast<ByteArrayInstance*>(v.GetObject());
}

namespace {

// The byte array a method runs on: TypeError 1034 for any other receiver.
ByteArrayInstance* ByteArrayOfThis(VM& vm, const Value& thisValue) {
  ByteArrayInstance* bytes = AsByteArray(thisValue);
  if (!bytes) vm.ThrowTypeError(VM::Error(vm, 1034));
  return bytes;
}

void LengthGet(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  if (ByteArrayInstance* bytes = ByteArrayOfThis(vm, thisValue)) result.SetUInt32(bytes->GetLength());
}

void LengthSet(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned argc, Value* argv) {
  ByteArrayInstance* bytes = ByteArrayOfThis(vm, thisValue);
  uint32_t length = 0;
  if (!bytes || !argc || !argv[0].ToUInt32(length)) return;
  if (!bytes->SetLength(length)) vm.ThrowMemoryError(VM::Error(vm, 1000));
}

void PositionGet(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  if (ByteArrayInstance* bytes = ByteArrayOfThis(vm, thisValue)) result.SetUInt32(bytes->GetPosition());
}

void PositionSet(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned argc, Value* argv) {
  ByteArrayInstance* bytes = ByteArrayOfThis(vm, thisValue);
  uint32_t position = 0;
  if (bytes && argc && argv[0].ToUInt32(position)) bytes->SetPosition(position);
}

const ClassTypeRecord* const kUIntAccessor[2] = {&kUIntType, &kUIntType};
constexpr uint32_t kGetter = PackMethod(MethodThunkEntry::Code_Getter, 0, 0);
constexpr uint32_t kSetter = PackMethod(MethodThunkEntry::Code_Setter, 1, 1);

const MethodThunkEntry kByteArrayMethods[] = {
    {&LengthGet, kUIntAccessor, "length", nullptr, kGetter, nullptr},
    {&LengthSet, kUIntAccessor, "length", nullptr, kSetter, nullptr},
    {&PositionGet, kUIntAccessor, "position", nullptr, kGetter, nullptr},
    {&PositionSet, kUIntAccessor, "position", nullptr, kSetter, nullptr},
};

GcPtr<ClassTraits>& ByteArrayFactory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<ObjectClassTraits, NativeInstanceTraits<ByteArrayInstance>>(out, vm, kByteArrayClassInfo,
                                                                                      Traits::Type_ByteArray);
}

}  // namespace

const ClassTypeRecord kByteArrayType = {ClassTypeRecord::Flag_Present, sizeof(ByteArrayInstance), 0, 0,
                                        uint16_t(std::size(kByteArrayMethods)), 0, "ByteArray", "flash.utils",
                                        &kObjectType, kNoInterfaces};
const ClassInfoRecord kByteArrayClassInfo = {&kByteArrayType, &ByteArrayFactory, nullptr, nullptr, kByteArrayMethods, nullptr};

}  // namespace Calyxa::Orl::AS3
