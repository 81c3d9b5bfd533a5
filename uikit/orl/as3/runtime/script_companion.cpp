#include "uikit/orl/as3/runtime/script_companion.h"

#include "uikit/kernel/as_string.h"
#include "uikit/orl/as3/runtime/movie_root.h"
#include "uikit/orl/as3/vm/class.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/instance_traits.h"
#include "uikit/orl/as3/vm/interpreter.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/display/display_object.h"
#include "uikit/orl/movie_data_def.h"
#include "uikit/orl/movie_def_impl.h"

namespace Calyxa::Orl::AS3 {

ScriptCompanion::ScriptCompanion(DisplayObject* owner) : owner_(owner) {
  MovieRoot* root = GetMovieRoot();
  if (root && !root->GetVM()) root->CreateVM();
}

ScriptCompanion::~ScriptCompanion() = default;

MovieRoot* ScriptCompanion::GetMovieRoot() const { return owner_ ? owner_->GetMovieRoot() : nullptr; }

Object* ScriptCompanion::GetAS3Object() const { return rawInstance_ ? rawInstance_ : instance_.Get(); }

void ScriptCompanion::SetClassName(const char* name) {
  if (className_.IsEmpty() && name) className_ = name;
}

String ScriptCompanion::GetClassName() const {
  if (!className_.IsEmpty()) return className_;
  MovieDefImpl* def = owner_ ? owner_->GetResourceMovieDef() : nullptr;
  String linked;
  if (def && def->GetDataDef() && def->GetDataDef()->GetLinkedClassName(uint32_t(owner_->GetId()), &linked)) return linked;
  return String(GetDefaultClassName());
}

void ScriptCompanion::Fail() {
  MovieRoot* root = GetMovieRoot();
  if (root && root->GetVM() && root->GetVM()->IsExceptionPending()) root->GetVM()->OutputAndIgnoreException();
}

bool ScriptCompanion::CreateASInstance() {
  MovieRoot* root = GetMovieRoot();
  VM* vm = root ? root->GetVM() : nullptr;
  if (GetAS3Object() || !vm) return false;
  const String name = GetClassName();
  Class* found = vm->GetClassTraits(vm->MakeString(name.ToCStr(), name.GetSize()), nullptr);
  InstanceTraits* instances = found ? found->GetClassTraits()->GetInstanceTraits() : nullptr;
  if (!instances) {
    if (!vm->IsExceptionPending()) vm->ThrowReferenceError(VM::Error(*vm, 1065));
    Fail();
    return false;
  }
  Value made;
  instances->MakeInstance(made);
  if (vm->IsExceptionPending() || !made.IsObject() || !made.GetObject()) {
    Fail();
    return false;
  }
  instance_.SetPtr(made.GetObject());
  rawInstance_ = nullptr;
  return true;
}

bool ScriptCompanion::RunConstructor(bool runNow) {
  MovieRoot* root = GetMovieRoot();
  VM* vm = root ? root->GetVM() : nullptr;
  Object* instance = GetAS3Object();
  if (!instance || !vm) return false;
  auto* instances = static_cast<InstanceTraits*>(instance->GetTraits());
  const size_t depth = vm->GetCallDepth();
  instances->RunConstructor(instance, 0, nullptr);
  if (vm->IsExceptionPending()) {
    Fail();
    return false;
  }
  if (vm->GetCallDepth() <= depth) return false;
  if (!runNow) return true;
  Interpreter::Execute(*vm, unsigned(vm->GetCallDepth() - depth));
  if (vm->IsExceptionPending()) {
    Fail();
    return false;
  }
  return true;
}

void ScriptCompanion::EnsureInstance() {
  if (GetAS3Object()) return;
  if (CreateASInstance()) RunConstructor(true);
}

void ScriptCompanion::ForgetInstance(const Object* instance) {
  if (rawInstance_ == instance) rawInstance_ = nullptr;
  if (instance_.Get() == instance) instance_.Detach();
}

void ContainerScriptPart::AppendPath(String* path) {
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

}  // namespace Calyxa::Orl::AS3
