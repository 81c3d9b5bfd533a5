#pragma once
// Values stored untyped and handled through their type code: size, numeric components,
// a fresh default value, its release and the equality of two values.

#include <cstddef>
#include <cstdint>

#include "sdk/foundation/znx_type_codes.h"

// Bytes of one value; 0 for codes without values.
size_t ZnxTypeValueSize(int32_t code);
// Numeric components; 0 for text, time, reference, blob, distance, date-time and the rest.
int32_t ZnxTypeComponentCount(int32_t code);
// A ZnxMalloc block holding the code's default value, or null for codes without values.
void* ZnxTypeAllocateValue(int32_t code);
// Releases a value of ZnxTypeAllocateValue (null accepted). False, doing nothing, for codes
// that have no values.
bool ZnxTypeFreeValue(int32_t code, void* value);
// The same two in storage the caller owns (ZnxTypeValueSize bytes, aligned for a double): the
// default value made in place, and destroyed in place without freeing the storage. False,
// doing nothing, for codes that have no values.
bool ZnxTypeInitValue(int32_t code, void* storage);
bool ZnxTypeDestroyValue(int32_t code, void* value);
// Equality under the code's rule; always false for references and codes without values.
bool ZnxTypeValuesEqual(const void* value, const void* other, int32_t code);
