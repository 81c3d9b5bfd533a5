/*
 * Holds the method table of one traits object. Construction copies the parent traits' table when
 * that parent already has one. Later entries are stored by index or appended in blocks, and the
 * table grows as needed. Reads turn entries into callable values: unbound bytecode methods become
 * table-index references to the owning traits, or closures over an object, and other entries are
 * copied. The collector visits every entry that is not weak.
 */
#include "uikit/orl/as3/vm/vtable.h"

#include "uikit/orl/as3/vm/object.h"
#include "uikit/orl/as3/vm/traits.h"

namespace Calyxa::Orl::AS3 {

VTable::VTable(Traits* traits) : traits_(traits) {
  Traits* parent = traits->GetParent();
  // PeekVTable lets a parent without a table yield null, and then the table starts empty.
  VTable* parentTable = parent ? parent->PeekVTable() : nullptr;
  // valid_ turns false only when copying the parent's entries fails.
  if (parentTable) valid_ = entries_.Assign(parentTable->entries_);
}

bool VTable::SetEntry(size_t index, const Value& value) {
  // Grows only when index is past the end; e.g. index 5 in a table of 3 resizes to 6 and leaves
  // entries 3 and 4 undefined.
  if (index >= entries_.GetSize() && !entries_.Resize(index + 1)) return false;
  entries_[index].Assign(value);
  return true;
}

int64_t VTable::Append(size_t n) {
  const size_t first = entries_.GetSize();
  // E.g. appending 2 to a table of 4 returns 4 and leaves 6 entries; on failure the size stays as
  // it was.
  if (!entries_.Resize(first + n)) return -1;
  return int64_t(first);
}

void VTable::GetMethod(Value& out, size_t index) const {
  const Value& entry = entries_[index];
  if (entry.GetKind() == Value::Kind_MethodInd) {
    // The unbound method is not copied out; the value records this index and traits_, so the call
    // looks the entry up again.
    out.SetVTableInd(uint32_t(index), traits_);
  } else {
    out.Assign(entry);
  }
}

void VTable::GetBoundMethod(Value& out, size_t index, Object* object, bool suppliedTable) const {
  const Value& entry = entries_[index];
  switch (entry.GetKind()) {
    case Value::Kind_ThunkFunction:
      out.SetThunkClosure(entry.GetThunk(), object);
      break;
    case Value::Kind_MethodInd:
      // suppliedTable is carried into the closure so the call uses the table the caller supplied
      // rather than the object's own.
      out.SetVTableIndClosure(uint32_t(index), object, suppliedTable);
      break;
    default:
      out.Assign(entry);
      break;
  }
}

void VTable::Visit(GcCollector* collector, GcVisitFn visit) {
  for (size_t i = 0; i < entries_.GetSize(); ++i) {
    Value& v = entries_[i];
    // Weak entries are skipped, so the collector does not keep their targets alive through this
    // table.
    if (!v.IsWeak()) Value::VisitChild(collector, v, visit);
  }
}

}  // namespace Calyxa::Orl::AS3
