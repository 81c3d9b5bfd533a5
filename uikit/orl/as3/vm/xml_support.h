#pragma once
// The VM's hook for what involves XML values: the comparisons, and describeType, whose XML
// description the VM builds through the element hooks here. The VM holds the stub of this file
// until the XML classes install their own support: every comparison hook of the stub answers that
// it has not handled the question, with the result false, and describeType reports that it is not
// implemented and gives null.

#include "uikit/orl/as3/vm/gc_object.h"

namespace Calyxa {
class ASString;
}

namespace Calyxa::Orl::AS3 {

class Value;
class VM;

class XMLSupport : public GcObject {
 public:
  explicit XMLSupport(VM& vm);

  // Each hook: false with an exception pending when the comparison failed; otherwise handled
  // tells whether it decided, and equal its answer.
  // An XML object (xml) against any other value.
  virtual bool EqualsValue(const Value& xml, const Value& other, bool& handled, bool& equal);
  // Two XML objects.
  virtual bool EqualsXML(const Value& a, const Value& b, bool& handled, bool& equal);
  // An XMLList (list) against any value.
  virtual bool EqualsXMLList(const Value& list, const Value& other, bool& handled, bool& equal);
  // Two QName objects.
  virtual bool EqualsQName(const Value& a, const Value& b, bool& handled, bool& equal);
  // Whether the XML classes are behind the hooks.
  virtual bool IsEnabled() const { return false; }

  // The XML description of the value's type (an element "type"), in result. False, with the
  // exception pending (ReferenceError 1014 for a parameter type no class answers, or what an
  // element hook raised), leaving in result what was built.
  bool DescribeType(Value& result, const Value& value);

  // The element hooks: an element of that name in the public namespace, an attribute set on an
  // element, an element appended as the last child. Each false with an exception pending.
  virtual bool CreateElement(const ASString& name, Value& out);
  virtual bool SetAttribute(const Value& element, const ASString& name, const ASString& value);
  virtual bool AppendChild(const Value& parent, const Value& child);

 protected:
  VM& GetVM() const { return *vm_; }

 private:
  VM* vm_;
};

}  // namespace Calyxa::Orl::AS3
