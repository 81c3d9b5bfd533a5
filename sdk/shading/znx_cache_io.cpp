// The cache object's reads, writes and conversions.

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "sdk/cache/pc2_cache_file.h"
#include "sdk/cache/vc_cache_file.h"
#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_file_utils.h"
#include "sdk/foundation/znx_path_utils.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/foundation/znx_string.h"
#include "sdk/shading/znx_cache.h"
#include "sdk/shading/znx_cache_state.h"

namespace {

// No single read buffer may pass this: a count from a file beyond it is refused, not wrapped.
constexpr uint64_t kMaxReadBytes = uint64_t(1) << 31;

// Element size and components of a VC data type; 0 for types without an array of points.
void TypeLayout(int32_t type, uint32_t& size, uint32_t& components) {
  // Types 1 and 2 give one 8-byte value per point and type 3 gives three; types 4 and 5 give one
  // 4-byte value and type 6 gives three. The reads and writes below treat 2 and 3 as doubles, 4 as
  // int32, and 5 and 6 as floats.
  switch (type) {
    case 1: size = 8; components = 1; break;
    case 2: size = 8; components = 1; break;
    case 3: size = 8; components = 3; break;
    case 4: size = 4; components = 1; break;
    case 5: size = 4; components = 1; break;
    case 6: size = 4; components = 3; break;
    default: size = 0; components = 0; break;
  }
}

}  // namespace

// Sizes mReadBuffer for components × points elements of elementSize bytes, records that layout,
// and sets mValueCount to the number of values a read yields. With toFloats it also makes mFloats
// hold that many floats. This method only ever grows either buffer. Example: 4 points of three
// 4-byte floats give 12 values in 48 bytes. A zero in any argument is refused.
bool ZnxCache::PrepareReadBuffer(uint32_t elementSize, uint32_t components, uint32_t points, bool toFloats) {
  if (!elementSize || !components || !points) return false;
  const uint64_t values = uint64_t(components) * points;
  const uint64_t bytes = values * elementSize;
  // The product is taken in 64 bits, and anything over 2^31 bytes is refused. This keeps the byte
  // count inside the 32-bit capacity and the value count inside mValueCount.
  if (bytes > kMaxReadBytes) return false;
  // An existing buffer with the same layout is reused as it is. A new layout keeps the old storage
  // when it is large enough, so the capacity can exceed the current byte count.
  if (!(mReadBuffer && elementSize == mElementSize && components == mComponents && points == mPointCount)) {
    if (bytes > mReadCapacity) {
      ZnxFree(mReadBuffer);
      mReadBuffer = static_cast<uint8_t*>(ZnxMalloc(static_cast<size_t>(bytes)));
      mReadCapacity = static_cast<uint32_t>(bytes);
    }
    mElementSize = elementSize;
    mComponents = components;
    mPointCount = points;
  }
  mValueCount = static_cast<uint32_t>(values);
  // The conversion buffer is grown only for reads that convert, and only when the value count
  // passes what it already holds.
  if (toFloats && mFloatCapacity < mValueCount) {
    ZnxFree(mFloats);
    mFloats = static_cast<float*>(ZnxMalloc(size_t(mValueCount) * sizeof(float)));
    mFloatCapacity = mValueCount;
  }
  return true;
}

// The display's buffered read. On success *values points into the cache's own storage
// (mReadBuffer, or mFloats after a conversion), which a later read may overwrite or replace. With
// values null it only reports count, the number of floats a read would give. Every failure after
// sizing zeroes count again.
bool ZnxCache::Read(float** values, uint32_t& count, ZnxTime time, int32_t channel) {
  count = 0;
  if (values) *values = nullptr;
  const int32_t kind = GetCacheFileFormat();
  if (!IsFormatOpen(kind)) return false;
  if (kind == ePC2) {
    Pc2CacheFile* pc2 = mState->pc2;
    // PC2 samples are read only from a file open read-only.
    if (mState->mode != eReadOnly) return false;
    // A PC2 point is three 4-byte floats.
    if (!PrepareReadBuffer(4, 3, static_cast<uint32_t>(pc2->GetPointCount()), false)) return false;
    count = mValueCount;
    if (!values) return true;
    // The sample of the time: the file's frames start at its start frame, one sample every
    // sample rate frames. Times before the first sample and after the last have none.
    const double rate = pc2->GetSampleRate();
    // Example: with start frame 1 and a rate of 0.5, frame 1.5 gives (1.5 - 1) / 0.5 = 1. The 1e-6
    // slack keeps a time that rounds a hair outside the first or last sample in range.
    const double position = (time.GetFrameCountExact() - pc2->GetStartFrame()) / rate;
    if (!(position > -1e-6) || !(position < double(pc2->GetSampleCount()) - 1 + 1e-6)) {
      count = 0;
      return false;
    }
    int32_t points = pc2->GetPointCount();
    // Between two samples the earlier one is taken: position 0.5 floors to sample 0. Adding 1e-6
    // first lifts 0.9999999 to sample 1.
    if (!pc2->ReadSample(static_cast<int32_t>(std::floor(position + 1e-6)), reinterpret_cast<float*>(mReadBuffer), points)) {
      count = 0;
      return false;
    }
    *values = reinterpret_cast<float*>(mReadBuffer);
    return true;
  }
  if (kind == eVC) {
    int32_t type = 0;
    if (!mState->vc->GetChannelDataType(channel, type)) return false;
    uint32_t size = 0;
    uint32_t components = 0;
    TypeLayout(type, size, components);
    // Type 1, and any type without a point layout, has no buffered read.
    if (type == 1 || !size) return false;
    const int32_t ticks = ToCacheTicks(time);
    int32_t points = 0;
    // The number of points is asked for this channel at this time, and the buffer is sized from
    // it.
    if (!mState->vc->GetSampleCount(channel, ticks, points) || points <= 0) return false;
    // Float channels (5, 6) are returned straight from mReadBuffer. Int and double channels are
    // read in their own type and converted, so only they request mFloats.
    const bool floats = type == 5 || type == 6;
    if (!PrepareReadBuffer(size, components, static_cast<uint32_t>(points), !floats)) return false;
    count = mValueCount;
    if (!values) return true;
    int32_t elements = points;
    void* buffer = mReadBuffer;
    // ReadSamples takes the element count in and out; any count other than points is a failure.
    if (!mState->vc->ReadSamples(channel, ticks, &buffer, elements) || elements != points) {
      count = 0;
      return false;
    }
    if (floats) {
      *values = reinterpret_cast<float*>(mReadBuffer);
    } else if (type == 4) {
      const int32_t* ints = reinterpret_cast<const int32_t*>(mReadBuffer);
      for (uint32_t i = 0; i < mValueCount; ++i) mFloats[i] = static_cast<float>(ints[i]);
      *values = mFloats;
    } else {
      const double* doubles = reinterpret_cast<const double*>(mReadBuffer);
      for (uint32_t i = 0; i < mValueCount; ++i) mFloats[i] = static_cast<float>(doubles[i]);
      *values = mFloats;
    }
    return true;
  }
  ZnxCacheAlembicSource* alembic = mState->alembic;
  const int32_t components = alembic->GetChannelComponents(channel);
  // The element size is the channel size divided by its components. With no components it is 0,
  // and the check below refuses the read.
  const int32_t size = components > 0 ? alembic->GetChannelSize(channel) / components : 0;
  const int32_t points = alembic->GetChannelPointCount(channel);
  if (size <= 0 || points <= 0 ||
      !PrepareReadBuffer(static_cast<uint32_t>(size), static_cast<uint32_t>(components), static_cast<uint32_t>(points),
                         false))
    return false;
  count = mValueCount;
  if (!values) return true;
  // The source reads floats: a buffer sized by a wider element holds them all.
  if (!alembic->ReadChannel(channel, reinterpret_cast<float*>(mReadBuffer), points, time)) {
    count = 0;
    return false;
  }
  *values = reinterpret_cast<float*>(mReadBuffer);
  return true;
}

// Front check shared by the per-channel reads. Only VC and Alembic pass, and only when the file of
// that format is open; a failure is reported on status.
bool ZnxCache::CheckVcRead(ZnxStatus* status) const {
  const int32_t kind = GetCacheFileFormat();
  if (kind != eVC && kind != eAlembic) {
    ZnxCacheReport(status, "Invalid/unspecified cache format");
    return false;
  }
  if (!IsFormatOpen(kind)) {
    ZnxCacheReport(status, "Cache file not opened");
    return false;
  }
  return true;
}

// Doubles come only from a VC channel. Double channels (2, 3) are read straight into values. Float
// channels (5, 6) go through a temporary float array and are widened. values must hold elements
// points of the channel's components.
bool ZnxCache::Read(int32_t channel, ZnxTime time, double* values, uint32_t elements, ZnxStatus* status) {
  if (!CheckVcRead(status)) return false;
  if (GetCacheFileFormat() != eVC || !values) {
    if (status) status->SetCode(1);
    return false;
  }
  int32_t type = 0;
  if (!mState->vc->GetChannelDataType(channel, type)) return false;
  const int32_t ticks = ToCacheTicks(time);
  int32_t count = static_cast<int32_t>(elements);
  if (type == 2 || type == 3) {
    void* buffer = values;
    return mState->vc->ReadSamples(channel, ticks, &buffer, count);
  }
  if (type == 5 || type == 6) {
    // elements counts points, so a three-component float channel needs elements × 3 floats.
    std::vector<float> floats(size_t(elements) * (type == 6 ? 3 : 1));
    void* buffer = floats.data();
    if (!mState->vc->ReadSamples(channel, ticks, &buffer, count)) return false;
    std::copy(floats.begin(), floats.end(), values);
    return true;
  }
  if (status) status->SetCode(1);
  return false;
}

// Alembic channels are read straight as floats. For VC, float channels go straight into values,
// and double channels are read whole and then narrowed.
bool ZnxCache::Read(int32_t channel, ZnxTime time, float* values, uint32_t elements, ZnxStatus* status) {
  if (!CheckVcRead(status)) return false;
  if (!values) {
    if (status) status->SetCode(ZnxStatus::InvalidParameter);
    return false;
  }
  if (GetCacheFileFormat() == eAlembic) return mState->alembic->ReadChannel(channel, values, int32_t(elements), time);
  int32_t type = 0;
  if (!mState->vc->GetChannelDataType(channel, type)) return false;
  const int32_t ticks = ToCacheTicks(time);
  int32_t count = static_cast<int32_t>(elements);
  if (type == 5 || type == 6) {
    void* buffer = values;
    return mState->vc->ReadSamples(channel, ticks, &buffer, count);
  }
  if (type == 2 || type == 3) {
    std::vector<double> doubles(size_t(elements) * (type == 3 ? 3 : 1));
    void* buffer = doubles.data();
    if (!mState->vc->ReadSamples(channel, ticks, &buffer, count)) return false;
    for (size_t i = 0; i < doubles.size(); ++i) values[i] = static_cast<float>(doubles[i]);
    return true;
  }
  if (status) status->SetCode(1);
  return false;
}

// Integers come only from a VC channel of type 4. Any other type, a null buffer or a failed type
// lookup sets code 1.
bool ZnxCache::Read(int32_t channel, ZnxTime time, int32_t* values, uint32_t elements, ZnxStatus* status) {
  if (!CheckVcRead(status)) return false;
  int32_t type = 0;
  if (GetCacheFileFormat() != eVC || !values || !mState->vc->GetChannelDataType(channel, type) || type != 4) {
    if (status) status->SetCode(1);
    return false;
  }
  int32_t count = static_cast<int32_t>(elements);
  void* buffer = values;
  return mState->vc->ReadSamples(channel, ToCacheTicks(time), &buffer, count);
}

int32_t ZnxCache::GetSampleCount(ZnxStatus* status) const {
  // These PC2 queries need the file open read-only; otherwise they give 0.
  return CheckOpenAs(ePC2, eReadOnly, status) ? mState->pc2->GetSampleCount() : 0;
}

int32_t ZnxCache::GetValueCount(ZnxStatus* status) const {
  // Three floats a point: 4 points give 12 values.
  return CheckOpenAs(ePC2, eReadOnly, status) ? mState->pc2->GetPointCount() * 3 : 0;
}

double ZnxCache::GetStartFrame(ZnxStatus* status) const {
  return CheckOpenAs(ePC2, eReadOnly, status) ? mState->pc2->GetStartFrame() : 0.0;
}

// Reads one sample into the float frame buffer kept in mState, then widens it into values, which
// must hold pointCount × 3 doubles. The frame buffer grows only when a larger count is asked.
bool ZnxCache::ReadFrame(int32_t sample, double* values, int32_t pointCount, ZnxStatus* status) {
  if (!CheckOpenAs(ePC2, eReadOnly, status)) return false;
  if (!values || pointCount < 0) {
    if (status) status->SetCode(ZnxStatus::InvalidParameter);
    return false;
  }
  // Taken in 64 bits so that a large pointCount cannot overflow the product.
  const int64_t needed = int64_t(pointCount) * 3;
  if (mState->frameLength < needed) {
    ZnxFree(mState->frame);
    mState->frame = static_cast<float*>(ZnxMalloc(size_t(needed) * sizeof(float)));
    mState->frameLength = static_cast<int32_t>(needed);
  }
  int32_t points = pointCount;
  // pointCount goes to the PC2 reader as the expected number of points. On failure values is left
  // unwritten.
  if (!mState->pc2->ReadSample(sample, mState->frame, points)) {
    ZnxCacheReport(status, "Error reading sample data");
    return false;
  }
  for (int64_t i = 0; i < needed; ++i) values[i] = mState->frame[i];
  return true;
}

// Opens a VC frame at the given time and marks it in mState. Later Write calls then join this
// frame until EndWriteAt. Caches with more than one channel need this pair around their writes.
bool ZnxCache::BeginWriteAt(ZnxTime time, ZnxStatus* status) {
  if (!CheckVcWrite(status)) return false;
  mState->beginWrite = true;
  mState->vc->BeginFrame(ToCacheTicks(time));
  return true;
}

bool ZnxCache::EndWriteAt(ZnxStatus* status) {
  if (!CheckVcWrite(status)) return false;
  mState->vc->EndFrame();
  mState->beginWrite = false;
  return true;
}

bool ZnxCache::CheckVcWrite(const void* values, ZnxStatus* status) const {
  if (!values) {
    if (status) status->SetCode(ZnxStatus::InvalidParameter);
    return false;
  }
  return CheckVcWrite(status);
}

bool ZnxCache::CheckVcWrite(ZnxStatus* status) const { return CheckOpenAs(eVC, eWriteOnly, status); }

// values hold the channel's own type; one write, bracketed by its own frame when no frame is
// open and the cache has one channel.
bool ZnxCache::WriteValues(int32_t channel, ZnxTime time, const void* values, int32_t elements) {
  const int32_t ticks = ToCacheTicks(time);
  // Inside a BeginWriteAt frame, the write joins that frame.
  if (mState->beginWrite) return mState->vc->WriteSamples(channel, ticks, values, elements);
  // Outside one, the write gets its own frame at its own time. All three steps run even after one
  // fails, and the result is true only if each succeeded.
  const bool begun = mState->vc->BeginFrame(ticks);
  const bool written = mState->vc->WriteSamples(channel, ticks, values, elements);
  const bool ended = mState->vc->EndFrame();
  return begun && written && ended;
}

namespace {

template <class From, class To>
std::vector<To> Converted(const From* values, size_t n) {
  std::vector<To> out(n);
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<To>(values[i]);
  return out;
}

// The write of one element type into a channel of another: the numbers are converted first.
bool MultiChannelWithoutFrame(const VcCacheFile* vc, bool begun, ZnxStatus* status) {
  // Returns true, after reporting, when the write must be refused: no frame is open and the cache
  // has more than one channel. A single channel is let through because WriteValues brackets it.
  if (!begun && vc->GetChannelCount() > 1) {
    ZnxCacheReport(status, "BeginWriteAt not called");
    return true;
  }
  return false;
}

}  // namespace

// Doubles go to a VC cache open write-only. They are written straight into double channels (2, 3)
// and narrowed first for float channels (5, 6). The count passed on stays the number of points;
// only the converted array is scaled by the components.
bool ZnxCache::Write(int32_t channel, ZnxTime time, const double* values, uint32_t elements, ZnxStatus* status) {
  if (!CheckVcWrite(values, status)) return false;
  int32_t type = 0;
  if (!mState->vc->GetChannelDataType(channel, type)) return false;
  if (MultiChannelWithoutFrame(mState->vc, mState->beginWrite, status)) return false;
  const int32_t n = static_cast<int32_t>(elements);
  if (type == 2 || type == 3) return WriteValues(channel, time, values, n);
  if (type == 5 || type == 6) {
    const std::vector<float> floats = Converted<double, float>(values, size_t(elements) * (type == 6 ? 3 : 1));
    return WriteValues(channel, time, floats.data(), n);
  }
  if (status) status->SetCode(1);
  return false;
}

// Floats go straight into float channels (5, 6) and are widened for double channels (2, 3), under
// the same checks as the double write.
bool ZnxCache::Write(int32_t channel, ZnxTime time, const float* values, uint32_t elements, ZnxStatus* status) {
  if (!CheckVcWrite(values, status)) return false;
  int32_t type = 0;
  if (!mState->vc->GetChannelDataType(channel, type)) return false;
  if (MultiChannelWithoutFrame(mState->vc, mState->beginWrite, status)) return false;
  const int32_t n = static_cast<int32_t>(elements);
  if (type == 5 || type == 6) return WriteValues(channel, time, values, n);
  if (type == 2 || type == 3) {
    const std::vector<double> doubles = Converted<float, double>(values, size_t(elements) * (type == 3 ? 3 : 1));
    return WriteValues(channel, time, doubles.data(), n);
  }
  if (status) status->SetCode(1);
  return false;
}

bool ZnxCache::Write(int32_t channel, ZnxTime time, const int32_t* values, uint32_t elements, ZnxStatus* status) {
  if (!CheckVcWrite(values, status)) return false;
  int32_t type = 0;
  if (!mState->vc->GetChannelDataType(channel, type)) return false;
  if (MultiChannelWithoutFrame(mState->vc, mState->beginWrite, status)) return false;
  if (type == 4) return WriteValues(channel, time, values, static_cast<int32_t>(elements));
  if (status) status->SetCode(1);
  return false;
}

// Writes one PC2 sample. The number of values comes from the file's point count, not from the
// caller, so values must hold points × 3 doubles. They are narrowed into the shared frame buffer
// and then written; success clears status.
bool ZnxCache::WriteFrame(int32_t sample, const double* values, ZnxStatus* status) {
  if (!values) {
    if (status) status->SetCode(ZnxStatus::InvalidParameter);
    return false;
  }
  // The null check comes first, so a null buffer reports InvalidParameter even when no file is
  // open.
  if (!CheckOpenAs(ePC2, eWriteOnly, status)) return false;
  const int32_t n = mState->pc2->GetPointCount() * 3;
  if (mState->frameLength < n) {
    ZnxFree(mState->frame);
    mState->frame = static_cast<float*>(ZnxMalloc(size_t(n) * sizeof(float)));
    mState->frameLength = n;
  }
  for (int32_t i = 0; i < n; ++i) mState->frame[i] = static_cast<float>(values[i]);
  if (!mState->pc2->WriteSample(sample, mState->frame)) {
    ZnxCacheReport(status, "Error writing sample data");
    return false;
  }
  ZnxCacheClear(status);
  return true;
}

namespace {

// The cache's file for a conversion: the absolute name, else the relative name resolved, when
// a file of that name with the extension exists there.
bool ConversionSource(const ZnxCache& cache, const char* extension, std::string& absolute, std::string& folder,
                      std::string& base, ZnxStatus* status) {
  // Example: stored absolute /no/such/folder/gone.pc2 and relative sub\gone.pc2, with working
  // folder /w. The absolute name does not exist, so the relative name becomes /w/sub/gone.pc2, and
  // /w/sub + / + gone + .pc2 is checked. The absolute name is tested exactly as stored.
  ZnxString relative;
  ZnxString stored;
  cache.GetCacheFileName(relative, stored);
  absolute = ZnxCacheSlashes(stored);
  folder = ZnxPathUtils::GetFolderName(absolute.c_str()).CStr();
  base = ZnxPathUtils::GetFileName(absolute.c_str(), false).CStr();
  if (ZnxFileUtils::Exist(absolute.c_str())) return true;
  const std::string resolved = ZnxCacheSlashes(ZnxPathUtils::Resolve(ZnxCacheSlashes(relative).c_str()));
  const std::string candidateFolder = ZnxPathUtils::GetFolderName(resolved.c_str()).CStr();
  const std::string candidateBase = ZnxPathUtils::GetFileName(resolved.c_str(), false).CStr();
  const std::string candidate = candidateFolder + "/" + candidateBase + extension;
  if (!ZnxFileUtils::Exist(candidate.c_str())) {
    // The message names both paths tried, the absolute one first.
    if (status) status->SetCodeFormatted(1, "Cache file not found: %s", (absolute + ", " + candidate).c_str());
    return false;
  }
  // The outputs are replaced only when the candidate exists. absolute then holds the resolved name
  // with its own extension, not the candidate.
  absolute = resolved;
  folder = candidateFolder;
  base = candidateBase;
  return true;
}

// 6000 / frames per second, or 0 when it is no usable number of ticks.
int32_t TicksPerFrame(double framesPerSecond) {
  // Truncating: 30 fps gives 200, 24 gives 250 and 7 gives 857. Zero fps gives infinity, and more
  // than 6000 fps gives less than one tick; both become 0.
  const double ticks = 6000.0 / framesPerSecond;
  return ticks >= 1.0 && ticks < 2147483648.0 ? static_cast<int32_t>(ticks) : 0;
}

}  // namespace

bool ZnxCache::ConvertFromPC2ToVC(EFileDistribution distribution, double framesPerSecond, EDataFormat format,
                                  ZnxStatus* status) {
  // A NaN rate passes the first comparison but yields NaN ticks, which fail both range checks and
  // give 0.
  if (framesPerSecond < DBL_EPSILON || TicksPerFrame(framesPerSecond) == 0) {
    ZnxCacheReport(status, "Invalid sampling rate");
    return false;
  }
  if (GetCacheFileFormat() != ePC2) return false;
  std::string absolute, folder, base;
  if (!ConversionSource(*this, ".pc2", absolute, folder, base, status)) return false;
  // The VC files go into the source's folder under its base name. eOneFilePerFrame is passed as 1
  // and anything else as 0; eVcc selects vcc and anything else vcx.
  if (!ConvertPc2ToVc(absolute.c_str(), (folder + "/").c_str(), base.c_str(), distribution == eOneFilePerFrame ? 1 : 0,
                      format == eVcc ? "vcc" : "vcx", TicksPerFrame(framesPerSecond))) {
    ZnxCacheReport(status, "Conversion from PC2 to VC failed");
    return false;
  }
  ZnxCacheClear(status);
  return true;
}

bool ZnxCache::ConvertFromVCToPC2(double framesPerSecond, int32_t channel, ZnxStatus* status) {
  if (framesPerSecond < DBL_EPSILON || TicksPerFrame(framesPerSecond) == 0) {
    ZnxCacheReport(status, "Invalid sampling rate");
    return false;
  }
  if (GetCacheFileFormat() != eVC) return false;
  std::string absolute, folder, base;
  if (!ConversionSource(*this, ".xml", absolute, folder, base, status)) return false;
  // The PC2 file sits beside the description, under its base name.
  if (absolute.size() < 3) {
    ZnxCacheReport(status, "Conversion from VC to PC2 failed");
    return false;
  }
  // The last three characters are swapped for pc2, so take.xml becomes take.pc2 in the same
  // folder.
  const std::string pc2 = absolute.substr(0, absolute.size() - 3) + "pc2";
  const std::string pc2Base = ZnxPathUtils::GetFileName(pc2.c_str(), false).CStr();
  if (!ConvertVcToPc2(pc2.c_str(), (folder + "/").c_str(), pc2Base.c_str(), channel, TicksPerFrame(framesPerSecond))) {
    ZnxCacheReport(status, "Conversion from VC to PC2 failed");
    return false;
  }
  ZnxCacheClear(status);
  return true;
}
