// The host's writes by path, and the values that wait for the display object of their path.

#include "uikit/kernel/as_string.h"
#include "uikit/kernel/memory_heap.h"
#include "uikit/orl/as3/runtime/movie_root.h"
#include "uikit/orl/as3/vm/multiname.h"
#include "uikit/orl/as3/vm/object.h"
#include "uikit/orl/display/display_object.h"
#include "uikit/orl/host_value.h"
#include "uikit/orl/script_part.h"

#include <cstring>
#include <new>
#include <string>

namespace Calyxa::Orl::AS3 {

namespace {

// The main timeline's prefixes all wait under "root", the path its display object reports.
size_t MainTimelinePrefix(const char* path, size_t length) {
  static const char* const kPrefixes[] = {"_root", "_level0", "root"};
  for (const char* prefix : kPrefixes) {
    const size_t n = std::strlen(prefix);
    if (length >= n && std::strncmp(path, prefix, n) == 0 && (length == n || path[n] == '.')) return n;
  }
  return length == 0 ? 0 : size_t(-1);
}

}  // namespace

bool MovieRoot::SetVariable(const char* path, const HostValue& value, bool permanent) {
  if (!path || (!vm_ && !CreateVM())) return false;
  VM& vm = *vm_;
  const char* dot = std::strrchr(path, '.');
  const char* member = dot ? dot + 1 : path;
  const size_t ownerLength = dot ? size_t(dot - path) : 0;
  if (!*member) return false;
  Value converted;
  ToValue(value, converted);

  bool set = false;
  const std::string owner(path, ownerLength);
  Value target;
  // The whole-path lookup of ResolvePath would take "" as a name: an owner-less member belongs
  // to the main timeline.
  if (ResolvePath(target, ownerLength ? owner.c_str() : "root") && target.IsObject() && target.GetObject()) {
    set = target.GetObject()->SetProperty(Multiname(vm.GetPublicNamespace(), Value(vm.MakeString(member))), converted);
    if (vm.IsExceptionPending()) {
      vm.OutputAndIgnoreException();
      set = false;
    }
  }
  if (set && !permanent) return true;
  return AddPendingVariable(path, ownerLength, member, converted, permanent) || set;
}

bool MovieRoot::AddPendingVariable(const char* path, size_t pathLength, const char* member, const Value& value,
                                   bool permanent) {
  // The key is the path as display objects report theirs.
  std::string key(path, pathLength);
  const size_t prefix = MainTimelinePrefix(path, pathLength);
  if (prefix != size_t(-1)) key = "root" + key.substr(prefix);
  const ASString keyText(strings_->CreateString(key.c_str(), key.size()));
  const ASString name(strings_->CreateString(member));
  if (keyText.GetSize() != key.size() || name.IsEmpty()) return false;

  PendingVariable** head = pending_.Get(keyText.GetNode());
  // Appended at the tail: the values reach the object in the order they were set.
  PendingVariable** tail = head;
  for (; tail && *tail; tail = &(*tail)->next) {
    PendingVariable* item = *tail;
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
  name.GetNode()->AddRef();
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

void MovieRoot::FreePendingVariable(PendingVariable* item) {
  item->name->Release();
  item->~PendingVariable();
  heap_->Free(item);
}

void MovieRoot::ReleasePendingVariables() {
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
