#pragma once
// flash.utils.Proxy: the base of script classes that take over property access. Reads, writes,
// deletes, tests, calls and for-in enumeration of names the class does not declare go to the
// methods a subclass defines in the flash_proxy namespace; the base's own bodies of those methods
// raise the errors that say which one the subclass left out.

#include "uikit/orl/as3/classes/toplevel/class_info.h"
#include "uikit/orl/as3/classes/toplevel/library_traits.h"

namespace Calyxa::Orl::AS3 {

class ProxyInstance : public ObjectInstance {
 public:
  explicit ProxyInstance(InstanceTraits* traits) : ObjectInstance(traits) {}

  bool GetProperty(const Multiname& name, Value& out) override;
  bool SetProperty(const Multiname& name, const Value& value) override;
  bool HasProperty(const Multiname& name, bool ownOnly) override;
  bool DeleteProperty(const Multiname& name) override;
  // The hook's result made into an XMLList (its single constructor argument).
  bool GetDescendants(const Multiname& name, Value& out) override;
  bool CallProperty(const Multiname& name, Value& result, unsigned argc, Value* argv) override;
  uint32_t GetNextIndex(uint32_t index) override;
  ASString GetNameAt(uint32_t index) override;
  void GetNameValueAt(uint32_t index, Value& out) override;
  void GetValueAt(uint32_t index, Value& out) override;

 private:
  enum Hook { Hook_Call, Hook_Delete, Hook_Descendants, Hook_Get, Hook_Has, Hook_NextName, Hook_NextNameIndex, Hook_NextValue, Hook_Set };
  // Whether the class declares the name (its own members answer as on any object).
  bool IsDeclared(const Multiname& name);
  // Calls the hook with this as the receiver; false with the hook's error pending.
  bool CallHook(Hook hook, Value& result, unsigned argc, Value* argv);
  // The name argument of a hook: a run-time name as it is, else a QName of the name's text and
  // namespace.
  bool NameArgument(const Multiname& name, Value& out);
};

extern const ClassTypeRecord kProxyType;
extern const ClassInfoRecord kProxyClassInfo;

}  // namespace Calyxa::Orl::AS3
