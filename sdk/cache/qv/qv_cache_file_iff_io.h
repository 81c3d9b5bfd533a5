#pragma once
// The cache library's I/O back end over IFF chunk files: a header group "CACH" (VRSN, STIM,
// ETIM), then one "PVCH" group per stored time (TIME, then CHNM, SIZE and an array chunk per
// channel: DBLA, FBCA, DVCA, FVCA or INTA). Numbers are big-endian. The format "vcc" writes FOR4
// groups through qvIffFile4, "vcx" FOR8 groups through qvIffFile8; another format name picks the
// build from the file's first four bytes.
//
// Data files are opened as plain files whatever their names hold. SIZE counts are checked
// against the array chunk before any buffer is made.

#include <cstdint>

#include "sdk/cache/qv/qv_cache_file_io.h"
#include "sdk/cache/qv/qv_wstring.h"

class qvIffFile;

class qvCacheFileIffIO : public qvCacheFileIO {
 public:
  qvCacheFileIffIO(int32_t openMode, const qvWString& format);
  ~qvCacheFileIffIO() override;

  bool Open(const qvWString& fileName) override;
  void Close() override;
  bool IsOpen() const override;
  bool ReadHeader() override;
  bool WriteHeader(const qvWString& version, int32_t start, int32_t end) override;
  void BeginFrame() override;
  void EndFrame() override;
  bool EnterFrame() override;
  void LeaveFrame() override;
  bool WriteTime(int32_t time) override;
  bool ReadTime(int32_t& time) override;
  bool FindFrame(int32_t time, int32_t& found) override;
  bool ReadFrameTime(int32_t& time) override { return ReadTime(time); }
  int32_t ReadElementCount() override;
  bool WriteDoubleArray(const double* data, int32_t count) override;
  bool ReadDoubleArray(double* data, int32_t count) override;
  bool WriteFloatArray(const float* data, int32_t count) override;
  bool ReadInt32Array(int32_t* data, int32_t count) override;
  bool WriteInt32Array(const int32_t* data, int32_t count) override;
  bool ReadFloatArray(float* data, int32_t count) override;
  bool WriteDoubleVectorArray(const double* data, int32_t count) override;
  bool ReadDoubleVectorArray(double* data, int32_t count) override;
  bool WriteFloatVectorArray(const float* data, int32_t count) override;
  bool ReadFloatVectorArray(float* data, int32_t count) override;
  bool WriteChannelName(const qvWString& name) override;
  bool FindChannel(const qvWString& name) override;
  bool ReadChannelName(qvWString& name) override;
  bool Rewind() override;

  int32_t GetStartTime() const { return mStart; }
  int32_t GetEndTime() const { return mEnd; }
  const qvWString& GetVersion() const { return mVersion; }

  // The operations no slot uses: 4-byte integer chunks, "BOOL" chunks, groups of a type, text
  // chunks and entering the next group of any type.
  bool WriteIntChunk(uint32_t id, int32_t value);
  bool ReadIntChunk(uint32_t id, int32_t& value);
  bool WriteBoolChunk(bool value);
  bool ReadBoolChunk(bool& value);
  bool BeginGroupOfType(uint32_t type);
  bool WriteTextChunk(uint32_t id, const qvWString& text);
  bool EnterAnyGroup(uint32_t& type);

 private:
  bool OpenFile(const qvWString& fileName);
  bool ReadTextChunk(uint32_t id, qvWString& text);
  bool EnterGroupOfType(uint32_t type);
  // count elements of `size` bytes, each made of values of `width` bytes (4 or 8).
  bool WriteArray(uint32_t id, const void* data, int32_t count, int32_t size, int32_t width);
  bool ReadArray(uint32_t id, void* data, int32_t count, int32_t size, int32_t width);

  int32_t mStart = 0;
  int32_t mEnd = 0;
  qvWString mVersion;
  qvIffFile* mFile = nullptr;
  qvWString mFileName;
};
