#pragma once
// What the field stream's reading files share and no one else uses: whole reads from a byte
// stream, the size of the stream being read, the binary record header with its checks, a
// record's value count, and the parse of one ASCII block (znx_field_stream_ascii.cpp).

#include <cstdint>
#include <cstring>

#include "sdk/io/native/znx_field_record.h"
#include "sdk/io/native/znx_field_stream_state.h"
#include "sdk/io/znx_byte_stream.h"

namespace ZnxFieldScan {

inline bool ReadExact(ZnxByteStream* s, void* buffer, int64_t size) {
  return size <= 0 || s->Read(buffer, static_cast<uint64_t>(size)) == static_cast<uint64_t>(size);
}

// Some file objects cannot tell their size; the end position always can.
inline int64_t StreamSize(ZnxByteStream* s) {
  int64_t here = s->Tell();
  s->Seek(0, 2);
  int64_t size = s->Tell();
  s->Seek(here, 0);
  return size;
}

// A stream opened for reading keeps its size: measured on first need only.
inline int64_t ReadStreamSize(ZnxFieldStreamState* s) {
  if (s->openMode != 0) return StreamSize(s->active);
  if (s->sizedStream != s->active) {
    s->sizedBytes = StreamSize(s->active);
    s->sizedStream = s->active;
  }
  return s->sizedBytes;
}

struct RecordHeader {
  uint64_t end = 0, valueCount = 0, listLength = 0;
  uint8_t nameLength = 0;
};

inline void DecodeRecordHeader(const uint8_t* raw, bool wide, bool swap, RecordHeader* h) {
  if (wide) {
    uint64_t v[3];
    std::memcpy(v, raw, 24);
    if (swap) for (uint64_t& x : v) x = ZnxFieldRecord::Swap64(x);
    h->end = v[0], h->valueCount = v[1], h->listLength = v[2];
    h->nameLength = raw[24];
  } else {
    uint32_t v[3];
    std::memcpy(v, raw, 12);
    if (swap) for (uint32_t& x : v) x = ZnxFieldRecord::Swap32(x);
    h->end = v[0], h->valueCount = v[1], h->listLength = v[2];
    h->nameLength = raw[12];
  }
}

// Whether a record header at position ends within limit and has room for its name and list
// (and at least two bytes of list per value); not for the null record.
inline bool RecordHeaderFits(const RecordHeader& h, int64_t position, int64_t limit, int32_t headerSize) {
  const uint64_t span = h.end - static_cast<uint64_t>(position);
  return h.end > static_cast<uint64_t>(position) && h.end <= static_cast<uint64_t>(limit) &&
         static_cast<uint64_t>(headerSize) + h.nameLength <= span && h.listLength <= span - headerSize - h.nameLength &&
         (h.valueCount == 0 || h.valueCount <= h.listLength / 2);
}

inline bool ReadRecordHeader(ZnxByteStream* s, bool wide, bool swap, RecordHeader* h) {
  uint8_t raw[25];
  int32_t size = wide ? 25 : 13;
  if (!ReadExact(s, raw, size)) return false;
  DecodeRecordHeader(raw, wide, swap, h);
  return true;
}

inline int64_t ValueCountOf(const ZnxFieldValues* v, bool binary) {
  if (!v) return 0;
  return binary ? v->binary.offsets.count : v->ascii.texts.count;
}

// Reads the ASCII block at start into block: its fields, their values and the positions of its
// nested blocks. A top-level block may run to the file's end; any other must close. False when
// the block does not close; the block then holds nothing to use.
bool ParseAsciiBlock(ZnxFieldStreamState* s, int64_t start, bool top, ZnxFieldBlock* block);

}  // namespace ZnxFieldScan
