#pragma once
// Small reads that several section readers of the native format share.

#include <cstdint>

class ZnxFieldStream;

// Reads the current field's value as a byte array and copies as many bytes into the buffer as
// fit; the rest of the buffer is set to 0. Returns the number of bytes copied.
int32_t ReadByteArrayInto(ZnxFieldStream* stream, void* buffer, int32_t size);
