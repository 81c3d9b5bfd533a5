// E4X property access: reading children and attributes by name, assigning to them, deleting
// them, testing them and enumerating nodes and lists.

#include "uikit/orl/as3/classes/toplevel/xml_property_access.h"

#include "uikit/orl/as3/vm/multiname.h"
#include "uikit/orl/as3/vm/prop_ref.h"
#include "uikit/orl/as3/vm/vm.h"

#include <vector>

namespace Calyxa::Orl::AS3 {

// Attribute names are never indices, so "@0" is an attribute named "0". A plain name fills index
// only when ToStrictArrayIndex accepts its text; any other text is treated as an ordinary name by
// every caller here.
bool IsIndexName(const Multiname& name, uint32_t& index) {
  return !name.IsAttribute() && name.GetName().ToStrictArrayIndex(index);
}

namespace {

// A name that carries a namespace set, or no namespace at all, reads and writes in
// DefaultOrPublicNamespace; otherwise the name's own namespace is used.
Namespace* NameNamespace(VM& vm, const Multiname& name) {
  if (name.IsNamespaceSet() || !name.GetNamespace()) return DefaultOrPublicNamespace(vm);
  return name.GetNamespace();
}

// A declaration with the URI found from the owner (along a list's target chain).
Namespace* DeclarationFor(Object* owner, Namespace* ns) {
  // guard caps the walk at 100000 steps, so a chain of list targets that leads back to itself ends
  // with nullptr instead of looping forever.
  size_t guard = 0;
  while (owner && guard++ < 100000) {
    // A node ends the walk with whatever declaration of that URI it can find, which may be none. A
    // list answers only when its own target namespace has the same URI; otherwise the walk moves
    // on to its target object. Any other owner gives nullptr.
    if (XML* node = AsXML(Value(owner))) return node->FindNamespaceByURI(ns->GetUri(), nullptr);
    XMLList* list = AsXMLList(Value(owner));
    if (!list) return nullptr;
    Namespace* t = list->GetTargetNamespace();
    if (t && t->GetUri().GetNode() == ns->GetUri().GetNode()) return t;
    owner = list->GetTargetObject();
  }
  return nullptr;
}

}  // namespace

// made is null when MakeList fails, and every caller checks for that.
XMLList* MakeSameTargetList(VM& vm, XMLList& list) {
  XMLList* made = MakeList(vm, nullptr, nullptr, nullptr);
  if (made) made->CopyTargetFrom(list);
  return made;
}

// Builds the empty list that a read fills. It carries the owner, the target name and the
// namespace, so that ResolveValue or XMLList::SetProperty can later create the missing node when
// something is assigned through the list.
XMLList* MakeNameList(VM& vm, Object* owner, const Multiname& name) {
  const Value& nameValue = name.GetName();
  // A non-string or null-string name gives a list with no target. A read from a list is the
  // exception: it keeps that list's target.
  if (!nameValue.IsString() || nameValue.IsNullString()) {
    if (XMLList* list = AsXMLList(Value(owner))) return MakeSameTargetList(vm, *list);
    return MakeList(vm, nullptr, nullptr, nullptr);
  }
  Namespace* ns = NameNamespace(vm, name);
  // A namespace whose prefix is undefined is swapped for a declaration of the same URI found from
  // the owner, so the list's target namespace carries a prefix when one is in scope.
  if (ns->GetPrefix().IsUndefined()) {
    if (Namespace* declared = DeclarationFor(owner, ns)) ns = declared;
  }
  // An attribute list's target name keeps its "@", so that an assignment through it makes an
  // attribute.
  ASString targetName = nameValue.AsString();
  // For example, the attribute name "id" becomes the target name "@id". ResolveValue and
  // XMLList::SetProperty strip the "@" off again when they create the node.
  if (name.IsAttribute()) targetName = vm.MakeString("@").Concat(targetName);
  return MakeList(vm, owner, &targetName, ns);
}

// ---- nodes ----

bool XML::CollectByName(XMLList& list, const Multiname& name) {
  // Treats the node as a one-item list. Index 0 appends the node itself, whatever its kind, and
  // any other index appends nothing. For names, only elements contribute.
  XMLElementNode* e = AsElement();
  uint32_t index = 0;
  if (IsIndexName(name, index)) {
    if (index != 0) return false;
    list.Append(this);
    return true;
  }
  if (!e) return false;
  // An attribute read on an element reports true even when no attribute matched. A child read
  // reports true only when something matched.
  if (name.IsAttribute()) {
    for (size_t i = 0; i < e->Attributes().GetSize(); ++i) {
      if (MatchesName(e->Attributes()[i].Get(), name)) list.Append(e->Attributes()[i].Get());
    }
    return true;
  }
  bool found = false;
  for (size_t i = 0; i < e->GetChildCount(); ++i) {
    if (MatchesName(e->GetChild(i), name)) {
      list.Append(e->GetChild(i));
      found = true;
    }
  }
  return found;
}

// Index 0 gives the node itself, and any other index gives undefined and false. For names, a
// non-element returns false and leaves out untouched.
bool XML::GetProperty(const Multiname& name, Value& out) {
  uint32_t index = 0;
  if (IsIndexName(name, index)) {
    if (index == 0) {
      out = Value(static_cast<Object*>(this));
      return true;
    }
    out.SetUndefined();
    return false;
  }
  if (!IsElement()) return false;
  VM& vm = GetVM();
  GcPtr<XMLList> list = GcPtr<XMLList>::AdoptFrom(MakeNameList(vm, this, name));
  if (!list) return false;
  // The result of CollectByName is ignored, because an empty list is still returned.
  CollectByName(*list, name);
  // The list is the answer even when it is empty: it is where an assignment to it goes.
  out = Value(static_cast<Object*>(list.Get()));
  return true;
}

bool XML::SetProperty(const Multiname& name, const Value& value) {
  // Elements pass every write, whether by index or by name, to Put. On any other node kind, an
  // index write raises TypeError 1087, and a write by name is refused with false.
  if (XMLElementNode* e = AsElement()) return e->Put(name, value);
  uint32_t index = 0;
  if (IsIndexName(name, index)) {
    VM& vm = GetVM();
    vm.ThrowTypeError(VM::Error(vm, 1087));
  }
  return false;
}

bool XML::HasProperty(const Multiname& name, bool ownOnly) {
  XMLElementNode* e = AsElement();
  // Non-elements fall back to the ordinary dynamic-property lookup.
  if (!e) return Instance::HasProperty(name, ownOnly);
  uint32_t index = 0;
  // Only index 0 exists, because the node is seen as a one-item list.
  if (IsIndexName(name, index)) return index == 0;
  if (name.IsAttribute()) {
    for (size_t i = 0; i < e->Attributes().GetSize(); ++i) {
      if (MatchesName(e->Attributes()[i].Get(), name)) return true;
    }
    return false;
  }
  for (size_t i = 0; i < e->GetChildCount(); ++i) {
    if (MatchesName(e->GetChild(i), name)) return true;
  }
  return false;
}

// Both loops stop at the first match in document order. When nothing matches, out is left as it
// was. The match is recorded together with this element as its owner.
void XML::FindDynamicProperty(PropRef& out, const Multiname& name) {
  XMLElementNode* e = AsElement();
  if (!e) {
    Instance::FindDynamicProperty(out, name);
    return;
  }
  XML* match = nullptr;
  if (name.IsAttribute()) {
    for (size_t i = 0; i < e->Attributes().GetSize() && !match; ++i) {
      if (MatchesName(e->Attributes()[i].Get(), name)) match = e->Attributes()[i].Get();
    }
  } else {
    for (size_t i = 0; i < e->GetChildCount() && !match; ++i) {
      if (MatchesName(e->GetChild(i), name)) match = e->GetChild(i);
    }
  }
  if (match) out.SetXMLMatch(match, BorrowedObjectValue(this).Get());
}

// The text becomes a normalised name in the public namespace. XML children and attributes are
// checked first, then ordinary instance properties. A non-element answers false without checking
// either.
bool XML::HasOwnPropertyName(const ASString& text) {
  if (!IsElement()) return false;
  VM& vm = GetVM();
  Multiname name(vm.GetPublicNamespace(), Value(text));
  name.NormaliseName();
  if (HasProperty(name, true)) return true;
  return Instance::HasProperty(name, true);
}

bool XML::DeleteProperty(const Multiname& name) {
  // For elements the answer is always true, because XMLElementNode::Delete never reports failure.
  if (XMLElementNode* e = AsElement()) return e->Delete(name);
  return Instance::DeleteProperty(name);
}

// Enumeration sees the node as a one-item list. The cursor goes 0, then 1, then 0 to end. Cursor 1
// is named "0" and yields the node; any other cursor is named "" and yields undefined.
uint32_t XML::GetNextIndex(uint32_t index) { return index < 1 ? index + 1 : 0; }
ASString XML::GetNameAt(uint32_t index) { return GetVM().MakeString(index == 1 ? "0" : ""); }
void XML::GetValueAt(uint32_t index, Value& out) {
  if (index == 1) out = Value(static_cast<Object*>(this));
  else out.SetUndefined();
}
void XML::GetNameValueAt(uint32_t index, Value& out) { out = Value(GetNameAt(index)); }

// For attribute names, the matching attributes of every visited element are collected, including
// the root's own attributes. For other names, only matching descendants are collected, never the
// root itself. Non-elements add nothing.
void XML::GetDescendants(XMLList& list, const Multiname& name) {
  XMLElementNode* root = AsElement();
  if (!root) return;
  const bool attribute = name.IsAttribute();
  // Pre-order, children in document order, from an explicit stack.
  struct Step {
    XMLElementNode* element;
    size_t next;
  };
  std::vector<Step> stack;
  // enter collects an element's attributes at the moment it is pushed, so they come before
  // anything found beneath that element.
  auto enter = [&](XMLElementNode* e) {
    if (attribute) {
      for (size_t i = 0; i < e->Attributes().GetSize(); ++i) {
        if (MatchesName(e->Attributes()[i].Get(), name)) list.Append(e->Attributes()[i].Get());
      }
    }
    stack.push_back({e, 0});
  };
  enter(root);
  while (!stack.empty()) {
    Step& top = stack.back();
    if (top.next >= top.element->GetChildCount()) {
      stack.pop_back();
      continue;
    }
    // top.next must be advanced before enter runs. enter's push_back can reallocate the vector and
    // leave top dangling.
    XML* child = top.element->GetChild(top.next++);
    if (!attribute && MatchesName(child, name)) list.Append(child);
    if (XMLElementNode* e = child->AsElement()) enter(e);
  }
}

// ---- element assignment and deletion ----

bool XMLElementNode::Put(const Multiname& name, const Value& value) {
  // Puts a value under this element by name. Index names raise TypeError 1087. The value is first
  // turned into c: a node becomes a deep copy, a list becomes a same-target list of deep copies,
  // and anything else becomes its string.
  VM& vm = GetVM();
  uint32_t index = 0;
  if (IsIndexName(name, index)) {
    vm.ThrowTypeError(VM::Error(vm, 1087));
    return false;
  }
  Value c;
  if (XML* node = AsXML(value)) {
    AdoptInto(c, node->DeepCopy(nullptr));
  } else if (XMLList* list = AsXMLList(value)) {
    XMLList* copy = MakeSameTargetList(vm, *list);
    if (!copy) return false;
    AdoptInto(c, copy);
    for (size_t i = 0; i < list->GetLength(); ++i) {
      GcPtr<XML> item;
      item.Adopt(list->GetItem(i)->DeepCopy(nullptr));
      // An item whose deep copy fails is left out of the copy rather than failing the whole write.
      if (item) copy->Append(item.Get());
    }
  } else {
    ASString text = vm.GetBuiltin(0);
    if (!value.ToString(text)) return false;
    c = Value(text);
  }
  // An attribute always stores text. A list's items are written with WriteValue and joined by
  // single spaces, a node gives its ToStringOf form, and a string is used as it is.
  if (name.IsAttribute()) {
    ASString text = vm.GetBuiltin(0);
    if (XMLList* list = AsXMLList(c)) {
      std::string joined;
      for (size_t i = 0; i < list->GetLength(); ++i) {
        if (i) joined += ' ';
        WriteValue(list->GetItem(i), joined, 0);
      }
      text = vm.MakeString(joined.data(), joined.size());
    } else if (XML* node = AsXML(c)) {
      text = ToStringOf(vm, node);
    } else {
      text = c.AsString();
    }
    // The first matching attribute in order is the one that receives the text.
    GcPtr<XMLAttributeNode> retained;
    for (size_t i = 0; i < Attributes().GetSize(); ++i) {
      XMLAttributeNode* a = Attributes()[i].Get();
      if (!MatchesName(a, name)) continue;
      if (!retained) {
        retained.SetPtr(a);
        continue;
      }
      if (!Delete(name)) return false;
      break;
    }
    if (retained) {
      retained->SetValue(text);
      return true;
    }
    // When nothing matched, a non-string name creates nothing but still reports success. With no
    // namespace on the name, the public namespace is used here, whereas NameNamespace and the
    // element branch below use DefaultOrPublicNamespace.
    const Value& nameValue = name.GetName();
    if (!nameValue.IsString()) return true;
    Namespace* ns = nullptr;
    if (name.IsNamespaceSet()) ns = DefaultOrPublicNamespace(vm);
    else if (name.GetNamespace()) ns = name.GetNamespace();
    else ns = vm.GetPublicNamespace();
    if (!AddAttribute(vm, *this, ns, nameValue.AsString(), text)) return false;
    AddInScopeNamespace(ns);
    return true;
  }
  // A string written to a name that is not a wildcard replaces the content of the matched child,
  // not the child itself.
  const bool simple = !AsXML(c) && !AsXMLList(c) && !name.IsAnyName();
  int64_t lowest = -1;
  // The loop walks back to front, and each earlier match removes the later match recorded before
  // it. Matches at 1, 3 and 5 go: lowest=5; then 5 is removed and lowest=3; then 3 is removed and
  // lowest=1. Removing later positions never shifts earlier ones.
  for (size_t i = GetChildCount(); i-- > 0;) {
    if (!MatchesName(GetChild(i), name)) continue;
    if (lowest >= 0) RemoveChildAt(size_t(lowest));
    lowest = int64_t(i);
  }
  // at is the first match, or the child count when nothing matched.
  size_t at = lowest >= 0 ? size_t(lowest) : GetChildCount();
  // With no match, a simple write first creates the named element at at. Its namespace is chosen
  // as in NameNamespace.
  if (lowest < 0 && simple) {
    const Value& nameValue = name.GetName();
    if (!nameValue.IsString()) return true;
    Namespace* ns = name.IsNamespaceSet() || !name.GetNamespace() ? DefaultOrPublicNamespace(vm) : name.GetNamespace();
    GcPtr<XMLElementNode> made;
    made.Adopt(MakeElement(vm, ns, nameValue.AsString(), this));
    if (!made || !ReplaceChildAt(at, Value(static_cast<Object*>(made.Get())))) return false;
    made->AddInScopeNamespace(ns);
  }
  if (simple) {
    XML* child = GetChild(at);
    XMLElementNode* element = child->AsElement();
    if (element) element->RemoveChild(nullptr);
    // Only an element child gets the string as its new child 0. An empty string leaves it with
    // nothing added, and a non-element child is left as it is, still with success.
    if (element && !c.AsString().IsEmpty()) return element->ReplaceChildAt(0, c);
    return true;
  }
  // Nodes, lists and wildcard writes replace the child at at with c itself.
  return ReplaceChildAt(at, c);
}

bool XMLElementNode::Delete(const Multiname& name) {
  // Both loops run back to front, so a removal never shifts a position still to be visited. The
  // answer is always true.
  if (name.IsAttribute()) {
    for (size_t i = Attributes().GetSize(); i-- > 0;) {
      XMLAttributeNode* a = Attributes()[i].Get();
      if (!MatchesName(a, name)) continue;
      // removed holds the attribute while the array closes the gap, so it can still be detached
      // after its slot is gone.
      GcPtr<XMLAttributeNode> removed = std::move(Attributes()[i]);
      const size_t n = Attributes().GetSize();
      for (size_t k = i; k + 1 < n; ++k) Attributes()[k] = std::move(Attributes()[k + 1]);
      Attributes().Resize(n - 1);
      removed->SetParent(nullptr);
    }
    return true;
  }
  for (size_t i = GetChildCount(); i-- > 0;) {
    if (MatchesName(GetChild(i), name)) RemoveChildAt(i);
  }
  return true;
}

// Unlike CollectByName, an index here selects the child at that position. elementsOnly skips text,
// comments and other non-element children.
void XMLElementNode::CollectElements(XMLList& list, const Multiname& name, bool elementsOnly) {
  uint32_t index = 0;
  if (IsIndexName(name, index)) {
    if (index < GetChildCount() && (!elementsOnly || GetChild(index)->AsElement())) list.Append(GetChild(index));
    return;
  }
  for (size_t i = 0; i < GetChildCount(); ++i) {
    if (elementsOnly && !GetChild(i)->AsElement()) continue;
    if (MatchesName(GetChild(i), name)) list.Append(GetChild(i));
  }
}

// ---- lists ----

namespace {

// The list rule for children of a list's elements: exact names and namespaces.
bool ListRuleMatches(XML* child, const Multiname& name) {
  // Names are compared by string node rather than by characters, and an any-name skips the name
  // test. A namespace set matches if any member is the same namespace as the child's. A name with
  // no namespace matches every namespace.
  if (!name.IsAnyName()) {
    const Value& v = name.GetName();
    if (!v.IsString() || v.GetStringNode() != child->GetName().GetNode()) return false;
  }
  Namespace* own = child->GetNamespace();
  if (name.IsNamespaceSet()) {
    NsSet* set = name.GetNamespaceSet();
    for (size_t i = 0; set && i < set->GetSize(); ++i) {
      if (SameNamespace(set->Get(i), own)) return true;
    }
    return false;
  }
  Namespace* ns = name.GetNamespace();
  return !ns || SameNamespace(ns, own);
}

}  // namespace

// An index in range gives that item; otherwise the result is undefined and false. A name always
// succeeds with a list that may be empty. Attributes come through each item's CollectByName, while
// children of element items come through ListRuleMatches rather than MatchesName.
bool XMLList::GetProperty(const Multiname& name, Value& out) {
  VM& vm = GetVM();
  uint32_t index = 0;
  if (IsIndexName(name, index)) {
    if (index < GetLength()) {
      out = Value(static_cast<Object*>(GetItem(index)));
      return true;
    }
    out.SetUndefined();
    return false;
  }
  GcPtr<XMLList> list = GcPtr<XMLList>::AdoptFrom(MakeNameList(vm, this, name));
  if (!list) return false;
  for (size_t i = 0; i < GetLength(); ++i) {
    XML* item = GetItem(i);
    if (name.IsAttribute()) {
      item->CollectByName(*list, name);
      continue;
    }
    XMLElementNode* e = item->AsElement();
    if (!e) continue;
    for (size_t k = 0; k < e->GetChildCount(); ++k) {
      if (ListRuleMatches(e->GetChild(k), name)) list->Append(e->GetChild(k));
    }
  }
  out = Value(static_cast<Object*>(list.Get()));
  return true;
}

// Turns a list into one node for a write. One item gives that item, and two or more raise
// TypeError 1089. An empty list creates its target node. There is nothing to create without a
// target, without a target name, for the name "*", or for a class target. A list target is
// resolved recursively first.
XML* XMLList::ResolveValue() {
  VM& vm = GetVM();
  if (GetLength() == 1) return GetItem(0);
  if (GetLength() > 1) {
    vm.ThrowTypeError(VM::Error(vm, 1089));
    return nullptr;
  }
  Object* target = GetTargetObject();
  if (!target || !targetName_ || (targetName_->size == 1 && targetName_->text[0] == '*')) return nullptr;
  if (target->GetTraits()->IsClassTraits()) return nullptr;
  XML* base = AsXML(Value(target));
  if (!base) {
    XMLList* list = AsXMLList(Value(target));
    base = list ? list->ResolveValue() : nullptr;
  }
  XMLElementNode* parent = base ? base->AsElement() : nullptr;
  if (!parent) return nullptr;
  const ASString name(targetName_);
  // An "@name" target creates an attribute on the parent. Any other name creates an element, which
  // is appended both to the parent and to this list.
  if (name.GetSize() > 0 && name.ToCStr()[0] == '@') {
    XMLAttributeNode* a = AddAttribute(vm, *parent, GetTargetNamespace(), vm.MakeString(name.ToCStr() + 1, name.GetSize() - 1), vm.GetBuiltin(0));
    if (a) Append(a);
    return a;
  }
  GcPtr<XMLElementNode> made;
  made.Adopt(MakeElement(vm, GetTargetNamespace(), name, parent));
  if (!made || !parent->AppendChildNode(made.Get()) || !Append(made.Get())) return nullptr;
  return made.Get();
}

// Item i gives way to the nodes. An element, or a node placed past the old item, is placed
// itself; any other node placed over item i is put into a copy of that item (whose parent is the
// item's parent before the replace, which left it without one) through its wildcard property, and
// the copy takes the place.
bool XMLList::SpliceAt(size_t i, const std::vector<GcPtr<XML>>& nodes, XML* parent) {
  VM& vm = GetVM();
  const size_t n = GetLength();
  // old keeps item i referenced after its slot is overwritten, because a non-element first node is
  // set into a deep copy of old.
  GcPtr<XML> old(GetItem(i));
  if (nodes.empty()) {
    for (size_t k = i; k + 1 < n; ++k) items_[k] = std::move(items_[k + 1]);
    items_.Resize(n - 1);
    return true;
  }
  // With n=3, i=1 and three nodes, extra is 2 and the length becomes 5. Item 2 moves to slot 4,
  // and slots 1 to 3 take the nodes. An empty nodes vector simply removes item i.
  const size_t extra = nodes.size() - 1;
  if (extra && !items_.Resize(n + extra)) return false;
  for (size_t k = n; k-- > i + 1;) items_[k + extra] = std::move(items_[k]);
  for (size_t k = 0; k < nodes.size(); ++k) {
    XML* node = nodes[k].Get();
    if (k > 0 || node->IsElement()) {
      items_[i + k].SetPtr(node);
      continue;
    }
    GcPtr<XML> copy;
    copy.Adopt(old->DeepCopy(parent));
    if (!copy) return false;
    Multiname any(old->GetNamespace(), Value(vm.MakeString("*")));
    if (!copy->SetProperty(any, Value(static_cast<Object*>(node)))) return false;
    items_[i].SetPtr(copy.Get());
  }
  return true;
}

// A write by name needs exactly one item. With two or more items it raises TypeError 1089. An
// empty list is first given its node through ResolveValue, which appends that node, so GetItem(0)
// is valid afterwards.
bool XMLList::SetProperty(const Multiname& name, const Value& value) {
  VM& vm = GetVM();
  uint32_t i = 0;
  if (!IsIndexName(name, i)) {
    if (GetLength() > 1) {
      vm.ThrowTypeError(VM::Error(vm, 1089));
      return false;
    }
    if (GetLength() == 0 && !ResolveValue()) return false;
    return GetItem(0)->SetProperty(name, value);
  }
  // The target node new items go under.
  XML* target = nullptr;
  XMLList* listTarget = nullptr;
  if (Object* t = GetTargetObject()) {
    // A class target refuses the write. A list target is resolved to its single node.
    if (t->GetTraits()->IsClassTraits()) return false;
    target = AsXML(Value(t));
    if (!target) {
      listTarget = AsXMLList(Value(t));
      target = listTarget ? listTarget->ResolveValue() : nullptr;
      if (!target) return false;
    }
  }
  // Writing at or past the end appends exactly one new item, however far past the end the index
  // is. For example, writing [5] on a two-item list creates item 2, and i becomes 2.
  if (i >= GetLength()) {
    if (listTarget) {
      if (listTarget->GetLength() != 1) return false;
      target = listTarget->GetItem(0);
    }
    XMLElementNode* parent = target ? target->AsElement() : nullptr;
    if (target && !parent) return false;
    GcPtr<XML> made;
    const ASString* tn = nullptr;
    ASString tname = vm.GetBuiltin(0);
    if (targetName_) {
      tname = ASString(targetName_);
      tn = &tname;
    }
    // An "@name" target is refused if the parent already has that attribute. Otherwise the
    // attribute is added to the parent, or made without a parent when there is no parent. No
    // target name, or "*", gives a text node, and any other name gives an element.
    if (tn && tname.GetSize() > 0 && tname.ToCStr()[0] == '@') {
      const ASString local = vm.MakeString(tname.ToCStr() + 1, tname.GetSize() - 1);
      if (parent) {
        for (size_t k = 0; k < parent->Attributes().GetSize(); ++k) {
          XMLAttributeNode* a = parent->Attributes()[k].Get();
          if (a->GetName().GetNode() == local.GetNode() && SameNamespace(a->GetOwnNamespace(), GetTargetNamespace())) return false;
        }
        made.SetPtr(AddAttribute(vm, *parent, GetTargetNamespace(), local, vm.GetBuiltin(0)));
      } else {
        made.Adopt(NewAttributeNode(vm, local, GetTargetNamespace()));
      }
    } else if (!tn || (tname.GetSize() == 1 && tname.ToCStr()[0] == '*')) {
      made.Adopt(MakeTextNode(vm, vm.GetBuiltin(0), parent));
    } else {
      made.Adopt(MakeElement(vm, GetTargetNamespace(), tname, parent));
    }
    if (!made) return false;
    if (made->GetKind() != XMLKind_Attribute && parent) {
      // A new child is inserted just after the list's last item in the parent. If the list is
      // empty or its last item is not in the parent, it goes at the end.
      size_t at = parent->GetChildCount();
      if (GetLength() > 0) {
        XML* last = GetItem(GetLength() - 1);
        for (size_t k = 0; k < parent->GetChildCount(); ++k) {
          if (parent->GetChild(k) == last) {
            at = k + 1;
            break;
          }
        }
      }
      if (!parent->InsertChildAt(at, Value(static_cast<Object*>(made.Get())))) return false;
      // A node value renames the new node to that node's qualified name. A list value renames it
      // to that list's target name.
      if (XML* v = AsXML(value)) {
        Value qname;
        if (v->MakeQName(qname) && !qname.IsNullObject()) made->SetName(qname);
      } else if (XMLList* vl = AsXMLList(value)) {
        if (vl->GetTargetName()) made->SetName(Value(ASString(const_cast<ASStringNode*>(vl->GetTargetName()))));
      }
      if (vm.IsExceptionPending()) return false;
    }
    Append(made.Get());
    i = uint32_t(GetLength() - 1);
  }
  Value c = value;
  XML* cx = AsXML(value);
  // Text and attribute nodes, and any value that is neither a node nor a list, become strings.
  // Elements, comments, processing instructions and lists are kept as they are.
  if ((cx && (cx->GetKind() == XMLKind_Text || cx->GetKind() == XMLKind_Attribute)) || (!cx && !AsXMLList(value))) {
    ASString text = vm.GetBuiltin(0);
    if (cx) text = ToStringOf(vm, cx);
    else if (!value.ToString(text)) return false;
    c = Value(text);
  }
  GcPtr<XML> item(GetItem(i));
  // A parentless attribute only takes string values. An attached attribute is rewritten through
  // its parent's Put, and item i is then pointed at the attribute the parent now holds.
  if (item->GetKind() == XMLKind_Attribute) {
    XMLElementNode* parent = item->GetParent() ? item->GetParent()->AsElement() : nullptr;
    if (!parent) {
      if (c.IsString()) static_cast<XMLAttributeNode*>(item.Get())->SetValue(c.AsString());
      return true;
    }
    Multiname attributeName(item->GetNamespace(), Value(item->GetName()));
    attributeName.SetFlags(attributeName.GetFlags() | Multiname::Flag_Attribute);
    if (!parent->Put(attributeName, c)) return false;
    for (size_t k = 0; k < parent->Attributes().GetSize(); ++k) {
      if (MatchesName(parent->Attributes()[k].Get(), attributeName)) {
        items_[i].SetPtr(parent->Attributes()[k].Get());
        break;
      }
    }
    return true;
  }
  XMLElementNode* parent = item->GetParent() ? item->GetParent()->AsElement() : nullptr;
  // Finds the node in the parent by identity. It gives false when there is no parent or the node
  // has been detached.
  auto positionInParent = [&](XML* node, size_t& j) {
    if (!parent) return false;
    for (size_t k = 0; k < parent->GetChildCount(); ++k) {
      if (parent->GetChild(k) == node) {
        j = k;
        return true;
      }
    }
    return false;
  };
  // A list value replaces the item in the tree, then SpliceAt puts the list's nodes in the item's
  // place in this list.
  if (XMLList* cl = AsXMLList(c)) {
    std::vector<GcPtr<XML>> nodes;
    for (size_t k = 0; k < cl->GetLength(); ++k) nodes.emplace_back(cl->GetItem(k));
    size_t j = 0;
    if (positionInParent(item.Get(), j)) {
      if (!parent->ReplaceChildAt(j, c)) return false;
      // Text comes into the tree as copies: the list takes the nodes the tree now holds.
      for (size_t k = 0; k < nodes.size() && j + k < parent->GetChildCount(); ++k) nodes[k].SetPtr(parent->GetChild(j + k));
    }
    return SpliceAt(i, nodes, parent);
  }
  // A node value, or an item that is text, a comment or a processing instruction, is replaced in
  // the tree, and the list takes the node now at j. A detached item is swapped directly: a string
  // becomes a new text node, and a node is taken as it is.
  if (AsXML(c) || item->GetKind() == XMLKind_Text || item->GetKind() == XMLKind_Comment ||
      item->GetKind() == XMLKind_ProcessingInstruction) {
    size_t j = 0;
    if (positionInParent(item.Get(), j)) {
      if (!parent->ReplaceChildAt(j, c) || j >= parent->GetChildCount()) return false;
      items_[i].SetPtr(parent->GetChild(j));
      return true;
    }
    if (c.IsString()) {
      GcPtr<XML> text;
      text.Adopt(MakeTextNode(vm, c.AsString(), parent));
      if (text) items_[i].SetPtr(text.Get());
    } else if (XML* node = AsXML(c)) {
      items_[i].SetPtr(node);
    }
    return true;
  }
  // What remains is an element item written with a string or a list. The write goes through the
  // element's "*" name, and Put then handles the replacement.
  Multiname any(DefaultOrPublicNamespace(vm), Value(vm.MakeString("*")));
  return item->SetProperty(any, c);
}

// The second argument is ignored. A name exists if any element item has it, checked through
// XML::HasProperty.
bool XMLList::HasProperty(const Multiname& name, bool) {
  uint32_t index = 0;
  if (IsIndexName(name, index)) return index < GetLength();
  for (size_t i = 0; i < GetLength(); ++i) {
    XML* item = GetItem(i);
    if (item->IsElement() && item->HasProperty(name, false)) return true;
  }
  return false;
}

bool XMLList::DeleteProperty(const Multiname& name) {
  uint32_t index = 0;
  if (IsIndexName(name, index)) {
    // An out-of-range index is a successful no-op. Otherwise the item is removed from its parent,
    // if it has one, and then from this list.
    if (index >= GetLength()) return true;
    GcPtr<XML> item(GetItem(index));
    if (XMLElementNode* parent = item->GetParent() ? item->GetParent()->AsElement() : nullptr) {
      if (item->GetKind() == XMLKind_Attribute) {
        Multiname attributeName(item->GetNamespace(), Value(item->GetName()));
        attributeName.SetFlags(attributeName.GetFlags() | Multiname::Flag_Attribute);
        parent->Delete(attributeName);
      } else {
        parent->RemoveChild(item.Get());
      }
    }
    const size_t n = GetLength();
    for (size_t k = index; k + 1 < n; ++k) items_[k] = std::move(items_[k + 1]);
    items_.Resize(n - 1);
    return true;
  }
  // A delete by name applies to every element item in turn and stops at the first failure.
  for (size_t i = 0; i < GetLength(); ++i) {
    if (XMLElementNode* e = GetItem(i)->AsElement()) {
      if (!e->Delete(name)) return false;
    }
  }
  return true;
}

// The cursor is one-based: 0, 1, up to the length, then 0 to end. GetNameAt reports cursor c as
// the decimal string of c-1, so cursor 3 is named "2". Sixteen bytes hold any uint32_t.
uint32_t XMLList::GetNextIndex(uint32_t index) { return index < GetLength() ? index + 1 : 0; }

ASString XMLList::GetNameAt(uint32_t index) {
  char text[16];
  const int n = std::snprintf(text, sizeof(text), "%u", index > 0 ? index - 1 : 0);
  return GetVM().MakeString(text, size_t(n));
}

void XMLList::GetValueAt(uint32_t index, Value& out) {
  if (index >= 1 && index <= GetLength()) out = Value(static_cast<Object*>(GetItem(index - 1)));
  else out.SetUndefined();
}

void XMLList::GetNameValueAt(uint32_t index, Value& out) { out = Value(GetNameAt(index)); }

// Descendants are appended item by item, in list order.
void XMLList::GetDescendants(XMLList& list, const Multiname& name) {
  for (size_t i = 0; i < GetLength(); ++i) GetItem(i)->GetDescendants(list, name);
}

// Returns nullptr when the traits or the allocation are missing. The node is built with placement
// new in the instance memory, with no parent.
XMLAttributeNode* NewAttributeNode(VM& vm, const ASString& name, Namespace* ns) {
  InstanceTraits* traits = XMLTraitsOf(vm);
  void* memory = traits ? traits->AllocInstance() : nullptr;
  return memory ? new (memory) XMLAttributeNode(traits, name, ns, vm.GetBuiltin(0), nullptr) : nullptr;
}

}  // namespace Calyxa::Orl::AS3
