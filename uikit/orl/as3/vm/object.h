#pragma once
// The scriptable GcObject: a counted reference to its traits, dynamic attributes (an open hash in
// one block, enumerable in entry order) and an optional user-data attachment of the host. Its
// virtual operations are the object protocol that the interpreter, the class library and the
// host use; Instance is the object of script instances, whose declared slots its traits lay out.

#include "uikit/orl/as3/vm/gc_object.h"
#include "uikit/orl/as3/vm/value.h"

#include <cstdint>

namespace Calyxa {
class ASString;
struct ASStringNode;
}  // namespace Calyxa

namespace Calyxa::Orl::AS3 {

class DynAttrHash;
class InstanceTraits;
class Multiname;
class Namespace;
class PropRef;
class SlotInfo;
class Traits;
class VM;

class Object;

// The host's attachment to a script object; told once when the object dies (or the attachment is
// replaced).
class ObjectUserDataHandler {
 public:
  virtual ~ObjectUserDataHandler() = default;
  virtual void OnUserDataSet(Object* object, bool flag) { (void)object, (void)flag; }
  virtual void OnObjectDied(void* owner, Object* object) = 0;
  // The object this handler is attached to; cleared when it dies.
  Object* GetAttachedObject() const { return object_; }

 private:
  friend class Object;
  Object* object_ = nullptr;
};

class Object : public GcObject {
 public:
  // Attribute flags of dynamic attributes.
  static constexpr uint32_t Attr_DontEnum = 1;
  // The attribute flags value that the protocol's setter turns into DontEnum.
  static constexpr uint32_t kSetDontEnum = 4;

  // Takes a counted reference to the traits; no dynamic attributes, no user data.
  explicit Object(Traits* traits);
  ~Object() override;
  void VisitChildren(GcCollector* collector, GcVisitFn visit) override;

  Traits* GetTraits() const;
  VM& GetVM() const;

  // ---- object protocol ----
  // Sets through the property found by traits and dynamic attributes; on a dynamic object a new
  // name becomes a dynamic attribute. False with an exception pending on failure.
  virtual bool SetProperty(const Multiname& name, const Value& value);
  // False when nothing was found (with an exception pending when reading failed).
  virtual bool GetProperty(const Multiname& name, Value& out);
  // The value of the dynamic attribute at a 0-based entry index.
  virtual void GetDynamicValue(uint32_t entryIndex, Value& out);
  virtual bool HasProperty(const Multiname& name, bool ownOnly);
  // Only on dynamic traits; false otherwise or when the name does not convert.
  virtual bool DeleteProperty(const Multiname& name);
  // The getdescendants instruction on an object that is neither XML nor an XMLList (the XML
  // support asks): TypeError 1016 here; a Proxy asks its hook. False with an exception pending.
  virtual bool GetDescendants(const Multiname& name, Value& out);
  // Called as a function: the result becomes undefined.
  virtual void Call(const Value& thisValue, Value& result, unsigned argc, Value* argv);
  // Calls the property's value. TypeError 1006 for a value that is not callable, or a missing
  // property on a dynamic object; ReferenceError 1069 for a missing one on a sealed object.
  virtual bool CallProperty(const Multiname& name, Value& result, unsigned argc, Value* argv);
  // Used as a class with new: TypeError 1115.
  virtual void Construct(Value& result, unsigned argc, Value* argv);
  // The name of the object's traits.
  virtual ASString GetTraitsName() const;
  // Sets a dynamic attribute from a key converted to a string; DontEnum for attribute flags 4.
  virtual bool SetDynamicProperty(const Value& key, const Value& value, uint32_t attrFlags);
  // Enumeration by 1-based index (0 = before the first).
  virtual ASString GetNameAt(uint32_t index);
  // The name at an enumeration index as the next-name step gives it: the text of GetNameAt,
  // unless the object is keyed by other values (a Dictionary gives its keys as they are).
  virtual void GetNameValueAt(uint32_t index, Value& out);
  virtual uint32_t GetNextIndex(uint32_t index);
  virtual void GetValueAt(uint32_t index, Value& out);
  virtual void FindDynamicProperty(PropRef& out, const Multiname& name);
  // A global object's last word on a lookup in its traits: slot is what was found (null for a
  // missing name; ns is null for a lookup in any namespace), index its slot index, which a global
  // that makes the slot sets. The base gives the slot back unchanged.
  virtual SlotInfo* ResolveSlot(SlotInfo* slot, ASStringNode* name, const Namespace* ns, uint64_t& index);
  // The value array of declared slots of kind 1, when the object has one.
  virtual ValueArray* GetSlotValues() { return nullptr; }

  // Reduces the object to a primitive by calling its toString and valueOf (hint 2: toString
  // first; otherwise valueOf first). False with an exception pending when a call failed.
  bool ToPrimitive(Value& out, int hint);

  // ---- dynamic attributes ----
  // Adds or overwrites. False, with nothing changed, when memory is short.
  bool AddDynamicAttr(const ASString& name, const Value& value, uint32_t attrFlags);
  bool AddDynamicAttr(ASStringNode* name, const Value& value, uint32_t attrFlags);
  Value* FindDynamicAttr(ASStringNode* name) const;
  bool RemoveDynamicAttr(ASStringNode* name);
  uint32_t GetDynamicAttrCount() const;
  const DynAttrHash* GetDynamicAttrs() const { return dynAttrs_; }

  // ---- user data ----
  // Attaches {owner, handler} (a previous attachment is told it is replaced) and tells the
  // handler the object and the flag; a null handler detaches. False when memory is short.
  bool SetUserData(void* owner, ObjectUserDataHandler* handler, bool flag);
  void* GetUserDataOwner() const;

 protected:
  GcPtr<Traits> traits_;
  DynAttrHash* dynAttrs_;
  struct UserData;
  UserData* userData_ = nullptr;

 private:
  bool EnsureDynamicRoom();
};

// The object of script instances: its declared slots follow the Object fields.
class Instance : public Object {
 public:
  explicit Instance(InstanceTraits* traits);
  ~Instance() override;
  // Frees the memory when the traits are about to go; else keeps the block for the traits' next
  // instance.
  void Free() override;
  // The instance's own constructor with arguments; the base does nothing.
  virtual void AS3Constructor(unsigned argc, const Value* argv);
};

}  // namespace Calyxa::Orl::AS3
