// Byte I/O of both builds: reading, writing, pushing back, seeking, in-place reads, reserved
// writes, the write-behind buffer, insertion into memory streams and lines.
//
// Memory streams read and write only inside the length they were opened with.

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "sdk/cache/iff/iff_lzw.h"
#include "sdk/cache/iff/iff_stream.h"
#include "sdk/cache/iff/iff_stream_internal.h"

namespace ii = iff_internal;

namespace {

using ii::Offset;
using ii::Size;

// Returns a reference to the current level's position, so every read, write and seek below moves
// this one counter in place.
template <class W>
Offset<W>& Pos(IffStreamT<W>* s) {
  return s->current->position;
}

// highWater is the furthest position reached so far; a seek with whence 2 counts back from it, and
// IffInsertBytes treats it as the end of the data.
template <class W>
void RaiseHighWater(IffStreamT<W>* s) {
  if (Pos(s) > s->highWater) s->highWater = Pos(s);
}

// Bytes a memory stream holds from its position on, within its length.
template <class W>
Offset<W> MemoryRoom(const IffStreamT<W>* s) {
  const Offset<W> at = s->current->position;
  // A negative position, or one at or past the capacity, leaves no room, so copies clamped by this
  // value move nothing.
  if (at < 0 || static_cast<uint64_t>(at) >= s->memoryCapacity) return 0;
  return static_cast<Offset<W>>(s->memoryCapacity - static_cast<uint64_t>(at));
}

void SleepOneMillisecond() {
  // When a signal interrupts it, nanosleep writes the time still left into pause, so the loop
  // sleeps only for the remainder.
  timespec pause{0, 1000000};
  while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
  }
}

// Writes everything with fwrite, retrying interrupted calls; the bytes written.
size_t WriteFile(std::FILE* file, const void* bytes, size_t n) {
  const uint8_t* p = static_cast<const uint8_t*>(bytes);
  size_t done = 0;
  while (done < n) {
    // errno is cleared before each call so that a short write which sets no errno is reported as
    // EIO rather than as an older error.
    errno = 0;
    const size_t wrote = std::fwrite(p + done, 1, n - done, file);
    done += wrote;
    if (done < n) {
      if (errno == EINTR) {
        // The error indicator is cleared so the retry is not reported as failed again.
        clearerr(file);
        continue;
      }
      IffSetErrno(errno ? errno : EIO);
      break;
    }
  }
  return done;
}

template <class W>
bool PositionFile(IffStreamT<W>* s, Offset<W> at) {
  // On failure errno is passed to IffSetErrno and the stream's position is left unchanged.
  if (fseeko(s->file, static_cast<off_t>(at), SEEK_SET) != 0) {
    IffSetErrno(errno);
    return false;
  }
  return true;
}

}  // namespace

namespace iff_internal {

// A stream belongs to one thread, so its file is read without the C library's lock.
template <class W>
size_t RawRead(IffStreamT<W>* s, void* buffer, size_t n) {
  // A decoder, once present, replaces the file as the source of bytes.
  if (s->decoder) return s->decoder->Read(buffer, n);
  return fread_unlocked(buffer, 1, n, s->file);
}

template <class W>
bool RawFailed(IffStreamT<W>* s) {
  // This tells a failure apart from plain end of input: zero bytes with no failure is retried by
  // IffReadBytes rather than treated as an error.
  return s->decoder ? s->decoder->HasFailed() : std::ferror(s->file) != 0;
}

}  // namespace iff_internal

template <class W>
Offset<W> IffReadBytes(IffStreamT<W>* s, void* buffer, Offset<W> n) {
  if (!s || !buffer || n <= 0) return 0;
  // Pending write-behind bytes go out first, so a read sees what was just written.
  IffFlushWriteBuffer(s);
  uint8_t* out = static_cast<uint8_t*>(buffer);
  if (ii::IsMemoryResident(s)) {
    // The size is compared unsigned, so an unknown size does not limit; the length does.
    Offset<W> count = n;
    // Example: at 90, size 100, n 30 gives count 10; a capacity of 95 then cuts it to 5.
    const uint64_t at = static_cast<uint64_t>(Pos(s));
    const uint64_t size = static_cast<uint64_t>(s->size);
    if (at >= size) count = 0;
    else if (size - at < static_cast<uint64_t>(count)) count = static_cast<Offset<W>>(size - at);
    count = std::min(count, MemoryRoom(s));
    if (count > 0) std::memcpy(out, s->memory + Pos(s), static_cast<size_t>(count));
    Pos(s) += count;
    RaiseHighWater(s);
    return count;
  }
  if (!s->file) return 0;
  size_t got = 0;
  const size_t wanted = static_cast<size_t>(n);
  // Only streams that cannot seek keep pushed-back bytes; seekable ones unread by seeking back, so
  // for them the file alone is read.
  if (!ii::IsSeekable(s) && s->pushedCount) {
    const size_t take = std::min(wanted, s->pushedCount);
    std::memcpy(out, s->pushed, take);
    // The rest of the pushed bytes move to the front, so the next read takes them in order.
    std::memmove(s->pushed, s->pushed + take, s->pushedCount - take);
    s->pushedCount -= take;
    got = take;
    if (got == wanted) {
      Pos(s) += n;
      RaiseHighWater(s);
      return n;
    }
  }
  // After a write, the file is placed at the stream's position before reading, as C streams need a
  // seek between output and input.
  if (ii::IsSeekable(s) && (ii::Flags(s) & kIffWrittenSinceFlush) && !PositionFile(s, Pos(s))) return 0;
  ii::Flags(s) = (ii::Flags(s) & ~kIffWrittenSinceFlush) | kIffReadSinceFlush;
  // The saved state is restored once the loop ends, so retries and end of input leave the caller's
  // errors untouched; only a real failure keeps its code.
  IffSaveErrno();
  // A read that returns nothing and reports no failure is tried again, after a one-millisecond
  // pause each time, until this budget is spent; any progress resets the budget.
  int32_t retries = IffGetReadRetryCount();
  bool failed = false;
  while (got < wanted) {
    const size_t k = ii::RawRead(s, out + got, wanted - got);
    if (k > 0) {
      got += k;
      retries = IffGetReadRetryCount();
      continue;
    }
    if (ii::RawFailed(s)) {
      // Interruptions are retried only on the file itself; a decoder failure ends the read.
      if (errno == EINTR && !s->decoder) {
        clearerr(s->file);
        continue;
      }
      IffSetErrno(errno ? errno : EIO);
      failed = true;
      break;
    }
    if (retries <= 0) break;
    SleepOneMillisecond();
    --retries;
    // Clearing the end-of-file indicator makes the next fread try again instead of returning at
    // once.
    clearerr(s->file);
  }
  const int32_t error = IffError;
  IffRestoreErrno();
  if (failed) IffError = error;
  // The position moves by what was really read, pushed-back bytes included, so a short read leaves
  // it just after the last byte delivered.
  Pos(s) += static_cast<Offset<W>>(got);
  RaiseHighWater(s);
  return static_cast<Offset<W>>(got);
}

template <class W>
Offset<W> IffReadChunkBytes(IffStreamT<W>* s, void* buffer, Offset<W> n) {
  if (!s || n <= 0) return 0;
  // Cleared so the check after the read sees only errors from this call.
  IffError = 0;
  IffGroupContextT<W>* c = s->current;
  const Size<W> left = c->size - c->used;
  // Example: size 10, used 6, n 8 reads only 4 bytes and sets code 13.
  if (static_cast<Size<W>>(n) > left) {
    IffError = 13;
    n = static_cast<Offset<W>>(left);
  }
  const Offset<W> got = IffReadBytes(s, buffer, n);
  c->used += static_cast<Size<W>>(got);
  // A short read with no error yet gets code 8 when nothing came, 9 on a seekable stream, 7 on one
  // that cannot seek.
  if (got < n && IffError == 0) IffError = got == 0 ? 8 : (ii::IsSeekable(s) ? 9 : 7);
  return got;
}

template <class W>
Offset<W> IffUnreadBytes(IffStreamT<W>* s, const void* bytes, Offset<W> n) {
  if (!s || n <= 0) return 0;
  if (ii::IsSeekable(s) || ii::IsMemoryResident(s)) {
    // The seek back would lower used by n inside a chunk; used is saved and restored so that
    // IffUnreadChunkBytes alone adjusts it.
    const Size<W> used = s->current->used;
    const int failed = IffSeek(s, -n, 1);
    s->current->used = used;
    return failed ? 0 : n;
  }
  const size_t count = static_cast<size_t>(n);
  // New bytes go in front of any already pushed back, so the most recent unread is read first.
  uint8_t* grown = static_cast<uint8_t*>(IffMemGrow(s->pushed, static_cast<uint32_t>(s->pushedCount + count), &s->common.buffers));
  if (!grown) return 0;
  s->pushed = grown;
  std::memmove(s->pushed + count, s->pushed, s->pushedCount);
  std::memcpy(s->pushed, bytes, count);
  s->pushedCount += count;
  Pos(s) -= n;
  return n;
}

template <class W>
Offset<W> IffUnreadChunkBytes(IffStreamT<W>* s, const void* bytes, Offset<W> n) {
  if (!s) return 0;
  // No more can be unread than this chunk has consumed so far.
  if (n < 0 || static_cast<Size<W>>(n) > s->current->used) {
    IffError = 13;
    return 0;
  }
  const Offset<W> back = IffUnreadBytes(s, bytes, n);
  s->current->used -= static_cast<Size<W>>(back);
  return back;
}

template <class W>
void* IffReadInPlace(IffStreamT<W>* s, Offset<W> n) {
  if (!s) return nullptr;
  // Unsigned compares: an unknown size is very large, so it does not limit the request; the memory
  // capacity check below still does.
  const uint64_t at = static_cast<uint64_t>(Pos(s));
  const uint64_t size = static_cast<uint64_t>(s->size);
  if (n < 0 || at > size || static_cast<uint64_t>(n) > size - at) {
    IffError = 16;
    return nullptr;
  }
  if (ii::IsMemoryResident(s)) {
    if (n > MemoryRoom(s)) {
      IffError = 16;
      return nullptr;
    }
    // Memory streams hand back a pointer into their own memory; no copy is made.
    uint8_t* data = s->memory + Pos(s);
    Pos(s) += n;
    RaiseHighWater(s);
    return data;
  }
  // IffMemGrow takes a 32-bit size, so longer requests are refused.
  if (static_cast<uint64_t>(n) > UINT32_MAX) {
    IffError = 16;
    return nullptr;
  }
  // A request of zero still gets a one-byte buffer, so success always returns a pointer; the work
  // buffer is reused by later calls, including IffReserveOutput.
  void* work = IffMemGrow(s->work, static_cast<uint32_t>(n ? n : 1), &s->common.buffers);
  if (!work) return nullptr;
  s->work = static_cast<uint8_t*>(work);
  return IffReadBytes(s, s->work, n) == n ? s->work : nullptr;
}

template <class W>
Offset<W> IffWriteBytes(IffStreamT<W>* s, const void* bytes, Offset<W> n) {
  if (!s || !bytes || n <= 0) return 0;
  Offset<W> written = 0;
  if (ii::IsMemoryResident(s)) {
    written = std::min(n, MemoryRoom(s));
    // Memory writes stop at the capacity; the part that fits is still written and counted.
    if (written < n) IffError = 13;
    if (written > 0) std::memcpy(s->memory + Pos(s), bytes, static_cast<size_t>(written));
    Pos(s) += written;
  } else {
    if (!s->file) return 0;
    // Switching from reading to writing on a seekable file: buffered bytes and the C library's
    // buffer are flushed, then the file is placed at the stream's position.
    if (ii::IsSeekable(s) && (ii::Flags(s) & kIffReadSinceFlush)) {
      IffFlushWriteBuffer(s);
      if (std::fflush(s->file) != 0) {
        IffSetErrno(errno);
        return 0;
      }
      if (!PositionFile(s, Pos(s))) return 0;
    }
    ii::Flags(s) = (ii::Flags(s) & ~kIffReadSinceFlush) | kIffWrittenSinceFlush;
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    while (written < n) {
      // IffBufferedWrite takes an int32_t count, so larger writes go in pieces of at most
      // INT32_MAX bytes, stopping at the first short piece.
      const int32_t piece = static_cast<int32_t>(std::min<Offset<W>>(n - written, INT32_MAX));
      const Offset<W> done = IffBufferedWrite(s, p + written, piece);
      written += done;
      if (done < piece) break;
    }
  }
  RaiseHighWater(s);
  // A write past the old end extends the stream's size to the new position.
  if (static_cast<Offset<W>>(s->size) < Pos(s)) s->size = static_cast<Size<W>>(Pos(s));
  return written;
}

template <class W>
Offset<W> IffWriteChunkBytes(IffStreamT<W>* s, const void* bytes, Offset<W> n) {
  if (!s || n < 0) return 0;
  IffGroupContextT<W>* c = s->current;
  // Unlike the read variant, a write that does not fit the chunk is refused whole and nothing is
  // written.
  if (static_cast<Size<W>>(n) > c->size - c->used) {
    IffError = 13;
    return 0;
  }
  const Offset<W> written = IffWriteBytes(s, bytes, n);
  c->used += static_cast<Size<W>>(written);
  return written;
}

template <class W>
Offset<W> IffBufferedWrite(IffStreamT<W>* s, const void* bytes, int32_t n) {
  if (!s || n <= 0) return 0;
  const size_t count = static_cast<size_t>(n);
  // Bytes are buffered only when they fit strictly below the capacity; otherwise the buffer is
  // written out and these bytes go straight to the file.
  if (s->writeBuffer && s->writeOffset + count < s->writeCapacity) {
    std::memcpy(s->writeBuffer + s->writeOffset, bytes, count);
    s->writeOffset += count;
    // writeFilled keeps the larger value because IffSeekFile may move writeOffset back inside
    // bytes already buffered.
    s->writeFilled = std::max(s->writeFilled, s->writeOffset);
    Pos(s) += n;
    return n;
  }
  IffFlushWriteBuffer(s);
  const size_t written = WriteFile(s->file, bytes, count);
  Pos(s) += static_cast<Offset<W>>(written);
  // The result is all or nothing: a partial write returns 0, though the position has moved by what
  // was written.
  return written == count ? n : 0;
}

template <class W>
void IffFlushWriteBuffer(IffStreamT<W>* s) {
  if (!s || !s->file || !s->writeBuffer || !s->writeFilled) return;
  WriteFile(s->file, s->writeBuffer, s->writeFilled);
  // A write offset before the filled end means the position was moved back inside the buffer.
  if (s->writeOffset != s->writeFilled) PositionFile(s, Pos(s));
  // After the bytes are written the buffer is empty again, and the file position matches the
  // stream's position.
  s->writeFilled = 0;
  s->writeOffset = 0;
}

template <class W>
int IffFlush(IffStreamT<W>* s) {
  if (!s || !s->file || ii::IsMemoryResident(s)) return 0;
  // Only a stream that read or wrote since the last flush calls fflush; a failure returns 40.
  if (!(ii::Flags(s) & (kIffWrittenSinceFlush | kIffReadSinceFlush))) return 0;
  ii::Flags(s) &= ~(kIffWrittenSinceFlush | kIffReadSinceFlush);
  if (std::fflush(s->file) != 0) {
    IffSetErrno(errno);
    return 40;
  }
  return 0;
}

namespace {

// The target of a seek, or an error code: 28 for an end that is not known, 16 for one that
// does not fit the build's positions.
template <class W>
int SeekTarget(const IffStreamT<W>* s, Offset<W> offset, int whence, Offset<W>& target) {
  // whence 0 counts from the start, 1 from the current position, 2 back from the end: offset 10
  // with a high water of 100 targets 90.
  Offset<W> base = 0;
  if (whence == 1) {
    base = s->current->position;
  } else if (whence == 2) {
    if (s->highWater == ii::kUnknownEnd<W>) return 28;
    base = s->highWater;
    // The smallest value cannot be negated without overflow, so it is refused.
    if (offset == std::numeric_limits<Offset<W>>::min()) return 16;
    offset = -offset;
  }
  if (__builtin_add_overflow(base, offset, &target) || target < 0) return 16;
  return 0;
}

}  // namespace

template <class W>
int IffSeek(IffStreamT<W>* s, Offset<W> offset, int whence) {
  if (!s) return 0;
  Offset<W> target = 0;
  // The error code is stored in IffError and also returned.
  if (const int error = SeekTarget(s, offset, whence, target)) return IffError = error;
  const Offset<W> from = Pos(s);
  if (target == from) return 0;
  const Offset<W> distance = target - from;
  if (ii::IsMemoryResident(s)) {
    Pos(s) = target;
  } else if (!ii::IsSeekable(s)) {
    // A stream that cannot seek moves only forward, reading and dropping bytes in pieces of up to
    // 512; an input that ends early gives code 13.
    if (target < from) return IffError = 20;
    uint8_t discard[512];
    while (Pos(s) < target) {
      const Offset<W> piece = std::min<Offset<W>>(target - Pos(s), 512);
      if (IffReadBytes(s, discard, piece) == 0) return IffError = 13;
    }
  } else {
    ii::Flags(s) &= ~(kIffWrittenSinceFlush | kIffReadSinceFlush);
    // A short step forward reads through the C library's buffer instead of repositioning; a
    // stream that cannot read repositions.
    if (distance > 0 && distance <= 256 && (ii::Flags(s) & kIffRead)) {
      uint8_t discard[256];
      if (IffReadBytes(s, discard, distance) != distance) return IffError = 40;
    } else if (const int error = IffSeekFile(s, target, 0)) {
      return error;
    }
  }
  // Inside a chunk used follows the position, so size minus used stays the count of bytes left;
  // the root level (id 0) keeps no count.
  if (s->current->id != 0) s->current->used += static_cast<Size<W>>(distance);
  return 0;
}

template <class W>
int IffSeekFile(IffStreamT<W>* s, Offset<W> offset, int whence) {
  if (!s) return 0;
  Offset<W> target = 0;
  if (const int error = SeekTarget(s, offset, whence, target)) return IffError = error;
  if (ii::IsMemoryResident(s)) {
    Pos(s) = target;
    return 0;
  }
  // Inside what the write-behind buffer holds only its offset moves.
  const Offset<W> bufferStart = Pos(s) - static_cast<Offset<W>>(s->writeOffset);
  if (s->writeBuffer && s->writeFilled && target >= bufferStart &&
      target - bufferStart <= static_cast<Offset<W>>(s->writeFilled)) {
    s->writeOffset = static_cast<size_t>(target - bufferStart);
    Pos(s) = target;
    return 0;
  }
  IffFlushWriteBuffer(s);
  if (!s->file || !PositionFile(s, target)) return IffError = 40;
  // Bytes pushed back belong to the old position.
  s->pushedCount = 0;
  Pos(s) = target;
  return 0;
}

template <class W>
Offset<W> IffTell(const IffStreamT<W>* s) {
  return s ? s->current->position : 0;
}

template <class W>
void* IffReserveOutput(IffStreamT<W>* s, Offset<W> n) {
  if (!s) return nullptr;
  if (n < 0) {
    IffError = 16;
    return nullptr;
  }
  // The reservation is recorded so IffCommitOutput can commit it later; it is cleared again when
  // the reservation fails.
  s->workReserved = static_cast<Size<W>>(n);
  if (ii::IsMemoryResident(s)) {
    if (n > MemoryRoom(s)) {
      IffError = 16;
      s->workReserved = 0;
      return nullptr;
    }
    return s->memory + Pos(s);
  }
  // File streams reserve kHeaderBytes more than asked, since a commit may take up to that many
  // extra bytes.
  const uint64_t bytes = static_cast<uint64_t>(n) + W::kHeaderBytes;
  void* work = bytes <= UINT32_MAX ? IffMemGrow(s->work, static_cast<uint32_t>(bytes), &s->common.buffers) : nullptr;
  if (!work) {
    s->workReserved = 0;
    return nullptr;
  }
  s->work = static_cast<uint8_t*>(work);
  return s->work;
}

template <class W>
int IffCommitOutput(IffStreamT<W>* s, Offset<W> n) {
  if (!s || n < 0) return 0;
  // A commit of 0 means the whole reservation; more than the reservation plus kHeaderBytes is
  // refused with code 16.
  if (static_cast<Size<W>>(n) > s->workReserved + W::kHeaderBytes) return IffError = 16;
  if (n == 0) n = static_cast<Offset<W>>(s->workReserved);
  // A reservation is committed once.
  s->workReserved = 0;
  if (ii::IsMemoryResident(s)) {
    if (n > MemoryRoom(s)) return IffError = 16;
    // In memory the caller already wrote in place, so only the position and size move.
    Pos(s) += n;
    RaiseHighWater(s);
    if (static_cast<Offset<W>>(s->size) < Pos(s)) s->size = static_cast<Size<W>>(Pos(s));
    return 0;
  }
  return IffWriteBytes(s, s->work, n) == n ? 0 : IffError;
}

template <class W>
void* IffInsertBytes(IffStreamT<W>* s, int32_t n) {
  if (!s || !ii::IsMemoryResident(s)) {
    IffError = 24;
    return nullptr;
  }
  IffGroupContextT<W>* c = s->current;
  int64_t amount = n;
  // Inside a chunk the amount is rounded away from zero using align as a mask: with align 1, n 3
  // becomes 4 and n -3 becomes -4.
  if (c->id != 0) {
    const int64_t mask = c->align;
    amount = amount >= 0 ? ((amount + mask) & ~mask) : -((mask - amount) & ~mask);
  }
  const int64_t at = Pos(s);
  const int64_t end = s->highWater;
  if (amount == 0) return s->memory + at;
  // Everything moved stays inside the stream's memory and its data.
  const bool fits = at >= 0 && at <= end &&
                    (amount > 0 ? end + amount <= static_cast<int64_t>(s->memoryCapacity) : at - amount <= end);
  if (!fits) {
    IffError = 16;
    return nullptr;
  }
  // A positive amount opens a gap at the position by moving the data after it up; a negative one
  // removes bytes at the position by moving the rest down.
  if (amount > 0)
    std::memmove(s->memory + at + amount, s->memory + at, static_cast<size_t>(end - at));
  else
    std::memmove(s->memory + at, s->memory + at - amount, static_cast<size_t>(end - (at - amount)));
  s->highWater = static_cast<Offset<W>>(end + amount);
  if (static_cast<uint64_t>(s->size) != 0x8000000u) s->size = static_cast<Size<W>>(s->highWater);
  // The enclosing chunks of known size grow with their contents, in memory too.
  for (IffGroupContextT<W>* level = c->id != 0 ? c : c->parent; level; level = level->parent) {
    if (level->id == 0 || (level->size & W::kTopBit)) continue;
    level->size += static_cast<Size<W>>(amount);
    if (level != c) level->end += static_cast<Offset<W>>(amount);
    const int64_t field = static_cast<int64_t>(level->dataStart) - W::kSizeField;
    if (field >= 0 && field + W::kSizeField <= static_cast<int64_t>(s->memoryCapacity))
      ii::PutBig(s->memory + field, static_cast<uint64_t>(level->size), W::kSizeField);
  }
  return s->memory + at;
}

template <class W>
char* IffGetLine(IffStreamT<W>* s, char* buffer, int32_t capacity) {
  // At least two bytes are needed: one character and the terminator.
  if (!s || !buffer || capacity < 2) return nullptr;
  int32_t n = 0;
  while (n < capacity - 1) {
    char c;
    // Inside a chunk the line stops at the chunk's end.
    const Offset<W> got = s->current->id != 0 ? IffReadChunkBytes(s, &c, 1) : IffReadBytes(s, &c, 1);
    if (got != 1) {
      // Null means nothing at all was read; a partial line at end of input is still returned.
      if (n == 0) return nullptr;
      break;
    }
    // A NUL ends the line without being stored; a newline or carriage return is stored and ends
    // it.
    if (c == '\0') break;
    buffer[n++] = c;
    if (c == '\n' || c == '\r') break;
  }
  buffer[n] = '\0';
  return buffer;
}

template <class W>
int IffPutString(IffStreamT<W>* s, const char* text) {
  if (!s || !text) return 0;
  const Offset<W> length = static_cast<Offset<W>>(std::strlen(text));
  // Outside a chunk the text is written without its terminator; inside one the NUL goes along, so
  // a chunk holds terminated strings.
  if (s->current->id == 0) return IffWriteBytes(s, text, length) == length ? 0 : IffError;
  return IffWriteChunkBytes(s, text, length + 1) == length + 1 ? 0 : IffError;
}

// The templates are defined in this file, so each one is instantiated here for both widths.
#define IFF_IO_INSTANCES(W)                                                              \
  template size_t iff_internal::RawRead(IffStreamT<W>*, void*, size_t);                  \
  template bool iff_internal::RawFailed(IffStreamT<W>*);                                 \
  template Offset<W> IffReadBytes(IffStreamT<W>*, void*, Offset<W>);                     \
  template Offset<W> IffReadChunkBytes(IffStreamT<W>*, void*, Offset<W>);                \
  template Offset<W> IffUnreadBytes(IffStreamT<W>*, const void*, Offset<W>);             \
  template Offset<W> IffUnreadChunkBytes(IffStreamT<W>*, const void*, Offset<W>);        \
  template void* IffReadInPlace(IffStreamT<W>*, Offset<W>);                              \
  template Offset<W> IffWriteBytes(IffStreamT<W>*, const void*, Offset<W>);              \
  template Offset<W> IffWriteChunkBytes(IffStreamT<W>*, const void*, Offset<W>);         \
  template Offset<W> IffBufferedWrite(IffStreamT<W>*, const void*, int32_t);             \
  template int IffSeek(IffStreamT<W>*, Offset<W>, int);                                  \
  template int IffSeekFile(IffStreamT<W>*, Offset<W>, int);                              \
  template Offset<W> IffTell(const IffStreamT<W>*);                                      \
  template int IffFlush(IffStreamT<W>*);                                                 \
  template void IffFlushWriteBuffer(IffStreamT<W>*);                                     \
  template void* IffReserveOutput(IffStreamT<W>*, Offset<W>);                            \
  template int IffCommitOutput(IffStreamT<W>*, Offset<W>);                               \
  template void* IffInsertBytes(IffStreamT<W>*, int32_t);                                \
  template char* IffGetLine(IffStreamT<W>*, char*, int32_t);                             \
  template int IffPutString(IffStreamT<W>*, const char*);

IFF_IO_INSTANCES(IffWidth4)
IFF_IO_INSTANCES(IffWidth8)
