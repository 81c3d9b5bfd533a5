#pragma once
// The adapter between the SDK's cache object and the cache library's channel caches ("VC":
// an XML description with IFF data files): plain C types in and out, texts as UTF-8 (handed
// out in new ZnxMalloc blocks the caller frees), times in the library's ticks. Also the
// conversions between PC2 files and VC caches.

#include <cstdint>

class qvCacheFile;

class VcCacheFile {
 public:
  VcCacheFile();
  virtual ~VcCacheFile();
  VcCacheFile(const VcCacheFile&) = delete;
  VcCacheFile& operator=(const VcCacheFile&) = delete;

  // Reads the description and installs a read back end with its format; a one-file cache
  // opens its data file at once.
  bool OpenRead(const char* baseName, const char* directory);
  // perFrame 0: one data file (opened now, its header written), 1: one per frame; else false.
  bool OpenWrite(const char* directory, const char* baseName, int32_t perFrame, const char* format,
                 int32_t ticksPerFrame);

  char* GetDirectory() const;
  char* GetBaseName() const;
  bool IsOneFilePerFrame() const;
  int32_t GetChannelCount() const;
  bool FindChannel(const char* name, int32_t& index) const;
  bool GetChannelName(int32_t index, char*& name) const;
  bool GetChannelDataType(int32_t index, int32_t& type) const;
  bool GetChannelInterpretation(int32_t index, char*& text) const;
  bool GetChannelStartTime(int32_t index, int32_t& ticks) const;
  bool GetChannelEndTime(int32_t index, int32_t& ticks) const;
  bool IsChannelRegular(int32_t index) const;
  bool GetChannelSamplingRate(int32_t index, int32_t& ticks) const;
  int32_t GetChannelSampleCount(int32_t index);
  bool GetChannelSampleTime(int32_t index, int32_t position, int32_t& ticks);
  bool GetChannelNextSampleTime(int32_t index, int32_t ticks, int32_t& next);
  bool GetNextSampleTime(int32_t ticks, int32_t& next);
  // Including the description (file 0).
  int32_t GetDataFileCount();
  bool GetDataFileName(int32_t index, char*& name);
  int32_t GetTicksPerFrame() const;
  bool ReadSamples(int32_t index, int32_t ticks, void** buffer, int32_t& count);
  bool GetSampleCount(int32_t index, int32_t ticks, int32_t& count);
  bool AddChannel(const char* name, const char* interpretation, int32_t dataType, int32_t& index);
  bool SwitchToWriting();
  bool BeginFrame(int32_t ticks);
  bool WriteSamples(int32_t index, int32_t ticks, const void* data, int32_t count);
  bool EndFrame();
  bool SaveDescription();
  bool BuildTimeIndex(bool flag);
  void SetBufferSize(int32_t size);

  qvCacheFile* GetCache() const { return mCache; }

 private:
  qvCacheFile* mCache;
};

// Writes a VC cache of one channel (named after the PC2 file, "Points", double vectors) from a
// PC2 file: sample i at (i * rate + start frame) * ticks per frame.
bool ConvertPc2ToVc(const char* pc2Path, const char* directory, const char* baseName, int32_t perFrame,
                    const char* format, int32_t ticksPerFrame);
// Writes one vector channel of a VC cache as a PC2 file, a sample every step from the channel's
// start to its end (the channel's rate, or ticksPerSample for an irregular channel).
bool ConvertVcToPc2(const char* pc2Path, const char* directory, const char* baseName, int32_t channel,
                    int32_t ticksPerSample);
bool CopySample(VcCacheFile& source, int32_t sourceChannel, VcCacheFile& target, int32_t targetChannel,
                int32_t ticks);
