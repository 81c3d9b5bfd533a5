#pragma once
// One channel of a point cache: its name, interpretation and data type, the times at which it
// has samples, and sample records that hold data in memory, one per time.
//
// A regular channel has samples from start to end every step ticks and keeps no list; an
// irregular one lists its times, ascending and without repeats. Adding times keeps a channel
// regular while they stay on one step from one end; the first time off that grid turns it
// irregular. Times are 32-bit ticks; the arithmetic on them is done in 64 bits so that no
// range overflows. A regular channel over a range whose step is 0 or less has no samples and
// no neighbouring times.
//
// The owner (the cache file object) sets the sampling fields directly.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sdk/cache/qv/qv_wstring.h"

// A record of sample data at one time. Records live on the SDK allocator; the channel owns them
// and releases their data, never the record itself.
class CacheSample {
 public:
  explicit CacheSample(int32_t time) : mTime(time) {}
  virtual ~CacheSample() = default;
  virtual void* GetData() const = 0;
  virtual double GetValue() const = 0;
  virtual int32_t GetCount() const { return 0; }
  int32_t GetTime() const { return mTime; }

 private:
  int32_t mTime;
};

class CacheDoubleSample : public CacheSample {
 public:
  CacheDoubleSample(int32_t time, double value) : CacheSample(time), mValue(value) {}
  void* GetData() const override { return nullptr; }
  double GetValue() const override { return mValue; }

 private:
  double mValue;
};

class CacheArraySample : public CacheSample {
 public:
  CacheArraySample(int32_t time, void* data, int32_t count) : CacheSample(time), mData(data), mCount(count) {}
  void* GetData() const override { return mData; }
  double GetValue() const override { return 0.0; }
  int32_t GetCount() const override { return mCount; }

 private:
  void* mData;
  int32_t mCount;
};

class qvCacheChannel {
 public:
  qvCacheChannel(const qvWString& name, const qvWString& interpretation, int32_t dataType);
  qvCacheChannel();
  virtual ~qvCacheChannel();
  qvCacheChannel(const qvCacheChannel&) = delete;
  qvCacheChannel& operator=(const qvCacheChannel&) = delete;

  bool HasName(const qvWString& name) const { return mName == name; }
  // A predicate over a list of channel pointers.
  static bool HasInterpretation(qvCacheChannel* const* channel, const qvWString& interpretation);
  const qvWString& GetName() const { return mName; }
  const qvWString& GetInterpretation() const { return mInterpretation; }
  int32_t GetDataType() const { return mDataType; }

  bool IsEmpty() const;
  int32_t GetSampleCount() const;
  bool GetSampleTime(int32_t index, int32_t& time) const;
  bool HasTime(int32_t time) const;
  bool GetPreviousTime(int32_t time, int32_t& previous) const;
  bool GetNextTime(int32_t time, int32_t& next) const;
  void AddTime(int32_t time);
  // 0 makes the channel regular again and drops its list.
  void SetIrregular(int32_t kind);
  void MakeIrregular(int32_t time);
  bool CopyTimesFrom(const qvCacheChannel& other);
  bool GetTimes(std::vector<int32_t>& out) const;

  int32_t GetRecordCount() const { return static_cast<int32_t>(mRecords.size()); }
  // copy: the channel keeps a copy of the data (and owns it); else it keeps the caller's pointer.
  bool AddArrayRecord(const void* data, int32_t count, bool copy, int32_t time, bool addTime);
  void AddDoubleRecord(double value, int32_t time);
  // Takes the record, replacing one of the same time.
  void InsertRecord(CacheSample* record);
  bool FindRecord(int32_t time, int32_t& index) const;
  bool GetArrayRecord(int32_t time, void*& data, int32_t& count) const;
  bool CopyArrayRecord(void* destination, int32_t count, int32_t time) const;
  bool GetDoubleRecord(int32_t time, double& value) const;
  // Deletes the earliest record whose time is not kept (the first one for an empty list).
  void EvictOneRecord(const std::vector<int32_t>& keep);
  void ClearRecords();
  void FreeRecordData(CacheSample* record) const;

 private:
  friend class qvCacheFile;

  bool IsRegular() const { return mSamplingKind == 0; }
  // A regular channel whose samples can be counted: one sample, or a range with a positive step.
  bool HasUsableStep() const { return mStart == mEnd || mStep > 0; }
  void AddRegularTime(int32_t time);
  void AddListedTime(int32_t time);
  void TurnIrregular(int32_t time);
  void DeleteRecord(CacheSample* record) const;
  // The position of the first listed time at or after (after: past) time.
  size_t FirstTimeAtOrAfter(int32_t time, bool after) const;
  void RebuildIndex() const;
  void TimesChanged();

  static constexpr size_t kDirectSearch = 64;

  qvWString mName;
  qvWString mInterpretation;
  bool mOwnsData = false;
  int32_t mDataType = 0;
  int32_t mInterpolation = 1;
  int32_t mSamplingKind = 0;
  int32_t mStep = 0;
  int32_t mStart = 0;
  int32_t mEnd = -1;
  std::vector<CacheSample*> mRecords;
  std::vector<int32_t> mTimes;
  // A bucket index over the listed times, so that a search of a long list touches one small
  // stretch of it: bucket b starts at the first time at or after front + b * width.
  mutable std::vector<uint32_t> mBucketStart;
  mutable int64_t mBucketWidth = 1;
  mutable size_t mIndexed = 0;  // times the buckets cover
  mutable bool mIndexStale = true;
};
