#include "sdk/shading/znx_binding_table_entry.h"

ZnxBindingTableEntry::ZnxBindingTableEntry()
    : mSourceKind("ZnxUnknownEntry"), mDestinationKind("ZnxUnknownEntry") {}

const char* ZnxBindingTableEntry::GetEntryKind(int32_t side) const {
  return IsSourceSide(side) ? mSourceKind.CStr() : mDestinationKind.CStr();
}

void ZnxBindingTableEntry::SetEntryKind(int32_t side, const char* kind) {
  (IsSourceSide(side) ? mSourceKind : mDestinationKind) = kind ? kind : "";
}
