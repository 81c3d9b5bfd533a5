/*
 * Encodes one value into a ByteArray in the AMF3 format, and decodes one value back from one.
 * Amf3Write runs a Writer, which gathers bytes in a buffer and hands them to the array at the end
 * and before each writeExternal call. While writing it keeps tables of strings, of objects by
 * address and of each traits' sealed members. Amf3Read runs a Reader, which reads straight from
 * the array's position. The Reader rebuilds its string, object and traits tables in the order the
 * items appear, so that a back-reference by index finds the same entry the writer gave it. Both
 * bound nesting by kAmf3MaxDepth and fail by raising on the VM and returning false. Each call
 * starts with empty tables, so no reference ever points into an earlier call's output.
 */
#include "uikit/orl/as3/classes/utils/amf3.h"

#include "uikit/kernel/as_string.h"
#include "uikit/orl/as3/classes/toplevel/array_instance.h"
#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/classes/toplevel/date_class.h"
#include "uikit/orl/as3/classes/toplevel/namespace.h"
#include "uikit/orl/as3/classes/toplevel/xml_node.h"
#include "uikit/orl/as3/classes/utils/byte_array.h"
#include "uikit/orl/as3/classes/utils/dictionary.h"
#include "uikit/orl/as3/classes/vec/vector_base.h"
#include "uikit/orl/as3/classes/vec/vector_classes.h"
#include "uikit/orl/as3/vm/class.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/dyn_attr_hash.h"
#include "uikit/orl/as3/vm/instance_traits.h"
#include "uikit/orl/as3/vm/multiname.h"
#include "uikit/orl/as3/vm/vm.h"

#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Calyxa::Orl::AS3 {

namespace {

// The type byte that opens every encoded value; the reader treats any byte above kDictionary as
// undefined.
enum Marker : uint8_t {
  kUndefined = 0x00,
  kNull = 0x01,
  kFalse = 0x02,
  kTrue = 0x03,
  kInteger = 0x04,
  kDouble = 0x05,
  kString = 0x06,
  kXMLDocument = 0x07,
  kDate = 0x08,
  kArray = 0x09,
  kObject = 0x0A,
  kXML = 0x0B,
  kByteArray = 0x0C,
  kVectorInt = 0x0D,
  kVectorUInt = 0x0E,
  kVectorDouble = 0x0F,
  kVectorObject = 0x10,
  kDictionary = 0x11,
};

// Every U29 must be below 2^29, and only ints from kIntLow to kIntHigh go out as kInteger;
// 300000000, for one, is above kIntHigh (268435455) and is written as a double.
constexpr uint32_t kU29Limit = 1u << 29;
constexpr int32_t kIntLow = -(1 << 28);
constexpr int32_t kIntHigh = (1 << 28) - 1;

// A function never travels: it is written as undefined, and it is skipped in an array's sparse
// part and among dynamic attributes.
bool IsFunctionObject(const Value& v) {
  return v.IsObject() && v.GetObject() && v.GetObject()->GetTraits()->GetTypeCode() == Traits::Type_Function;
}

// A namespace counts as public when the VM marks it so, or when it is of public kind with an empty
// URI and the VM has a public namespace.
bool IsPublic(VM& vm, const Namespace* ns) {
  return ns && (ns->IsVMPublic() || (ns->GetKind() == NS_Public && ns->GetUri().IsEmpty() && vm.GetPublicNamespace()));
}

// The members a typed object carries: its public variables and read-write accessors, in slot
// order, once per name.
struct SealedMembers {
  std::vector<uint64_t> slots;
  std::vector<ASString> names;
  bool dynamic = false;
  bool externalizable = false;
};

// Only named, writable, public slots count, and only when their binding kind lies from
// Bind_ValueArray up to but not including Bind_Const, or is a getter/setter. The first slot with a
// given name wins and later ones are skipped, by a linear scan of the names gathered so far.
void CollectSealed(VM& vm, Traits& traits, SealedMembers& out) {
  out.dynamic = traits.IsDynamic();
  ClassTraits* ext = vm.GetClassTraitsForType(kIExternalizableType);
  out.externalizable = ext && ext->GetInstanceTraits() && traits.Implements(ext->GetInstanceTraits());
  for (uint64_t i = 0; i < traits.GetSlotCount(); ++i) {
    SlotInfo* slot = traits.GetSlotInfo(i);
    if (!slot || !slot->GetName() || slot->IsReadOnly() || !IsPublic(vm, slot->GetNamespace())) continue;
    const SlotInfo::BindingKind kind = slot->GetKind();
    if (!((kind >= SlotInfo::Bind_ValueArray && kind < SlotInfo::Bind_Const) || kind == SlotInfo::Bind_GetterSetter)) continue;
    ASString name(slot->GetName());
    bool seen = false;
    for (const ASString& n : out.names) seen = seen || n == name;
    if (seen) continue;
    out.slots.push_back(i);
    out.names.push_back(name);
  }
}

// Calls readExternal or writeExternal with the array: by the interface's own name of the method,
// which every implementing class answers to (compilers may place the method itself in another
// namespace than the public one), else by its public name.
bool CallExternal(VM& vm, Object& object, const char* method, ByteArrayInstance& bytes) {
  const ASString name = vm.MakeString(method);
  Namespace* ns = vm.GetPublicNamespace();
  ClassTraits* ext = vm.GetClassTraitsForType(kIExternalizableType);
  // The method's slot is looked up on IExternalizable's instance traits. Its namespace is used
  // only when the object's own traits have a slot of that name in that same namespace; otherwise
  // the call stays in the public namespace.
  if (InstanceTraits* iface = ext ? ext->GetInstanceTraits() : nullptr) {
    const int64_t index = iface->GetSlots().FindFirstByName(name.GetNode());
    SlotInfo* slot = index >= 0 ? iface->GetSlotInfo(uint64_t(index)) : nullptr;
    if (slot && slot->GetNamespace()) {
      uint64_t found = 0;
      if (object.GetTraits()->FindSlotInNamespace(name.GetNode(), *slot->GetNamespace(), &found)) ns = slot->GetNamespace();
    }
  }
  Value result;
  Value arg(static_cast<Object*>(&bytes));
  // The array is the only argument; the method's return value is discarded, and only the call's
  // success is returned.
  return object.CallProperty(Multiname(ns, Value(name)), result, 1, &arg);
}

// Seven bits per byte with the high bit set on every byte but the last, except that a fourth byte
// carries all eight bits. For example, 300 (0x12C) becomes 0x82 0x2C. A value of 2^29 or more
// returns false and leaves out and n untouched.
bool EncodeU29(uint32_t v, uint8_t* out, size_t& n) {
  if (v >= kU29Limit) return false;
  if (v < 0x80) {
    out[0] = uint8_t(v);
    n = 1;
  } else if (v < 0x4000) {
    out[0] = uint8_t(0x80 | (v >> 7));
    out[1] = uint8_t(v & 0x7F);
    n = 2;
  } else if (v < 0x200000) {
    out[0] = uint8_t(0x80 | (v >> 14));
    out[1] = uint8_t(0x80 | ((v >> 7) & 0x7F));
    out[2] = uint8_t(v & 0x7F);
    n = 3;
  } else {
    out[0] = uint8_t(0x80 | (v >> 22));
    out[1] = uint8_t(0x80 | ((v >> 15) & 0x7F));
    out[2] = uint8_t(0x80 | ((v >> 8) & 0x7F));
    out[3] = uint8_t(v);
    n = 4;
  }
  return true;
}

// ---- writing ----

class Writer {
 public:
  Writer(VM& vm, ByteArrayInstance& bytes) : vm_(vm), bytes_(bytes) {}

  // On failure the bytes gathered so far are still flushed, so the array holds the output written
  // up to the error. A write that finished but left an exception pending also returns false.
  bool Run(const Value& v) {
    const bool ok = WriteValue(v) && Flush();
    if (!ok) Flush();
    return ok && !vm_.IsExceptionPending();
  }

 private:
  // Bytes gather here and reach the array in one write step, and before every writeExternal,
  // which writes to the array itself.
  bool Flush() {
    if (out_.empty()) return true;
    const bool ok = bytes_.Write(out_.data(), out_.size());
    out_.clear();
    return ok;
  }
  void Byte(uint8_t b) { out_.push_back(char(b)); }
  bool U29(uint32_t v) {
    uint8_t x[4];
    size_t n = 0;
    if (!EncodeU29(v, x, n)) {
      // Range error for a value the format cannot hold; nothing is appended.
      vm_.ThrowRangeError(VM::Error(vm_, 1506));
      return false;
    }
    out_.append(reinterpret_cast<const char*>(x), n);
    return true;
  }
  // Length-with-inline-flag: n × 2 + 1.
  bool Inline(uint64_t n) {
    // The count must be below 2^28 so that n × 2 + 1 stays under the U29 limit; 5, for example,
    // goes out as 11 (0x0B).
    if (n >= kU29Limit / 2) {
      vm_.ThrowRangeError(VM::Error(vm_, 1506));
      return false;
    }
    return U29(uint32_t(n * 2 + 1));
  }
  void Double(double d) {
    // Every NaN (where d == d fails) goes out as this one bit pattern; any other double keeps its
    // bits, most significant byte first.
    uint64_t bits = 0x7FF8000000000000ull;
    if (d == d) std::memcpy(&bits, &d, 8);
    char x[8];
    for (int i = 0; i < 8; ++i) x[i] = char(bits >> ((7 - i) * 8));
    out_.append(x, 8);
  }
  void Big32(uint32_t v) {
    const char x[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    out_.append(x, 4);
  }
  bool Text(const char* text, size_t size) {
    // The empty string is written as U29 1 and never enters the table, as the reader also leaves
    // it out.
    if (size == 0) return U29(1);
    auto found = strings_.find(std::string_view(text, size));
    // A string already sent goes out as its index × 2, the low bit clear meaning a reference: "a"
    // sent first is 0x03 'a', and each later "a" is 0x00.
    if (found != strings_.end()) return U29(found->second * 2);
    // Indexes follow first-sent order, as the reader's strings_ vector grows.
    const uint32_t index = uint32_t(strings_.size());
    strings_.emplace(std::string(text, size), index);
    if (!Inline(size)) return false;
    out_.append(text, size);
    return true;
  }
  bool Text(const ASString& s) { return Text(s.ToCStr(), s.GetSize()); }

  // The reference step of complex values: true when a reference was written (*done set).
  bool Reference(Object* o, bool& done) {
    // Arrays, dates, byte arrays, dictionaries, vectors, XML and objects share one index space in
    // first-written order, matching the reader's single objects_ table. An object is entered
    // before its contents are written, so a cycle back to it becomes a reference. Callers return
    // at once when done is set or the write failed.
    auto found = objects_.find(o);
    done = found != objects_.end();
    if (done) return U29(found->second * 2);
    objects_.emplace(o, uint32_t(held_.size()));
    held_.emplace_back(o);
    return true;
  }

  bool WriteValue(const Value& v) {
    switch (v.GetKind()) {
      case Value::Kind_Undefined:
        Byte(kUndefined);
        return true;
      case Value::Kind_Boolean:
        Byte(v.AsBool() ? kTrue : kFalse);
        return true;
      case Value::Kind_Int:
        // An int in range goes out as its low 29 bits: -1 becomes 0x1FFFFFFF, written as FF FF FF
        // FF.
        if (v.AsInt() >= kIntLow && v.AsInt() <= kIntHigh) {
          Byte(kInteger);
          return U29(uint32_t(v.AsInt()) & (kU29Limit - 1));
        }
        Byte(kDouble);
        Double(v.AsInt());
        return true;
      case Value::Kind_UInt:
        // A uint above kIntHigh would read back as negative through the integer marker, so it goes
        // out as a double.
        if (v.AsUInt() <= uint32_t(kIntHigh)) {
          Byte(kInteger);
          return U29(v.AsUInt());
        }
        Byte(kDouble);
        Double(v.AsUInt());
        return true;
      case Value::Kind_Number:
        Byte(kDouble);
        Double(v.AsNumber());
        return true;
      case Value::Kind_String:
        // A null string is written as null, not as a string.
        if (v.IsNullString()) {
          Byte(kNull);
          return true;
        }
        Byte(kString);
        return Text(v.AsString());
      case Value::Kind_Namespace:
        // A namespace travels as its URI: a reader meets an ordinary string.
        if (!v.GetNamespace()) {
          Byte(kNull);
          return true;
        }
        Byte(kString);
        return Text(v.GetNamespace()->GetUri());
      case Value::Kind_Object:
        if (!v.GetObject()) {
          Byte(kNull);
          return true;
        }
        if (IsFunctionObject(v)) {
          Byte(kUndefined);
          return true;
        }
        // Only object values count toward the depth; going past kAmf3MaxDepth throws. The count
        // comes down again after WriteObject, whether it succeeded or not.
        if (++depth_ > kAmf3MaxDepth) {
          vm_.ThrowError(VM::Error(vm_, 1023));
          return false;
        }
        {
          const bool ok = WriteObject(*v.GetObject());
          --depth_;
          return ok;
        }
      default:
        // Any other kind of value cannot be encoded and throws an argument error.
        vm_.ThrowArgumentError(VM::Error(vm_, 1508));
        return false;
    }
  }

  bool WriteObject(Object& o) {
    Traits* traits = o.GetTraits();
    // Traits for which IsAbcTraits holds go down the generic object path whatever their type code,
    // as does any object whose cast below fails.
    const uint32_t code = traits->IsAbcTraits() ? uint32_t(Traits::Type_Any) : traits->GetTypeCode();
    switch (code) {
      case Traits::Type_Array:
        if (auto* a = dynamic_cast<ArrayInstance*>(&o)) return WriteArray(*a);
        break;
      case Traits::Type_ByteArray:
        if (auto* b = dynamic_cast<ByteArrayInstance*>(&o)) return WriteBytes(*b);
        break;
      case Traits::Type_Date:
        if (auto* d = dynamic_cast<DateInstance*>(&o)) {
          Byte(kDate);
          bool done = false;
          if (!Reference(&o, done) || done) return !vm_.IsExceptionPending();
          // The inline flag with no count, then the time as a double.
          Byte(0x01);
          Double(d->GetTime());
          return true;
        }
        break;
      case Traits::Type_Dictionary:
        if (auto* d = dynamic_cast<DictionaryInstance*>(&o)) return WriteDictionary(*d);
        break;
      case Traits::Type_VectorInt:
      case Traits::Type_VectorUInt:
        if (auto* vec = dynamic_cast<VectorBase*>(&o)) return WriteIntVector(*vec, code == Traits::Type_VectorInt ? kVectorInt : kVectorUInt);
        break;
      case Traits::Type_VectorNumber:
        if (auto* vec = dynamic_cast<VectorBase*>(&o)) return WriteNumberVector(*vec);
        break;
      case Traits::Type_VectorString:
      case Traits::Type_VectorObject:
        if (auto* vec = dynamic_cast<VectorBase*>(&o)) return WriteValueVector(*vec, code == Traits::Type_VectorString);
        break;
      case Traits::Type_XML:
        if (dynamic_cast<XML*>(&o)) return WriteXML(o);
        break;
      default:
        break;
    }
    return WriteGeneric(o);
  }

  // The dense count comes first, then the elements from index dense onward under decimal keys,
  // ended by the empty string, then the dense elements in order. For example, [a, b] with [5] = c
  // gives 0x05, "5", c, 0x01, a, b. Properties not in the storage are not written.
  bool WriteArray(ArrayInstance& a) {
    Byte(kArray);
    bool done = false;
    if (!Reference(&a, done) || done) return !vm_.IsExceptionPending();
    const SparseArray& storage = a.GetStorage();
    const size_t dense = storage.GetDenseSize();
    if (!Inline(dense)) return false;
    // The elements past the dense run go by their index text.
    for (int64_t i = storage.NextIndex(dense ? int64_t(dense - 1) : SparseArray::kNoIndex); i != SparseArray::kNoIndex;
         i = storage.NextIndex(i)) {
      if (uint64_t(i) < dense) continue;
      const Value& element = storage.At(uint64_t(i));
      if (IsFunctionObject(element)) continue;
      const std::string key = std::to_string(i);
      if (!Text(key.data(), key.size()) || !WriteValue(element)) return false;
    }
    if (!U29(1)) return false;
    for (size_t i = 0; i < dense; ++i) {
      // The element is copied: a getter run by a nested write may change the array.
      const Value element = i < storage.GetDenseSize() ? storage.At(i) : Value();
      if (!WriteValue(element)) return false;
    }
    return true;
  }

  bool WriteBytes(ByteArrayInstance& b) {
    Byte(kByteArray);
    bool done = false;
    if (!Reference(&b, done) || done) return !vm_.IsExceptionPending();
    const uint32_t n = b.GetLength();
    if (!Inline(n)) return false;
    // The whole content goes out, whatever the array's position.
    if (n) out_.append(reinterpret_cast<const char*>(b.GetData()), n);
    return true;
  }

  bool WriteDictionary(DictionaryInstance& d) {
    Byte(kDictionary);
    bool done = false;
    if (!Reference(&d, done) || done) return !vm_.IsExceptionPending();
    // Entries whose weak key has gone are not enumerated, so the count is of those written.
    std::vector<std::pair<Value, Value>> entries;
    for (uint32_t i = d.GetNextIndex(0); i != 0; i = d.GetNextIndex(i)) {
      Value key, value;
      d.GetNameValueAt(i, key);
      d.GetValueAt(i, value);
      entries.emplace_back(key, value);
    }
    if (!Inline(entries.size())) return false;
    // The weak-keys flag byte follows the count.
    Byte(d.HasWeakKeys() ? 1 : 0);
    for (const auto& [key, value] : entries) {
      if (!WriteValue(key) || !WriteValue(value)) return false;
    }
    return true;
  }

  bool WriteIntVector(VectorBase& vec, Marker marker) {
    Byte(marker);
    bool done = false;
    if (!Reference(&vec, done) || done) return !vm_.IsExceptionPending();
    const uint64_t n = vec.GetLength();
    if (!Inline(n)) return false;
    // The fixed flag, then each element as four big-endian bytes; int elements go by their bit
    // pattern.
    Byte(vec.IsFixed() ? 1 : 0);
    Value e;
    for (uint64_t i = 0; i < n; ++i) {
      vec.GetValue(i, e);
      Big32(e.GetKind() == Value::Kind_Int ? uint32_t(e.AsInt()) : e.AsUInt());
    }
    return true;
  }

  bool WriteNumberVector(VectorBase& vec) {
    Byte(kVectorDouble);
    bool done = false;
    if (!Reference(&vec, done) || done) return !vm_.IsExceptionPending();
    const uint64_t n = vec.GetLength();
    if (!Inline(n)) return false;
    Byte(vec.IsFixed() ? 1 : 0);
    out_.reserve(out_.size() + size_t(n) * 8);
    Value e;
    for (uint64_t i = 0; i < n; ++i) {
      vec.GetValue(i, e);
      Double(e.AsNumber());
    }
    return true;
  }

  bool WriteValueVector(VectorBase& vec, bool strings) {
    // Vector.<String> also goes under the object-vector marker, named "String". Its elements
    // follow as bare strings without markers, and a null or non-string element becomes the builtin
    // string.
    Byte(kVectorObject);
    bool done = false;
    if (!Reference(&vec, done) || done) return !vm_.IsExceptionPending();
    const uint64_t n = vec.GetLength();
    if (!Inline(n)) return false;
    Byte(vec.IsFixed() ? 1 : 0);
    if (strings) {
      if (!Text("String", 6)) return false;
    } else {
      // The element class by the name it was registered under, so that a reader finds it again;
      // an unregistered class by its own name, which a reader takes for Object.
      ClassTraits* element = vec.GetElementClass();
      ASString name = element ? vm_.GetRegisteredName(element) : vm_.GetBuiltin(0);
      if (element && name.IsEmpty()) name = element->GetName();
      // A vector with no element class is named "*".
      if (!element) name = vm_.MakeString("*");
      if (!Text(name)) return false;
    }
    // The bound is checked again on each pass because a nested write may shorten the vector.
    for (uint64_t i = 0; i < n && i < vec.GetLength(); ++i) {
      Value e;
      vec.GetValue(i, e);
      if (strings) {
        ASString s = vm_.GetBuiltin(0);
        if (e.IsString() && !e.IsNullString()) s = e.AsString();
        if (!Text(s)) return false;
      } else if (!WriteValue(e)) {
        return false;
      }
    }
    return true;
  }

  bool WriteXML(Object& o) {
    Byte(kXML);
    bool done = false;
    if (!Reference(&o, done) || done) return !vm_.IsExceptionPending();
    auto* node = dynamic_cast<XML*>(&o);
    const ASString s = node ? ToXMLStringOf(vm_, node) : vm_.GetBuiltin(0);
    if (vm_.IsExceptionPending()) return false;
    // Not entered in the string table.
    if (!Inline(s.GetSize())) return false;
    out_.append(s.ToCStr(), s.GetSize());
    return true;
  }

  // Each traits' members are collected once per writer and then served from sealed_.
  const SealedMembers& SealedOf(Traits& traits) {
    auto found = sealed_.find(&traits);
    if (found != sealed_.end()) return found->second;
    SealedMembers& members = sealed_[&traits];
    CollectSealed(vm_, traits, members);
    return members;
  }

  bool WriteGeneric(Object& o) {
    Byte(kObject);
    bool done = false;
    if (!Reference(&o, done) || done) return !vm_.IsExceptionPending();
    Traits* traits = o.GetTraits();
    // The table's nodes stay where they are when a getter adds another class's entry.
    const SealedMembers& sealed = SealedOf(*traits);
    // An externalizable class writes its members itself: as the format has it, its traits name
    // none, so that any reader calls readExternal at once.
    const size_t named = sealed.externalizable ? 0 : sealed.names.size();
    // 3 marks an inline object with inline traits, 4 externalizable, 8 dynamic, and the sealed
    // count sits from bit 4 up. A dynamic object with two sealed names gives 3 + 8 + 32 = 43
    // (0x2B). Traits are always written inline, never as a reference.
    if (!U29(uint32_t(3 + 4 * sealed.externalizable + 8 * sealed.dynamic + 16 * named))) return false;
    ClassTraits* cls = vm_.GetClassTraitsOfValue(Value(&o));
    if (!Text(cls ? vm_.GetRegisteredName(cls) : vm_.GetBuiltin(0))) return false;
    for (size_t i = 0; i < named; ++i) {
      if (!Text(sealed.names[i])) return false;
    }
    const Value self(&o);
    if (sealed.externalizable) {
      // writeExternal writes to the array directly, so everything gathered so far must reach the
      // array first, or it would land after the method's bytes.
      if (!Flush()) return false;
      return CallExternal(vm_, o, "writeExternal", bytes_);
    }
    for (uint64_t slot : sealed.slots) {
      Value member;
      // A read that fails with no exception pending does not stop the write; the member is written
      // as the failed read left it.
      if (!traits->GetSlots().GetSlotValue(vm_, slot, member, self)) {
        if (vm_.IsExceptionPending()) return false;
      }
      if (!WriteValue(member)) return false;
    }
    if (sealed.dynamic) {
      // Copied first: a nested getter may add or remove attributes.
      std::vector<std::pair<ASString, Value>> attrs;
      if (const DynAttrHash* table = o.GetDynamicAttrs()) {
        for (int64_t e = table->NextUsed(-1); e >= 0; e = table->NextUsed(e)) {
          ASString name(table->KeyAt(e).name);
          const Value& value = table->ValueAt(e);
          // An empty name would read as the end marker, so such attributes are skipped, as are
          // functions.
          if (name.IsEmpty() || IsFunctionObject(value)) continue;
          attrs.emplace_back(name, value);
        }
      }
      for (const auto& [name, value] : attrs) {
        if (!Text(name) || !WriteValue(value)) return false;
      }
      // Only a dynamic object's members end with the empty name: a reader looks for it only then.
      return U29(1);
    }
    return true;
  }

  VM& vm_;
  ByteArrayInstance& bytes_;
  std::string out_;
  // Looked up by view: a name met again costs no copy.
  struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view v) const { return std::hash<std::string_view>()(v); }
  };
  // The transparent hash and std::equal_to<> let find take a string_view without building a
  // string.
  std::unordered_map<std::string, uint32_t, TextHash, std::equal_to<>> strings_;
  std::unordered_map<const Object*, uint32_t> objects_;
  // Counted: a getter or writeExternal may drop an object written earlier, whose address a new
  // object could then take.
  std::vector<GcPtr<Object>> held_;
  std::unordered_map<const Traits*, SealedMembers> sealed_;
  unsigned depth_ = 0;
};

// ---- reading ----

struct ReadTraits {
  ClassTraits* cls = nullptr;  // null: Object
  std::vector<ASString> names;
  bool dynamic = false;
  bool externalizable = false;
};

// Reads from the array's current position onward, leaving the position after the last byte used.
class Reader {
 public:
  Reader(VM& vm, ByteArrayInstance& bytes) : vm_(vm), bytes_(bytes) {}

  bool Run(Value& out) { return ReadValue(out) && !vm_.IsExceptionPending(); }

 private:
  uint32_t Left() const { return bytes_.GetBytesAvailable(); }
  bool Fail1506() {
    vm_.ThrowRangeError(VM::Error(vm_, 1506));
    return false;
  }
  bool Byte(uint8_t& b) { return bytes_.Read(&b, 1); }
  // The inverse of EncodeU29: up to three 7-bit groups while the high bit is set, then a fourth
  // byte of eight bits, so 0x82 0x2C gives 300. It fails when a byte cannot be read.
  bool U29(uint32_t& v) {
    v = 0;
    for (int i = 0; i < 4; ++i) {
      uint8_t b = 0;
      if (!Byte(b)) return false;
      if (i == 3) {
        v = (v << 8) | b;
        return true;
      }
      v = (v << 7) | (b & 0x7F);
      if (!(b & 0x80)) return true;
    }
    return true;
  }
  bool Double(double& d) {
    uint8_t x[8];
    if (!bytes_.Read(x, 8)) return false;
    uint64_t bits = 0;
    for (uint8_t b : x) bits = (bits << 8) | b;
    std::memcpy(&d, &bits, 8);
    return true;
  }
  bool Big32(uint32_t& v) {
    uint8_t x[4];
    if (!bytes_.Read(x, 4)) return false;
    v = (uint32_t(x[0]) << 24) | (uint32_t(x[1]) << 16) | (uint32_t(x[2]) << 8) | x[3];
    return true;
  }
  bool Text(ASString& out) {
    uint32_t u = 0;
    if (!U29(u)) return false;
    if (!(u & 1)) {
      // A reference past the strings read so far is a range error.
      if (u / 2 >= strings_.size()) return Fail1506();
      out = strings_[u / 2];
      return true;
    }
    if (!bytes_.ReadUTFBytes(u / 2, out)) return false;
    // Only non-empty strings are entered, matching the writer's table.
    if (u / 2) strings_.push_back(out);
    return true;
  }
  // The header of a complex value: a reference (into out, *done set) or the inline count.
  bool Header(uint32_t& count, Value& out, bool& done) {
    uint32_t u = 0;
    if (!U29(u)) return false;
    done = !(u & 1);
    if (done) {
      // A complex reference must name an object already read; it is returned without reading
      // anything further.
      if (u / 2 >= objects_.size()) return Fail1506();
      out = objects_[u / 2];
      return true;
    }
    count = u / 2;
    return true;
  }
  // A count of items each at least `size` bytes long, against the bytes left.
  bool Fits(uint64_t count, uint64_t size) {
    // Rejects a count that could not fit in the bytes left before anything is built or looped
    // over; for example, a double vector claiming 100 elements with 50 bytes left. The count is
    // below 2^28 and the size at most 8, so the product cannot overflow.
    if (count * size <= Left()) return true;
    ThrowEOFError(vm_);
    return false;
  }
  bool Construct(const ClassTypeRecord& type, Value& out, unsigned argc, Value* argv) {
    bool ok = false;
    vm_.ConstructByTypeRecord(ok, type, out, argc, argv);
    // Success needs a non-null object as the result and no pending exception.
    return ok && out.IsObject() && out.GetObject() && !vm_.IsExceptionPending();
  }
  bool ConstructOf(Class* cls, Value& out) {
    if (!cls) {
      vm_.RaiseMemoryError();
      return false;
    }
    cls->Construct(out, 0, nullptr);
    return out.IsObject() && out.GetObject() && !vm_.IsExceptionPending();
  }

  bool ReadValue(Value& out) {
    uint8_t marker = 0;
    if (!Byte(marker)) return false;
    switch (marker) {
      case kUndefined:
        out.SetUndefined();
        return true;
      case kNull:
        out.SetNull();
        return true;
      case kFalse:
      case kTrue:
        out.SetBool(marker == kTrue);
        return true;
      case kInteger: {
        uint32_t u = 0;
        if (!U29(u)) return false;
        // Bit 28 is the sign: 0x1FFFFFFF sign-extends to -1.
        out.SetSInt32((u & 0x10000000u) ? int32_t(u | 0xE0000000u) : int32_t(u));
        return true;
      }
      case kDouble: {
        double d = 0;
        if (!Double(d)) return false;
        out.SetNumber(d);
        return true;
      }
      case kString: {
        ASString s = vm_.GetBuiltin(0);
        if (!Text(s)) return false;
        out.AssignString(s);
        return true;
      }
      default:
        break;
    }
    if (marker > kDictionary) {
      // An unknown marker becomes undefined without consuming any more bytes.
      out.SetUndefined();
      return true;
    }
    if (++depth_ > kAmf3MaxDepth) {
      vm_.ThrowError(VM::Error(vm_, 1023));
      return false;
    }
    const bool ok = ReadComplex(marker, out);
    --depth_;
    return ok;
  }

  bool ReadComplex(uint8_t marker, Value& out) {
    switch (marker) {
      case kXMLDocument:
      case kXML:
        return ReadXML(marker, out);
      case kDate:
        return ReadDate(out);
      case kArray:
        return ReadArray(out);
      case kObject:
        return ReadObject(out);
      case kByteArray:
        return ReadBytes(out);
      case kVectorInt:
      case kVectorUInt:
      case kVectorDouble:
      case kVectorObject:
        return ReadVector(marker, out);
      case kDictionary:
        return ReadDictionary(out);
      default:
        out.SetUndefined();
        return true;
    }
  }

  bool ReadXML(uint8_t marker, Value& out) {
    uint32_t n = 0;
    bool done = false;
    if (!Header(n, out, done) || done) return !vm_.IsExceptionPending();
    if (!Fits(n, 1)) return false;
    ASString text = vm_.GetBuiltin(0);
    if (!bytes_.ReadUTFBytes(n, text)) return false;
    Value arg(text);
    if (marker == kXML) {
      if (!Construct(kXMLType, out, 1, &arg)) return false;
    } else {
      // An XMLDocument: flash.xml's classes are shells that cannot hold a parsed document, so
      // the document comes back as its text.
      out = arg;
    }
    objects_.push_back(out);
    return true;
  }

  bool ReadDate(Value& out) {
    uint32_t n = 0;
    bool done = false;
    if (!Header(n, out, done) || done) return !vm_.IsExceptionPending();
    double t = 0;
    if (!Double(t)) return false;
    Value arg(t);
    if (!Construct(kDateType, out, 1, &arg)) return false;
    objects_.push_back(out);
    return true;
  }

  bool ReadArray(Value& out) {
    uint32_t dense = 0;
    bool done = false;
    if (!Header(dense, out, done) || done) return !vm_.IsExceptionPending();
    GcPtr<Object> made;
    vm_.MakeArray(made);
    auto* array = made ? dynamic_cast<ArrayInstance*>(made.Get()) : nullptr;
    if (!array) return false;
    out.AssignObject(array);
    // Entered before the elements are read, so an element that refers back to the array resolves
    // to it.
    objects_.push_back(out);
    for (;;) {
      ASString key = vm_.GetBuiltin(0);
      if (!Text(key)) return false;
      if (key.IsEmpty()) break;
      Value element;
      if (!ReadValue(element)) return false;
      // An index names an element; any other key, as the format has it, a named property.
      if (!array->SetProperty(Multiname(vm_.GetPublicNamespace(), Value(key)), element)) return false;
    }
    // Checked only after the associative part, against the bytes still left.
    if (!Fits(dense, 1)) return false;
    for (uint32_t i = 0; i < dense; ++i) {
      Value element;
      if (!ReadValue(element)) return false;
      if (!array->GetStorage().Set(i, element)) {
        vm_.RaiseMemoryError();
        return false;
      }
    }
    return true;
  }

  bool ReadBytes(Value& out) {
    uint32_t n = 0;
    bool done = false;
    if (!Header(n, out, done) || done) return !vm_.IsExceptionPending();
    if (!Fits(n, 1)) return false;
    GcPtr<Object> made;
    vm_.MakeByteArray(made);
    auto* target = made ? dynamic_cast<ByteArrayInstance*>(made.Get()) : nullptr;
    if (!target) return false;
    // The n bytes are copied straight from the source at its position, which then moves past them;
    // the new array starts at position 0.
    const uint32_t from = bytes_.GetPosition();
    if (n && !target->Write(bytes_.GetData() + from, n)) return false;
    target->SetPosition(0);
    bytes_.SetPosition(from + n);
    out.AssignObject(target);
    objects_.push_back(out);
    return true;
  }

  bool ReadVector(uint8_t marker, Value& out) {
    uint32_t n = 0;
    bool done = false;
    if (!Header(n, out, done) || done) return !vm_.IsExceptionPending();
    uint8_t fixed = 0;
    if (!Byte(fixed)) return false;
    // The smallest possible size of one element: eight bytes per double, four per int or uint, and
    // one for an object's marker.
    const uint64_t size = marker == kVectorDouble ? 8 : marker == kVectorObject ? 1 : 4;
    if (!Fits(n, size)) return false;
    Class* cls = nullptr;
    bool strings = false;
    if (marker == kVectorInt) {
      cls = vm_.GetVectorIntInstanceTraits()->GetClass();
    } else if (marker == kVectorUInt) {
      cls = vm_.GetVectorUIntInstanceTraits()->GetClass();
    } else if (marker == kVectorDouble) {
      cls = vm_.GetVectorNumberInstanceTraits()->GetClass();
    } else {
      ASString name = vm_.GetBuiltin(0);
      if (!Text(name)) return false;
      strings = name == vm_.MakeString("String");
      if (strings) {
        cls = vm_.GetVectorStringInstanceTraits()->GetClass();
      } else {
        // An empty or unregistered element name gives Vector.<Object>.
        ClassTraits* element = name.IsEmpty() ? nullptr : vm_.GetRegisteredClass(name);
        ClassTraits* vectorTraits = ApplyVectorType(vm_, element ? element : vm_.GetObjectClass());
        cls = vectorTraits && vectorTraits->GetInstanceTraits() ? vectorTraits->GetInstanceTraits()->GetClass() : nullptr;
      }
    }
    if (!ConstructOf(cls, out)) return false;
    auto* vec = dynamic_cast<VectorBase*>(out.GetObject());
    if (!vec) return false;
    objects_.push_back(out);
    for (uint32_t i = 0; i < n; ++i) {
      Value element;
      if (marker == kVectorInt || marker == kVectorUInt) {
        uint32_t v = 0;
        if (!Big32(v)) return false;
        if (marker == kVectorInt) {
          element.SetSInt32(int32_t(v));
        } else {
          element.SetUInt32(v);
        }
      } else if (marker == kVectorDouble) {
        double d = 0;
        if (!Double(d)) return false;
        element.SetNumber(d);
      } else if (strings) {
        ASString s = vm_.GetBuiltin(0);
        if (!Text(s)) return false;
        element.AssignString(s);
      } else if (!ReadValue(element)) {
        return false;
      }
      Value coerced;
      // Each element is coerced to the vector's element type, and a failed coercion ends the read.
      if (!vec->CheckCoerce(element, coerced)) return false;
      if (!vec->PushValue(coerced)) {
        vm_.RaiseMemoryError();
        return false;
      }
    }
    // The fixed flag is applied only after all pushes.
    vec->SetFixed(fixed != 0);
    return true;
  }

  bool ReadDictionary(Value& out) {
    uint32_t n = 0;
    bool done = false;
    if (!Header(n, out, done) || done) return !vm_.IsExceptionPending();
    uint8_t weak = 0;
    if (!Byte(weak)) return false;
    // Each entry is at least two bytes: the key's marker and the value's.
    if (!Fits(n, 2)) return false;
    Value arg(weak != 0);
    if (!Construct(kDictionaryType, out, 1, &arg)) return false;
    auto* d = dynamic_cast<DictionaryInstance*>(out.GetObject());
    if (!d) return false;
    objects_.push_back(out);
    for (uint32_t i = 0; i < n; ++i) {
      Value key, value;
      if (!ReadValue(key) || !ReadValue(value)) return false;
      if (!d->Store(key, value)) {
        if (!vm_.IsExceptionPending()) vm_.RaiseMemoryError();
        return false;
      }
    }
    return true;
  }

  bool ReadObject(Value& out) {
    uint32_t u = 0;
    if (!U29(u)) return false;
    // With the low bit clear this is an object reference, as in Header.
    if (!(u & 1)) {
      if (u / 2 >= objects_.size()) return Fail1506();
      out = objects_[u / 2];
      return true;
    }
    size_t traitsIndex = 0;
    if (!(u & 2)) {
      // With bit 1 clear, the bits from 2 up index a traits entry read earlier.
      if (u / 4 >= traits_.size()) return Fail1506();
      traitsIndex = u / 4;
    } else {
      ReadTraits t;
      t.externalizable = (u & 4) != 0;
      t.dynamic = (u & 8) != 0;
      ASString name = vm_.GetBuiltin(0);
      if (!Text(name)) return false;
      // Only classes the movie registered under a name are constructed.
      t.cls = name.IsEmpty() ? nullptr : vm_.GetRegisteredClass(name);
      // From 0x2B, for example, come inline traits, dynamic, not externalizable, and two sealed
      // names.
      const uint32_t count = u >> 4;
      if (!Fits(count, 1)) return false;
      for (uint32_t i = 0; i < count; ++i) {
        ASString member = vm_.GetBuiltin(0);
        if (!Text(member)) return false;
        t.names.push_back(member);
      }
      traitsIndex = traits_.size();
      // The traits are entered before any member is read, so a nested object can refer to them.
      traits_.push_back(std::move(t));
    }
    // Copied: reading members may add traits and move the table.
    const ReadTraits t = traits_[traitsIndex];
    if (t.cls) {
      Class* cls = t.cls->GetInstanceTraits() ? t.cls->GetInstanceTraits()->GetClass() : nullptr;
      if (!ConstructOf(cls, out)) return false;
    } else {
      GcPtr<Object> made;
      vm_.MakeObject(made);
      if (!made) return false;
      out.AssignObject(made.Get());
    }
    Object* object = out.GetObject();
    // Entered before any member is read, so a member referring back to the object resolves to it.
    objects_.push_back(out);
    if (t.externalizable) {
      // Only the writer's class knows how many bytes its writeExternal wrote: a class here that
      // cannot read them ends the read.
      SealedMembers members;
      if (t.cls) CollectSealed(vm_, *object->GetTraits(), members);
      // An unregistered name yields a plain Object, which cannot read external data, so it fails
      // here too.
      if (!members.externalizable) {
        vm_.ThrowArgumentError(VM::Error(vm_, 1508));
        return false;
      }
      return CallExternal(vm_, *object, "readExternal", bytes_);
    }
    for (const ASString& name : t.names) {
      Value member;
      if (!ReadValue(member)) return false;
      // Sealed names are set as public properties; a failed set ends the read.
      if (!object->SetProperty(Multiname(vm_.GetPublicNamespace(), Value(name)), member)) return false;
    }
    if (t.dynamic) {
      for (;;) {
        ASString name = vm_.GetBuiltin(0);
        if (!Text(name)) return false;
        if (name.IsEmpty()) break;
        Value member;
        if (!ReadValue(member)) return false;
        if (!object->AddDynamicAttr(name, member, 0)) {
          vm_.RaiseMemoryError();
          return false;
        }
      }
    }
    return true;
  }

  VM& vm_;
  ByteArrayInstance& bytes_;
  std::vector<ASString> strings_;
  std::vector<Value> objects_;
  std::vector<ReadTraits> traits_;
  unsigned depth_ = 0;
};

}  // namespace

bool Amf3Read(ByteArrayInstance& bytes, Value& out) {
  Reader reader(bytes.GetVM(), bytes);
  Value made;
  if (!reader.Run(made)) return false;
  // out changes only on success; on failure it keeps its earlier value.
  out = made;
  return true;
}

bool Amf3Write(ByteArrayInstance& bytes, const Value& value) {
  Writer writer(bytes.GetVM(), bytes);
  // The writer's tables live only for this call.
  return writer.Run(value);
}

}  // namespace Calyxa::Orl::AS3
