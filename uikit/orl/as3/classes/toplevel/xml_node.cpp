/*
 * Defines XML nodes and lists and the shared operations on them. An XML node has a kind, a name
 * string (the text of text and comment nodes) and a parent. Elements add their own namespace,
 * declarations, attributes and children, and an XMLList holds items plus the target they came
 * from. The makers allocate from the XML or XMLList instance traits and return a node whose one
 * count the caller adopts. Name matching, namespace lookup up the parent chain, loose equality and
 * deep copy work on these nodes, with equality and copy using explicit stacks instead of
 * recursion. XML name checks and whitespace trimming decode UTF-8 directly.
 */
#include "uikit/orl/as3/classes/toplevel/xml_node.h"

#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/classes/toplevel/qname.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/multiname.h"
#include "uikit/orl/as3/vm/vm.h"

#include <cstring>
#include <utility>
#include <vector>

namespace Calyxa::Orl::AS3 {

// ---- construction ----

XML::XML(InstanceTraits* traits, const ASString& name, XML* parent) : XML(traits, XMLKind_Bare, name, parent) {}

XML::XML(InstanceTraits* traits, XMLNodeKind kind, const ASString& name, XML* parent)
    : Instance(traits), kind_(kind), name_(name), parent_(parent) {}

void XML::VisitChildren(GcCollector* collector, GcVisitFn visit) {
  Instance::VisitChildren(collector, visit);
  // The parent is reported to the collector, so a child keeps its parent alive.
  parent_.Visit(collector, visit);
}

XMLElementNode* XML::AsElement() { return kind_ == XMLKind_Element ? static_cast<XMLElementNode*>(this) : nullptr; }

XMLAttributeNode::XMLAttributeNode(InstanceTraits* traits, const ASString& name, Namespace* ns, const ASString& value, XML* parent)
    : XML(traits, XMLKind_Attribute, name, parent), value_(value) {
  // The attribute gets its own Namespace object copying the URI and prefix. A null `ns` gives
  // builtin string 0 as the URI and an undefined prefix.
  ns_ = MakeXMLNamespace(traits->GetVM(), ns ? ns->GetUri() : traits->GetVM().GetBuiltin(0),
                         ns ? ns->GetPrefix() : Value::GetUndefined());
}

void XMLAttributeNode::VisitChildren(GcCollector* collector, GcVisitFn visit) {
  XML::VisitChildren(collector, visit);
  ns_.Visit(collector, visit);
}

XMLElementNode::XMLElementNode(InstanceTraits* traits, const ASString& name, Namespace* ns, XML* parent)
    : XML(traits, XMLKind_Element, name, parent) {
  ns_ = MakeXMLNamespace(traits->GetVM(), ns ? ns->GetUri() : traits->GetVM().GetBuiltin(0),
                         ns ? ns->GetPrefix() : Value::GetUndefined());
}

void XMLElementNode::VisitChildren(GcCollector* collector, GcVisitFn visit) {
  XML::VisitChildren(collector, visit);
  ns_.Visit(collector, visit);
  // The element's namespace, declarations, attributes and children are all reported to the
  // collector.
  for (size_t i = 0; i < declarations_.GetSize(); ++i) declarations_[i].Visit(collector, visit);
  for (size_t i = 0; i < attributes_.GetSize(); ++i) attributes_[i].Visit(collector, visit);
  for (size_t i = 0; i < children_.GetSize(); ++i) children_[i].Visit(collector, visit);
}

// Appending does not set the node's parent; callers set it themselves.
bool XMLElementNode::AppendChildNode(XML* node) { return children_.PushBack(GcPtr<XML>(node)); }
bool XMLElementNode::AppendAttribute(XMLAttributeNode* attribute) { return attributes_.PushBack(GcPtr<XMLAttributeNode>(attribute)); }
bool XMLElementNode::AddDeclaration(Namespace* ns) { return declarations_.PushBack(GcPtr<Namespace>(ns)); }

XMLList::XMLList(InstanceTraits* traits) : Instance(traits) {}

XMLList::~XMLList() {
  // The target name is held as a manually counted string node, released here.
  if (targetName_) targetName_->Release();
}

void XMLList::VisitChildren(GcCollector* collector, GcVisitFn visit) {
  Instance::VisitChildren(collector, visit);
  targetObject_.Visit(collector, visit);
  targetNamespace_.Visit(collector, visit);
  for (size_t i = 0; i < items_.GetSize(); ++i) items_[i].Visit(collector, visit);
}

void XMLList::SetTarget(Object* object, const ASString* name, Namespace* ns) {
  targetObject_.SetPtr(object);
  ASStringNode* node = name ? name->GetNode() : nullptr;
  // The new node is counted before the old one is released, so passing the current name again
  // keeps it alive.
  if (node) node->AddRef();
  if (targetName_) targetName_->Release();
  targetName_ = node;
  targetNamespace_.SetPtr(ns);
}

void XMLList::CopyTargetFrom(const XMLList& other) {
  if (other.targetName_) {
    const ASString name(other.targetName_);
    SetTarget(other.targetObject_.Get(), &name, other.targetNamespace_.Get());
  } else {
    SetTarget(other.targetObject_.Get(), nullptr, other.targetNamespace_.Get());
  }
}

bool XMLList::AppendItems(const XMLList& other) {
  for (size_t i = 0; i < other.GetLength(); ++i) {
    if (!Append(other.GetItem(i))) return false;
  }
  return true;
}

void XMLInstanceTraits::MakeInstance(Value& out) {
  void* memory = AllocInstance();
  Value made;
  if (memory) {
    // A default instance is a bare node named with builtin string 0 and no parent.
    made.AdoptObject(new (memory) XML(this, GetVM().GetBuiltin(0), nullptr));
  } else {
    // If allocation fails, `out` becomes null.
    made.SetNull();
  }
  out.Swap(made);
}

void XMLListInstanceTraits::MakeInstance(Value& out) {
  void* memory = AllocInstance();
  Value made;
  if (memory) {
    made.AdoptObject(new (memory) XMLList(this));
  } else {
    made.SetNull();
  }
  out.Swap(made);
}

Object* XMLListInstanceTraits::ConstructAt(void* memory, InstanceTraits* traits) { return new (memory) XMLList(traits); }

InstanceTraits* XMLTraitsOf(VM& vm) {
  ClassTraits* traits = vm.GetClassTraitsForType(kXMLType);
  return traits ? traits->GetInstanceTraits() : nullptr;
}

InstanceTraits* XMLListTraitsOf(VM& vm) {
  ClassTraits* traits = vm.GetClassTraitsForType(kXMLListType);
  return traits ? traits->GetInstanceTraits() : nullptr;
}

void ResetXMLSettings(XMLSettings& settings) {
  settings.ignoreComments = 1;
  settings.ignoreProcessingInstructions = 1;
  settings.ignoreWhitespace = 1;
  settings.prettyPrinting = 1;
  settings.prettyIndent = 2;
}

XMLSettings& XMLSettingsOf(VM& vm) {
  // The settings live in the class object; a machine whose class object could not be made reads
  // the initial settings.
  static thread_local XMLSettings fallback;
  // The settings are stored just past the Class part of the XML class object, at
  // XMLClass::kSettingsOffset. The fallback is reset on every such read, so writes to it do not
  // last.
  InstanceTraits* traits = XMLTraitsOf(vm);
  Class* classObject = traits ? traits->GetClass() : nullptr;
  if (!classObject) {
    ResetXMLSettings(fallback);
    return fallback;
  }
  return *reinterpret_cast<XMLSettings*>(reinterpret_cast<char*>(classObject) + sizeof(Class));
}

namespace {

template <typename T, typename... Args>
T* NewNode(VM& vm, InstanceTraits* traits, Args&&... args) {
  // Missing traits raise a memory error unless an exception is already pending.
  if (!traits) {
    if (!vm.IsExceptionPending()) vm.ThrowMemoryError(VM::Error(vm, 1000));
    return nullptr;
  }
  // Every node type comes from the XML instance traits, so each must fit in an
  // XMLElementNode-sized slot.
  static_assert(sizeof(T) <= sizeof(XMLElementNode), "every node fits the XML instance size");
  void* memory = traits->AllocInstance();
  // A failed allocation returns null without raising an exception here.
  return memory ? new (memory) T(traits, std::forward<Args>(args)...) : nullptr;
}

// Nodes are handed out with the creator's count given to the node's holder by the callers below:
// each maker returns a node whose one count the caller owns through a GcPtr it adopts.
template <typename T>
T* Owned(T* node, GcPtr<T>& holder) {
  holder.Adopt(node);
  return node;
}

}  // namespace

XMLElementNode* MakeElement(VM& vm, Namespace* ns, const ASString& name, XML* parent) {
  return NewNode<XMLElementNode>(vm, XMLTraitsOf(vm), name, ns, parent);
}

XMLAttributeNode* AddAttribute(VM& vm, XMLElementNode& element, Namespace* ns, const ASString& name, const ASString& value) {
  GcPtr<XMLAttributeNode> attribute;
  // The attribute's count is held by `attribute`. If appending it fails, that count is dropped and
  // null is returned.
  if (!Owned(NewNode<XMLAttributeNode>(vm, XMLTraitsOf(vm), name, ns, value, &element), attribute)) return nullptr;
  if (!element.AppendAttribute(attribute.Get())) return nullptr;
  return attribute.Get();
}

XML* MakeTextNode(VM& vm, const ASString& text, XML* parent) { return NewNode<XMLTextNode>(vm, XMLTraitsOf(vm), text, parent); }
XML* MakeCommentNode(VM& vm, const ASString& text, XML* parent) { return NewNode<XMLCommentNode>(vm, XMLTraitsOf(vm), text, parent); }
XML* MakeProcessingInstruction(VM& vm, const ASString& target, const ASString& data, XML* parent) {
  return NewNode<XMLProcessingInstructionNode>(vm, XMLTraitsOf(vm), target, data, parent);
}
XML* MakeBareNode(VM& vm, const ASString& text, XML* parent) { return NewNode<XML>(vm, XMLTraitsOf(vm), text, parent); }

XMLList* MakeList(VM& vm, Object* targetObject, const ASString* targetName, Namespace* targetNamespace) {
  XMLList* list = NewNode<XMLList>(vm, XMLListTraitsOf(vm));
  // The target is set only when the list was made.
  if (list) list->SetTarget(targetObject, targetName, targetNamespace);
  return list;
}

GcPtr<Namespace> MakeXMLNamespace(VM& vm, const ASString& uri, const Value& prefix) {
  return GcPtr<Namespace>::AdoptFrom(NewOnVMHeap<Namespace>(vm, StatMV_VM_IntNamespace_Mem, vm, NS_Public, uri, nullptr, prefix));
}

XML* AsXML(const Value& v) {
  if (!v.IsObject() || !v.GetObject()) return nullptr;
  Object* object = v.GetObject();
  // Class objects carry the same type code, so IsClassTraits keeps the XML class itself from
  // passing as a node.
  if (object->GetTraits()->GetTypeCode() != Traits::Type_XML || object->GetTraits()->IsClassTraits()) return nullptr;
  return static_cast<XML*>(object);
}

XMLList* AsXMLList(const Value& v) {
  if (!v.IsObject() || !v.GetObject()) return nullptr;
  Object* object = v.GetObject();
  if (object->GetTraits()->GetTypeCode() != Traits::Type_XMLList || object->GetTraits()->IsClassTraits()) return nullptr;
  return static_cast<XMLList*>(object);
}

bool SamePrefix(const Value& a, const Value& b) {
  bool equal = false;
  // Prefixes are compared with abstract equality. A comparison that fails counts as different.
  return Value::AbstractEquals(a, b, equal) && equal;
}

Namespace* DefaultOrPublicNamespace(VM& vm) {
  Namespace* ns = vm.GetDefaultNamespace();
  // The default XML namespace when one is set, else the public namespace.
  return ns ? ns : vm.GetPublicNamespace();
}

// ---- the node operations shared by the other files ----

Namespace* XML::GetNamespace() const {
  if (kind_ == XMLKind_Element) return static_cast<const XMLElementNode*>(this)->GetOwnNamespace();
  if (kind_ == XMLKind_Attribute) return static_cast<const XMLAttributeNode*>(this)->GetOwnNamespace();
  // Text, comment, instruction and bare nodes report the public namespace.
  return GetVM().GetPublicNamespace();
}

void XML::SetNamespaceOnly(Namespace* ns) {
  if (kind_ == XMLKind_Element) static_cast<XMLElementNode*>(this)->SetOwnNamespace(ns);
  if (kind_ == XMLKind_Attribute) static_cast<XMLAttributeNode*>(this)->SetOwnNamespace(ns);
}

// The element and every one of its attributes get the same namespace object; children are not
// changed.
void XML::SetNamespaceDeep(Namespace* ns) {
  SetNamespaceOnly(ns);
  if (XMLElementNode* e = AsElement()) {
    for (size_t i = 0; i < e->Attributes().GetSize(); ++i) e->Attributes()[i]->SetOwnNamespace(ns);
  }
}

// An element has simple content when none of its children is an element. Attributes and text have
// it; comments, instructions and bare nodes do not.
bool XML::HasSimpleContent() const {
  switch (kind_) {
    case XMLKind_Element: {
      const auto* e = static_cast<const XMLElementNode*>(this);
      for (size_t i = 0; i < e->GetChildCount(); ++i) {
        if (e->GetChild(i)->IsElement()) return false;
      }
      return true;
    }
    case XMLKind_Attribute:
    case XMLKind_Text:
      return true;
    default:
      return false;
  }
}

bool IsWildcardName(const Multiname& name) { return name.IsAnyName(); }

bool MatchesName(XML* node, const Multiname& name) {
  const Value& nameValue = name.GetName();
  const bool wildcard = name.IsAnyName();
  if (!wildcard) {
    // Non-wildcard names match by string node identity with the node's name.
    if (!nameValue.IsString() || nameValue.GetStringNode() != node->GetName().GetNode()) return false;
  }
  VM& vm = node->GetVM();
  Namespace* own = node->GetNamespace();
  // With a namespace set, a wildcard name matches any node. If the set holds a public namespace
  // with an empty URI, the node's URI must equal some public entry's URI, with an empty URI
  // standing for the fallback. Otherwise the node must be in the fallback namespace, which is
  // public for attributes and the default-or-public namespace for other names.
  if (name.IsNamespaceSet()) {
    if (wildcard) return true;
    NsSet* set = name.GetNamespaceSet();
    Namespace* fallback = name.IsAttribute() ? vm.GetPublicNamespace() : DefaultOrPublicNamespace(vm);
    bool hasPublic = false;
    for (size_t i = 0; set && i < set->GetSize(); ++i) {
      Namespace* ns = set->Get(i);
      if (ns && ns->GetKind() == NS_Public && ns->GetUri().IsEmpty()) hasPublic = true;
    }
    if (hasPublic) {
      for (size_t i = 0; i < set->GetSize(); ++i) {
        Namespace* ns = set->Get(i);
        if (!ns || ns->GetKind() != NS_Public) continue;
        const ASStringNode* uri = ns->GetUri().IsEmpty() ? fallback->GetUri().GetNode() : ns->GetUri().GetNode();
        if (uri == own->GetUri().GetNode()) return true;
      }
      return false;
    }
    return SameNamespace(own, fallback);
  }
  Namespace* ns = name.GetNamespace();
  // A name without a namespace matches any namespace.
  if (!ns) return true;
  // A public namespace with a URI, or any attribute name, needs an exact URI match. Other names
  // compare against the default-or-public namespace.
  if (ns->GetKind() == NS_Public && (!ns->GetUri().IsEmpty() || name.IsAttribute())) {
    return own->GetUri().GetNode() == ns->GetUri().GetNode();
  }
  return own->GetUri().GetNode() == DefaultOrPublicNamespace(vm)->GetUri().GetNode();
}

Namespace* XML::FindNamespaceByPrefix(const ASString& prefix, XML* stop) {
  // Walks up from this node. The loop breaks before stepping onto `stop`, so `stop`'s own
  // declarations are never searched.
  for (XML* node = this; node;) {
    if (XMLElementNode* e = node->AsElement()) {
      auto& decls = e->Declarations();
      for (size_t i = 0; i < decls.GetSize(); ++i) {
        const Value& p = decls[i]->GetPrefix();
        if (p.IsString() && !p.IsNullString() && p.GetStringNode() == prefix.GetNode()) return decls[i].Get();
      }
    }
    XML* parent = node->GetParent();
    if (!parent || parent == stop) break;
    node = parent;
  }
  // An undeclared "xml" prefix falls back to the VM's XML namespace.
  if (prefix.GetSize() == 3 && std::memcmp(prefix.ToCStr(), "xml", 3) == 0) return GetVM().GetXMLNamespace();
  return nullptr;
}

Namespace* XML::FindNamespaceByURI(const ASString& uri, XML* stop) {
  for (XML* node = this; node;) {
    if (XMLElementNode* e = node->AsElement()) {
      auto& decls = e->Declarations();
      for (size_t i = 0; i < decls.GetSize(); ++i) {
        if (decls[i]->GetUri().GetNode() == uri.GetNode()) return decls[i].Get();
      }
    }
    XML* parent = node->GetParent();
    if (!parent || parent == stop) break;
    node = parent;
  }
  Namespace* xmlNs = GetVM().GetXMLNamespace();
  if (xmlNs && xmlNs->GetUri().GetNode() == uri.GetNode()) return xmlNs;
  return nullptr;
}

bool XML::MakeQName(Value& out) {
  VM& vm = GetVM();
  Namespace* ns = nullptr;
  if (kind_ == XMLKind_Element || kind_ == XMLKind_Attribute) {
    ns = GetNamespace();
  } else if (kind_ == XMLKind_ProcessingInstruction) {
    ns = vm.GetPublicNamespace();
  } else {
    // Text, comment and bare nodes have no QName; `out` becomes null and the call succeeds.
    out.SetNull();
    return true;
  }
  InstanceTraits* traits = vm.GetQNameClass()->GetInstanceTraits();
  void* memory = traits->AllocInstance();
  // A failed allocation gives false without raising an exception.
  if (!memory) return false;
  AdoptInto(out, new (memory) QNameInstance(traits, name_, ns));
  return true;
}

// ---- equality ----

namespace {

// The comparison of two nodes that needs no descent: 1, 2, or 0 (text nodes of equal text);
// -1 when both are elements that passed the first checks and their children must be compared.
int ShallowEquals(XML* a, XML* b) {
  // Identity gives 1, and a kind or name mismatch gives 2. Text and bare nodes with the same name
  // reach the default case and give 0, which XMLLooseEquals treats as unequal since it checks for
  // 1.
  if (a == b) return 1;
  if (a->GetKind() != b->GetKind()) return 2;
  if (a->GetName().GetNode() != b->GetName().GetNode()) return 2;
  switch (a->GetKind()) {
    case XMLKind_Comment:
      return 1;
    case XMLKind_ProcessingInstruction:
      return static_cast<XMLProcessingInstructionNode*>(a)->GetData().GetNode() ==
                     static_cast<XMLProcessingInstructionNode*>(b)->GetData().GetNode()
                 ? 1
                 : 2;
    case XMLKind_Attribute:
      return static_cast<XMLAttributeNode*>(a)->GetValue().GetNode() == static_cast<XMLAttributeNode*>(b)->GetValue().GetNode() ? 1 : 2;
    case XMLKind_Element:
      break;
    default:
      return 0;
  }
  auto* x = static_cast<XMLElementNode*>(a);
  auto* y = static_cast<XMLElementNode*>(b);
  // Namespace, attribute count and child count are checked before the attributes themselves.
  if (!SameNamespace(x->GetOwnNamespace(), y->GetOwnNamespace())) return 2;
  if (x->Attributes().GetSize() != y->Attributes().GetSize() || x->GetChildCount() != y->GetChildCount()) return 2;
  // Each attribute of x needs a match in y by name, namespace and value, in any order.
  for (size_t i = 0; i < x->Attributes().GetSize(); ++i) {
    XMLAttributeNode* attribute = x->Attributes()[i].Get();
    bool found = false;
    for (size_t j = 0; j < y->Attributes().GetSize() && !found; ++j) {
      XMLAttributeNode* other = y->Attributes()[j].Get();
      found = other->GetName().GetNode() == attribute->GetName().GetNode() &&
              SameNamespace(other->GetOwnNamespace(), attribute->GetOwnNamespace()) &&
              other->GetValue().GetNode() == attribute->GetValue().GetNode();
    }
    if (!found) return 2;
  }
  return -1;
}

bool IsTextOrAttribute(XML* node) { return node->GetKind() == XMLKind_Text || node->GetKind() == XMLKind_Attribute; }

// The loose equality of two nodes that are not both elements.
bool LeafPairEquals(XML* a, XML* b) {
  // A text or attribute node against a node with simple content compares string values. For
  // example, text "5" equals <a>5</a>.
  if ((IsTextOrAttribute(a) && b->HasSimpleContent()) || (IsTextOrAttribute(b) && a->HasSimpleContent())) {
    std::string x, y;
    WriteValue(a, x, 0);
    WriteValue(b, y, 0);
    return x == y;
  }
  return ShallowEquals(a, b) == 1;
}

}  // namespace

int XML::Equals(XML* other) {
  const int first = ShallowEquals(this, other);
  if (first != -1) return first;
  // An explicit stack of element pairs replaces recursion. ShallowEquals has already checked that
  // each pair's child counts match, so `y->GetChild(i)` stays in range.
  std::vector<std::pair<XMLElementNode*, XMLElementNode*>> pending{{static_cast<XMLElementNode*>(this), static_cast<XMLElementNode*>(other)}};
  while (!pending.empty()) {
    auto [x, y] = pending.back();
    pending.pop_back();
    for (size_t i = 0; i < x->GetChildCount(); ++i) {
      XML* a = x->GetChild(i);
      XML* b = y->GetChild(i);
      // Element pairs that pass the shallow checks are queued, and any other pair is judged by
      // LeafPairEquals.
      if (a->IsElement() && b->IsElement()) {
        const int shallow = ShallowEquals(a, b);
        if (shallow == -1) {
          pending.emplace_back(static_cast<XMLElementNode*>(a), static_cast<XMLElementNode*>(b));
        } else if (shallow != 1) {
          return 2;
        }
      } else if (!LeafPairEquals(a, b)) {
        return 2;
      }
    }
  }
  return 1;
}

bool XMLLooseEquals(VM& vm, const Value& a, const Value& b, bool& equal) {
  XML* x = AsXML(a);
  XML* y = AsXML(b);
  XMLList* lx = AsXMLList(a);
  XMLList* ly = AsXMLList(b);
  if (lx || ly) {
    XMLList* list = lx ? lx : ly;
    const Value& other = lx ? b : a;
    // Two lists are equal when they have the same length and their items are loosely equal pair by
    // pair.
    if (lx && ly) {
      equal = false;
      if (lx->GetLength() != ly->GetLength()) return true;
      for (size_t i = 0; i < lx->GetLength(); ++i) {
        bool same = false;
        if (!XMLLooseEquals(vm, Value(lx->GetItem(i)), Value(ly->GetItem(i)), same)) return false;
        if (!same) return true;
      }
      equal = true;
      return true;
    }
    // An empty list equals only undefined. A one-item list compares its item, and a longer list
    // never equals a non-list value.
    if (list->GetLength() == 0) {
      equal = other.IsUndefined();
      return true;
    }
    if (list->GetLength() == 1) return Value::AbstractEquals(Value(list->GetItem(0)), other, equal);
    equal = false;
    return true;
  }
  if (x && y) {
    if (x->IsElement() && y->IsElement()) {
      equal = x->Equals(y) == 1;
    } else {
      equal = LeafPairEquals(x, y);
    }
    return true;
  }
  XML* node = x ? x : y;
  const Value& other = x ? b : a;
  // Neither operand is XML or XMLList, so the answer is false.
  if (!node) {
    equal = false;
    return true;
  }
  // A node against a value of another kind: its string value when it has simple content, else its
  // XML text, against the value.
  if (node->HasSimpleContent()) {
    if (other.IsObject() && other.GetObject() && AsXML(other) == nullptr && !other.IsNullObject()) {
      // An object: compared with the node's string as the VM compares strings with objects.
    }
    // With simple content, the node's string value is compared with the other value.
    return Value::AbstractEquals(Value(ToStringOf(vm, node)), other, equal);
  }
  // With complex content, the node's XML text is compared with the other value.
  return Value::AbstractEquals(Value(ToXMLStringOf(vm, node)), other, equal);
}

// ---- copying ----

XML* XML::DeepCopy(XML* parent) {
  VM& vm = GetVM();
  switch (kind_) {
    case XMLKind_Text:
      // Non-element kinds are copied directly. An attribute copy gets `parent` as its parent link
      // but is not added to any element's attribute list.
      return MakeTextNode(vm, name_, parent);
    case XMLKind_Comment:
      return MakeCommentNode(vm, name_, parent);
    case XMLKind_ProcessingInstruction:
      return MakeProcessingInstruction(vm, name_, static_cast<XMLProcessingInstructionNode*>(this)->GetData(), parent);
    case XMLKind_Attribute: {
      auto* a = static_cast<XMLAttributeNode*>(this);
      return NewNode<XMLAttributeNode>(vm, XMLTraitsOf(vm), name_, a->GetOwnNamespace(), a->GetValue(), parent);
    }
    case XMLKind_Bare:
      return MakeBareNode(vm, name_, parent);
    case XMLKind_Element:
      break;
  }
  // The comment and instruction settings are read once; when set, children of those kinds are left
  // out of the copy.
  const XMLSettings& settings = XMLSettingsOf(vm);
  const bool dropComments = settings.ignoreComments != 0;
  const bool dropInstructions = settings.ignoreProcessingInstructions != 0;
  auto* source = static_cast<XMLElementNode*>(this);
  XMLElementNode* top = MakeElement(vm, source->GetOwnNamespace(), name_, parent);
  if (!top) return nullptr;
  // Each popped pair copies the source element's attributes, then its children, then its
  // declarations into the new element. A failed step stops the copy and returns the tree built so
  // far.
  std::vector<std::pair<XMLElementNode*, XMLElementNode*>> pending{{source, top}};
  while (!pending.empty()) {
    auto [from, to] = pending.back();
    pending.pop_back();
    for (size_t i = 0; i < from->Attributes().GetSize(); ++i) {
      XMLAttributeNode* a = from->Attributes()[i].Get();
      if (!AddAttribute(vm, *to, a->GetOwnNamespace(), a->GetName(), a->GetValue())) return top;
    }
    for (size_t i = 0; i < from->GetChildCount(); ++i) {
      XML* child = from->GetChild(i);
      if (child->GetKind() == XMLKind_Comment && dropComments) continue;
      if (child->GetKind() == XMLKind_ProcessingInstruction && dropInstructions) continue;
      GcPtr<XML> copy;
      if (XMLElementNode* e = child->AsElement()) {
        // A child element is made empty with `to` as its parent, appended below, and filled when
        // its pair is popped.
        XMLElementNode* made = MakeElement(vm, e->GetOwnNamespace(), e->GetName(), to);
        copy.Adopt(made);
        if (made) pending.emplace_back(e, made);
      } else {
        copy.Adopt(child->DeepCopy(to));
      }
      if (!copy || !to->AppendChildNode(copy.Get())) return top;
    }
    for (size_t i = 0; i < from->Declarations().GetSize(); ++i) {
      Namespace* d = from->Declarations()[i].Get();
      // Each declaration is copied as a new Namespace object with the same URI and prefix.
      GcPtr<Namespace> ns = MakeXMLNamespace(vm, d->GetUri(), d->GetPrefix());
      if (!ns || !to->AddDeclaration(ns.Get())) return top;
    }
  }
  return top;
}

// ---- names ----

namespace {

bool IsNameStartChar(uint32_t c) {
  return c == ':' || c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0xC0 && c <= 0xD6) ||
         (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) ||
         (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF) ||
         (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0xEFFFF);
}

}  // namespace

bool IsXMLName(const ASString& text) {
  if (text.IsEmpty()) return false;
  const char* cursor = text.ToCStr();
  const char* end = cursor + text.GetSize();
  bool first = true;
  while (cursor < end) {
    const uint32_t c = text.GetNextChar(&cursor);
    // '-', '.' and digits are allowed after the first character, so "a-1" passes and "-a" fails.
    const bool ok = IsNameStartChar(c) || (!first && (c == '-' || c == '.' || (c >= '0' && c <= '9')));
    if (!ok) return false;
    first = false;
  }
  return true;
}

namespace {

// Decodes one UTF-8 character at p (at most end); a malformed byte reads as itself.
uint32_t DecodeAt(const unsigned char* p, const unsigned char* end, size_t& length) {
  const unsigned char b = p[0];
  length = 1;
  if (b < 0x80) return b;
  // The lead byte sets the length: 2, 3 or 4 bytes, or 1 for a stray continuation byte. The
  // payload mask is 0x3F >> (n-1). For example, C3 A9 gives (0x03<<6)|0x29 = 0xE9.
  size_t n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
  // A truncated sequence, or a bad continuation byte at 1249, returns the lead byte alone with
  // length 1.
  if (n == 1 || size_t(end - p) < n) return b;
  uint32_t c = b & (0x3F >> (n - 1));
  for (size_t i = 1; i < n; ++i) {
    if ((p[i] & 0xC0) != 0x80) return b;
    c = (c << 6) | (p[i] & 0x3F);
  }
  length = n;
  return c;
}

bool IsXMLSpace(uint32_t c) {
  // Counts as space the ASCII range 0x09–0x0D, 0x20 and the listed Unicode space code points.
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || (c >= 0x2000 && c <= 0x200B) || c == 0x2028 || c == 0x2029 || c == 0x205F ||
         c == 0x3000;
}

}  // namespace

void TrimXMLWhitespaceRange(const char* text, size_t size, size_t& begin, size_t& end) {
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  begin = 0;
  end = size;
  // Leading spaces are skipped one decoded character at a time.
  while (begin < size) {
    size_t length = 1;
    if (!IsXMLSpace(DecodeAt(p + begin, p + size, length))) break;
    begin += length;
  }
  // From the end: step back to each character's first byte.
  while (end > begin) {
    size_t start = end - 1;
    while (start > begin && (p[start] & 0xC0) == 0x80 && end - start < 4) --start;
    size_t length = 1;
    const uint32_t c = DecodeAt(p + start, p + end, length);
    // When decoding does not end exactly at `end`, the sequence is malformed, so only the last
    // byte is tested as space. Otherwise the scan stops at the first character that is not space.
    if (start + length != end || !IsXMLSpace(c)) {
      if (start + length != end && IsXMLSpace(p[end - 1])) {
        --end;
        continue;
      }
      break;
    }
    end = start;
  }
}

ASString TrimXMLWhitespace(VM& vm, const ASString& text) {
  size_t begin = 0, end = 0;
  TrimXMLWhitespaceRange(text.ToCStr(), text.GetSize(), begin, end);
  // When nothing is trimmed, the same string is returned without making a new one.
  if (begin == 0 && end == text.GetSize()) return text;
  return vm.MakeString(text.ToCStr() + begin, end - begin);
}

}  // namespace Calyxa::Orl::AS3
