#pragma once
// One point cache: named channels with samples at integer tick times, kept on disk as an XML
// description plus data files that an I/O back end reads and writes. Its layout (mode) is one
// data file for all frames (1, "OneFile") or one data file per frame time (2,
// "OneFilePerFrame"); 0 means none yet.
//
// The object lives on the SDK allocator and is shared by reference count: Create, AddRef,
// Release (the first Release of an object never given an AddRef destroys it). Failures are
// false results (or 0, or an output left alone); nothing is printed and nothing is thrown.

#include <cstdint>
#include <vector>

#include "sdk/cache/qv/qv_wstring.h"

class qvCacheChannel;
class qvCacheFileIO;

class qvCacheFile {
 public:
  static constexpr int32_t kNoMode = 0;
  static constexpr int32_t kOneFile = 1;
  static constexpr int32_t kOneFilePerFrame = 2;
  static constexpr int32_t kDefaultTicksPerFrame = 250;

  static qvCacheFile* Create();
  void AddRef() { ++mReferences; }
  void Release();
  // Destroys the channels and the back end, closing its file; use Release.
  virtual ~qvCacheFile();
  qvCacheFile(const qvCacheFile&) = delete;
  qvCacheFile& operator=(const qvCacheFile&) = delete;

  // The directory is put in front of every file name as it is: it ends with a separator.
  void SetDirectory(const qvWString& directory) { mDirectory = directory; }
  void SetBaseName(const qvWString& baseName) { mBaseName = baseName; }
  qvWString GetDirectory() const { return mDirectory; }
  qvWString GetBaseName() const { return mBaseName; }
  qvWString GetFormat() const { return mFormat; }
  void SetFormat(const qvWString& format) { mFormat = format; }
  int32_t GetMode() const { return mMode; }
  void SetMode(int32_t mode) { mMode = mode; }
  int32_t GetTicksPerFrame() const { return mTicksPerFrame; }
  // False, keeping the value, for 0 or less: frame file names divide by it.
  bool SetTicksPerFrame(int32_t ticks);
  // Installs a back end, which the object owns from then on; for a fresh object.
  void SetIO(qvCacheFileIO* io) { mIO = io; }
  qvCacheFileIO* GetIO() const { return mIO; }
  // A per-frame cache being read becomes one that more frame files can be written to: the
  // back end replaces the current one. False, taking nothing, in any other layout.
  bool SwitchToWriting(qvCacheFileIO* io);

  qvWString DescriptionFileName(const qvWString& directory, const qvWString& baseName) const;
  // The one data file of a one-file cache; false without a back end to give the extension.
  bool DataFileName(qvWString& out) const;
  // base name + "Frame" + frame [+ "Tick" + tick] + "." + extension, frame and tick being the
  // quotient and remainder of time by ticks per frame (truncated toward zero).
  bool FrameFileName(int32_t time, qvWString& out) const;

  // Reads directory + base name + ".xml" into the object. On failure the directory and base
  // name are already set, and nothing else changes.
  bool ReadDescription(const qvWString& baseName, const qvWString& directory);
  bool WriteDescription(const qvWString& path);
  bool SaveDescription();

  void AddExtra(const qvWString& text) { mExtras.push_back(text); }
  int32_t GetExtraCount() const { return static_cast<int32_t>(mExtras.size()); }
  bool GetExtra(int32_t index, qvWString& out) const;

  // False for a name already there, index then being the channel count; else the new, empty
  // channel's index.
  bool AddChannel(const qvWString& name, const qvWString& interpretation, int32_t dataType, int32_t& index);
  bool FindChannel(const qvWString& name, int32_t& index) const;
  int32_t GetChannelCount() const { return static_cast<int32_t>(mChannels.size()); }
  // The channel itself, null for an index out of range.
  const qvCacheChannel* GetChannel(int32_t index) const;
  bool GetChannelName(int32_t index, qvWString& out) const;
  bool GetChannelDataType(int32_t index, int32_t& out) const;
  bool GetChannelInterpretation(int32_t index, qvWString& out) const;
  // Data types 2 to 6.
  bool HasArrayData(int32_t index) const;
  bool IsChannelRegular(int32_t index) const;
  bool GetSamplingType(int32_t index, int32_t& type) const;
  // 1 also builds the channel's sample-time index; 0 drops its time list.
  bool SetSamplingType(int32_t index, int32_t type);
  // False, and 0, for an irregular channel.
  bool GetSamplingRate(int32_t index, int32_t& ticks) const;
  bool SetSamplingRate(int32_t index, int32_t ticks);
  bool GetInterpolation(int32_t index, int32_t& kind) const;
  bool SetInterpolation(int32_t index, int32_t kind);
  bool GetStartTime(int32_t index, int32_t& time) const;
  bool SetStartTime(int32_t index, int32_t time);
  bool GetEndTime(int32_t index, int32_t& time) const;
  bool SetEndTime(int32_t index, int32_t time);
  // The smallest start and largest end over all channels; false without channels.
  bool GetTimeRange(int32_t& start, int32_t& end) const;
  bool ClampTimeRange(int32_t start, int32_t end);
  // Appends a copy of every channel's layout (no samples) and the extras to another cache;
  // false at the first name the other already has.
  bool CopyLayoutTo(qvCacheFile& other);

  // ---- reading (qv_cache_file_read.cpp) ----
  // Interpolation kinds: 0 exact samples only, 1 the previous sample, 2 the next, 3 linear,
  // 4 Catmull-Rom.
  bool BuildTimeIndex();
  bool BuildChannelTimeIndex(int32_t index);
  // The frame times of the data files present in the folder of a per-frame cache.
  bool ListFrameTimes(std::vector<int32_t>& times) const;
  int32_t GetChannelSampleCount(int32_t index);
  bool GetChannelSampleTime(int32_t index, int32_t position, int32_t& time);
  bool GetChannelNextSampleTime(int32_t index, int32_t time, int32_t& next);
  bool GetNextSampleTime(int32_t time, int32_t& next);
  bool GetPreviousSampleTime(int32_t time, int32_t& previous);
  int32_t GetDataFileCount();
  bool GetDataFileName(int32_t file, qvWString& name);
  bool HasSample(int32_t index, int32_t time);
  // The element count of the channel's array at (or before) the time.
  bool GetSampleCount(int32_t index, int32_t time, int32_t& count);
  // count: in, the elements the buffer holds; out, the elements stored. Exact, else
  // interpolated.
  bool ReadSamples(int32_t index, int32_t time, int32_t& count, void** buffer);
  bool ReadExact(int32_t index, int32_t time, int32_t& count, void* buffer);
  bool ReadInterpolated(int32_t index, int32_t time, int32_t& count, void* buffer);
  // A ZnxMalloc block of count elements of the channel's type (null for types without one).
  void* AllocateSamples(int32_t index, int32_t count) const;
  static bool CopySample(qvCacheFile& source, int32_t sourceIndex, qvCacheFile& target, int32_t targetIndex,
                         int32_t time, bool usePrevious);
  static bool CopySample(qvCacheFile& source, const qvWString& sourceName, qvCacheFile& target,
                         const qvWString& targetName, int32_t time, bool usePrevious);

  // The read-ahead buffer: records of the coming times kept in the channels, loaded through a
  // back end of its own.
  void SetReadAheadIO(qvCacheFileIO* io) { mReadAheadIO = io; }
  void ReleaseReadAheadIO();
  void SetBufferSize(int32_t size);
  void ShrinkBuffer();
  int32_t GetBufferSize() const { return mBufferSize; }
  void SetCurrentTime(int32_t time);
  bool GetCurrentTime(int32_t& time) const;
  void ReadAheadWindow(int32_t time, std::vector<int32_t>& window);
  bool NextTimeToBuffer(int32_t& time);
  bool BufferTime(int32_t time);
  bool LoadTime(int32_t time, const std::vector<int32_t>& keep, qvCacheFileIO* io);

  // The write path: BeginFrame(t), WriteSamples for each channel with data at t, EndFrame.
  // A per-frame cache opens (and EndFrame closes) the frame's file; a one-file cache writes a
  // frame group with the time into its open data file.
  bool BeginFrame(int32_t time);
  // Records the time in the channel; then, when the cache has a layout, writes the channel's
  // name and count elements (3-vectors for the vector types). False when the back end is not
  // open, the type has no array form, or the back end reports a failed write.
  bool WriteSamples(int32_t index, int32_t time, const void* data, int32_t count);
  bool EndFrame();

 private:
  qvCacheFile() = default;
  qvCacheChannel* Channel(int32_t index) const;
  bool WriteArray(int32_t dataType, const void* data, int32_t count);
  bool ReadArray(qvCacheFileIO* io, int32_t dataType, void* data, int32_t count);
  bool IndexChannel(int32_t index, std::vector<int32_t>* listed);
  bool ReadAt(int32_t index, int32_t time, int32_t& count, void* buffer);
  bool Blend(int32_t index, int32_t time, int32_t t0, int32_t t1, int32_t& count, void* buffer, bool cubic);

  qvCacheFileIO* mIO = nullptr;
  int32_t mMode = kNoMode;
  qvWString mDirectory;
  qvWString mBaseName;
  qvWString mFormat{u"vcc"};
  int32_t mTicksPerFrame = kDefaultTicksPerFrame;
  std::vector<qvWString> mExtras;
  std::vector<qvCacheChannel*> mChannels;
  int32_t mReferences = 0;
  qvCacheFileIO* mReadAheadIO = nullptr;
  int32_t mBufferSize = 3;
  int32_t mCurrentTime = 0;
  bool mHasCurrentTime = false;
  bool mVerbose = false;

  template <typename T, typename... Args>
  friend T* ZnxNew(Args&&... args);
};
