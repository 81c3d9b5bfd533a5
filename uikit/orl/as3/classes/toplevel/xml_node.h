#pragma once
// The E4X node tree: XML values are nodes of five kinds (element, text, comment, processing
// instruction, attribute) plus the bare node, linked to their parent element by counted references
// both ways (the cycle collector reclaims the loops); XMLList values are lists of nodes with a
// target, the place a value assigned to an empty list goes. Every walk over a tree here is
// iterative, since scripts can build trees of any depth.

#include "uikit/kernel/as_string.h"
#include "uikit/orl/as3/classes/toplevel/library_arrays.h"
#include "uikit/orl/as3/classes/toplevel/library_traits.h"
#include "uikit/orl/as3/classes/toplevel/namespace.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Calyxa::Orl::AS3 {

class Multiname;
class XMLElementNode;
class XMLList;

enum XMLNodeKind : uint32_t {
  XMLKind_Bare = 0,
  XMLKind_Element = 1,
  XMLKind_Text = 2,
  XMLKind_Comment = 3,
  XMLKind_ProcessingInstruction = 4,
  XMLKind_Attribute = 5,
};

// The five settings of the XML class object, laid out as its class-side members.
struct XMLSettings {
  uint8_t ignoreComments;
  uint8_t ignoreProcessingInstructions;
  uint8_t ignoreWhitespace;
  uint8_t prettyPrinting;
  int32_t prettyIndent;
};

class XML : public Instance {
 public:
  // A bare node (kind 0) holding the text.
  XML(InstanceTraits* traits, const ASString& name, XML* parent);
  void VisitChildren(GcCollector* collector, GcVisitFn visit) override;

  XMLNodeKind GetKind() const { return kind_; }
  const ASString& GetName() const { return name_; }
  void SetNameText(const ASString& name) { name_ = name; }
  XML* GetParent() const { return parent_.Get(); }
  void SetParent(XML* parent) { parent_.SetPtr(parent); }
  bool IsElement() const { return kind_ == XMLKind_Element; }
  XMLElementNode* AsElement();

  // Namespaces: elements and attributes have their own, the other kinds the public one.
  Namespace* GetNamespace() const;
  void SetNamespaceOnly(Namespace* ns);
  // An element's own namespace and its attributes'; an attribute's own.
  void SetNamespaceDeep(Namespace* ns);
  bool HasSimpleContent() const;
  // 1 equal, 2 not equal, 0 undecided (text nodes of equal text).
  int Equals(XML* other);
  // A copy of the subtree whose parent is the given node; null when memory is short.
  XML* DeepCopy(XML* parent);
  // The namespace that the prefix (or URI) names in scope here, stopping below stop; null for none.
  Namespace* FindNamespaceByPrefix(const ASString& prefix, XML* stop);
  Namespace* FindNamespaceByURI(const ASString& uri, XML* stop);
  // The QName of elements, attributes and instructions; undefined... null for the others.
  bool MakeQName(Value& out);
  // Adds the node itself (name index 0) or the element's matches; false when nothing applies.
  bool CollectByName(XMLList& list, const Multiname& name);

  // ---- property access ----
  bool GetProperty(const Multiname& name, Value& out) override;
  bool SetProperty(const Multiname& name, const Value& value) override;
  bool HasProperty(const Multiname& name, bool ownOnly) override;
  bool DeleteProperty(const Multiname& name) override;
  uint32_t GetNextIndex(uint32_t index) override;
  ASString GetNameAt(uint32_t index) override;
  void GetValueAt(uint32_t index, Value& out) override;
  void GetNameValueAt(uint32_t index, Value& out) override;
  // A with-scope search: the first matching attribute (attribute names) or child of an element.
  void FindDynamicProperty(PropRef& out, const Multiname& name) override;
  bool HasOwnPropertyName(const ASString& name);
  using Instance::GetDescendants;
  void GetDescendants(XMLList& list, const Multiname& name);

  // ---- editing (elements; other kinds answer as the base does) ----
  bool SetName(const Value& value);
  bool SetLocalName(const Value& value);
  bool SetNamespaceValue(const Value& value);

 protected:
  XML(InstanceTraits* traits, XMLNodeKind kind, const ASString& name, XML* parent);

 private:
  XMLNodeKind kind_;
  ASString name_;
  GcPtr<XML> parent_;
};

class XMLTextNode : public XML {
 public:
  XMLTextNode(InstanceTraits* traits, const ASString& text, XML* parent) : XML(traits, XMLKind_Text, text, parent) {}
};

class XMLCommentNode : public XML {
 public:
  XMLCommentNode(InstanceTraits* traits, const ASString& text, XML* parent) : XML(traits, XMLKind_Comment, text, parent) {}
};

class XMLProcessingInstructionNode : public XML {
 public:
  XMLProcessingInstructionNode(InstanceTraits* traits, const ASString& target, const ASString& data, XML* parent)
      : XML(traits, XMLKind_ProcessingInstruction, target, parent), data_(data) {}
  const ASString& GetData() const { return data_; }

 private:
  ASString data_;
};

class XMLAttributeNode : public XML {
 public:
  // The namespace is copied into an object of the node's own.
  XMLAttributeNode(InstanceTraits* traits, const ASString& name, Namespace* ns, const ASString& value, XML* parent);
  void VisitChildren(GcCollector* collector, GcVisitFn visit) override;
  Namespace* GetOwnNamespace() const { return ns_.Get(); }
  void SetOwnNamespace(Namespace* ns) { ns_.SetPtr(ns); }
  const ASString& GetValue() const { return value_; }
  void SetValue(const ASString& value) { value_ = value; }

 private:
  GcPtr<Namespace> ns_;
  ASString value_;
};

class XMLElementNode : public XML {
 public:
  XMLElementNode(InstanceTraits* traits, const ASString& name, Namespace* ns, XML* parent);
  void VisitChildren(GcCollector* collector, GcVisitFn visit) override;

  Namespace* GetOwnNamespace() const { return ns_.Get(); }
  void SetOwnNamespace(Namespace* ns) { ns_.SetPtr(ns); }
  GcPtrArray<Namespace>& Declarations() { return declarations_; }
  GcPtrArray<XMLAttributeNode>& Attributes() { return attributes_; }
  GcPtrArray<XML>& Children() { return children_; }
  size_t GetChildCount() const { return children_.GetSize(); }
  XML* GetChild(size_t i) const { return children_[i].Get(); }

  // Appends without copying or re-parenting.
  bool AppendChildNode(XML* node);
  bool AppendAttribute(XMLAttributeNode* attribute);
  bool AddDeclaration(Namespace* ns);

  // ---- editing ----
  bool InsertChildAt(size_t index, const Value& value);
  bool InsertChildAfter(const Value& ref, const Value& value);
  bool InsertChildBefore(const Value& ref, const Value& value);
  bool AppendChild(const Value& value) { return InsertChildAt(GetChildCount(), value); }
  bool ReplaceChildAt(size_t index, const Value& value);
  bool ReplaceByName(const Multiname& name, const Value& value);
  bool ReplaceChildByName(const Multiname& name, const Value& value);
  void SetChildren(const Value& value);
  void RemoveChild(XML* node);
  void RemoveChildAt(size_t index);
  void CollectChildrenOfKind(XMLList& list, XMLNodeKind kind, const ASString* target);
  // With `elementsOnly` (the elements method) text, comments and processing instructions never
  // take part.
  void CollectElements(XMLList& list, const Multiname& name, bool elementsOnly = false);
  void Normalize();
  void AddInScopeNamespace(Namespace* ns);
  void RemoveNamespace(const Value& value);
  // The element's position in its parent's children.
  bool GetChildIndex(size_t& index);

  bool Put(const Multiname& name, const Value& value);
  bool Delete(const Multiname& name);

 private:
  // Puts a node at a position (a hole at the end when index is the count).
  bool PlaceChild(size_t index, XML* node, bool insert);
  // TypeError 1118 when node is this element or one of its ancestors.
  bool CheckCycle(XML* node);

  GcPtr<Namespace> ns_;
  GcPtrArray<Namespace> declarations_;
  GcPtrArray<XMLAttributeNode> attributes_;
  GcPtrArray<XML> children_;
};

class XMLList : public Instance {
 public:
  explicit XMLList(InstanceTraits* traits);
  void VisitChildren(GcCollector* collector, GcVisitFn visit) override;
  void AS3Constructor(unsigned argc, const Value* argv) override;

  Object* GetTargetObject() const { return targetObject_.Get(); }
  const ASStringNode* GetTargetName() const { return targetName_; }
  Namespace* GetTargetNamespace() const { return targetNamespace_.Get(); }
  void SetTarget(Object* object, const ASString* name, Namespace* ns);
  void CopyTargetFrom(const XMLList& other);
  ~XMLList() override;

  size_t GetLength() const { return items_.GetSize(); }
  XML* GetItem(size_t i) const { return items_[i].Get(); }
  GcPtrArray<XML>& Items() { return items_; }
  bool Append(XML* node) { return items_.PushBack(GcPtr<XML>(node)); }
  bool AppendItems(const XMLList& other);

  bool GetProperty(const Multiname& name, Value& out) override;
  bool SetProperty(const Multiname& name, const Value& value) override;
  bool HasProperty(const Multiname& name, bool ownOnly) override;
  bool DeleteProperty(const Multiname& name) override;
  uint32_t GetNextIndex(uint32_t index) override;
  ASString GetNameAt(uint32_t index) override;
  void GetValueAt(uint32_t index, Value& out) override;
  void GetNameValueAt(uint32_t index, Value& out) override;
  using Instance::GetDescendants;
  void GetDescendants(XMLList& list, const Multiname& name);
  // The one node the list stands for (made under the target for an empty list); null, with
  // TypeError 1089 for a longer list, when there is none.
  XML* ResolveValue();

 private:
  bool SpliceAt(size_t i, const std::vector<GcPtr<XML>>& nodes, XML* parent);

  GcPtr<Object> targetObject_;
  ASStringNode* targetName_ = nullptr;
  GcPtr<Namespace> targetNamespace_;
  GcPtrArray<XML> items_;
};

// ---- the class objects' data and the shared operations ----

// The instance traits of XML: nodes of every kind share its instance size.
class XMLInstanceTraits : public ObjectInstanceTraits {
 public:
  XMLInstanceTraits(VM& vm, const ClassInfoRecord& info) : ObjectInstanceTraits(vm, info) {}
  void MakeInstance(Value& out) override;
};

class XMLListInstanceTraits : public ObjectInstanceTraits {
 public:
  XMLListInstanceTraits(VM& vm, const ClassInfoRecord& info) : ObjectInstanceTraits(vm, info) {}
  void MakeInstance(Value& out) override;
  bool HasNativeInstances() const override { return true; }
  Object* ConstructAt(void* memory, InstanceTraits* traits) override;
};

// The traits and settings every XML operation reads.
InstanceTraits* XMLTraitsOf(VM& vm);
InstanceTraits* XMLListTraitsOf(VM& vm);
XMLSettings& XMLSettingsOf(VM& vm);
void ResetXMLSettings(XMLSettings& settings);

// Node and list construction (null, with MemoryError pending, when memory is short). Elements and
// attributes take a fresh copy of the namespace.
XMLElementNode* MakeElement(VM& vm, Namespace* ns, const ASString& name, XML* parent);
XMLAttributeNode* AddAttribute(VM& vm, XMLElementNode& element, Namespace* ns, const ASString& name, const ASString& value);
XML* MakeTextNode(VM& vm, const ASString& text, XML* parent);
XML* MakeCommentNode(VM& vm, const ASString& text, XML* parent);
XML* MakeProcessingInstruction(VM& vm, const ASString& target, const ASString& data, XML* parent);
XML* MakeBareNode(VM& vm, const ASString& text, XML* parent);
XMLList* MakeList(VM& vm, Object* targetObject, const ASString* targetName, Namespace* targetNamespace);
// A namespace object of kind 0 that belongs to no set.
GcPtr<Namespace> MakeXMLNamespace(VM& vm, const ASString& uri, const Value& prefix);

// Stores an object whose count the caller hands over, letting go of what the value held.
inline void AdoptInto(Value& v, Object* object) {
  Value made;
  made.AdoptObject(object);
  v.Swap(made);
}

// The XML node or list behind a value, or null.
XML* AsXML(const Value& v);
XMLList* AsXMLList(const Value& v);

// Same URI string and kind.
inline bool SameNamespace(const Namespace* a, const Namespace* b) {
  return a && b && a->GetKind() == b->GetKind() && a->GetUri().GetNode() == b->GetUri().GetNode();
}
// The VM's loose equality of two prefix values.
bool SamePrefix(const Value& a, const Value& b);
// The default XML namespace, or the public one when none is set.
Namespace* DefaultOrPublicNamespace(VM& vm);
bool MatchesName(XML* node, const Multiname& name);
bool IsWildcardName(const Multiname& name);
bool IsXMLName(const ASString& text);
// XML white space of the reader and the writer (U+0009-U+000D, U+0020, U+2000-U+200B, U+2028,
// U+2029, U+205F, U+3000), trimmed from both ends.
ASString TrimXMLWhitespace(VM& vm, const ASString& text);
void TrimXMLWhitespaceRange(const char* text, size_t size, size_t& begin, size_t& end);

// ---- text ----
// Builds the nodes of XML text: the root (or lone top-level node) in out. False with the error
// pending; an empty text node in out then.
XML* ConvertToXML(VM& vm, const Value& value);
void ConvertToXMLList(VM& vm, XMLList& list, const Value& value);
// The XML text and the string value of nodes and lists.
void WriteXMLString(XML* node, std::string& out, int indent, GcPtrArray<Namespace>* inScope, GcPtrArray<Namespace>* extra);
void WriteValue(XML* node, std::string& out, int indent);
void WriteListXMLString(XMLList& list, std::string& out);
void WriteListValue(XMLList& list, std::string& out);
ASString ToXMLStringOf(VM& vm, XML* node);
ASString ToStringOf(VM& vm, XML* node);
ASString ListToXMLStringOf(VM& vm, XMLList& list);
ASString ListToStringOf(VM& vm, XMLList& list);
// Escapes text as the writer writes text nodes (attribute: attribute values).
void AppendEscaped(std::string& out, const char* text, size_t size, bool attribute);

// Loose equality of XML values against anything, as the VM's equality asks it.
bool XMLLooseEquals(VM& vm, const Value& a, const Value& b, bool& equal);

}  // namespace Calyxa::Orl::AS3
