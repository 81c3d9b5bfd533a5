/*
 * Implements the cache object: channel layout, file naming, the XML description round trip and the
 * frame-by-frame write path. ReadDescription or AddChannel fill mChannels, which the object owns
 * and deletes. Each per-channel getter and setter goes through Channel, which turns an
 * out-of-range index into null and so into a false result. Writing needs a back end in mIO and a
 * mode, then BeginFrame, WriteSamples per channel and EndFrame; the per-frame layout opens and
 * closes one file for each frame. SaveDescription writes the XML with the time range taken over
 * all channels.
 */
#include "sdk/cache/qv/qv_cache_file.h"

#include <algorithm>
#include <string>

#include "sdk/cache/qv/qv_cache_channel.h"
#include "sdk/cache/qv/qv_cache_data_type.h"
#include "sdk/cache/qv/qv_cache_description.h"
#include "sdk/cache/qv/qv_cache_file_io.h"
#include "sdk/foundation/znx_alloc.h"

namespace {

// Decimal text through std::to_string with no padding, so 12 becomes 12; frame file names use it
// for the frame and the tick.
qvWString Number(int32_t value) { return qvWString(std::to_string(value).c_str(), qvTextModeUtf8); }

}  // namespace

qvCacheFile* qvCacheFile::Create() { return ZnxNew<qvCacheFile>(); }

void qvCacheFile::Release() {
  // The count starts at 0, so an object never given an AddRef is deleted by its first Release, and
  // one given n AddRefs is deleted by its nth Release.
  if (--mReferences <= 0) ZnxDelete(this);
}

qvCacheFile::~qvCacheFile() {
  // Channels are deleted first. The back end is closed before it is deleted, and the read-ahead
  // back end is released last.
  for (qvCacheChannel* channel : mChannels) ZnxDelete(channel);
  if (mIO && mIO->IsOpen()) mIO->Close();
  ZnxDelete(mIO);
  ReleaseReadAheadIO();
}

bool qvCacheFile::SetTicksPerFrame(int32_t ticks) {
  // Rejecting 0 and negatives keeps the division and remainder in FrameFileName defined.
  if (ticks <= 0) return false;
  mTicksPerFrame = ticks;
  return true;
}

qvWString qvCacheFile::DescriptionFileName(const qvWString& directory, const qvWString& baseName) const {
  return directory + baseName + qvWString(u".xml");
}

bool qvCacheFile::DataFileName(qvWString& out) const {
  if (!mIO) return false;
  out = mDirectory + mBaseName + qvWString(u".") + mIO->GetExtension();
  return true;
}

bool qvCacheFile::FrameFileName(int32_t time, qvWString& out) const {
  if (!mIO) return false;
  // With 250 ticks per frame, time 510 gives Frame2Tick10 and time 500 gives Frame2 alone, because
  // only a positive remainder adds the Tick part.
  qvWString name = mDirectory + mBaseName + qvWString(u"Frame") + Number(time / mTicksPerFrame);
  const int32_t tick = time % mTicksPerFrame;
  if (tick > 0) name.append(u"Tick").append(Number(tick));
  out = name + qvWString(u".") + mIO->GetExtension();
  return true;
}

bool qvCacheFile::ReadDescription(const qvWString& baseName, const qvWString& directory) {
  mDirectory = directory;
  mBaseName = baseName;
  qvCacheDescription description(DescriptionFileName(directory, baseName));
  if (!description.Read()) return false;
  mMode = description.GetCacheType();
  mFormat = description.GetFormat();
  mTicksPerFrame = description.GetTimePerFrame();
  // Extras and channels are appended to whatever the object already holds; nothing is cleared
  // first.
  for (int32_t i = 0; i < description.GetExtraCount(); ++i) {
    qvWString extra;
    description.GetExtra(i, extra);
    mExtras.push_back(extra);
  }
  for (int32_t i = 0; i < description.GetChannelCount(); ++i) {
    qvWString name;
    qvWString interpretation;
    int32_t dataType = 0;
    int32_t existing;
    description.GetChannelName(i, name);
    // A name seen before is skipped, whether it was already in the object or came earlier in this
    // description, so the first channel of each name wins.
    if (FindChannel(name, existing)) continue;
    description.GetChannelInterpretation(i, interpretation);
    description.GetChannelDataType(i, dataType);
    qvCacheChannel* channel = ZnxNew<qvCacheChannel>(name, interpretation, dataType);
    // Sampling type, step, start and end come from the description. The samples themselves stay in
    // the data files.
    channel->SetIrregular(description.GetChannelSamplingType(i));
    channel->mStep = description.GetChannelSamplingRate(i);
    channel->mStart = description.GetChannelStartTime(i);
    channel->mEnd = description.GetChannelEndTime(i);
    mChannels.push_back(channel);
  }
  return true;
}

bool qvCacheFile::WriteDescription(const qvWString& path) {
  qvCacheDescription description(path);
  description.SetCacheType(mMode);
  description.SetFormat(mFormat);
  int32_t start = 0;
  int32_t end = 0;
  // With no channels GetTimeRange leaves both values at 0, so an empty cache writes the range 0 to
  // 0.
  GetTimeRange(start, end);
  description.SetTimeRange(start, end);
  description.SetTimePerFrame(mTicksPerFrame);
  // The version text is fixed here and is not taken from the object.
  description.SetVersion(qvWString(u"2.0"));
  for (const qvWString& extra : mExtras) description.AddExtra(extra);
  for (const qvCacheChannel* c : mChannels)
    description.AddChannel(c->mName, c->mDataType, c->mInterpretation, c->mSamplingKind, c->mStep, c->mStart,
                           c->mEnd);
  return description.Write();
}

bool qvCacheFile::SaveDescription() { return WriteDescription(DescriptionFileName(mDirectory, mBaseName)); }

bool qvCacheFile::GetExtra(int32_t index, qvWString& out) const {
  if (index < 0 || index >= GetExtraCount()) return false;
  out = mExtras[static_cast<size_t>(index)];
  return true;
}

bool qvCacheFile::AddChannel(const qvWString& name, const qvWString& interpretation, int32_t dataType,
                             int32_t& index) {
  // index is set before the duplicate check. On success it is the new channel's position (the old
  // count); on failure it is the count, not the index of the existing channel.
  index = GetChannelCount();
  int32_t existing;
  if (FindChannel(name, existing)) return false;
  mChannels.push_back(ZnxNew<qvCacheChannel>(name, interpretation, dataType));
  return true;
}

bool qvCacheFile::FindChannel(const qvWString& name, int32_t& index) const {
  for (size_t i = 0; i < mChannels.size(); ++i) {
    // A linear scan that returns the first match; AddChannel and ReadDescription skip duplicates,
    // so at most one channel matches.
    if (mChannels[i]->HasName(name)) {
      index = static_cast<int32_t>(i);
      return true;
    }
  }
  return false;
}

qvCacheChannel* qvCacheFile::Channel(int32_t index) const {
  return index >= 0 && index < GetChannelCount() ? mChannels[static_cast<size_t>(index)] : nullptr;
}

const qvCacheChannel* qvCacheFile::GetChannel(int32_t index) const { return Channel(index); }

bool qvCacheFile::GetChannelName(int32_t index, qvWString& out) const {
  const qvCacheChannel* c = Channel(index);
  if (c) out = c->mName;
  return c != nullptr;
}

bool qvCacheFile::GetChannelDataType(int32_t index, int32_t& out) const {
  const qvCacheChannel* c = Channel(index);
  if (c) out = c->mDataType;
  return c != nullptr;
}

bool qvCacheFile::GetChannelInterpretation(int32_t index, qvWString& out) const {
  const qvCacheChannel* c = Channel(index);
  if (c) out = c->mInterpretation;
  return c != nullptr;
}

bool qvCacheFile::HasArrayData(int32_t index) const {
  const qvCacheChannel* c = Channel(index);
  // A channel counts as array data when its type has a nonzero element size, and WriteSamples
  // refuses all other types.
  return c && qvCacheElementSize(c->mDataType) != 0;
}

bool qvCacheFile::IsChannelRegular(int32_t index) const {
  const qvCacheChannel* c = Channel(index);
  return c && c->IsRegular();
}

bool qvCacheFile::GetSamplingType(int32_t index, int32_t& type) const {
  const qvCacheChannel* c = Channel(index);
  if (c) type = c->mSamplingKind;
  return c != nullptr;
}

bool qvCacheFile::SetSamplingType(int32_t index, int32_t type) {
  qvCacheChannel* c = Channel(index);
  if (!c) return false;
  c->SetIrregular(type);
  // Only type 1 triggers BuildChannelTimeIndex, and the result of that build does not affect the
  // return value.
  if (type == 1) BuildChannelTimeIndex(index);
  return true;
}

bool qvCacheFile::GetSamplingRate(int32_t index, int32_t& ticks) const {
  const qvCacheChannel* c = Channel(index);
  if (!c) return false;
  if (!c->IsRegular()) {
    ticks = 0;
    return false;
  }
  ticks = c->mStep;
  return true;
}

bool qvCacheFile::SetSamplingRate(int32_t index, int32_t ticks) {
  qvCacheChannel* c = Channel(index);
  if (c) c->mStep = ticks;
  return c != nullptr;
}

bool qvCacheFile::GetInterpolation(int32_t index, int32_t& kind) const {
  const qvCacheChannel* c = Channel(index);
  if (c) kind = c->mInterpolation;
  return c != nullptr;
}

bool qvCacheFile::SetInterpolation(int32_t index, int32_t kind) {
  qvCacheChannel* c = Channel(index);
  if (c) c->mInterpolation = kind;
  return c != nullptr;
}

bool qvCacheFile::GetStartTime(int32_t index, int32_t& time) const {
  const qvCacheChannel* c = Channel(index);
  if (c) time = c->mStart;
  return c != nullptr;
}

bool qvCacheFile::SetStartTime(int32_t index, int32_t time) {
  qvCacheChannel* c = Channel(index);
  if (c) c->mStart = time;
  return c != nullptr;
}

bool qvCacheFile::GetEndTime(int32_t index, int32_t& time) const {
  const qvCacheChannel* c = Channel(index);
  if (c) time = c->mEnd;
  return c != nullptr;
}

bool qvCacheFile::SetEndTime(int32_t index, int32_t time) {
  qvCacheChannel* c = Channel(index);
  if (c) c->mEnd = time;
  return c != nullptr;
}

bool qvCacheFile::GetTimeRange(int32_t& start, int32_t& end) const {
  // Example: channels spanning 10 to 50 and 0 to 40 give 0 to 50. Seeding from the first channel
  // keeps both results among real channel values.
  if (mChannels.empty()) return false;
  start = mChannels.front()->mStart;
  end = mChannels.front()->mEnd;
  for (const qvCacheChannel* c : mChannels) {
    start = std::min(start, c->mStart);
    end = std::max(end, c->mEnd);
  }
  return true;
}

bool qvCacheFile::ClampTimeRange(int32_t start, int32_t end) {
  for (qvCacheChannel* c : mChannels) {
    // This only narrows. With start 0 and end 100, a channel spanning -5 to 120 becomes 0 to 100,
    // while one spanning 10 to 50 is left alone.
    if (c->mStart < start) c->mStart = start;
    if (c->mEnd > end) c->mEnd = end;
  }
  return true;
}

bool qvCacheFile::SwitchToWriting(qvCacheFileIO* io) {
  // Only a per-frame cache can switch; in every other case the caller keeps ownership of io.
  if (mMode != kOneFilePerFrame || !io) return false;
  // The old back end is closed before it is deleted, and BuildTimeIndex then runs with the new one
  // installed.
  if (mIO && mIO->IsOpen()) mIO->Close();
  ZnxDelete(mIO);
  mIO = io;
  BuildTimeIndex();
  return true;
}

bool qvCacheFile::CopyLayoutTo(qvCacheFile& other) {
  // BuildTimeIndex runs before any channel is copied, and its result is not checked.
  BuildTimeIndex();
  for (const qvCacheChannel* c : mChannels) {
    int32_t index;
    // A failure here returns with the channels before it already added to other and with no extras
    // copied.
    if (!other.AddChannel(c->mName, c->mInterpretation, c->mDataType, index)) return false;
    qvCacheChannel* copy = other.Channel(index);
    copy->mStart = c->mStart;
    copy->mEnd = c->mEnd;
    copy->mStep = c->mStep;
    copy->SetIrregular(c->mSamplingKind);
    // Irregular channels also carry over their sample times, while regular ones need only the
    // step.
    if (!c->IsRegular()) copy->CopyTimesFrom(*c);
  }
  for (const qvWString& extra : mExtras) other.AddExtra(extra);
  return true;
}

bool qvCacheFile::BeginFrame(int32_t time) {
  if (!mIO) return false;
  bool headerWritten = true;
  if (mMode == kOneFilePerFrame) {
    qvWString name;
    // A per-frame cache opens the frame's file and writes a header whose start and end both equal
    // this time. The chain stops at the first failing step, leaving headerWritten false.
    headerWritten = FrameFileName(time, name) && mIO->Open(name) &&
                    mIO->WriteHeader(qvWString(u"0.1"), time, time);
  }
  // A one-file cache must already have its data file open.
  if (!mIO->IsOpen()) return false;
  mIO->BeginFrame();
  // The one-file layout writes the time at the head of the frame group, and that write's result is
  // returned; headerWritten stays true in this branch.
  if (mMode == kOneFile) return mIO->WriteTime(time);
  return headerWritten;
}

bool qvCacheFile::WriteSamples(int32_t index, int32_t time, const void* data, int32_t count) {
  qvCacheChannel* c = Channel(index);
  if (!c) return false;
  // The time is recorded before the back end is checked, so it is kept even when the write below
  // fails. With no mode, this is all that happens.
  c->AddTime(time);
  if (mMode == kNoMode) return true;
  if (!mIO || !mIO->IsOpen()) return false;
  // A name is written only in front of an array, so the file never holds a name without one.
  if (qvCacheElementSize(c->mDataType) == 0 || count < 0 || (count > 0 && !data)) return false;
  // The array is still attempted when the name write fails, and true needs both writes to succeed.
  const bool named = mIO->WriteChannelName(c->mName);
  return WriteArray(c->mDataType, data, count) && named;
}

bool qvCacheFile::WriteArray(int32_t dataType, const void* data, int32_t count) {
  // Dispatches on the data type to the back end's typed writer. Any type outside these five fails.
  switch (dataType) {
    case qvCacheDoubleArray: return mIO->WriteDoubleArray(static_cast<const double*>(data), count);
    case qvCacheDoubleVectorArray: return mIO->WriteDoubleVectorArray(static_cast<const double*>(data), count);
    case qvCacheInt32Array: return mIO->WriteInt32Array(static_cast<const int32_t*>(data), count);
    case qvCacheFloatArray: return mIO->WriteFloatArray(static_cast<const float*>(data), count);
    case qvCacheFloatVectorArray: return mIO->WriteFloatVectorArray(static_cast<const float*>(data), count);
    default: return false;
  }
}

bool qvCacheFile::EndFrame() {
  if (!mIO || !mIO->IsOpen()) return false;
  mIO->EndFrame();
  // Only the per-frame layout closes the file here; a one-file cache keeps its data file open for
  // the next BeginFrame.
  if (mMode == kOneFilePerFrame) mIO->Close();
  return true;
}
