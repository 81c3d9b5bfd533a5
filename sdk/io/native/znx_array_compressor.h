#pragma once
// The zlib wrapper behind compressed arrays of binary native files: deflates caller memory,
// contiguous or strided, straight into a sink in 64 KiB steps, and inflates a stored array
// into a buffer of known size.

#include <cstdint>

// Where compressed or inflated bytes go. Write returns the count it took.
class ZnxByteSink {
 public:
  virtual ~ZnxByteSink() = default;
  virtual int64_t Write(const void* bytes, int64_t count) = 0;
};

// Copies into a fixed buffer and takes at most the room left in it.
class ZnxBufferSink : public ZnxByteSink {
 public:
  ZnxBufferSink(void* buffer, int64_t capacity) : mBuffer(static_cast<uint8_t*>(buffer)), mCapacity(capacity) {}
  int64_t Write(const void* bytes, int64_t count) override;
  int64_t GetFill() const { return mFill; }
  // True when a write was refused or cut because the buffer was full.
  bool Overflowed() const { return mOverflow; }

 private:
  uint8_t* mBuffer;
  int64_t mCapacity;
  int64_t mFill = 0;
  bool mOverflow = false;
};

struct ZnxZlibState;

class ZnxArrayCompressor {
 public:
  static constexpr int32_t kChunkSize = 65536;
  static constexpr int32_t kGatherSize = 4096;
  static constexpr int64_t kWorthCompressing = 1024;

  ZnxArrayCompressor() = default;
  ~ZnxArrayCompressor();
  ZnxArrayCompressor(const ZnxArrayCompressor&) = delete;
  ZnxArrayCompressor& operator=(const ZnxArrayCompressor&) = delete;

  // Levels outside 0..9 leave the level unchanged.
  void SetLevel(int32_t level);
  int32_t GetLevel() const { return mLevel; }

  // Compressed bytes written (> 0), or the bytes written so far negated on failure (0 when
  // nothing could start). A stride of 0 means components * elementSize.
  int64_t Compress(ZnxByteSink* sink, const void* data, int64_t count, int32_t components, int64_t stride,
                   int32_t elementSize);
  // Stored bytes consumed when the zlib stream ended properly; otherwise 0 or negative.
  int64_t Decompress(ZnxByteSink* sink, const void* stored, int64_t storedLength);
  // Inflates straight into out: true when all storedLength bytes form one zlib stream that
  // ends after exactly size bytes. The inflate state is kept and reset for the next call, so a
  // reader of many arrays sets zlib up once.
  bool InflateExactly(void* out, int64_t size, const void* stored, int64_t storedLength);

  static bool IsWorthCompressing(int64_t count, int32_t components, int32_t elementSize);

 private:
  int64_t DeflateInput(ZnxByteSink* sink, const uint8_t* bytes, int64_t size, bool* failed);

  ZnxZlibState* mDeflate = nullptr;
  ZnxZlibState* mInflate = nullptr;
  // The state InflateExactly keeps between calls.
  ZnxZlibState* mReusedInflate = nullptr;
  int32_t mLevel = 3;
};
