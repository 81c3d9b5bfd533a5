/*
 * Adds whole-file CRC-32 checking to a byte stream. ComputeWhole rereads everything from position
 * 0 and restores the position afterwards. Close seals a read-write stream by appending the
 * complemented value, and Verify recomputes over data plus seal and compares the result with the
 * residue.
 */
#include "sdk/io/znx_crc_stream.h"

#include "sdk/io/znx_crc32.h"

ZnxCrcStream::ZnxCrcStream(int64_t baseOffset, ZnxByteStream* inner, int32_t direction,
                           bool ownsInner)
    : ZnxByteStream(baseOffset, inner, direction, ownsInner) {}

ZnxCrcStream::~ZnxCrcStream() = default;

uint32_t ZnxCrcStream::ComputeWhole() {
  int64_t back = Tell();
  Seek(0, 2);
  int64_t length = Tell();
  Seek(0, 0);
  uint32_t crc = kZnxCrc32Start;
  // 64 KiB chunks on the stack keep memory bounded for any file length.
  uint8_t chunk[65536];
  int64_t done = 0;
  while (done < length) {
    uint64_t want = static_cast<uint64_t>(length - done);
    if (want > sizeof chunk) want = sizeof chunk;
    uint64_t got = Read(chunk, want);
    // A read that yields nothing before the measured length ends the loop instead of spinning.
    if (got == 0) break;
    crc = ZnxCrc32Update(crc, chunk, got);
    done += static_cast<int64_t>(got);
  }
  Seek(back, 0);
  return crc;
}

bool ZnxCrcStream::Verify() {
  return mDirection == kReading && ComputeWhole() == kZnxCrc32Residue;
}

bool ZnxCrcStream::Close() {
  bool ok = true;
  if (mDirection == kReadWrite && IsOpen()) {
    // Computed before the seek to the end, over the data alone, so the seal never covers itself.
    uint32_t check = ~ComputeWhole();
    uint8_t tail[4] = {static_cast<uint8_t>(check >> 24), static_cast<uint8_t>(check >> 16),
                       static_cast<uint8_t>(check >> 8), static_cast<uint8_t>(check)};
    Seek(0, 2);
    ok = Write(tail, sizeof tail) == sizeof tail;
  }
  // The base close runs even after a failed write, so the inner stream is still closed.
  return ZnxByteStream::Close() && ok;
}
