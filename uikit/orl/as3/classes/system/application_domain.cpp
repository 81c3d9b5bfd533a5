/*
 * Implements the flash.system ApplicationDomain and LoaderContext classes on top of the machine's
 * VMAppDomain objects. An ApplicationDomainInstance is a script handle holding a GC pointer to one
 * VMAppDomain. A script constructor creates a new domain, while Wrap makes a fresh handle around a
 * domain that already exists. currentDomain, parentDomain, getDefinition and hasDefinition are
 * thunks that resolve their handle through AsApplicationDomain and answer null or false rather
 * than failing. A LoaderContextInstance holds two flags and two object fields behind getter and
 * setter thunks. Its constructor re-wraps any given domain in a new handle. Type records and
 * class-info records at the end bind the thunk tables and factories to each class.
 */
#include "uikit/orl/as3/classes/system/application_domain.h"

#include "uikit/orl/as3/classes/orl/orl_thunks.h"
#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/runtime/vm_app_domain.h"
#include "uikit/orl/as3/vm/class.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/vm.h"

#include <iterator>
#include <string>

namespace Calyxa::Orl::AS3 {

// Starting from the current domain means a handle made by MakeInstance already holds a domain
// before Wrap or the script constructor replaces it.
ApplicationDomainInstance::ApplicationDomainInstance(InstanceTraits* traits)
    : ObjectInstance(traits), domain_(GetVM().GetCurrentAppDomain()) {}

VMAppDomain* ApplicationDomainInstance::GetDomain() const { return domain_.Get(); }

// Takes a domain that already lives elsewhere, such as the front domain or a parent, unlike
// AS3Constructor, which adopts a newly made one.
void ApplicationDomainInstance::SetDomain(VMAppDomain* domain) { domain_ = GcPtr<VMAppDomain>(domain); }

// Visiting domain_ keeps the domain reachable for the collector for as long as the handle lives.
void ApplicationDomainInstance::VisitChildren(GcCollector* collector, GcVisitFn visit) {
  ObjectInstance::VisitChildren(collector, visit);
  domain_.Visit(collector, visit);
}

// A first argument that is not a domain handle is treated like a missing one, and the new domain
// is then parented to the system domain.
void ApplicationDomainInstance::AS3Constructor(unsigned argc, const Value* argv) {
  VM& vm = GetVM();
  // Without a parent the domain hangs below the system domain: a movie loaded into it defines its
  // own classes even where the loading movie has classes of the same names.
  ApplicationDomainInstance* parent = argc > 0 ? AsApplicationDomain(argv[0]) : nullptr;
  VMAppDomain* made = NewOnVMHeap<VMAppDomain>(vm, StatMV_VM_AS3VM_Mem, vm,
                                               parent ? parent->GetDomain() : vm.GetSystemDomain());
  // On allocation failure, MemoryError 1000 is raised and the handle keeps the domain it started
  // with.
  if (!made) {
    vm.ThrowMemoryError(VM::Error(vm, 1000));
    return;
  }
  domain_ = GcPtr<VMAppDomain>::AdoptFrom(made);
}

// out is set to null first, so every early return answers null. A new handle is made on each call,
// so two calls for the same domain give two distinct objects.
void ApplicationDomainInstance::Wrap(VM& vm, VMAppDomain* domain, Value& out) {
  out.SetNull();
  ClassTraits* traits = domain ? vm.GetClassTraitsForType(kApplicationDomainType) : nullptr;
  InstanceTraits* instances = traits ? traits->GetInstanceTraits() : nullptr;
  if (!instances) return;
  Value made;
  instances->MakeInstance(made);
  if (ApplicationDomainInstance* handle = AsApplicationDomain(made)) {
    handle->SetDomain(domain);
    out = made;
  }
}

// Class objects are rejected before the cast, so the ApplicationDomain class itself never counts
// as a domain handle.
ApplicationDomainInstance* AsApplicationDomain(const Value& value) {
  Object* object = value.IsObject() ? value.GetObject() : nullptr;
  if (!object || object->GetTraits()->IsClassTraits()) return nullptr;
  return dynamic_cast<ApplicationDomainInstance*>(object);
}

void LoaderContextInstance::VisitChildren(GcCollector* collector, GcVisitFn visit) {
  ObjectInstance::VisitChildren(collector, visit);
  ApplicationDomain.Visit(collector, visit);
  SecurityDomain.Visit(collector, visit);
}

// Null or undefined arguments keep the field defaults. A second argument that is not a domain
// handle is ignored, and one that is gets stored as a new handle around the same VMAppDomain.
// Arguments beyond the second are not read.
void LoaderContextInstance::AS3Constructor(unsigned argc, const Value* argv) {
  if (argc > 0 && !argv[0].IsNullOrUndefined()) CheckPolicyFile = argv[0].ToBoolean();
  if (argc > 1 && !argv[1].IsNullOrUndefined()) {
    if (ApplicationDomainInstance* given = AsApplicationDomain(argv[1])) {
      Value handle;
      ApplicationDomainInstance::Wrap(GetVM(), given->GetDomain(), handle);
      ApplicationDomain.SetPtr(handle.IsObject() ? handle.GetObject() : nullptr);
    }
  }
}

// Same checks as AsApplicationDomain, for LoaderContext instances.
LoaderContextInstance* AsLoaderContext(const Value& value) {
  Object* object = value.IsObject() ? value.GetObject() : nullptr;
  if (!object || object->GetTraits()->IsClassTraits()) return nullptr;
  return dynamic_cast<LoaderContextInstance*>(object);
}

namespace DomainNatives {

using namespace OrlThunks;

// Raises TypeError 1034 when this is not a domain handle; callers stop on the null return.
ApplicationDomainInstance* DomainOfThis(VM& vm, const Value& thisValue) {
  ApplicationDomainInstance* domain = AsApplicationDomain(thisValue);
  if (!domain) vm.ThrowTypeError(VM::Error(vm, 1034));
  return domain;
}

// The domain of the machine's main code.
void CurrentDomain(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned, Value*) {
  // Answers null when the machine has no front domain, since Wrap returns null for a null domain.
  ApplicationDomainInstance::Wrap(vm, vm.GetFrontDomain(), result);
}

// A handle without a domain, or a domain without a parent, answers null.
void ParentDomain(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  if (ApplicationDomainInstance* self = DomainOfThis(vm, thisValue)) {
    ApplicationDomainInstance::Wrap(vm, self->GetDomain() ? self->GetDomain()->GetParent() : nullptr, result);
  }
}

// The class a qualified name names in the domain or its parents ("pkg.Name", "pkg:Name" or
// "pkg::Name"), or null; never an error.
Class* FindDefinition(VM& vm, const Value& thisValue, const Value& nameValue) {
  ApplicationDomainInstance* self = DomainOfThis(vm, thisValue);
  ASString name = vm.GetBuiltin(0);
  // A this that is not a domain handle returns here with the TypeError of DomainOfThis still
  // pending. Only the lookup error below is cleared.
  if (!self || !self->GetDomain() || nameValue.IsNullOrUndefined() || !nameValue.ToString(name)) return nullptr;
  std::string text(name.ToCStr(), name.GetSize());
  // Only the last separator is replaced: "pkg::Name" becomes "pkg.Name", "a.b:C" becomes "a.b.C",
  // and "a::b::C" becomes "a::b.C".
  const size_t colons = text.rfind("::");
  if (colons != std::string::npos) {
    text.replace(colons, 2, ".");
  } else if (const size_t colon = text.rfind(':'); colon != std::string::npos) {
    text[colon] = '.';
  }
  Class* found = vm.GetClassTraits(vm.MakeString(text.c_str(), text.size()), self->GetDomain());
  // A missing class is an answer here, not an error.
  if (vm.IsExceptionPending()) vm.ClearException();
  return found;
}

// Answers the class object when found, otherwise null.
void GetDefinition(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value* argv) {
  Class* found = FindDefinition(vm, thisValue, argv[0]);
  if (found) {
    result.AssignObject(found);
  } else {
    result.SetNull();
  }
}

void HasDefinition(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value* argv) {
  result.SetBool(FindDefinition(vm, thisValue, argv[0]) != nullptr);
}

// Each list gives the result type first, then the argument types: getDefinition answers an Object
// and takes a String.
const ClassTypeRecord* const kDomainResult[1] = {&kApplicationDomainType};
const ClassTypeRecord* const kDefinitionArgs[2] = {&kObjectType, &kStringType};
const ClassTypeRecord* const kHasArgs[2] = {&kBooleanType, &kStringType};
// currentDomain is a class-side getter, while the definition lookups and parentDomain belong to
// instances.
const MethodThunkEntry kClassMethods[] = {
    {&CurrentDomain, kDomainResult, "currentDomain", nullptr, kGet, nullptr},
};
const MethodThunkEntry kMethods[] = {
    {&GetDefinition, kDefinitionArgs, "getDefinition", nullptr, Call(1, 1), nullptr},
    {&HasDefinition, kHasArgs, "hasDefinition", nullptr, Call(1, 1), nullptr},
    {&ParentDomain, kDomainResult, "parentDomain", nullptr, kGet, nullptr},
};

GcPtr<ClassTraits>& DomainFactory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<ObjectClassTraits, NativeInstanceTraits<ApplicationDomainInstance>>(out, vm,
                                                                                              kApplicationDomainClassInfo, 0);
}

// ---- LoaderContext's variables ----

LoaderContextInstance* ContextOfThis(VM& vm, const Value& thisValue) {
  LoaderContextInstance* context = AsLoaderContext(thisValue);
  if (!context) vm.ThrowTypeError(VM::Error(vm, 1034));
  return context;
}

// Templated on a member pointer, so one getter and setter pair serves both bool fields. The setter
// ignores a call with no arguments.
template <bool LoaderContextInstance::*Field>
void FlagGet(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  if (LoaderContextInstance* c = ContextOfThis(vm, thisValue)) result.SetBool(c->*Field);
}
template <bool LoaderContextInstance::*Field>
void FlagSet(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned argc, Value* argv) {
  if (LoaderContextInstance* c = ContextOfThis(vm, thisValue); c && argc) c->*Field = argv[0].ToBoolean();
}
template <GcPtr<Object> LoaderContextInstance::*Field>
void ObjectGet(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  if (LoaderContextInstance* c = ContextOfThis(vm, thisValue)) {
    if (Object* o = (c->*Field).Get()) {
      result.AssignObject(o);
    } else {
      result.SetNull();
    }
  }
}
// Any object is stored as given, and a value that is not an object stores null.
template <GcPtr<Object> LoaderContextInstance::*Field>
void ObjectSet(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned argc, Value* argv) {
  if (LoaderContextInstance* c = ContextOfThis(vm, thisValue); c && argc) {
    (c->*Field).SetPtr(argv[0].IsObject() ? argv[0].GetObject() : nullptr);
  }
}

const ClassTypeRecord* const kDomainAccessor[2] = {&kApplicationDomainType, &kApplicationDomainType};
// Each property has a getter and a setter entry under the same name, told apart by kGet and kSet.
const MethodThunkEntry kContextMethods[] = {
    {&FlagGet<&LoaderContextInstance::AllowLoadBytesCodeExecution>, kBoolean, "allowLoadBytesCodeExecution", nullptr, kGet,
     nullptr},
    {&FlagSet<&LoaderContextInstance::AllowLoadBytesCodeExecution>, kBoolean, "allowLoadBytesCodeExecution", nullptr, kSet,
     nullptr},
    {&ObjectGet<&LoaderContextInstance::ApplicationDomain>, kDomainAccessor, "applicationDomain", nullptr, kGet, nullptr},
    {&ObjectSet<&LoaderContextInstance::ApplicationDomain>, kDomainAccessor, "applicationDomain", nullptr, kSet, nullptr},
    {&FlagGet<&LoaderContextInstance::CheckPolicyFile>, kBoolean, "checkPolicyFile", nullptr, kGet, nullptr},
    {&FlagSet<&LoaderContextInstance::CheckPolicyFile>, kBoolean, "checkPolicyFile", nullptr, kSet, nullptr},
    {&ObjectGet<&LoaderContextInstance::SecurityDomain>, kObject, "securityDomain", nullptr, kGet, nullptr},
    {&ObjectSet<&LoaderContextInstance::SecurityDomain>, kObject, "securityDomain", nullptr, kSet, nullptr},
};

GcPtr<ClassTraits>& ContextFactory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<ObjectClassTraits, NativeInstanceTraits<LoaderContextInstance>>(out, vm, kLoaderContextClassInfo,
                                                                                          0);
}

}  // namespace DomainNatives

// Marked final, and its instance size is taken from ApplicationDomainInstance.
const ClassTypeRecord kApplicationDomainType = {ClassTypeRecord::Flag_Present | ClassTypeRecord::Flag_Final,
                                                uint16_t(sizeof(ApplicationDomainInstance)),
                                                uint16_t(std::size(DomainNatives::kClassMethods)),
                                                0,
                                                uint16_t(std::size(DomainNatives::kMethods)),
                                                0,
                                                "ApplicationDomain",
                                                "flash.system",
                                                &kObjectType,
                                                kNoInterfaces};
const ClassInfoRecord kApplicationDomainClassInfo = {&kApplicationDomainType, &DomainNatives::DomainFactory,
                                                     DomainNatives::kClassMethods,   nullptr,
                                                     DomainNatives::kMethods,        nullptr};

// Only instance members are given. No class-side methods or constants are registered.
const ClassTypeRecord kLoaderContextType = {ClassTypeRecord::Flag_Present,
                                            uint16_t(sizeof(LoaderContextInstance)),
                                            0,
                                            0,
                                            uint16_t(std::size(DomainNatives::kContextMethods)),
                                            0,
                                            "LoaderContext",
                                            "flash.system",
                                            &kObjectType,
                                            kNoInterfaces};
const ClassInfoRecord kLoaderContextClassInfo = {&kLoaderContextType, &DomainNatives::ContextFactory, nullptr, nullptr,
                                                 DomainNatives::kContextMethods, nullptr};

}  // namespace Calyxa::Orl::AS3
