// Class lookup by name across the application domains, falling back on the class library's
// registry of native classes, which builds a class the first time it is asked for; the class is
// then entered in the system domain, so the registry is asked once per class.

#include "uikit/kernel/as_string.h"
#include "uikit/orl/as3/classes/toplevel/class_info.h"
#include "uikit/orl/as3/classes/toplevel/library_global.h"
#include "uikit/orl/as3/classes/toplevel/namespace.h"
#include "uikit/orl/as3/classes/vec/vector_classes.h"
#include "uikit/orl/as3/runtime/abc_file.h"
#include "uikit/orl/as3/runtime/vm_app_domain.h"
#include "uikit/orl/as3/vm/abc_read.h"
#include "uikit/orl/as3/vm/class.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/multiname.h"
#include "uikit/orl/as3/vm/object.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/as3/vm/vm_abc_file.h"

#include <cstring>

namespace Calyxa::Orl::AS3 {

namespace {

// Type names nest ("Vector.<Vector.<int>>"), in bytecode as in text; both come from outside, so
// the nesting is bounded (a type parameter may even name itself) far above any real type's.
constexpr unsigned kMaxTypeNesting = 16;

// Callers treat a match as the any type. AbcNameLookup answers it with GetClassClass(), a vector
// parameter matching it gives Vector.<*>, and GetParamTraits accepts it with a null type.
bool IsAnyTypeRecord(const MultinameRecord& record) { return record.nsIndex == 0 && record.nameIndex == 0 && record.kind == 0; }

// Whether the multiname's name and namespace(s) can be looked up: run-time parts cannot.
bool IsStaticName(const Multiname& name) {
  // Names with a run-time name or namespace, or an unresolved type name, have no fixed text and
  // namespace to look up.
  return !(name.GetFlags() & (Multiname::Flag_RuntimeName | Multiname::Flag_RuntimeNamespace | Multiname::Flag_UnresolvedTypeName));
}

}  // namespace

// A null domain yields null here, with no native fallback.
ClassTraits* VM::FindClassTraits(const ASString& name, const Namespace& ns, VMAppDomain* domain) {
  return domain ? domain->GetClassTraitsByName(name, ns) : nullptr;
}

ClassTraits* VM::FindClassTraitsByMultiname(const Multiname& name, VMAppDomain* domain) {
  // The any name is answered with the Class class before the domain is consulted, even when the
  // domain is null.
  if (name.IsAnyName()) return GetClassClass();
  return domain ? domain->GetClassTraits(name) : nullptr;
}

// The library's registry is consulted only when a global object exists. A class built here is
// entered in the system domain, so later lookups through GetClassTraitsInDomain find it there
// first.
ClassTraits* VM::NativeFallback(const ASString& name, Namespace& ns) {
  if (!globalObject_) return nullptr;
  ClassTraits* built = globalObject_->FindClassTraits(name, ns);
  // A class that cannot be entered is still answered; it is asked for again next time.
  if (built && systemDomain_) systemDomain_->AddClassTraits(name, ns, built);
  return built;
}

ClassTraits* VM::GetClassTraitsInDomain(const ASString& name, Namespace& ns, VMAppDomain* domain) {
  // A null domain means the system domain. A miss in the domain falls back to the native registry.
  if (ClassTraits* found = FindClassTraits(name, ns, domain ? domain : systemDomain_.Get())) return found;
  return NativeFallback(name, ns);
}

// Records are keyed by address. The shift drops the three low bits, which pointer-aligned records
// on 64-bit targets share, and the multiply spreads the remaining bits over the hash.
uint64_t VM::RecordHash::operator()(const ClassTypeRecord* record) const {
  return (uint64_t(reinterpret_cast<uintptr_t>(record)) >> 3) * 0x9E3779B97F4A7C15ull;
}

ClassTraits* VM::GetClassTraitsForType(const ClassTypeRecord& type) {
  // The cache is keyed by the record's address, so two distinct records that name the same class
  // get separate entries.
  if (ClassTraits** cached = typeCache_.Get(&type)) return *cached;
  // A record with a null name or package is looked up with an empty string in its place.
  const ASString name = MakeConstString(type.name ? type.name : "");
  GcPtr<Namespace> ns = MakeInternedNamespace(NS_Public, type.package ? type.package : "");
  if (!ns) return nullptr;
  ClassTraits* found = GetClassTraitsInDomain(name, *ns, systemDomain_.Get());
  // Answered from the system domain, where classes stay; a full cache only costs the next lookup.
  if (found && !unloading_) typeCache_.Add(&type, found);
  return found;
}

ClassTraits* VM::GetVectorNumberTraits() { return GetClassTraitsForType(kVectorDoubleType); }

// The parent is resolved by its record's name in the public namespace of its package, in the given
// domain or else the system domain. A class with no parent record gets null.
ClassTraits* VM::GetParentClassTraits(const ClassInfoRecord& info, VMAppDomain* domain) {
  const ClassTypeRecord* parent = info.type->parent;
  if (!parent) return nullptr;
  const ASString name = MakeConstString(parent->name ? parent->name : "");
  GcPtr<Namespace> ns = MakeInternedNamespace(NS_Public, parent->package ? parent->package : "");
  if (!ns) return nullptr;
  return GetClassTraitsInDomain(name, *ns, domain ? domain : systemDomain_.Get());
}

ClassTraits* VM::GetClassTraitsByMultiname(const Multiname& name, VMAppDomain* domain) {
  if (!domain) domain = systemDomain_.Get();
  if (ClassTraits* found = FindClassTraitsByMultiname(name, domain)) return found;
  // Only names with fixed parts can be turned into text and a namespace for the registry.
  if (!IsStaticName(name)) return nullptr;
  ASString text = GetBuiltin(0);
  if (!name.GetName().ToString(text)) return nullptr;
  // For a namespace set, the registry is tried once per namespace in set order, and the first
  // class built wins.
  if (name.IsNamespaceSet()) {
    NsSet* set = name.GetNamespaceSet();
    for (size_t i = 0; set && i < set->GetSize(); ++i) {
      if (ClassTraits* found = NativeFallback(text, *set->Get(i))) return found;
    }
    return nullptr;
  }
  Namespace* ns = name.GetNamespace();
  return ns ? NativeFallback(text, *ns) : nullptr;
}

// The fallback flag decides whether the native registry is consulted. Depth counts vector
// parameter nesting, and tooDeep, once set, makes every enclosing level return null. For
// Vector.<Vector.<int>>, depth 2 resolves int, depth 1 returns Builtin_VectorInt, and depth 0 sees
// an element outside the four special cases and so calls ApplyVectorType.
ClassTraits* VM::AbcNameLookup(VMAbcFile& file, const MultinameRecord& record, bool fallback, unsigned depth,
                               bool& tooDeep) {
  if (IsAnyTypeRecord(record)) return GetClassClass();
  // A type parameter chain deeper than any real type (or one that names itself) does not resolve.
  if (depth > kMaxTypeNesting) {
    tooDeep = true;
    return nullptr;
  }
  const Multiname name(file, record);
  if (IsExceptionPending() || !IsStaticName(name)) return nullptr;
  // Only a lookup without fallback answers the name void, and it answers with the Object class.
  if (!fallback && name.GetName().IsString() && std::strcmp(name.GetName().AsString().ToCStr(), "void") == 0) {
    return GetObjectClass();
  }
  VMAppDomain* domain = file.GetDomain() ? file.GetDomain() : systemDomain_.Get();
  ClassTraits* found = fallback ? GetClassTraitsByMultiname(name, domain) : domain->GetClassTraits(name);
  // Anything other than the generic Vector carrying a type parameter is returned as found.
  if (!found || found != GetVectorClass() || record.typeParamIndex == MultinameRecord::kNoTypeParameter) {
    return found;
  }
  // The generic Vector with a type parameter: the vector of the parameter's class.
  const MultinameRecord* parameter = file.GetMultinameRecord(record.typeParamIndex);
  // Reading the parameter record can throw, so the pending exception is checked before the record
  // is used.
  if (IsExceptionPending()) return nullptr;
  if (!parameter || IsAnyTypeRecord(*parameter)) {
    // Vector.<*>
    ClassTraits* any = ApplyAnyVectorType(*this);
    return any ? any : found;
  }
  ClassTraits* element = AbcNameLookup(file, *parameter, fallback, depth + 1, tooDeep);
  // A nesting failure anywhere below makes the whole name fail, rather than returning a partly
  // specialised vector.
  if (IsExceptionPending() || tooDeep) return nullptr;
  if (!element) return found;  // a parameter that does not resolve leaves the generic Vector
  // With fallback, elements are matched by type code. Without it, they are matched by identity
  // against this VM's int, uint, Number and String classes.
  if (fallback) {
    switch (element->GetTypeCode()) {
      case Traits::Type_Int:
        return GetBuiltinClass(Builtin_VectorInt);
      case Traits::Type_UInt:
        return GetBuiltinClass(Builtin_VectorUInt);
      case Traits::Type_Number:
        return GetBuiltinClass(Builtin_VectorDouble);
      case Traits::Type_String:
        return GetBuiltinClass(Builtin_VectorString);
      default:
        break;
    }
  } else {
    if (element == GetIntClass()) return GetBuiltinClass(Builtin_VectorInt);
    if (element == GetUIntClass()) return GetBuiltinClass(Builtin_VectorUInt);
    if (element == GetNumberClass()) return GetBuiltinClass(Builtin_VectorDouble);
    if (element == GetStringClass()) return GetBuiltinClass(Builtin_VectorString);
  }
  // An element class without instance traits leaves the generic Vector.
  if (!element->GetInstanceTraits()) return found;
  ClassTraits* specialised = ApplyVectorType(*this, element);
  return specialised ? specialised : found;
}

// The lookup runs without the native registry and starts at depth 0.
ClassTraits* VM::FindClassTraitsByAbcName(VMAbcFile& file, const MultinameRecord& record) {
  bool tooDeep = false;
  return AbcNameLookup(file, record, false, 0, tooDeep);
}

// The lookup runs with the native registry, so a class can be built on demand.
ClassTraits* VM::GetClassTraitsForAbcName(VMAbcFile& file, const MultinameRecord& record) {
  bool tooDeep = false;
  return AbcNameLookup(file, record, true, 0, tooDeep);
}

ClassTraits* VM::GetClassTraitsForAbcIndex(VMAbcFile& file, uint32_t index) {
  const MultinameRecord* record = file.GetMultinameRecord(index);
  if (!record) return nullptr;
  // The cheaper lookup without fallback comes first. The registry is only consulted below, when no
  // exception is pending.
  if (ClassTraits* found = FindClassTraitsByAbcName(file, *record)) return found;
  if (IsExceptionPending()) return nullptr;
  // The kit's own classes are always native: their names reach the registry.
  const Multiname name(file, *record);
  const Namespace* ns = name.GetNamespace();
  // Only names in a namespace whose URI starts with the 10 characters calyxa.orl, such as
  // calyxa.orl.test, are retried with the native registry.
  if (ns && std::strncmp(ns->GetUri().ToCStr(), "calyxa.orl", 10) == 0) return GetClassTraitsForAbcName(file, *record);
  return nullptr;
}

ClassTraits* VM::GetClassTraitsForAbcType(VMAbcFile& file, uint32_t index) {
  const MultinameRecord* record = file.GetMultinameRecord(index);
  return record ? GetClassTraitsForAbcName(file, *record) : nullptr;
}

// The multiname index is read as a varint at position, which advances it. A position before the
// data or an unreadable varint throws a VerifyError. The any type succeeds with a null out, and a
// missing record returns false without a throw here.
bool VM::GetParamTraits(VMAbcFile& file, const uint8_t*& position, ClassTraits*& out) {
  out = nullptr;
  const AbcFile& abc = file.GetAbcFile();
  uint32_t index = 0;
  if (position < abc.GetData() || !ReadVarint(position, abc.GetDataEnd(), index)) {
    ThrowVerifyError(Error(*this, 1014));
    return false;
  }
  const MultinameRecord* record = file.GetMultinameRecord(index);
  if (!record) return false;
  if (IsAnyTypeRecord(*record)) return true;
  out = GetClassTraitsForAbcName(file, *record);
  if (out) return true;
  // An exception already pending is kept rather than replaced.
  if (!IsExceptionPending()) ThrowVerifyError(Error(*this, 1014));
  return false;
}

ClassTraits* VM::GetClassTraitsInNamespaces(const Multiname& name, VMAppDomain* domain) {
  // A name with a single namespace takes the multiname path, which tries the domain first.
  if (!name.IsNamespaceSet()) return GetClassTraitsByMultiname(name, domain);
  ASString text = GetBuiltin(0);
  if (!name.GetName().ToString(text)) return nullptr;
  NsSet* set = name.GetNamespaceSet();
  for (size_t i = 0; set && i < set->GetSize(); ++i) {
    // Each namespace of the set is tried in order, through the domain and then the registry.
    if (ClassTraits* found = GetClassTraitsInDomain(text, *set->Get(i), domain)) return found;
  }
  return nullptr;
}

// A slot the script declares for the name gives its data type. With a namespace set, each
// namespace tries the script's slot and then the domains before the next namespace.
ClassTraits* VM::GetClassTraitsFromScript(Traits& scriptTraits, const Multiname& name, VMAppDomain* domain) {
  ASString text = GetBuiltin(0);
  if (!name.GetName().ToString(text)) return nullptr;
  if (!name.IsNamespaceSet()) {
    const Namespace* ns = name.GetNamespace();
    SlotInfo* binding = ns ? scriptTraits.FindSlotInNamespace(text.GetNode(), *ns, nullptr) : nullptr;
    return binding ? binding->GetDataType(*this) : nullptr;
  }
  NsSet* set = name.GetNamespaceSet();
  for (size_t i = 0; set && i < set->GetSize(); ++i) {
    Namespace* ns = set->Get(i);
    SlotInfo* binding = scriptTraits.FindSlotInNamespace(text.GetNode(), *ns, nullptr);
    if (ClassTraits* type = binding ? binding->GetDataType(*this) : nullptr) return type;
    if (ClassTraits* found = GetClassTraitsInDomain(text, *ns, domain)) return found;
  }
  return nullptr;
}

ClassTraits* VM::GetClassTraitsFromScripts(const Multiname& name, VMAppDomain* domain) {
  // When the domain already knows the class, only scripts from the file that defined it are
  // searched.
  ClassTraits* preliminary = FindClassTraitsByMultiname(name, domain);
  const VMAbcFile* preliminaryFile = preliminary ? preliminary->GetAbcFile() : nullptr;
  // Globals are walked from last to first, so later scripts are asked first.
  for (size_t i = globals_.GetSize(); i-- > 0;) {
    Traits* traits = globals_[i]->GetTraits();
    if (preliminary && traits->GetAbcFile() != preliminaryFile) continue;
    if (ClassTraits* found = GetClassTraitsFromScript(*traits, name, domain)) return found;
    if (IsExceptionPending()) return nullptr;
  }
  return nullptr;
}

// A vector name is unwrapped down to its element text, and the element is resolved with depth + 1.
// For "__AS3__.vec::Vector.<int>", the package prefix is stripped to give "Vector.<int>" of size
// 12. The last '>' sits at 11, so elementSize is 11 - 8 = 3, naming "int". Searching for the last
// '>' lets nested names close their outer bracket.
Class* VM::ClassByText(const char* text, size_t size, VMAppDomain* domain, unsigned depth) {
  if (size == 0 || depth > kMaxTypeNesting) return nullptr;
  static constexpr char kVectorPrefix[] = "Vector.<";
  constexpr size_t kPrefix = sizeof(kVectorPrefix) - 1;
  // A vector's name in its package, as getQualifiedClassName writes it ("__AS3__.vec::Vector.<T>")
  // or as a dotted name.
  for (const char* package : {"__AS3__.vec::", "__AS3__.vec."}) {
    const size_t length = std::strlen(package);
    // A package prefix is stripped only when Vector.< follows it and something comes after both.
    if (size > length + kPrefix && std::memcmp(text, package, length) == 0 &&
        std::memcmp(text + length, kVectorPrefix, kPrefix) == 0) {
      text += length;
      size -= length;
      break;
    }
  }
  if (size > kPrefix && std::memcmp(text, kVectorPrefix, kPrefix) == 0) {
    const char* close = static_cast<const char*>(memrchr(text, '>', size));
    if (!close || close < text + kPrefix) return nullptr;
    const size_t elementSize = size_t(close - text) - kPrefix;
    ClassTraits* vector = nullptr;
    if (elementSize == 1 && text[kPrefix] == '*') {
      vector = ApplyAnyVectorType(*this);
    } else {
      Class* element = ClassByText(text + kPrefix, elementSize, domain, depth + 1);
      vector = element ? ApplyVectorType(*this, element->GetClassTraits()) : nullptr;
    }
    InstanceTraits* instances = vector ? vector->GetInstanceTraits() : nullptr;
    if (!instances) return nullptr;
    // MakeClass builds the class object if needed. An exception it raises makes the result null.
    vector->MakeClass();
    Class* made = instances->GetClass();
    return IsExceptionPending() ? nullptr : made;
  }
  // Any other text is parsed as a multiname and looked up with registry fallback.
  const Multiname name(*this, MakeString(text, size));
  ClassTraits* traits = GetClassTraitsByMultiname(name, domain);
  if (!traits) return nullptr;
  traits->MakeClass();
  if (IsExceptionPending()) return nullptr;
  InstanceTraits* instances = traits->GetInstanceTraits();
  return instances ? instances->GetClass() : nullptr;
}

Class* VM::GetClassTraits(const ASString& qualifiedName, VMAppDomain* domain) {
  // A null domain means the front domain.
  return ClassByText(qualifiedName.ToCStr(), qualifiedName.GetSize(), domain ? domain : frontDomain_.Get(), 0);
}

bool VM::GetClassValue(const ASString& name, VMAppDomain* domain, Value& out) {
  if (Class* found = GetClassTraits(name, domain)) {
    out.AssignObject(found);
    return true;
  }
  // A ReferenceError is thrown only when no earlier error is pending, so the cause of a failed
  // lookup is kept.
  if (!IsExceptionPending()) ThrowReferenceError(Error(*this, 1065));
  return false;
}

bool VM::ConstructByName(const ASString& className, VMAppDomain* domain, Value& out, unsigned argc, Value* argv) {
  Class* found = GetClassTraits(className, domain);
  if (!found) {
    if (!IsExceptionPending()) ThrowReferenceError(Error(*this, 1065));
    return false;
  }
  return ConstructPushingFrame(*found, out, argc, argv);
}

void VM::ConstructByTypeRecord(bool& ok, const ClassTypeRecord& type, Value& out, unsigned argc, Value* argv) {
  // ok reports only whether instance traits were found. It stays true even if the class object is
  // null or construction throws, and out is written only by ConstructPushingFrame.
  ok = false;
  const ASString name = MakeConstString(type.name ? type.name : "");
  GcPtr<Namespace> ns = MakeInternedNamespace(NS_Public, type.package ? type.package : "");
  ClassTraits* traits = ns ? GetClassTraitsInDomain(name, *ns, frontDomain_.Get()) : nullptr;
  InstanceTraits* instances = traits ? traits->GetInstanceTraits() : nullptr;
  if (!instances) return;
  ok = true;
  Class* classObject = instances->GetClass();
  if (classObject && !IsExceptionPending()) ConstructPushingFrame(*classObject, out, argc, argv);
}

VMAppDomain* VM::GetCurrentAppDomain() const {
  // The multi-domain option is always on.
  const CallFrame* top = callStack_.Top();
  // The domain of the running frame's file wins, and the front domain is used when no frame or
  // domain is set.
  if (top && top->abcFile && top->abcFile->GetDomain()) return top->abcFile->GetDomain();
  return frontDomain_.Get();
}

}  // namespace Calyxa::Orl::AS3
