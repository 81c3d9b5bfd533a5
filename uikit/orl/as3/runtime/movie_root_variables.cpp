// The host's writes by path, and the values that wait for the display object of their path.

#include "uikit/kernel/as_string.h"
#include "uikit/kernel/memory_heap.h"
#include "uikit/orl/as3/classes/toplevel/array_instance.h"
#include "uikit/orl/as3/runtime/movie_root.h"
#include "uikit/orl/as3/vm/traits.h"
#include "uikit/orl/as3/vm/multiname.h"
#include "uikit/orl/as3/vm/object.h"
#include "uikit/orl/display/display_object.h"
#include "uikit/orl/host_value.h"
#include "uikit/orl/script_part.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace Calyxa::Orl::AS3 {

namespace {

// The main timeline's prefixes all wait under "root", the path its display object reports.
size_t MainTimelinePrefix(const char* path, size_t length) {
  static const char* const kPrefixes[] = {"_root", "_level0", "root"};
  for (const char* prefix : kPrefixes) {
    const size_t n = std::strlen(prefix);
    // A prefix counts only when the path equals it or a dot follows it: "_root.a" gives 5, while
    // "_rootx" matches none.
    if (length >= n && std::strncmp(path, prefix, n) == 0 && (length == n || path[n] == '.')) return n;
  }
  // An empty path gives 0; any other path without a timeline prefix gives size_t(-1).
  return length == 0 ? 0 : size_t(-1);
}

}  // namespace

// Splits the path at its last dot and sets the member on the owner found by ResolvePath. It may
// also record the value as pending. Example: "a.b.c" gives owner "a.b" and member "c"; "x" has no
// owner.
bool MovieRoot::SetVariable(const char* path, const HostValue& value, SetType type) {
  if (!path || (!vm_ && !CreateVM())) return false;
  VM& vm = *vm_;
  const char* dot = std::strrchr(path, '.');
  const char* member = dot ? dot + 1 : path;
  const size_t ownerLength = dot ? size_t(dot - path) : 0;
  // A path ending in a dot has no member name and is refused.
  if (!*member) return false;
  Value converted;
  ToValue(value, converted);

  bool set = false;
  const std::string owner(path, ownerLength);
  Value target;
  // The whole-path lookup of ResolvePath would take "" as a name: an owner-less member belongs
  // to the main timeline.
  if (ResolvePath(target, ownerLength ? owner.c_str() : "root") && target.IsObject() && target.GetObject()) {
    // "@name" names the attribute of an XML value.
    Multiname name(vm.GetPublicNamespace(), Value(vm.MakeString(member)));
    name.NormaliseName();
    set = target.GetObject()->SetProperty(name, converted);
  }
  // A throwing setter counts as not set, so a deferred value is then recorded for later.
  if (vm.IsExceptionPending()) {
    vm.OutputAndIgnoreException();
    set = false;
  }
  // Permanent values are always recorded; deferred ones only when the direct set failed. The
  // result is true if either step succeeded.
  if (type == Set_Permanent || (!set && type == Set_Deferred)) {
    return AddPendingVariable(path, ownerLength, member, converted, type == Set_Permanent) || set;
  }
  return set;
}

namespace {

// The Array a value holds, or null.
ArrayInstance* HostArrayInstanceOf(const Value& value) {
  Object* object = value.IsObject() ? value.GetObject() : nullptr;
  // Only Array instances qualify; a class object is refused even when its type code is Array.
  if (!object || object->GetTraits()->IsClassTraits() || object->GetTraits()->GetTypeCode() != Traits::Type_Array) {
    return nullptr;
  }
  return static_cast<ArrayInstance*>(object);
}

}  // namespace

bool MovieRoot::AssignNewArray(const char* path, ArrayInstance* array, SetType type) {
  HostValue value;
  // The host value wraps the array just for SetVariable and is cleared before returning.
  objectInterface_.SetObject(value, HostValue::Type_Array, array);
  const bool set = SetVariable(path, value, type);
  value.Clear();
  return set;
}

bool MovieRoot::SetVariableArray(ArrayForm form, const char* path, uint32_t first, const void* data, uint32_t count,
                                 SetType type) {
  // Refuses a null path, null data with a nonzero count, and a range ending past
  // SparseArray::kMaxLength. The sum is taken in 64 bits so it can't wrap.
  if (!path || (count > 0 && !data) || uint64_t(first) + count > SparseArray::kMaxLength) return false;
  if (!vm_ && !CreateVM()) return false;
  VM& vm = *vm_;
  Value found;
  // An Array already at the path is written in place; anything else leads to a new array, assigned
  // to the path at the end.
  ArrayInstance* array = ResolvePath(found, path) ? HostArrayInstanceOf(found) : nullptr;
  // A failed lookup may leave an exception; it is dropped so the writes can go on.
  vm.ClearException();
  GcPtr<Object> made;
  if (!array) {
    vm.MakeArray(made);
    if (!made) {
      vm.ClearException();
      return false;
    }
    array = static_cast<ArrayInstance*>(made.Get());
  }
  // Reads element i of data in the layout that form names; null string pointers become empty
  // strings.
  auto convert = [&](uint32_t i, Value& element) {
    switch (form) {
      case Array_Int: element.SetSInt32(static_cast<const int32_t*>(data)[i]); break;
      case Array_Double: element.SetNumber(static_cast<const double*>(data)[i]); break;
      case Array_Float: element.SetNumber(double(static_cast<const float*>(data)[i])); break;
      case Array_String: {
        const char* text = static_cast<const char* const*>(data)[i];
        element.AssignString(ASString(strings_->CreateString(text ? text : "")));
        break;
      }
      case Array_WideString: {
        static const char16_t kEmpty[] = {0};
        const char16_t* text = static_cast<const char16_t* const*>(data)[i];
        element.AssignString(ASString(strings_->CreateStringFromWide(text ? text : kEmpty)));
        break;
      }
      case Array_Value: ToValue(static_cast<const HostValue*>(data)[i], element); break;
    }
  };
  SparseArray& storage = array->GetStorage();
  bool stored = true;
  // A new array with first above 0 takes the element-by-element path, sized to first + count, with
  // only indices from first on written.
  if (made && first == 0) {
    // A new array is filled in one step: its storage is sized once, not grown element by element.
    std::vector<Value> elements(count);
    for (uint32_t i = 0; i < count; ++i) convert(i, elements[i]);
    stored = storage.AssignMoved(elements.data(), count, count);
  } else {
    // Storage only grows. Example: length 10, first 2, count 3 writes indices 2 to 4 and keeps
    // length 10.
    stored = storage.GetLength() >= uint64_t(first) + count || storage.Resize(uint64_t(first) + count);
    for (uint32_t i = 0; stored && i < count; ++i) {
      Value element;
      convert(i, element);
      stored = storage.Set(uint64_t(first) + i, element);
    }
  }
  // An existing array was written in place and needs no reassignment.
  if (!made) return stored;
  return stored && AssignNewArray(path, array, type);
}

bool MovieRoot::SetVariableArraySize(const char* path, uint32_t count, SetType type) {
  if (!path || (!vm_ && !CreateVM())) return false;
  Value found;
  ArrayInstance* array = ResolvePath(found, path) ? HostArrayInstanceOf(found) : nullptr;
  vm_->ClearException();
  // An existing array is resized in place and never reassigned; a matching length skips the
  // resize.
  if (array) return array->GetLength() == count || array->GetStorage().Resize(count);
  GcPtr<Object> made;
  vm_->MakeArray(made);
  if (!made) {
    vm_->ClearException();
    return false;
  }
  auto* fresh = static_cast<ArrayInstance*>(made.Get());
  return fresh->GetStorage().Resize(count) && AssignNewArray(path, fresh, type);
}

bool MovieRoot::AddPendingVariable(const char* path, size_t pathLength, const char* member, const Value& value,
                                   bool permanent) {
  // The key is the path as display objects report theirs.
  std::string key(path, pathLength);
  // Timeline prefixes are rewritten under "root": "_level0.clip" becomes "root.clip", and an empty
  // owner gives prefix 0 and so becomes "root". Other paths stay as given.
  const size_t prefix = MainTimelinePrefix(path, pathLength);
  if (prefix != size_t(-1)) key = "root" + key.substr(prefix);
  const ASString keyText(strings_->CreateString(key.c_str(), key.size()));
  const ASString name(strings_->CreateString(member));
  // The key must come back with the std::string's size, and the member name must not be empty;
  // otherwise nothing is recorded.
  if (keyText.GetSize() != key.size() || name.IsEmpty()) return false;

  PendingVariable** head = pending_.Get(keyText.GetNode());
  // Appended at the tail: the values reach the object in the order they were set.
  PendingVariable** tail = head;
  // The walk leaves tail at the last item's next field, or null when the key has no list yet.
  for (; tail && *tail; tail = &(*tail)->next) {
    PendingVariable* item = *tail;
    // A name already waiting under this key takes the new value in its old place; once permanent
    // it stays permanent.
    if (item->name == name.GetNode()) {
      item->value.Assign(value);
      item->permanent = item->permanent || permanent;
      return true;
    }
  }
  void* block = heap_->Alloc(sizeof(PendingVariable));
  if (!block) return false;
  auto* item = new (block) PendingVariable{name.GetNode(), nullptr, permanent, Value()};
  item->value.Assign(value);
  // Each stored item holds a reference on its name node, which FreePendingVariable drops.
  name.GetNode()->AddRef();
  // A null tail means there was no list, so the item heads a new map entry that takes its own
  // reference on the key.
  if (tail) {
    *tail = item;
    return true;
  }
  if (!pending_.Add(keyText.GetNode(), item)) {
    FreePendingVariable(item);
    return false;
  }
  keyText.GetNode()->AddRef();
  return true;
}

size_t MovieRoot::CountPendingVariables(const char* path, size_t* permanent) {
  if (permanent) *permanent = 0;
  // The path is used exactly as given, with no prefix rewriting, so callers pass the "root..."
  // form used as the key.
  const ASString keyText(strings_->CreateString(path ? path : ""));
  PendingVariable** head = pending_.Get(keyText.GetNode());
  size_t count = 0;
  for (PendingVariable* item = head ? *head : nullptr; item; item = item->next) {
    ++count;
    if (permanent && item->permanent) ++*permanent;
  }
  return count;
}

void MovieRoot::FreePendingVariable(PendingVariable* item) {
  item->name->Release();
  item->~PendingVariable();
  heap_->Free(item);
}

void MovieRoot::ReleasePendingVariables() {
  // Frees every item, and each key loses the reference its map entry took in AddPendingVariable.
  pending_.ForEach([this](ASStringNode* key, PendingVariable* head) {
    while (head) {
      PendingVariable* next = head->next;
      FreePendingVariable(head);
      head = next;
    }
    key->Release();
  });
  pending_.Clear();
}

void MovieRoot::ApplyPendingVariables(DisplayObject* object) {
  if (!object || pending_.GetSize() == 0 || !vm_) return;
  ScriptPart* part = object->GetScriptPart();
  Object* target = part ? part->GetAS3Object() : nullptr;
  if (!target) return;
  String path;
  // The object's absolute path is the key, the same form AddPendingVariable builds.
  object->GetAbsolutePath(&path);
  const ASString keyText(strings_->CreateString(path.ToCStr(), path.GetSize()));
  PendingVariable** head = pending_.Get(keyText.GetNode());
  if (!head || !*head) return;
  // Held while the setters run: a setter may add values for this path.
  GcPtr<Object> held(target);
  PendingVariable* kept = nullptr;
  PendingVariable** keptTail = &kept;
  PendingVariable* item = *head;
  *head = nullptr;
  while (item) {
    PendingVariable* next = item->next;
    target->SetProperty(Multiname(vm_->GetPublicNamespace(), Value(ASString(item->name))), item->value);
    if (vm_->IsExceptionPending()) vm_->OutputAndIgnoreException();
    // Permanent items are kept in order for the next object with this path; the rest are freed
    // once applied.
    if (item->permanent) {
      item->next = nullptr;
      *keptTail = item;
      keptTail = &item->next;
    } else {
      FreePendingVariable(item);
    }
    item = next;
  }
  // Values a setter added meanwhile follow the kept ones.
  head = pending_.Get(keyText.GetNode());
  if (head) {
    *keptTail = *head;
    *head = nullptr;
  }
  // With nothing kept, the entry and its key reference go. Otherwise the kept list returns under
  // the existing entry or a re-added one; if that add fails, the kept items are freed.
  if (!kept) {
    if (head && pending_.Remove(keyText.GetNode())) keyText.GetNode()->Release();
  } else if (head) {
    *head = kept;
  } else if (pending_.Add(keyText.GetNode(), kept)) {
    keyText.GetNode()->AddRef();
  } else {
    while (kept) {
      PendingVariable* next = kept->next;
      FreePendingVariable(kept);
      kept = next;
    }
  }
}

}  // namespace Calyxa::Orl::AS3
