#include "uikit/orl/as3/classes/events/listener_list.h"

#include <cstring>
#include <new>

namespace Calyxa::Orl::AS3 {

namespace {

// Equal for strictly equal functions (what Value::StrictEqual compares), and for values of
// other kinds a single identity that always leads to the walk.
uint64_t IdentityOf(const Value& function) {
  const Value::Kind kind = function.GetKind();
  uint64_t a = 0;
  uint64_t b = 0;
  switch (kind) {
    case Value::Kind_ThunkFunction:
      a = reinterpret_cast<uintptr_t>(function.GetThunk());
      break;
    case Value::Kind_MethodInd:
    case Value::Kind_VTableInd:
    case Value::Kind_VTableIndClosure:
      a = reinterpret_cast<uintptr_t>(function.GetOwner());
      b = function.GetIndex();
      break;
    case Value::Kind_Namespace:
    case Value::Kind_Object:
      a = reinterpret_cast<uintptr_t>(function.GetGcObject());
      break;
    case Value::Kind_ThunkClosure:
      a = reinterpret_cast<uintptr_t>(function.GetOwner());
      b = reinterpret_cast<uintptr_t>(function.GetThunk());
      break;
    default:
      return 1;
  }
  return (a * 0x9E3779B97F4A7C15ull) ^ (b * 0xC2B2AE3D27D4EB4Full) ^ (uint64_t(kind) << 56);
}

}  // namespace

ptrdiff_t ListenerList::FindAlive(const Value& function) const {
  if (identities_.FindIndex(IdentityOf(function)) < 0) return -1;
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
  // The records are sorted by descending priority: the first of a lower one.
  size_t low = 0;
  size_t high = records_.GetSize();
  while (low < high) {
    const size_t middle = low + (high - low) / 2;
    if (records_[middle].priority < priority) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  return low;
}

bool ListenerList::InsertAt(size_t index, int32_t priority, const Value& function) {
  const size_t n = records_.GetSize();
  const uint64_t identity = IdentityOf(function);
  uint32_t* count = identities_.Get(identity);
  if (!count && !identities_.Add(identity, 0)) return false;
  count = identities_.Get(identity);
  if (index > n || !records_.Resize(n + 1)) {
    if (*count == 0) identities_.Remove(identity);
    return false;
  }
  ++*count;
  // The new last record was made empty (it owns nothing): the records move up over it as bytes
  // (values move so), and the free slot is made afresh.
  Listener* data = records_.GetData();
  std::memmove(static_cast<void*>(data + index + 1), static_cast<const void*>(data + index), (n - index) * sizeof(Listener));
  new (&data[index]) Listener{priority, function, identity};
  return true;
}

void ListenerList::RemoveAt(size_t index) {
  const size_t n = records_.GetSize();
  if (index >= n) return;
  Listener* data = records_.GetData();
  if (uint32_t* count = identities_.Get(data[index].identity); count && --*count == 0) identities_.Remove(data[index].identity);
  data[index].~Listener();
  std::memmove(static_cast<void*>(data + index), static_cast<const void*>(data + index + 1), (n - index - 1) * sizeof(Listener));
  // The last slot repeats the bytes of a moved record: an empty record there is what Resize drops.
  new (&data[n - 1]) Listener();
  records_.Resize(n - 1);
}

}  // namespace Calyxa::Orl::AS3
