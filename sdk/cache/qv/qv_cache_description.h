#pragma once
// The XML description of a point cache: its layout (one data file, or one per frame), data
// format, version, time range, ticks per frame, free "extra" texts and channels. The cache file
// object makes one for each read or write of a description and copies it into its own state.
//
// Files are parsed without network access, DTD loading or entity substitution. A read refuses
// ticks per frame of 0 or less, and a regular channel with samples over a range but a sampling
// rate of 0 or less, since either would leave times that cannot be counted.

#include <cstdint>
#include <vector>

#include "sdk/cache/qv/qv_wstring.h"

struct qvCacheChannelInfo {
  qvWString name;
  int32_t dataType = 0;  // qvCacheDataType
  qvWString interpretation;
  int32_t samplingType = 0;  // 0 regular, 1 irregular
  int32_t samplingRate = 0;  // ticks between two samples of a regular channel
  int32_t startTime = 0;
  int32_t endTime = 0;
};

class qvCacheDescription {
 public:
  static constexpr int32_t kOneFile = 1;
  static constexpr int32_t kOneFilePerFrame = 2;
  static constexpr int32_t kDefaultTicksPerFrame = 250;

  explicit qvCacheDescription(const qvWString& path);
  virtual ~qvCacheDescription();

  // Adds the file's content to this object (read once); false for a missing or malformed file
  // or a description that breaks the rules above. A failed read may leave part of the file.
  bool Read();
  // Replaces the file; false, leaving any earlier file alone, for a cache type or sampling
  // type the format has no name for, and false when the file cannot be written.
  bool Write() const;

  int32_t GetCacheType() const { return mCacheType; }
  void SetCacheType(int32_t type) { mCacheType = type; }
  qvWString GetFormat() const { return mFormat; }
  void SetFormat(const qvWString& format) { mFormat = format; }
  qvWString GetVersion() const { return mVersion; }
  void SetVersion(const qvWString& version) { mVersion = version; }
  void SetTimeRange(int32_t start, int32_t end);
  bool HasTimeRange() const { return mHasRange; }
  int32_t GetRangeStart() const { return mRangeStart; }
  int32_t GetRangeEnd() const { return mRangeEnd; }
  int32_t GetTimePerFrame() const { return mTimePerFrame; }
  void SetTimePerFrame(int32_t ticks) { mTimePerFrame = ticks; }

  void AddExtra(const qvWString& text) { mExtras.push_back(text); }
  int32_t GetExtraCount() const { return static_cast<int32_t>(mExtras.size()); }
  bool GetExtra(int32_t index, qvWString& out) const;

  // No check for names already present: the cache file object skips repeats when it reads.
  void AddChannel(const qvWString& name, int32_t dataType, const qvWString& interpretation,
                  int32_t samplingType, int32_t samplingRate, int32_t start, int32_t end);
  int32_t GetChannelCount() const { return static_cast<int32_t>(mChannels.size()); }
  bool GetChannelName(int32_t index, qvWString& out) const;
  bool GetChannelDataType(int32_t index, int32_t& out) const;
  bool GetChannelInterpretation(int32_t index, qvWString& out) const;
  // 1 (irregular) for an index out of range.
  int32_t GetChannelSamplingType(int32_t index) const;
  // -1 for an index out of range.
  int32_t GetChannelSamplingRate(int32_t index) const;
  int32_t GetChannelStartTime(int32_t index) const;
  int32_t GetChannelEndTime(int32_t index) const;

 private:
  const qvCacheChannelInfo* Channel(int32_t index) const;

  qvWString mPath;
  std::vector<qvCacheChannelInfo> mChannels;
  qvWString mVersion;
  std::vector<qvWString> mExtras;
  int32_t mCacheType = kOneFilePerFrame;
  int32_t mRangeStart = 0;
  int32_t mRangeEnd = 0;
  int32_t mTimePerFrame = kDefaultTicksPerFrame;
  bool mHasRange = false;
  qvWString mFormat;
};
