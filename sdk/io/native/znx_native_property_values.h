#pragma once
// The parts of a native property entry that the 7.x "Properties70" reader and the 6.x
// property-block reader share: flag letters, values by type code, and the limits or enum
// names of user-defined entries.

#include <cstdint>

class ZnxFieldStream;
class ZnxProperty;

// Flags 0x2 ("A"), 0x10 ("U"), 0x4 ("+") and 0x20 ("H") made to match the letters, in that
// order; each is written only when it differs.
void SetNativePropertyFlags(ZnxProperty& property, const char* letters);
// The lock ("L") and mute ("M") masks: four bits each, from bit 7 and from bit 11.
void SetNativePropertyMasks(ZnxProperty& property, const char* letters);
// The mask value a letter gives after "L" or "M": '1'-'9' 1-9, 'a'-'e' 10-14, anything else 15.
int32_t NativeMaskValue(char c);

// True for the data types whose entries carry no value ("event", "Action", "Compound").
bool IsValuelessDataType(const char* name);

// Reads the value of the current entry by the type code and stores it (change check on).
// Blobs (code 21) are the caller's: each layout reads them its own way. enumValue receives the
// int read for codes 17 and -17.
void ReadNativePropertyValue(ZnxFieldStream* stream, ZnxProperty& property, int32_t code,
                             int32_t* enumValue);

// The limits or the enum names of a "U" entry. The 7.x form reads doubles for HalfFloat, Bool,
// Float and Number and nothing for LongLong; the 6.x form reads every code from 1 to 12 as a
// value of its own kind.
void ReadNativePropertyLimits(ZnxFieldStream* stream, ZnxProperty& property, int32_t code,
                              int32_t enumValue, bool sixLayout);
