/*
 * Binds the script class ExtensionContext to the host's extension handler, which is reached
 * through MovieImpl. The static createExtensionContext builds an instance and stamps it with its
 * extension id and context type. It then marks the instance Registered, adds it to the movie
 * root's list, and only after that tells the host. The methods call and dispose, and the
 * destructor, read those two fields back as C strings through ContextText. Only registered
 * instances are taken off the list and reported to the host as disposed, and neither happens while
 * the VM is unloading. The tables at the end give the VM the names, argument rules and instance
 * size it builds the class from.
 */
#include "uikit/orl/as3/classes/desktop/extension_context.h"

#include "uikit/kernel/as_string.h"
#include "uikit/orl/as3/classes/orl/movie_access.h"
#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/classes/toplevel/library_traits.h"
#include "uikit/orl/as3/runtime/movie_root.h"
#include "uikit/orl/as3/vm/class.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/host_value.h"
#include "uikit/orl/movie/movie_impl.h"

#include <iterator>
#include <memory>
#include <string>

namespace Calyxa::Orl::AS3 {

namespace {

// Null, undefined and a failed conversion all give an empty std::string. This keeps a missing
// argument from reaching the host as the text of null.
std::string ContextText(VM& vm, const Value& v) {
  ASString s = vm.GetBuiltin(0);
  if (v.IsNullOrUndefined() || !v.ToString(s)) return std::string();
  return std::string(s.ToCStr(), s.GetSize());
}

void TellDisposed(ExtensionContextInstance& context) {
  VM& vm = context.GetVM();
  // Contexts made directly by a constructor, not through createExtensionContext, never set
  // Registered, so the host never hears of them.
  if (vm.IsUnloading() || !context.Registered) return;
  if (MovieImpl* movie = MovieImplOf(vm)) {
    // Each temporary std::string lives until this full expression ends, so both c_str pointers
    // stay valid for the whole host call.
    movie->ExtensionDispose(ContextText(vm, context.ExtensionId).c_str(), ContextText(vm, context.ContextType).c_str());
  }
}

}  // namespace

// Both fields start out holding strings, so ContextText always has a string to read, even on a
// context that was never registered.
ExtensionContextInstance::ExtensionContextInstance(InstanceTraits* traits) : EventDispatcherInstance(traits) {
  ExtensionId.AssignString(GetVM().GetBuiltin(0));
  ContextType.AssignString(GetVM().GetBuiltin(0));
}

// The context leaves the root's list before the host is told. The test shows a collected context's
// ids can then be used for a new context.
ExtensionContextInstance::~ExtensionContextInstance() {
  if (Registered && !GetVM().IsUnloading()) {
    if (MovieRoot* root = MovieRootOf(GetVM())) root->RemoveExtensionContext(this);
  }
  TellDisposed(*this);
}

namespace {

// This throws a type error when the receiver is not an ExtensionContextInstance and returns null.
// Callers must stop on null and not touch the result.
ExtensionContextInstance* ContextOfThis(VM& vm, const Value& v) {
  auto* c = v.IsObject() && v.GetObject() ? dynamic_cast<ExtensionContextInstance*>(v.GetObject()) : nullptr;
  if (!c) vm.ThrowTypeError(VM::Error(vm, 1034));
  return c;
}

// The receiver must be the class object itself, because that is what Construct is called on. Every
// early return leaves the result null.
void ContextCreateExtensionContext(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned argc, Value* argv) {
  auto* cls = thisValue.IsObject() ? dynamic_cast<Class*>(thisValue.GetObject()) : nullptr;
  result.SetNull();
  if (!cls) return;
  const std::string id = argc > 0 ? ContextText(vm, argv[0]) : std::string();
  const std::string type = argc > 1 ? ContextText(vm, argv[1]) : std::string();
  // The movie root's list holds the live contexts: one per extension id and context type.
  MovieRoot* root = MovieRootOf(vm);
  // Asking again for an id and type that already have a live context gives null, and the host is
  // not told (see the test's second create).
  if (root && root->FindExtensionContext(id.c_str(), type.c_str())) return;
  Value made;
  // This constructs with no arguments. The class's native instance traits make the object an
  // ExtensionContextInstance, which is why the cast below succeeds.
  cls->Construct(made, 0, nullptr);
  auto* context = made.IsObject() ? dynamic_cast<ExtensionContextInstance*>(made.GetObject()) : nullptr;
  if (!context) return;
  context->ExtensionId.AssignString(vm.MakeString(id.data(), id.size()));
  context->ContextType.AssignString(vm.MakeString(type.data(), type.size()));
  context->Registered = true;
  // Failing to list the context raises a memory error, and the host hears nothing. Without a movie
  // root the context is still made and reported to the host.
  if (root && !root->AddExtensionContext(context, id.c_str(), type.c_str())) {
    vm.RaiseMemoryError();
    return;
  }
  if (MovieImpl* movie = MovieImplOf(vm)) movie->ExtensionCreateContext(id.c_str(), type.c_str());
  result = made;
}

void ContextGetExtensionDirectory(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned argc, Value* argv) {
  MovieImpl* movie = MovieImplOf(vm);
  // Without an argument the host is asked with an empty id. The temporary from ContextText lasts
  // until ExtensionGetDirectory returns.
  const String directory = movie ? movie->ExtensionGetDirectory(argc ? ContextText(vm, argv[0]).c_str() : "") : String();
  result.AssignString(vm.MakeString(directory.ToCStr()));
}

void ContextCall(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned argc, Value* argv) {
  ExtensionContextInstance* context = ContextOfThis(vm, thisValue);
  if (!context) return;
  ASString function = vm.GetBuiltin(0);
  // With no arguments, function keeps its initial builtin. A failed conversion returns with a
  // pending error and the result unset.
  if (argc && !argv[0].ToString(function)) return;
  MovieImpl* movie = MovieImplOf(vm);
  MovieRoot* root = MovieRootOf(vm);
  if (!movie || !root) return;
  // argv[0] is the function name, so the handler gets argc - 1 values. For example, "sum" plus
  // eleven numbers gives argc 12, count 11, and records[0..10] filled from argv[1..11].
  const unsigned count = argc ? argc - 1 : 0;
  // At least one element is allocated, so records.get() points at real storage even when count is
  // 0.
  std::unique_ptr<HostValue[]> records(new HostValue[count ? count : 1]);
  for (unsigned i = 0; i < count; ++i) root->FromValue(argv[i + 1], records[i]);
  HostValue answer;
  // The result is written only when the host reports success. Otherwise it keeps what the caller
  // passed in, which was undefined in the tests when no handler was installed.
  if (movie->ExtensionCall(ContextText(vm, context->ExtensionId).c_str(), ContextText(vm, context->ContextType).c_str(),
                           function.ToCStr(), count, records.get(), &answer)) {
    root->ToValue(answer, result);
  }
}

void ContextActionScriptDataGet(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  // The host's data is an object of its own that no script value stands for here.
  if (ContextOfThis(vm, thisValue)) result.SetNull();
}

// This only checks the receiver's class; the value passed is not stored.
void ContextActionScriptDataSet(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value*) { ContextOfThis(vm, thisValue); }

// Calling this while the VM unloads does nothing. Otherwise the ids are freed for a new
// createExtensionContext right away.
void ContextDispose(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value*) {
  ExtensionContextInstance* context = ContextOfThis(vm, thisValue);
  if (!context || vm.IsUnloading()) return;
  if (MovieRoot* root = MovieRootOf(vm)) root->RemoveExtensionContext(context);
  TellDisposed(*context);
}

const ClassTypeRecord* const kContextString[1] = {&kStringType};
const ClassTypeRecord* const kContextObject[2] = {&kObjectType, &kObjectType};
// call, dispose and both class methods accept any number of arguments. Each body reads only what
// it uses.
constexpr uint32_t kContextAnyArgs = PackMethod(0, 0, MethodThunkEntry::kMaxArgsAny, true);

const MethodThunkEntry kExtensionContextMethods[] = {
    {&ContextCall, kUntypedArgs, "call", nullptr, kContextAnyArgs, nullptr},
    {&ContextActionScriptDataGet, kContextObject, "actionScriptData", nullptr, PackMethod(MethodThunkEntry::Code_Getter, 0, 0), nullptr},
    {&ContextActionScriptDataSet, kContextObject, "actionScriptData", nullptr, PackMethod(MethodThunkEntry::Code_Setter, 1, 1), nullptr},
    {&ContextDispose, kUntypedArgs, "dispose", nullptr, kContextAnyArgs, nullptr},
};
const MethodThunkEntry kExtensionContextClassMethods[] = {
    {&ContextCreateExtensionContext, kUntypedArgs, "createExtensionContext", nullptr, kContextAnyArgs, nullptr},
    {&ContextGetExtensionDirectory, kContextString, "getExtensionDirectory", nullptr, kContextAnyArgs, nullptr},
};

GcPtr<ClassTraits>& ExtensionContextFactory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<ObjectClassTraits, NativeInstanceTraits<ExtensionContextInstance>>(out, vm, kExtensionContextClassInfo, 0);
}

// The method counts come from std::size of the tables, so adding a table entry updates the record.
// Flag_Final stops scripts from subclassing the class.
const ClassTypeRecord kExtensionContextType = {ClassTypeRecord::Flag_Present | ClassTypeRecord::Flag_Final,
                                               uint16_t(sizeof(ExtensionContextInstance)),
                                               uint16_t(std::size(kExtensionContextClassMethods)),
                                               0,
                                               uint16_t(std::size(kExtensionContextMethods)),
                                               0,
                                               "ExtensionContext",
                                               "flash.external",
                                               &kEventDispatcherType,
                                               kNoInterfaces};

}  // namespace

const ClassInfoRecord kExtensionContextClassInfo = {&kExtensionContextType, &ExtensionContextFactory, kExtensionContextClassMethods,
                                                    nullptr, kExtensionContextMethods, nullptr};

}  // namespace Calyxa::Orl::AS3
