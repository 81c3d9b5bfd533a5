#pragma once
// What the stream layer's files share and nobody else uses.

#include <cstddef>
#include <cstdint>

#include "sdk/cache/iff/iff_stream.h"

namespace iff_internal {

template <class W>
using Offset = typename W::Offset;
template <class W>
using Size = typename W::Size;

constexpr size_t kDefaultWriteBuffer = 0x500000;

// The stream bits live in the root context; every level keeps the group bits of its own.
template <class W>
uint32_t& Flags(IffStreamT<W>* s) {
  return s->root.flags;
}
template <class W>
uint32_t Flags(const IffStreamT<W>* s) {
  return s->root.flags;
}

template <class W>
bool IsMemoryResident(const IffStreamT<W>* s) {
  return (Flags(s) & (kIffMemory | kIffMemoryView)) != 0;
}

template <class W>
bool IsSeekable(const IffStreamT<W>* s) {
  return !(Flags(s) & kIffNotSeekable);
}

template <class W>
typename W::Offset Position(const IffStreamT<W>* s) {
  return s->current->position;
}

// The unknown size and end: -16.
template <class W>
constexpr typename W::Size kUnknownSize = static_cast<typename W::Size>(-16);
template <class W>
constexpr typename W::Offset kUnknownEnd = static_cast<typename W::Offset>(-16);

// Bytes from the data handle: the file, or the decoder of compressed input over it.
template <class W>
size_t RawRead(IffStreamT<W>* s, void* buffer, size_t n);
template <class W>
bool RawFailed(IffStreamT<W>* s);

// Opens a child level for the group whose header was just read or written.
template <class W>
void EnterLevel(IffStreamT<W>* s);
// Back to the parent level, its used count advanced by the child's progress.
template <class W>
void LeaveLevel(IffStreamT<W>* s);

// Re-opens a record (or a new one for null) on a descriptor of the library's own making: the
// pipe ends of iff_pipe.cpp. Text specs never reach descriptors.
template <class W>
IffStreamT<W>* ReopenDescriptor(int fd, const char* mode, IffStreamT<W>* stream, const char* displayName);

// Big-endian numbers.
inline void PutBig(uint8_t* at, uint64_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) {
    at[i] = static_cast<uint8_t>(value);
    value >>= 8;
  }
}
inline uint64_t GetBig(const uint8_t* at, int bytes) {
  uint64_t value = 0;
  for (int i = 0; i < bytes; ++i) value = (value << 8) | at[i];
  return value;
}

}  // namespace iff_internal
