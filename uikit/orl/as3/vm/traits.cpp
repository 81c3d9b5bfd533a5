/*
 * Keeps, for one type, the table of named bindings (data slots, methods and accessors), the method
 * table that holds their code, a captured scope chain and a list of free storage blocks. A traits
 * starts from a copy of its parent's name hash. Its own bindings get indices after the parent's,
 * and each binding is linked to the previous binding of the same name, so lookups see the newest
 * first. Method bindings place thunks into a vtable that is built lazily, parents first, with one
 * entry per method and two (getter, then setter) per accessor. Interface walks, supertype marks
 * and per-instance slot storage all work along the parent chain.
 */
#include "uikit/orl/as3/vm/traits.h"

#include "uikit/kernel/as_string.h"
#include "uikit/kernel/memory_heap.h"
#include "uikit/orl/as3/classes/toplevel/class_info.h"
#include "uikit/orl/as3/classes/toplevel/namespace.h"
#include "uikit/orl/as3/runtime/vm_app_domain.h"
#include "uikit/orl/as3/vm/class.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/instance_traits.h"
#include "uikit/orl/as3/vm/multiname.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/as3/vm/vm_abc_file.h"
#include "uikit/orl/as3/vm/vtable.h"

#include <cstring>
#include <new>

namespace Calyxa::Orl::AS3 {

// ---- SlotTable ----

uint64_t SlotTable::NodeHash::operator()(const ASStringNode* node) const { return node->GetHash(); }

// GetSlotInfo answers null for an index that is not bound, and the call then returns false without
// touching out.
bool SlotTable::GetSlotValue(VM& vm, uint64_t index, Value& out, const Value& owner) const {
  SlotInfo* info = GetSlotInfo(index);
  return info && info->GetValue(vm, out, owner);
}

ASStringNode* SlotTable::GetSlotName(uint64_t index) const {
  const Entry* entry = GetEntry(index);
  return entry ? entry->info.name_ : nullptr;
}

// -1 ends a same-name chain, both for the last binding of a name and for an unknown index.
int64_t SlotTable::GetNextSameName(uint64_t index) const {
  const Entry* entry = GetEntry(index);
  return entry ? entry->nextSameName : -1;
}

bool SlotTable::MatchingNamespace(const GcObject* own, const Namespace& ns) {
  return Traits::NamespacesMatch(*static_cast<const Namespace*>(own), ns);
}

// ---- Traits ----

Traits::Traits(VM& vm, Traits* parent, bool dynamic, bool final)
    : GcObject(vm.GetCollector()), vm_(&vm), parent_(parent) {
  SetFreeLate();
  // A failed copy leaves inherited names unfound; the table refuses nothing else.
  if (parent && !InheritFrom(*parent)) complete_ = false;
  if (dynamic) flags_ |= Flag_Dynamic;
  if (final) flags_ |= Flag_Final;
}

// The parent is attached only while this traits has no parent, no vtable and no own bindings, and
// only when parent is not null. In every other case the call just reports whether parent is
// already the current one.
bool Traits::SetLateParent(Traits* parent) {
  if (parent_ || vtable_ || slots_.own_.GetSize() || !parent) return parent_.Get() == parent;
  parent_.SetPtr(parent);
  return InheritFrom(*parent);
}

// Own indices continue after the parent's. For example, a parent with 5 slots makes the first own
// binding index 5. If the name hash cannot be sized to match the parent's, the copy counts as done
// only when the parent has no names.
bool Traits::InheritFrom(Traits& parent) {
  typeCode_ = parent.typeCode_;
  flags_ |= parent.flags_ & Flag_IndexedAccess;
  slots_.firstOwn_ = parent.GetSlotCount();
  slots_.parent_ = &parent.slots_;
  if (!slots_.names_.SetCapacity(parent.slots_.names_.GetCapacity())) return parent.slots_.names_.GetSize() == 0;
  bool copied = true;
  // Each parent name is copied with its newest index, so a name lookup resolves inherited bindings
  // without searching the parent's table.
  parent.slots_.names_.ForEach([this, &copied](ASStringNode* name, int64_t index) {
    if (!slots_.names_.Add(name, index)) copied = false;
  });
  return copied;
}

Class* Traits::GetClassObject() const { return classObject_.Get(); }

void Traits::NoteBinding(bool added) {
  // A failed add while an exception is pending leaves complete_ alone. Only a silent failure marks
  // the traits incomplete.
  if (!added && !vm_->IsExceptionPending()) complete_ = false;
}

Traits::~Traits() {
  delete vtable_;
  while (void* block = TakeFreeBlock()) GlobalHeap->Free(block);
}

// Only own entries are visited here. Inherited entries stay reachable through parent_, which is
// visited below.
void Traits::VisitChildren(GcCollector* collector, GcVisitFn visit) {
  for (size_t i = 0; i < slots_.own_.GetSize(); ++i) {
    SlotInfo& info = slots_.own_[i].info;
    info.ns_.Visit(collector, visit);
    info.dataType_.Visit(collector, visit);
    info.abcFile_.Visit(collector, visit);
    info.storeType_.Visit(collector, visit);
  }
  classObject_.Visit(collector, visit);
  parent_.Visit(collector, visit);
  if (vtable_) vtable_->Visit(collector, visit);
  for (size_t i = 0; i < savedScope_.GetSize(); ++i) Value::VisitChild(collector, savedScope_[i], visit);
}

// The chain is captured only once, and later calls succeed without changing it. A failed reserve
// leaves nothing captured, so a later call can try again.
bool Traits::CaptureScope(const Value* scopes, size_t count, size_t spare) {
  if (scopeCaptured_) return true;
  // The spare entries are reserved with the chain, so that the append that follows a capture
  // finds its room.
  if (!savedScope_.Resize(count + spare)) return false;
  savedScope_.Resize(count);
  for (size_t i = 0; i < count; ++i) savedScope_[i].Assign(scopes[i]);
  scopeCaptured_ = true;
  return true;
}

// An append fails until a scope has been captured.
bool Traits::AppendSavedScope(const Value& v) { return scopeCaptured_ && savedScope_.PushBack(v); }

// Protected namespaces match on kind alone, and private ones only by identity. Any other kind
// matches when both URIs are the same string node.
bool Traits::NamespacesMatch(const Namespace& a, const Namespace& b) {
  if (&a == &b) return true;
  const unsigned kind = a.GetKind();
  if (kind != b.GetKind()) return false;
  if (kind == NS_Protected) return true;
  if (kind == NS_Private) return &a == &b;
  return a.GetUri().GetNode() == b.GetUri().GetNode();
}

// The binding takes the index firstOwn_ + n, links to the previous binding of the name, and then
// points the name hash at itself. It also takes a reference on name. If the hash cannot be
// updated, the entry is dropped again and -1 is returned.
int64_t Traits::AppendBinding(ASStringNode* name, Namespace* ns, uint32_t bindingWord, int32_t valuePos) {
  const size_t n = slots_.own_.GetSize();
  if (!slots_.own_.Resize(n + 1)) return -1;
  const int64_t index = int64_t(slots_.firstOwn_ + n);
  SlotTable::Entry& entry = slots_.own_[n];
  entry.nextSameName = slots_.FindFirstByName(name);
  // The name hash stays at most half full: lookups, misses above all, then rarely walk a chain.
  const size_t names = slots_.names_.GetSize() + 1;
  // Example: with 8 names and capacity 16, adding a ninth gives 9 * 2 = 18 > 16, so the capacity
  // becomes 36.
  if (names * 2 > slots_.names_.GetCapacity()) slots_.names_.SetCapacity(names * 4);
  if (!slots_.names_.Set(name, index)) {
    slots_.own_.Resize(n);
    return -1;
  }
  entry.info.bindingWord_ = bindingWord;
  entry.info.valuePos_ = valuePos;
  entry.info.ns_.SetPtr(ns);
  name->AddRef();
  entry.info.name_ = name;
  return index;
}

namespace {

// The pointer test skips the string compare when the caller passes the shared constant itself.
bool IsAS3Uri(const char* uri) { return uri == kAS3NamespaceURI || std::strcmp(uri, kAS3NamespaceURI) == 0; }

// Only the storage codes listed here become binding kinds. Any other code leaves the slot kind
// Bind_None.
SlotInfo::BindingKind MemberKind(unsigned storage) {
  switch (storage) {
    case SlotInfo::Bind_Value:
    case SlotInfo::Bind_Object:
    case SlotInfo::Bind_Boolean:
    case SlotInfo::Bind_Int:
    case SlotInfo::Bind_UInt:
    case SlotInfo::Bind_Number:
    case SlotInfo::Bind_String:
    case SlotInfo::Bind_Const:
      return SlotInfo::BindingKind(storage);
    default:
      return SlotInfo::Bind_None;
  }
}

}  // namespace

// The namespace is chosen in this order: a non-empty URI gives the AS3 namespace or an interned
// one of the member's kind, an empty URI of a non-public kind gives an interned one with an empty
// URI, and otherwise the public namespace is used.
bool Traits::AddSlot(const MemberSlotEntry& member) {
  VM& vm = *vm_;
  GcPtr<Namespace> ns;
  if (member.ns && *member.ns) {
    ns = IsAS3Uri(member.ns) ? GcPtr<Namespace>(vm.GetAS3Namespace())
                              : vm.MakeInternedNamespace(member.GetNamespaceKind(), member.ns);
  } else if (member.GetNamespaceKind() != NS_Public) {
    ns = vm.MakeInternedNamespace(member.GetNamespaceKind(), "");
  } else {
    ns.SetPtr(vm.GetPublicNamespace());
  }
  if (!ns) return false;
  const ASString name = vm.MakeConstString(member.name);
  const uint32_t word = member.IsReadOnly() ? 21 : 20;
  const int64_t index = AppendBinding(name.GetNode(), ns.Get(), word, int32_t(member.GetOffset()));
  if (index < 0) return false;
  // The kind is set after AppendBinding because AppendBinding writes only the binding word, the
  // position, the namespace and the name.
  GetSlotInfo(uint64_t(index))->SetKind(MemberKind(member.GetStorage()));
  return true;
}

bool Traits::AddMethod(const ClassInfoRecord& info, const MethodThunkEntry& entry) {
  VM& vm = *vm_;
  GcPtr<Namespace> ns;
  const ClassTypeRecord& type = *info.type;
  // A type with a package but no name stands for package-level functions, whose methods take a
  // namespace built from the package.
  const bool packageLevel = type.package && *type.package && (!type.name || !*type.name);
  if (entry.ns && *entry.ns) {
    ns = IsAS3Uri(entry.ns) ? GcPtr<Namespace>(vm.GetAS3Namespace())
                             : vm.MakeInternedNamespace(entry.GetNamespaceKind(), entry.ns);
  } else if (packageLevel) {
    ns = vm.MakeInternedNamespace(entry.GetNamespaceKind(), type.package);
  } else {
    ns.SetPtr(vm.GetPublicNamespace());
  }
  VTable* table = GetVTable();
  if (!ns || !table) return false;
  const ASString name = vm.MakeConstString(entry.name);
  SlotInfo::BindingKind kind = SlotInfo::Bind_Method;
  if (entry.GetCodeKind() == MethodThunkEntry::Code_Getter) kind = SlotInfo::Bind_Getter;
  if (entry.GetCodeKind() == MethodThunkEntry::Code_Setter) kind = SlotInfo::Bind_Setter;
  Value thunk;
  thunk.SetThunk(&entry);
  return AddMethodBinding(name.GetNode(), *ns, kind, thunk);
}

// The same-name chain is walked newest first, and the first binding in a matching namespace is
// either overridden or merged. Data slots cannot be overridden (VerifyError 1053). When no binding
// matches, new vtable entries and a new binding are appended.
bool Traits::AddMethodBinding(ASStringNode* name, Namespace& nsRef, SlotInfo::BindingKind kind, const Value& thunk,
                              const OverrideRules* rules) {
  VM& vm = *vm_;
  VTable* table = GetVTable();
  if (!table) return false;
  GcPtr<Namespace> ns(&nsRef);
  const uint32_t finalBit = rules && rules->final ? SlotInfo::kFinalMask : 0;
  for (int64_t index = slots_.FindFirstByName(name); index >= 0; index = slots_.GetNextSameName(uint64_t(index))) {
    SlotInfo* existing = GetSlotInfo(uint64_t(index));
    if (!existing->ns_ || !NamespacesMatch(*existing->ns_, *ns)) continue;
    // A class's statics hide the members every class object has (its length, prototype and
    // toString) rather than override them: a static method named length is a method, not the
    // class's length getter.
    if (IsClassTraits() && uint64_t(index) < slots_.firstOwn_) continue;
    const SlotInfo::BindingKind was = existing->GetKind();
    if (existing->IsDataSlot()) {
      vm.ThrowVerifyError(VM::Error(vm, 1053));
      return false;
    }
    const size_t position = size_t(existing->valuePos_);
    const bool inherited = uint64_t(index) < slots_.firstOwn_;
    // With rules, an inherited binding may be replaced only by one of the same method-or-accessor
    // kind that is not final and, when fits is given, whose thunk fits the vtable entry being
    // replaced.
    if (rules && inherited) {
      // Calls typed by a class's declared signature stay true only when no subclass can put a
      // method of another kind or signature in its place.
      const bool wasMethod = was == SlotInfo::Bind_Method;
      const size_t entry = kind == SlotInfo::Bind_Setter ? position + 1 : position;
      const bool sameKind = wasMethod == (kind == SlotInfo::Bind_Method);
      if (existing->IsFinalMethod() || !sameKind ||
          (rules->fits && entry < table->GetSize() && !rules->fits(table->GetEntry(entry), thunk))) {
        vm.ThrowVerifyError(VM::Error(vm, 1053));
        return false;
      }
    }
    if (kind == SlotInfo::Bind_Method) {
      // An override of a method; a method never replaces an accessor.
      if (was != SlotInfo::Bind_Method) return true;
      if (!table->SetEntry(position, thunk)) return false;
      if (!finalBit) return true;
      if (!inherited) {
        existing->bindingWord_ |= finalBit;
        return true;
      }
      // The inherited binding is the parent's: a final override gets its own, which lookups find
      // first.
      return AppendBinding(name, ns.Get(), existing->bindingWord_ | finalBit, existing->valuePos_) >= 0;
    }
    if (was == SlotInfo::Bind_Method) return true;  // an accessor never replaces a method
    if (!table->SetEntry(kind == SlotInfo::Bind_Getter ? position : position + 1, thunk)) return false;
    // Replacing an accessor of the same kind, or one half of an existing getter-setter pair, needs
    // no change to the binding unless the new binding is final.
    if ((was == kind || was == SlotInfo::Bind_GetterSetter) && !finalBit) return true;
    const SlotInfo::BindingKind merged = was == kind ? was : SlotInfo::Bind_GetterSetter;
    // A getter meeting a setter, or a setter a getter: one binding of both. An inherited binding
    // is the parent's: this traits gets its own copy rather than changing the parent's.
    if (uint64_t(index) >= slots_.firstOwn_) {
      existing->SetKind(merged);
      existing->bindingWord_ |= finalBit;
      return true;
    }
    const int64_t own = AppendBinding(name, ns.Get(), existing->bindingWord_ | finalBit, existing->valuePos_);
    if (own < 0) return false;
    GetSlotInfo(uint64_t(own))->SetKind(merged);
    return true;
  }

  // An accessor always reserves two entries, so the other half can later be placed at position + 1
  // without moving anything.
  const int64_t position = table->Append(kind == SlotInfo::Bind_Method ? 1 : 2);
  if (position < 0) return false;
  const int64_t index =
      AppendBinding(name, ns.Get(), (uint32_t(kind) << SlotInfo::kKindShift) | finalBit, int32_t(position));
  if (index < 0) return false;
  return table->SetEntry(size_t(kind == SlotInfo::Bind_Setter ? position + 1 : position), thunk);
}

int64_t Traits::AddValueArraySlot(ASStringNode* name, Namespace* ns, int32_t position, ClassTraits* type, bool readOnly) {
  // Bit 0 of the word marks the slot read-only. The data type is stored only when one is given.
  const uint32_t word = (uint32_t(SlotInfo::Bind_ValueArray) << SlotInfo::kKindShift) | (readOnly ? 1u : 0u);
  const int64_t index = AppendBinding(name, ns, word, position);
  if (index >= 0 && type) GetSlotInfo(uint64_t(index))->dataType_.SetPtr(type);
  return index;
}

int64_t Traits::AddInlineValueSlot(ASStringNode* name, Namespace* ns, int32_t offset, bool readOnly, ClassTraits* type) {
  const uint32_t word = (uint32_t(SlotInfo::Bind_Value) << SlotInfo::kKindShift) | (readOnly ? 1u : 0u);
  const int64_t index = AppendBinding(name, ns, word, offset);
  if (index >= 0 && type) GetSlotInfo(uint64_t(index))->dataType_.SetPtr(type);
  return index;
}

// Nothing is added when the binding lacks a name or namespace, or when this traits already binds
// that name there. The source entries are copied only when they lie inside source.
bool Traits::AddInterfaceBinding(const SlotInfo& binding, const VTable& source) {
  if (!binding.ns_ || !binding.name_) return true;
  if (slots_.FindByName(binding.name_, *binding.ns_) >= 0) return true;
  VTable* table = GetVTable();
  if (!table) return false;
  const bool accessor = binding.IsAccessor();
  const int64_t position = table->Append(accessor ? 2 : 1);
  if (position < 0) return false;
  for (size_t i = 0; i < (accessor ? 2u : 1u); ++i) {
    const size_t from = size_t(binding.valuePos_) + i;
    if (binding.valuePos_ >= 0 && from < source.GetSize()) table->SetEntry(size_t(position) + i, source.GetEntry(from));
  }
  return AppendBinding(binding.name_, binding.ns_.Get(), uint32_t(binding.GetKind()) << SlotInfo::kKindShift,
                       int32_t(position)) >= 0;
}

// The alias reuses the implementation's value position, so it adds no vtable entries and calls the
// same code.
bool Traits::AddInterfaceAlias(ASStringNode* name, Namespace* ns, const SlotInfo& implementation) {
  if (!name || !ns || slots_.FindByName(name, *ns) >= 0) return true;
  return AppendBinding(name, ns, uint32_t(implementation.GetKind()) << SlotInfo::kKindShift, implementation.GetValuePos()) >= 0;
}

SlotInfo* Traits::FindSlotInNamespace(ASStringNode* name, const Namespace& ns, uint64_t* index) const {
  SlotInfo* info = nullptr;
  const int64_t found = slots_.FindByName(name, ns, &info);
  if (found < 0) return nullptr;
  if (index) *index = uint64_t(found);
  return info;
}

// Interning can raise an exception, so the lookup is abandoned, returning null, whenever one is
// pending.
SlotInfo* Traits::FindSlotForAbcTrait(VMAbcFile& file, uint32_t nsIndex, uint32_t nameIndex) const {
  GcPtr<Namespace> ns = file.GetInternedNamespace(nsIndex);
  if (!ns || vm_->IsExceptionPending()) return nullptr;
  const ASString name = file.GetInternedString(nameIndex);
  if (vm_->IsExceptionPending()) return nullptr;
  SlotInfo* info = nullptr;
  return slots_.FindByName(name.GetNode(), *ns, &info) >= 0 ? info : nullptr;
}

SlotInfo* Traits::FindSlot(const Multiname& name, uint64_t* index, Object* holder) const {
  const Value& nameValue = name.GetName();
  // A String name is its own key; anything else is converted (and held) first.
  ASStringNode* node = nameValue.IsString() ? nameValue.GetStringNode() : nullptr;
  // The string manager's null node is treated as no string, so that name goes through ToString
  // like any non-String name.
  if (node && node == node->manager->GetNullNode()) node = nullptr;
  if (!node) {
    ASString text = vm_->GetBuiltin(0);
    if (!nameValue.ToString(text)) return nullptr;
    return FindSlotByNode(name, text.GetNode(), index, holder);
  }
  return FindSlotByNode(name, node, index, holder);
}

SlotInfo* Traits::FindSlotByNode(const Multiname& name, ASStringNode* node, uint64_t* index, Object* holder) const {
  SlotInfo* slot = nullptr;
  uint64_t found = 0;
  const Namespace* ns = nullptr;
  // In a namespace set, the first namespace in set order that binds the name wins. ns is left at
  // the last namespace tried, and that is what a global holder receives.
  if (name.IsNamespaceSet()) {
    NsSet* set = name.GetNamespaceSet();
    for (size_t i = 0; set && i < set->GetSize() && !slot; ++i) {
      ns = set->Get(i);
      slot = FindSlotInNamespace(node, *ns, &found);
    }
  } else if ((ns = name.GetNamespace()) != nullptr) {
    slot = FindSlotInNamespace(node, *ns, &found);
  } else {
    // Any namespace: the binding of that name added last.
    const int64_t first = slots_.FindFirstByName(node);
    if (first >= 0) {
      found = uint64_t(first);
      slot = slots_.GetSlotInfo(found);
    }
  }
  // A global object has the last word, on a name found and on one missing alike.
  if (typeCode_ == Type_Global && holder) slot = holder->ResolveSlot(slot, node, ns, found);
  if (slot && index) *index = found;
  return slot;
}

VTable* Traits::MakeVTable() {
  // Each pass builds the topmost missing table on the chain. For example, if only the grandparent
  // has a table, the first pass builds the parent's and the second builds this one's. A chain
  // longer than kMaxChainDepth, or a failed allocation, returns null.
  while (!vtable_) {
    // Make the topmost missing table first, so each copies a complete parent.
    Traits* traits = this;
    unsigned depth = 0;
    while (traits->GetParent() && !traits->GetParent()->vtable_) {
      traits = traits->GetParent();
      if (++depth > kMaxChainDepth) return nullptr;
    }
    AllocInfo info;
    info.StatId = StatMV_VM_VTable_Mem;
    void* memory = GlobalHeap->AllocInHeapOf(traits, sizeof(VTable), &info);
    if (!memory) return nullptr;
    VTable* table = new (memory) VTable(traits);
    if (!table->IsValid()) {
      delete table;
      return nullptr;
    }
    traits->vtable_ = table;
  }
  return vtable_;
}

const InstanceTraits* Traits::ResolveInterface(uint32_t) const { return nullptr; }

namespace {

// The interfaces reachable from a traits, depth first, each once; stops when onInterface answers
// true. Interface lists from bytecode may name each other in a circle: the visited list stops the
// walk, and the walk is bounded.
template <typename F>
bool WalkInterfaces(const Traits* start, F&& onInterface) {
  // Interfaces are pushed in reverse, so the first-listed one is popped first. Overrunning
  // kMaxChainDepth distinct interfaces, or failing to record one, ends the walk as "not found".
  ArrayBuf<const InstanceTraits*> stack;
  ArrayBuf<const InstanceTraits*> visited;
  auto seen = [&visited](const InstanceTraits* t) {
    for (size_t i = 0; i < visited.GetSize(); ++i) {
      if (visited[i] == t) return true;
    }
    return false;
  };
  auto pushInterfaces = [&stack](const Traits* t) {
    for (uint32_t i = t->GetInterfaceCount(); i-- > 0;) {
      if (const InstanceTraits* it = t->ResolveInterface(i)) stack.PushBack(it);
    }
  };
  pushInterfaces(start);
  while (stack.GetSize()) {
    const InstanceTraits* t = stack[stack.GetSize() - 1];
    stack.Resize(stack.GetSize() - 1);
    if (seen(t)) continue;
    if (visited.GetSize() >= Traits::kMaxChainDepth || !visited.PushBack(t)) return false;
    if (onInterface(t)) return true;
    pushInterfaces(t);
  }
  return false;
}

}  // namespace

// For class traits, the check runs on the instance traits, which hold the interface list.
bool Traits::Implements(const InstanceTraits* interfaceTraits) const {
  const Traits* start = this;
  if (IsClassTraits()) start = static_cast<const ClassTraits*>(this)->GetInstanceTraits();
  if (!start) return false;
  return WalkInterfaces(start, [interfaceTraits](const InstanceTraits* it) { return it == interfaceTraits; });
}

// Walks other's parent chain. A match is this traits itself, any function type when this is one
// too, or, for an interface target, a step that implements it. Vector object types are excluded
// from the interface test.
bool Traits::IsParentTypeOf(const Traits* other) const {
  const Traits* target = IsClassTraits() ? static_cast<const ClassTraits*>(this)->GetInstanceTraits() : this;
  const bool interfaceTarget = target && target->IsInterface();
  unsigned depth = 0;
  for (const Traits* step = other; step; step = step->GetParent()) {
    if (++depth > kMaxChainDepth) return false;
    if (step == this) return true;
    if (step->typeCode_ == Type_Function && typeCode_ == Type_Function) return true;
    if (interfaceTarget && step->typeCode_ != Type_VectorObject &&
        step->Implements(static_cast<const InstanceTraits*>(target))) {
      return true;
    }
  }
  return false;
}

InstanceTraits* Traits::FindFlaggedInterface() const {
  const InstanceTraits* found = nullptr;
  WalkInterfaces(this, [&found](const InstanceTraits* it) {
    // This reads the marks that SetInterfaceVisitFlags or FlagSupertypes left, and returns the
    // first marked interface in walk order.
    if (!(it->GetFlags() & Flag_VisitMark)) return false;
    found = it;
    return true;
  });
  return const_cast<InstanceTraits*>(found);
}

void Traits::SetInterfaceVisitFlags(bool value) const {
  WalkInterfaces(this, [value](const InstanceTraits* it) {
    InstanceTraits* t = const_cast<InstanceTraits*>(it);
    t->flags_ = value ? (t->flags_ | Flag_VisitMark) : (t->flags_ & ~uint64_t(Flag_VisitMark));
    return false;
  });
}

// Marks or clears this traits and each parent, plus the interfaces of every non-class traits on
// the chain. A caller that sets the marks must clear them afterwards, as JoinValues does.
void Traits::FlagSupertypes(bool value) const {
  unsigned depth = 0;
  for (const Traits* t = this; t && depth <= kMaxChainDepth; t = t->GetParent(), ++depth) {
    Traits* flagged = const_cast<Traits*>(t);
    flagged->flags_ = value ? (flagged->flags_ | Flag_VisitMark) : (flagged->flags_ & ~uint64_t(Flag_VisitMark));
    if (!t->IsClassTraits()) t->SetInterfaceVisitFlags(value);
  }
}

VMAppDomain* Traits::GetAppDomain() const {
  VMAbcFile* file = GetAbcFile();
  return file ? file->GetDomain() : vm_->GetSystemDomain();
}

// Every level of the chain is initialized, own table first. Slots whose word carries the native
// mask keep their storage as it is.
void Traits::InitSlots(Object* instance) const {
  for (const SlotTable* table = &slots_; table; table = table->parent_) {
    for (size_t i = 0; i < table->own_.GetSize(); ++i) {
      const SlotInfo& info = table->own_[i].info;
      if (!(info.bindingWord_ & SlotInfo::kNativeMask)) info.ClearStorage(instance);
    }
  }
}

void Traits::ReleaseSlots(Object* instance) const {
  for (const SlotTable* table = &slots_; table; table = table->parent_) {
    // Within each table, storage is released from the last slot back to the first, and the own
    // table is handled before its parents.
    for (size_t i = table->own_.GetSize(); i-- > 0;) {
      const SlotInfo& info = table->own_[i].info;
      if (!(info.bindingWord_ & SlotInfo::kNativeMask)) info.ReleaseStorage(instance);
    }
  }
}

void Traits::VisitSlots(Object* instance, GcCollector* collector, GcVisitFn visit) const {
  for (const SlotTable* table = &slots_; table; table = table->parent_) {
    for (size_t i = 0; i < table->own_.GetSize(); ++i) table->own_[i].info.VisitStorage(instance, collector, visit);
  }
}

// slotId counts from 1 over own slots. For example, with firstOwn_ = 4, slotId 2 reads index 5,
// and slotId 0 yields null.
ClassTraits* Traits::GetSlotDataType(uint32_t slotId) {
  if (slotId == 0) return nullptr;
  SlotInfo* info = GetSlotInfo(slots_.firstOwn_ + slotId - 1);
  return info ? info->GetDataType(*vm_) : nullptr;
}

// The list is intrusive: the first word of each free block holds the next block, so taking a block
// pops it in constant time.
void* Traits::TakeFreeBlock() {
  void* block = freeList_;
  if (block) freeList_ = *static_cast<void**>(block);
  return block;
}

void Traits::PushFreeBlock(void* block) {
  *static_cast<void**>(block) = freeList_;
  freeList_ = block;
}

}  // namespace Calyxa::Orl::AS3
