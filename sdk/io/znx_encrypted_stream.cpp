/*
 * Enciphers a byte region block by block with Twofish over an inner stream, keeping one plaintext
 * block in memory as a write-back cache. Read and Write map the logical position to a block and
 * offset, swap the cached block in with LoadBlock and out with StoreBlock when the block changes,
 * and copy bytes into or out of it. mLastBlock and mLastDirection let sequential transfers skip
 * the inner seek, and every Seek clears them. mHighestBlock marks where reads end and past which
 * new blocks start as zeros; Close stores the pending block.
 */
#include "sdk/io/znx_encrypted_stream.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>

#include "sdk/io/znx_printf_buffer.h"

namespace {
constexpr int64_t kBlock = ZnxTwofish::kBlockSize;
}

bool ZnxEncryptedStream::MakeKeyBlock(uint8_t block[kKeyBlockSize]) {
  size_t got = 0;
  while (got < static_cast<size_t>(kKeyBlockSize)) {
    // getrandom may return fewer bytes than asked, so the loop continues from where it stopped; an
    // interrupted call is retried.
    ssize_t n = getrandom(block + got, kKeyBlockSize - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    got += static_cast<size_t>(n);
  }
  return true;
}

void ZnxEncryptedStream::KeyFromKeyBlock(const uint8_t block[kKeyBlockSize],
                                         uint8_t key[ZnxTwofish::kKeySize]) {
  // Only the key bytes at kKeyOffset are taken; the rest of the block is not read here.
  std::memcpy(key, block + kKeyOffset, ZnxTwofish::kKeySize);
}

ZnxEncryptedStream::ZnxEncryptedStream(const uint8_t key[ZnxTwofish::kKeySize],
                                       int64_t baseOffset, ZnxByteStream* inner,
                                       int32_t direction, bool ownsInner)
    : ZnxByteStream(baseOffset, inner, direction, ownsInner),
      mPosition(baseOffset),
      mTwofish(key) {
  // A stream layered behind a header starts where the inner stream stands, not at the base offset
  // it was initialised to.
  if (direction != kNone && inner && inner->IsOpen()) {
    mPosition = inner->Tell();
    CountBlocks();
  }
}

ZnxEncryptedStream::~ZnxEncryptedStream() {
  // The volatile pointer keeps the compiler from dropping the zeroing of the last plain block as a
  // dead store.
  volatile uint8_t* p = mPlain;
  for (int i = 0; i < ZnxTwofish::kBlockSize; ++i) p[i] = 0;
}

// Derives the index of the last block that touches the inner end and puts the inner position back;
// base 12 and end 44 give (44-1-12)/16 = 1. A cut final block still counts, and LoadBlock then
// reports it as failed.
void ZnxEncryptedStream::CountBlocks() {
  int64_t back = ZnxByteStream::Tell();
  ZnxByteStream::Seek(0, 2);
  int64_t raw = ZnxByteStream::Tell();
  ZnxByteStream::Seek(back, 0);
  // An empty region holds no block at all.
  mHighestBlock = raw <= mBaseOffset ? -1 : (raw - 1 - mBaseOffset) / kBlock;
}

bool ZnxEncryptedStream::Open(const char* path, int32_t mode, bool binary, int32_t cacheKiB) {
  mPosition = mBaseOffset;
  mCurrentBlock = mLastBlock = -1;
  mLastDirection = kLastNone;
  // Mode 1 passes through; any other mode becomes 4, the read-write mode the header describes.
  if (!ZnxByteStream::Open(path, mode == 1 ? 1 : 4, binary, cacheKiB)) {
    mHighestBlock = -1;
    return false;
  }
  CountBlocks();
  // Puts the inner stream at the base, matching mPosition as reset above.
  ZnxByteStream::Seek(mBaseOffset, 0);
  return true;
}

bool ZnxEncryptedStream::Close() {
  bool ok = true;
  // Only a read-write stream writes back its cached block; a reading stream just drops it.
  if (mDirection == kReadWrite && mCurrentBlock >= 0) ok = StoreBlock(mCurrentBlock);
  mCurrentBlock = -1;
  return ZnxByteStream::Close() && ok;
}

void ZnxEncryptedStream::Seek(int64_t offset, int32_t origin) {
  if (origin == 1) {
    // Relative seeks add to the logical position, not to the inner one.
    offset += mPosition;
  } else if (origin == 2) {
    ZnxByteStream::Seek(0, 2);
    offset += ZnxByteStream::Tell();
  }
  if (!IsOpen()) return;
  ClearError();
  ZnxByteStream::Seek(offset, 0);
  // Forget the last transfer entirely: block 0 must not pass for the successor of "none".
  mLastBlock = -1;
  mLastDirection = kLastNone;
  // When the inner seek reports an error, mPosition keeps its old value.
  if (GetError() == 0) mPosition = offset;
}

int64_t ZnxEncryptedStream::Tell() {
  if (!IsOpen()) return 0;
  // An inner Tell of -1 is returned as is instead of the logical position.
  if (ZnxByteStream::Tell() == -1) return -1;
  return mPosition;
}

// Base 12 and position 45 give block (45-12)/16 = 2 at offset 1.
bool ZnxEncryptedStream::BlockOf(int64_t position, int64_t* block, int32_t* offset) const {
  // Nothing before the base offset belongs to the enciphered region.
  if (position < mBaseOffset) return false;
  *block = (position - mBaseOffset) / kBlock;
  *offset = static_cast<int32_t>((position - mBaseOffset) % kBlock);
  return true;
}

bool ZnxEncryptedStream::LoadBlock(int64_t block) {
  // Blocks past the end start as zeros, which also become the fill of the last block's tail.
  if (block > mHighestBlock) {
    std::memset(mPlain, 0, sizeof mPlain);
    return true;
  }
  // After reading the previous block the inner stream already stands at this one, so the seek is
  // skipped.
  if (!(block == mLastBlock + 1 && mLastDirection == kLastRead))
    ZnxByteStream::Seek(mBaseOffset + kBlock * block, 0);
  uint64_t got = ZnxByteStream::Read(mCipher, kBlock);
  if (got != static_cast<uint64_t>(kBlock)) {
    // A part block deciphers to garbage: hand back nothing of it, and seek afresh next time.
    std::memset(mPlain, 0, sizeof mPlain);
    mLastBlock = -1;
    mLastDirection = kLastNone;
    return false;
  }
  mLastBlock = block;
  mLastDirection = kLastRead;
  mTwofish.DecryptBlock(mCipher, mPlain);
  return true;
}

bool ZnxEncryptedStream::StoreBlock(int64_t block) {
  // All 16 bytes are enciphered, including the zeros past the data; this is how the last block
  // gets its fill.
  mTwofish.EncryptBlock(mPlain, mCipher);
  if (!(block == mLastBlock + 1 && mLastDirection == kLastWrite))
    ZnxByteStream::Seek(mBaseOffset + kBlock * block, 0);
  uint64_t put = ZnxByteStream::Write(mCipher, kBlock);
  if (put != static_cast<uint64_t>(kBlock)) {
    mLastBlock = -1;
    mLastDirection = kLastNone;
    return false;
  }
  mLastBlock = block;
  mLastDirection = kLastWrite;
  // Raising the highest block lets reads reach blocks first written in this session.
  if (mHighestBlock < block) mHighestBlock = block;
  return true;
}

uint64_t ZnxEncryptedStream::ReadAt(int64_t position, void* buffer, uint64_t size) {
  // Goes through this class's Seek, so the position is logical and the sequential hints are
  // cleared.
  Seek(position, 0);
  return Read(buffer, size);
}

uint64_t ZnxEncryptedStream::Read(void* buffer, uint64_t size) {
  if (!buffer || size == 0) return 0;
  uint8_t* out = static_cast<uint8_t*>(buffer);
  uint64_t done = 0;
  while (done < size) {
    int64_t block;
    int32_t offset;
    if (!BlockOf(mPosition, &block, &offset)) break;
    // The rest of the block from the offset, e.g. 11 bytes at offset 5, capped by what is still
    // wanted.
    uint64_t chunk = static_cast<uint64_t>(kBlock - offset);
    if (size - done < chunk) chunk = size - done;
    // The current block may hold written bytes that are not stored yet.
    if (block > mHighestBlock && block != mCurrentBlock) break;
    if (block != mCurrentBlock) {
      // Bytes written into the current block must not be lost when reading moves on.
      if (mDirection == kReadWrite && mCurrentBlock >= 0 && !StoreBlock(mCurrentBlock)) break;
      // After a failed load no block is current, so the zeroed plain text can never pass for data
      // later.
      if (!LoadBlock(block)) {
        mCurrentBlock = -1;
        break;
      }
      mCurrentBlock = block;
    }
    std::memcpy(out + done, mPlain + offset, chunk);
    mPosition += static_cast<int64_t>(chunk);
    done += chunk;
  }
  return done;
}

// Returns null when the data runs out, but leaves what was read in the buffer, terminated.
char* ZnxEncryptedStream::ReadString(char* buffer, int32_t size, bool /*stopAtSpace*/) {
  if (!buffer || size <= 0) return nullptr;
  if (size == 1) {
    buffer[0] = '\0';
    return buffer;
  }
  int32_t n = 0;
  while (n < size - 1) {
    char c;
    if (Read(&c, 1) != 1) {
      buffer[n] = '\0';
      return nullptr;
    }
    buffer[n++] = c;
    // The line feed itself is kept in the buffer.
    if (c == '\n') break;
  }
  buffer[n] = '\0';
  return buffer;
}

uint64_t ZnxEncryptedStream::Write(const void* buffer, uint64_t size) {
  if (!buffer || size == 0) return 0;
  const uint8_t* in = static_cast<const uint8_t*>(buffer);
  uint64_t done = 0;
  while (done < size) {
    int64_t block;
    int32_t offset;
    if (!BlockOf(mPosition, &block, &offset)) break;
    uint64_t chunk = static_cast<uint64_t>(kBlock - offset);
    if (size - done < chunk) chunk = size - done;
    if (block != mCurrentBlock) {
      // A block that cannot be stored stays current, so a later store tries it again.
      if (mCurrentBlock >= 0 && !StoreBlock(mCurrentBlock)) break;
      // A whole block is simply overwritten; a part block keeps what it held.
      if (offset != 0 || chunk < static_cast<uint64_t>(kBlock)) LoadBlock(block);
      mCurrentBlock = block;
    }
    // Only the memory copy changes; the block reaches the file when another block becomes current
    // or on Close.
    std::memcpy(mPlain + offset, in + done, chunk);
    mPosition += static_cast<int64_t>(chunk);
    done += chunk;
  }
  return done;
}

bool ZnxEncryptedStream::Printf(const char* format, ...) {
  // Formats into a buffer first so the text passes through Write and is enciphered like any other
  // bytes.
  ZnxPrintfBuffer text;
  va_list args;
  va_start(args, format);
  bool formatted = text.Format(format, args);
  va_end(args);
  return formatted && Write(text.Text(), text.Length()) == text.Length();
}

bool ZnxEncryptedStream::Truncate(int64_t) { return false; }

bool ZnxEncryptedStream::Eof() { return false; }

int64_t ZnxEncryptedStream::GetSize() { return 0; }

void ZnxEncryptedStream::GetMemoryBuffer(void**) {}
