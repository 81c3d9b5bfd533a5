// describeType: the XML description of a value's type, built through the XML support's element
// hooks. The description reads the traits (their flags, parents, interfaces and public bindings)
// and, for classes of bytecode, the ABC records behind them: constructor and method signatures,
// declared slot types and metadata.

#include "uikit/kernel/as_string.h"
#include "uikit/orl/as3/classes/toplevel/class_info.h"
#include "uikit/orl/as3/classes/toplevel/namespace.h"
#include "uikit/orl/as3/classes/toplevel/script_class_traits.h"
#include "uikit/orl/as3/runtime/abc_decoders.h"
#include "uikit/orl/as3/runtime/abc_file.h"
#include "uikit/orl/as3/vm/abc_read.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/instance_traits.h"
#include "uikit/orl/as3/vm/multiname.h"
#include "uikit/orl/as3/vm/traits.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/as3/vm/vm_abc_file.h"
#include "uikit/orl/as3/vm/vtable.h"
#include "uikit/orl/as3/vm/xml_support.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace Calyxa::Orl::AS3 {

namespace {

// A namespace counts only when its kind is NS_Public and its URI is empty; a null namespace does
// not count.
bool IsPublic(const Namespace* ns) { return ns && ns->GetKind() == NS_Public && ns->GetUri().IsEmpty(); }

// A type's name as scripts read it from a description: the package, "::" and the class name
// (flash.utils::ByteArray), as getQualifiedClassName gives it; the name alone without a package.
ASString ScriptTypeName(const Traits& traits) {
  // A class side is mapped to its instance traits, so a class and its instances are named alike.
  // Class traits without instance traits fall back to their qualified name.
  const InstanceTraits* instances = traits.IsClassTraits() ? static_cast<const ClassTraits&>(traits).GetInstanceTraits()
                                                           : static_cast<const InstanceTraits*>(&traits);
  if (!instances) return traits.GetQualifiedName();
  const Namespace* package = instances->GetPackageNamespace();
  const ASString name = instances->GetName();
  return package && !package->GetUri().IsEmpty() ? package->GetUri().ConcatText("::", 2).Concat(name) : name;
}

// The class of bytecode behind traits (either side), or null for a native one.
struct AbcClassRef {
  VMAbcFile* file = nullptr;
  uint32_t classIndex = 0;
  bool classSide = false;
};

// Script instance traits are tried first, then script class traits. Native traits match neither
// and keep a null file, which callers take to mean there is no bytecode.
AbcClassRef AbcClassOf(const Traits* traits) {
  AbcClassRef ref;
  if (auto* instances = dynamic_cast<const ScriptInstanceTraits*>(traits)) {
    ref.file = instances->GetAbcFile();
    ref.classIndex = instances->GetClassIndex();
  } else if (auto* statics = dynamic_cast<const ScriptClassTraits*>(traits)) {
    ref.file = statics->GetAbcFile();
    ref.classIndex = statics->GetClassIndex();
    ref.classSide = true;
  }
  return ref;
}

class TypeDescriber {
 public:
  TypeDescriber(XMLSupport& xml, VM& vm) : xml_(xml), vm_(vm) {}

  // Element only creates an element; Child also appends it to parent and fails when either step
  // fails.
  bool Element(const char* name, Value& out) { return xml_.CreateElement(vm_.MakeConstString(name), out); }
  bool Child(const Value& parent, const char* name, Value& out) { return Element(name, out) && xml_.AppendChild(parent, out); }
  bool Attr(const Value& e, const char* name, const ASString& value) {
    return xml_.SetAttribute(e, vm_.MakeConstString(name), value);
  }
  bool Attr(const Value& e, const char* name, const char* text) { return Attr(e, name, vm_.MakeString(text)); }
  bool Flag(const Value& e, const char* name, bool on) { return Attr(e, name, on ? "true" : "false"); }

  // Steps 6 to 11 for traits T into element E.
  bool Members(Traits& t, const Value& e);

 private:
  // A type of the bytecode by multiname index: "*" for index 0, else the class's qualified name;
  // ReferenceError 1014 when no class answers.
  bool AbcTypeName(VMAbcFile& file, uint32_t index, ASString& out);
  bool Parameters(const Value& e, VMAbcFile& file, const AbcMethodInfo& info);
  bool MethodInfo(VMAbcFile& file, uint32_t method, AbcMethodInfo& out);
  // The trait of that name (and, for methods, that method index) in the class's own list for its
  // side; false when there is none.
  bool FindTrait(const AbcClassRef& ref, ASStringNode* name, int64_t methodIndex, AbcTrait& out);
  const uint8_t* TraitList(const AbcClassRef& ref);
  bool Metadata(const Value& e, VMAbcFile& file, const AbcTraitMetadata& list);
  bool ClassMetadata(const Value& e, const AbcClassRef& ref);
  bool Interfaces(Traits& t, const Value& e);
  bool Constructor(Traits& t, const Value& e);
  bool DataSlot(const Value& e, Traits& t, Traits& declaring, const SlotInfo& slot);
  bool Method(const Value& e, Traits& t, const SlotInfo& slot);
  bool Accessor(const Value& e, Traits& t, const SlotInfo& slot);
  // Native type records: "*" for none, else the dotted name.
  ASString RecordName(const ClassTypeRecord* record);

  // Ordered by file pointer, then class index, then side, as std::map needs.
  struct TraitKey {
    VMAbcFile* file;
    uint32_t classIndex;
    bool classSide;
    bool operator<(const TraitKey& o) const {
      return file != o.file ? file < o.file : classIndex != o.classIndex ? classIndex < o.classIndex : classSide < o.classSide;
    }
  };
  using TraitIndex = std::unordered_multimap<ASStringNode*, AbcTrait>;

  XMLSupport& xml_;
  VM& vm_;
  // Decoded trait lists per class side, kept for the life of this describer.
  std::map<TraitKey, TraitIndex> lists_;
};

ASString TypeDescriber::RecordName(const ClassTypeRecord* record) {
  if (!record) return vm_.MakeConstString("*");
  // A null or empty package gives the name alone; otherwise, e.g. package "a.b" and name "C" give
  // "a.b::C".
  if (!record->package || !*record->package) return vm_.MakeConstString(record->name);
  return vm_.MakeConstString(record->package).ConcatText("::", 2).Concat(vm_.MakeConstString(record->name));
}

bool TypeDescriber::AbcTypeName(VMAbcFile& file, uint32_t index, ASString& out) {
  // Index 0 means any type and needs no lookup.
  if (index == 0) {
    out = vm_.MakeConstString("*");
    return true;
  }
  const MultinameRecord* record = file.GetMultinameRecord(index);
  if (!record) return false;
  ClassTraits* type = vm_.GetClassTraitsForAbcName(file, *record);
  if (!type) {
    // An error already pending from the lookup is kept; ReferenceError 1014 is raised only when
    // there is none.
    if (!vm_.IsExceptionPending()) vm_.ThrowReferenceError(VM::Error(vm_, 1014));
    return false;
  }
  out = ScriptTypeName(*type);
  return true;
}

bool TypeDescriber::MethodInfo(VMAbcFile& file, uint32_t method, AbcMethodInfo& out) {
  const AbcFile& abc = file.GetAbcFile();
  // The method index is bounds-checked before its record is decoded.
  if (method >= abc.GetMethodInfos().GetSize()) return false;
  const uint8_t* cursor = abc.GetMethodInfos()[method];
  return DecodeMethodInfo(cursor, abc.GetDataEnd(), out);
}

bool TypeDescriber::Parameters(const Value& e, VMAbcFile& file, const AbcMethodInfo& info) {
  const uint8_t* cursor = info.paramTypes;
  const uint8_t* end = file.GetAbcFile().GetDataEnd();
  // The last min(optionCount, paramCount) parameters are optional. With 3 parameters and 1 option,
  // parameters 1 and 2 are required and 3 is optional (i >= 2).
  const uint32_t optional = info.optionCount < info.paramCount ? info.optionCount : info.paramCount;
  for (uint32_t i = 0; i < info.paramCount; ++i) {
    uint32_t typeIndex = 0;
    // Parameter types are read one varint multiname index after another from paramTypes; data that
    // runs out raises ReferenceError 1014.
    if (!cursor || !ReadVarint(cursor, end, typeIndex)) {
      vm_.ThrowReferenceError(VM::Error(vm_, 1014));
      return false;
    }
    ASString type = vm_.GetBuiltin(0);
    if (!AbcTypeName(file, typeIndex, type)) return false;
    Value p;
    char index[16];
    // Parameter indices are written 1-based.
    std::snprintf(index, sizeof index, "%u", i + 1);
    if (!Child(e, "parameter", p) || !Attr(p, "index", index) || !Attr(p, "type", type) ||
        !Flag(p, "optional", i >= info.paramCount - optional)) {
      return false;
    }
  }
  return true;
}

const uint8_t* TypeDescriber::TraitList(const AbcClassRef& ref) {
  const AbcFile& abc = ref.file->GetAbcFile();
  const uint8_t* end = abc.GetDataEnd();
  // The class side takes its trait pointer from the decoded class info. The instance side skips
  // the header, the interface index list and the init method index, which leaves the cursor at the
  // trait count.
  if (ref.classSide) {
    if (ref.classIndex >= abc.GetClassInfos().GetSize()) return nullptr;
    const uint8_t* cursor = abc.GetClassInfos()[ref.classIndex];
    AbcClassInfo info;
    return DecodeClassInfo(cursor, end, info) ? info.traits : nullptr;
  }
  if (ref.classIndex >= abc.GetInstanceInfos().GetSize()) return nullptr;
  const uint8_t* cursor = abc.GetInstanceInfos()[ref.classIndex];
  AbcInstanceHeader header;
  uint32_t init = 0;
  if (!DecodeInstanceHeader(cursor, end, header) || !SkipIndexList(cursor, end) || !ReadVarint(cursor, end, init)) return nullptr;
  return cursor;
}

bool TypeDescriber::FindTrait(const AbcClassRef& ref, ASStringNode* name, int64_t methodIndex, AbcTrait& out) {
  if (!ref.file) return false;
  // Each trait list is decoded once and found by name: a class of many traits is described in
  // time linear in them.
  const TraitKey key{ref.file, ref.classIndex, ref.classSide};
  auto found = lists_.find(key);
  if (found == lists_.end()) {
    // The entry is created before decoding, so a list that fails to decode is cached (empty or
    // partial) and is not decoded again.
    TraitIndex& index = lists_[key];
    const uint8_t* cursor = TraitList(ref);
    const uint8_t* end = ref.file->GetAbcFile().GetDataEnd();
    uint32_t count = 0;
    if (cursor && ReadVarint(cursor, end, count)) {
      for (uint32_t i = 0; i < count; ++i) {
        AbcTrait trait;
        // Decoding stops at the first bad trait; the traits before it stay indexed.
        if (!DecodeTrait(cursor, end, trait)) break;
        const MultinameRecord* record = ref.file->GetMultinameRecord(trait.header.name);
        if (!record) {
          if (vm_.IsExceptionPending()) vm_.ClearException();
          break;
        }
        // Traits are keyed by the node of their interned name, so lookups compare nodes, not text.
        index.emplace(ref.file->GetInternedString(record->nameIndex).GetNode(), trait);
      }
    }
    // Errors raised while decoding are cleared, and describing goes on with whatever was indexed.
    if (vm_.IsExceptionPending()) vm_.ClearException();
    found = lists_.find(key);
  }
  const auto range = found->second.equal_range(name);
  for (auto it = range.first; it != range.second; ++it) {
    const AbcTrait& trait = it->second;
    // The low four bits hold the trait kind; the bits above carry attributes such as
    // Attr_Metadata.
    const uint32_t kind = trait.header.kind & 0x0F;
    const bool isMethod = kind == AbcTraitHeader::Kind_Method || kind == AbcTraitHeader::Kind_Getter || kind == AbcTraitHeader::Kind_Setter;
    // A methodIndex of 0 or more picks the method, getter or setter trait with that method index,
    // since a getter and a setter share a name. -1 picks the first trait of the name that is not a
    // method.
    if (methodIndex >= 0 ? !(isMethod && trait.header.index == uint64_t(methodIndex)) : isMethod) continue;
    out = trait;
    return true;
  }
  return false;
}

bool TypeDescriber::Metadata(const Value& e, VMAbcFile& file, const AbcTraitMetadata& list) {
  const AbcFile& abc = file.GetAbcFile();
  const uint8_t* end = abc.GetDataEnd();
  // Each entry gives a metadata index whose record holds a name index, an item count, then every
  // key index followed by every value index. Malformed data ends the walk with true and keeps what
  // was written; only XML failures return false.
  const uint8_t* cursor = list.first;
  for (uint32_t m = 0; m < list.count; ++m) {
    uint32_t index = 0;
    if (!ReadVarint(cursor, end, index) || index >= abc.GetMetadata().GetSize()) return true;
    const uint8_t* at = abc.GetMetadata()[index];
    uint32_t nameIndex = 0, items = 0;
    if (!ReadVarint(at, end, nameIndex) || !ReadVarint(at, end, items)) return true;
    // Each key and each value takes a byte at least: a count the data cannot hold is corrupt.
    if (items > uint64_t(end - at) / 2) return true;
    // All keys, then all values.
    const uint8_t* keys = at;
    // Reading past the keys finds where the values start.
    for (uint32_t i = 0; i < items; ++i) {
      uint32_t skip = 0;
      if (!ReadVarint(at, end, skip)) return true;
    }
    const uint8_t* values = at;
    Value meta;
    if (!Child(e, "metadata", meta) || !Attr(meta, "name", file.GetInternedString(nameIndex))) return false;
    // The arg elements are made in the key pass so that the value pass can set its attribute on
    // the same i-th element; key 0 leaves an arg without a key.
    std::vector<Value> args(items);
    for (uint32_t i = 0; i < items; ++i) {
      uint32_t key = 0;
      if (!ReadVarint(keys, end, key)) return true;
      if (!Child(meta, "arg", args[i])) return false;
      if (key != 0 && !Attr(args[i], "key", file.GetInternedString(key))) return false;
    }
    for (uint32_t i = 0; i < items; ++i) {
      uint32_t value = 0;
      if (!ReadVarint(values, end, value)) return true;
      if (!Attr(args[i], "value", file.GetInternedString(value))) return false;
    }
  }
  return true;
}

bool TypeDescriber::ClassMetadata(const Value& e, const AbcClassRef& ref) {
  // The metadata of a class sits on the class trait of the script that defines it.
  const AbcFile& abc = ref.file->GetAbcFile();
  const uint8_t* end = abc.GetDataEnd();
  const uint8_t* cursor = abc.GetScriptList();
  uint32_t scripts = 0;
  if (!cursor || !ReadVarint(cursor, end, scripts)) return true;
  // Each script gives an init method index (read and ignored), then its traits. The first class
  // trait naming this class index supplies the metadata.
  for (uint32_t s = 0; s < scripts; ++s) {
    uint32_t init = 0, count = 0;
    if (!ReadVarint(cursor, end, init) || !ReadVarint(cursor, end, count)) return true;
    for (uint32_t i = 0; i < count; ++i) {
      AbcTrait trait;
      if (!DecodeTrait(cursor, end, trait)) return true;
      if ((trait.header.kind & 0x0F) == AbcTraitHeader::Kind_Class && trait.header.index == ref.classIndex) {
        return Metadata(e, *ref.file, trait.metadata);
      }
    }
  }
  return true;
}

bool TypeDescriber::Interfaces(Traits& t, const Value& e) {
  std::set<std::string> seen;
  unsigned depth = 0;
  // t and its ancestors are walked up to kMaxChainDepth. Traits of type Type_VectorObject add
  // nothing at their own level, and a name seen at a lower level is not listed again.
  for (Traits* a = &t; a && depth < Traits::kMaxChainDepth; a = a->GetParent(), ++depth) {
    if (a->GetTypeCode() == Traits::Type_VectorObject) continue;
    for (uint32_t i = 0; i < a->GetInterfaceCount(); ++i) {
      const InstanceTraits* iface = a->ResolveInterface(i);
      if (!iface) continue;
      const ASString name = ScriptTypeName(*iface);
      if (!seen.insert(std::string(name.ToCStr(), name.GetSize())).second) continue;
      Value element;
      if (!Child(e, "implementsInterface", element) || !Attr(element, "type", name)) return false;
    }
  }
  return true;
}

bool TypeDescriber::Constructor(Traits& t, const Value& e) {
  const AbcClassRef ref = AbcClassOf(&t);
  // Only the instance side of a bytecode class has a constructor entry; native classes and class
  // sides add nothing.
  if (!ref.file || ref.classSide) return true;
  const AbcFile& abc = ref.file->GetAbcFile();
  const uint8_t* end = abc.GetDataEnd();
  if (ref.classIndex >= abc.GetInstanceInfos().GetSize()) return true;
  const uint8_t* cursor = abc.GetInstanceInfos()[ref.classIndex];
  AbcInstanceHeader header;
  uint32_t init = 0;
  if (!DecodeInstanceHeader(cursor, end, header) || !SkipIndexList(cursor, end) || !ReadVarint(cursor, end, init)) return true;
  AbcMethodInfo info;
  // A constructor with no parameters is left out.
  if (!MethodInfo(*ref.file, init, info) || info.paramCount == 0) return true;
  Value ctor;
  return Child(e, "constructor", ctor) && Parameters(ctor, *ref.file, info);
}

bool TypeDescriber::DataSlot(const Value& e, Traits& t, Traits& declaring, const SlotInfo& slot) {
  (void)t;
  Value element;
  const ASString name(slot.GetName());
  if (!Child(e, slot.IsConst() ? "constant" : "variable", element) || !Attr(element, "name", name)) return false;
  const AbcClassRef ref = AbcClassOf(&declaring);
  AbcTrait trait;
  // A bytecode trait in the declaring class takes precedence. A type index of 0 means untyped and
  // writes no type, and the slot's native data type is then not consulted.
  if (FindTrait(ref, slot.GetName(), -1, trait)) {
    if (trait.header.index != 0) {
      ASString type = vm_.GetBuiltin(0);
      if (!AbcTypeName(*ref.file, trait.header.index, type) || !Attr(element, "type", type)) return false;
    }
    return !(trait.header.kind & AbcTraitHeader::Attr_Metadata) || Metadata(element, *ref.file, trait.metadata);
  }
  if (ClassTraits* type = const_cast<SlotInfo&>(slot).GetDataType(vm_)) return Attr(element, "type", ScriptTypeName(*type));
  return true;
}

bool TypeDescriber::Method(const Value& e, Traits& t, const SlotInfo& slot) {
  VTable* table = t.GetVTable();
  // A binding whose position lies outside the vtable is skipped and is not an error.
  if (!table || slot.GetValuePos() < 0 || size_t(slot.GetValuePos()) >= table->GetSize()) return true;
  const Value& entry = table->GetEntry(size_t(slot.GetValuePos()));
  const ASString name(slot.GetName());
  // Bytecode methods take their signature from the owner's file, and declaredBy names the owner,
  // which can be an ancestor of t.
  if (entry.GetKind() == Value::Kind_MethodInd) {
    auto* owner = dynamic_cast<Traits*>(entry.GetOwner());
    VMAbcFile* file = owner ? owner->GetAbcFile() : nullptr;
    AbcMethodInfo info;
    if (!file || !MethodInfo(*file, entry.GetIndex(), info)) return true;
    ASString result = vm_.GetBuiltin(0);
    Value element;
    if (!AbcTypeName(*file, info.returnType, result) || !Child(e, "method", element) || !Attr(element, "name", name) ||
        !Attr(element, "returnType", result) || !Attr(element, "declaredBy", ScriptTypeName(*owner)) ||
        !Parameters(element, *file, info)) {
      return false;
    }
    AbcTrait trait;
    // The entry's method index picks this method's own trait when several traits share the name.
    if (FindTrait(AbcClassOf(owner), slot.GetName(), entry.GetIndex(), trait) && (trait.header.kind & AbcTraitHeader::Attr_Metadata)) {
      return Metadata(element, *file, trait.metadata);
    }
    return true;
  }
  if (entry.GetKind() != Value::Kind_ThunkFunction || !entry.GetThunk()) return true;
  const MethodThunkEntry& thunk = *entry.GetThunk();
  Value element;
  // For a native method the return type comes from argTypes[0], and its parameters get no types.
  if (!Child(e, "method", element) || !Attr(element, "name", name) ||
      !Attr(element, "returnType", RecordName(thunk.argTypes ? thunk.argTypes[0] : nullptr))) {
    return false;
  }
  const unsigned min = thunk.GetMinArgs(), max = thunk.GetMaxArgs();
  const bool variadic = max == MethodThunkEntry::kMaxArgsAny;
  // A variadic method lists only its minimum, all of them required. Otherwise max is listed: with
  // min 1 and max 3 there are 3 parameters, and 2 and 3 are optional.
  const unsigned count = variadic ? min : max;
  for (unsigned i = 0; i < count; ++i) {
    Value p;
    char index[16];
    std::snprintf(index, sizeof index, "%u", i + 1);
    if (!Child(element, "parameter", p) || !Attr(p, "index", index) || !Flag(p, "optional", i >= min)) return false;
  }
  return true;
}

bool TypeDescriber::Accessor(const Value& e, Traits& t, const SlotInfo& slot) {
  VTable* table = t.GetVTable();
  const SlotInfo::BindingKind kind = slot.GetKind();
  // A getter-only binding is readonly and a setter-only one writeonly; any other accessor kind is
  // readwrite, with the getter at the value position and the setter right after it.
  const bool getter = kind != SlotInfo::Bind_Setter, setter = kind != SlotInfo::Bind_Getter;
  const size_t position = size_t(slot.GetValuePos());
  const Value* get = table && getter && position < table->GetSize() ? &table->GetEntry(position) : nullptr;
  const Value* set = table && setter && position + 1 < table->GetSize() ? &table->GetEntry(position + 1) : nullptr;
  // The getter defines the type when there is one; otherwise the setter does.
  const Value* defining = get ? get : set;
  Value element;
  const ASString name(slot.GetName());
  if (!Child(e, "accessor", element) || !Attr(element, "name", name) ||
      !Attr(element, "access", getter && setter ? "readwrite" : getter ? "readonly" : "writeonly")) {
    return false;
  }
  ASString type = vm_.MakeConstString("*");
  Traits* owner = nullptr;
  if (defining && defining->GetKind() == Value::Kind_MethodInd) {
    owner = dynamic_cast<Traits*>(defining->GetOwner());
    VMAbcFile* file = owner ? owner->GetAbcFile() : nullptr;
    AbcMethodInfo info;
    if (file && MethodInfo(*file, defining->GetIndex(), info)) {
      if (get) {
        if (!AbcTypeName(*file, info.returnType, type)) return false;
      } else if (info.paramCount > 0) {
        const uint8_t* cursor = info.paramTypes;
        uint32_t first = 0;
        if (cursor && ReadVarint(cursor, file->GetAbcFile().GetDataEnd(), first) && !AbcTypeName(*file, first, type)) return false;
      }
    }
  } else if (get && get->GetKind() == Value::Kind_ThunkFunction && get->GetThunk()) {
    const MethodThunkEntry& thunk = *get->GetThunk();
    type = RecordName(thunk.argTypes ? thunk.argTypes[0] : nullptr);
  }
  if (!Attr(element, "type", type)) return false;
  // declaredBy and metadata are written only for accessors defined in bytecode.
  if (!owner) return true;
  if (!Attr(element, "declaredBy", ScriptTypeName(*owner))) return false;
  AbcTrait trait;
  const AbcClassRef ref = AbcClassOf(owner);
  if (FindTrait(ref, slot.GetName(), int64_t(defining->GetIndex()), trait) && (trait.header.kind & AbcTraitHeader::Attr_Metadata)) {
    return Metadata(element, *ref.file, trait.metadata);
  }
  return true;
}

bool TypeDescriber::Members(Traits& t, const Value& e) {
  const bool classSide = t.IsClassTraits();
  // The ancestors, from the base up.
  Traits* base = classSide ? (vm_.GetClassClass() ? vm_.GetClassClass()->GetInstanceTraits() : nullptr) : t.GetParent();
  unsigned depth = 0;
  for (Traits* a = base; a && depth < Traits::kMaxChainDepth; a = a->GetParent(), ++depth) {
    Value element;
    if (!Child(e, "extendsClass", element) || !Attr(element, "type", ScriptTypeName(*a))) return false;
  }
  if (!classSide && !Interfaces(t, e)) return false;
  if (!Constructor(t, e)) return false;
  // Public bindings, newest first; the first of each name hides the inherited ones. Of what a
  // class object inherits from Class only prototype is a member: length and toString answer on
  // every class object without being members of its class (reflection lists a class's statics).
  std::set<ASStringNode*> seen;
  const uint64_t firstOwn = t.GetSlots().GetFirstOwnIndex();
  // Slots are walked from the highest index down, so own members come before inherited ones, and
  // the seen set hides inherited bindings of the same name.
  for (uint64_t i = t.GetSlotCount(); i-- > 0;) {
    const SlotInfo* slot = t.GetSlotInfo(i);
    if (!slot) continue;
    // An interface declares its methods in its own namespace: they are what it lists.
    const bool listed = IsPublic(slot->GetNamespace()) || (t.IsInterface() && !slot->IsDataSlot());
    if (!listed || !seen.insert(slot->GetName()).second) continue;
    // Any name is marked as seen before this test, so an inherited binding skipped here still
    // hides anything older of the same name.
    if (classSide && i < firstOwn && std::strcmp(slot->GetName()->text, "prototype") != 0) continue;
    bool ok = true;
    if (slot->IsDataSlot()) {
      // The traits whose own table holds the binding declared it.
      Traits* declaring = &t;
      // Climbs while the index is below the first own index. E.g. slot 5, where t owns from 8 and
      // its parent from 3, gives the parent as declaring.
      for (unsigned d = 0; declaring && i < declaring->GetSlots().GetFirstOwnIndex() && d < Traits::kMaxChainDepth; ++d) {
        declaring = declaring->GetParent();
      }
      ok = DataSlot(e, t, declaring ? *declaring : t, *slot);
    } else if (slot->GetKind() == SlotInfo::Bind_Method) {
      ok = Method(e, t, *slot);
    } else if (slot->IsAccessor()) {
      ok = Accessor(e, t, *slot);
    }
    if (!ok) return false;
  }
  if (classSide) {
    ClassTraits& statics = static_cast<ClassTraits&>(t);
    InstanceTraits* instances = statics.GetInstanceTraits();
    // The instance side is described into a factory element by the same walk, which does not
    // recurse further because instance traits are not class traits.
    if (instances) {
      Value factory;
      if (!Child(e, "factory", factory) || !Attr(factory, "type", ScriptTypeName(t)) || !Members(*instances, factory)) return false;
    }
  }
  const AbcClassRef ref = AbcClassOf(&t);
  // Class metadata is added only for classes of bytecode.
  return !ref.file || ClassMetadata(e, ref);
}

}  // namespace

// These base hooks raise Error 1001 and fail, so any describe step that reaches them returns false
// with the error pending.
bool XMLSupport::CreateElement(const ASString&, Value&) {
  GetVM().ThrowError(VM::Error(GetVM(), 1001));
  return false;
}

bool XMLSupport::SetAttribute(const Value&, const ASString&, const ASString&) {
  GetVM().ThrowError(VM::Error(GetVM(), 1001));
  return false;
}

bool XMLSupport::AppendChild(const Value&, const Value&) {
  GetVM().ThrowError(VM::Error(GetVM(), 1001));
  return false;
}

bool XMLSupport::DescribeType(Value& result, const Value& value) {
  VM& vm = GetVM();
  // Without XML support the result is null and the call still succeeds, after a warning to the VM
  // output when there is one.
  if (!IsEnabled()) {
    // No XML classes: nothing to describe with.
    if (VMOutput* output = vm.GetOutput()) output->Output(VMOutput::Kind_Warning, "The method describeType() is not implemented\n");
    result.SetNull();
    return true;
  }
  Traits* t = vm.GetInstanceTraitsOfValue(value);
  TypeDescriber d(*this, vm);
  Value root;
  if (!d.Element("type", root)) return false;
  result = root;
  // Null, undefined or a value without traits gets only the four fixed attributes; undefined with
  // traits is named after those traits, and anything else is named "null".
  if (value.IsNullObject() || value.IsNullString() || value.IsUndefined() || !t) {
    const ASString name = value.IsUndefined() && t ? ScriptTypeName(*t) : vm.MakeConstString("null");
    return d.Attr(root, "name", name) && d.Flag(root, "isDynamic", false) && d.Flag(root, "isFinal", true) &&
           d.Flag(root, "isStatic", false);
  }
  // The base attribute is the parent, or for a class side the Class class's instance traits; it is
  // left out when there is none.
  Traits* base = t->IsClassTraits() ? (vm.GetClassClass() ? vm.GetClassClass()->GetInstanceTraits() : nullptr) : t->GetParent();
  if (!d.Attr(root, "name", ScriptTypeName(*t)) || (base && !d.Attr(root, "base", ScriptTypeName(*base))) ||
      !d.Flag(root, "isDynamic", t->IsDynamic()) || !d.Flag(root, "isFinal", t->IsFinal()) ||
      !d.Flag(root, "isStatic", t->IsClassTraits())) {
    return false;
  }
  return d.Members(*t, root);
}

}  // namespace Calyxa::Orl::AS3
