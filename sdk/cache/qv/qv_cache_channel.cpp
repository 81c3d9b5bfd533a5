/*
 * Keeps a cache channel's sample times and its sample records. Times are held either as a regular
 * range, mStart to mEnd every mStep ticks, or as an ascending list in mTimes, and every query
 * (count, sample time, membership, previous and next) branches on that kind. AddTime keeps a
 * channel regular while each new time extends the range by one step; otherwise TurnIrregular
 * expands the range into the list. Lists longer than kDirectSearch are searched through a bucket
 * index: appends keep it valid, while insertions and replacements of the list mark it stale, and
 * it is rebuilt on the next search. Records are kept one per time in ascending order, and their
 * data is released only when mOwnsData is set and the data type is an array type.
 */
#include "sdk/cache/qv/qv_cache_channel.h"

#include <algorithm>
#include <cstring>

#include "sdk/cache/qv/qv_cache_data_type.h"
#include "sdk/foundation/znx_alloc.h"

namespace {

// Double and array types get 3 and every other type gets 1; the constructor stores the result in
// mInterpolation.
int32_t DefaultInterpolation(int32_t dataType) {
  switch (dataType) {
    case qvCacheDouble:
    case qvCacheDoubleArray:
    case qvCacheDoubleVectorArray:
    case qvCacheFloatArray:
    case qvCacheFloatVectorArray:
      return 3;  // linear
    default:
      return 1;  // the previous sample
  }
}

// Used to reject 64-bit results of tick arithmetic that a 32-bit time cannot hold.
bool FitsInt32(int64_t value) { return value >= INT32_MIN && value <= INT32_MAX; }

}  // namespace

qvCacheChannel::qvCacheChannel(const qvWString& name, const qvWString& interpretation, int32_t dataType)
    : mName(name), mInterpretation(interpretation), mDataType(dataType),
      mInterpolation(DefaultInterpolation(dataType)) {}

// The member defaults give mStart 0 and mEnd -1, a regular range whose end lies before its start,
// so the channel has no samples.
qvCacheChannel::qvCacheChannel() = default;

// The channel owns its records, so destruction releases their data where it is owned and deletes
// the records.
qvCacheChannel::~qvCacheChannel() { ClearRecords(); }

bool qvCacheChannel::HasInterpretation(qvCacheChannel* const* channel, const qvWString& interpretation) {
  // Both pointer levels are checked, so a null list or a null entry simply fails the match.
  return channel && *channel && (*channel)->mInterpretation == interpretation;
}

// A regular channel over a range without a usable step has no sample time either.
bool qvCacheChannel::IsEmpty() const { return GetSampleCount() == 0; }

// Regular counts come from the range: start 0, end 100, step 10 gives (100 - 0) / 10 + 1 = 11. A
// range spanning more than INT32_MAX steps can arise from the full 32-bit range, so the count is
// clamped.
int32_t qvCacheChannel::GetSampleCount() const {
  if (!IsRegular()) return static_cast<int32_t>(mTimes.size());
  if (mEnd < mStart) return 0;
  if (mEnd == mStart) return 1;
  if (mStep <= 0) return 0;
  const int64_t count = (int64_t(mEnd) - mStart) / mStep + 1;
  return count > INT32_MAX ? INT32_MAX : static_cast<int32_t>(count);
}

bool qvCacheChannel::GetSampleTime(int32_t index, int32_t& time) const {
  if (index < 0 || index >= GetSampleCount()) return false;
  // One sample sits at mStart. Otherwise an irregular channel reads its list, and a regular one
  // computes start + index * step in 64 bits, which stays within the end because index is below
  // the count.
  if (GetSampleCount() == 1)
    time = mStart;
  else if (!IsRegular())
    time = mTimes[static_cast<size_t>(index)];
  else
    time = static_cast<int32_t>(mStart + int64_t(index) * mStep);
  return true;
}

bool qvCacheChannel::HasTime(int32_t time) const {
  if (!IsRegular()) {
    const size_t at = FirstTimeAtOrAfter(time, false);
    return at < mTimes.size() && mTimes[at] == time;
  }
  if (mStart == mEnd && mStart == time) return true;
  if (mStep <= 0 || mStart > mEnd || time < mStart || time > mEnd) return false;
  // A time is on the grid when its offset from the start is a whole number of steps: with start 0
  // and step 10, time 25 leaves 5 and fails, while 30 leaves 0.
  return (int64_t(time) - mStart) % mStep == 0;
}

bool qvCacheChannel::GetPreviousTime(int32_t time, int32_t& previous) const {
  // Both kinds bound the query by mStart and mEnd: nothing lies before the first sample, and any
  // time past the last has the last as its previous.
  if (time <= mStart) return false;
  if (time > mEnd) {
    previous = mEnd;
    return true;
  }
  if (IsRegular()) {
    if (mStep <= 0) return false;
    const int64_t offset = int64_t(time) - mStart;
    // The previous time must be strictly earlier, so an offset on the grid is lowered by one
    // before flooring. With start 0 and step 10, time 20 gives u 19 and previous 10, while time 25
    // gives u 25 and previous 20; the offset is positive here, so integer division floors.
    const int64_t u = offset % mStep == 0 ? offset - 1 : offset;
    previous = static_cast<int32_t>(mStart + (u / mStep) * mStep);
    return true;
  }
  const size_t at = FirstTimeAtOrAfter(time, false);
  // The first time at or after time is found; the one before it is the latest time strictly
  // earlier.
  if (at == 0) return false;
  previous = mTimes[at - 1];
  return true;
}

bool qvCacheChannel::GetNextTime(int32_t time, int32_t& next) const {
  if (time < mStart) {
    next = mStart;
    return true;
  }
  // A time at or past the end has no next time.
  if (time >= mEnd) return false;
  if (IsRegular()) {
    if (mStep <= 0) return false;
    // The offset is floored to a step and one step is added: with start 0 and step 10, both time
    // 25 and time 20 give 30.
    const int64_t value = mStart + ((int64_t(time) - mStart) / mStep + 1) * mStep;
    if (!FitsInt32(value)) return false;
    next = static_cast<int32_t>(value);
    return true;
  }
  // Searching past time gives the first listed time strictly after it.
  const size_t at = FirstTimeAtOrAfter(time, true);
  if (at == mTimes.size()) return false;
  next = mTimes[at];
  return true;
}

void qvCacheChannel::AddTime(int32_t time) {
  if (IsRegular())
    AddRegularTime(time);
  else
    AddListedTime(time);
}

void qvCacheChannel::AddRegularTime(int32_t time) {
  // A channel without samples takes time as its only sample, with step 0 meaning no step is set
  // yet.
  if (mEnd < mStart) {
    mStart = mEnd = time;
    mStep = 0;
    return;
  }
  if (mStart == mEnd) {
    if (time == mStart) return;
    // A step wider than 32 bits cannot be kept: such a pair is listed instead.
    const int64_t step = time > mStart ? int64_t(time) - mStart : int64_t(mEnd) - time;
    if (!FitsInt32(step)) return TurnIrregular(time);
    if (time > mStart)
      mEnd = time;
    else
      mStart = time;
    mStep = static_cast<int32_t>(step);
    return;
  }
  // A range without a positive step cannot be extended on a grid, so any new time turns it
  // irregular.
  if (mStep <= 0) return TurnIrregular(time);
  // Outside the range, a time keeps the channel regular only when it lies exactly one step past an
  // end: with 0, 10, 20, 30, time 40 extends it, while 35 or 50 turns it irregular. A time inside
  // the range that is on the grid is already a sample and changes nothing.
  if (time < mStart) {
    if (int64_t(mStart) - time == mStep)
      mStart = time;
    else
      TurnIrregular(time);
  } else if (time > mEnd) {
    if (int64_t(time) - mEnd == mStep)
      mEnd = time;
    else
      TurnIrregular(time);
  } else if ((int64_t(time) - mStart) % mStep != 0) {
    TurnIrregular(time);
  }
}

void qvCacheChannel::AddListedTime(int32_t time) {
  // mStart and mEnd follow the list's first and last times, and the neighbour queries use them as
  // bounds.
  if (mTimes.empty()) {
    mStart = mEnd = time;
  } else {
    mStart = std::min(mStart, time);
    mEnd = std::max(mEnd, time);
  }
  // Times mostly arrive in order: appending is the common case, and keeps the index.
  if (mTimes.empty() || time > mTimes.back()) {
    mTimes.push_back(time);
    return;
  }
  // time is at most the last listed time here, so the search cannot return end and *at is valid;
  // an equal time is a repeat and is dropped.
  const auto at = std::lower_bound(mTimes.begin(), mTimes.end(), time);
  if (*at != time) {
    mTimes.insert(at, time);
    // An insertion shifts the positions the buckets hold, so the index must be rebuilt before it
    // is used again.
    mIndexStale = true;
  }
}

size_t qvCacheChannel::FirstTimeAtOrAfter(int32_t time, bool after) const {
  const auto search = [after, time](std::vector<int32_t>::const_iterator first,
                                    std::vector<int32_t>::const_iterator last) {
    return after ? std::upper_bound(first, last, time) : std::lower_bound(first, last, time);
  };
  const auto begin = mTimes.begin();
  const size_t n = mTimes.size();
  // Short lists are searched whole, without the index.
  if (n <= kDirectSearch) return static_cast<size_t>(search(begin, mTimes.end()) - begin);
  // Times appended since the index was made are searched on their own until they are many.
  if (mIndexStale || n - mIndexed > mIndexed / 2) RebuildIndex();
  const int32_t first = mTimes.front();
  const int32_t lastIndexed = mTimes[mIndexed - 1];
  // Both the at-or-after and the past position of a time before the first are 0.
  if (time < first) return 0;
  // Every indexed time is at most lastIndexed and the list has no repeats, so for these times the
  // answer lies in the appended tail or is its end.
  if (time > lastIndexed || (after && time == lastIndexed))
    return static_cast<size_t>(search(begin + static_cast<std::ptrdiff_t>(mIndexed), mTimes.end()) - begin);
  // The bucket of the time holds every listed time of its stretch: the answer lies in it or is
  // the first time of the next one.
  const size_t bucket = static_cast<size_t>((int64_t(time) - first) / mBucketWidth);
  // Here first <= time <= lastIndexed, so bucket is at most the last bucket and bucket + 1 is a
  // valid entry of mBucketStart.
  return static_cast<size_t>(search(begin + mBucketStart[bucket], begin + mBucketStart[bucket + 1]) - begin);
}

// Buckets of equal stretches of time from the first listed time to the last, about two times
// a bucket, each holding the position of its first time.
void qvCacheChannel::RebuildIndex() const {
  mIndexed = mTimes.size();
  // span and width are 64-bit because listed times can stretch across the whole 32-bit range.
  const int64_t span = int64_t(mTimes.back()) - mTimes.front() + 1;
  const int64_t wanted = std::max<int64_t>(1, static_cast<int64_t>(mIndexed / 2));
  // Width is chosen for about one bucket per two times: 3000 times over 15000 ticks give wanted
  // 1500, width 10 and 1500 buckets. Width is rounded up, so the number of buckets never exceeds
  // wanted.
  mBucketWidth = (span + wanted - 1) / wanted;
  const size_t buckets = static_cast<size_t>((span + mBucketWidth - 1) / mBucketWidth);
  // Every entry starts at mIndexed, so the end entry at position buckets, which no time reaches,
  // marks the end of the indexed part.
  mBucketStart.assign(buckets + 1, static_cast<uint32_t>(mIndexed));
  size_t next = 0;
  for (size_t i = 0; i < mIndexed && next <= buckets; ++i) {
    // Each time fills every bucket up to its own that is not yet started, so an empty bucket
    // points at the next time and a search there yields that time.
    const size_t bucket = static_cast<size_t>((int64_t(mTimes[i]) - mTimes.front()) / mBucketWidth);
    while (next <= bucket) mBucketStart[next++] = static_cast<uint32_t>(i);
  }
  mIndexStale = false;
}

void qvCacheChannel::TimesChanged() { mIndexStale = true; }

void qvCacheChannel::TurnIrregular(int32_t time) {
  // MakeIrregular converts only kind 1, so the kind is set first.
  mSamplingKind = 1;
  MakeIrregular(time);
}

void qvCacheChannel::SetIrregular(int32_t kind) {
  mSamplingKind = kind;
  // Kind 0 drops the list, and mStart, mEnd and mStep, left as they are, serve as the range again.
  if (kind == 0) {
    mTimes.clear();
    TimesChanged();
  }
}

void qvCacheChannel::MakeIrregular(int32_t time) {
  // Any kind other than 1 leaves the channel unchanged.
  if (mSamplingKind != 1) return;
  // The regular times in force before the call: start, start + step, ... up to end; the one
  // sample of a channel whose start is its end; none when a range has no usable step.
  const int64_t start = mStart;
  const int64_t end = mEnd;
  const int64_t step = mStep;
  // The range is copied first because AddListedTime overwrites mStart and mEnd as times go in.
  std::vector<int32_t> former;
  if (start == end) {
    former.push_back(static_cast<int32_t>(start));
  } else if (start < end && step > 0) {
    former.reserve(static_cast<size_t>((end - start) / step + 1));
    // t is 64-bit so that stepping past an end near INT32_MAX cannot overflow. The former times go
    // in ascending order, so each one is an append.
    for (int64_t t = start; t <= end; t += step) former.push_back(static_cast<int32_t>(t));
  }
  mTimes.clear();
  TimesChanged();
  for (int32_t t : former) AddListedTime(t);
  // The new time is added like any other and is inserted if it falls between the former ones: 0 to
  // 30 every 10, plus 35, gives 0, 10, 20, 30, 35.
  AddListedTime(time);
}

bool qvCacheChannel::CopyTimesFrom(const qvCacheChannel& other) {
  // This channel must be listed (kind 1) and the other not regular; only the list is copied, not
  // mStart or mEnd.
  if (mSamplingKind != 1 || other.mSamplingKind == 0) return false;
  mTimes = other.mTimes;
  TimesChanged();
  return true;
}

bool qvCacheChannel::GetTimes(std::vector<int32_t>& out) const {
  if (IsRegular()) return false;
  out = mTimes;
  return true;
}

bool qvCacheChannel::AddArrayRecord(const void* data, int32_t count, bool copy, int32_t time, bool addTime) {
  void* kept = const_cast<void*>(data);
  const size_t elementSize = qvCacheElementSize(mDataType);
  // A copy is made only for a type with an element size; otherwise the caller's pointer is kept as
  // given. A negative count is refused only when copying.
  if (copy && elementSize) {
    if (count < 0) return false;
    const size_t bytes = static_cast<size_t>(count) * elementSize;
    // A zero count still allocates one byte, so the record holds its own block for the channel to
    // free.
    kept = ZnxMalloc(bytes ? bytes : 1);
    if (!kept) return false;
    if (bytes) std::memcpy(kept, data, bytes);
  }
  // A record replaced at the same time has its data released under the ownership in force before
  // this call, because mOwnsData is set only afterwards.
  InsertRecord(ZnxNew<CacheArraySample>(time, kept, count));
  if (addTime) AddTime(time);
  // mOwnsData is one flag for the whole channel, set by the latest add, and FreeRecordData
  // consults it for every record.
  mOwnsData = copy;
  return true;
}

void qvCacheChannel::AddDoubleRecord(double value, int32_t time) {
  // Double records carry no data pointer, so there is nothing for the channel to own.
  mOwnsData = false;
  InsertRecord(ZnxNew<CacheDoubleSample>(time, value));
  AddTime(time);
}

void qvCacheChannel::InsertRecord(CacheSample* record) {
  if (!record) return;
  // A linear walk keeps records sorted by time: a record at the same time is replaced in place,
  // the new record goes before the first later one, and a record later than all is appended.
  for (auto at = mRecords.begin(); at != mRecords.end(); ++at) {
    if ((*at)->GetTime() == record->GetTime()) {
      // The old record's data and the record itself are released before its slot is overwritten,
      // since nothing else holds them.
      FreeRecordData(*at);
      DeleteRecord(*at);
      *at = record;
      return;
    }
    if ((*at)->GetTime() > record->GetTime()) {
      mRecords.insert(at, record);
      return;
    }
  }
  mRecords.push_back(record);
}

bool qvCacheChannel::FindRecord(int32_t time, int32_t& index) const {
  // A linear scan; because records are sorted, the index is the record's rank by time.
  for (size_t i = 0; i < mRecords.size(); ++i) {
    if (mRecords[i]->GetTime() == time) {
      index = static_cast<int32_t>(i);
      return true;
    }
  }
  return false;
}

bool qvCacheChannel::GetArrayRecord(int32_t time, void*& data, int32_t& count) const {
  int32_t index;
  if (!FindRecord(time, index)) return false;
  // The pointer stays with the channel and remains valid until the record is replaced, evicted or
  // cleared; a double record gives null and 0.
  data = mRecords[static_cast<size_t>(index)]->GetData();
  count = mRecords[static_cast<size_t>(index)]->GetCount();
  return true;
}

bool qvCacheChannel::CopyArrayRecord(void* destination, int32_t count, int32_t time) const {
  int32_t index;
  const size_t elementSize = qvCacheElementSize(mDataType);
  // A data type without an element size has no array form, so nothing is copied.
  if (!FindRecord(time, index) || !elementSize || count < 0) return false;
  const CacheSample* record = mRecords[static_cast<size_t>(index)];
  // The caller's count must equal the record's, so the copy reads exactly the record's elements.
  if (record->GetCount() != count || (count > 0 && !record->GetData())) return false;
  if (count > 0) std::memcpy(destination, record->GetData(), static_cast<size_t>(count) * elementSize);
  return true;
}

bool qvCacheChannel::GetDoubleRecord(int32_t time, double& value) const {
  int32_t index;
  if (!FindRecord(time, index)) return false;
  value = mRecords[static_cast<size_t>(index)]->GetValue();
  return true;
}

void qvCacheChannel::EvictOneRecord(const std::vector<int32_t>& keep) {
  for (auto at = mRecords.begin(); at != mRecords.end(); ++at) {
    // Records are in ascending time, so the first one not kept is the earliest; if every record is
    // kept, nothing is evicted.
    if (std::find(keep.begin(), keep.end(), (*at)->GetTime()) != keep.end()) continue;
    FreeRecordData(*at);
    DeleteRecord(*at);
    // The walk returns right after erase, so the invalidated iterator is never used again.
    mRecords.erase(at);
    return;
  }
}

void qvCacheChannel::ClearRecords() {
  for (CacheSample* record : mRecords) {
    FreeRecordData(record);
    DeleteRecord(record);
  }
  mRecords.clear();
}

void qvCacheChannel::FreeRecordData(CacheSample* record) const {
  // Only types from qvCacheDoubleArray to qvCacheFloatVectorArray have their data freed. The
  // record's pointer is not cleared, so callers delete or replace the record right after.
  if (mOwnsData && record && record->GetData() && mDataType >= qvCacheDoubleArray &&
      mDataType <= qvCacheFloatVectorArray)
    ZnxFree(record->GetData());
}

void qvCacheChannel::DeleteRecord(CacheSample* record) const { ZnxDelete(record); }
