#pragma once
// CRC-32 in its non-reflected form (polynomial 0x04C11DB7, most significant bit first, as
// bzip2 uses it). The running value starts at 0xFFFFFFFF; the stored check value is its
// complement, and running the check over data followed by that value, most significant byte
// first, leaves kZnxCrc32Residue.

#include <cstddef>
#include <cstdint>

constexpr uint32_t kZnxCrc32Start = 0xFFFFFFFFu;
constexpr uint32_t kZnxCrc32Residue = 0xC704DD7Bu;

// The table entry for one byte value: the byte in the top 8 bits, shifted through 8 steps.
uint32_t ZnxCrc32TableEntry(uint8_t byte);

// Continues a running value over the bytes.
uint32_t ZnxCrc32Update(uint32_t crc, const void* data, size_t size);
