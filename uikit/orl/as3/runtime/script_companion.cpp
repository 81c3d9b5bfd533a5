// The companion's instance: the class it is made of, its creation and construction, and the
// two slots that hold it.

#include "uikit/orl/as3/runtime/script_companion.h"

#include "uikit/kernel/as_string.h"
#include "uikit/orl/as3/runtime/class_services.h"
#include "uikit/orl/as3/runtime/movie_root.h"
#include "uikit/orl/as3/runtime/vm_app_domain.h"
#include "uikit/orl/as3/vm/class.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/instance_traits.h"
#include "uikit/orl/as3/vm/interpreter.h"
#include "uikit/orl/as3/vm/multiname.h"
#include "uikit/orl/as3/vm/object.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/display/display_object.h"
#include "uikit/orl/movie_data_def.h"
#include "uikit/orl/movie_def_impl.h"

namespace Calyxa::Orl::AS3 {

ScriptCompanion::ScriptCompanion(DisplayObject* owner, const char* defaultClass) : owner_(owner), defaultClass_(defaultClass) {
  MovieRoot* root = GetMovieRoot();
  if (root && !root->GetVM()) root->CreateVM();
  // The next frame phase arms the new companion for EnterFrame.
  if (root) root->MarkFramePhaseWork();
}

ScriptCompanion::~ScriptCompanion() {
  if (domain_) domain_->Release();
  // The instance may outlive the display object: it forgets it. (An instance that counted the
  // object forgot this companion before the object could go.)
  if (Object* instance = GetAS3Object()) {
    if (GetClassServices().GetDisplayObject(instance) == owner_) GetClassServices().SetDisplayObject(instance, nullptr, false);
  }
}

ScriptCompanion* ScriptCompanion::Of(const DisplayObject* object) {
  ScriptPart* part = object ? object->GetScriptPart() : nullptr;
  // A movie may carry parts of another kind (a host's own, a test's).
  return part ? dynamic_cast<ScriptCompanion*>(part) : nullptr;
}

MovieRoot* ScriptCompanion::GetMovieRoot() const { return owner_ ? owner_->GetMovieRoot() : nullptr; }

Object* ScriptCompanion::GetAS3Object() const { return rawInstance_ ? rawInstance_ : instance_.Get(); }

GcPtr<Object> ScriptCompanion::HoldAS3Object() const {
  GcPtr<Object> held;
  held.SetPtr(GetAS3Object());
  return held;
}

Object* ScriptCompanion::GetLoaderInfo() const {
  Object* instance = GetAS3Object();
  return instance ? GetClassServices().GetLoaderInfo(instance) : nullptr;
}

VMAppDomain* ScriptCompanion::GetAppDomain() const {
  if (domain_ && domain_->object) return static_cast<VMAppDomain*>(domain_->object);
  MovieRoot* root = GetMovieRoot();
  return root && root->GetVM() ? root->GetVM()->GetFrontDomain() : nullptr;
}

void ScriptCompanion::SetAppDomain(VMAppDomain* domain) {
  if (!domain) return;
  MovieRoot* root = GetMovieRoot();
  if (domain_) domain_->Release();
  domain_ = root && root->GetVM() && domain == root->GetVM()->GetFrontDomain() ? nullptr : domain->GetWeakProxy();
}

void ScriptCompanion::SetClassName(const char* name) {
  if (className_.IsEmpty() && name && *name) className_ = name;
}

String ScriptCompanion::GetClassName() const {
  if (!className_.IsEmpty()) return className_;
  MovieDefImpl* def = owner_ ? owner_->GetResourceMovieDef() : nullptr;
  String linked;
  if (def && def->GetDataDef() && def->GetDataDef()->GetLinkedClassName(uint32_t(owner_->GetId()), &linked)) return linked;
  return String(GetDefaultClassName());
}

bool ScriptCompanion::ReportException() const {
  MovieRoot* root = GetMovieRoot();
  VM* vm = root ? root->GetVM() : nullptr;
  if (!vm || !vm->IsExceptionPending()) return false;
  vm->OutputAndIgnoreException();
  return true;
}

void ScriptCompanion::FlagFailure(DisplayObject* object) const {
  if (object) object->SetFlags2(DisplayObject::Flag2_ListenerFailed, true);
}

bool ScriptCompanion::CreateASInstance() {
  MovieRoot* root = GetMovieRoot();
  VM* vm = root ? root->GetVM() : nullptr;
  if (GetAS3Object() || !vm) return false;
  const String name = GetClassName();
  Class* found = vm->GetClassTraits(vm->MakeString(name.ToCStr(), name.GetSize()),
                                  domain_ && domain_->object ? static_cast<VMAppDomain*>(domain_->object) : nullptr);
  InstanceTraits* instances = found ? found->GetClassTraits()->GetInstanceTraits() : nullptr;
  if (!instances && name == String(GetDefaultClassName())) {
    // A default class the library does not hold yet (flash.text.StaticText...): the object
    // simply has no script instance; nothing in the movie asked for one.
    if (vm->IsExceptionPending()) vm->ClearException();
    return false;
  }
  if (!instances) {
    if (!vm->IsExceptionPending()) vm->ThrowReferenceError(VM::Error(*vm, 1065));
    ReportException();
    FlagFailure(owner_);
    return false;
  }
  Value made;
  instances->MakeInstance(made);
  if (vm->IsExceptionPending() || !made.IsObject() || !made.GetObject()) {
    ReportException();
    FlagFailure(owner_);
    return false;
  }
  GetClassServices().SetDisplayObject(made.GetObject(), owner_, false);
  instance_.SetPtr(made.GetObject());
  rawInstance_ = nullptr;
  return true;
}

bool ScriptCompanion::RunConstructor(bool runNow) {
  MovieRoot* root = GetMovieRoot();
  VM* vm = root ? root->GetVM() : nullptr;
  GcPtr<Object> instance = HoldAS3Object();
  if (!instance || !vm) return false;
  auto* instances = static_cast<InstanceTraits*>(instance->GetTraits());
  const size_t depth = vm->GetCallDepth();
  instances->RunConstructor(instance.Get(), 0, nullptr);
  if (ReportException()) {
    FlagFailure(owner_);
    return false;
  }
  if (vm->GetCallDepth() <= depth) return false;
  if (!runNow) return true;
  Interpreter::Execute(*vm, unsigned(vm->GetCallDepth() - depth));
  if (ReportException()) {
    FlagFailure(owner_);
    return false;
  }
  return true;
}

void ScriptCompanion::EnsureInstance() {
  if (GetAS3Object()) return;
  if (CreateASInstance()) RunConstructor(true);
}

void ScriptCompanion::SetRawInstance(Object* instance) {
  rawInstance_ = instance;
  instance_.Reset();
}

void ScriptCompanion::ForgetInstance(const Object* instance) {
  if (rawInstance_ == instance) rawInstance_ = nullptr;
  // A parent container's collection may have marked the counted slot as not owned (its low bit):
  // compare without the mark.
  const uintptr_t held = reinterpret_cast<uintptr_t>(instance_.GetRaw()) & ~uintptr_t(1);
  if (held && held == reinterpret_cast<uintptr_t>(static_cast<const GcObject*>(instance))) instance_.Detach();
}

void ScriptCompanion::HoldInstance() {
  if (!rawInstance_) return;
  instance_.SetPtr(rawInstance_);
  rawInstance_ = nullptr;
  // The instance's count on the owner goes; the owner's list holds it now (the hold keeps it
  // while the count changes hands).
  DisplayObject* owner = owner_;
  owner->AddRef();
  if (GetClassServices().GetDisplayObject(instance_.Get()) == owner) {
    GetClassServices().SetDisplayObject(instance_.Get(), owner, false);
  }
  owner->Release();
}

void ScriptCompanion::KeepInstanceUncounted() {
  if (!instance_) return;
  Object* instance = instance_.Get();
  // The instance counts the owner from now on: a script that keeps it keeps the object.
  if (GetClassServices().GetDisplayObject(instance) == owner_) GetClassServices().SetDisplayObject(instance, owner_, true);
  rawInstance_ = instance;
  // Letting the count go may collect the instance, which then forgets this companion.
  instance_.Reset();
}

Object* ScriptCompanion::GetParentInstance() const {
  DisplayObject* parent = owner_ ? owner_->GetParent() : nullptr;
  ScriptPart* part = parent ? parent->GetScriptPart() : nullptr;
  return part ? part->GetAS3Object() : nullptr;
}

void ScriptCompanion::AppendPath(String* path) {
  DisplayObject* owner = GetOwner();
  if (!owner) return;
  if (DisplayObject* parent = owner->GetParent()) {
    if (ScriptPart* part = parent->GetScriptPart()) {
      const size_t before = path->GetSize();
      part->AppendPath(path);
      if (path->GetSize() > before) path->AppendText(".");
    }
  }
  MovieRoot* root = GetMovieRoot();
  if (!root || !root->GetStringManager()) return;
  ASString name(root->GetStringManager()->GetEmptyNode());
  owner->GetName(&name);
  path->AppendText(name.ToCStr());
}

void ScriptCompanion::ReleaseInstance() {
  DisplayObject* owner = owner_;
  if (!owner) return;
  if (owner->GetDepth() < -1) {
    // The removal is pending: the queued event finishes it; the object stays as it is.
    if (owner->GetFlags() & DisplayObject::Flag_Unloaded) owner->SetParent(nullptr);
    owner->SetFlags(DisplayObject::Flag_UnloadEventSent | DisplayObject::Flag_Unloaded, false);
    return;
  }
  // A named timeline child is a property of its parent's instance while it is there.
  const bool named = !(owner->GetFlags2() & DisplayObject::Flag2_NoInstanceName);
  Object* parentInstance = GetParentInstance();
  MovieRoot* root = GetMovieRoot();
  VM* vm = root ? root->GetVM() : nullptr;
  if ((owner->GetFlags2() & DisplayObject::Flag2_NameFixed) && named && parentInstance && vm && GetAS3Object()) {
    ASString name(vm->GetBuiltin(0));
    owner->GetName(&name);
    const Multiname property(vm->GetPublicNamespace(), Value(name));
    Value current;
    GcPtr<Object> holder;
    holder.SetPtr(parentInstance);
    if (holder->GetProperty(property, current)) {
      if (current.IsObject() && current.GetObject() == GetAS3Object()) {
        holder->SetProperty(property, Value::GetNull());
      }
    }
    if (ReportException()) FlagFailure(owner->GetParent());
  }
  KeepInstanceUncounted();
}

}  // namespace Calyxa::Orl::AS3
