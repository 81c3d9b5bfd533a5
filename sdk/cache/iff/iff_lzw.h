#pragma once
// The public compress format (".Z": 1F 9D, a flags byte, then LZW codes of 9 to 16 bits packed
// from the low bit), decoded as it is read, so that compressed input needs no outside program.
// The decoder keeps the format's quirks: in block mode code 256 clears the table, and a change
// of code width or a clear skips the rest of the current group of eight codes.

#include <cstddef>
#include <cstdint>
#include <cstdio>

class IffLzwDecoder {
 public:
  // Reads the compressed bytes from file, starting at its current position with the 1F 9D.
  static IffLzwDecoder* Create(std::FILE* file);
  // The same when the first bytes were already taken from the file: they are read first.
  static IffLzwDecoder* Create(std::FILE* file, const uint8_t* taken, size_t count);
  static void Destroy(IffLzwDecoder* decoder);

  // Up to n decoded bytes; 0 at the end of the data or after damage (then HasFailed).
  size_t Read(void* buffer, size_t n);
  bool HasFailed() const { return mFailed; }

 private:
  explicit IffLzwDecoder(std::FILE* file);
  ~IffLzwDecoder();
  IffLzwDecoder(const IffLzwDecoder&) = delete;
  IffLzwDecoder& operator=(const IffLzwDecoder&) = delete;

  bool ReadHeader();
  // From the bytes taken first, then from the file.
  size_t Fetch(uint8_t* into, size_t n);
  // The next code, or -1 when fewer bits than a code are left.
  int32_t NextCode();
  void AlignToGroup();
  // Decodes one code into the pending output; false at the end or on damage.
  bool DecodeOne();

  std::FILE* mFile;
  uint8_t* mInput;
  uint8_t mTaken[16];
  size_t mTakenCount = 0;
  size_t mTakenUsed = 0;
  size_t mInputFilled = 0;
  uint64_t mInputBase = 0;  // bit offset of mInput[0]
  bool mInputEnded = false;
  uint64_t mBit = 0;        // bit offset of the next code
  uint64_t mRunStart = 0;   // where codes of the current width began
  int32_t mBits = 9;
  int32_t mMaxBits = 16;
  bool mBlockMode = true;
  int32_t mMaxCode = 511;
  int32_t mMaxMaxCode = 65536;
  int32_t mFreeEntry = 257;
  int32_t mOldCode = -1;
  int32_t mFinalChar = 0;
  uint16_t* mPrefix;
  uint8_t* mSuffix;
  uint8_t* mStack;          // pending output, decoded back to front
  size_t mPendingStart = 0;
  size_t mPendingEnd = 0;
  bool mStarted = false;
  bool mFailed = false;
};
