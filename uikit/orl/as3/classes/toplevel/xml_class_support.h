#pragma once
// The VM's XML support once the XML classes are there: E4X equality, the descendants and escaping
// instructions, and the XML elements that describeType builds its description from.

#include "uikit/orl/as3/vm/xml_support.h"

namespace Calyxa::Orl::AS3 {

class XMLClassSupport : public XMLSupport {
 public:
  explicit XMLClassSupport(VM& vm) : XMLSupport(vm) {}
  bool IsEnabled() const override { return true; }

  bool EqualsValue(const Value& xml, const Value& other, bool& handled, bool& equal) override;
  bool EqualsXML(const Value& a, const Value& b, bool& handled, bool& equal) override;
  bool EqualsXMLList(const Value& list, const Value& other, bool& handled, bool& equal) override;
  bool EqualsQName(const Value& a, const Value& b, bool& handled, bool& equal) override;

  bool CreateElement(const ASString& name, Value& out) override;
  bool SetAttribute(const Value& element, const ASString& name, const ASString& value) override;
  bool AppendChild(const Value& parent, const Value& child) override;

  bool GetDescendants(const Value& object, const Multiname& name, Value& out) override;
  bool EscapeXmlElement(Value& value) override;
  bool EscapeXmlAttribute(Value& value) override;
};

}  // namespace Calyxa::Orl::AS3
