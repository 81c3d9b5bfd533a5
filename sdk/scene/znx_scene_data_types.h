#pragma once
// The registered data types the scene classes build their properties with, looked up by their
// registered names ("Vector", "Lcl Translation", "Compound" ...). Each exists once per period
// of managers: made on first request and released when the last manager goes, because the
// property names they hold live in that period's name pool.

#include "sdk/object/znx_data_type.h"

// The data type registered under the name (case-insensitive); undefined for an unknown name.
ZnxDataType ZnxSceneDataType(const char* name);

// Destroys every data type handed out; the next request makes them again.
void ZnxReleaseSceneDataTypes();
