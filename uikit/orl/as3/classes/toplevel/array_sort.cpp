#include "uikit/orl/as3/classes/toplevel/array_sort.h"

#include "uikit/kernel/as_string.h"
#include "uikit/kernel/utf8.h"
#include "uikit/orl/as3/classes/toplevel/array_instance.h"
#include "uikit/orl/as3/classes/toplevel/array_methods.h"
#include "uikit/orl/as3/vm/multiname.h"
#include "uikit/orl/as3/vm/vm.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace Calyxa::Orl::AS3 {

namespace {

int SortSign(int v) { return (v > 0) - (v < 0); }

unsigned char FoldAsciiLetter(unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; }

int CompareBytes(const ASStringNode* a, const ASStringNode* b, bool fold) {
  const size_t n = std::min(a->size, b->size);
  const auto* x = reinterpret_cast<const unsigned char*>(a->text.chars);
  const auto* y = reinterpret_cast<const unsigned char*>(b->text.chars);
  if (!fold) {
    const int r = n ? std::memcmp(x, y, n) : 0;
    if (r != 0) return SortSign(r);
  } else {
    for (size_t i = 0; i < n; ++i) {
      const int r = int(FoldAsciiLetter(x[i])) - int(FoldAsciiLetter(y[i]));
      if (r != 0) return SortSign(r);
    }
  }
  return (a->size > b->size) - (a->size < b->size);
}

// The UTF-16 code units of a UTF-8 text, one at a time.
class Utf16Units {
 public:
  explicit Utf16Units(const ASStringNode* s) : at_(s->text), end_(s->text + s->size) {}
  // False at the end.
  bool Next(uint32_t& unit) {
    if (low_) {
      unit = low_;
      low_ = 0;
      return true;
    }
    if (at_ >= end_) return false;
    uint32_t ch = UTF8::DecodeNextChar(&at_, end_);
    if (ch > 0x10FFFF) ch = UTF8::ReplacementChar;
    if (ch >= 0x10000) {
      ch -= 0x10000;
      low_ = 0xDC00 + (ch & 0x3FF);
      ch = 0xD800 + (ch >> 10);
    }
    unit = ch;
    return true;
  }

 private:
  const char* at_;
  const char* end_;
  uint32_t low_ = 0;
};

int CompareUnits(const ASStringNode* a, const ASStringNode* b, bool fold) {
  Utf16Units x(a);
  Utf16Units y(b);
  for (;;) {
    uint32_t u = 0;
    uint32_t v = 0;
    const bool more = x.Next(u);
    const bool moreOther = y.Next(v);
    if (!more || !moreOther) return int(more) - int(moreOther);
    if (fold) {
      u = u < 128 ? FoldAsciiLetter(static_cast<unsigned char>(u)) : u;
      v = v < 128 ? FoldAsciiLetter(static_cast<unsigned char>(v)) : v;
    }
    if (u != v) return u < v ? -1 : 1;
  }
}

// The elements the sort orders: the dense run from 0 up (its undefined elements too), then the
// keys beyond it in the hash's slot order; holes beyond the dense run are not gathered.
std::vector<PlainSortItem> Gather(SparseArray& storage) {
  std::vector<PlainSortItem> items;
  items.reserve(storage.GetDenseSize() + storage.GetSparseCount());
  for (size_t i = 0; i < storage.GetDenseSize(); ++i) items.push_back({storage.At(i), uint32_t(i)});
  storage.ForEachSparse([&](const uint64_t& key, const Value& v) { items.push_back({v, uint32_t(key)}); });
  return items;
}

bool WithTexts(VM& vm, std::vector<PlainSortItem>& plain, std::vector<StringSortItem>& out) {
  out.resize(plain.size());
  for (size_t i = 0; i < plain.size(); ++i) {
    ASString text = vm.GetBuiltin(0);
    if (!plain[i].value.ToString(text)) return false;
    out[i].text.AssignString(text);
    out[i].value.Swap(plain[i].value);
    out[i].index = plain[i].index;
  }
  return true;
}

// The fields of sortOn: a name and its options each.
struct SortField {
  Multiname name;
  uint32_t options = 0;
};

// The fields' comparison: the first field that tells the two apart decides; a field missing on
// either counts as equal. NaN (a NaN difference) puts neither first.
double CompareFields(VM& vm, const std::vector<SortField>& fields, const Value& x, const Value& y) {
  double result = 0;
  if (IsNoValue(x) || IsNoValue(y)) return result;
  for (size_t k = 0; k < fields.size() && result == 0; ++k) {
    if (vm.IsExceptionPending()) return result;
    const SortField& field = fields[k];
    Value a;
    Value b;
    bool found = false;
    vm.GetPropertyOfValue(found, x, field.name, a);
    if (vm.IsExceptionPending()) return result;
    if (!found) continue;
    vm.GetPropertyOfValue(found, y, field.name, b);
    if (vm.IsExceptionPending()) return result;
    if (!found) continue;
    if (field.options & Sort_Numeric) {
      double p = 0;
      double q = 0;
      if (!a.ToNumber(p) || !b.ToNumber(q)) return result;
      result = p - q;
    } else {
      ASString p = vm.GetBuiltin(0);
      ASString q = vm.GetBuiltin(0);
      if (!a.ToString(p) || !b.ToString(q)) return result;
      result = SortStringCompare(p.GetNode(), q.GetNode(), false, field.options & Sort_CaseInsensitive,
                                 field.options & Sort_Collate);
    }
    if (field.options & Sort_Descending) result = -result;
  }
  return result;
}

// The common end of sort and sortOn over count sorted items: the receiver takes their values in
// order (the length it had kept, the missing elements holes at its end), or a new Array gets
// their indices. take(j, out) moves the value of item j out (it is not needed after this);
// indexOf(j) gives its index in the receiver.
template <typename Take, typename IndexOf>
void Finish(VM& vm, const Value& thisValue, ArrayInstance& array, uint64_t length, size_t count, Take&& take,
            IndexOf&& indexOf, uint32_t options, bool duplicate, Value& result) {
  if (vm.IsExceptionPending()) return;
  if (duplicate) {
    result.SetNull();
    return;
  }
  const bool indexed = options & Sort_ReturnIndexedArray;
  std::vector<Value> values(count);
  for (size_t j = 0; j < count; ++j) {
    if (indexed) {
      values[j].SetUInt32(indexOf(j));
    } else {
      take(j, values[j]);
    }
  }
  ArrayInstance* target = &array;
  GcPtr<Object> made;
  if (indexed) {
    vm.MakeArray(made);
    target = made ? AsArray(Value(made.Get())) : nullptr;
    if (!target) return;
  }
  if (!target->GetStorage().AssignMoved(values.data(), values.size(), length)) {
    vm.RaiseMemoryError();
    return;
  }
  if (indexed) {
    result.AssignObject(target);
  } else {
    result.Assign(thisValue);
  }
}

// Finish over items that carry their value and index.
template <typename Item>
void FinishItems(VM& vm, const Value& thisValue, ArrayInstance& array, uint64_t length, std::vector<Item>& items,
                 uint32_t options, bool duplicate, Value& result) {
  Finish(
      vm, thisValue, array, length, items.size(), [&](size_t j, Value& out) { out.Swap(items[j].value); },
      [&](size_t j) { return items[j].index; }, options, duplicate, result);
}

// A numeric key and where its element waits among the gathered items.
struct KeySlot {
  double key;
  uint32_t slot;
  void Swap(KeySlot& other) { std::swap(*this, other); }
};

// The numeric sort of a dense array of primitives, the usual case: converting a primitive runs
// no script code, so the keys alone are sorted and the values are read from the array at the
// end, without a counted copy of each beforehand. False, having done nothing, for any other array.
bool NumericSortInPlace(VM& vm, const Value& thisValue, ArrayInstance& array, bool descending, bool unique,
                        uint32_t options, Value& result) {
  const SparseArray& storage = array.GetStorage();
  if (!storage.IsDense()) return false;
  const size_t count = storage.GetDenseSize();
  for (size_t i = 0; i < count; ++i) {
    if (!storage.At(i).IsPrimitive()) return false;
  }
  std::vector<KeySlot> keys(count);
  for (size_t i = 0; i < count; ++i) {
    if (!storage.At(i).ToNumber(keys[i].key)) return false;
    keys[i].slot = uint32_t(i);
  }
  const bool duplicate = SortItems(
      keys, unique, [&](const KeySlot& x, const KeySlot& y) { return descending ? x.key > y.key : x.key < y.key; },
      [](const KeySlot& x, const KeySlot& y) { return x.key == y.key; });
  if (duplicate || (options & Sort_ReturnIndexedArray) || vm.IsExceptionPending()) {
    Finish(
        vm, thisValue, array, storage.GetLength(), count, [&](size_t j, Value& out) { out = storage.At(keys[j].slot); },
        [&](size_t j) { return keys[j].slot; }, options, duplicate, result);
    return true;
  }
  // The elements move into their sorted places without a copy.
  array.GetStorage().PermuteDense([&](size_t j) { return size_t(keys[j].slot); });
  result.Assign(thisValue);
  return true;
}

}  // namespace

int SortStringCompare(const ASStringNode* a, const ASStringNode* b, bool descending, bool caseInsensitive, bool collate) {
  if (collate) {
    return descending ? CompareUnits(b, a, caseInsensitive) : CompareUnits(a, b, caseInsensitive);
  }
  const int r = CompareBytes(a, b, caseInsensitive);
  return descending ? -r : r;
}

// A script compare function's answer as an order: NaN and +0 put x after y, -0 before; only a
// failed call gives 0. After a failure the function is not called again.
int CallCompareFunction(VM& vm, const Value& function, const Value& x, const Value& y) {
  if (vm.IsExceptionPending()) return 0;
  Value args[2] = {x, y};
  Value answer;
  double d = 0;
  if (!vm.ExecuteValue(function, Value::GetUndefined(), answer, 2, args) || !answer.ToNumber(d)) return 0;
  if (std::isnan(d) || d > 0) return 1;
  if (d < 0) return -1;
  return std::signbit(d) ? -1 : 1;
}

void ArraySort(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned argc, Value* argv) {
  ArrayInstance* array = ArrayReceiver(vm, thisValue);
  if (!array) return;
  Value function;
  uint32_t options = 0;
  if (argc >= 1) {
    if (IsFunctionValue(argv[0]) || argv[0].IsObject()) {
      function = argv[0];
    } else {
      int32_t bits = 0;
      if (!argv[0].ToInt32(bits)) return;
      options = uint32_t(bits);
    }
  }
  if (argc >= 2) {
    int32_t bits = 0;
    if (!argv[1].ToInt32(bits)) return;
    options = uint32_t(bits);
  }
  SparseArray& storage = array->GetStorage();
  const uint64_t length = storage.GetLength();
  const bool descending = options & Sort_Descending;
  const bool unique = options & Sort_UniqueSort;
  Value made;
  if (IsNoValue(function) && (options & Sort_Numeric) && NumericSortInPlace(vm, thisValue, *array, descending, unique, options, made)) {
    if (!vm.IsExceptionPending()) result.Swap(made);
    return;
  }
  std::vector<PlainSortItem> plain = Gather(storage);
  if (!IsNoValue(function)) {
    const auto order = [&](const PlainSortItem& x, const PlainSortItem& y) {
      return descending ? CallCompareFunction(vm, function, y.value, x.value) : CallCompareFunction(vm, function, x.value, y.value);
    };
    const bool duplicate = SortItems(
        plain, unique, [&](const PlainSortItem& x, const PlainSortItem& y) { return order(x, y) < 0; },
        [&](const PlainSortItem& x, const PlainSortItem& y) { return order(x, y) == 0; });
    FinishItems(vm, thisValue, *array, length, plain, options, duplicate, made);
  } else if (options & Sort_Numeric) {
    // The keys sort alone; the gathered items keep the values. A conversion that fails leaves
    // the receiver as it was: nothing is lost to the sort.
    std::vector<KeySlot> keys(plain.size());
    for (size_t i = 0; i < plain.size(); ++i) {
      if (!plain[i].value.ToNumber(keys[i].key)) return;
      keys[i].slot = uint32_t(i);
    }
    const bool duplicate = SortItems(
        keys, unique, [&](const KeySlot& x, const KeySlot& y) { return descending ? x.key > y.key : x.key < y.key; },
        [](const KeySlot& x, const KeySlot& y) { return x.key == y.key; });
    Finish(
        vm, thisValue, *array, length, keys.size(), [&](size_t j, Value& out) { out.Swap(plain[keys[j].slot].value); },
        [&](size_t j) { return plain[keys[j].slot].index; }, options, duplicate, made);
  } else {
    std::vector<StringSortItem> items;
    if (!WithTexts(vm, plain, items)) return;
    const bool fold = options & Sort_CaseInsensitive;
    const bool collate = options & Sort_Collate;
    const auto order = [&](const StringSortItem& x, const StringSortItem& y) {
      return SortStringCompare(x.Text(), y.Text(), descending, fold, collate);
    };
    const bool duplicate = SortItems(
        items, unique, [&](const StringSortItem& x, const StringSortItem& y) { return order(x, y) < 0; },
        [&](const StringSortItem& x, const StringSortItem& y) { return order(x, y) == 0; });
    FinishItems(vm, thisValue, *array, length, items, options, duplicate, made);
  }
  if (!vm.IsExceptionPending()) result.Swap(made);
}

// More field names than this are refused (MemoryError 1000): an array of names is read index by
// index, and a names array of length 2^32 - 1 would otherwise ask for billions of fields.
constexpr uint64_t kMaxSortFields = uint64_t(1) << 16;

void ArraySortOn(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value* argv) {
  ArrayInstance* array = ArrayReceiver(vm, thisValue);
  if (!array) return;
  std::vector<SortField> fields;
  const auto addField = [&](const Value& name) {
    ASString text = vm.GetBuiltin(0);
    if (!name.ToString(text)) return false;
    fields.push_back({Multiname(vm.GetPublicNamespace(), Value(text)), 0});
    return true;
  };
  if (ArrayInstance* names = AsArray(argv[0])) {
    const SparseArray& list = names->GetStorage();
    if (list.GetLength() > kMaxSortFields) {
      vm.ThrowMemoryError(VM::Error(vm, 1000));
      return;
    }
    for (uint64_t i = 0; i < list.GetLength(); ++i) {
      if (!addField(Value(list.At(i)))) return;
    }
  } else if (!addField(argv[0])) {
    return;
  }
  const Value& options = argv[1];
  if (ArrayInstance* list = AsArray(options)) {
    if (list->GetStorage().GetLength() == fields.size()) {
      for (size_t k = 0; k < fields.size(); ++k) {
        if (!Value(list->GetStorage().At(k)).ToUInt32(fields[k].options)) return;
      }
    }
  } else if (!IsNoValue(options)) {
    uint32_t all = 0;
    if (!options.ToUInt32(all)) return;
    for (SortField& field : fields) field.options = all;
  }
  const uint32_t first = fields.empty() ? 0 : fields[0].options;
  SparseArray& storage = array->GetStorage();
  const uint64_t length = storage.GetLength();
  std::vector<PlainSortItem> items = Gather(storage);
  const bool duplicate = SortItems(
      items, first & Sort_UniqueSort,
      [&](const PlainSortItem& x, const PlainSortItem& y) { return CompareFields(vm, fields, x.value, y.value) < 0; },
      [&](const PlainSortItem& x, const PlainSortItem& y) { return CompareFields(vm, fields, x.value, y.value) == 0; });
  Value made;
  FinishItems(vm, thisValue, *array, length, items, first & (Sort_UniqueSort | Sort_ReturnIndexedArray), duplicate, made);
  if (!vm.IsExceptionPending()) result.Swap(made);
}

}  // namespace Calyxa::Orl::AS3
