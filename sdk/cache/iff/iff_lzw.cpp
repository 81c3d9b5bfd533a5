/*
 * Decodes the compress format as it is read. Create wraps a FILE, with up to 16 bytes already
 * taken from it, and each Read checks the header once, then drains the decoded bytes pending on
 * mStack, calling DecodeOne for another code whenever they run out. DecodeOne takes codes from
 * NextCode, which keeps a window of input in mInput addressed by absolute bit offsets, and it
 * widens codes or clears the table as the stream asks, with AlignToGroup skipping padding. Each
 * string is rebuilt back to front at the end of mStack from the mPrefix and mSuffix tables. Once
 * mFailed is set, Read decodes nothing more.
 */
#include "sdk/cache/iff/iff_lzw.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "sdk/foundation/znx_alloc.h"

namespace {

// Size of the input window that NextCode refills.
constexpr size_t kInputBytes = 1 << 16;
// One prefix and suffix entry for each code of up to 16 bits.
constexpr int32_t kTableSize = 1 << 16;
constexpr size_t kStackSize = kTableSize + 2;
// In block mode this code empties the table, so the first free entry of a block-mode stream is
// 257.
constexpr int32_t kClear = 256;

}  // namespace

// The object lives in ZnxMalloc memory and is built with placement new, so it must be ended
// through Destroy, which runs the destructor and then ZnxFree.
IffLzwDecoder* IffLzwDecoder::Create(std::FILE* file) {
  if (!file) return nullptr;
  void* block = ZnxMalloc(sizeof(IffLzwDecoder));
  return new (block) IffLzwDecoder(file);
}

IffLzwDecoder* IffLzwDecoder::Create(std::FILE* file, const uint8_t* taken, size_t count) {
  IffLzwDecoder* decoder = Create(file);
  if (!decoder) return nullptr;
  // More taken bytes than mTaken's 16 cannot be kept, so the new decoder is destroyed and null
  // returned.
  if (count > sizeof decoder->mTaken) {
    Destroy(decoder);
    return nullptr;
  }
  if (count) std::memcpy(decoder->mTaken, taken, count);
  decoder->mTakenCount = count;
  return decoder;
}

void IffLzwDecoder::Destroy(IffLzwDecoder* decoder) {
  if (!decoder) return;
  decoder->~IffLzwDecoder();
  ZnxFree(decoder);
}

IffLzwDecoder::IffLzwDecoder(std::FILE* file)
    : mFile(file),
      mInput(static_cast<uint8_t*>(ZnxMalloc(kInputBytes))),
      mPrefix(static_cast<uint16_t*>(ZnxCalloc(kTableSize, sizeof(uint16_t)))),
      mSuffix(static_cast<uint8_t*>(ZnxCalloc(kTableSize, 1))),
      mStack(static_cast<uint8_t*>(ZnxMalloc(kStackSize))) {
  // Codes 0 to 255 stand for their own byte; every prefix chain ends at one of these entries.
  for (int32_t i = 0; i < 256; ++i) mSuffix[i] = static_cast<uint8_t>(i);
}

IffLzwDecoder::~IffLzwDecoder() {
  ZnxFree(mInput);
  ZnxFree(mPrefix);
  ZnxFree(mSuffix);
  ZnxFree(mStack);
}

size_t IffLzwDecoder::Fetch(uint8_t* into, size_t n) {
  size_t got = 0;
  while (got < n && mTakenUsed < mTakenCount) into[got++] = mTaken[mTakenUsed++];
  while (got < n) {
    const size_t k = std::fread(into + got, 1, n - got, mFile);
    if (k == 0) break;
    got += k;
  }
  return got;
}

// The third byte holds the maximum width in its low five bits and block mode in its top bit: 0x90
// gives 16 bits in block mode, so mMaxMaxCode is 65536 and the first free entry 257.
bool IffLzwDecoder::ReadHeader() {
  uint8_t header[3];
  if (Fetch(header, 3) != 3 || header[0] != 0x1F || header[1] != 0x9D) return false;
  mMaxBits = header[2] & 0x1F;
  mBlockMode = (header[2] & 0x80) != 0;
  if (mMaxBits < 9 || mMaxBits > 16) return false;
  mMaxMaxCode = 1 << mMaxBits;
  mFreeEntry = mBlockMode ? kClear + 1 : 256;
  return true;
}

// A code of up to 16 bits starting up to 7 bits into a byte spans at most 23 bits, so three bytes
// always hold it: a 9-bit code at bit 18 comes from bytes 2 and 3 shifted right by 2.
int32_t IffLzwDecoder::NextCode() {
  const uint64_t needEnd = mBit + uint64_t(mBits);
  // Keep the bytes from the one holding the next code; fetch until the code is whole.
  while (mInputBase + uint64_t(mInputFilled) * 8 < needEnd) {
    if (mInputEnded) return -1;
    const size_t keepFrom = static_cast<size_t>((mBit - mInputBase) / 8);
    std::memmove(mInput, mInput + keepFrom, mInputFilled - keepFrom);
    mInputFilled -= keepFrom;
    mInputBase += uint64_t(keepFrom) * 8;
    const size_t got = Fetch(mInput + mInputFilled, kInputBytes - mInputFilled);
    // Once Fetch gives nothing, the next shortfall returns -1, so a trailing partial code is
    // dropped.
    if (got == 0) mInputEnded = true;
    mInputFilled += got;
  }
  const size_t at = static_cast<size_t>((mBit - mInputBase) / 8);
  const uint32_t shift = static_cast<uint32_t>(mBit % 8);
  uint32_t bits = 0;
  for (size_t i = 0; i < 3 && at + i < mInputFilled; ++i) bits |= uint32_t(mInput[at + i]) << (8 * i);
  mBit = needEnd;
  return static_cast<int32_t>((bits >> shift) & ((1u << mBits) - 1));
}

// The rest of the current group of eight codes (mBits bytes) is skipped.
void IffLzwDecoder::AlignToGroup() {
  // A group is eight codes of mBits bits, that is mBits bytes; with 9-bit codes and 90 bits read
  // since mRunStart, into is 18 and 54 bits are skipped to reach the next group.
  const uint64_t group = uint64_t(mBits) * 8;
  const uint64_t into = (mBit - mRunStart) % group;
  if (into) mBit += group - into;
  mRunStart = mBit;
}

bool IffLzwDecoder::DecodeOne() {
  for (;;) {
    // Width grows by one once the next free entry passes the largest code of the current width: at
    // 9 bits mMaxCode is 511, and entry 512 makes it 10 bits with 1023; at mMaxBits the limit
    // becomes mMaxMaxCode, so the width stops there.
    if (mFreeEntry > mMaxCode) {
      AlignToGroup();
      ++mBits;
      mMaxCode = mBits == mMaxBits ? mMaxMaxCode : (1 << mBits) - 1;
    }
    int32_t code = NextCode();
    if (code < 0) return false;
    // The first code of the stream must be a literal byte; it is output alone and becomes the
    // previous code.
    if (mOldCode == -1) {
      if (code >= 256) return mFailed = true, false;
      mOldCode = mFinalChar = code;
      mStack[kStackSize - 1] = static_cast<uint8_t>(code);
      mPendingStart = kStackSize - 1;
      mPendingEnd = kStackSize;
      return true;
    }
    if (code == kClear && mBlockMode) {
      mFreeEntry = kClear;
      AlignToGroup();
      mBits = 9;
      mMaxCode = (1 << mBits) - 1;
      continue;
    }
    const int32_t incoming = code;
    size_t top = kStackSize;
    // A code equal to the next free entry is not in the table yet; its string is the previous
    // string followed by that string's first byte, which mFinalChar holds. Any larger code is
    // damage.
    if (code >= mFreeEntry) {
      if (code > mFreeEntry) return mFailed = true, false;
      mStack[--top] = static_cast<uint8_t>(mFinalChar);
      code = mOldCode;
    }
    // Walks the prefix chain down to a literal, pushing suffixes backward; the check stops before
    // the stack is overrun.
    while (code >= 256) {
      if (top == 1) return mFailed = true, false;
      mStack[--top] = mSuffix[code];
      code = mPrefix[code];
    }
    mFinalChar = mSuffix[code];
    mStack[--top] = static_cast<uint8_t>(mFinalChar);
    // The new entry is the previous code's string plus this string's first byte, added only while
    // the table has room.
    if (mFreeEntry < mMaxMaxCode) {
      mPrefix[mFreeEntry] = static_cast<uint16_t>(mOldCode);
      mSuffix[mFreeEntry] = static_cast<uint8_t>(mFinalChar);
      ++mFreeEntry;
    }
    mOldCode = incoming;
    mPendingStart = top;
    mPendingEnd = kStackSize;
    return true;
  }
}

// Bytes pending on mStack are copied in pieces, so a string longer than n carries over into the
// next Read.
size_t IffLzwDecoder::Read(void* buffer, size_t n) {
  uint8_t* out = static_cast<uint8_t*>(buffer);
  size_t done = 0;
  if (!mStarted) {
    mStarted = true;
    if (!ReadHeader()) {
      mFailed = true;
      errno = EILSEQ;
      return 0;
    }
  }
  while (done < n) {
    if (mPendingStart == mPendingEnd) {
      if (mFailed || !DecodeOne()) break;
    }
    const size_t take = std::min(n - done, mPendingEnd - mPendingStart);
    std::memcpy(out + done, mStack + mPendingStart, take);
    mPendingStart += take;
    done += take;
  }
  // EILSEQ is set only when this call produced nothing; bytes decoded before the damage are
  // returned first.
  if (mFailed && done == 0) errno = EILSEQ;
  return done;
}
