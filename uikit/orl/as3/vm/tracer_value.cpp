// Interning and joining of the translator's abstract values.

#include "uikit/orl/as3/vm/tracer_value.h"

#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/object.h"
#include "uikit/orl/as3/vm/value.h"
#include "uikit/orl/as3/vm/vm.h"

#include <cstring>

namespace Calyxa::Orl::AS3 {

namespace {

// The bucket index masks the hash with kBuckets - 1, so this count must stay a power of two; 256
// buckets use the hash's low eight bits.
constexpr size_t kBuckets = 256;

// Each ClassTraits parent is read as a ClassTraits, so JoinValues can walk a class chain with this
// helper.
const ClassTraits* ParentClass(const ClassTraits* c) { return static_cast<const ClassTraits*>(c->GetParent()); }

}  // namespace

// Interns the fixed records once per table, so Null(), True() and the type values are fixed
// pointers for the whole translation. The value types come from OfType, which makes them
// NeverNull.
TracerValueTable::TracerValueTable(VM& vm)
    : vm_(vm),
      anyClass_(vm.GetClassClass()),
      objectClass_(vm.GetObjectClass()),
      booleanClass_(vm.GetBooleanClass()),
      numberClass_(vm.GetNumberClass()),
      intClass_(vm.GetIntClass()),
      uintClass_(vm.GetUIntClass()),
      stringClass_(vm.GetStringClass()),
      voidClass_(vm.GetVoidClass()),
      buckets_(kBuckets) {
  using V = TracerValue;
  V v;
  v.flags = V::MakeFlags(V::Kind_Type, V::IsNull);
  v.type = objectClass_;
  null_ = Intern(v);
  v = V();
  v.flags = V::MakeFlags(V::Kind_Void);
  v.type = voidClass_;
  void_ = Intern(v);
  v = V();
  v.flags = V::MakeFlags(V::Kind_Undefined);
  v.type = anyClass_;
  undefined_ = Intern(v);
  // v is not reset here, so NoValue keeps the any type from undefined and differs from it only in
  // its kind bits.
  v.flags = V::MakeFlags(V::Kind_NoValue);
  noValue_ = Intern(v);
  v = V();
  v.flags = V::MakeFlags(V::Kind_Boolean);
  v.type = booleanClass_;
  v.payload.b = 1;
  true_ = Intern(v);
  v.payload.b = 0;
  false_ = Intern(v);
  boolean_ = OfType(booleanClass_);
  number_ = OfType(numberClass_);
  int_ = OfType(intClass_);
  uint_ = OfType(uintClass_);
  any_ = OfType(anyClass_);
}

const TracerValue* TracerValueTable::Any() const { return any_; }

// Any index above 2 falls to the default and yields false_, not only index 3.
const TracerValue* TracerValueTable::Special(unsigned index) const {
  switch (index) {
    case 0:
      return null_;
    case 1:
      return undefined_;
    case 2:
      return true_;
    default:
      return false_;
  }
}

// Only the kind and the low three flag bits (the with bit and the qualifier) are compared, plus
// the static type. After that the payload decides for each kind that has one, and kinds with no
// payload are equal once these match.
bool TracerValueTable::Equal(const TracerValue& a, const TracerValue& b) {
  if (a.GetKind() != b.GetKind() || (a.flags & 7) != (b.flags & 7) || a.type != b.type) return false;
  switch (a.GetKind()) {
    case TracerValue::Kind_Boolean:
      return a.payload.b == b.payload.b;
    case TracerValue::Kind_Number:
      // NaN is never equal; +0 and -0 are different constants.
      return a.payload.d == a.payload.d && a.payload.bits == b.payload.bits;
    case TracerValue::Kind_Int:
    case TracerValue::Kind_UInt:
      return a.payload.u == b.payload.u;
    case TracerValue::Kind_String:
      return a.payload.s == b.payload.s;
    case TracerValue::Kind_Object:
      return a.payload.o == b.payload.o;
    default:
      return true;
  }
}

// std::deque::push_back never moves the elements already stored, so every pointer handed out by
// Intern stays valid as records are added.
const TracerValue* TracerValueTable::Add(const TracerValue& v) {
  records_.push_back(v);
  return &records_.back();
}

// The lookup copies v into a key, clears the payload bytes that equality ignores, then hashes the
// flags, the type pointer and the payload word. A match in the bucket returns the existing record;
// otherwise the key is stored and filed in that bucket, so equal descriptions share one pointer.
const TracerValue* TracerValueTable::Intern(const TracerValue& v) {
  TracerValue key = v;
  // Only the bytes that take part in equality feed the hash.
  if (key.GetKind() != TracerValue::Kind_Number && key.GetKind() != TracerValue::Kind_String &&
      key.GetKind() != TracerValue::Kind_Object) {
    // Only the meaningful low bytes survive. For example, OfInt(-1) stores i = -1, which reads
    // back as u = 4294967295, so bits becomes 4294967295 with zero upper bytes. A type, undefined
    // or void value gets bits 0.
    const uint64_t bits = key.GetKind() == TracerValue::Kind_Boolean ? key.payload.b
                          : (key.GetKind() == TracerValue::Kind_Int || key.GetKind() == TracerValue::Kind_UInt) ? key.payload.u
                                                                                                                : 0;
    key.payload.bits = bits;
  }
  uint64_t words[3] = {key.flags, reinterpret_cast<uintptr_t>(key.type), key.payload.bits};
  std::vector<const TracerValue*>& bucket = buckets_[HashBytesBackwards(words, sizeof(words)) & (kBuckets - 1)];
  for (const TracerValue* e : bucket) {
    // Equality is checked with Equal, not by hash, so two entries with colliding hashes in one
    // bucket stay apart.
    if (Equal(*e, key)) return e;
  }
  const TracerValue* made = Add(key);
  bucket.push_back(made);
  return made;
}

const TracerValue* TracerValueTable::OfNumber(double d) {
  TracerValue v;
  v.flags = TracerValue::MakeFlags(TracerValue::Kind_Number);
  v.type = numberClass_;
  v.payload.d = d;
  return Intern(v);
}

const TracerValue* TracerValueTable::OfInt(int32_t i) {
  TracerValue v;
  v.flags = TracerValue::MakeFlags(TracerValue::Kind_Int);
  v.type = intClass_;
  v.payload.i = i;
  return Intern(v);
}

const TracerValue* TracerValueTable::OfUInt(uint32_t u) {
  TracerValue v;
  v.flags = TracerValue::MakeFlags(TracerValue::Kind_UInt);
  v.type = uintClass_;
  v.payload.u = u;
  return Intern(v);
}

// Interned strings compare by node pointer, so the same node always yields the same record.
const TracerValue* TracerValueTable::OfString(ASStringNode* s) {
  TracerValue v;
  v.flags = TracerValue::MakeFlags(TracerValue::Kind_String);
  v.type = stringClass_;
  v.payload.s = s;
  const TracerValue* made = Intern(v);
  // The translation keeps every string it names alive.
  if (made->payload.s == s && (strings_.empty() || strings_.back().GetNode() != s)) strings_.emplace_back(s);
  return made;
}

// A null type is replaced by the any type. Two known objects are one record only when both the
// object and the static type match.
const TracerValue* TracerValueTable::OfObject(Object* o, const ClassTraits* type) {
  TracerValue v;
  v.flags = TracerValue::MakeFlags(TracerValue::Kind_Object, TracerValue::NeverNull);
  v.type = type ? type : anyClass_;
  v.payload.o = o;
  return Intern(v);
}

// Passing a value type overrides q. For example, OfType(intClass_) and OfType(intClass_, IsNull)
// both come back as the same NeverNull record as IntType().
const TracerValue* TracerValueTable::OfType(const ClassTraits* type, TracerValue::Qualifier q, bool with) {
  if (!type) type = anyClass_;
  if (type == booleanClass_ || type == numberClass_ || type == intClass_ || type == uintClass_) q = TracerValue::NeverNull;
  TracerValue v;
  v.flags = TracerValue::MakeFlags(TracerValue::Kind_Type, q, with);
  v.type = type;
  return Intern(v);
}

// The with bit is toggled on a copy, which is then re-interned, so the result is again a shared
// record. If the bit already matches, the same pointer is returned.
const TracerValue* TracerValueTable::WithFlag(const TracerValue* v, bool with) {
  if (v->IsWith() == with) return v;
  TracerValue copy = *v;
  copy.flags = with ? (copy.flags | TracerValue::kWithFlag) : (copy.flags & ~TracerValue::kWithFlag);
  return Intern(copy);
}

// A null object maps to null_. Any other object, and every kind not listed, yields nullptr, which
// tells the caller the value is not held as a constant.
const TracerValue* TracerValueTable::OfValue(const Value& v) {
  switch (v.GetKind()) {
    case Value::Kind_Undefined:
      return undefined_;
    case Value::Kind_Boolean:
      return OfBool(v.AsBool());
    case Value::Kind_Int:
      return OfInt(v.AsInt());
    case Value::Kind_UInt:
      return OfUInt(v.AsUInt());
    case Value::Kind_Number:
      return OfNumber(v.AsNumber());
    case Value::Kind_String:
      return OfString(v.GetStringNode());
    case Value::Kind_Object:
      if (!v.GetObject()) return null_;
      return nullptr;
    default:
      return nullptr;
  }
}

// Only the constant kinds and a null-qualified type produce a value. Every other description,
// including a non-null type, writes undefined.
void TracerValueTable::ToValue(const TracerValue& c, VM& vm, Value& out) {
  switch (c.GetKind()) {
    case TracerValue::Kind_Boolean:
      out.SetBool(c.payload.b != 0);
      return;
    case TracerValue::Kind_Number:
      out.SetNumber(c.payload.d);
      return;
    case TracerValue::Kind_Int:
      out.SetSInt32(c.payload.i);
      return;
    case TracerValue::Kind_UInt:
      out.SetUInt32(c.payload.u);
      return;
    case TracerValue::Kind_String:
      out.AssignString(c.payload.s);
      return;
    case TracerValue::Kind_Object:
      out.AssignObject(c.payload.o);
      return;
    case TracerValue::Kind_Type:
      if (c.GetQualifier() == TracerValue::IsNull) {
        out.SetNull();
        return;
      }
      break;
    default:
      break;
  }
  (void)vm;
  out.SetUndefined();
}

const ClassTraits* TracerValueTable::StaticType(const TracerValue* v) const { return v->type; }

bool TracerValueTable::IsString(const TracerValue* v) const {
  // A string constant qualifies. A String-typed description qualifies only when it is marked
  // NeverNull, so a MayBeNull String does not.
  return v->type == stringClass_ && (v->GetKind() == TracerValue::Kind_String || v->GetQualifier() == TracerValue::NeverNull);
}

// Undefined and the scalar constants carry no reference. A type description qualifies only for the
// numeric and Boolean types, whose values are never null.
bool TracerValueTable::HoldsNoReference(const TracerValue* v) const {
  const TracerValue::Kind k = v->GetKind();
  if (k == TracerValue::Kind_Undefined || k == TracerValue::Kind_Boolean || k == TracerValue::Kind_Number ||
      k == TracerValue::Kind_Int || k == TracerValue::Kind_UInt) {
    return true;
  }
  return k == TracerValue::Kind_Type && (IsNumeric(v) || IsBoolean(v));
}

// Later paths fold into c. A NoValue side yields the other side. Differing with bits fail the
// join. The remaining cases are tried in this order: same type, any, undefined, numbers, value
// types, and finally the nearest common base class.
bool TracerValueTable::JoinValues(const TracerValue* c, const TracerValue* n, const TracerValue*& out, bool strictNumbers) {
  using V = TracerValue;
  out = c;
  if (n->GetKind() == V::Kind_NoValue) return true;
  if (c->GetKind() == V::Kind_NoValue) {
    out = n;
    return true;
  }
  if (c->IsWith() != n->IsWith()) return false;
  // Identity is tested only after the with check, so a value joined with itself succeeds only when
  // the with bits agree, which holds trivially when the pointers are equal.
  if (c == n) return true;
  const bool with = n->IsWith();
  // Example: OfInt(3) joined with OfInt(4) share intClass_ and both have qualifier MayBeNull, so
  // OfType(intClass_, MayBeNull) is asked for. OfType forces NeverNull, and the result is
  // IntType().
  if (c->type == n->type && c->GetKind() != V::Kind_Undefined && n->GetKind() != V::Kind_Undefined) {
    const V::Qualifier q = c->GetQualifier() == n->GetQualifier() && c->GetQualifier() != V::IsNull ? c->GetQualifier()
                                                                                                     : V::MayBeNull;
    out = OfType(c->type, q, with);
    return true;
  }
  // The any type absorbs everything.
  if ((c->type == anyClass_ && c->GetKind() == V::Kind_Type) || (n->type == anyClass_ && n->GetKind() == V::Kind_Type)) {
    out = OfType(anyClass_, V::MayBeNull, with);
    return true;
  }
  // undefined beside a value type would let a typed form read undefined as a number: the join
  // is the any type (undefined beside an object type stays that type, whose values may be null).
  const bool valueTypeC = IsNumeric(c) || IsBoolean(c);
  const bool valueTypeN = IsNumeric(n) || IsBoolean(n);
  // Undefined carries the any type but the kind Kind_Undefined, so the any test above does not
  // catch it.
  if (c->GetKind() == V::Kind_Undefined || n->GetKind() == V::Kind_Undefined) {
    const V* other = c->GetKind() == V::Kind_Undefined ? n : c;
    out = other->GetKind() == V::Kind_Undefined || valueTypeC || valueTypeN ? OfType(anyClass_, V::MayBeNull, with)
                                                                            : OfType(other->type, V::MayBeNull, with);
    return true;
  }
  if (IsNumeric(c) && IsNumeric(n)) {
    // Example: an int and a Number join to NumberType(). With strictNumbers set, they join to the
    // any type instead.
    out = strictNumbers ? OfType(anyClass_, V::MayBeNull, with) : OfType(numberClass_, V::NeverNull, with);
    return true;
  }
  if (valueTypeC || valueTypeN) {
    // A value type beside anything else: nothing narrower than Object holds both, and the
    // typed forms must not see it.
    out = OfType(objectClass_, V::MayBeNull, with);
    return true;
  }
  // The nearest common base class: c's bases flagged, n's walked up to the first flagged one.
  out = OfType(anyClass_, V::MayBeNull, with);
  // The any type set above stays the answer when either side lacks a class, or when no class on
  // n's chain is flagged.
  if (!c->type || !n->type) return true;
  // The visit marks are shared state on the traits, so they are cleared again below after the
  // walk. A later join or interface walk would otherwise read marks left over from this one.
  c->type->FlagSupertypes(true);
  unsigned depth = 0;
  for (const ClassTraits* b = n->type; b && depth <= Traits::kMaxChainDepth; b = ParentClass(b), ++depth) {
    if (b->IsFlaggedSupertype()) {
      out = OfType(b, V::MayBeNull, with);
      break;
    }
  }
  c->type->FlagSupertypes(false);
  return true;
}

}  // namespace Calyxa::Orl::AS3
