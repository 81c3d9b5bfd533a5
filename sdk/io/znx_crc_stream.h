#pragma once
// A byte stream that checks or seals a whole file with CRC-32 (the non-reflected form). When
// writing, Close appends the complemented check value, most significant byte first; when
// reading, Verify runs the check over everything and expects the fixed residue.

#include <cstdint>

#include "sdk/io/znx_byte_stream.h"

class ZnxCrcStream : public ZnxByteStream {
 public:
  ZnxCrcStream(int64_t baseOffset, ZnxByteStream* inner, int32_t direction, bool ownsInner);
  ~ZnxCrcStream() override;

  // True only for a reading stream whose whole content leaves the residue.
  bool Verify();
  // Writing: appends the check value first; false when that or the close fails.
  bool Close() override;
  // The running value over the whole stream, from 0xFFFFFFFF without the final complement.
  // The position is kept.
  uint32_t ComputeWhole();
};
