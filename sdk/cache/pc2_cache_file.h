#pragma once
// A PC2 point-cache file: a 32-byte header ("POINTCACHE2\0", version 1, point count, start
// frame, sample rate, sample count; little-endian) and then the samples in order, each point
// count x, y, z triples of 32-bit floats. Sample i starts at 32 + 12 * points * i and stands at
// frame start + i * rate.
//
// A file opens for reading only when its header is sound and the samples it announces fit in
// the file, so no reader sizes a buffer from a count the file cannot fill. Offsets are 64-bit.

#include <cstdint>
#include <cstdio>

class Pc2CacheFile {
 public:
  static constexpr int32_t kHeaderSize = 32;

  Pc2CacheFile() = default;
  virtual ~Pc2CacheFile();
  Pc2CacheFile(const Pc2CacheFile&) = delete;
  Pc2CacheFile& operator=(const Pc2CacheFile&) = delete;

  // For writing: creates or truncates the file. For reading: opens it and checks the header.
  // A failed open for reading keeps the file open until Close or destruction.
  bool Open(const char* path, bool forWriting);
  // False for negative counts, a sample rate of 0 or less, no open file or a short write.
  bool WriteHeader(int32_t pointCount, int32_t sampleCount, float startFrame, float sampleRate);
  // Samples are written in order, each once: index must be the number written so far.
  bool WriteSample(int32_t index, const float* points);
  // Reads sample index into points (pointCount * 3 floats). When pointCount differs from the
  // header's it becomes the header's and the call fails, so the caller can size its buffer.
  bool ReadSample(int32_t index, float* points, int32_t& pointCount);
  // False when the file could not be completed (a failed flush or close).
  bool Close();
  static int32_t GetHeaderSize() { return kHeaderSize; }

  bool IsOpen() const { return mFile != nullptr; }
  int32_t GetVersion() const { return mVersion; }
  int32_t GetPointCount() const { return mPointCount; }
  float GetStartFrame() const { return mStartFrame; }
  float GetSampleRate() const { return mSampleRate; }
  int32_t GetSampleCount() const { return mSampleCount; }

 private:
  bool ReadHeader();

  std::FILE* mFile = nullptr;
  int32_t mVersion = 0;
  int32_t mPointCount = 0;
  float mStartFrame = 0.0f;
  float mSampleRate = 0.0f;
  int32_t mSampleCount = 0;
  int32_t mSamplesWritten = 0;
};
