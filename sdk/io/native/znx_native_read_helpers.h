#pragma once
// Small reads that several section readers of the native format share.

#include <cstdint>

class ZnxFieldStream;
class ZnxLayerElementArray;

// Reads the current field's value as a byte array and copies as many bytes into the buffer as
// fit; the rest of the buffer is set to 0. Returns the number of bytes copied.
int32_t ReadByteArrayInto(ZnxFieldStream* stream, void* buffer, int32_t size);
// The same for a double array of `count` elements.
int32_t ReadDoubleArrayInto(ZnxFieldStream* stream, double* buffer, int32_t count);
// The current field's int32 array, stored into the layer-element array as int32 values.
void ReadIntArrayInto(ZnxFieldStream* stream, ZnxLayerElementArray& array);
