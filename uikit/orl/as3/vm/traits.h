#pragma once
// Traits describe objects: the slot table (named data slots, methods and accessors with their
// namespaces and declared types), the method table, the parent link, the flags and the builtin
// type code. Every class has class traits (its static side) and instance traits; both are Traits.
//
// Slot indexes are global to a traits chain: index i belongs to the deepest traits whose first
// own index is at most i, so a traits is itself a slot table whose lower indexes its parent
// answers. The slot-name hash starts as a copy of the parent's, so one lookup touches one hash.

#include "uikit/kernel/array_buf.h"
#include "uikit/kernel/hash_table.h"
#include "uikit/orl/as3/vm/gc_object.h"
#include "uikit/orl/as3/vm/value.h"

#include <cstdint>

namespace Calyxa {
class ASString;
struct ASStringNode;
}  // namespace Calyxa

namespace Calyxa::Orl::AS3 {

class Class;
class ClassTraits;
class InstanceTraits;
class Multiname;
class Namespace;
class Object;
class Traits;
class VM;
class VMAbcFile;
class VMAppDomain;
class VTable;
struct ClassInfoRecord;
struct MemberSlotEntry;
struct MethodThunkEntry;

// One named binding of a traits.
class SlotInfo {
 public:
  enum BindingKind : uint32_t {
    Bind_None = 0,
    Bind_ValueArray = 1,    // a Value in the object's separate value array (bytecode slots)
    Bind_Value = 2,         // a Value inside the object (the any type)
    Bind_TaggedObject = 3,  // an object pointer with two tag bits (bit 1: a Namespace)
    Bind_Object = 4,
    Bind_Boolean = 5,
    Bind_Int = 6,
    Bind_UInt = 7,
    Bind_Number = 8,
    Bind_String = 9,        // a string node; null reads as null
    Bind_Const = 10,        // a C string, read as a String
    Bind_Method = 11,       // value position = method-table index
    Bind_Getter = 12,       // getter at the index; the next entry is kept for a setter
    Bind_Setter = 13,       // setter at index + 1; reading raises ReferenceError 1077
    Bind_GetterSetter = 14,
  };
  // Binding-word bits: 0-1 read-only; native members start as 20 (21 read-only), so bits 4-5
  // mark a member whose storage its native class owns; bits 6-10 the kind; bit 11 a method,
  // getter or setter that no subclass may override.
  static constexpr uint32_t kReadOnlyMask = 0x3;
  static constexpr uint32_t kNativeMask = 0x30;
  static constexpr uint32_t kKindShift = 6;
  static constexpr uint32_t kKindMask = 0x1F << kKindShift;
  static constexpr uint32_t kFinalMask = 1u << 11;

  SlotInfo() = default;
  SlotInfo(const SlotInfo&) = delete;
  SlotInfo& operator=(const SlotInfo&) = delete;
  ~SlotInfo();

  BindingKind GetKind() const { return BindingKind((bindingWord_ & kKindMask) >> kKindShift); }
  void SetKind(BindingKind k) { bindingWord_ = (bindingWord_ & ~kKindMask) | (uint32_t(k) << kKindShift); }
  uint32_t GetBindingWord() const { return bindingWord_; }
  bool IsReadOnly() const { return (bindingWord_ & kReadOnlyMask) != 0; }
  bool IsNative() const { return (bindingWord_ & kNativeMask) != 0; }
  bool IsFinalMethod() const { return (bindingWord_ & kFinalMask) != 0; }
  bool IsDataSlot() const { return GetKind() >= Bind_ValueArray && GetKind() <= Bind_Const; }
  bool IsAccessor() const { return GetKind() >= Bind_Getter && GetKind() <= Bind_GetterSetter; }
  int32_t GetValuePos() const { return valuePos_; }
  Namespace* GetNamespace() const;
  ASStringNode* GetName() const { return name_; }
  VMAbcFile* GetAbcFile() const;

  // The class traits of the binding's value type, cached (null when nothing is known).
  ClassTraits* GetDataType(VM& vm);
  // A data slot declared by bytecode with a class type (multiname `typeIndex` of `file`), which
  // may be defined only after the slot: its data type stays the any type, and stores convert to
  // the class once it is defined.
  void SetDeclaredClass(VMAbcFile* file, uint32_t typeIndex);
  // The type a store converts to: the data type, or the declared class once it is defined
  // (cached then). Null or the any type: the value is stored as it is.
  ClassTraits* GetStoreType(VM& vm);
  // The binding's name text after its last "/", or else after its last ".".
  ASString GetShortName(VM& vm) const;
  // The traits of the values the binding yields.
  Traits* GetValueTraits(VM& vm, Traits& owner);
  bool IsClassSlot() const { return GetKind() == Bind_ValueArray; }
  bool IsTypedClass() const { return false; }
  bool IsConst() const { return IsReadOnly(); }

  // Reads the binding's value for an owner: data slots from the owner's storage, a method as a
  // bound method (or, for a non-object owner or with `unbound`, the table's entry), a getter by
  // calling it. `table` is the method table to use, or null for the owner's traits' own. False
  // when nothing was read (with an exception pending for a setter-only binding or a failed getter).
  bool GetValue(VM& vm, Value& out, const Value& owner, VTable* table = nullptr, bool unbound = false);
  // Writes a declared property: refuses constants and methods, coerces to the declared type,
  // stores in the binding's storage form or calls the setter. False with an exception pending.
  bool SetSlotValue(VM& vm, const Value& value, const Value& holder, VTable* table = nullptr);
  // The same read for an object's own binding: a method always comes bound to the object.
  bool GetValueOnObject(VM& vm, Value& out, Object* object);
  // Copies one declared slot between two instances of the same traits.
  void CopySlotValue(Object* source, Object* target) const;

  // Bytes a data slot of the kind occupies inside an object (0 for the other kinds).
  static size_t GetStorageSize(BindingKind kind);

  // Storage of data slot kinds 2-9 inside an object (byte offset = value position).
  void* GetStorage(Object* object) const;
  void ReleaseStorage(Object* object) const;
  void ClearStorage(Object* object) const;
  void VisitStorage(Object* object, GcCollector* collector, GcVisitFn visit) const;

 private:
  friend class Traits;
  friend class SlotTable;

  uint32_t bindingWord_ = 0;
  int32_t valuePos_ = -1;
  GcPtr<Namespace> ns_;
  GcPtr<ClassTraits> dataType_;
  GcPtr<VMAbcFile> abcFile_;  // the file naming the declared class
  GcPtr<ClassTraits> storeType_;
  uint32_t declaredType_ = 0;  // a multiname index of abcFile_, 0 when no class is declared
  uint32_t abcTraitPos_ = 0;
  ASStringNode* name_ = nullptr;  // counted
};

// The chained slot table of a traits.
class SlotTable {
 public:
  struct Entry {
    int64_t nextSameName = -1;  // global index of the earlier binding of this name, or -1
    SlotInfo info;
  };
  struct NodeHash {
    uint64_t operator()(const ASStringNode* node) const;
  };
  using NameHash =
      HashTable<ASStringNode*, int64_t, NodeHash, std::equal_to<ASStringNode*>, ContainerHeap::Owner, StatMV_VM_SlotInfoHash_Mem>;

  SlotTable() = default;
  SlotTable(const SlotTable&) = delete;
  SlotTable& operator=(const SlotTable&) = delete;

  uint64_t GetFirstOwnIndex() const { return firstOwn_; }
  size_t GetOwnCount() const { return own_.GetSize(); }
  uint64_t GetSlotCount() const { return firstOwn_ + own_.GetSize(); }
  const SlotTable* GetParentTable() const { return parent_; }

  // Null for an index at or past the slot count.
  SlotInfo* GetSlotInfo(uint64_t index) const {
    const Entry* entry = GetEntry(index);
    return entry ? const_cast<SlotInfo*>(&entry->info) : nullptr;
  }
  // Reads binding `index` for an owner (SlotInfo::GetValue); false for a bad index.
  bool GetSlotValue(VM& vm, uint64_t index, Value& out, const Value& owner) const;
  ASStringNode* GetSlotName(uint64_t index) const;
  int64_t GetNextSameName(uint64_t index) const;
  // The binding of that name added last (whose links lead to the earlier ones), or -1.
  int64_t FindFirstByName(ASStringNode* name) const {
    const int64_t i = names_.FindIndex(name);
    return i < 0 ? -1 : names_.GetSlot(size_t(i)).value;
  }
  // The first binding of that name whose namespace matches, or -1 (its SlotInfo in *info).
  // Inline: it is the lookup of every property access by name.
  int64_t FindByName(ASStringNode* name, const Namespace& ns, SlotInfo** info = nullptr) const {
    for (int64_t index = FindFirstByName(name); index >= 0;) {
      const Entry* entry = GetEntry(uint64_t(index));
      if (!entry) return -1;
      if (SameOrMatchingNamespace(entry->info.ns_.GetRaw(), ns)) {
        if (info) *info = const_cast<SlotInfo*>(&entry->info);
        return index;
      }
      index = entry->nextSameName;
    }
    return -1;
  }

 private:
  friend class Traits;
  const Entry* GetEntry(uint64_t index) const {
    const SlotTable* table = this;
    while (table && index < table->firstOwn_) table = table->parent_;
    if (!table || index - table->firstOwn_ >= table->own_.GetSize()) return nullptr;
    return &table->own_[size_t(index - table->firstOwn_)];
  }
  // The namespace of a binding (a counted Namespace) against a wanted one: the same object, or
  // equal by the namespace rule.
  static bool SameOrMatchingNamespace(const GcObject* own, const Namespace& ns) {
    if (!own) return false;
    return static_cast<const void*>(own) == static_cast<const void*>(&ns) || MatchingNamespace(own, ns);
  }
  static bool MatchingNamespace(const GcObject* own, const Namespace& ns);

  uint64_t firstOwn_ = 0;
  const SlotTable* parent_ = nullptr;
  // Entries are mutable through const tables: a binding caches its resolved type.
  mutable ArrayBuf<Entry, ContainerHeap::Owner> own_;
  NameHash names_;
};

class Traits : public GcObject {
 public:
  enum TypeCode : uint32_t {
    Type_Any = 0,
    Type_Boolean = 1,
    Type_Int = 2,
    Type_UInt = 3,
    Type_Number = 4,
    Type_String = 5,
    Type_Namespace = 6,
    Type_Array = 7,
    Type_ByteArray = 8,
    Type_Date = 9,
    Type_Function = 10,
    Type_Dictionary = 11,
    Type_VectorInt = 12,
    Type_VectorUInt = 13,
    Type_VectorNumber = 14,
    Type_VectorString = 15,
    Type_VectorObject = 16,
    Type_QName = 17,
    Type_XML = 18,
    Type_XMLList = 19,
    Type_Activation = 20,
    Type_Catch = 21,
    Type_Proxy = 22,
    Type_Global = 23,
    Type_DisplayObject = 24,
    Type_InteractiveObject = 25,
    Type_MorphShape = 27,
    Type_AVM1Movie = 28,
    Type_Bitmap = 29,
    Type_SimpleButton = 30,
    Type_DisplayObjectContainer = 31,
    Type_Sprite = 32,
    Type_MovieClip = 33,
    Type_Stage = 34,
    Type_Loader = 35,
  };
  enum Flags : uint64_t {
    Flag_IndexedAccess = 0x01,
    Flag_Dynamic = 0x02,
    Flag_Interface = 0x04,
    Flag_Abc = 0x10,
    Flag_ClassTraits = 0x20,
    Flag_Final = 0x40,
    Flag_VisitMark = 0x80,
  };
  // Parent and interface walks stop past this depth: chains from bytecode are untrusted.
  static constexpr unsigned kMaxChainDepth = 1024;

  // Counted reference to the parent; copies its type code, indexed-access flag, slot names and
  // counts.
  Traits(VM& vm, Traits* parent, bool dynamic, bool final);
  ~Traits() override;
  void VisitChildren(GcCollector* collector, GcVisitFn visit) override;

  virtual ASString GetName() const = 0;
  virtual ASString GetQualifiedName() const = 0;
  virtual uint32_t GetInstanceSize() const { return instanceSize_; }
  virtual VMAbcFile* GetAbcFile() const { return nullptr; }
  virtual void MakeClass() {}

  VM& GetVM() const { return *vm_; }
  Traits* GetParent() const { return parent_.Get(); }
  SlotTable& GetSlots() { return slots_; }
  const SlotTable& GetSlots() const { return slots_; }
  uint64_t GetSlotCount() const { return slots_.GetSlotCount(); }
  SlotInfo* GetSlotInfo(uint64_t index) const { return slots_.GetSlotInfo(index); }
  uint32_t GetTypeCode() const { return typeCode_; }
  void SetTypeCode(uint32_t code) { typeCode_ = code; }
  uint64_t GetFlags() const { return flags_; }
  bool IsDynamic() const { return (flags_ & Flag_Dynamic) != 0; }
  bool IsFinal() const { return (flags_ & Flag_Final) != 0; }
  bool IsInterface() const { return (flags_ & Flag_Interface) != 0; }
  bool IsClassTraits() const { return (flags_ & Flag_ClassTraits) != 0; }
  bool IsAbcTraits() const { return (flags_ & Flag_Abc) != 0; }
  void SetInstanceSize(uint32_t size) { instanceSize_ = size; }
  // The class object: of the instances for instance traits, of Class for class traits.
  Class* GetClassObject() const;
  // False when a binding could not be added while the traits were built (memory ran out, or a
  // binding collided with another): such traits are not used.
  bool IsComplete() const { return complete_; }

  // Adds one binding from a native member entry. False when memory is short.
  bool AddSlot(const MemberSlotEntry& member);
  // Adds or merges one binding from a native thunk entry. False, with VerifyError 1053 pending,
  // when a data slot already holds the name.
  bool AddMethod(const ClassInfoRecord& info, const MethodThunkEntry& entry);
  // Adds a data slot held in the owner's value array at position, typed by type (null: any).
  // Its global index, or -1 when memory is short.
  int64_t AddValueArraySlot(ASStringNode* name, Namespace* ns, int32_t position, ClassTraits* type, bool readOnly = false);
  // Adds a data slot held as a Value inside the object at that byte offset (bytecode slots of a
  // class whose instances are native objects), typed by type (null: any). Its global index, or -1
  // when memory is short.
  int64_t AddInlineValueSlot(ASStringNode* name, Namespace* ns, int32_t offset, bool readOnly = false,
                             ClassTraits* type = nullptr);
  // How a binding from bytecode may replace an inherited one. Native bindings follow no rules.
  struct OverrideRules {
    bool final = false;  // the new binding is final itself
    // Whether the inherited method-table entry's signature allows the new entry in its place.
    bool (*fits)(const Value& inherited, const Value& added) = nullptr;
  };
  // Adds or merges a method, getter or setter binding whose method-table entry is the value (a
  // native thunk or a method of an ABC file). False, with VerifyError 1053 pending, when a data
  // slot already holds the name; with rules, also when the inherited binding is final, of another
  // kind (a method over an accessor or the reverse) or of a signature that does not fit. False
  // when memory is short.
  bool AddMethodBinding(ASStringNode* name, Namespace& ns, SlotInfo::BindingKind kind, const Value& method,
                        const OverrideRules* rules = nullptr);
  // Gives traits made without a parent (classes of bytecode, whose parent is known only once
  // every class of their file is registered) their parent, as the constructor would have. False
  // when the traits already have bindings, a method table or another parent.
  bool SetLateParent(Traits* parent);

  // Adds to this traits a method or accessor binding of an interface (name, namespace, kind) with
  // its method-table entries, unless a binding of that name and namespace is already here. False
  // when memory is short.
  bool AddInterfaceBinding(const SlotInfo& binding, const VTable& source);
  // Makes an interface's method name (its name in the interface's namespace) another name of the
  // class's own binding that implements it: both share the method-table entries, so an override
  // in a subclass answers to both. Nothing when the name is bound here already. False when
  // memory is short.
  bool AddInterfaceAlias(ASStringNode* name, Namespace* ns, const SlotInfo& implementation);

  // The binding a multiname names, its index in *index; null when none (with an exception pending
  // when the name would not convert to a string).
  SlotInfo* FindSlot(const Multiname& name, uint64_t* index, Object* holder = nullptr) const;
  SlotInfo* FindSlotInNamespace(ASStringNode* name, const Namespace& ns, uint64_t* index) const;
  // FindSlot with the name's text given as its string node.
  SlotInfo* FindSlotByNode(const Multiname& name, ASStringNode* node, uint64_t* index, Object* holder) const;
  // The binding an ABC trait names by its namespace and name pool indexes; null when there is
  // none (or an index is bad, with VerifyError 1032 pending).
  SlotInfo* FindSlotForAbcTrait(VMAbcFile& file, uint32_t nsIndex, uint32_t nameIndex) const;
  // The namespace rule of bindings: equal kinds, then protected matches any protected namespace,
  // private only the very same object, the others the same URI.
  static bool NamespacesMatch(const Namespace& a, const Namespace& b);

  // Places a value into the method-table entry of the first public binding of that name (in
  // slot-table order), unless that binding is a method and the kind given is not; names outside
  // the public namespace are left alone.
  void SetMethodByName(ASStringNode* name, const Namespace& ns, const Value& value, SlotInfo::BindingKind kind);
  // The method table, made on first use with the parent's entries; null when memory is short.
  VTable* GetVTable() { return vtable_ ? vtable_ : MakeVTable(); }
  VTable* PeekVTable() const { return vtable_; }

  // True when other is this traits, derives from it, or implements it as an interface.
  bool IsParentTypeOf(const Traits* other) const;
  // Whether this traits (or, for class traits, its instance traits) implements the interface.
  bool Implements(const InstanceTraits* interfaceTraits) const;
  // The first interface, depth first, whose visit flag is set; and setting that flag on every
  // interface reachable from this traits.
  InstanceTraits* FindFlaggedInterface() const;
  void SetInterfaceVisitFlags(bool value) const;
  // Sets (or clears) the visit flag, here the supertype flag, on this traits, its parents and
  // (except on the class side) every interface they implement: a join of two types then finds
  // their nearest common supertype in one walk of the other's chain. Bounded as the chains are.
  void FlagSupertypes(bool value) const;
  bool IsFlaggedSupertype() const { return (flags_ & Flag_VisitMark) != 0; }
  VMAppDomain* GetAppDomain() const;

  // Clears the storage of every non-native data slot of a new instance.
  void InitSlots(Object* instance) const;
  // Releases what the non-native data slots of a dying instance own, from the last to the first.
  void ReleaseSlots(Object* instance) const;
  // The collector's visit of an instance's declared slots, inherited first.
  void VisitSlots(Object* instance, GcCollector* collector, GcVisitFn visit) const;
  // ABC slot ids count from 1 within the traits.
  ClassTraits* GetSlotDataType(uint32_t slotId);

  // Released instance memory, chained through the block's first word.
  void* TakeFreeBlock();
  void PushFreeBlock(void* block);

  // The interfaces that this traits itself names, resolved in its domain (null when one does not
  // resolve).
  virtual uint32_t GetInterfaceCount() const { return 0; }
  virtual const InstanceTraits* ResolveInterface(uint32_t i) const;

  // The scope chain that the methods bound here run under: a bytecode class's class side keeps
  // the scopes its newclass saw, its instance side the same followed by the class object. Null
  // until captured.
  const ValueArray* GetSavedScope() const { return scopeCaptured_ ? &savedScope_ : nullptr; }
  // Copies the scope values, with added references, and keeps room for `spare` more
  // (AppendSavedScope). Only the first call for a traits captures: a class's scopes are those of
  // its first creation. False when memory is short.
  bool CaptureScope(const Value* scopes, size_t count, size_t spare);
  // Appends to the captured chain (the class object for an instance side). False when memory is
  // short or nothing was captured.
  bool AppendSavedScope(const Value& v);

 protected:

  // Records a binding that could not be added while building: memory ran out unless the binding
  // was refused with an error of its own (VerifyError 1053), which is pending then.
  void NoteBinding(bool added);
  // Takes the parent's type code, indexed-access flag and slot names. False when the names could
  // not all be copied.
  bool InheritFrom(Traits& parent);
  // Adds a binding at the end of the own table; returns its global index or -1.
  int64_t AppendBinding(ASStringNode* name, Namespace* ns, uint32_t bindingWord, int32_t valuePos);

  SlotTable slots_;
  uint32_t instanceSize_ = 0;
  uint64_t flags_ = 0;
  uint32_t typeCode_ = Type_Any;
  VM* vm_;
  void* freeList_ = nullptr;
  GcPtr<Class> classObject_;
  GcPtr<Traits> parent_;
  VTable* vtable_ = nullptr;
  // GetVTable's first use: the table made with the parent's entries.
  VTable* MakeVTable();
  bool complete_ = true;
  bool scopeCaptured_ = false;
  ValueArray savedScope_;
};

}  // namespace Calyxa::Orl::AS3
