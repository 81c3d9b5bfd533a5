// Changes to XML trees in place. A node that enters an element leaves the element it was in
// before, so that a node is always among its parent's children and the parent chain that the cycle
// check walks is the tree's real shape.

#include "uikit/orl/as3/classes/toplevel/qname.h"
#include "uikit/orl/as3/classes/toplevel/xml_node.h"
#include "uikit/orl/as3/vm/multiname.h"
#include "uikit/orl/as3/vm/vm.h"

#include <vector>

namespace Calyxa::Orl::AS3 {

namespace {

// The node a value stands for when inserted: XML values themselves, anything else converted.
// Null (with a pending error, or for a list) when there is none.
GcPtr<XML> NodeOf(VM& vm, const Value& value) {
  // An XML value is used as it is, so inserting it moves that same node. Any other value goes
  // through ConvertToXML, and the GcPtr adopts the converted node's count.
  if (XML* node = AsXML(value)) return GcPtr<XML>(node);
  GcPtr<XML> made;
  made.Adopt(ConvertToXML(vm, value));
  // ConvertToXML reports failure only through a pending exception, which turns into a null result
  // here.
  if (vm.IsExceptionPending()) return nullptr;
  return made;
}

// A non-attribute name that reads as a strict array index, such as "2", names a child position
// rather than an element name.
bool IndexName(const Multiname& name, uint32_t& index) {
  return !name.IsAttribute() && name.GetName().ToStrictArrayIndex(index);
}

}  // namespace

// Walks from this element up its parent chain. If `node` is this element or any ancestor of it,
// making it a child would close a loop, so TypeError 1118 is thrown.
bool XMLElementNode::CheckCycle(XML* node) {
  for (XML* n = this; n; n = n->GetParent()) {
    if (n == node) {
      VM& vm = GetVM();
      vm.ThrowTypeError(VM::Error(vm, 1118));
      return false;
    }
  }
  return true;
}

bool XMLElementNode::PlaceChild(size_t index, XML* node, bool insert) {
  // Holds a count so the node stays alive between leaving its old parent and being placed here.
  GcPtr<XML> keep(node);
  // Out of the element it was in, first (the index moves when that is this one).
  if (XMLElementNode* old = node->GetParent() ? node->GetParent()->AsElement() : nullptr) {
    auto& siblings = old->Children();
    for (size_t i = 0; i < siblings.GetSize(); ++i) {
      if (siblings[i].Get() != node) continue;
      // When the node moves within this same element from an earlier position, removing it shifts
      // later children left, so the target index drops by one. For example, with [a,b,c],
      // inserting a at 2 removes a, so the index becomes 1 and the result is [b,a,c].
      if (old == this && i < index) --index;
      old->RemoveChildAt(i);
      break;
    }
  }
  // An index past the end is clamped, which turns the call into an append.
  if (index > children_.GetSize()) index = children_.GetSize();
  // An insert, or a replace at the end, grows the array by one and shifts the children from
  // `index` onward right by one.
  if (insert || index == children_.GetSize()) {
    const size_t n = children_.GetSize();
    if (!children_.Resize(n + 1)) return false;
    for (size_t i = n; i > index; --i) children_[i] = std::move(children_[i - 1]);
    children_[index].SetPtr(node);
  } else {
    // For a replace, the displaced child loses its parent link unless it is the node being placed.
    if (XML* previous = children_[index].Get()) {
      if (previous != node) previous->SetParent(nullptr);
    }
    children_[index].SetPtr(node);
  }
  node->SetParent(this);
  return true;
}

bool XMLElementNode::InsertChildAt(size_t index, const Value& value) {
  VM& vm = GetVM();
  // An `at` beyond the current child count fails that item. Text items are deep-copied with this
  // element as parent, so the source text node stays where it was; other kinds are moved.
  auto insertOne = [&](XML* item, size_t at) -> bool {
    if (at > GetChildCount()) return false;
    if (item->GetKind() == XMLKind_Text) {
      GcPtr<XML> copy;
      copy.Adopt(item->DeepCopy(this));
      return copy && PlaceChild(at, copy.Get(), true);
    }
    return PlaceChild(at, item, true);
  };
  if (XMLList* list = AsXMLList(value)) {
    GcPtr<XMLList> keep(list);
    // The items are copied with their own counts before any of them moves to a new parent.
    std::vector<GcPtr<XML>> items;
    for (size_t i = 0; i < list->GetLength(); ++i) items.emplace_back(list->GetItem(i));
    bool any = false;
    for (size_t i = 0; i < items.size(); ++i) {
      // A cycle stops the loop, and the result says whether earlier items went in; those items
      // stay inserted.
      if (!CheckCycle(items[i].Get())) return any;
      // Item i goes to `index + i`, which keeps the list's order. For example, two items at index
      // 1 land at 1 and 2.
      any = insertOne(items[i].Get(), index + i) || any;
    }
    return any;
  }
  GcPtr<XML> node = NodeOf(vm, value);
  if (!node || !CheckCycle(node.Get())) return false;
  return insertOne(node.Get(), index);
}

namespace {

// The child that ref names (an XML, or a list of one item), by identity; -1 when it is not one.
int64_t ChildPosition(XMLElementNode& e, const Value& ref) {
  // `ref` may be a node or a list of exactly one item, and it must be one of this element's
  // children by identity.
  XML* node = AsXML(ref);
  if (!node) {
    XMLList* list = AsXMLList(ref);
    if (!list || list->GetLength() != 1) return -1;
    node = list->GetItem(0);
  }
  for (size_t i = 0; i < e.GetChildCount(); ++i) {
    if (e.GetChild(i) == node) return int64_t(i);
  }
  return -1;
}

}  // namespace

bool XMLElementNode::InsertChildAfter(const Value& ref, const Value& value) {
  // A null or undefined `ref` puts the value first.
  if (ref.IsUndefined() || ref.IsNullObject()) return InsertChildAt(0, value);
  const int64_t i = ChildPosition(*this, ref);
  // A `ref` that is not a child gives false and changes nothing.
  return i >= 0 && InsertChildAt(size_t(i) + 1, value);
}

bool XMLElementNode::InsertChildBefore(const Value& ref, const Value& value) {
  // A null or undefined `ref` puts the value at the end.
  if (ref.IsUndefined() || ref.IsNullObject()) return InsertChildAt(GetChildCount(), value);
  const int64_t i = ChildPosition(*this, ref);
  return i >= 0 && InsertChildAt(size_t(i), value);
}

bool XMLElementNode::ReplaceChildAt(size_t index, const Value& value) {
  VM& vm = GetVM();
  // An index at or past the end appends. For example, with 3 children, index 7 places the value at
  // 3.
  const bool append = index >= GetChildCount();
  if (append) index = GetChildCount();
  XML* node = AsXML(value);
  // Non-attribute nodes are moved in directly. The cycle check runs only for elements, the one
  // kind that can hold this element below it.
  if (node && node->GetKind() != XMLKind_Attribute) {
    if (node->IsElement() && !CheckCycle(node)) return false;
    return PlaceChild(index, node, append);
  }
  if (XMLList* list = AsXMLList(value)) {
    GcPtr<XMLList> keep(list);
    // For a list, the child at `index` is removed first and the list's items are inserted in its
    // place.
    if (!append) RemoveChildAt(index);
    return InsertChildAt(index, value);
  }
  // An attribute contributes its value, and any other value its string. Either becomes a new text
  // node that replaces the child or is appended.
  ASString text = vm.GetBuiltin(0);
  if (node) {
    text = static_cast<XMLAttributeNode*>(node)->GetValue();
  } else if (!value.ToString(text)) {
    return false;
  }
  GcPtr<XML> made;
  made.Adopt(MakeTextNode(vm, text, this));
  return made && PlaceChild(index, made.Get(), append);
}

namespace {

// The value a replace or a put works with: a copy of XML values, else the value's string.
bool PrepareValue(VM& vm, const Value& value, Value& out) {
  // XML values are deep-copied without a parent, so the replacement never moves nodes out of the
  // caller's tree.
  if (XML* node = AsXML(value)) {
    AdoptInto(out, node->DeepCopy(nullptr));
    return !out.IsNullObject();
  }
  if (XMLList* list = AsXMLList(value)) {
    XMLList* copy = MakeList(vm, nullptr, nullptr, nullptr);
    if (!copy) return false;
    AdoptInto(out, copy);
    // The copy keeps the source list's target, and each item is deep-copied in order.
    copy->CopyTargetFrom(*list);
    for (size_t i = 0; i < list->GetLength(); ++i) {
      GcPtr<XML> item;
      item.Adopt(list->GetItem(i)->DeepCopy(nullptr));
      // A failure partway returns false, leaving `out` holding the partly filled list.
      if (!item || !copy->Append(item.Get())) return false;
    }
    return true;
  }
  ASString text = vm.GetBuiltin(0);
  if (!value.ToString(text)) return false;
  out = Value(text);
  return true;
}

}  // namespace

bool XMLElementNode::ReplaceByName(const Multiname& name, const Value& value) {
  VM& vm = GetVM();
  Value prepared;
  if (!PrepareValue(vm, value, prepared)) return false;
  uint32_t index = 0;
  if (IndexName(name, index)) return ReplaceChildAt(index, prepared);
  int64_t first = -1;
  // The scan runs from the end and removes every matching child except the earliest. Each removal
  // is at a higher index than the one kept, so `first` stays valid. For example, [x,a,x,x] with
  // name x ends as [x,a], and the replacement then goes at 0.
  for (size_t i = GetChildCount(); i-- > 0;) {
    if (!MatchesName(GetChild(i), name)) continue;
    if (first >= 0) RemoveChildAt(size_t(first));
    first = int64_t(i);
  }
  // When nothing matches, nothing changes and the call counts as success.
  if (first < 0) return true;
  return ReplaceChildAt(size_t(first), prepared);
}

bool XMLElementNode::ReplaceChildByName(const Multiname& name, const Value& value) {
  uint32_t index = 0;
  // Only index names are accepted here; any other name throws TypeError 1087.
  if (IndexName(name, index)) return ReplaceChildAt(index, value);
  VM& vm = GetVM();
  vm.ThrowTypeError(VM::Error(vm, 1087));
  return false;
}

void XMLElementNode::SetChildren(const Value& value) {
  VM& vm = GetVM();
  ASString text = vm.GetBuiltin(0);
  XML* node = AsXML(value);
  XMLList* list = AsXMLList(value);
  // A value that is not XML and fails string conversion leaves the children untouched.
  if (!node && !list && !value.ToString(text)) return;
  // These counts keep the value alive while the old children are removed, since it may be one of
  // them.
  GcPtr<XMLList> keepList(list);
  GcPtr<XML> keepNode(node);
  // A null argument clears every child.
  RemoveChild(nullptr);
  if (list) {
    for (size_t i = 0; i < list->GetLength(); ++i) {
      XML* item = list->GetItem(i);
      // A cycle stops the loop, and items already placed stay.
      if (!CheckCycle(item)) return;
      PlaceChild(GetChildCount(), item, true);
    }
    return;
  }
  if (node) {
    if (CheckCycle(node)) PlaceChild(0, node, true);
    return;
  }
  GcPtr<XML> made;
  made.Adopt(MakeTextNode(vm, text, this));
  // The text node gets this element as its parent when it is made, so a plain append is enough.
  if (made) AppendChildNode(made.Get());
}

void XMLElementNode::RemoveChildAt(size_t index) {
  const size_t n = children_.GetSize();
  if (index >= n) return;
  // The removed child is moved out before the shift, so it stays alive until its parent link is
  // cleared.
  GcPtr<XML> removed = std::move(children_[index]);
  for (size_t i = index; i + 1 < n; ++i) children_[i] = std::move(children_[i + 1]);
  children_.Resize(n - 1);
  // The parent link is cleared only while it still points at this element.
  if (removed && removed->GetParent() == this) removed->SetParent(nullptr);
}

void XMLElementNode::RemoveChild(XML* node) {
  if (!node) {
    while (GetChildCount() > 0) RemoveChildAt(GetChildCount() - 1);
    return;
  }
  for (size_t i = 0; i < GetChildCount(); ++i) {
    if (GetChild(i) == node) {
      RemoveChildAt(i);
      return;
    }
  }
}

// Finds this element's position in its parent by identity. Gives false when the parent is missing
// or not an element.
bool XMLElementNode::GetChildIndex(size_t& index) {
  XMLElementNode* parent = GetParent() ? GetParent()->AsElement() : nullptr;
  if (!parent) return false;
  for (size_t i = 0; i < parent->GetChildCount(); ++i) {
    if (parent->GetChild(i) == this) {
      index = i;
      return true;
    }
  }
  return false;
}

void XMLElementNode::CollectChildrenOfKind(XMLList& list, XMLNodeKind kind, const ASString* target) {
  // A null, empty or "*" target matches every processing instruction.
  const bool anyTarget = !target || target->IsEmpty() || (target->GetSize() == 1 && target->ToCStr()[0] == '*');
  for (size_t i = 0; i < GetChildCount(); ++i) {
    XML* child = GetChild(i);
    // XMLKind_Bare collects children of every kind.
    if (kind != XMLKind_Bare && child->GetKind() != kind) continue;
    if (kind == XMLKind_ProcessingInstruction && !anyTarget && child->GetName().GetNode() != target->GetNode()) continue;
    list.Append(child);
  }
}

void XMLElementNode::Normalize() {
  VM& vm = GetVM();
  XML* prev = nullptr;
  // Merges each run of adjacent text nodes into its first node and removes text nodes made only of
  // space or 0x09–0x0D. `j` does not advance after a removal. For example, ["a"," ","b"] becomes
  // ["a b"], and [" ","a"] becomes ["a"].
  for (size_t j = 0; j < GetChildCount();) {
    XML* t = GetChild(j);
    if (t->GetKind() != XMLKind_Text) {
      prev = nullptr;
      ++j;
      continue;
    }
    if (prev) {
      // An empty text node adds nothing to the merged text but is still removed.
      if (!t->GetName().IsEmpty()) prev->SetNameText(prev->GetName().Concat(t->GetName()));
      RemoveChildAt(j);
      continue;
    }
    const ASString& text = t->GetName();
    bool blank = true;
    for (uint32_t k = 0; k < text.GetSize() && blank; ++k) {
      const char c = text.ToCStr()[k];
      blank = c == ' ' || (c >= 0x09 && c <= 0x0D);
    }
    if (blank) {
      RemoveChildAt(j);
      continue;
    }
    prev = t;
    ++j;
  }
  (void)vm;
}

void XMLElementNode::AddInScopeNamespace(Namespace* ns) {
  // A namespace with an undefined prefix is not declared.
  if (!ns || ns->GetPrefix().IsUndefined()) return;
  const Value& prefix = ns->GetPrefix();
  const bool emptyPrefix = prefix.IsString() && !prefix.IsNullString() && prefix.GetStringNode()->size == 0;
  // An empty prefix is not declared on an element whose own namespace has an empty URI.
  if (emptyPrefix && GetOwnNamespace()->GetUri().IsEmpty()) return;
  // An existing declaration with the same prefix but a different URI is removed before the new
  // copy is added.
  for (size_t i = 0; i < declarations_.GetSize(); ++i) {
    if (!SamePrefix(declarations_[i]->GetPrefix(), prefix)) continue;
    if (declarations_[i]->GetUri().GetNode() != ns->GetUri().GetNode()) {
      const size_t n = declarations_.GetSize();
      for (size_t k = i; k + 1 < n; ++k) declarations_[k] = std::move(declarations_[k + 1]);
      declarations_.Resize(n - 1);
    }
    break;
  }
  GcPtr<Namespace> copy = MakeXMLNamespace(GetVM(), ns->GetUri(), prefix);
  if (copy) AddDeclaration(copy.Get());
  // A name that used the prefix for another URI loses it.
  auto dropPrefix = [&](XML* node) {
    Namespace* own = node->GetNamespace();
    if (!own->GetPrefix().IsUndefined() && SamePrefix(own->GetPrefix(), prefix) && own->GetUri().GetNode() != ns->GetUri().GetNode()) {
      node->SetNamespaceOnly(MakeXMLNamespace(GetVM(), own->GetUri(), Value::GetUndefined()).Get());
    }
  };
  dropPrefix(this);
  for (size_t i = 0; i < attributes_.GetSize(); ++i) dropPrefix(attributes_[i].Get());
}

void XMLElementNode::RemoveNamespace(const Value& value) {
  VM& vm = GetVM();
  GcPtr<Namespace> target;
  // A Namespace value is used as given. Any other value's string becomes the URI with an undefined
  // prefix, which makes the prefix check below match any declaration prefix.
  if (value.GetKind() == Value::Kind_Namespace && value.GetNamespace()) {
    target.SetPtr(value.GetNamespace());
  } else {
    ASString uri = vm.GetBuiltin(0);
    if (!value.ToString(uri)) return;
    target = GcPtr<Namespace>::AdoptFrom(
        NewOnVMHeap<Namespace>(vm, StatMV_VM_IntNamespace_Mem, vm, NS_Private, uri, nullptr, Value::GetUndefined()));
    if (!target) return;
  }
  // Visits this element and its descendant elements with an explicit stack.
  std::vector<XMLElementNode*> pending{this};
  while (!pending.empty()) {
    XMLElementNode* e = pending.back();
    pending.pop_back();
    // An element whose own name or any attribute uses the target keeps its declarations, and its
    // subtree is not visited.
    if (SameNamespace(e->GetOwnNamespace(), target.Get())) continue;
    bool used = false;
    for (size_t i = 0; i < e->attributes_.GetSize() && !used; ++i) used = SameNamespace(e->attributes_[i]->GetOwnNamespace(), target.Get());
    if (used) continue;
    auto& decls = e->declarations_;
    for (size_t i = 0; i < decls.GetSize(); ++i) {
      if (decls[i]->GetUri().GetNode() != target->GetUri().GetNode()) continue;
      // Removes at most one declaration per element: the first whose URI matches and, when the
      // target has a prefix, whose prefix also matches.
      if (!target->GetPrefix().IsUndefined() && !SamePrefix(decls[i]->GetPrefix(), target->GetPrefix())) continue;
      const size_t n = decls.GetSize();
      for (size_t k = i; k + 1 < n; ++k) decls[k] = std::move(decls[k + 1]);
      decls.Resize(n - 1);
      break;
    }
    for (size_t i = e->GetChildCount(); i-- > 0;) {
      if (XMLElementNode* child = e->GetChild(i)->AsElement()) pending.push_back(child);
    }
  }
}

// ---- names ----

bool XML::SetName(const Value& value) {
  const XMLNodeKind kind = GetKind();
  // Text and comment nodes take no name; the call succeeds without a change.
  if (kind == XMLKind_Text || kind == XMLKind_Comment) return true;
  VM& vm = GetVM();
  ASString name = vm.GetBuiltin(0);
  Namespace* ns = nullptr;
  if (value.IsQName()) {
    auto* q = static_cast<QNameInstance*>(value.GetObject());
    name = q->GetLocalName();
    ns = q->GetNamespace();
    if (ns) SetNamespaceDeep(ns);
  } else if (!value.IsUndefined()) {
    if (!value.ToString(name)) {
      // A failed conversion's own exception is replaced by TypeError 1117.
      if (vm.IsExceptionPending()) vm.ClearException();
      vm.ThrowTypeError(VM::Error(vm, 1117));
      return false;
    }
  }
  // IsXMLName allows '-', '.' and digits only after the first character, so "a-1" passes and "1a"
  // fails.
  if (!IsXMLName(name)) {
    vm.ThrowTypeError(VM::Error(vm, 1117));
    return false;
  }
  SetNameText(name);
  if (ns) {
    // For an attribute, the namespace is declared on its parent element, if it has one.
    XMLElementNode* holder = kind == XMLKind_Attribute ? (GetParent() ? GetParent()->AsElement() : nullptr) : AsElement();
    if (holder) holder->AddInScopeNamespace(ns);
  }
  // Without a QName namespace, the node goes into the public namespace. For an element,
  // SetNamespaceDeep also sets every attribute's namespace.
  SetNamespaceDeep(ns ? ns : vm.GetPublicNamespace());
  return true;
}

bool XML::SetLocalName(const Value& value) {
  const XMLNodeKind kind = GetKind();
  // An undefined value keeps the current name, which is still checked. A new name is stored before
  // the check, so it stays in place when TypeError 1117 is thrown.
  if (kind == XMLKind_Text || kind == XMLKind_Comment) return true;
  VM& vm = GetVM();
  if (value.IsQName()) {
    SetNameText(static_cast<QNameInstance*>(value.GetObject())->GetLocalName());
  } else if (!value.IsUndefined()) {
    ASString name = vm.GetBuiltin(0);
    if (!value.ToString(name)) return false;
    SetNameText(name);
  }
  if (!IsXMLName(GetName())) {
    vm.ThrowTypeError(VM::Error(vm, 1117));
    return false;
  }
  return true;
}

bool XML::SetNamespaceValue(const Value& value) {
  const XMLNodeKind kind = GetKind();
  // Processing instructions are skipped too, besides text and comments.
  if (kind == XMLKind_Text || kind == XMLKind_Comment || kind == XMLKind_ProcessingInstruction) return true;
  VM& vm = GetVM();
  GcPtr<Namespace> ns = GcPtr<Namespace>::AdoptFrom(
      NewOnVMHeap<Namespace>(vm, StatMV_VM_IntNamespace_Mem, vm, NS_Public, vm.GetBuiltin(0), nullptr, Value::GetUndefined()));
  if (!ns) return false;
  // The Namespace's own initialiser turns `value` into the URI and prefix, with `value` as its one
  // argument.
  ns->Initialise(1, &value);
  if (vm.IsExceptionPending()) return false;
  XMLElementNode* holder = kind == XMLKind_Attribute ? (GetParent() ? GetParent()->AsElement() : nullptr) : AsElement();
  if (holder) holder->AddInScopeNamespace(ns.Get());
  SetNamespaceDeep(ns.Get());
  return true;
}

}  // namespace Calyxa::Orl::AS3
