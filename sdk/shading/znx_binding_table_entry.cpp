/*
 * Sets both kinds of a new entry to "ZnxUnknownEntry" and reads or writes one side's kind by a
 * flag, storing null as empty text.
 */
#include "sdk/shading/znx_binding_table_entry.h"

ZnxBindingTableEntry::ZnxBindingTableEntry()
    : mSourceKind("ZnxUnknownEntry"), mDestinationKind("ZnxUnknownEntry") {}

const char* ZnxBindingTableEntry::GetEntryType(bool isSource) const {
  return isSource ? mSourceKind.CStr() : mDestinationKind.CStr();
}

void ZnxBindingTableEntry::SetEntryType(const char* kind, bool isSource) {
  (isSource ? mSourceKind : mDestinationKind) = kind ? kind : "";
}
