#pragma once
// The values of an open field as a list, whether the file stores them as one array value or
// as plain values one after another (writers use both forms for the same fields).

#include <cstdint>
#include <vector>

class ZnxFieldStream;

// The remaining values of the open field; at most as many as the field holds.
std::vector<int32_t> ZnxNativeReadIntValues(ZnxFieldStream* stream);
std::vector<double> ZnxNativeReadDoubleValues(ZnxFieldStream* stream);
