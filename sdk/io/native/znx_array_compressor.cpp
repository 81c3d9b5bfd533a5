/*
 * Wraps zlib for compressed arrays. Compress opens a deflate state for each call and feeds it the
 * array as one run, element by element, or in gathered batches. It drains each 64 KiB output chunk
 * into a ByteSink, then tears the state down. Decompress streams inflated bytes into a sink, and
 * InflateExactly inflates into a caller buffer with one inflate state reused across calls. All
 * zlib allocations go through ZnxMalloc and ZnxFree, and inputs beyond zlib's per-call limit are
 * fed in 1 GiB slices.
 */
#include "sdk/io/native/znx_array_compressor.h"

#include <zlib.h>

#include <cstring>

#include "sdk/foundation/znx_alloc.h"

struct ZnxZlibState {
  z_stream stream;
  uint8_t out[ZnxArrayCompressor::kChunkSize];
};

namespace {

voidpf ZlibAlloc(voidpf, uInt items, uInt size) { return ZnxMalloc(static_cast<size_t>(items) * size); }
void ZlibFree(voidpf, voidpf block) { ZnxFree(block); }

ZnxZlibState* NewState() {
  ZnxZlibState* state = static_cast<ZnxZlibState*>(ZnxMalloc(sizeof(ZnxZlibState)));
  // Zeroing leaves opaque and the input fields empty, as zlib's init calls expect, before the
  // allocator hooks are set.
  std::memset(&state->stream, 0, sizeof(state->stream));
  state->stream.zalloc = ZlibAlloc;
  state->stream.zfree = ZlibFree;
  return state;
}

// zlib takes at most uInt bytes per call; larger inputs are fed in slices.
constexpr int64_t kMaxSlice = 1 << 30;

}  // namespace

int64_t ZnxBufferSink::Write(const void* bytes, int64_t count) {
  if (count <= 0) return 0;
  int64_t room = mCapacity - mFill;
  int64_t take = count < room ? count : room;
  // A cut write still copies what fits and marks the overflow, so a caller comparing the count
  // returned with the count asked sees the shortfall.
  if (take < count) mOverflow = true;
  if (take > 0) {
    std::memcpy(mBuffer + mFill, bytes, static_cast<size_t>(take));
    mFill += take;
  }
  return take;
}

ZnxArrayCompressor::~ZnxArrayCompressor() {
  if (mDeflate) {
    deflateEnd(&mDeflate->stream);
    ZnxFree(mDeflate);
  }
  if (mInflate) {
    inflateEnd(&mInflate->stream);
    ZnxFree(mInflate);
  }
  if (mReusedInflate) {
    inflateEnd(&mReusedInflate->stream);
    ZnxFree(mReusedInflate);
  }
}

void ZnxArrayCompressor::SetLevel(int32_t level) {
  if (level >= 0 && level <= 9) mLevel = level;
}

bool ZnxArrayCompressor::IsWorthCompressing(int64_t count, int32_t components, int32_t elementSize) {
  if (count <= 0 || components <= 0 || elementSize <= 0) return false;
  // For example, 100 three-component floats make 1200 bytes, worth compressing; 80 make 960, not
  // worth it.
  return count * components * elementSize >= kWorthCompressing;
}

int64_t ZnxArrayCompressor::DeflateInput(ZnxByteSink* sink, const uint8_t* bytes, int64_t size, bool* failed) {
  z_stream& zs = mDeflate->stream;
  int64_t written = 0;
  // Runs until both the caller's bytes and the slice already handed to zlib are used up.
  while (size > 0 || zs.avail_in > 0) {
    if (zs.avail_in == 0) {
      int64_t slice = size < kMaxSlice ? size : kMaxSlice;
      zs.next_in = const_cast<Bytef*>(bytes);
      zs.avail_in = static_cast<uInt>(slice);
      bytes += slice;
      size -= slice;
    }
    // A completely filled chunk means deflate may hold more output, so it is drained again until a
    // call leaves room.
    do {
      zs.next_out = mDeflate->out;
      zs.avail_out = kChunkSize;
      if (deflate(&zs, Z_NO_FLUSH) == Z_STREAM_ERROR) {
        *failed = true;
        return written;
      }
      int64_t produced = kChunkSize - zs.avail_out;
      if (produced > 0) {
        int64_t took = sink->Write(mDeflate->out, produced);
        if (took > 0) written += took;
        // A sink that takes fewer bytes than were produced stops the stream; written still reports
        // what did land.
        if (took != produced) {
          *failed = true;
          return written;
        }
      }
    } while (zs.avail_out == 0);
  }
  return written;
}

int64_t ZnxArrayCompressor::Compress(ZnxByteSink* sink, const void* data, int64_t count, int32_t components,
                                     int64_t stride, int32_t elementSize) {
  // A deflate state exists only while a Compress is under way, so a nested call does nothing.
  if (!data || count <= 0 || !sink || components < 1 || elementSize < 1 || mDeflate) return 0;
  mDeflate = NewState();
  if (deflateInit(&mDeflate->stream, mLevel) != Z_OK) {
    ZnxFree(mDeflate);
    mDeflate = nullptr;
    return 0;
  }
  const int64_t elementBytes = static_cast<int64_t>(components) * elementSize;
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  bool failed = false;
  int64_t written = 0;
  if (stride == 0 || stride == elementBytes) {
    written += DeflateInput(sink, bytes, count * elementBytes, &failed);
  } else if (elementBytes >= kGatherSize / 4) {
    for (int64_t i = 0; i < count && !failed; ++i) written += DeflateInput(sink, bytes + i * stride, elementBytes, &failed);
  } else {
    uint8_t gather[kGatherSize];
    // With 12-byte elements a batch holds 341 of them, 4092 bytes, so each deflate call gets one
    // packed run.
    const int64_t perBatch = kGatherSize / elementBytes;
    for (int64_t i = 0; i < count && !failed;) {
      int64_t n = count - i < perBatch ? count - i : perBatch;
      for (int64_t k = 0; k < n; ++k) std::memcpy(gather + k * elementBytes, bytes + (i + k) * stride, elementBytes);
      written += DeflateInput(sink, gather, n * elementBytes, &failed);
      i += n;
    }
  }
  // Z_FINISH flushes what deflate still holds and writes the stream's end; it runs in a loop
  // because each call can fill only one chunk.
  if (!failed) {
    z_stream& zs = mDeflate->stream;
    int rc;
    do {
      zs.next_out = mDeflate->out;
      zs.avail_out = kChunkSize;
      rc = deflate(&zs, Z_FINISH);
      if (rc == Z_STREAM_ERROR) {
        failed = true;
        break;
      }
      int64_t produced = kChunkSize - zs.avail_out;
      if (produced > 0) {
        int64_t took = sink->Write(mDeflate->out, produced);
        if (took > 0) written += took;
        if (took != produced) {
          failed = true;
          break;
        }
      }
    } while (rc != Z_STREAM_END);
  }
  deflateEnd(&mDeflate->stream);
  ZnxFree(mDeflate);
  mDeflate = nullptr;
  return failed ? -written : written;
}

int64_t ZnxArrayCompressor::Decompress(ZnxByteSink* sink, const void* stored, int64_t storedLength) {
  if (!sink || !stored || storedLength <= 0 || mInflate) return 0;
  mInflate = NewState();
  z_stream& zs = mInflate->stream;
  if (inflateInit(&zs) != Z_OK) return 0;
  const uint8_t* in = static_cast<const uint8_t*>(stored);
  int64_t remaining = storedLength;
  int64_t consumed = 0;
  int rc = Z_OK;
  while (true) {
    if (zs.avail_in == 0 && remaining > 0) {
      int64_t slice = remaining < kMaxSlice ? remaining : kMaxSlice;
      zs.next_in = const_cast<Bytef*>(in);
      zs.avail_in = static_cast<uInt>(slice);
      in += slice;
      remaining -= slice;
    }
    uInt before = zs.avail_in;
    zs.next_out = mInflate->out;
    zs.avail_out = kChunkSize;
    rc = inflate(&zs, Z_NO_FLUSH);
    // Counts the input bytes inflate took in this step, so both the result and the failure value
    // tell how far the stored bytes were read.
    consumed += before - zs.avail_in;
    if (rc == Z_DATA_ERROR || rc == Z_MEM_ERROR || rc == Z_NEED_DICT || rc == Z_STREAM_ERROR) return -consumed;
    int64_t produced = kChunkSize - zs.avail_out;
    if (produced > 0 && sink->Write(mInflate->out, produced) != produced) return -consumed;
    if (rc == Z_STREAM_END) break;
    // No progress possible: the input ran out before the stream ended.
    if (rc == Z_BUF_ERROR || (zs.avail_out != 0 && zs.avail_in == 0 && remaining == 0)) return -consumed;
  }
  return consumed;
}

bool ZnxArrayCompressor::InflateExactly(void* out, int64_t size, const void* stored, int64_t storedLength) {
  if (!out || size <= 0 || !stored || storedLength <= 0) return false;
  // The state is made once and reset on later calls; a failed init leaves no state behind, so the
  // next call tries again.
  if (!mReusedInflate) {
    mReusedInflate = NewState();
    if (inflateInit(&mReusedInflate->stream) != Z_OK) {
      ZnxFree(mReusedInflate);
      mReusedInflate = nullptr;
      return false;
    }
  } else if (inflateReset(&mReusedInflate->stream) != Z_OK) {
    return false;
  }
  z_stream& zs = mReusedInflate->stream;
  zs.avail_in = 0;
  zs.avail_out = 0;
  const uint8_t* in = static_cast<const uint8_t*>(stored);
  int64_t inLeft = storedLength;
  uint8_t* dst = static_cast<uint8_t*>(out);
  int64_t outLeft = size;
  // Once out is full, the state's own chunk catches whatever the stream still yields: any
  // byte there means the array holds more than it claims.
  bool spilling = false;
  while (true) {
    if (zs.avail_in == 0 && inLeft > 0) {
      int64_t slice = inLeft < kMaxSlice ? inLeft : kMaxSlice;
      zs.next_in = const_cast<Bytef*>(in);
      zs.avail_in = static_cast<uInt>(slice);
      in += slice;
      inLeft -= slice;
    }
    if (zs.avail_out == 0) {
      if (outLeft > 0) {
        int64_t slice = outLeft < kMaxSlice ? outLeft : kMaxSlice;
        zs.next_out = dst;
        zs.avail_out = static_cast<uInt>(slice);
        dst += slice;
        outLeft -= slice;
      } else if (!spilling) {
        zs.next_out = mReusedInflate->out;
        zs.avail_out = kChunkSize;
        spilling = true;
      }
    }
    int rc = inflate(&zs, Z_NO_FLUSH);
    if (rc == Z_DATA_ERROR || rc == Z_MEM_ERROR || rc == Z_NEED_DICT || rc == Z_STREAM_ERROR) return false;
    // The chunk lost room, so the stream yielded bytes past size.
    if (spilling && zs.avail_out != static_cast<uInt>(kChunkSize)) return false;
    if (rc == Z_STREAM_END) break;
    // No progress possible: the input ran out before the stream ended.
    if (rc == Z_BUF_ERROR || (zs.avail_out != 0 && zs.avail_in == 0 && inLeft == 0)) return false;
  }
  // Out must be full and every stored byte used: bytes trailing after the stream's end make the
  // call fail.
  const bool filled = outLeft == 0 && (spilling || zs.avail_out == 0);
  return filled && zs.avail_in == 0 && inLeft == 0;
}
