/*
 * Serves a zlib stream held in another file as a read-only, seekable file, and inflates single
 * zlib blocks out of a movie-data stream. ZlibFile keeps all its state in one InflateState placed
 * in its own heap. Read serves bytes behind the inflate point from a 4096-byte ring of recent
 * output, and it inflates the rest straight into the caller's buffer, copying that output into the
 * ring. Seeks stay within the ring when they can; otherwise they inflate forward or restart from
 * the saved start of the compressed data. Ending the state seeks the inner file back over
 * compressed bytes that zlib read but did not use.
 */
#include "uikit/kernel/zlib_file.h"

#include "uikit/kernel/log.h"
#include "uikit/kernel/memory_heap.h"
#include "uikit/kernel/stream.h"

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <new>

namespace Calyxa {

namespace {

// zlib allocates in the heap that owns `opaque`.
voidpf ZlibKitAlloc(voidpf opaque, uInt items, uInt size) {
  // Rejects a product that would wrap size_t, and any call while there is no global heap.
  if (!GlobalHeap || (size != 0 && items > SIZE_MAX / size)) return Z_NULL;
  AllocInfo info;
  return GlobalHeap->AllocInHeapOf(opaque, size_t(items) * size, &info);
}

void ZlibKitFree(voidpf, voidpf address) {
  if (GlobalHeap) GlobalHeap->Free(address);
}

}  // namespace

// position is the read point and produced counts the bytes inflated so far; seeks keep position no
// earlier than produced - ringFill. ringIndex is the next ring slot to write, and start is the
// inner offset of the compressed data, kept for restarts.
struct ZlibFile::InflateState {
  File* inner = nullptr;
  z_stream stream{};
  int64_t start = 0;
  uint64_t produced = 0;
  bool ended = false;
  bool failed = false;
  uint64_t position = 0;
  uint32_t ringIndex = 0;
  uint32_t ringFill = 0;
  uint64_t limit = kUnlimited;
  uint32_t restarts = 0;
  uint8_t ring[kHistorySize];
  uint8_t input[kInputSize];
};

ZlibFile::ZlibFile(File* inner, uint64_t declaredLength) {
  if (!inner || !inner->IsValid()) return;
  AllocInfo info;
  // Left null when the inner file is missing or invalid or memory is short, which makes the file
  // invalid; a failed inflateInit instead keeps the state with failed set.
  void* memory = GlobalHeap->AllocInHeapOf(this, sizeof(InflateState), &info);
  if (!memory) return;
  state_ = new (memory) InflateState;
  state_->inner = inner;
  inner->AddRef();
  state_->start = inner->LTell();
  // Clamped so the limit also fits the signed 64-bit positions MoveTo compares it with.
  state_->limit = declaredLength > kUnlimited ? kUnlimited : declaredLength;
  state_->stream.zalloc = ZlibKitAlloc;
  state_->stream.zfree = ZlibKitFree;
  state_->stream.opaque = state_;
  if (inflateInit(&state_->stream) != Z_OK) state_->failed = true;
}

ZlibFile::~ZlibFile() {
  if (state_) EndState(false);
}

int ZlibFile::EndState(bool closeInner) {
  InflateState* s = state_;
  state_ = nullptr;
  // Whatever zlib read ahead belongs to what follows the compressed data.
  if (s->stream.avail_in > 0) {
    const int64_t position = s->inner->LTell();
    if (position >= 0) s->inner->LSeek(position - int64_t(s->stream.avail_in), Seek_Set);
  }
  const int result = inflateEnd(&s->stream);
  if (closeInner) s->inner->Close();
  // Drops the reference the constructor took; the placement-built state is destroyed by hand
  // before its memory is freed.
  s->inner->Release();
  s->~InflateState();
  GlobalHeap->Free(s);
  return result;
}

bool ZlibFile::Close() { return state_ && EndState(true) == Z_OK; }

const char* ZlibFile::GetFilePath() { return state_ ? state_->inner->GetFilePath() : nullptr; }

int64_t ZlibFile::LTell() { return state_ ? int64_t(state_->position) : -1; }

int32_t ZlibFile::GetErrorCode() { return state_ && state_->failed ? 1 : 0; }

uint32_t ZlibFile::GetRestartCount() const { return state_ ? state_->restarts : 0; }

uint32_t ZlibFile::Inflate(uint8_t* out, uint32_t count) {
  InflateState& s = *state_;
  if (s.failed || s.ended) return 0;
  // With limit 1000 and 900 produced, a request for 2000 becomes 100; at 1000 produced it becomes
  // 0 and the call returns at once.
  if (count > s.limit - s.produced) count = uint32_t(s.limit - s.produced);
  if (count == 0) return 0;
  s.stream.next_out = out;
  s.stream.avail_out = count;
  for (;;) {
    if (s.stream.avail_in == 0) {
      const int32_t read = s.inner->Read(s.input, int32_t(kInputSize));
      // Nothing more from the inner file ends the call with what was inflated so far.
      if (read <= 0) break;
      s.stream.next_in = s.input;
      s.stream.avail_in = uInt(read);
    }
    const int result = inflate(&s.stream, Z_SYNC_FLUSH);
    if (result == Z_STREAM_END) {
      s.ended = true;
      break;
    }
    if (result != Z_OK) {
      s.failed = true;
      break;
    }
    if (s.stream.avail_out == 0) break;
  }
  const uint32_t produced = count - s.stream.avail_out;
  s.stream.next_out = nullptr;
  s.stream.avail_out = 0;
  s.produced += produced;
  return produced;
}

int32_t ZlibFile::Read(uint8_t* buffer, int32_t count) {
  if (!state_) return -1;
  if (count <= 0) return 0;
  InflateState& s = *state_;
  uint32_t copied = 0;
  // Bytes from position up to produced were inflated before and sit in the ring. copied falls
  // short of count only by taking all of them, which leaves position equal to produced for the
  // inflate below.
  if (s.position < s.produced) {
    const uint32_t behind = uint32_t(s.produced - s.position);  // within the history
    copied = uint32_t(count) < behind ? uint32_t(count) : behind;
    // The youngest history byte sits just before the write index.
    uint32_t from = (s.ringIndex + kHistorySize - behind) % kHistorySize;
    // Copies in at most two runs, split at the ring's end: with ringIndex 10 and behind 50 the
    // copy starts at slot 4056, taking 40 bytes and then 10 from slot 0.
    for (uint32_t done = 0; done < copied;) {
      const uint32_t run = copied - done < kHistorySize - from ? copied - done : kHistorySize - from;
      std::memcpy(buffer + done, s.ring + from, run);
      done += run;
      from = (from + run) % kHistorySize;
    }
    s.position += copied;
  }
  uint32_t inflated = 0;
  if (copied < uint32_t(count)) {
    uint8_t* out = buffer + copied;
    inflated = Inflate(out, uint32_t(count) - copied);
    // Output of 4096 bytes or more replaces the ring with its last 4096; index 0 then makes slot
    // 4095 the youngest.
    if (inflated >= kHistorySize) {
      std::memcpy(s.ring, out + inflated - kHistorySize, kHistorySize);
      s.ringIndex = 0;
      s.ringFill = kHistorySize;
    } else {
      // Shorter output is appended at ringIndex, wrapping at the end, and ringFill stops at 4096.
      for (uint32_t done = 0; done < inflated;) {
        const uint32_t run = inflated - done < kHistorySize - s.ringIndex ? inflated - done : kHistorySize - s.ringIndex;
        std::memcpy(s.ring + s.ringIndex, out + done, run);
        done += run;
        s.ringIndex = (s.ringIndex + run) % kHistorySize;
      }
      s.ringFill = s.ringFill + inflated > kHistorySize ? kHistorySize : s.ringFill + inflated;
    }
    s.position = s.produced;
  }
  return int32_t(copied + inflated);
}

void ZlibFile::Restart() {
  InflateState& s = *state_;
  s.ended = false;
  // Resets zlib, the inner position and all read counters, so the next read inflates from byte 0.
  s.failed = inflateReset(&s.stream) != Z_OK;
  s.inner->LSeek(s.start, Seek_Set);
  s.stream.next_in = nullptr;
  s.stream.avail_in = 0;
  s.stream.next_out = nullptr;
  s.stream.avail_out = 0;
  s.produced = 0;
  s.ringIndex = 0;
  s.ringFill = 0;
  s.position = 0;
  ++s.restarts;
}

int64_t ZlibFile::MoveTo(int64_t target) {
  InflateState& s = *state_;
  if (target < 0) target = 0;
  if (target > int64_t(s.limit)) target = s.limit;
  const uint64_t t = uint64_t(target);
  if (t < s.produced) {
    // With 10000 produced and a full ring, the history reaches back to 5904, so a target of 6000
    // only moves position while 5000 restarts.
    if (t >= s.produced - s.ringFill) {
      s.position = t;
      return int64_t(s.position);
    }
    Restart();
  }
  // Forward moves inflate and discard ring-sized steps; a Read of nothing, at the end of data or
  // after a failure, stops the loop and the position reached is returned.
  s.position = s.produced;
  uint8_t scratch[kHistorySize];
  while (s.position < t) {
    const uint32_t step = t - s.position < kHistorySize ? uint32_t(t - s.position) : kHistorySize;
    if (Read(scratch, int32_t(step)) <= 0) break;
  }
  return int64_t(s.position);
}

int64_t ZlibFile::LSeek(int64_t offset, int32_t origin) {
  if (!state_) return -1;
  InflateState& s = *state_;
  if (s.failed) return int64_t(s.position);
  if (origin == Seek_Cur) return MoveTo(int64_t(s.position) + offset);
  if (origin == Seek_End) {
    // Inflates to the declared length or the real end, whichever comes first, and applies the
    // offset from there, so the end is the actual inflated size.
    MoveTo(int64_t(s.limit));
    if (offset != 0) MoveTo(int64_t(s.position) + offset);
    return int64_t(s.position);
  }
  return MoveTo(offset);
}

int32_t ZlibFile::Seek(int32_t offset, int32_t origin) { return Narrow(LSeek(offset, origin)); }

int32_t ZlibFile::SkipBytes(int32_t count) {
  if (!state_) return -1;
  const int64_t before = int64_t(state_->position);
  return int32_t(LSeek(count, Seek_Cur) - before);
}

int64_t ZlibFile::LGetLength() {
  if (!state_ || state_->failed) return 0;
  const int64_t saved = int64_t(state_->position);
  const int64_t length = LSeek(0, Seek_End);
  // Going back restarts inflation when the saved position is more than 4096 bytes before the end.
  LSeek(saved, Seek_Set);
  return length;
}

int32_t ZlibFile::BytesAvailable() {
  if (!state_ || state_->failed) return 0;
  const int64_t saved = int64_t(state_->position);
  const int64_t left = LSeek(0, Seek_End) - saved;
  LSeek(saved, Seek_Set);
  return left > INT32_MAX ? INT32_MAX : int32_t(left);
}

File* ZlibSupport::CreateZlibFile(File* inner, uint64_t declaredLength) {
  MemoryHeap* heap = GlobalHeap ? GlobalHeap->GetHeapOf(this) : nullptr;
  return new (heap ? heap : GlobalHeap) ZlibFile(inner, declaredLength);
}

bool ZlibSupport::Orl_InflateWrapper(Orl::Stream* stream, void* dest, int32_t destSize) {
  z_stream zs{};
  zs.next_out = static_cast<Bytef*>(dest);
  zs.avail_out = destSize > 0 ? uInt(destSize) : 0;
  zs.zalloc = ZlibKitAlloc;
  zs.zfree = ZlibKitFree;
  zs.opaque = this;
  int result = inflateInit(&zs);
  if (result != Z_OK) {
    Log::LogStreamError(stream, "Orl_InflateWrapper() inflateInit() returned %d", result);
    return false;
  }
  uint8_t input[32];
  bool ended = false;
  // Each pass feeds one read of up to 32 bytes; Z_OK goes round again, Z_STREAM_END counts as
  // success, and any other result is logged.
  for (;;) {
    const int32_t read = stream->ReadToBuffer(input, int32_t(sizeof(input)));
    zs.next_in = input;
    zs.avail_in = uInt(read > 0 ? read : 0);
    result = inflate(&zs, Z_SYNC_FLUSH);
    if (result == Z_OK) continue;
    if (result == Z_STREAM_END) {
      ended = true;
    } else {
      Log::LogStreamError(stream, "Orl_InflateWrapper() Inflate() returned %d", result);
    }
    break;
  }
  // Give back what zlib read past the block, so the stream goes on right after it.
  if (zs.avail_in > 0) stream->SetPosition(stream->GetPosition() - int32_t(zs.avail_in));
  result = inflateEnd(&zs);
  if (result != Z_OK) {
    Log::LogStreamError(stream, "Orl_InflateWrapper() InflateEnd() return %d", result);
    return false;
  }
  return ended;
}

}  // namespace Calyxa
