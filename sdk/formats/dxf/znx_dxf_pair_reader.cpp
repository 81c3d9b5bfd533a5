#include "sdk/formats/dxf/znx_dxf_pair_reader.h"

#include <cstring>
#include <limits>

#include "sdk/foundation/znx_file.h"

namespace {

constexpr size_t kSmallestBlock = 8 * 1024;
constexpr size_t kLargestBlock = 1024 * 1024;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// "%d": blanks, an optional sign and digits, saturated to the 32-bit range. False without a
// digit.
bool ParseGroupCode(const char* text, int32_t length, int32_t& code) {
  int32_t i = 0;
  while (i < length && (IsBlank(text[i]) || text[i] == '\v' || text[i] == '\f')) ++i;
  bool negative = false;
  if (i < length && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const int32_t digits = i;
  int64_t magnitude = 0;
  while (i < length && text[i] >= '0' && text[i] <= '9') {
    // Past the 32-bit range the value only saturates.
    if (magnitude <= int64_t(std::numeric_limits<int32_t>::max()) + 1) {
      magnitude = magnitude * 10 + (text[i] - '0');
    }
    ++i;
  }
  if (i == digits) return false;
  const int64_t value = negative ? -magnitude : magnitude;
  if (value < std::numeric_limits<int32_t>::min()) {
    code = std::numeric_limits<int32_t>::min();
  } else if (value > std::numeric_limits<int32_t>::max()) {
    code = std::numeric_limits<int32_t>::max();
  } else {
    code = int32_t(value);
  }
  return true;
}

}  // namespace

bool ZnxDxfPair::Is(int32_t code, const char* text) const {
  return groupCode == code && std::strcmp(value, text) == 0;
}

void ZnxDxfPairReader::Attach(ZnxFile* file) {
  mFile = file;
  mPair = ZnxDxfPair();
  mLastPairStart = 0;
  mConsumed = 0;
  mBufferStart = 0;
  mCursor = 0;
  mEnd = 0;
  mBlock = kSmallestBlock;
  mFileEnded = false;
}

void ZnxDxfPairReader::Seek(int64_t position) {
  if (position >= mBufferStart && position <= mBufferStart + int64_t(mEnd)) {
    mCursor = size_t(position - mBufferStart);
    return;
  }
  mBufferStart = position < 0 ? 0 : position;
  mCursor = 0;
  mEnd = 0;
  mBlock = kSmallestBlock;
  mFileEnded = false;
}

void ZnxDxfPairReader::Fill(size_t wanted) {
  if (mEnd - mCursor >= wanted || mFileEnded || !mFile) return;
  // Keep the unread bytes, then read on behind them.
  if (mCursor > 0) {
    std::memmove(mBuffer.data(), mBuffer.data() + mCursor, mEnd - mCursor);
    mBufferStart += int64_t(mCursor);
    mEnd -= mCursor;
    mCursor = 0;
  }
  while (mEnd < wanted && !mFileEnded) {
    if (mBuffer.size() < mEnd + mBlock) mBuffer.resize(mEnd + mBlock);
    const uint64_t got = mFile->ReadAt(mBufferStart + int64_t(mEnd), mBuffer.data() + mEnd, mBlock);
    if (got == 0) mFileEnded = true;
    mEnd += size_t(got);
    if (mBlock < kLargestBlock) mBlock *= 2;
  }
}

bool ZnxDxfPairReader::NextLine(const char*& text, int32_t& length, bool& ended) {
  // A whole capped line and the LF that may follow its CR.
  Fill(size_t(kLineLength) + 2);
  const size_t available = mEnd - mCursor;
  if (available == 0) return false;
  const char* start = mBuffer.data() + mCursor;
  const size_t limit = available < size_t(kLineLength) ? available : size_t(kLineLength);
  size_t n = 0;
  // Eight bytes at a time: a byte of the word equal to LF or CR shows as a high bit.
  constexpr uint64_t kOnes = 0x0101010101010101ULL, kHighs = 0x8080808080808080ULL;
  while (n + 8 <= limit) {
    uint64_t word;
    std::memcpy(&word, start + n, 8);
    const uint64_t lf = word ^ (kOnes * '\n'), cr = word ^ (kOnes * '\r');
    if (((lf - kOnes) & ~lf & kHighs) | ((cr - kOnes) & ~cr & kHighs)) break;
    n += 8;
  }
  while (n < limit && start[n] != '\n' && start[n] != '\r') ++n;
  text = start;
  length = int32_t(n);
  size_t used = n;
  if (n < available && (start[n] == '\n' || start[n] == '\r')) {
    used += (start[n] == '\r' && n + 1 < available && start[n + 1] == '\n') ? 2 : 1;
    ended = true;
  } else {
    // Cut at the cap, the rest follows as the next line; or the file ended inside the line.
    ended = n == size_t(kLineLength) && available > n;
  }
  mCursor += used;
  mConsumed += int64_t(used);
  return true;
}

bool ZnxDxfPairReader::Next() {
  mLastPairStart = Tell();
  const char* text = nullptr;
  int32_t length = 0;
  bool ended = false;
  if (!NextLine(text, length, ended) || !ended) return false;
  int32_t code = 0;
  if (ParseGroupCode(text, length, code)) mPair.groupCode = code;

  if (!NextLine(text, length, ended) || !ended) return false;
  int32_t i = 0;
  while (i < length && IsBlank(text[i])) ++i;
  int32_t end = i;
  while (end < length && !IsBlank(text[end])) ++end;
  if (end > i) {
    std::memcpy(mPair.value, text + i, size_t(end - i));
    mPair.value[end - i] = '\0';
    mPair.length = end - i;
  }
  return true;
}
