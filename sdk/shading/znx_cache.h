#pragma once
// A point cache: names one cache file on disk and reads or writes it whatever its format: PC2
// files (".pc2"), VC caches (an ".xml" description with "vcc" or "vcx" data files) and Alembic
// archives (".abc", read only). Vertex-cache deformers and cached effects hold one as a source
// of their root property. The object holds no samples: it picks the back end by format
// ("CacheFileType"), checks state, converts times (VC ticks are 1/6000 s), units and number
// types, and reports failures through a ZnxStatus (code 1 with the message).
//
// The Alembic kind reads through a source that the Alembic format registers (a lower layer
// asks, a higher one fills the lookup); without one, Alembic caches do not open.

#include <cstdint>

#include "sdk/foundation/znx_time.h"
#include "sdk/object/znx_object.h"

class ZnxStatus;
class ZnxString;
class Pc2CacheFile;
class VcCacheFile;

// What ZnxCache asks of an Alembic archive read as a point cache.
class ZnxCacheAlembicSource {
 public:
  virtual ~ZnxCacheAlembicSource() = default;
  virtual bool Open(const char* path) = 0;
  virtual void Close() = 0;
  virtual int32_t GetChannelCount() = 0;
  virtual bool GetChannelIndex(const char* name, int32_t& index) = 0;
  virtual bool GetChannelName(int32_t index, ZnxString& name) = 0;
  virtual int32_t GetChannelSampleCount(int32_t index) = 0;
  virtual void GetTimeRange(int32_t index, ZnxTime& start, ZnxTime& stop) = 0;
  // Bytes of one point (its components together), the components and the points.
  virtual int32_t GetChannelSize(int32_t index) = 0;
  virtual int32_t GetChannelComponents(int32_t index) = 0;
  virtual int32_t GetChannelPointCount(int32_t index) = 0;
  virtual bool GetChannelFlag(int32_t index) = 0;
  // points × components floats at the time.
  virtual bool ReadChannel(int32_t index, float* buffer, int32_t points, ZnxTime time) = 0;
};

using ZnxCacheAlembicSourceFactory = ZnxCacheAlembicSource* (*)();
// Set by the Alembic format with the built-in plug-ins.
void ZnxSetCacheAlembicSourceFactory(ZnxCacheAlembicSourceFactory factory);
// A new source (ZnxNew), or null when none is registered.
ZnxCacheAlembicSource* ZnxNewCacheAlembicSource();

class ZnxCache : public ZnxObject {
  ZNX_OBJECT_DECLARE(ZnxCache);

 public:
  enum EFileFormat : int32_t { eUnknownFileFormat = 0, ePC2 = 1, eVC = 2, eAlembic = 3 };
  enum EOpenFlag : int32_t { eReadOnly = 0, eWriteOnly = 1 };
  // VC data files: one for all frames, or one per frame.
  enum EFileDistribution : int32_t { eOneFile = 0, eOneFilePerFrame = 1 };
  enum EDataFormat : int32_t { eVcc = 0, eVcx = 1 };

  void Construct(const ZnxObject* source) override;
  void ConstructProperties(bool force) override;
  void Destruct(bool recursive) override;

  // Stores the format code in "CacheFileType"; false when the property refuses it. A given
  // status is cleared.
  bool SetCacheFileFormat(EFileFormat format, ZnxStatus* status = nullptr);
  EFileFormat GetCacheFileFormat() const;
  // Stores the cache file's name as the scene keeps it (usually relative to the scene file)
  // and its absolute name. A given status is cleared.
  void SetCacheFileName(const char* relativeName, const char* absoluteName, ZnxStatus* status = nullptr);
  void GetCacheFileName(ZnxString& relativeName, ZnxString& absoluteName) const;

  bool OpenFileForRead(ZnxStatus* status = nullptr);
  // A VC cache of one channel.
  bool OpenFileForWrite(EFileDistribution distribution, double framesPerSecond, const char* channelName,
                        EDataFormat format, int32_t dataType, const char* interpretation, ZnxStatus* status = nullptr);
  // A PC2 file.
  bool OpenFileForWrite(double startFrame, double framesPerSecond, int32_t sampleCount, int32_t pointCount,
                        ZnxStatus* status = nullptr);
  bool IsOpen(ZnxStatus* status = nullptr) const;
  bool CloseFile(ZnxStatus* status = nullptr);

  int32_t GetChannelCount(ZnxStatus* status = nullptr) const;
  bool GetChannelName(int32_t index, ZnxString& name, ZnxStatus* status = nullptr) const;
  int32_t GetChannelIndex(const char* name, ZnxStatus* status = nullptr) const;
  bool AddChannel(const char* name, int32_t dataType, const char* interpretation, int32_t& index,
                  ZnxStatus* status = nullptr);
  bool GetChannelDataType(int32_t index, int32_t& type, ZnxStatus* status = nullptr) const;
  bool GetChannelInterpretation(int32_t index, ZnxString& text, ZnxStatus* status = nullptr) const;
  bool GetChannelSamplingType(int32_t index, int32_t& type, ZnxStatus* status = nullptr) const;
  bool GetChannelSamplingRate(int32_t index, ZnxTime& rate, ZnxStatus* status = nullptr) const;
  bool GetChannelSampleCount(int32_t index, uint32_t& count, ZnxStatus* status = nullptr) const;
  bool GetChannelPointCount(int32_t index, ZnxTime time, uint32_t& count, ZnxStatus* status = nullptr) const;
  bool GetAnimationRange(int32_t index, ZnxTime& start, ZnxTime& stop, ZnxStatus* status = nullptr) const;
  bool GetFileDistribution(EFileDistribution& distribution, ZnxStatus* status = nullptr) const;
  double GetSamplingFrameRate(ZnxStatus* status = nullptr) const;
  ZnxTime GetCacheTimePerFrame(ZnxStatus* status = nullptr) const;
  int32_t GetCacheDataFileCount(ZnxStatus* status = nullptr) const;
  bool GetCacheDataFileName(int32_t index, ZnxString& relativeName, ZnxString& absoluteName,
                            ZnxStatus* status = nullptr) const;
  // index -1: over all channels.
  bool GetNextTimeWithData(int32_t index, ZnxTime time, ZnxTime& next, ZnxStatus* status = nullptr) const;
  int32_t GetDataCount(int32_t index, ZnxStatus* status = nullptr) const;
  bool GetDataTime(int32_t index, int32_t dataIndex, ZnxTime& time, ZnxStatus* status = nullptr) const;
  bool PrepareChannelTimes(bool flag, ZnxStatus* status = nullptr);

  // The buffered read the display uses: the values as floats owned by the cache (valid until
  // its next read), or with no output pointer only their count.
  bool Read(float** values, uint32_t& count, ZnxTime time, int32_t channel);
  bool Read(int32_t channel, ZnxTime time, double* values, uint32_t elements, ZnxStatus* status = nullptr);
  bool Read(int32_t channel, ZnxTime time, float* values, uint32_t elements, ZnxStatus* status = nullptr);
  bool Read(int32_t channel, ZnxTime time, int32_t* values, uint32_t elements, ZnxStatus* status = nullptr);
  int32_t GetSampleCount(ZnxStatus* status = nullptr) const;
  int32_t GetValueCount(ZnxStatus* status = nullptr) const;
  double GetStartFrame(ZnxStatus* status = nullptr) const;
  bool ReadFrame(int32_t sample, double* values, int32_t pointCount, ZnxStatus* status = nullptr);

  bool BeginWriteAt(ZnxTime time, ZnxStatus* status = nullptr);
  bool EndWriteAt(ZnxStatus* status = nullptr);
  bool Write(int32_t channel, ZnxTime time, const double* values, uint32_t elements, ZnxStatus* status = nullptr);
  bool Write(int32_t channel, ZnxTime time, const float* values, uint32_t elements, ZnxStatus* status = nullptr);
  bool Write(int32_t channel, ZnxTime time, const int32_t* values, uint32_t elements, ZnxStatus* status = nullptr);
  bool WriteFrame(int32_t sample, const double* values, ZnxStatus* status = nullptr);

  bool ConvertFromPC2ToVC(EFileDistribution distribution, double framesPerSecond, EDataFormat format,
                          ZnxStatus* status = nullptr);
  bool ConvertFromVCToPC2(double framesPerSecond, int32_t channel, ZnxStatus* status = nullptr);

  // VC time (1/6000 s) and ZnxTime; saturated at the ends of the 32-bit ticks.
  static int32_t ToCacheTicks(ZnxTime time);
  static ZnxTime FromCacheTicks(int64_t ticks);

  ZnxProperty CacheFileName;
  ZnxProperty CacheAbsoluteFileName;
  ZnxProperty CacheFileType;

 protected:
  ZnxCache(ZnxManager* manager, const char* name) : ZnxObject(manager, name) {}

 private:
  struct OpenState;
  bool OpenFile(int32_t mode, EFileDistribution distribution, double framesPerSecond, const char* channelName,
                const char* interpretation, int32_t sampleCount, int32_t pointCount, double startFrame,
                ZnxStatus* status, int32_t dataType, EDataFormat format);
  bool IsFormatOpen(int32_t format) const;
  // The format is this one, its file is open and, unless mode is -1, in that mode; else the
  // message of the first check that fails is reported. A passing check clears the status.
  bool CheckOpenAs(int32_t format, int32_t mode, ZnxStatus* status) const;
  bool PrepareReadBuffer(uint32_t elementSize, uint32_t components, uint32_t points, bool toFloats);
  bool CheckVcRead(ZnxStatus* status) const;
  bool CheckVcWrite(const void* values, ZnxStatus* status) const;
  bool CheckVcWrite(ZnxStatus* status) const;
  bool WriteValues(int32_t channel, ZnxTime time, const void* values, int32_t elements);
  bool LocateFile(const char* extension, bool reading, ZnxString& folder, ZnxString& base, ZnxStatus* status) const;

  OpenState* mState = nullptr;
  uint8_t* mReadBuffer = nullptr;
  uint32_t mValueCount = 0;
  uint32_t mReadCapacity = 0;
  uint32_t mElementSize = 0;
  uint32_t mComponents = 0;
  uint32_t mPointCount = 0;
  float* mFloats = nullptr;
  uint32_t mFloatCapacity = 0;
};
