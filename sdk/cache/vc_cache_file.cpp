/*
 * Wraps one qvCacheFile, made in the constructor and released in the destructor, behind plain C
 * types. Each method turns UTF-8 char* arguments into qvWString, with null read as empty, and
 * hands texts back as new UTF-8 blocks from duplicateMultiByte; otherwise it forwards to the
 * cache. Both opens install a qvCacheFileIffIO back end built from the cache's format. Reading
 * gets that format from the description, so the description must be read first. Writing sets
 * directory, base name, mode and format before a one-file cache opens its data file and writes the
 * header. The converters write PC2 samples as VC frames, and read VC samples at a fixed step into
 * a PC2 written under a temporary name that is committed only at the end.
 */
#include "sdk/cache/vc_cache_file.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "sdk/cache/pc2_cache_file.h"
#include "sdk/cache/qv/qv_cache_data_type.h"
#include "sdk/cache/qv/qv_cache_file.h"
#include "sdk/cache/qv/qv_cache_file_iff_io.h"
#include "sdk/cache/qv/qv_file_path.h"
#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_replacing_file.h"

namespace {

// A null pointer becomes an empty text, so every char* argument of the adapter may be null.
qvWString Text(const char* utf8) { return qvWString(utf8 ? utf8 : "", qvTextModeUtf8); }

// The returned block belongs to the caller, who frees it with ZnxFree, as the tests do.
char* Out(const qvWString& text) { return text.duplicateMultiByte(qvTextModeUtf8); }

// The back end is a ZnxNew block; SwitchToWriting frees it itself when the cache does not take it.
qvCacheFileIO* NewBackEnd(int32_t mode, const qvWString& format) { return ZnxNew<qvCacheFileIffIO>(mode, format); }

}  // namespace

VcCacheFile::VcCacheFile() : mCache(qvCacheFile::Create()) {}

VcCacheFile::~VcCacheFile() {
  // Release runs only for a non-null cache, so a failed Create does not crash here.
  if (mCache) mCache->Release();
}

bool VcCacheFile::OpenRead(const char* baseName, const char* directory) {
  // The description comes first because the back end below is built with the format it records.
  if (!mCache->ReadDescription(Text(baseName), Text(directory))) return false;
  mCache->SetIO(NewBackEnd(qvCacheFileIO::kRead, mCache->GetFormat()));
  if (mCache->GetMode() == qvCacheFile::kOneFile) {
    qvWString data;
    return mCache->DataFileName(data) && mCache->GetIO()->Open(data);
  }
  // A description whose mode is neither of the two known ones fails even though it was read.
  return mCache->GetMode() == qvCacheFile::kOneFilePerFrame;
}

bool VcCacheFile::OpenWrite(const char* directory, const char* baseName, int32_t perFrame, const char* format,
                            int32_t ticksPerFrame) {
  // Only 0 and 1 are accepted, and the check runs before any cache state is set, so a rejected
  // flag leaves the cache untouched.
  if (perFrame != 0 && perFrame != 1) return false;
  // Frame file names divide by the ticks per frame.
  if (!mCache->SetTicksPerFrame(ticksPerFrame)) return false;
  mCache->SetDirectory(Text(directory));
  mCache->SetBaseName(Text(baseName));
  mCache->SetMode(perFrame == 0 ? qvCacheFile::kOneFile : qvCacheFile::kOneFilePerFrame);
  // The same format goes to the back end and to the cache, where OpenRead and SwitchToWriting read
  // it back through GetFormat.
  const qvWString formatText = Text(format);
  mCache->SetIO(NewBackEnd(qvCacheFileIO::kWriteTruncate, formatText));
  mCache->SetFormat(formatText);
  // A per-frame cache opens no data file here; each frame's file name is formed later from the
  // ticks.
  if (perFrame == 1) return true;
  qvWString data;
  return mCache->DataFileName(data) && mCache->GetIO()->Open(data) &&
         mCache->GetIO()->WriteHeader(qvWString(u"0.1"), 0, 1);
}

char* VcCacheFile::GetDirectory() const { return Out(mCache->GetDirectory()); }
char* VcCacheFile::GetBaseName() const { return Out(mCache->GetBaseName()); }
// Any mode other than kOneFile counts as per frame.
bool VcCacheFile::IsOneFilePerFrame() const { return mCache->GetMode() != qvCacheFile::kOneFile; }
int32_t VcCacheFile::GetChannelCount() const { return mCache->GetChannelCount(); }

bool VcCacheFile::FindChannel(const char* name, int32_t& index) const { return mCache->FindChannel(Text(name), index); }

bool VcCacheFile::GetChannelName(int32_t index, char*& name) const {
  qvWString text;
  if (!mCache->GetChannelName(index, text)) return false;
  name = Out(text);
  return true;
}

bool VcCacheFile::GetChannelDataType(int32_t index, int32_t& type) const {
  return mCache->GetChannelDataType(index, type);
}

bool VcCacheFile::GetChannelInterpretation(int32_t index, char*& text) const {
  qvWString interpretation;
  if (!mCache->GetChannelInterpretation(index, interpretation)) return false;
  text = Out(interpretation);
  return true;
}

bool VcCacheFile::GetChannelStartTime(int32_t index, int32_t& ticks) const { return mCache->GetStartTime(index, ticks); }
bool VcCacheFile::GetChannelEndTime(int32_t index, int32_t& ticks) const { return mCache->GetEndTime(index, ticks); }
bool VcCacheFile::IsChannelRegular(int32_t index) const { return mCache->IsChannelRegular(index); }
bool VcCacheFile::GetChannelSamplingRate(int32_t index, int32_t& ticks) const {
  return mCache->GetSamplingRate(index, ticks);
}
int32_t VcCacheFile::GetChannelSampleCount(int32_t index) { return mCache->GetChannelSampleCount(index); }
bool VcCacheFile::GetChannelSampleTime(int32_t index, int32_t position, int32_t& ticks) {
  return mCache->GetChannelSampleTime(index, position, ticks);
}
bool VcCacheFile::GetChannelNextSampleTime(int32_t index, int32_t ticks, int32_t& next) {
  return mCache->GetChannelNextSampleTime(index, ticks, next);
}
bool VcCacheFile::GetNextSampleTime(int32_t ticks, int32_t& next) { return mCache->GetNextSampleTime(ticks, next); }
int32_t VcCacheFile::GetDataFileCount() { return mCache->GetDataFileCount(); }

bool VcCacheFile::GetDataFileName(int32_t index, char*& name) {
  qvWString text;
  if (!mCache->GetDataFileName(index, text)) return false;
  name = Out(text);
  return true;
}

int32_t VcCacheFile::GetTicksPerFrame() const { return mCache->GetTicksPerFrame(); }

bool VcCacheFile::ReadSamples(int32_t index, int32_t ticks, void** buffer, int32_t& count) {
  // The cache takes count before buffer; the adapter's own order puts buffer first.
  return mCache->ReadSamples(index, ticks, count, buffer);
}

bool VcCacheFile::GetSampleCount(int32_t index, int32_t ticks, int32_t& count) {
  return mCache->GetSampleCount(index, ticks, count);
}

bool VcCacheFile::AddChannel(const char* name, const char* interpretation, int32_t dataType, int32_t& index) {
  return mCache->AddChannel(Text(name), Text(interpretation), dataType, index);
}

bool VcCacheFile::SwitchToWriting() {
  qvCacheFileIO* io = NewBackEnd(qvCacheFileIO::kWriteTruncate, mCache->GetFormat());
  if (mCache->SwitchToWriting(io)) return true;
  // The cache declined the back end, so it is freed here to avoid leaking it.
  ZnxDelete(io);
  return false;
}

bool VcCacheFile::BeginFrame(int32_t ticks) { return mCache->BeginFrame(ticks); }
bool VcCacheFile::WriteSamples(int32_t index, int32_t ticks, const void* data, int32_t count) {
  return mCache->WriteSamples(index, ticks, data, count);
}
bool VcCacheFile::EndFrame() { return mCache->EndFrame(); }
bool VcCacheFile::SaveDescription() { return mCache->SaveDescription(); }
// The flag is ignored; the cache builds its index the same way every time.
bool VcCacheFile::BuildTimeIndex(bool) { return mCache->BuildTimeIndex(); }
void VcCacheFile::SetBufferSize(int32_t size) { mCache->SetBufferSize(size); }

bool ConvertPc2ToVc(const char* pc2Path, const char* directory, const char* baseName, int32_t perFrame,
                    const char* format, int32_t ticksPerFrame) {
  Pc2CacheFile pc2;
  if (!pc2.Open(pc2Path, false)) return false;
  VcCacheFile vc;
  if (!vc.OpenWrite(directory, baseName, perFrame, format, ticksPerFrame)) return false;
  // The channel is named after the PC2 file's base name; in the tests five_points.pc2 gives
  // "five_points".
  const qvWString name = qvFilePath(pc2Path ? pc2Path : "", u'\\').baseName();
  int32_t channel = -1;
  // Only PC2 version 1 is converted, and the check runs after the channel was added.
  if (!vc.GetCache()->AddChannel(name, qvWString(u"Points"), qvCacheDoubleVectorArray, channel) ||
      pc2.GetVersion() != 1)
    return false;
  // Each point has three coordinates, so 5 points need 15 values; both buffers are sized once and
  // reused for every sample.
  const size_t values = static_cast<size_t>(pc2.GetPointCount()) * 3;
  std::vector<float> floats(values);
  std::vector<double> doubles(values);
  bool written = true;
  for (int32_t i = 0; i < pc2.GetSampleCount(); ++i) {
    int32_t points = pc2.GetPointCount();
    if (!pc2.ReadSample(i, floats.data(), points)) {
      // The frames written so far keep a description before the conversion fails.
      vc.SaveDescription();
      return false;
    }
    // The channel holds double vectors, so each float is widened.
    for (size_t k = 0; k < values; ++k) doubles[k] = floats[k];
    // With start frame 1.0, rate 0.5 and 250 ticks a frame, samples 0, 1 and 2 land at frames 1.0,
    // 1.5 and 2.0, that is, ticks 250, 375 and 500.
    const float frame = static_cast<float>(i) * pc2.GetSampleRate() + pc2.GetStartFrame();
    const float scaled = frame * static_cast<float>(ticksPerFrame);
    // A time beyond 32 bits has no place in the cache.
    if (!(std::fabs(scaled) < 2147483648.0f)) {
      vc.SaveDescription();
      return false;
    }
    // The negated comparison above also rejects NaN, so this cast only sees values inside the
    // int32 range.
    const int32_t t = static_cast<int32_t>(scaled);
    // The call comes before "&& written", so every frame is still attempted after an earlier
    // failure; only the result is remembered.
    written = vc.BeginFrame(t) && written;
    written = vc.WriteSamples(channel, t, doubles.data(), pc2.GetPointCount()) && written;
    written = vc.EndFrame() && written;
  }
  // A frame that could not be written fails the conversion as a whole.
  return vc.SaveDescription() && written;
}

bool ConvertVcToPc2(const char* pc2Path, const char* directory, const char* baseName, int32_t channel,
                    int32_t ticksPerSample) {
  // Written under a temporary name and renamed when complete: a conversion that fails half way
  // must leave neither a file whose header announces samples it lacks nor a truncated earlier one.
  ZnxReplacingFile target;
  // Every return before Commit leaves pc2Path as it was, which the failure test checks for both an
  // absent and an earlier file.
  if (!target.Begin(pc2Path)) return false;
  Pc2CacheFile pc2;
  if (!pc2.Open(target.GetTemporaryPath(), true)) return false;
  VcCacheFile vc;
  int32_t type = 0;
  // Only double and float vector channels are converted; every other type and any out-of-range
  // index fail before anything is written.
  if (!vc.OpenRead(baseName, directory) || channel < 0 || channel >= vc.GetChannelCount() ||
      !vc.GetChannelDataType(channel, type) || (type != qvCacheDoubleVectorArray && type != qvCacheFloatVectorArray))
    return false;
  int32_t step = 0;
  // A regular channel steps by its own sampling rate, and an irregular one by the caller's
  // ticksPerSample.
  if (vc.IsChannelRegular(channel)) {
    if (!vc.GetChannelSamplingRate(channel, step)) return false;
  } else {
    step = ticksPerSample;
  }
  int32_t start = 0;
  int32_t end = 0;
  if (!vc.GetChannelStartTime(channel, start) || !vc.GetChannelEndTime(channel, end)) return false;
  int64_t samples = 0;
  if (vc.IsChannelRegular(channel)) {
    samples = vc.GetChannelSampleCount(channel);
  } else {
    // A step of 0 or less would never reach the end.
    if (end < start || step <= 0) return false;
    // For example, start 250, end 500 and step 125 give (500 - 250) / 125 + 1 = 3 samples; the
    // 64-bit difference cannot overflow.
    samples = (int64_t(end) - start) / step + 1;
  }
  // A regular channel with no positive step is accepted only when it holds a single sample.
  if (step <= 0 && samples > 1) return false;
  int32_t points = 0;
  // The point count is that of the first sample; samples must fit the header's int32.
  if (!vc.GetSampleCount(channel, start, points) || points <= 0 || samples <= 0 || samples > INT32_MAX) return false;
  const float ticksPerFrame = static_cast<float>(vc.GetTicksPerFrame());
  // This rejects zero, negative and NaN values before they are used as divisors below.
  if (!(ticksPerFrame > 0.0f)) return false;
  // For example, 125 ticks at 250 ticks a frame give a rate of 0.5; a single sample with no step
  // gets rate 1.
  const float sampleRate = step > 0 ? static_cast<float>(step) / ticksPerFrame : 1.0f;
  // A start of 250 ticks at 250 ticks a frame is written as start frame 1.0, which reproduces the
  // original PC2 header.
  if (!pc2.WriteHeader(points, static_cast<int32_t>(samples), static_cast<float>(start) / ticksPerFrame, sampleRate))
    return false;
  const size_t values = static_cast<size_t>(points) * 3;
  std::vector<float> floats(values);
  // The double buffer is needed only for double channels; float samples are read straight into
  // floats.
  std::vector<double> doubles(type == qvCacheDoubleVectorArray ? values : 0);
  for (int32_t j = 0; j < samples; ++j) {
    // The 64-bit product keeps j * step from overflowing before the sum is narrowed.
    const int32_t t = static_cast<int32_t>(start + int64_t(j) * step);
    int32_t count = points;
    void* buffer = type == qvCacheDoubleVectorArray ? static_cast<void*>(doubles.data()) : floats.data();
    // Every sample must return exactly points values; a frame whose data file is missing fails
    // here.
    if (!vc.ReadSamples(channel, t, &buffer, count) || count != points) return false;
    if (type == qvCacheDoubleVectorArray)
      for (size_t k = 0; k < values; ++k) floats[k] = static_cast<float>(doubles[k]);
    if (!pc2.WriteSample(j, floats.data())) return false;
  }
  // The file is closed before the temporary is renamed over the target.
  return pc2.Close() && target.Commit();
}

bool CopySample(VcCacheFile& source, int32_t sourceChannel, VcCacheFile& target, int32_t targetChannel,
                int32_t ticks) {
  return qvCacheFile::CopySample(*source.GetCache(), sourceChannel, *target.GetCache(), targetChannel, ticks, false);
}
