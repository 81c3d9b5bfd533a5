/*
 * Implements the native side of the AS3 XML and XMLList classes: calling and constructing them,
 * the class-level settings API, and the instance methods exposed through method thunk tables. Each
 * instance method is a plain function taking the node or list directly. The template wrappers
 * OnNode, OnSingleItem and OnList check the receiver's type, throw TypeError 1004 when it does not
 * match, and then forward the call. The shared XML_METHODS list is expanded once with OnNode for
 * XML and once with OnSingleItem for XMLList, so single-node methods also work on a list holding
 * exactly one item. Methods that return a list create it, store it into result, and only then fill
 * it. The settings block lives inside the class object at kSettingsOffset and is exposed as class
 * members.
 */
#include "uikit/orl/as3/classes/toplevel/xml_class.h"

#include "uikit/orl/as3/classes/toplevel/array_instance.h"
#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/classes/toplevel/native_binding.h"
#include "uikit/orl/as3/classes/toplevel/object_class.h"
#include "uikit/orl/as3/classes/toplevel/qname.h"
#include "uikit/orl/as3/classes/toplevel/xml_property_access.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/multiname.h"
#include "uikit/orl/as3/vm/vm.h"

#include <cstring>
#include <vector>

namespace Calyxa::Orl::AS3 {

XMLClass::XMLClass(ClassTraits* traits) : Class(traits) {
  // The settings block sits inside this object at kSettingsOffset. kXMLClassMembers maps its bytes
  // to class slots at the same offsets, so the block is reset here before any slot is read.
  ResetXMLSettings(*reinterpret_cast<XMLSettings*>(reinterpret_cast<char*>(this) + kSettingsOffset));
}

// Calling XML(x) with an XML node returns that same node object without converting it. Every other
// argument, including none, goes through Construct.
void XMLClass::Call(const Value&, Value& result, unsigned argc, Value* argv) {
  if (argc >= 1 && AsXML(argv[0])) {
    result = argv[0];
    return;
  }
  Construct(result, argc, argv);
}

void XMLClass::Construct(Value& result, unsigned argc, Value* argv) {
  VM& vm = GetVM();
  // With no arguments, undefined is converted. AdoptInto gives result ownership of the new node,
  // and a failed conversion leaves result null.
  XML* made = ConvertToXML(vm, argc ? argv[0] : Value::GetUndefined());
  if (made) AdoptInto(result, made);
  else result.SetNull();
}

// Calling XMLList always goes through Construct, which already returns an existing list unchanged.
void XMLListClass::Call(const Value&, Value& result, unsigned argc, Value* argv) { Construct(result, argc, argv); }

void XMLListClass::Construct(Value& result, unsigned argc, Value* argv) {
  // Only a single argument that is already a list is passed through. With zero arguments, or with
  // two or more, a new list is made and nothing is converted.
  if (argc == 1 && AsXMLList(argv[0])) {
    result = argv[0];
    return;
  }
  VM& vm = GetVM();
  // The new list has no target object, no name and no namespace.
  XMLList* list = MakeList(vm, nullptr, nullptr, nullptr);
  if (!list) {
    result.SetNull();
    return;
  }
  // The list is stored into result before ConvertToXMLList fills it, so result owns it during
  // conversion. With zero arguments the list stays empty.
  AdoptInto(result, list);
  if (argc == 1) ConvertToXMLList(vm, *list, argv[0]);
}

// Fills this list from a single argument. Any other argument count leaves the list as it is.
void XMLList::AS3Constructor(unsigned argc, const Value* argv) {
  if (argc == 1) ConvertToXMLList(GetVM(), *this, argv[0]);
}

// Builds a multiname in ns. A QName value is used as the name directly. A string is used as its
// text. Any other value goes through ToString, and if that conversion fails the text is used as it
// stands, with no error raised here.
Multiname XMLMethodName(VM& vm, const Value& value, Namespace* ns) {
  Multiname name(ns, Value(vm.GetBuiltin(0)));
  if (value.IsQName()) {
    name.SetName(value);
    return name;
  }
  ASString text = vm.GetBuiltin(0);
  if (value.IsString() || !value.ToString(text)) {
    if (value.IsString()) text = value.AsString();
  }
  name.SetName(Value(text));
  return name;
}

namespace {

using XMLMethod = void (*)(XML& self, const Value& thisValue, VM& vm, Value& result, unsigned argc, Value* argv);

// Wraps a node as an Object value so that it can be stored in result or passed as thisValue.
Value NodeValue(XML* node) { return Value(static_cast<Object*>(node)); }

XMLSettings& Settings(VM& vm) { return XMLSettingsOf(vm); }

// ---- class side ----

void FillSettingsObject(VM& vm, Value& result, const XMLSettings& s) {
  // Builds a fresh plain object with the five settings as dynamic attributes. If the object cannot
  // be allocated, result is left untouched.
  GcPtr<Object> object;
  vm.MakeObject(object);
  if (!object) return;
  object->AddDynamicAttr(vm.MakeString("ignoreComments"), Value(s.ignoreComments != 0), 0);
  object->AddDynamicAttr(vm.MakeString("ignoreProcessingInstructions"), Value(s.ignoreProcessingInstructions != 0), 0);
  object->AddDynamicAttr(vm.MakeString("ignoreWhitespace"), Value(s.ignoreWhitespace != 0), 0);
  object->AddDynamicAttr(vm.MakeString("prettyPrinting"), Value(s.prettyPrinting != 0), 0);
  object->AddDynamicAttr(vm.MakeString("prettyIndent"), Value(int32_t(s.prettyIndent)), 0);
  result = Value(object.Get());
}

// Returns a snapshot of the current settings. Changing the returned object does not change the
// settings.
void XMLSettingsThunk(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned, Value*) {
  FillSettingsObject(vm, result, Settings(vm));
}

// Resets a local struct, so the current settings are never touched.
void XMLDefaultSettingsThunk(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned, Value*) {
  XMLSettings s;
  ResetXMLSettings(s);
  FillSettingsObject(vm, result, s);
}

// With no argument, or with undefined or null, all settings are reset. A non-object argument
// changes nothing. For an object, only attributes that are present and of the right kind overwrite
// a setting. For example, {prettyIndent: 4} sets the indent and keeps all four flags.
void XMLSetSettingsThunk(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned argc, Value* argv) {
  XMLSettings& s = Settings(vm);
  result.SetUndefined();
  if (argc == 0 || argv[0].IsUndefined() || argv[0].IsNullObject()) {
    ResetXMLSettings(s);
    return;
  }
  if (!argv[0].IsObject()) return;
  Object* o = argv[0].GetObject();
  auto flag = [&](const char* name, uint8_t& field) {
    Value* v = o->FindDynamicAttr(vm.MakeString(name).GetNode());
    // The kind must be boolean. A string such as "true" is ignored.
    if (v && v->GetKind() == Value::Kind_Boolean) field = v->AsBool() ? 1 : 0;
  };
  flag("ignoreComments", s.ignoreComments);
  flag("ignoreProcessingInstructions", s.ignoreProcessingInstructions);
  flag("ignoreWhitespace", s.ignoreWhitespace);
  flag("prettyPrinting", s.prettyPrinting);
  Value* indent = o->FindDynamicAttr(vm.MakeString("prettyIndent").GetNode());
  // The indent is accepted as int or uint, and any other kind is ignored. A uint is cast to
  // int32_t, so values above INT32_MAX become negative.
  if (indent && indent->GetKind() == Value::Kind_Int) s.prettyIndent = indent->AsInt();
  if (indent && indent->GetKind() == Value::Kind_UInt) s.prettyIndent = int32_t(indent->AsUInt());
}

// ---- instance side ----

void NodeToString(XML& self, const Value&, VM& vm, Value& result, unsigned, Value*) { result = Value(ToStringOf(vm, &self)); }
// Converts the node through ToXMLStringOf. toString above uses ToStringOf.
void NodeToXMLString(XML& self, const Value&, VM& vm, Value& result, unsigned, Value*) { result = Value(ToXMLStringOf(vm, &self)); }
// valueOf returns the receiver value itself.
void NodeValueOf(XML&, const Value& thisValue, VM&, Value& result, unsigned, Value*) { result = thisValue; }

// With no argument, the name stays the builtin string 0. If ToString fails, the method returns and
// result is left untouched.
void NodeHasOwnProperty(XML& self, const Value&, VM& vm, Value& result, unsigned argc, Value* argv) {
  ASString name = vm.GetBuiltin(0);
  if (argc && !argv[0].ToString(name)) return;
  result.SetBool(self.HasOwnPropertyName(name));
}

// A node acts as a one-item list, so only index 0 is enumerable. For example, 0 or "0" gives true,
// while 1 or "x" gives false.
void NodePropertyIsEnumerable(XML&, const Value&, VM&, Value& result, unsigned argc, Value* argv) {
  uint32_t index = 1;
  result.SetBool(argc >= 1 && !argv[0].IsUndefined() && !argv[0].IsNullObject() && argv[0].ToStrictArrayIndex(index) && index == 0);
}

// Registered with kOne, so argv[0] is read without checking argc. The receiver is always returned.
// Null and undefined are ignored. Only elements get the namespace, which ConstructNamespace builds
// from the argument.
void NodeAddNamespace(XML& self, const Value& thisValue, VM& vm, Value& result, unsigned, Value* argv) {
  result = thisValue;
  if (argv[0].IsUndefined() || argv[0].IsNullObject()) return;
  GcPtr<Namespace> ns = ConstructNamespace(vm, 1, argv);
  if (!ns) return;
  if (XMLElementNode* e = self.AsElement()) e->AddInScopeNamespace(ns.Get());
}

// For a non-element, this counts as success and returns the receiver. For an element, a failed
// AppendChild gives null.
void NodeAppendChild(XML& self, const Value& thisValue, VM&, Value& result, unsigned, Value* argv) {
  XMLElementNode* e = self.AsElement();
  const bool ok = e ? e->AppendChild(argv[0]) : true;
  if (ok) result = thisValue;
  else result.SetNull();
}

// Unlike appendChild, a non-element here gives null.
void NodePrependChild(XML& self, const Value& thisValue, VM&, Value& result, unsigned, Value* argv) {
  XMLElementNode* e = self.AsElement();
  const bool ok = e ? e->InsertChildAt(0, argv[0]) : false;
  if (ok) result = thisValue;
  else result.SetNull();
}

// Adopts the list into result, or sets null when creation failed.
void SetList(Value& result, XMLList* list) {
  if (list) AdoptInto(result, list);
  else result.SetNull();
}

// Throws TypeError 1508 for undefined or null. Callers return right away and leave result
// untouched.
bool MissingName(VM& vm, const Value& v) {
  if (v.IsUndefined() || v.IsNullObject()) {
    vm.ThrowTypeError(VM::Error(vm, 1508));
    return true;
  }
  return false;
}

// The name goes in the default-or-public namespace with the attribute flag forced on. The list
// targets this node under that name and is placed in result before it is filled.
void NodeAttribute(XML& self, const Value&, VM& vm, Value& result, unsigned, Value* argv) {
  if (MissingName(vm, argv[0])) return;
  Multiname name = XMLMethodName(vm, argv[0], DefaultOrPublicNamespace(vm));
  name.SetFlags(name.GetFlags() | Multiname::Flag_Attribute);
  XMLList* list = MakeNameList(vm, &self, name);
  SetList(result, list);
  if (list) self.CollectByName(*list, name);
}

// Returns an untargeted list of the element's attributes. A non-element gets an empty list.
void NodeAttributes(XML& self, const Value&, VM& vm, Value& result, unsigned, Value*) {
  XMLList* list = MakeList(vm, nullptr, nullptr, nullptr);
  SetList(result, list);
  if (XMLElementNode* e = self.AsElement(); e && list) {
    for (size_t i = 0; i < e->Attributes().GetSize(); ++i) list->Append(e->Attributes()[i].Get());
  }
}

// The Multiname constructor can raise an exception, so one pending afterwards aborts the call.
void NodeChild(XML& self, const Value&, VM& vm, Value& result, unsigned, Value* argv) {
  if (MissingName(vm, argv[0])) return;
  Multiname name(vm, argv[0]);
  if (vm.IsExceptionPending()) return;
  uint32_t index = 0;
  // The first IsIndexName call also writes index. Names that are neither indices nor strings are
  // rebuilt through XMLMethodName in the default-or-public namespace.
  if (!IsIndexName(name, index) && !name.GetName().IsString()) name = XMLMethodName(vm, argv[0], DefaultOrPublicNamespace(vm));
  XMLList* list = MakeNameList(vm, &self, name);
  SetList(result, list);
  if (!list) return;
  // An index name selects by position. For example, child(1) on an element with three children
  // gives a list holding that child, and child(5) gives an empty list.
  if (IsIndexName(name, index)) {
    if (XMLElementNode* e = self.AsElement(); e && index < e->GetChildCount()) list->Append(e->GetChild(index));
    return;
  }
  self.CollectByName(*list, name);
}

// Returns the position reported by GetChildIndex, or -1 for non-elements or when that lookup
// fails.
void NodeChildIndex(XML& self, const Value&, VM&, Value& result, unsigned, Value*) {
  size_t index = 0;
  XMLElementNode* e = self.AsElement();
  result.SetSInt32(e && e->GetChildIndex(index) ? int32_t(index) : -1);
}

void NodeChildren(XML& self, const Value&, VM& vm, Value& result, unsigned, Value*) {
  XMLList* list = MakeList(vm, nullptr, nullptr, nullptr);
  SetList(result, list);
  // Passes XMLKind_Bare as the kind filter. comments() and text() pass their own kinds instead.
  if (XMLElementNode* e = self.AsElement(); e && list) e->CollectChildrenOfKind(*list, XMLKind_Bare, nullptr);
}

void NodeComments(XML& self, const Value&, VM& vm, Value& result, unsigned, Value*) {
  // Unlike children(), this list targets this node in the public namespace.
  XMLList* list = MakeList(vm, &self, nullptr, vm.GetPublicNamespace());
  SetList(result, list);
  if (XMLElementNode* e = self.AsElement(); e && list) e->CollectChildrenOfKind(*list, XMLKind_Comment, nullptr);
}

void NodeContains(XML& self, const Value&, VM&, Value& result, unsigned, Value* argv) {
  XML* other = AsXML(argv[0]);
  // Equals returns an integer, and only 1 counts as a match. A non-XML argument gives false.
  result.SetBool(other && self.Equals(other) == 1);
}

void NodeCopy(XML& self, const Value&, VM&, Value& result, unsigned, Value*) {
  // Deep-copies the node with no parent. A failed copy gives null.
  XML* copy = self.DeepCopy(nullptr);
  if (copy) AdoptInto(result, copy);
  else result.SetNull();
}

// With no argument, the name is the wildcard "*" in the public namespace.
Multiname PublicName(VM& vm, unsigned argc, Value* argv) {
  return XMLMethodName(vm, argc ? argv[0] : Value(vm.MakeString("*")), vm.GetPublicNamespace());
}

void NodeDescendants(XML& self, const Value&, VM& vm, Value& result, unsigned argc, Value* argv) {
  const Multiname name = PublicName(vm, argc, argv);
  XMLList* list = MakeList(vm, nullptr, nullptr, nullptr);
  SetList(result, list);
  if (list) self.GetDescendants(*list, name);
}

void NodeElements(XML& self, const Value&, VM& vm, Value& result, unsigned argc, Value* argv) {
  const Multiname name = PublicName(vm, argc, argv);
  XMLList* list = MakeList(vm, nullptr, nullptr, nullptr);
  SetList(result, list);
  // Collects matching child elements. The third argument, true, is passed on to CollectElements.
  if (XMLElementNode* e = self.AsElement(); e && list) e->CollectElements(*list, name, true);
}

void NodeHasComplexContent(XML& self, const Value&, VM&, Value& result, unsigned, Value*) { result.SetBool(!self.HasSimpleContent()); }
void NodeHasSimpleContent(XML& self, const Value&, VM&, Value& result, unsigned, Value*) { result.SetBool(self.HasSimpleContent()); }

// Walks from this node up through its parents, skipping non-elements. The first declaration seen
// for a prefix wins, so inner declarations shadow outer ones. For example, a child with p=a under
// a parent with p=b and q=c gives [p=a, q=c]. When nothing is declared anywhere, the array holds
// only the public namespace.
void NodeInScopeNamespaces(XML& self, const Value&, VM& vm, Value& result, unsigned, Value*) {
  GcPtr<Object> array;
  vm.MakeArray(array);
  // If the array cannot be allocated, result is left untouched.
  if (!array) return;
  auto* out = static_cast<ArrayInstance*>(array.Get());
  std::vector<Namespace*> taken;
  for (XML* node = &self; node; node = node->GetParent()) {
    XMLElementNode* e = node->AsElement();
    if (!e) continue;
    for (size_t i = 0; i < e->Declarations().GetSize(); ++i) {
      Namespace* d = e->Declarations()[i].Get();
      bool seen = false;
      for (Namespace* t : taken) seen = seen || SamePrefix(t->GetPrefix(), d->GetPrefix());
      if (seen) continue;
      taken.push_back(d);
      out->Append(NamespaceValue(d));
    }
  }
  if (taken.empty()) out->Append(NamespaceValue(vm.GetPublicNamespace()));
  result = Value(array.Get());
}

// Registered with kTwo. On success the receiver is returned. A failure, or a non-element receiver,
// gives undefined.
void NodeInsertChildAfter(XML& self, const Value& thisValue, VM&, Value& result, unsigned, Value* argv) {
  XMLElementNode* e = self.AsElement();
  if (e && e->InsertChildAfter(argv[0], argv[1])) result = thisValue;
  else result.SetUndefined();
}

void NodeInsertChildBefore(XML& self, const Value& thisValue, VM&, Value& result, unsigned, Value* argv) {
  XMLElementNode* e = self.AsElement();
  if (e && e->InsertChildBefore(argv[0], argv[1])) result = thisValue;
  else result.SetUndefined();
}

// A single node always reports a length of 1.
void NodeLength(XML&, const Value&, VM&, Value& result, unsigned, Value*) { result.SetSInt32(1); }
void NodeLocalName(XML& self, const Value&, VM&, Value& result, unsigned, Value*) { result = Value(self.GetName()); }
// MakeQName writes the node's qualified name straight into result.
void NodeName(XML& self, const Value&, VM&, Value& result, unsigned, Value*) { self.MakeQName(result); }

// With no argument, returns the node's own namespace. With one, the argument is a prefix looked up
// through FindNamespaceByPrefix, and an unknown prefix gives undefined.
void NodeNamespace(XML& self, const Value&, VM& vm, Value& result, unsigned argc, Value* argv) {
  if (argc == 0) {
    result = NamespaceValue(self.GetNamespace());
    return;
  }
  ASString prefix = vm.GetBuiltin(0);
  // If ToString fails, the method returns and result is left untouched.
  if (!argv[0].ToString(prefix)) return;
  Namespace* found = self.FindNamespaceByPrefix(prefix, nullptr);
  if (found) result = NamespaceValue(found);
  else result.SetUndefined();
}

// Lists only this element's own declarations. It skips any whose prefix is not a non-null string
// and drops duplicates by SameNamespace. A non-element gets an empty array.
void NodeNamespaceDeclarations(XML& self, const Value&, VM& vm, Value& result, unsigned, Value*) {
  GcPtr<Object> array;
  vm.MakeArray(array);
  if (!array) return;
  auto* out = static_cast<ArrayInstance*>(array.Get());
  if (XMLElementNode* e = self.AsElement()) {
    std::vector<Namespace*> taken;
    for (size_t i = 0; i < e->Declarations().GetSize(); ++i) {
      Namespace* d = e->Declarations()[i].Get();
      if (!d->GetPrefix().IsString() || d->GetPrefix().IsNullString()) continue;
      bool seen = false;
      for (Namespace* t : taken) seen = seen || SameNamespace(t, d);
      if (seen) continue;
      taken.push_back(d);
      out->Append(NamespaceValue(d));
    }
  }
  result = Value(array.Get());
}

void NodeNodeKind(XML& self, const Value&, VM& vm, Value& result, unsigned, Value*) {
  // The kind value indexes this array directly, so its order must match the XMLKind values.
  static const char* const kNames[] = {"element", "element", "text", "comment", "processing-instruction", "attribute"};
  // A bare node (the prototype object) has no kind of its own: it reads as text, which is what its
  // content is.
  result = Value(vm.MakeString(self.GetKind() == XMLKind_Bare ? "text" : kNames[self.GetKind()]));
}

// Only elements are normalized. The receiver is always returned.
void NodeNormalize(XML& self, const Value& thisValue, VM&, Value& result, unsigned, Value*) {
  if (XMLElementNode* e = self.AsElement()) e->Normalize();
  result = thisValue;
}

// A node without a parent gives undefined.
void NodeParent(XML& self, const Value&, VM&, Value& result, unsigned, Value*) {
  if (XML* parent = self.GetParent()) result = NodeValue(parent);
  else result.SetUndefined();
}

void NodeProcessingInstructions(XML& self, const Value&, VM& vm, Value& result, unsigned argc, Value* argv) {
  ASString target = vm.GetBuiltin(0);
  // If ToString fails, result is left untouched. With no argument, the target becomes "*", and it
  // is passed to the collector as a filter.
  if (argc && !argv[0].ToString(target)) return;
  if (!argc) target = vm.MakeString("*");
  XMLList* list = MakeList(vm, nullptr, nullptr, nullptr);
  SetList(result, list);
  if (XMLElementNode* e = self.AsElement(); e && list) e->CollectChildrenOfKind(*list, XMLKind_ProcessingInstruction, &target);
}

// Only elements are affected. The receiver is always returned.
void NodeRemoveNamespace(XML& self, const Value& thisValue, VM&, Value& result, unsigned, Value* argv) {
  if (XMLElementNode* e = self.AsElement()) e->RemoveNamespace(argv[0]);
  result = thisValue;
}

// The name comes from argv[0], and the Multiname constructor may throw.
void NodeReplace(XML& self, const Value& thisValue, VM& vm, Value& result, unsigned, Value* argv) {
  Multiname name(vm, argv[0]);
  if (vm.IsExceptionPending()) return;
  Value value = argv[1];
  // A string value is parsed into XML first, so replace(0, "<a/>") inserts an element rather than
  // text. A parse that leaves an exception pending gives null.
  if (value.IsString()) {
    Value converted;
    AdoptInto(converted, ConvertToXML(vm, value));
    if (vm.IsExceptionPending()) {
      result.SetNull();
      return;
    }
    value = converted;
  }
  XMLElementNode* e = self.AsElement();
  // A false return counts as failure only when an exception is pending. Otherwise the receiver is
  // still returned.
  if (e && !e->ReplaceByName(name, value) && vm.IsExceptionPending()) {
    result.SetNull();
    return;
  }
  result = thisValue;
}

void NodeSetChildren(XML& self, const Value& thisValue, VM&, Value& result, unsigned, Value* argv) {
  // Only elements get the new children. The receiver is always returned.
  if (XMLElementNode* e = self.AsElement()) e->SetChildren(argv[0]);
  result = thisValue;
}

void NodeSetLocalName(XML& self, const Value&, VM&, Value& result, unsigned, Value* argv) {
  // Unlike the element-only mutators, the three setters apply to any node kind and return
  // undefined.
  self.SetLocalName(argv[0]);
  result.SetUndefined();
}

void NodeSetName(XML& self, const Value&, VM&, Value& result, unsigned, Value* argv) {
  self.SetName(argv[0]);
  result.SetUndefined();
}

void NodeSetNamespace(XML& self, const Value&, VM&, Value& result, unsigned, Value* argv) {
  self.SetNamespaceValue(argv[0]);
  result.SetUndefined();
}

void NodeText(XML& self, const Value&, VM& vm, Value& result, unsigned, Value*) {
  XMLList* list = MakeList(vm, nullptr, nullptr, nullptr);
  SetList(result, list);
  if (XMLElementNode* e = self.AsElement(); e && list) e->CollectChildrenOfKind(*list, XMLKind_Text, nullptr);
}

// The prototype getter returns a fresh empty list, and the setter below ignores its argument.
void NodePrototypeGetter(XML&, const Value&, VM& vm, Value& result, unsigned, Value*) {
  SetList(result, MakeList(vm, nullptr, nullptr, nullptr));
}

void NodePrototypeSetter(XML&, const Value&, VM&, Value&, unsigned, Value*) {}

// Adapts a node method to the thunk signature. A receiver that is not XML throws TypeError 1004
// before the method runs.
template <XMLMethod M>
void OnNode(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned argc, Value* argv) {
  XML* self = AsXML(thisValue);
  if (!self) {
    vm.ThrowTypeError(VM::Error(vm, 1004));
    return;
  }
  M(*self, thisValue, vm, result, argc, argv);
}

// The methods that need one node, on a list: its only item, TypeError 1086 otherwise.
template <XMLMethod M>
void OnSingleItem(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned argc, Value* argv) {
  XMLList* list = AsXMLList(thisValue);
  if (!list) {
    vm.ThrowTypeError(VM::Error(vm, 1004));
    return;
  }
  if (list->GetLength() != 1) {
    vm.ThrowTypeError(VM::Error(vm, 1086));
    return;
  }
  // The item itself is passed as thisValue, so methods that return the receiver return the node,
  // not the list.
  const Value item = NodeValue(list->GetItem(0));
  M(*list->GetItem(0), item, vm, result, argc, argv);
}

// ---- prototype functions ----

bool IsPrototypeOf(VM& vm, const ClassTypeRecord& type, const Value& v) {
  // True only when v is exactly the prototype object of the class registered for type. Missing
  // traits or class give false.
  ClassTraits* traits = vm.GetClassTraitsForType(type);
  Class* c = traits ? traits->GetInstanceTraits()->GetClass() : nullptr;
  return c && v.IsObject() && v.GetObject() == c->GetPrototype();
}

void XMLPrototypeToString(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  // On the class prototype itself, toString gives the builtin string 0. Real nodes convert through
  // ToStringOf.
  if (IsPrototypeOf(vm, kXMLType, thisValue)) {
    result = Value(vm.GetBuiltin(0));
  } else if (XML* node = AsXML(thisValue)) {
    result = Value(ToStringOf(vm, node));
  } else {
    vm.ThrowTypeError(VM::Error(vm, 1004));
  }
}

void XMLPrototypePropertyIsEnumerable(const MethodThunkEntry& entry, VM& vm, const Value& thisValue, Value& result, unsigned argc,
                                      Value* argv) {
  // The prototype object falls back to Object's generic version, and real nodes use the node
  // logic.
  if (IsPrototypeOf(vm, kXMLType, thisValue)) {
    ObjectPropertyIsEnumerable(entry, vm, thisValue, result, argc, argv);
  } else if (XML* node = AsXML(thisValue)) {
    NodePropertyIsEnumerable(*node, thisValue, vm, result, argc, argv);
  } else {
    vm.ThrowTypeError(VM::Error(vm, 1004));
  }
}

void XMLPrototypeHasOwnProperty(const MethodThunkEntry& entry, VM& vm, const Value& thisValue, Value& result, unsigned argc,
                                Value* argv) {
  if (IsPrototypeOf(vm, kXMLType, thisValue)) {
    ObjectHasOwnProperty(entry, vm, thisValue, result, argc, argv);
  } else if (XML* node = AsXML(thisValue)) {
    // Unlike the instance method, this requires a string argument. A missing or non-string
    // argument throws ArgumentError 1508 rather than being converted.
    if (argc == 0 || !argv[0].IsString()) {
      vm.ThrowArgumentError(VM::Error(vm, 1508));
      return;
    }
    result.SetBool(node->HasOwnPropertyName(argv[0].AsString()));
  } else {
    vm.ThrowTypeError(VM::Error(vm, 1004));
  }
}

// These three functions are installed directly on the XML prototype object by InitPrototype.
const MethodThunkEntry kXMLPrototype[] = {
    {&XMLPrototypeToString, kUntypedArgs, "toString", nullptr, PackMethod(0, 0, 0), nullptr},
    {&XMLPrototypePropertyIsEnumerable, kUntypedArgs, "propertyIsEnumerable", nullptr, PackMethod(0, 0, MethodThunkEntry::kMaxArgsAny, true), nullptr},
    {&XMLPrototypeHasOwnProperty, kUntypedArgs, "hasOwnProperty", nullptr, PackMethod(0, 0, MethodThunkEntry::kMaxArgsAny, true), nullptr},
};

// These are packed arity descriptors for the tables below. Handlers registered with kOne or kTwo
// read argv[0] and argv[1] without checking argc, so they rely on these entries.
constexpr uint32_t kNone = PackMethod(0, 0, 0);
constexpr uint32_t kOne = PackMethod(0, 1, 1);
constexpr uint32_t kTwo = PackMethod(0, 2, 2);
constexpr uint32_t kRest = PackMethod(0, 0, MethodThunkEntry::kMaxArgsAny, true);
constexpr uint32_t kSettingsArg = PackMethod(0, 0, 1);

}  // namespace

// Each class method is registered twice: once unqualified and once in the AS3 namespace.
const MethodThunkEntry kXMLClassMethods[6] = {
    {&XMLSettingsThunk, kUntypedArgs, "settings", nullptr, kNone, nullptr},
    {&XMLSettingsThunk, kUntypedArgs, "settings", kAS3NamespaceURI, kNone, nullptr},
    {&XMLSetSettingsThunk, kUntypedArgs, "setSettings", nullptr, kSettingsArg, nullptr},
    {&XMLSetSettingsThunk, kUntypedArgs, "setSettings", kAS3NamespaceURI, kSettingsArg, nullptr},
    {&XMLDefaultSettingsThunk, kUntypedArgs, "defaultSettings", nullptr, kNone, nullptr},
    {&XMLDefaultSettingsThunk, kUntypedArgs, "defaultSettings", kAS3NamespaceURI, kNone, nullptr},
};

// The four flags take one byte each at offsets +0 to +3, and the indent is an int at +4. This
// layout must match XMLSettings as reset in the constructor.
const MemberSlotEntry kXMLClassMembers[5] = {
    {"ignoreComments", nullptr, PackMember(XMLClass::kSettingsOffset + 0, Storage_Boolean)},
    {"ignoreProcessingInstructions", nullptr, PackMember(XMLClass::kSettingsOffset + 1, Storage_Boolean)},
    {"ignoreWhitespace", nullptr, PackMember(XMLClass::kSettingsOffset + 2, Storage_Boolean)},
    {"prettyPrinting", nullptr, PackMember(XMLClass::kSettingsOffset + 3, Storage_Boolean)},
    {"prettyIndent", nullptr, PackMember(XMLClass::kSettingsOffset + 4, Storage_Int)},
};

// This shared list is expanded with OnNode for XML and with OnSingleItem for XMLList. Both tables
// therefore hold these names in the same order, and editing one changes both.
#define XML_METHODS(WRAP)                                                                                      \
  {&WRAP<NodeAddNamespace>, kUntypedArgs, "addNamespace", nullptr, kOne, nullptr},                        \
      {&WRAP<NodeAppendChild>, kUntypedArgs, "appendChild", nullptr, kOne, nullptr},                          \
      {&WRAP<NodeChildIndex>, kUntypedArgs, "childIndex", nullptr, kNone, nullptr},                           \
      {&WRAP<NodeInScopeNamespaces>, kUntypedArgs, "inScopeNamespaces", nullptr, kNone, nullptr},             \
      {&WRAP<NodeInsertChildAfter>, kUntypedArgs, "insertChildAfter", nullptr, kTwo, nullptr},                \
      {&WRAP<NodeInsertChildBefore>, kUntypedArgs, "insertChildBefore", nullptr, kTwo, nullptr},              \
      {&WRAP<NodeNodeKind>, kUntypedArgs, "nodeKind", nullptr, kNone, nullptr},                               \
      {&WRAP<NodeNamespace>, kUntypedArgs, "namespace", nullptr, kRest, nullptr},                             \
      {&WRAP<NodeLocalName>, kUntypedArgs, "localName", nullptr, kNone, nullptr},                             \
      {&WRAP<NodeNamespaceDeclarations>, kUntypedArgs, "namespaceDeclarations", nullptr, kNone, nullptr},     \
      {&WRAP<NodePrependChild>, kUntypedArgs, "prependChild", nullptr, kOne, nullptr},                        \
      {&WRAP<NodeRemoveNamespace>, kUntypedArgs, "removeNamespace", nullptr, kOne, nullptr},                  \
      {&WRAP<NodeReplace>, kUntypedArgs, "replace", nullptr, kTwo, nullptr},                                  \
      {&WRAP<NodeSetChildren>, kUntypedArgs, "setChildren", nullptr, kOne, nullptr},                          \
      {&WRAP<NodeSetLocalName>, kUntypedArgs, "setLocalName", nullptr, kOne, nullptr},                        \
      {&WRAP<NodeSetName>, kUntypedArgs, "setName", nullptr, kOne, nullptr},                                  \
      {&WRAP<NodeSetNamespace>, kUntypedArgs, "setNamespace", nullptr, kOne, nullptr},                        \
      {&WRAP<NodeName>, kUntypedArgs, "name", nullptr, kNone, nullptr}

// The prototype getter and setter come first, then the shared methods, then the methods that have
// their own node version.
const MethodThunkEntry kXMLMethods[kXMLMethodCount] = {
    {&OnNode<NodePrototypeGetter>, kUntypedArgs, "prototype", nullptr, PackMethod(MethodThunkEntry::Code_Getter, 0, 0), nullptr},
    {&OnNode<NodePrototypeSetter>, kUntypedArgs, "prototype", nullptr, PackMethod(MethodThunkEntry::Code_Setter, 1, 1), nullptr},
    XML_METHODS(OnNode),
    {&OnNode<NodeToString>, kUntypedArgs, "toString", nullptr, kNone, nullptr},
    {&OnNode<NodeHasOwnProperty>, kUntypedArgs, "hasOwnProperty", nullptr, kOne, nullptr},
    {&OnNode<NodePropertyIsEnumerable>, kUntypedArgs, "propertyIsEnumerable", nullptr, kRest, nullptr},
    {&OnNode<NodeAttribute>, kUntypedArgs, "attribute", nullptr, kOne, nullptr},
    {&OnNode<NodeAttributes>, kUntypedArgs, "attributes", nullptr, kNone, nullptr},
    {&OnNode<NodeChild>, kUntypedArgs, "child", nullptr, kOne, nullptr},
    {&OnNode<NodeChildren>, kUntypedArgs, "children", nullptr, kNone, nullptr},
    {&OnNode<NodeComments>, kUntypedArgs, "comments", nullptr, kNone, nullptr},
    {&OnNode<NodeContains>, kUntypedArgs, "contains", nullptr, kOne, nullptr},
    {&OnNode<NodeCopy>, kUntypedArgs, "copy", nullptr, kNone, nullptr},
    {&OnNode<NodeDescendants>, kUntypedArgs, "descendants", nullptr, kRest, nullptr},
    {&OnNode<NodeElements>, kUntypedArgs, "elements", nullptr, kRest, nullptr},
    {&OnNode<NodeHasComplexContent>, kUntypedArgs, "hasComplexContent", nullptr, kNone, nullptr},
    {&OnNode<NodeHasSimpleContent>, kUntypedArgs, "hasSimpleContent", nullptr, kNone, nullptr},
    {&OnNode<NodeLength>, kUntypedArgs, "length", nullptr, kNone, nullptr},
    {&OnNode<NodeNormalize>, kUntypedArgs, "normalize", nullptr, kNone, nullptr},
    {&OnNode<NodeParent>, kUntypedArgs, "parent", nullptr, kNone, nullptr},
    {&OnNode<NodeProcessingInstructions>, kUntypedArgs, "processingInstructions", nullptr, kRest, nullptr},
    {&OnNode<NodeText>, kUntypedArgs, "text", nullptr, kNone, nullptr},
    {&OnNode<NodeToXMLString>, kUntypedArgs, "toXMLString", nullptr, kNone, nullptr},
    {&OnNode<NodeValueOf>, kUntypedArgs, "valueOf", nullptr, kNone, nullptr},
};

void XMLClass::InitPrototype(Object* prototype) {
  // The base prototype is initialized first, then the three XML-specific prototype functions are
  // added on top.
  Class::InitPrototype(prototype);
  for (const MethodThunkEntry& entry : kXMLPrototype) AddPrototypeFunction(*prototype, entry);
}

GcPtr<ClassTraits>& XMLFactory(GcPtr<ClassTraits>& out, VM& vm) {
  // Builds the XML class traits with XMLClass as the class object and XMLInstanceTraits for
  // instances.
  return BuildLibraryClass<ObjectClassTraits, XMLInstanceTraits, XMLClass>(out, vm, kXMLClassInfo, Traits::Type_XML);
}

// ---- XMLList ----

namespace {

using ListMethod = void (*)(XMLList& self, const Value& thisValue, VM& vm, Value& result, unsigned argc, Value* argv);

// This is the list counterpart of OnNode. A receiver that is not an XMLList throws TypeError 1004.
template <ListMethod M>
void OnList(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned argc, Value* argv) {
  XMLList* self = AsXMLList(thisValue);
  if (!self) {
    vm.ThrowTypeError(VM::Error(vm, 1004));
    return;
  }
  M(*self, thisValue, vm, result, argc, argv);
}

XMLList* SameTarget(VM& vm, XMLList& self, Value& result) {
  // When self has a target object, name and namespace, the new list shares that target through
  // MakeSameTargetList. Otherwise it is untargeted. Either way it is stored into result before
  // being returned.
  XMLList* list = self.GetTargetObject() && self.GetTargetName() && self.GetTargetNamespace() ? MakeSameTargetList(vm, self)
                                                                                             : MakeList(vm, nullptr, nullptr, nullptr);
  SetList(result, list);
  return list;
}

// The prototype getter returns an empty list with the same target, and the setter ignores its
// argument.
void ListPrototypeGetter(XMLList& self, const Value&, VM& vm, Value& result, unsigned, Value*) { SameTarget(vm, self, result); }
void ListPrototypeSetter(XMLList&, const Value&, VM&, Value&, unsigned, Value*) {}
// The length is cast to int32_t.
void ListLength(XMLList& self, const Value&, VM&, Value& result, unsigned, Value*) { result.SetSInt32(int32_t(self.GetLength())); }
void ListToString(XMLList& self, const Value&, VM& vm, Value& result, unsigned, Value*) { result = Value(ListToStringOf(vm, self)); }
void ListToXMLString(XMLList& self, const Value&, VM& vm, Value& result, unsigned, Value*) {
  result = Value(ListToXMLStringOf(vm, self));
}
void ListValueOf(XMLList&, const Value& thisValue, VM&, Value& result, unsigned, Value*) { result = thisValue; }

// With no argument the answer is false. A pending exception from the Multiname constructor returns
// with result untouched.
void ListHasOwnProperty(XMLList& self, const Value&, VM& vm, Value& result, unsigned argc, Value* argv) {
  if (argc == 0) {
    result.SetBool(false);
    return;
  }
  Multiname name(vm, argv[0]);
  if (vm.IsExceptionPending()) return;
  result.SetBool(self.HasProperty(name, true));
}

// True for strict indices below the length. For a three-item list, "2" gives true and 3 gives
// false.
void ListPropertyIsEnumerable(XMLList& self, const Value&, VM&, Value& result, unsigned argc, Value* argv) {
  uint32_t index = 0;
  result.SetBool(argc >= 1 && !argv[0].IsUndefined() && !argv[0].IsNullObject() && argv[0].ToStrictArrayIndex(index) &&
                 index < self.GetLength());
}

void ListAttribute(XMLList& self, const Value&, VM& vm, Value& result, unsigned, Value* argv) {
  if (MissingName(vm, argv[0])) return;
  Multiname name = XMLMethodName(vm, argv[0], DefaultOrPublicNamespace(vm));
  name.SetFlags(name.GetFlags() | Multiname::Flag_Attribute);
  XMLList* list = MakeNameList(vm, &self, name);
  SetList(result, list);
  if (!list) return;
  for (size_t i = 0; i < self.GetLength(); ++i) {
    // Collection stops at the first item whose CollectByName returns false, so later items are not
    // searched.
    if (!self.GetItem(i)->CollectByName(*list, name)) break;
  }
}

void ListAttributes(XMLList& self, const Value&, VM& vm, Value& result, unsigned, Value*) {
  XMLList* list = SameTarget(vm, self, result);
  for (size_t i = 0; list && i < self.GetLength(); ++i) {
    if (XMLElementNode* e = self.GetItem(i)->AsElement()) {
      for (size_t k = 0; k < e->Attributes().GetSize(); ++k) list->Append(e->Attributes()[k].Get());
    }
  }
}

// Unlike NodeChild, there is no positional lookup here. An argument like 0 becomes the name "0" in
// the public namespace, with the attribute flag cleared.
void ListChild(XMLList& self, const Value&, VM& vm, Value& result, unsigned, Value* argv) {
  if (MissingName(vm, argv[0])) return;
  Multiname name = XMLMethodName(vm, argv[0], vm.GetPublicNamespace());
  name.SetFlags(name.GetFlags() & ~uint32_t(Multiname::Flag_Attribute));
  XMLList* list = SameTarget(vm, self, result);
  for (size_t i = 0; list && i < self.GetLength(); ++i) {
    if (XMLElementNode* e = self.GetItem(i)->AsElement()) e->CollectElements(*list, name);
  }
}

// Keeps only children whose namespace matches the default-or-public namespace. Non-element items
// add nothing.
void ListChildren(XMLList& self, const Value&, VM& vm, Value& result, unsigned, Value*) {
  XMLList* list = SameTarget(vm, self, result);
  Namespace* ns = DefaultOrPublicNamespace(vm);
  for (size_t i = 0; list && i < self.GetLength(); ++i) {
    XMLElementNode* e = self.GetItem(i)->AsElement();
    for (size_t k = 0; e && k < e->GetChildCount(); ++k) {
      if (SameNamespace(e->GetChild(k)->GetNamespace(), ns)) list->Append(e->GetChild(k));
    }
  }
}

void ListComments(XMLList& self, const Value&, VM& vm, Value& result, unsigned, Value*) {
  // The list targets self in the public namespace, not through SameTarget.
  XMLList* list = MakeList(vm, &self, nullptr, vm.GetPublicNamespace());
  SetList(result, list);
  for (size_t i = 0; list && i < self.GetLength(); ++i) {
    if (XMLElementNode* e = self.GetItem(i)->AsElement()) e->CollectChildrenOfKind(*list, XMLKind_Comment, nullptr);
  }
}

void ListContains(XMLList& self, const Value&, VM&, Value& result, unsigned, Value* argv) {
  XML* other = AsXML(argv[0]);
  bool found = false;
  // The search stops at the first item whose Equals returns 1. A non-XML argument gives false
  // without looping.
  for (size_t i = 0; other && i < self.GetLength() && !found; ++i) found = self.GetItem(i)->Equals(other) == 1;
  result.SetBool(found);
}

// Each item is deep-copied into a list with the same target. Failed copies are skipped, so the
// result can be shorter than self.
void ListCopy(XMLList& self, const Value&, VM& vm, Value& result, unsigned, Value*) {
  XMLList* list = MakeSameTargetList(vm, self);
  SetList(result, list);
  for (size_t i = 0; list && i < self.GetLength(); ++i) {
    GcPtr<XML> copy;
    // Adopt takes the reference returned by DeepCopy before the item is appended.
    copy.Adopt(self.GetItem(i)->DeepCopy(nullptr));
    if (copy) list->Append(copy.Get());
  }
}

void ListDescendants(XMLList& self, const Value&, VM& vm, Value& result, unsigned argc, Value* argv) {
  const Multiname name = PublicName(vm, argc, argv);
  XMLList* list = SameTarget(vm, self, result);
  if (list) self.GetDescendants(*list, name);
}

void ListElements(XMLList& self, const Value&, VM& vm, Value& result, unsigned argc, Value* argv) {
  const Multiname name = PublicName(vm, argc, argv);
  XMLList* list = SameTarget(vm, self, result);
  for (size_t i = 0; list && i < self.GetLength(); ++i) {
    if (XMLElementNode* e = self.GetItem(i)->AsElement()) e->CollectElements(*list, name, true);
  }
}

// An empty list is simple. A single item decides for itself. With more items, the list is simple
// only if none is an element, so [text, comment] gives true and [text, <a/>] gives false.
bool ListSimple(XMLList& self) {
  if (self.GetLength() == 0) return true;
  if (self.GetLength() == 1) return self.GetItem(0)->HasSimpleContent();
  for (size_t i = 0; i < self.GetLength(); ++i) {
    if (self.GetItem(i)->IsElement()) return false;
  }
  return true;
}

void ListHasSimpleContent(XMLList& self, const Value&, VM&, Value& result, unsigned, Value*) { result.SetBool(ListSimple(self)); }
void ListHasComplexContent(XMLList& self, const Value&, VM&, Value& result, unsigned, Value*) { result.SetBool(!ListSimple(self)); }

// Each element item is normalized in place. The list itself is returned.
void ListNormalize(XMLList& self, const Value& thisValue, VM&, Value& result, unsigned, Value*) {
  for (size_t i = 0; i < self.GetLength(); ++i) {
    if (XMLElementNode* e = self.GetItem(i)->AsElement()) e->Normalize();
  }
  result = thisValue;
}

// Returns the parent shared by every item. An empty list, a parentless first item, or any mismatch
// gives undefined. For example, two children of the same <r> give r.
void ListParent(XMLList& self, const Value&, VM&, Value& result, unsigned, Value*) {
  result.SetUndefined();
  if (self.GetLength() == 0) return;
  XML* parent = self.GetItem(0)->GetParent();
  for (size_t i = 1; parent && i < self.GetLength(); ++i) {
    if (self.GetItem(i)->GetParent() != parent) parent = nullptr;
  }
  if (parent) result = NodeValue(parent);
}

void ListProcessingInstructions(XMLList& self, const Value&, VM& vm, Value& result, unsigned argc, Value* argv) {
  ASString target = vm.MakeString("*");
  // The target defaults to "*". If ToString fails, result is left untouched.
  if (argc && !argv[0].ToString(target)) return;
  XMLList* list = SameTarget(vm, self, result);
  for (size_t i = 0; list && i < self.GetLength(); ++i) {
    if (XMLElementNode* e = self.GetItem(i)->AsElement()) e->CollectChildrenOfKind(*list, XMLKind_ProcessingInstruction, &target);
  }
}

// Collects the text children of each element item into one list.
void ListText(XMLList& self, const Value&, VM& vm, Value& result, unsigned, Value*) {
  XMLList* list = SameTarget(vm, self, result);
  for (size_t i = 0; list && i < self.GetLength(); ++i) {
    if (XMLElementNode* e = self.GetItem(i)->AsElement()) e->CollectChildrenOfKind(*list, XMLKind_Text, nullptr);
  }
}

// On the XMLList prototype itself, toString gives the builtin string 0. Real lists convert through
// ListToStringOf.
void ListPrototypeToString(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  if (IsPrototypeOf(vm, kXMLListType, thisValue)) {
    result = Value(vm.GetBuiltin(0));
  } else if (XMLList* list = AsXMLList(thisValue)) {
    result = Value(ListToStringOf(vm, *list));
  } else {
    vm.ThrowTypeError(VM::Error(vm, 1004));
  }
}

void ListPrototypeHasOwnProperty(const MethodThunkEntry& entry, VM& vm, const Value& thisValue, Value& result, unsigned argc,
                                 Value* argv) {
  // A list with an argument answers true as soon as HasProperty finds the name. Otherwise, and for
  // the prototype or non-lists, the call falls back to Object's generic hasOwnProperty.
  if (XMLList* list = AsXMLList(thisValue); list && argc > 0) {
    Multiname name(vm, argv[0]);
    if (vm.IsExceptionPending()) return;
    if (list->HasProperty(name, true)) {
      result.SetBool(true);
      return;
    }
  }
  ObjectHasOwnProperty(entry, vm, thisValue, result, argc, argv);
}

// These two functions are installed directly on the XMLList prototype by InitPrototype.
const MethodThunkEntry kXMLListPrototype[] = {
    {&ListPrototypeToString, kUntypedArgs, "toString", nullptr, PackMethod(0, 0, 0), nullptr},
    {&ListPrototypeHasOwnProperty, kUntypedArgs, "hasOwnProperty", nullptr, PackMethod(0, 0, MethodThunkEntry::kMaxArgsAny, true), nullptr},
};

}  // namespace

// The shared methods are wrapped with OnSingleItem here, so on a list they operate on its single
// item or throw.
const MethodThunkEntry kXMLListMethods[kXMLListMethodCount] = {
    {&OnList<ListPrototypeGetter>, kUntypedArgs, "prototype", nullptr, PackMethod(MethodThunkEntry::Code_Getter, 0, 0), nullptr},
    {&OnList<ListPrototypeSetter>, kUntypedArgs, "prototype", nullptr, PackMethod(MethodThunkEntry::Code_Setter, 1, 1), nullptr},
    XML_METHODS(OnSingleItem),
    {&OnList<ListLength>, kUntypedArgs, "length", nullptr, kNone, nullptr},
    {&OnList<ListToString>, kUntypedArgs, "toString", nullptr, kNone, nullptr},
    {&OnList<ListValueOf>, kUntypedArgs, "valueOf", nullptr, kNone, nullptr},
    {&OnList<ListHasOwnProperty>, kUntypedArgs, "hasOwnProperty", nullptr, kOne, nullptr},
    {&OnList<ListPropertyIsEnumerable>, kUntypedArgs, "propertyIsEnumerable", nullptr, kRest, nullptr},
    {&OnList<ListAttribute>, kUntypedArgs, "attribute", nullptr, kOne, nullptr},
    {&OnList<ListAttributes>, kUntypedArgs, "attributes", nullptr, kNone, nullptr},
    {&OnList<ListChild>, kUntypedArgs, "child", nullptr, kOne, nullptr},
    {&OnList<ListChildren>, kUntypedArgs, "children", nullptr, kNone, nullptr},
    {&OnList<ListComments>, kUntypedArgs, "comments", nullptr, kNone, nullptr},
    {&OnList<ListContains>, kUntypedArgs, "contains", nullptr, kOne, nullptr},
    {&OnList<ListCopy>, kUntypedArgs, "copy", nullptr, kNone, nullptr},
    {&OnList<ListDescendants>, kUntypedArgs, "descendants", nullptr, kRest, nullptr},
    {&OnList<ListElements>, kUntypedArgs, "elements", nullptr, kRest, nullptr},
    {&OnList<ListHasComplexContent>, kUntypedArgs, "hasComplexContent", nullptr, kNone, nullptr},
    {&OnList<ListHasSimpleContent>, kUntypedArgs, "hasSimpleContent", nullptr, kNone, nullptr},
    {&OnList<ListNormalize>, kUntypedArgs, "normalize", nullptr, kNone, nullptr},
    {&OnList<ListParent>, kUntypedArgs, "parent", nullptr, kNone, nullptr},
    {&OnList<ListProcessingInstructions>, kUntypedArgs, "processingInstructions", nullptr, kRest, nullptr},
    {&OnList<ListText>, kUntypedArgs, "text", nullptr, kNone, nullptr},
    {&OnList<ListToXMLString>, kUntypedArgs, "toXMLString", nullptr, kNone, nullptr},
};

void XMLListClass::InitPrototype(Object* prototype) {
  // The base prototype is initialized first, then the list-specific prototype functions are added.
  Class::InitPrototype(prototype);
  for (const MethodThunkEntry& entry : kXMLListPrototype) AddPrototypeFunction(*prototype, entry);
}

GcPtr<ClassTraits>& XMLListFactory(GcPtr<ClassTraits>& out, VM& vm) {
  // Builds the XMLList class traits with XMLListClass as the class object and
  // XMLListInstanceTraits for instances.
  return BuildLibraryClass<ObjectClassTraits, XMLListInstanceTraits, XMLListClass>(out, vm, kXMLListClassInfo, Traits::Type_XMLList);
}

}  // namespace Calyxa::Orl::AS3
