#pragma once
// The VM's hook for the comparisons that involve XML values. The VM holds the stub of this file
// until the XML classes install their own support: every hook of the stub answers that it has not
// handled the question, with the result false.

#include "uikit/orl/as3/vm/gc_object.h"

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

 protected:
  VM& GetVM() const { return *vm_; }

 private:
  VM* vm_;
};

}  // namespace Calyxa::Orl::AS3
