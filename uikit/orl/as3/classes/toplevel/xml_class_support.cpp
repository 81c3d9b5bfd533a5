/*
 * Answers the VM's XML hooks once the XML classes exist. Equality hooks pass XML and XMLList
 * operands to XMLLooseEquals, and a QName pair is compared by local name and namespace URI.
 * CreateElement, SetAttribute and AppendChild build elements in the public namespace, one piece at
 * a time. GetDescendants fills a new list from a node or list and hands other objects their own
 * hook. The escape hooks replace a value in place with its escaped string. Each hook returns false
 * on failure, and `handled` tells the VM whether the hook decided the comparison or left it to the
 * VM's own rules.
 */
#include "uikit/orl/as3/classes/toplevel/xml_class_support.h"

#include "uikit/orl/as3/classes/toplevel/qname.h"
#include "uikit/orl/as3/classes/toplevel/xml_node.h"
#include "uikit/orl/as3/classes/toplevel/xml_property_access.h"
#include "uikit/orl/as3/vm/multiname.h"
#include "uikit/orl/as3/vm/vm.h"

#include <string>

namespace Calyxa::Orl::AS3 {

// Returning true with `handled` still false leaves the comparison to the VM. That happens when
// `xml` is not an XML node, or when it has complex content and `other` is neither XML nor XMLList.
bool XMLClassSupport::EqualsValue(const Value& xml, const Value& other, bool& handled, bool& equal) {
  handled = false;
  equal = false;
  XML* node = AsXML(xml);
  if (!node) return true;
  // An XML node or list on the other side gets the full E4X comparison, whatever its content.
  if (AsXML(other) || AsXMLList(other)) {
    handled = true;
    return XMLLooseEquals(GetVM(), xml, other, equal);
  }
  if (!node->HasSimpleContent()) return true;
  handled = true;
  // A node with simple content is compared through its string value. For example, <a>5</a> against
  // the number 5 compares "5" with 5 under abstract equality, which is true.
  return Value::AbstractEquals(Value(ToStringOf(GetVM(), node)), other, equal);
}

bool XMLClassSupport::EqualsXML(const Value& a, const Value& b, bool& handled, bool& equal) {
  handled = true;
  return XMLLooseEquals(GetVM(), a, b, equal);
}

bool XMLClassSupport::EqualsXMLList(const Value& list, const Value& other, bool& handled, bool& equal) {
  handled = true;
  return XMLLooseEquals(GetVM(), list, other, equal);
}

bool XMLClassSupport::EqualsQName(const Value& a, const Value& b, bool& handled, bool& equal) {
  handled = true;
  const auto* x = static_cast<const QNameInstance*>(a.GetObject());
  const auto* y = static_cast<const QNameInstance*>(b.GetObject());
  const Namespace* nx = x->GetNamespace();
  const Namespace* ny = y->GetNamespace();
  // Local names and URIs are compared by string node identity. When either QName has no namespace,
  // the two match only if neither has one.
  equal = x->GetLocalName().GetNode() == y->GetLocalName().GetNode() &&
          (nx && ny ? nx->GetUri().GetNode() == ny->GetUri().GetNode() : nx == ny);
  return true;
}

bool XMLClassSupport::CreateElement(const ASString& name, Value& out) {
  VM& vm = GetVM();
  // The element has no parent. AdoptInto hands the creator's one count to `out`.
  XMLElementNode* e = MakeElement(vm, vm.GetPublicNamespace(), name, nullptr);
  if (!e) return false;
  AdoptInto(out, e);
  return true;
}

bool XMLClassSupport::SetAttribute(const Value& element, const ASString& name, const ASString& value) {
  VM& vm = GetVM();
  XML* node = AsXML(element);
  XMLElementNode* e = node ? node->AsElement() : nullptr;
  if (!e) return false;
  if (!AddAttribute(vm, *e, vm.GetPublicNamespace(), name, value)) {
    // A memory error is raised only when AddAttribute has not already left an exception pending.
    if (!vm.IsExceptionPending()) vm.ThrowMemoryError(VM::Error(vm, 1000));
    return false;
  }
  return true;
}

bool XMLClassSupport::AppendChild(const Value& parent, const Value& child) {
  VM& vm = GetVM();
  XML* p = AsXML(parent);
  XMLElementNode* e = p ? p->AsElement() : nullptr;
  XML* c = AsXML(child);
  // Returns false without raising an exception when the parent is not an element or the child is
  // not XML.
  if (!e || !c) return false;
  // The parent link is set before the append, and the child is not taken out of any earlier
  // parent's children.
  c->SetParent(e);
  if (!e->AppendChildNode(c)) {
    vm.ThrowMemoryError(VM::Error(vm, 1000));
    return false;
  }
  return true;
}

bool XMLClassSupport::GetDescendants(const Value& object, const Multiname& name, Value& out) {
  VM& vm = GetVM();
  XML* node = AsXML(object);
  XMLList* list = AsXMLList(object);
  if (!node && !list) {
    // Other objects answer for themselves (a Proxy through its getDescendants hook).
    if (object.IsObject() && object.GetObject()) return object.GetObject()->GetDescendants(name, out);
    vm.ThrowTypeError(VM::Error(vm, 1016));
    return false;
  }
  // The result list has no target object, name or namespace.
  XMLList* result = MakeList(vm, nullptr, nullptr, nullptr);
  if (!result) return false;
  AdoptInto(out, result);
  if (node) node->GetDescendants(*result, name);
  else list->GetDescendants(*result, name);
  // The node and list GetDescendants report nothing back, so success is read from the VM's
  // exception state.
  return !vm.IsExceptionPending();
}

bool XMLClassSupport::EscapeXmlElement(Value& value) {
  VM& vm = GetVM();
  // Null and undefined throw here and give false.
  if (vm.ThrowNullOrUndefinedError(value)) return false;
  std::string out;
  switch (value.GetKind()) {
    case Value::Kind_Boolean:
    case Value::Kind_Int:
    case Value::Kind_UInt:
    case Value::Kind_Number:
      // Booleans and numbers become their string form in place, without passing through
      // AppendEscaped.
      return value.ToStringValue(*vm.GetStringManager());
    case Value::Kind_String: {
      const ASString text = value.AsString();
      AppendEscaped(out, text.ToCStr(), text.GetSize(), false);
      break;
    }
    default: {
      // XML and XMLList values become their XML text unescaped, so their markup goes in as markup.
      if (XML* node = AsXML(value)) {
        value = Value(ToXMLStringOf(vm, node));
        return true;
      }
      if (XMLList* list = AsXMLList(value)) {
        value = Value(ListToXMLStringOf(vm, *list));
        return true;
      }
      // Other objects are converted to a primitive on a copy. A primitive that is not a boolean,
      // number or string gives false, and `value` is left unchanged.
      Value primitive(value);
      if (!primitive.ToPrimitiveValue(*vm.GetStringManager())) return false;
      const Value::Kind k = primitive.GetKind();
      if (k != Value::Kind_Boolean && k != Value::Kind_Int && k != Value::Kind_UInt && k != Value::Kind_Number &&
          k != Value::Kind_String) {
        return false;
      }
      if (!primitive.ToStringValue(*vm.GetStringManager())) return false;
      const ASString text = primitive.AsString();
      AppendEscaped(out, text.ToCStr(), text.GetSize(), false);
      break;
    }
  }
  value = Value(vm.MakeString(out.data(), out.size()));
  return true;
}

bool XMLClassSupport::EscapeXmlAttribute(Value& value) {
  VM& vm = GetVM();
  if (!value.ToStringValue(*vm.GetStringManager())) return false;
  const ASString text = value.AsString();
  std::string out;
  // The five characters XML predefines, as in element content.
  AppendEscaped(out, text.ToCStr(), text.GetSize(), false);
  value = Value(vm.MakeString(out.data(), out.size()));
  return true;
}

}  // namespace Calyxa::Orl::AS3
