#pragma once
// The names under which native files store the mapping and reference modes of layer elements
// and the blend modes of texture layers. A value outside a table gives the table's default.

#include <cstdint>

// Default "NoMappingInformation".
const char* ZnxNativeMappingModeName(int32_t mode);
// Default "Direct".
const char* ZnxNativeReferenceModeName(int32_t mode);
// Default "Normal". The names of 12 and 17 end in a tab, as readers expect them.
const char* ZnxNativeBlendModeName(int32_t mode);
