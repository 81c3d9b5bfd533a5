#include "uikit/orl/as3/classes/utils/utils_functions.h"

#include "uikit/kernel/as_string.h"
#include "uikit/orl/as3/classes/toplevel/namespace.h"
#include "uikit/orl/as3/vm/instance_traits.h"
#include "uikit/orl/as3/vm/multiname.h"
#include "uikit/orl/as3/vm/vm.h"

#include <string>

namespace Calyxa::Orl::AS3 {

namespace {

// "pkg::Name", or the bare name of a top-level class; a class object gives its class's name and
// null the text "null".
void GetQualifiedClassName(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned argc, Value* argv) {
  const Value& value = argc ? argv[0] : Value::GetUndefined();
  if (value.IsNullObject()) {
    result.AssignString(vm.MakeConstString("null"));
    return;
  }
  Traits* traits = vm.GetInstanceTraitsOfClassOrValue(value);
  if (!traits) {
    result.AssignString(vm.MakeConstString("null"));
    return;
  }
  const ASString name = traits->GetName();
  const Namespace* package = traits->IsClassTraits() ? nullptr : static_cast<InstanceTraits*>(traits)->GetPackageNamespace();
  if (!package || package->GetUri().IsEmpty()) {
    result.AssignString(name);
    return;
  }
  result.AssignString(package->GetUri().ConcatText("::", 2).Concat(name));
}

// The class a qualified name ("flash.display.Sprite", "pkg::Name") names in the running code's
// domain; ReferenceError 1065 when none does.
void GetDefinitionByName(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned argc, Value* argv) {
  ASString name = vm.GetBuiltin(0);
  if (argc > 0 && !argv[0].ToString(name)) return;
  // "pkg::Name" is the form getQualifiedClassName gives; the lookup reads "pkg.Name".
  std::string text(name.ToCStr(), name.GetSize());
  const size_t colons = text.rfind("::");
  if (colons != std::string::npos) text.replace(colons, 2, ".");
  vm.GetClassValue(vm.MakeString(text.c_str(), text.size()), vm.GetCurrentAppDomain(), result);
}

}  // namespace

const MethodThunkEntry kUtilsFunctions[] = {
    {&GetQualifiedClassName, kUntypedArgs, "getQualifiedClassName", nullptr, PackMethod(0, 1, 1), nullptr},
    {&GetDefinitionByName, kUntypedArgs, "getDefinitionByName", nullptr, PackMethod(0, 1, 1), nullptr},
};
const size_t kUtilsFunctionCount = std::size(kUtilsFunctions);

}  // namespace Calyxa::Orl::AS3
