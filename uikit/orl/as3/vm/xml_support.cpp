/*
 * Defines the stub XML support that the VM uses until the XML classes install their own. Each
 * comparison hook reports, through NotHandled, that it did not decide. The hooks for descendants
 * and escaping raise VerifyError 1001 on the VM and return false.
 */
#include "uikit/orl/as3/vm/xml_support.h"

#include "uikit/orl/as3/vm/vm.h"

namespace Calyxa::Orl::AS3 {

namespace {

// Returns true because declining is not a failure: no exception is pending, and the caller goes by
// handled being false.
bool NotHandled(bool& handled, bool& equal) {
  handled = false;
  equal = false;
  return true;
}

}  // namespace

XMLSupport::XMLSupport(VM& vm) : GcObject(vm.GetCollector()), vm_(&vm) {}

bool XMLSupport::EqualsValue(const Value&, const Value&, bool& handled, bool& equal) { return NotHandled(handled, equal); }

bool XMLSupport::EqualsXML(const Value&, const Value&, bool& handled, bool& equal) { return NotHandled(handled, equal); }

bool XMLSupport::EqualsXMLList(const Value&, const Value&, bool& handled, bool& equal) { return NotHandled(handled, equal); }

bool XMLSupport::GetDescendants(const Value&, const Multiname&, Value&) {
  // The error is raised on the VM first, so the false return comes with an exception pending.
  GetVM().ThrowVerifyError(VM::Error(GetVM(), 1001));
  return false;
}

bool XMLSupport::EscapeXmlElement(Value&) {
  GetVM().ThrowVerifyError(VM::Error(GetVM(), 1001));
  return false;
}

bool XMLSupport::EscapeXmlAttribute(Value&) {
  GetVM().ThrowVerifyError(VM::Error(GetVM(), 1001));
  return false;
}

bool XMLSupport::EqualsQName(const Value&, const Value&, bool& handled, bool& equal) { return NotHandled(handled, equal); }

}  // namespace Calyxa::Orl::AS3
