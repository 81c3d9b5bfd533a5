#pragma once
// The script classes XML and XMLList: their class objects (XML's with the five settings), how
// calling and constructing them converts values, and their methods.

#include "uikit/orl/as3/classes/toplevel/xml_node.h"
#include "uikit/orl/as3/vm/class.h"

#include <cstdint>

namespace Calyxa::Orl::AS3 {

class XMLClass : public Class {
 public:
  static constexpr unsigned kSettingsOffset = sizeof(Class);
  explicit XMLClass(ClassTraits* traits);
  // An XML value comes back as it is; anything else is converted as construction converts it.
  void Call(const Value& thisValue, Value& result, unsigned argc, Value* argv) override;
  void Construct(Value& result, unsigned argc, Value* argv) override;
  // The prototype is a plain Object, as other classes' are: functions that scripts add to it stay
  // callable on nodes, whose own dynamic properties method calls do not see.
  void InitPrototype(Object* prototype) override;
};

class XMLListClass : public Class {
 public:
  explicit XMLListClass(ClassTraits* traits) : Class(traits) {}
  void Call(const Value& thisValue, Value& result, unsigned argc, Value* argv) override;
  void Construct(Value& result, unsigned argc, Value* argv) override;
  void InitPrototype(Object* prototype) override;
};

// A multiname for the name argument of the XML methods: a QName's own, else the value's string
// (a leading "@" naming an attribute) in ns.
Multiname XMLMethodName(VM& vm, const Value& value, Namespace* ns);

GcPtr<ClassTraits>& XMLFactory(GcPtr<ClassTraits>& out, VM& vm);
GcPtr<ClassTraits>& XMLListFactory(GcPtr<ClassTraits>& out, VM& vm);

extern const MethodThunkEntry kXMLClassMethods[6];
extern const MemberSlotEntry kXMLClassMembers[5];
inline constexpr uint16_t kXMLMethodCount = 41;
inline constexpr uint16_t kXMLListMethodCount = 41;
extern const MethodThunkEntry kXMLMethods[kXMLMethodCount];
extern const MethodThunkEntry kXMLListMethods[kXMLListMethodCount];

}  // namespace Calyxa::Orl::AS3
