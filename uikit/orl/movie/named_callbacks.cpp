/*
 * Keeps per-name lists of callback records, at most one per target, holding the name's key
 * reference and every record's reference.
 */
#include "uikit/orl/movie/named_callbacks.h"

#include "uikit/kernel/as_string.h"

namespace Calyxa::Orl {

// Each list is released record by record, then the key reference taken by Add.
NamedCallbackTable::~NamedCallbackTable() {
  lists_.ForEach([](ASStringNode* key, NamedCallback* first) {
    for (NamedCallback* r = first; r;) {
      NamedCallback* next = r->next_;
      r->Release();
      r = next;
    }
    key->Release();
  });
  lists_.Clear();
}

bool NamedCallbackTable::Add(ASStringNode* key, NamedCallback* record) {
  if (!record) return false;
  if (!key) {
    record->Release();
    return false;
  }
  if (NamedCallback** first = lists_.Get(key)) {
    for (NamedCallback* r = *first; r; r = r->next_) {
      if (r->target_ != record->target_) continue;
      r->TakeOver(record);
      record->Release();
      return true;
    }
    // A new target goes second, so Find keeps returning the same first record.
    record->next_ = (*first)->next_;
    (*first)->next_ = record;
    return true;
  }
  record->next_ = nullptr;
  if (!lists_.Add(key, record)) {
    record->Release();
    return false;
  }
  // The key reference is taken only once the list exists.
  key->AddRef();
  return true;
}

NamedCallback* NamedCallbackTable::Find(ASStringNode* key) {
  NamedCallback** first = lists_.Get(key);
  return first ? *first : nullptr;
}

}  // namespace Calyxa::Orl
