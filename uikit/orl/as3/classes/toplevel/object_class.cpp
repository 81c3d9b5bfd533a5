#include "uikit/orl/as3/classes/toplevel/object_class.h"

#include "uikit/kernel/as_string.h"
#include "uikit/orl/as3/classes/toplevel/native_binding.h"
#include "uikit/orl/as3/vm/builtin_strings.h"
#include "uikit/orl/as3/vm/traits.h"
#include "uikit/orl/as3/vm/vm.h"

#include <charconv>

namespace Calyxa::Orl::AS3 {

namespace {

// "[object " + the class name + "]"; a function's name is "Function-" and an identifier of it.
void ObjectToString(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  const Traits* traits = vm.GetInstanceTraitsOfValue(thisValue);
  ASString name = vm.GetBuiltin(0);
  if (traits && traits->GetTypeCode() == Traits::Type_Function && !traits->IsClassTraits()) {
    char id[32] = "Function-";
    const uintptr_t identity = thisValue.IsObject() ? reinterpret_cast<uintptr_t>(thisValue.GetObject())
                                                    : reinterpret_cast<uintptr_t>(thisValue.GetThunk()) ^ thisValue.GetIndex();
    const auto r = std::to_chars(id + 9, id + sizeof(id), identity, 16);
    for (char* p = id + 9; p < r.ptr; ++p) {
      if (*p >= 'a' && *p <= 'f') *p = char(*p - 'a' + 'A');
    }
    name = vm.MakeString(id, size_t(r.ptr - id));
  } else if (traits) {
    name = traits->GetName();
  }
  result.AssignString(vm.GetBuiltin(BuiltinStrings::Str_ObjectOpen).Concat(name).Concat(vm.GetBuiltin(BuiltinStrings::Str_BracketClose)));
}

void ObjectValueOf(const MethodThunkEntry&, VM&, const Value& thisValue, Value& result, unsigned, Value*) {
  result.Assign(thisValue);
}

const MethodThunkEntry kObjectPrototype[] = {
    {&ObjectToString, kUntypedArgs, "toString", nullptr, PackMethod(0, 0, 0), nullptr},
    {&ObjectToString, kUntypedArgs, "toLocaleString", nullptr, PackMethod(0, 0, 0), nullptr},
    {&ObjectValueOf, kUntypedArgs, "valueOf", nullptr, PackMethod(0, 0, 0), nullptr},
};

}  // namespace

bool ClassClassTraits::Coerce(const Value& value, Value& out) const {
  out.Assign(value);
  return true;
}

void ObjectClass::InitPrototype(Object* prototype) {
  for (const MethodThunkEntry& entry : kObjectPrototype) AddPrototypeFunction(*prototype, entry);
  Class::InitPrototype(prototype);
}

}  // namespace Calyxa::Orl::AS3
