#pragma once
// One entry of a binding table or binding operator: a source and a destination, each a text
// with a kind text that says how to read it ("ZnxPropertyEntry", "ZnxSemanticEntry", ...),
// and a user-data pointer. Both kinds start as "ZnxUnknownEntry".

#include <cstdint>

#include "sdk/foundation/znx_string.h"

class ZnxBindingTableEntry {
 public:
  ZnxBindingTableEntry();

  const char* GetSource() const { return mSource.CStr(); }
  void SetSource(const char* text) { mSource = text ? text : ""; }
  const char* GetDestination() const { return mDestination.CStr(); }
  void SetDestination(const char* text) { mDestination = text ? text : ""; }
  const char* GetEntryType(bool isSource) const;
  void SetEntryType(const char* kind, bool isSource);
  // Not owned; a copied table's entries start without it.
  void* GetUserDataPtr() const { return mUserData; }
  void SetUserDataPtr(void* data) { mUserData = data; }

  // Views name a side by a number: the source when its low byte is not zero.
  static bool IsSourceSide(int32_t side) { return (side & 0xFF) != 0; }

 private:
  ZnxString mSource;
  ZnxString mDestination;
  ZnxString mSourceKind;
  ZnxString mDestinationKind;
  void* mUserData = nullptr;
};
