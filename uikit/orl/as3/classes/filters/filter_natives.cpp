#include "uikit/orl/as3/classes/filters/filter_natives.h"

namespace Calyxa::Orl::AS3::FilterNatives {

bool StoreArgument(Render::Filter& filter, const Value& argument, ArgType type, const Field& field) {
  Value converted;
  switch (type) {
    case Arg_Number: {
      double number = 0;
      if (!argument.ToNumber(number)) return false;
      converted.SetNumber(number);
      break;
    }
    case Arg_UInt: {
      uint32_t number = 0;
      if (!argument.ToUInt32(number)) return false;
      converted.SetUInt32(number);
      break;
    }
    case Arg_Int: {
      int32_t number = 0;
      if (!argument.ToInt32(number)) return false;
      converted.SetSInt32(number);
      break;
    }
    case Arg_Boolean:
      converted.SetBool(argument.ToBoolean());
      break;
  }
  field.set(filter, converted);
  return true;
}

void CloneThrough(VM& vm, const Value& thisValue, Value& result, const Field* const* fields, size_t count) {
  Render::Filter* source = FilterOf(vm, thisValue);
  if (!source) return;
  Value made;
  static_cast<InstanceTraits*>(thisValue.GetObject()->GetTraits())->MakeInstance(made);
  BitmapFilterInstance* copy = AsBitmapFilter(made);
  if (!copy || !copy->GetFilter()) {
    vm.RaiseMemoryError();
    return;
  }
  for (size_t i = 0; i < count; ++i) {
    Value value;
    fields[i]->get(*source, value);
    fields[i]->set(*copy->GetFilter(), value);
  }
  result.Swap(made);
}

}  // namespace Calyxa::Orl::AS3::FilterNatives
