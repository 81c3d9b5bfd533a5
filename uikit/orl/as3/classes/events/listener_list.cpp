#include "uikit/orl/as3/classes/events/listener_list.h"

#include <cstring>
#include <new>

namespace Calyxa::Orl::AS3 {

ptrdiff_t ListenerList::FindAlive(const Value& function) const {
  for (size_t i = 0; i < records_.GetSize(); ++i) {
    const Listener& record = records_[i];
    if (!record.IsAlive()) continue;
    // A weak record compares as the function it stands for.
    if (Value::StrictEqual(record.function.IsWeak() ? Value::CopyAsStrong(record.function) : record.function, function)) {
      return ptrdiff_t(i);
    }
  }
  return -1;
}

size_t ListenerList::InsertionPoint(int32_t priority) const {
  for (size_t i = 0; i < records_.GetSize(); ++i) {
    if (records_[i].priority < priority) return i;
  }
  return records_.GetSize();
}

bool ListenerList::InsertAt(size_t index, int32_t priority, const Value& function) {
  const size_t n = records_.GetSize();
  if (index > n || !records_.Resize(n + 1)) return false;
  // The new last record was made empty (it owns nothing): the records move up over it as bytes
  // (values move so), and the free slot is made afresh.
  Listener* data = records_.GetData();
  std::memmove(static_cast<void*>(data + index + 1), static_cast<const void*>(data + index), (n - index) * sizeof(Listener));
  new (&data[index]) Listener{priority, function};
  return true;
}

void ListenerList::RemoveAt(size_t index) {
  const size_t n = records_.GetSize();
  if (index >= n) return;
  Listener* data = records_.GetData();
  data[index].~Listener();
  std::memmove(static_cast<void*>(data + index), static_cast<const void*>(data + index + 1), (n - index - 1) * sizeof(Listener));
  // The last slot repeats the bytes of a moved record: an empty record there is what Resize drops.
  new (&data[n - 1]) Listener();
  records_.Resize(n - 1);
}

}  // namespace Calyxa::Orl::AS3
