/*
 * Carries a script's trait list and initialiser onto its global object. Build must run before
 * MakeInstance, because it counts the value slots that MakeInstance then allocates. MakeInstance
 * builds a ScriptGlobal in the traits' instance memory, writes the slot defaults and puts each
 * function trait's method in its slot. RunScript then calls the initialiser at most once, guarded
 * by the global's state.
 */
#include "uikit/orl/as3/classes/toplevel/script_global.h"

#include "uikit/orl/as3/runtime/abc_decoders.h"
#include "uikit/orl/as3/runtime/abc_file.h"
#include "uikit/orl/as3/runtime/trait_slots.h"
#include "uikit/orl/as3/vm/abc_read.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/as3/vm/vm_abc_file.h"

#include <algorithm>

namespace Calyxa::Orl::AS3 {

ScriptGlobalTraits::ScriptGlobalTraits(VM& vm, VMAbcFile& file, uint32_t initMethod, const uint8_t* traitList)
    : InstanceTraits(vm, vm.GetObjectInstanceTraits(), true, false, vm.GetPublicNamespace()),
      file_(&file),
      initMethod_(initMethod),
      traitList_(traitList) {
  flags_ |= Flag_Abc;
  SetTypeCode(Type_Global);
  // The instance size is raised to at least a ScriptGlobal so the placement new in MakeInstance
  // fits in the memory from AllocInstance.
  SetInstanceSize(std::max<uint32_t>(GetInstanceSize(), uint32_t(sizeof(ScriptGlobal))));
}

void ScriptGlobalTraits::VisitChildren(GcCollector* collector, GcVisitFn visit) {
  InstanceTraits::VisitChildren(collector, visit);
  file_.Visit(collector, visit);
}

ASString ScriptGlobalTraits::GetName() const { return GetVM().MakeConstString("global"); }

VMAbcFile* ScriptGlobalTraits::GetAbcFile() const { return file_.Get(); }

bool ScriptGlobalTraits::Build() { return AddAbcTraitBindings(*this, *file_, traitList_, valueCount_); }

void ScriptGlobalTraits::MakeInstance(Value& out) {
  VM& vm = GetVM();
  void* memory = AllocInstance();
  auto* global = memory ? new (memory) ScriptGlobal(this, valueCount_) : nullptr;
  Value made;
  if (global) made.AdoptObject(global);
  // Covers both a failed allocation and a value array that came up short; any error already
  // pending is kept rather than replaced by 1000.
  if (!global || !global->HasValues()) {
    if (!vm.IsExceptionPending()) vm.ThrowMemoryError(VM::Error(vm, 1000));
    out.SetNull();
    return;
  }
  InitSlots(global);
  if (!InitTraitSlots(*this, *file_, traitList_, *global)) {
    out.SetNull();
    return;
  }
  // Function traits hold their method from the start; the script's code may replace it.
  const uint8_t* end = file_->GetAbcFile().GetDataEnd();
  const uint8_t* cursor = traitList_;
  uint32_t count = 0;
  // The list starts with its trait count; the loop stops at the first trait that fails to decode.
  ReadVarint(cursor, end, count);
  for (uint32_t i = 0; i < count; ++i) {
    AbcTrait trait;
    if (!DecodeTrait(cursor, end, trait)) break;
    // The low four bits of the trait header's kind byte hold the kind; the upper bits hold
    // attributes.
    if ((trait.header.kind & 0x0F) != AbcTraitHeader::Kind_Function) continue;
    const MultinameRecord* record = file_->GetMultinameRecord(trait.header.name);
    SlotInfo* slot = record ? FindSlotForAbcTrait(*file_, record->nsIndex, record->nameIndex) : nullptr;
    if (!slot) continue;
    Value method;
    method.SetMethodInd(trait.header.index, this);
    vm.EnterInit();
    slot->SetSlotValue(vm, method, made);
    vm.LeaveInit();
  }
  // out receives the global only when every step succeeded; the earlier returns leave it null.
  out.Swap(made);
}

ASString ScriptGlobalTraits::GetQualifiedName() const { return GetName(); }

void ScriptGlobal::RunScript() {
  if (state_ != State_NotRun) return;
  // The state is set before the call, so a request made while the initialiser runs returns at
  // once.
  state_ = State_Running;
  VM& vm = GetTraits()->GetVM();
  auto* traits = static_cast<ScriptGlobalTraits*>(GetTraits());
  if (vm.GetCallDepth() >= VM::kMaxCallDepth) {
    vm.ThrowError(VM::Error(vm, 1023));
  } else {
    Value function;
    function.SetMethodInd(traits->GetInitMethod(), traits);
    Value self;
    self.AssignObject(this);
    Value result;
    // The initialiser's global is its own script's, whoever's code first used the script.
    vm.ExecuteMethod(function, function, self, result, 0, nullptr, nullptr, this);
  }
  // The state becomes Done even when the depth check threw, so the script is never retried.
  state_ = State_Done;
}

}  // namespace Calyxa::Orl::AS3
