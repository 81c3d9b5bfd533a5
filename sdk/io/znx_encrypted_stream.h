#pragma once
// A byte stream that enciphers everything from its base offset on, block by block, with
// Twofish (16-byte blocks, each on its own). Native files use it to obfuscate their content:
// the key is stored in clear in the same file, so it keeps nothing secret.
//
// Block k covers the file bytes base + 16k to base + 16k + 15. The last block is zero-filled
// before it is enciphered and no data length is stored: the records above tell where the data
// ends. Positions are counted from the start of the file.

#include <cstdint>

#include "sdk/io/znx_byte_stream.h"
#include "sdk/io/znx_twofish.h"

class ZnxEncryptedStream : public ZnxByteStream {
 public:
  // The key block written in clear before the enciphered region, and where in it the key sits.
  static constexpr int32_t kKeyBlockSize = 160;
  static constexpr int32_t kKeyOffset = 72;

  // Fills a key block with random bytes from the system's generator.
  static bool MakeKeyBlock(uint8_t block[kKeyBlockSize]);
  static void KeyFromKeyBlock(const uint8_t block[kKeyBlockSize], uint8_t key[ZnxTwofish::kKeySize]);

  // When the direction is not 0 and the inner stream is open, the position starts at the
  // inner stream's position and the blocks present are counted.
  ZnxEncryptedStream(const uint8_t key[ZnxTwofish::kKeySize], int64_t baseOffset,
                     ZnxByteStream* inner, int32_t direction, bool ownsInner);
  ~ZnxEncryptedStream() override;

  // Mode 1 reads; every other mode opens read-write ("w+").
  bool Open(const char* path, int32_t mode, bool binary, int32_t cacheKiB) override;
  // Stores the current block when writing; false when that or the close fails.
  bool Close() override;
  void Seek(int64_t offset, int32_t origin) override;
  int64_t Tell() override;
  // Stops at the end of the last block present, and before a block that cannot be read whole.
  uint64_t Read(void* buffer, uint64_t size) override;
  // Seeks and reads through the cipher, whatever file lies beneath.
  uint64_t ReadAt(int64_t position, void* buffer, uint64_t size) override;
  // Reads byte by byte, at most size - 1 bytes, stopping after a line feed.
  char* ReadString(char* buffer, int32_t size, bool stopAtSpace) override;
  // Bytes accepted; fewer than asked only when a finished block could not be stored.
  uint64_t Write(const void* buffer, uint64_t size) override;
  bool Printf(const char* format, ...) override __attribute__((format(printf, 2, 3)));
  bool Truncate(int64_t size) override;
  bool Eof() override;
  int64_t GetSize() override;
  void GetMemoryBuffer(void** block) override;

  int64_t GetHighestBlock() const { return mHighestBlock; }

 private:
  enum : int32_t { kLastNone = 0, kLastRead = 1, kLastWrite = 3 };

  void CountBlocks();
  // False when the block exists but could not be read whole; the plain text is then zeros.
  bool LoadBlock(int64_t block);
  bool StoreBlock(int64_t block);
  bool BlockOf(int64_t position, int64_t* block, int32_t* offset) const;

  int32_t mLastDirection = kLastNone;
  int64_t mPosition;
  int64_t mCurrentBlock = -1;
  int64_t mLastBlock = -1;
  int64_t mHighestBlock = -1;
  uint8_t mPlain[ZnxTwofish::kBlockSize] = {};
  uint8_t mCipher[ZnxTwofish::kBlockSize] = {};
  ZnxTwofish mTwofish;
};
