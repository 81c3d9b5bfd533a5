/*
 * Implements the two data sources. The blob source slices a copy of a blob property's value. The
 * file source reads an open file into one reused buffer and hands out slices of it. For both, a
 * null *data rewinds to the first byte, and later calls continue from the stored position.
 */
#include "sdk/io/native/writer/znx_native_embedded_sources.h"

#include <algorithm>
#include <cstdio>

#include "sdk/foundation/znx_file.h"
#include "sdk/object/znx_property.h"

ZnxNativeBlobSource::ZnxNativeBlobSource(const ZnxProperty& property) { property.Get(&mBlob, 21); }

// A negative blob size counts as empty.
int64_t ZnxNativeBlobSource::GetSize() const { return mBlob.GetSize() > 0 ? mBlob.GetSize() : 0; }

bool ZnxNativeBlobSource::GetNextChunk(const void** data, int64_t* length, int64_t maxLength) {
  if (!data || !length) return false;
  // Callers start with a null pointer and then pass back the chunk they were given, so only the
  // first call of a pass rewinds.
  if (!*data) mPosition = 0;
  *length = 0;
  const int64_t size = GetSize();
  if (mPosition >= size) return false;
  // A maxLength of zero or less gives an empty piece, which ends the pass.
  const int64_t piece = std::max<int64_t>(0, std::min(size - mPosition, maxLength));
  *data = static_cast<const uint8_t*>(mBlob.GetData()) + mPosition;
  *length = piece;
  mPosition += piece;
  return piece > 0;
}

bool ZnxNativeFileSource::GetNextChunk(const void** data, int64_t* length, int64_t maxLength) {
  if (!data || !length) return false;
  *length = 0;
  // A rewind refills nothing yet. It empties the buffer state and seeks the file to 0, so the next
  // step loads afresh.
  if (!*data) {
    mPosition = 0;
    mBufferStart = 0;
    mBufferCount = 0;
    mBuffer.assign(static_cast<size_t>(kBufferSize), 0);
    if (mFile) mFile->Seek(0, SEEK_SET);
  }
  // mSize bounds the pass even when the file is longer.
  if (mPosition >= mSize || !mFile || mBuffer.empty()) return false;
  if (mPosition - mBufferStart >= mBufferCount) {
    // Example: maxLength 762 gives 688 * 762 = 524256 bytes per load. maxLength 0, or any value
    // above 0x80000, loads the whole buffer.
    const int64_t load = maxLength > kBufferSize || maxLength <= 0 ? kBufferSize : (kBufferSize / maxLength) * maxLength;
    mBufferStart = mFile->Tell();
    mLastLoad = load;
    const uint64_t read = mFile->Read(mBuffer.data(), static_cast<uint64_t>(load));
    // A read error is treated like end of file.
    mBufferCount = mFile->GetError() != 0 ? 0 : static_cast<int64_t>(read);
    if (mBufferCount == 0) return false;
  }
  const int64_t offset = mPosition - mBufferStart;
  // Since a load is a whole multiple of maxLength, only the piece at the end of the data comes out
  // short.
  const int64_t piece = std::max<int64_t>(0, std::min(mBufferCount - offset, maxLength));
  *data = mBuffer.data() + offset;
  *length = piece;
  mPosition += piece;
  return piece > 0;
}
