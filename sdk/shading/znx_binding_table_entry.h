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
  // The source side when the low byte of side is not zero, the destination side otherwise.
  const char* GetEntryKind(int32_t side) const;
  void SetEntryKind(int32_t side, const char* kind);
  void* GetUserData() const { return mUserData; }
  void SetUserData(void* data) { mUserData = data; }

  static bool IsSourceSide(int32_t side) { return (side & 0xFF) != 0; }

 private:
  ZnxString mSource;
  ZnxString mDestination;
  ZnxString mSourceKind;
  ZnxString mDestinationKind;
  void* mUserData = nullptr;
};
