#pragma once
// The I/O back end of a cache file object: it opens the cache's data files and reads and writes
// their header, frame groups, channel names and sample arrays. The cache object owns the back
// end it is given and calls only these operations.
//
// Array counts are elements (3-vectors for the vector arrays). A read fails unless exactly the
// asked count is stored.

#include <cstdint>

#include "sdk/cache/qv/qv_wstring.h"

class qvCacheFileIO {
 public:
  enum OpenMode : int32_t { kRead = 0, kWriteTruncate = 1, kReadWriteAppend = 2 };

  qvCacheFileIO(int32_t openMode, const qvWString& format) : mOpenMode(openMode), mFormat(format) {}
  // Closes a file still open.
  virtual ~qvCacheFileIO() = default;
  qvCacheFileIO(const qvCacheFileIO&) = delete;
  qvCacheFileIO& operator=(const qvCacheFileIO&) = delete;

  // Opens the file in the back end's mode; in read mode also reads the header, failing on a bad one.
  virtual bool Open(const qvWString& fileName) = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  virtual bool ReadHeader() = 0;
  virtual bool WriteHeader(const qvWString& version, int32_t start, int32_t end) = 0;
  virtual void BeginFrame() = 0;
  virtual void EndFrame() = 0;
  // Enters the next frame group of the file being read; false when there is none.
  virtual bool EnterFrame() = 0;
  virtual void LeaveFrame() = 0;
  virtual bool WriteTime(int32_t time) = 0;
  virtual bool ReadTime(int32_t& time) = 0;
  // Positions on the frame group of that time, searching on from here and once from the start.
  virtual bool FindFrame(int32_t time, int32_t& found) = 0;
  virtual bool ReadFrameTime(int32_t& time) = 0;
  // Elements of the array after the channel name read or found last.
  virtual int32_t ReadElementCount() = 0;
  virtual bool WriteDoubleArray(const double* data, int32_t count) = 0;
  virtual bool ReadDoubleArray(double* data, int32_t count) = 0;
  virtual bool WriteFloatArray(const float* data, int32_t count) = 0;
  virtual bool ReadInt32Array(int32_t* data, int32_t count) = 0;
  virtual bool WriteInt32Array(const int32_t* data, int32_t count) = 0;
  virtual bool ReadFloatArray(float* data, int32_t count) = 0;
  virtual bool WriteDoubleVectorArray(const double* data, int32_t count) = 0;
  virtual bool ReadDoubleVectorArray(double* data, int32_t count) = 0;
  virtual bool WriteFloatVectorArray(const float* data, int32_t count) = 0;
  virtual bool ReadFloatVectorArray(float* data, int32_t count) = 0;
  virtual bool WriteChannelName(const qvWString& name) = 0;
  // Positions on the named channel's array inside the current frame group.
  virtual bool FindChannel(const qvWString& name) = 0;
  // The next channel name of the current frame group; false at its end.
  virtual bool ReadChannelName(qvWString& name) = 0;
  // Closes and reopens the current file.
  virtual bool Rewind() = 0;
  // "vcx" for the 64-bit-offset format "vcx", "vc" otherwise.
  virtual qvWString GetExtension() const { return mFormat == u"vcx" ? qvWString(u"vcx") : qvWString(u"vc"); }
  // Three operations that no caller uses; they answer false here.
  virtual bool SpareOperation1() { return false; }
  virtual bool SpareOperation2() { return false; }
  virtual bool SpareOperation3() { return false; }

  int32_t GetOpenMode() const { return mOpenMode; }
  const qvWString& GetFormat() const { return mFormat; }

 private:
  int32_t mOpenMode;
  qvWString mFormat;
};
