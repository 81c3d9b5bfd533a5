// The read side of a cache file object: the sample-time index, lookups, exact and
// interpolated reads, data-file enumeration, copying samples and the read-ahead buffer.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "sdk/cache/iff/file_system.h"
#include "sdk/cache/qv/qv_cache_channel.h"
#include "sdk/cache/qv/qv_cache_data_type.h"
#include "sdk/cache/qv/qv_cache_file.h"
#include "sdk/cache/qv/qv_cache_file_io.h"
#include "sdk/cache/qv/qv_file_path.h"
#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_number_text.h"

namespace {

// A frame or tick text of a file name, read as the leading integer it holds (0 when none).
int64_t LeadingNumber(const std::string& text) { return ZnxLeadingInteger(text.c_str(), INT64_MIN / 4, INT64_MAX / 4); }

// Values of one array element by data type: 1 for the plain arrays, 3 for the vector ones.
int32_t Components(int32_t type) {
  // For example, a float vector channel of 4 elements holds 12 values, while a float array of 4
  // elements holds 4.
  return type == qvCacheDoubleVectorArray || type == qvCacheFloatVectorArray ? 3 : 1;
}

// Blends the values of a, b (and for the cubic form p0, p3) into out; w in [0, 1].
template <class T>
void LinearBlend(const T* a, const T* b, T* out, size_t n, double w) {
  // Each value is mixed in double and then cast back, so w = 0 gives a and w = 1 gives b. For
  // int32 the cast truncates: a = 10, b = 20, w = 0.25 gives 12.5, stored as 12.
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<T>((1.0 - w) * double(a[i]) + w * double(b[i]));
}

// F is the weight type: double for double arrays, and float for float and int32 arrays. The curve
// passes through p1 at w = 0 and through p2 at w = 1. p0 and p3 only bend it in between.
template <class T, class F>
void CubicBlend(const T* p0, const T* p1, const T* p2, const T* p3, T* out, size_t n, F w) {
  const F half = F(0.5);
  for (size_t i = 0; i < n; ++i) {
    const F a = F(p0[i]);
    const F b = F(p1[i]);
    const F c = F(p2[i]);
    const F d = F(p3[i]);
    // Worked case: p0 = 0, p1 = 0, p2 = 10, p3 = 10, w = 0.5 gives half·(0 + 5 + 30·0.25 −
    // 20·0.125) = half·10 = 5. Integer outputs are truncated by the cast.
    out[i] = static_cast<T>(half * (F(2) * b + (c - a) * w + (F(2) * a - F(5) * b + F(4) * c - d) * w * w +
                                     (F(3) * b - a - F(3) * c + d) * w * w * w));
  }
}

// A block of samples freed with the object.
struct Samples {
  // Owns one ZnxMalloc block, so every early return in the reads below frees its buffers.
  void* data = nullptr;
  ~Samples() { ZnxFree(data); }
};

}  // namespace

// Only channels that are irregular and have no times yet are indexed. In one-file-per-frame mode
// the directory is listed once and the list is shared by all those channels. The first failure
// returns false, and channels indexed before it keep their times.
bool qvCacheFile::BuildTimeIndex() {
  std::vector<int32_t> listed;
  bool haveListing = false;
  for (int32_t i = 0; i < GetChannelCount(); ++i) {
    qvCacheChannel* c = Channel(i);
    if (c->IsRegular() || !c->mTimes.empty()) continue;
    if (mMode == kOneFilePerFrame && !haveListing) {
      if (!ListFrameTimes(listed)) return false;
      haveListing = true;
    }
    // In one-file mode a null list is passed, which IndexChannel never reads in that mode.
    if (!IndexChannel(i, haveListing ? &listed : nullptr)) return false;
  }
  return true;
}

// An unknown index counts as success. The list is passed even when empty, because IndexChannel
// reads it only in one-file-per-frame mode, where it has been filled.
bool qvCacheFile::BuildChannelTimeIndex(int32_t index) {
  qvCacheChannel* c = Channel(index);
  if (!c || c->IsRegular() || !c->mTimes.empty()) return true;
  std::vector<int32_t> listed;
  if (mMode == kOneFilePerFrame && !ListFrameTimes(listed)) return false;
  return IndexChannel(index, &listed);
}

// In per-frame mode, each listed time's file is opened, and the time is recorded when its first
// group holds the channel's name. Files that fail to open are skipped. In one-file mode, every
// group of the data file is walked from the start. Other modes add nothing and succeed.
bool qvCacheFile::IndexChannel(int32_t index, std::vector<int32_t>* listed) {
  qvCacheChannel* c = Channel(index);
  if (mMode == kOneFilePerFrame) {
    for (int32_t t : *listed) {
      qvWString name;
      if (!FrameFileName(t, name)) return false;
      if (!mIO->Open(name)) continue;
      if (mIO->EnterFrame() && mIO->FindChannel(c->mName)) c->AddTime(t);
      mIO->Close();
    }
    return true;
  }
  if (mMode != kOneFile) return true;
  // Rewind closes and reopens the file, so the walk always starts at the first frame group.
  if (!mIO || !mIO->IsOpen() || !mIO->Rewind()) return false;
  while (mIO->EnterFrame()) {
    int32_t t = 0;
    // A group without a readable time ends the walk. The times found so far stay, and the result
    // is still true.
    if (!mIO->ReadFrameTime(t)) break;
    if (mIO->FindChannel(c->mName)) c->AddTime(t);
    mIO->LeaveFrame();
  }
  return true;
}

// Names of the form "<base>Frame<N>[Tick<M>]" give the time N·mTicksPerFrame + M, and a missing
// Tick part counts as 0. For example, base "take", 250 ticks per frame and base name
// "takeFrame3Tick10" give 3·250 + 10 = 760.
bool qvCacheFile::ListFrameTimes(std::vector<int32_t>& times) const {
  times.clear();
  qvWString folder = mDirectory;
  // Forward slashes become backslashes before the path reaches the file system.
  folder.replaceAll(qvWString(u"/"), qvWString(u"\\"));
  FileHandle* handle = FileSystem::Instance().NewFileHandle(folder.localeText());
  if (!handle) return false;
  std::vector<qvWString> names;
  const bool listed = handle->List(names, false).IsOk();
  ZnxDelete(handle);
  if (!listed) return false;
  int32_t start = 0;
  int32_t end = -1;
  // The defaults 0 and −1 admit no time unless GetTimeRange sets them.
  GetTimeRange(start, end);
  qvWString prefix = mBaseName;
  prefix.append(u"Frame");
  for (const qvWString& entry : names) {
    if (entry == u"." || entry == u"..") continue;
    const qvWString base = qvFilePath(entry.wideText()).baseName();
    // The prefix must start the name; a match anywhere else does not count.
    if (base.find(prefix, 0) != 0) continue;
    const qvWString rest = base.substring(prefix.length());
    const uint32_t tick = rest.find(u"Tick", 0);
    const std::string frameText = (tick == qvWString::npos ? rest : rest.substring(0, tick)).utf8Text();
    const std::string tickText = tick == qvWString::npos ? "0" : rest.substring(tick + 4).utf8Text();
    // In 64 bits, so that no frame number overflows; times outside the channels' range drop.
    const int64_t time = LeadingNumber(frameText) * mTicksPerFrame + LeadingNumber(tickText);
    // start and end are int32 values, so a time that passes this test fits when narrowed.
    if (time >= start && time <= end) times.push_back(static_cast<int32_t>(time));
  }
  return true;
}

// The index is built lazily on first query. A failed build is ignored, and the channel answers
// from whatever times it has.
int32_t qvCacheFile::GetChannelSampleCount(int32_t index) {
  if (!Channel(index)) return 0;
  BuildChannelTimeIndex(index);
  return Channel(index)->GetSampleCount();
}

bool qvCacheFile::GetChannelSampleTime(int32_t index, int32_t position, int32_t& time) {
  if (!Channel(index)) return false;
  BuildChannelTimeIndex(index);
  return Channel(index)->GetSampleTime(position, time);
}

bool qvCacheFile::GetChannelNextSampleTime(int32_t index, int32_t time, int32_t& next) {
  if (!Channel(index)) return false;
  BuildChannelTimeIndex(index);
  return Channel(index)->GetNextTime(time, next);
}

// Builds the full index, then takes the earliest later time over all channels. When no channel has
// one, next is left unchanged and false is returned.
bool qvCacheFile::GetNextSampleTime(int32_t time, int32_t& next) {
  BuildTimeIndex();
  bool found = false;
  for (const qvCacheChannel* c : mChannels) {
    int32_t t;
    if (c->GetNextTime(time, t) && (!found || t < next)) {
      next = t;
      found = true;
    }
  }
  return found;
}

// The mirror of GetNextSampleTime: it takes the latest earlier time over all channels.
bool qvCacheFile::GetPreviousSampleTime(int32_t time, int32_t& previous) {
  BuildTimeIndex();
  bool found = false;
  for (const qvCacheChannel* c : mChannels) {
    int32_t t;
    if (c->GetPreviousTime(time, t) && (!found || t > previous)) {
      previous = t;
      found = true;
    }
  }
  return found;
}

// One-file mode has a description file and a data file. Per-frame mode has the description file
// plus one file per distinct sample time, counted from the earliest channel start. For times 0,
// 250 and 500, the count goes 2 → 3 → 4. The all_of test also covers an empty channel list, so
// front() is only reached when channels exist.
int32_t qvCacheFile::GetDataFileCount() {
  if (mMode == kOneFile) return 2;
  if (mMode != kOneFilePerFrame) return 0;
  BuildTimeIndex();
  if (std::all_of(mChannels.begin(), mChannels.end(), [](const qvCacheChannel* c) { return c->IsEmpty(); })) return 0;
  int32_t time = mChannels.front()->mStart;
  for (const qvCacheChannel* c : mChannels) time = std::min(time, c->mStart);
  int32_t count = 2;
  while (GetNextSampleTime(time, time)) ++count;
  return count;
}

// File 0 is the description file. In per-frame mode, file k is the frame file at the time reached
// after k − 1 steps from the earliest start. This numbering matches GetDataFileCount.
bool qvCacheFile::GetDataFileName(int32_t file, qvWString& name) {
  if (file == 0 && (mMode == kOneFile || mMode == kOneFilePerFrame)) {
    name = DescriptionFileName(mDirectory, mBaseName);
    return true;
  }
  if (mMode == kOneFile) return file == 1 && DataFileName(name);
  if (mMode != kOneFilePerFrame || file < 1) return false;
  BuildTimeIndex();
  if (std::all_of(mChannels.begin(), mChannels.end(), [](const qvCacheChannel* c) { return c->IsEmpty(); })) return false;
  int32_t time = mChannels.front()->mStart;
  for (const qvCacheChannel* c : mChannels) time = std::min(time, c->mStart);
  for (int32_t step = 1; step < file; ++step)
    if (!GetNextSampleTime(time, time)) return false;
  return FrameFileName(time, name);
}

bool qvCacheFile::HasSample(int32_t index, int32_t time) {
  qvCacheChannel* c = Channel(index);
  if (!c || !mIO) return false;
  if (mMode == kOneFile) {
    int32_t found = 0;
    // In one-file mode the back end is left positioned inside the found frame; no LeaveFrame
    // follows.
    return mIO->IsOpen() && mIO->FindFrame(time, found) && mIO->FindChannel(c->mName);
  }
  qvWString name;
  if (mMode != kOneFilePerFrame || !FrameFileName(time, name) || !mIO->Open(name)) return false;
  const bool has = mIO->EnterFrame() && mIO->FindChannel(c->mName);
  mIO->Close();
  return has;
}

// The count is read at the stored time at or before `time`. When no previous time exists, the
// channel's start is used. Per-frame mode opens and closes the frame file around the lookup.
bool qvCacheFile::GetSampleCount(int32_t index, int32_t time, int32_t& count) {
  qvCacheChannel* c = Channel(index);
  if (!c) return false;
  BuildChannelTimeIndex(index);
  int32_t at = c->mStart;
  if (c->HasTime(time))
    at = time;
  else
    c->GetPreviousTime(time, at);
  qvWString name;
  if (mMode == kOneFilePerFrame && (!FrameFileName(at, name) || !mIO->Open(name))) return false;
  bool counted = false;
  if (mIO && mIO->IsOpen()) {
    int32_t found = 0;
    const bool positioned = mMode == kOneFilePerFrame ? mIO->EnterFrame() : mIO->FindFrame(at, found);
    if (positioned && mIO->FindChannel(c->mName)) {
      count = mIO->ReadElementCount();
      counted = true;
    }
  }
  if (mMode == kOneFilePerFrame) mIO->Close();
  return counted;
}

// The exact read sets count to the stored count on a mismatch, so the caller's count is restored
// before interpolation is tried.
bool qvCacheFile::ReadSamples(int32_t index, int32_t time, int32_t& count, void** buffer) {
  if (!buffer) return false;
  const int32_t wanted = count;
  if (ReadExact(index, time, count, *buffer)) return true;
  count = wanted;
  return ReadInterpolated(index, time, count, *buffer);
}

// Times outside the channel's [mStart, mEnd] fail at once with count 0. Per-frame mode opens the
// file named for `time` only for this read.
bool qvCacheFile::ReadExact(int32_t index, int32_t time, int32_t& count, void* buffer) {
  const int32_t wanted = count;
  count = 0;
  qvCacheChannel* c = Channel(index);
  if (!c || time < c->mStart || time > c->mEnd) return false;
  // The assignment inside the call gives ReadAt the caller's count again, after it was zeroed
  // above.
  if (mMode == kOneFile) return ReadAt(index, time, count = wanted, buffer);
  if (mMode != kOneFilePerFrame) return false;
  qvWString name;
  if (!FrameFileName(time, name) || !mIO || !mIO->Open(name)) return false;
  count = wanted;
  const bool read = ReadAt(index, time, count, buffer);
  mIO->Close();
  return read;
}

// Reads the channel at one time from the open back end: count in, the caller's elements; out,
// the stored ones.
bool qvCacheFile::ReadAt(int32_t index, int32_t time, int32_t& count, void* buffer) {
  qvCacheChannel* c = Channel(index);
  const int32_t wanted = count;
  count = 0;
  if (!mIO || !mIO->IsOpen()) return false;
  int32_t found = 0;
  // A frame file holds a single frame, so entering its first group is enough there. One-file mode
  // searches for the time instead.
  const bool positioned = mMode == kOneFilePerFrame ? mIO->EnterFrame() : mIO->FindFrame(time, found);
  if (!positioned || !mIO->FindChannel(c->mName)) return false;
  count = mIO->ReadElementCount();
  // A stored count that differs is only reported: the array is not read (nor a buffer made
  // for it), so the caller can size its buffer and ask again.
  const bool read = count == wanted && buffer && ReadArray(mIO, c->mDataType, buffer, count);
  mIO->LeaveFrame();
  return read;
}

// data must hold count elements of the channel's type, which means 3 values per element for vector
// arrays. An unknown type reads nothing.
bool qvCacheFile::ReadArray(qvCacheFileIO* io, int32_t dataType, void* data, int32_t count) {
  switch (dataType) {
    case qvCacheDoubleArray: return io->ReadDoubleArray(static_cast<double*>(data), count);
    case qvCacheDoubleVectorArray: return io->ReadDoubleVectorArray(static_cast<double*>(data), count);
    case qvCacheInt32Array: return io->ReadInt32Array(static_cast<int32_t*>(data), count);
    case qvCacheFloatArray: return io->ReadFloatArray(static_cast<float*>(data), count);
    case qvCacheFloatVectorArray: return io->ReadFloatVectorArray(static_cast<float*>(data), count);
    default: return false;
  }
}

// mInterpolation selects the method: 0 none, 1 the previous sample, 2 the next sample, 3 linear, 4
// cubic. Times before the start or after the end clamp to the sample at that end. For example,
// with times 0 and 250, time 100 and method 3, the result blends 0 and 250 with w = 0.4.
bool qvCacheFile::ReadInterpolated(int32_t index, int32_t time, int32_t& count, void* buffer) {
  qvCacheChannel* c = Channel(index);
  if (!c || c->mInterpolation == 0) return false;
  BuildChannelTimeIndex(index);
  if (c->IsEmpty()) return false;
  if (time <= c->mStart) return ReadExact(index, c->mStart, count, buffer);
  if (time >= c->mEnd) return ReadExact(index, c->mEnd, count, buffer);
  int32_t t0 = 0;
  int32_t t1 = 0;
  if (!c->GetPreviousTime(time, t0) || !c->GetNextTime(time, t1)) return false;
  switch (c->mInterpolation) {
    case 1: return ReadExact(index, t0, count, buffer);
    case 2: return ReadExact(index, t1, count, buffer);
    case 3: return Blend(index, time, t0, t1, count, buffer, false);
    case 4: return Blend(index, time, t0, t1, count, buffer, true);
    default: return false;
  }
}

bool qvCacheFile::Blend(int32_t index, int32_t time, int32_t t0, int32_t t1, int32_t& count, void* buffer,
                        bool cubic) {
  qvCacheChannel* c = Channel(index);
  const int32_t n = count;
  // Both neighbours are read with the caller's count, so a neighbour stored with another count
  // fails the read.
  if (n <= 0 || !buffer) return false;
  Samples a{AllocateSamples(index, n)};
  Samples b{AllocateSamples(index, n)};
  if (!a.data || !b.data) return false;
  int32_t countA = n;
  int32_t countB = n;
  if (!ReadExact(index, t0, countA, a.data) || !ReadExact(index, t1, countB, b.data)) {
    // A regular channel whose data files miss some of its times: its times are taken from the
    // files present, and the read tried again.
    if (!c->IsRegular()) return false;
    c->SetIrregular(1);
    // The retry goes back through ReadInterpolated, whose BuildChannelTimeIndex call can then
    // index the channel from the files present.
    count = n;
    return ReadInterpolated(index, time, count, buffer);
  }
  // The differences are taken in 64 bits so that extreme int32 times cannot overflow. For example,
  // t0 = 0, t1 = 250 and time = 100 give 0.4.
  const double w = double(int64_t(time) - t0) / double(int64_t(t1) - t0);
  // Elements times components: 2 double vectors make 6 values.
  const size_t values = static_cast<size_t>(n) * static_cast<size_t>(Components(c->mDataType));
  Samples p0;
  Samples p3;
  const void* before = a.data;
  const void* after = b.data;
  // The outer points come from the times just before t0 and just after t1. When such a time is
  // missing or fails to read, the end sample a or b itself stands in.
  if (cubic) {
    int32_t tBefore = 0;
    int32_t tAfter = 0;
    if (c->GetPreviousTime(t0, tBefore)) {
      p0.data = AllocateSamples(index, n);
      int32_t got = n;
      if (p0.data && ReadExact(index, tBefore, got, p0.data)) before = p0.data;
    }
    if (c->GetNextTime(t1, tAfter)) {
      p3.data = AllocateSamples(index, n);
      int32_t got = n;
      if (p3.data && ReadExact(index, tAfter, got, p3.data)) after = p3.data;
    }
  }
  switch (c->mDataType) {
    case qvCacheDoubleArray:
    case qvCacheDoubleVectorArray:
      if (cubic)
        CubicBlend(static_cast<const double*>(before), static_cast<const double*>(a.data), static_cast<const double*>(b.data),
                   static_cast<const double*>(after), static_cast<double*>(buffer), values, w);
      else
        LinearBlend(static_cast<const double*>(a.data), static_cast<const double*>(b.data), static_cast<double*>(buffer), values, w);
      break;
    case qvCacheFloatArray:
    case qvCacheFloatVectorArray:
      if (cubic)
        CubicBlend(static_cast<const float*>(before), static_cast<const float*>(a.data), static_cast<const float*>(b.data),
                   static_cast<const float*>(after), static_cast<float*>(buffer), values, static_cast<float>(w));
      else
        LinearBlend(static_cast<const float*>(a.data), static_cast<const float*>(b.data), static_cast<float*>(buffer), values, w);
      break;
    case qvCacheInt32Array:
      if (cubic)
        CubicBlend(static_cast<const int32_t*>(before), static_cast<const int32_t*>(a.data), static_cast<const int32_t*>(b.data),
                   static_cast<const int32_t*>(after), static_cast<int32_t*>(buffer), values, static_cast<float>(w));
      else
        LinearBlend(static_cast<const int32_t*>(a.data), static_cast<const int32_t*>(b.data), static_cast<int32_t*>(buffer), values, w);
      break;
    default:
      return false;
  }
  // On success, count reports the caller's element count, the same as every read used.
  count = n;
  return true;
}

// The block is uninitialised. It is null for an unknown channel, a type of size 0, or a count of 0
// or less.
void* qvCacheFile::AllocateSamples(int32_t index, int32_t count) const {
  const qvCacheChannel* c = Channel(index);
  const size_t size = c ? qvCacheElementSize(c->mDataType) : 0;
  if (!size || count <= 0) return nullptr;
  return ZnxMalloc(size * static_cast<size_t>(count));
}

// Both channels must share a known data type. With usePrevious, a missing sample takes its count
// from the file-wide previous sample time, not from that channel's own times. The value is then
// read exactly, or interpolated at `time`, and written only if its count matches.
bool qvCacheFile::CopySample(qvCacheFile& source, int32_t sourceIndex, qvCacheFile& target, int32_t targetIndex,
                             int32_t time, bool usePrevious) {
  const qvCacheChannel* from = source.Channel(sourceIndex);
  const qvCacheChannel* to = target.Channel(targetIndex);
  if (!from || !to || from->mDataType != to->mDataType || !qvCacheElementSize(from->mDataType)) return false;
  int32_t n = 0;
  if (!usePrevious || source.HasSample(sourceIndex, time)) {
    if (!source.HasSample(sourceIndex, time) || !source.GetSampleCount(sourceIndex, time, n)) return false;
  } else {
    int32_t previous = 0;
    if (!source.GetPreviousSampleTime(time, previous) || !source.GetSampleCount(sourceIndex, previous, n)) return false;
  }
  Samples buffer{source.AllocateSamples(sourceIndex, n)};
  if (!buffer.data) return false;
  int32_t count = n;
  if (!source.ReadExact(sourceIndex, time, count, buffer.data)) {
    count = n;
    if (!source.ReadInterpolated(sourceIndex, time, count, buffer.data)) return false;
  }
  return count != 0 && count == n && target.WriteSamples(targetIndex, time, buffer.data, n);
}

bool qvCacheFile::CopySample(qvCacheFile& source, const qvWString& sourceName, qvCacheFile& target,
                             const qvWString& targetName, int32_t time, bool usePrevious) {
  int32_t i = 0;
  int32_t j = 0;
  // The target name is resolved before the source name, and either failure returns false.
  if (!target.FindChannel(targetName, j) || !source.FindChannel(sourceName, i)) return false;
  return CopySample(source, i, target, j, time, usePrevious);
}

void qvCacheFile::ReleaseReadAheadIO() {
  if (mReadAheadIO && mReadAheadIO->IsOpen()) mReadAheadIO->Close();
  ZnxDelete(mReadAheadIO);
  mReadAheadIO = nullptr;
}

// Sizes below 3 are ignored. A size of 3 makes a window of the current time, one later time and
// one earlier time.
void qvCacheFile::SetBufferSize(int32_t size) {
  if (size >= 3) mBufferSize = size;
}

void qvCacheFile::ShrinkBuffer() {
  // Shrinks by a tenth, at least 1: 20 becomes 18. At 3 the step of 1 would go below 3, so the
  // size stays.
  const int32_t step = std::max(1, static_cast<int32_t>(mBufferSize * 0.1f));
  if (mBufferSize - step >= 3) mBufferSize -= step;
}

void qvCacheFile::SetCurrentTime(int32_t time) {
  mCurrentTime = time;
  mHasCurrentTime = true;
}

// time is copied even when unset; only the return value says whether it was ever set.
bool qvCacheFile::GetCurrentTime(int32_t& time) const {
  time = mCurrentTime;
  return mHasCurrentTime;
}

// The order is the current time, up to mBufferSize − 2 later times, then the single previous time,
// so the window holds at most mBufferSize entries.
void qvCacheFile::ReadAheadWindow(int32_t time, std::vector<int32_t>& window) {
  window.assign(1, time);
  int32_t t = time;
  for (int32_t i = 0; i < mBufferSize - 2 && GetNextSampleTime(t, t); ++i) window.push_back(t);
  int32_t previous = 0;
  if (GetPreviousSampleTime(time, previous)) window.push_back(previous);
}

// Picks the first time in window order at which some channel has a stored sample that is not yet
// loaded. In verbose mode, the percentage printed is position / window size: position 2 of 5
// prints 40%.
bool qvCacheFile::NextTimeToBuffer(int32_t& time) {
  if (!mHasCurrentTime) return false;
  std::vector<int32_t> window;
  ReadAheadWindow(mCurrentTime, window);
  for (size_t position = 0; position < window.size(); ++position) {
    for (const qvCacheChannel* c : mChannels) {
      int32_t record;
      if (!c->HasTime(window[position]) || c->FindRecord(window[position], record)) continue;
      if (mVerbose) {
        const int32_t level = static_cast<int32_t>(float(position) * 100.0f / float(window.size()));
        std::printf("cacheBuffer %d%% full\n", level);
      }
      time = window[position];
      return true;
    }
  }
  return false;
}

bool qvCacheFile::BufferTime(int32_t time) {
  std::vector<int32_t> window;
  // The records to keep come from the window around the current time, not around `time`.
  ReadAheadWindow(mCurrentTime, window);
  return LoadTime(time, window, mReadAheadIO);
}

// Each channel over the buffer size first evicts one record outside `keep`. Then every channel
// named in the frame group is loaded, and names this cache lacks are skipped. Any allocation, read
// or add failure stops the load, and records added before it stay. Modes other than the two file
// modes load nothing.
bool qvCacheFile::LoadTime(int32_t time, const std::vector<int32_t>& keep, qvCacheFileIO* io) {
  for (qvCacheChannel* c : mChannels)
    if (c->GetRecordCount() > mBufferSize) c->EvictOneRecord(keep);
  qvWString name;
  if (mMode == kOneFilePerFrame && (!io || !FrameFileName(time, name) || !io->Open(name))) return false;
  // In per-frame mode the frame file is closed on every exit path.
  auto finish = [&](bool result) {
    if (mMode == kOneFilePerFrame && io) io->Close();
    return result;
  };
  if (!io || !io->IsOpen()) return finish(false);
  int32_t found = 0;
  const bool positioned = mMode == kOneFilePerFrame ? io->EnterFrame() : (mMode == kOneFile && io->FindFrame(time, found));
  if (!positioned) return finish(false);
  qvWString channelName;
  while (io->ReadChannelName(channelName)) {
    const int32_t n = io->ReadElementCount();
    int32_t index;
    if (!FindChannel(channelName, index)) continue;
    qvCacheChannel* c = Channel(index);
    Samples samples{AllocateSamples(index, n)};
    if (!samples.data || !ReadArray(io, c->mDataType, samples.data, n) ||
        !c->AddArrayRecord(samples.data, n, true, time, false)) {
      io->LeaveFrame();
      return finish(false);
    }
  }
  io->LeaveFrame();
  return finish(true);
}
