#pragma once
// flash.utils.Dictionary: a dynamic object whose properties are a hash table keyed by any value:
// objects by identity, primitives by value (the int 5, the Number 5 and the string "5" are one
// key). Constructed with weakKeys, it holds its object keys weakly. Declared members (of a script
// subclass) answer before the table.
//
// A delete never moves an entry: a for-in that deletes the keys it visits must still meet every
// other key, and the table's removal shifts a chain's next entry into the freed slot. The deleted
// entry stays as a tombstone (its value dropped, an object key held weakly) until the next new
// key comes, which first clears the tombstones out.

#include "uikit/kernel/hash_table.h"
#include "uikit/orl/as3/classes/toplevel/class_info.h"
#include "uikit/orl/as3/classes/toplevel/library_traits.h"
#include "uikit/orl/as3/vm/value.h"

#include <cstdint>
#include <vector>

namespace Calyxa::Orl::AS3 {

class DictionaryInstance : public ObjectInstance {
 public:
  explicit DictionaryInstance(InstanceTraits* traits) : ObjectInstance(traits) {}
  void VisitChildren(GcCollector* collector, GcVisitFn visit) override;

  bool HasWeakKeys() const { return weakKeys_ != 0; }
  // Live entries; entries whose weak key is gone may still count until they are met.
  size_t GetEntryCount() const { return table_.GetSize() - tombstoneCount_; }

  // The key as the table keeps it: int and uint become Numbers, -0 becomes +0, and a string of
  // digits (optionally followed by a point and zeros) becomes the Number it names.
  static void NormalizeKey(const Value& key, Value& out);

  // The table's own operations, by key value. Lookups drop entries whose weak key is gone.
  bool Store(const Value& key, const Value& value);
  Value* Find(const Value& key);
  bool Remove(const Value& key);

  bool GetProperty(const Multiname& name, Value& out) override;
  bool SetProperty(const Multiname& name, const Value& value) override;
  bool SetDynamicProperty(const Value& key, const Value& value, uint32_t attrFlags) override;
  bool HasProperty(const Multiname& name, bool ownOnly) override;
  bool DeleteProperty(const Multiname& name) override;
  void FindDynamicProperty(PropRef& out, const Multiname& name) override;
  // Enumeration: position p is entry p - 1 of the table; the order is the table's slot order.
  uint32_t GetNextIndex(uint32_t index) override;
  ASString GetNameAt(uint32_t index) override;
  void GetNameValueAt(uint32_t index, Value& out) override;
  void GetValueAt(uint32_t index, Value& out) override;
  // weakKeys: the one optional argument, converted to Boolean.
  void AS3Constructor(unsigned argc, const Value* argv) override;

 private:
  struct KeyHash {
    uint64_t operator()(const Value& key) const { return Value::Hash(key); }
  };
  struct KeyEqual {
    bool operator()(const Value& a, const Value& b) const { return Value::StrictEqual(a, b); }
  };
  using Table = HashTable<Value, Value, KeyHash, KeyEqual, ContainerHeap::Owner>;

  // Whether a multiname names a declared member, which the table never shadows.
  bool IsMember(const Multiname& name);
  bool IsLive(size_t slot) const;
  bool IsTombstone(size_t slot) const { return slot < tombstones_.size() && tombstones_[slot]; }
  // Slot of the key's entry (live, tombstone or gone weak key), or -1.
  int64_t FindSlot(const Value& normalKey) const;
  // Turns the occupied slot into a tombstone; nothing moves.
  void Bury(size_t slot);
  // Removes the tombstones, and for weak keys the entries whose key is gone. Moves entries, so it
  // runs only before a new key goes in.
  void Compact(bool dropGoneKeys);

  uint8_t weakKeys_ = 0;
  Table table_;
  // By slot; empty while there are none. Slots stay put while any exist (see Compact).
  std::vector<bool> tombstones_;
  size_t tombstoneCount_ = 0;
};

extern const ClassTypeRecord kDictionaryType;
extern const ClassInfoRecord kDictionaryClassInfo;

}  // namespace Calyxa::Orl::AS3
