#include "uikit/orl/as3/classes/utils/utils_functions.h"

#include "uikit/kernel/as_string.h"
#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/classes/toplevel/namespace.h"
#include "uikit/orl/as3/runtime/interval_timer.h"
#include "uikit/orl/as3/runtime/movie_root.h"
#include "uikit/orl/as3/vm/instance_traits.h"
#include "uikit/orl/as3/vm/multiname.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/movie/movie_impl.h"

#include <string>

namespace Calyxa::Orl::AS3 {

namespace {

// "pkg::Name" of the traits, or the bare name of a top-level class.
void AssignQualifiedName(Traits& traits, Value& result) {
  const ASString name = traits.GetName();
  const Namespace* package = traits.IsClassTraits() ? nullptr : static_cast<InstanceTraits&>(traits).GetPackageNamespace();
  if (!package || package->GetUri().IsEmpty()) {
    result.AssignString(name);
    return;
  }
  result.AssignString(package->GetUri().ConcatText("::", 2).Concat(name));
}

// The qualified name of a value's class; a class object gives its class's name and null the
// text "null".
void GetQualifiedClassName(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned argc, Value* argv) {
  const Value& value = argc ? argv[0] : Value::GetUndefined();
  Traits* traits = value.IsNullObject() ? nullptr : vm.GetInstanceTraitsOfClassOrValue(value);
  if (!traits) {
    result.AssignString(vm.MakeConstString("null"));
    return;
  }
  AssignQualifiedName(*traits, result);
}

// The qualified name of the class's parent; null for a class without one (Object).
void GetQualifiedSuperclassName(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned argc, Value* argv) {
  const Value& value = argc ? argv[0] : Value::GetUndefined();
  Traits* traits = value.IsNullObject() ? nullptr : vm.GetInstanceTraitsOfClassOrValue(value);
  Traits* parent = traits ? traits->GetParent() : nullptr;
  if (!parent) {
    result.SetNull();
    return;
  }
  AssignQualifiedName(*parent, result);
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

MovieImpl* MovieOf(VM& vm) {
  auto* movieVM = dynamic_cast<MovieVM*>(&vm);
  MovieRoot* root = movieVM ? movieVM->GetMovieRoot() : nullptr;
  return root ? root->GetMovieImpl() : nullptr;
}

// setInterval and setTimeout: (callback, delay, ...arguments) → the id of the new timer.
template <bool SingleShot>
void SetTimer(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned argc, Value* argv) {
  if (argc < 2) {
    vm.ThrowArgumentError(VM::Error(vm, 1063));
    return;
  }
  uint32_t delay = 0;
  if (!argv[1].ToUInt32(delay)) return;
  MovieImpl* movie = MovieOf(vm);
  if (!movie) return;
  auto* timer = new IntervalTimer(vm, argv[0], delay, SingleShot, argv + 2, argc - 2);
  if (!timer) return;
  const uint32_t id = movie->AddTimer(timer);
  timer->Start(movie);
  timer->Release();
  result.SetUInt32(id);
}

// clearInterval and clearTimeout stop whichever timer has the id.
void ClearTimer(const MethodThunkEntry&, VM& vm, const Value&, Value&, unsigned argc, Value* argv) {
  uint32_t id = 0;
  if (argc == 0 || !argv[0].ToUInt32(id)) return;
  if (MovieImpl* movie = MovieOf(vm)) movie->ClearTimer(id);
}

// Milliseconds since the movie started.
void GetTimer(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned, Value*) {
  MovieImpl* movie = MovieOf(vm);
  result.SetSInt32(movie ? int32_t(movie->GetTimer()) : 0);
}

const ClassTypeRecord* const kUIntArg[2] = {nullptr, &kUIntType};

}  // namespace

const MethodThunkEntry kUtilsFunctions[] = {
    {&GetQualifiedClassName, kUntypedArgs, "getQualifiedClassName", nullptr, PackMethod(0, 1, 1), nullptr},
    {&GetDefinitionByName, kUntypedArgs, "getDefinitionByName", nullptr, PackMethod(0, 1, 1), nullptr},
    {&GetQualifiedSuperclassName, kUntypedArgs, "getQualifiedSuperclassName", nullptr, PackMethod(0, 1, 1), nullptr},
    {&SetTimer<false>, kUntypedArgs, "setInterval", nullptr, PackMethod(0, 0, MethodThunkEntry::kMaxArgsAny, true), nullptr},
    {&SetTimer<true>, kUntypedArgs, "setTimeout", nullptr, PackMethod(0, 0, MethodThunkEntry::kMaxArgsAny, true), nullptr},
    {&ClearTimer, kUIntArg, "clearInterval", nullptr, PackMethod(0, 1, 1), nullptr},
    {&ClearTimer, kUIntArg, "clearTimeout", nullptr, PackMethod(0, 1, 1), nullptr},
    {&GetTimer, kUntypedArgs, "getTimer", nullptr, PackMethod(0, 0, 0), nullptr},
};
const size_t kUtilsFunctionCount = std::size(kUtilsFunctions);

}  // namespace Calyxa::Orl::AS3
