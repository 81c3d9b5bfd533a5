#include "uikit/orl/as3/classes/toplevel/native_binding.h"

#include "uikit/kernel/string_buffer.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/value.h"
#include "uikit/orl/as3/vm/vm.h"

#include <algorithm>
#include <limits>

namespace Calyxa::Orl::AS3 {

const char* const DefaultConstantPool::Strings[12] = {
    "", ",", "originalPreferred", "informational", "null", "pad", "rgb", "evenOdd", "normal", "eulerAngles", "Filedata", "default"};
const int32_t DefaultConstantPool::Ints[5] = {0, 2147483647, 16777215, 2000, -1};
const uint32_t DefaultConstantPool::UInts[8] = {0, 10, 1, 255, 7, 4294967295u, 16776960, 11};
const double DefaultConstantPool::Numbers[9] = {0,
                                                10,
                                                2147483647,
                                                1,
                                                std::numeric_limits<double>::quiet_NaN(),
                                                -std::numeric_limits<double>::infinity(),
                                                std::numeric_limits<double>::infinity(),
                                                1,
                                                3};

void GetDefaultArgument(VM& vm, const DefaultValueRef& ref, Value& out) {
  const unsigned i = ref.index;
  switch (ref.kind) {
    case DefaultValueRef::Kind_String:
      if (i < std::size(DefaultConstantPool::Strings)) {
        out.AssignString(vm.MakeConstString(DefaultConstantPool::Strings[i]));
        return;
      }
      break;
    case DefaultValueRef::Kind_Int:
      if (i < std::size(DefaultConstantPool::Ints)) {
        out.SetSInt32(DefaultConstantPool::Ints[i]);
        return;
      }
      break;
    case DefaultValueRef::Kind_UInt:
      if (i < std::size(DefaultConstantPool::UInts)) {
        out.SetUInt32(DefaultConstantPool::UInts[i]);
        return;
      }
      break;
    case DefaultValueRef::Kind_Number:
      if (i < std::size(DefaultConstantPool::Numbers)) {
        out.SetNumber(DefaultConstantPool::Numbers[i]);
        return;
      }
      break;
    case DefaultValueRef::Kind_False:
      out.SetBool(false);
      return;
    case DefaultValueRef::Kind_True:
      out.SetBool(true);
      return;
    case DefaultValueRef::Kind_Null:
      out.SetNull();
      return;
    default:
      break;
  }
  out.SetUndefined();
}

namespace {

// The value a missing parameter of a declared type starts with.
void ZeroValueOf(VM& vm, const ClassTypeRecord* type, Value& out) {
  if (!type) {
    out.SetUndefined();
    return;
  }
  ClassTraits* traits = vm.GetClassTraitsForType(*type);
  switch (traits ? traits->GetTypeCode() : Traits::Type_Any) {
    case Traits::Type_Boolean:
      out.SetBool(false);
      break;
    case Traits::Type_Int:
      out.SetSInt32(0);
      break;
    case Traits::Type_UInt:
      out.SetUInt32(0);
      break;
    case Traits::Type_Number:
      out.SetNumber(std::numeric_limits<double>::quiet_NaN());
      break;
    case Traits::Type_String:
      out.AssignString(vm.GetBuiltin(0));
      break;
    default:
      out.SetNull();
      break;
  }
}

}  // namespace

void CallNative(const MethodThunkEntry& entry, VM& vm, const Value& thisValue, Value& result, unsigned argc,
                Value* argv) {
  // The thunk writes the result: when it is this very value, this is read from a copy.
  Value thisCopy;
  const Value* self = &thisValue;
  if (&thisValue == &result) {
    thisCopy = thisValue;
    self = &thisCopy;
    result.SetUndefined();
  }
  const unsigned minArgs = entry.GetMinArgs();
  const unsigned maxArgs = entry.GetMaxArgs();
  const bool freeArgs = entry.HasFreeArgs();
  if (argc < minArgs || (!freeArgs && argc > maxArgs)) {
    vm.ThrowArgumentError(VM::Error(vm, 1063));
    return;
  }
  if (argc != 0 && !freeArgs) {
    const unsigned typed = std::min(argc, maxArgs == MethodThunkEntry::kMaxArgsAny ? minArgs : maxArgs);
    for (unsigned i = 0; i < typed; ++i) {
      const ClassTypeRecord* type = entry.argTypes ? entry.argTypes[i + 1] : nullptr;
      ClassTraits* traits = type ? vm.GetClassTraitsForType(*type) : nullptr;
      if (!traits) continue;
      Value coerced;
      if (!traits->Coerce(argv[i], coerced)) {
        vm.ThrowTypeError(VM::Error(vm, 1034));
        return;
      }
      // Values that hold traits are accepted as they are.
      const Value::Kind kind = argv[i].GetKind();
      if (kind != Value::Kind_InstanceTraits && kind != Value::Kind_ClassTraits) argv[i].Swap(coerced);
    }
  }
  if (freeArgs || argc == maxArgs) {
    entry.thunk(entry, vm, *self, result, argc, argv);
    return;
  }
  ValueArray args;
  if (!args.Resize(maxArgs)) {
    vm.ThrowMemoryError(VM::Error(vm, 1000));
    return;
  }
  const unsigned defaults = std::min(entry.GetDefaultCount(), maxArgs);
  const unsigned required = maxArgs - defaults;
  for (unsigned i = 0; i < argc; ++i) args[i] = argv[i];
  for (unsigned i = argc; i < required; ++i) ZeroValueOf(vm, entry.argTypes ? entry.argTypes[i + 1] : nullptr, args[i]);
  for (unsigned i = std::max(argc, required); i < maxArgs; ++i) {
    if (entry.defaults) GetDefaultArgument(vm, entry.defaults[i - required], args[i]);
  }
  entry.thunk(entry, vm, *self, result, maxArgs, args.GetData());
}

void NotImplementedThunk(const MethodThunkEntry& entry, VM& vm, const Value&, Value&, unsigned, Value*) {
  StringBuffer text(vm.GetHeap());
  text.AppendText("The method ");
  if (entry.ns) {
    text.AppendText(entry.ns);
    text.AppendText("::");
  }
  if (entry.name) {
    text.AppendText(entry.name);
    text.AppendText("()");
  }
  text.AppendText(" is not implemented\n");
  if (VMOutput* output = vm.GetOutput()) output->Output(VMOutput::Kind_Warning, text.ToCStr());
}

}  // namespace Calyxa::Orl::AS3
