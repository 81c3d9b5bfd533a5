#pragma once
// Script callbacks listed by name: for each name (a script string node, counted) a list of
// records, at most one per target object. The script runtime makes the records; the table owns
// them once added.

#include "uikit/kernel/hash_table.h"
#include "uikit/kernel/ref_count.h"

namespace Calyxa {
struct ASStringNode;
}

namespace Calyxa::Orl {

class NamedCallback : public RefCountBase {
 public:
  explicit NamedCallback(const void* target) : target_(target) {}
  const void* GetTarget() const { return target_; }
  // The next record listed under the same name.
  NamedCallback* GetNext() const { return next_; }
  // A newer record for the same target gives this one its data; the newer one then goes.
  virtual void TakeOver(NamedCallback* newer) = 0;

 protected:
  ~NamedCallback() override = default;

 private:
  friend class NamedCallbackTable;
  const void* target_;
  NamedCallback* next_ = nullptr;
};

class NamedCallbackTable : public HeapObject {
 public:
  NamedCallbackTable() = default;
  ~NamedCallbackTable();
  NamedCallbackTable(const NamedCallbackTable&) = delete;
  NamedCallbackTable& operator=(const NamedCallbackTable&) = delete;

  // Takes the caller's reference to the record in every case. A record for a target already
  // listed under the name hands its data to the listed one; another record joins the list right
  // after its first record; a new name starts its list with it. False when memory runs out (the
  // record is then dropped).
  bool Add(ASStringNode* key, NamedCallback* record);
  // The first record listed under the name, or null.
  NamedCallback* Find(ASStringNode* key);
  size_t GetNameCount() const { return lists_.GetSize(); }

 private:
  HashTable<ASStringNode*, NamedCallback*, PointerHash8> lists_;
};

}  // namespace Calyxa::Orl
