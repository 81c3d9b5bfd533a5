/*
 * Reads and writes PC2 point caches: a fixed header, then sampleCount samples of pointCount
 * points, each point three floats (12 bytes). Open selects the mode; for reading it checks the
 * header and that the file is long enough for every sample. Writing needs WriteHeader first, then
 * WriteSample for indices 0, 1, 2 and so on in order. ReadSample seeks for every call, so samples
 * can be read in any order. Close, which the destructor also calls, releases the stream.
 */
#include "sdk/cache/pc2_cache_file.h"

#include <sys/stat.h>

#include <bit>
#include <cstring>

// Samples go between the file and the caller's floats unchanged, as the format's own byte order.
static_assert(std::endian::native == std::endian::little, "PC2 files are little-endian");

namespace {

// The 11 characters plus the NUL fill 12 bytes, all of which WriteHeader writes; ReadHeader
// compares only the first 11.
constexpr char kSignature[12] = "POINTCACHE2";

template <typename T>
bool ReadValue(std::FILE* file, T& value) {
  return std::fread(&value, sizeof value, 1, file) == 1;
}

template <typename T>
bool WriteValue(std::FILE* file, const T& value) {
  return std::fwrite(&value, sizeof value, 1, file) == 1;
}

// The byte offset of sample index, or -1 when it lies past what 64-bit offsets reach.
int64_t SampleOffset(int32_t index, int32_t pointCount) {
  // Computed in 128 bits so index * pointCount * 12 cannot wrap. For example, index 2 with 1000
  // points gives kHeaderSize + 24000.
  const unsigned __int128 offset =
      Pc2CacheFile::kHeaderSize + static_cast<unsigned __int128>(index) * static_cast<uint32_t>(pointCount) * 12u;
  return offset > INT64_MAX ? -1 : static_cast<int64_t>(offset);
}

}  // namespace

Pc2CacheFile::~Pc2CacheFile() { Close(); }

bool Pc2CacheFile::Open(const char* path, bool forWriting) {
  // Closing first means calling Open again releases the previous file.
  Close();
  if (!path) return false;
  mFile = std::fopen(path, forWriting ? "wb" : "rb");
  if (!mFile) return false;
  return forWriting || ReadHeader();
}

bool Pc2CacheFile::ReadHeader() {
  char signature[12];
  if (std::fread(signature, 1, sizeof signature, mFile) < 11) return false;
  signature[11] = '\0';
  if (std::memcmp(signature, kSignature, 11) != 0) return false;
  // The fields are read in the order WriteHeader writes them: version, point count, start frame,
  // rate and sample count.
  if (!ReadValue(mFile, mVersion) || mVersion != 1) return false;
  if (!ReadValue(mFile, mPointCount) || mPointCount <= 0) return false;
  if (!ReadValue(mFile, mStartFrame)) return false;
  // Written as a refusal of rates of 0 or less, so that a rate that is not a number passes.
  if (!ReadValue(mFile, mSampleRate) || mSampleRate <= 0.0f) return false;
  if (!ReadValue(mFile, mSampleCount) || mSampleCount <= 0) return false;
  // Every announced sample must be in the file before anyone sizes a buffer by the counts.
  struct stat info;
  // The size check comes before the subtraction below, so the difference cannot go negative.
  if (fstat(fileno(mFile), &info) != 0 || info.st_size < kHeaderSize) return false;
  // For example, 1000 points and 50 samples need 600000 bytes after the header; the 128-bit
  // product cannot wrap for any pair of counts.
  const unsigned __int128 needed =
      static_cast<unsigned __int128>(static_cast<uint32_t>(mPointCount)) * static_cast<uint32_t>(mSampleCount) * 12u;
  return needed <= static_cast<uint64_t>(info.st_size - kHeaderSize);
}

bool Pc2CacheFile::WriteHeader(int32_t pointCount, int32_t sampleCount, float startFrame, float sampleRate) {
  // Zero counts are accepted here, although ReadHeader refuses them on reading.
  if (pointCount < 0 || sampleCount < 0 || sampleRate <= 0.0f || !mFile) return false;
  mPointCount = pointCount;
  mSampleCount = sampleCount;
  mStartFrame = startFrame;
  mSampleRate = sampleRate;
  mVersion = 1;
  const bool written = std::fwrite(kSignature, 1, sizeof kSignature, mFile) == sizeof kSignature &&
                       WriteValue(mFile, mVersion) && WriteValue(mFile, mPointCount) &&
                       WriteValue(mFile, mStartFrame) && WriteValue(mFile, mSampleRate) &&
                       WriteValue(mFile, mSampleCount);
  if (!written) return false;
  mSamplesWritten = 0;
  return true;
}

bool Pc2CacheFile::WriteSample(int32_t index, const float* points) {
  // Only the next index is accepted: after samples 0 and 1 are written, only 2 is. points may be
  // null only when there are no points.
  if (!mFile || index != mSamplesWritten || index >= mSampleCount || (mPointCount > 0 && !points)) return false;
  const size_t count = static_cast<size_t>(mPointCount);
  if (std::fwrite(points, 12, count, mFile) != count) return false;
  ++mSamplesWritten;
  return true;
}

bool Pc2CacheFile::ReadSample(int32_t index, float* points, int32_t& pointCount) {
  if (!mFile || index < 0 || index >= mSampleCount) return false;
  // If the counts differ, the needed count is returned through pointCount, so the caller can size
  // its buffer and call again.
  if (pointCount != mPointCount) {
    pointCount = mPointCount;
    return false;
  }
  const int64_t offset = SampleOffset(index, mPointCount);
  if (offset < 0 || !points || fseeko(mFile, offset, SEEK_SET) != 0) return false;
  const size_t count = static_cast<size_t>(mPointCount);
  return std::fread(points, 12, count, mFile) == count;
}

bool Pc2CacheFile::Close() {
  if (!mFile) return true;
  // mFile is cleared even if fclose fails, because the stream cannot be used after fclose in
  // either case.
  const bool closed = std::fclose(mFile) == 0;
  mFile = nullptr;
  return closed;
}
