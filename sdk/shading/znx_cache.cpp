#include "sdk/shading/znx_cache.h"

#include <algorithm>
#include <cfloat>
#include <string>

#include "sdk/cache/pc2_cache_file.h"
#include "sdk/cache/vc_cache_file.h"
#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_file_utils.h"
#include "sdk/foundation/znx_path_utils.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/foundation/znx_string.h"
#include "sdk/object/znx_data_types.h"
#include "sdk/scene/znx_property_construction.h"
#include "sdk/shading/znx_cache_state.h"

ZNX_OBJECT_IMPLEMENT(ZnxCache)

namespace {

ZnxCacheAlembicSourceFactory gAlembicFactory = nullptr;

constexpr int64_t kZnxTicksPerCacheTick = 46186158 / 6;  // 7697693: ZnxTime ticks in 1/6000 s

}  // namespace

void ZnxSetCacheAlembicSourceFactory(ZnxCacheAlembicSourceFactory factory) { gAlembicFactory = factory; }

ZnxCacheAlembicSource* ZnxNewCacheAlembicSource() { return gAlembicFactory ? gAlembicFactory() : nullptr; }

void ZnxCacheReport(ZnxStatus* status, const char* message) {
  if (status) status->SetCodeFormatted(1, "%s", message);
}

std::string ZnxCacheSlashes(const ZnxString& text) {
  std::string s = text.CStr();
  for (char& c : s)
    if (c == '\\') c = '/';
  return s;
}

void ZnxCacheClear(ZnxStatus* status) {
  if (status) status->Clear();
}

void ZnxCache::Construct(const ZnxObject* source) {
  ZnxObject::Construct(source);
  mState = ZnxNew<OpenState>();
  if (!source) CacheFileType.Set(int32_t(eUnknownFileFormat));
}

void ZnxCache::ConstructProperties(bool force) {
  ZnxObject::ConstructProperties(force);
  const ZnxString empty;
  const int32_t noFormat = eUnknownFileFormat;
  CacheFileName = ZnxConstructProperty(this, ZnxWqStringDT, "CacheFileName", {&empty, 18}, force);
  CacheAbsoluteFileName =
      ZnxConstructProperty(this, ZnxWqStringDT, "CacheAbsoluteFileName", {&empty, 18}, force);
  CacheFileType =
      ZnxConstructProperty(this, ZnxEnumDT, "CacheFileType", ZnxDefaultEnum(noFormat), force);
}

void ZnxCache::Destruct(bool recursive) {
  if (mState) {
    ZnxDelete(mState->vc);
    ZnxDelete(mState->pc2);
    if (mState->alembic) mState->alembic->Close();
    ZnxDelete(mState->alembic);
    ZnxFree(mState->frame);
    ZnxDelete(mState);
    mState = nullptr;
  }
  ZnxFree(mReadBuffer);
  ZnxFree(mFloats);
  mReadBuffer = nullptr;
  mFloats = nullptr;
  ZnxObject::Destruct(recursive);
}

bool ZnxCache::SetCacheFileFormat(EFileFormat format, ZnxStatus* status) {
  ZnxCacheClear(status);
  return CacheFileType.Set(int32_t(format));
}

ZnxCache::EFileFormat ZnxCache::GetCacheFileFormat() const {
  return static_cast<EFileFormat>(CacheFileType.Get<int32_t>());
}

void ZnxCache::SetCacheFileName(const char* relativeName, const char* absoluteName, ZnxStatus* status) {
  CacheFileName.Set(ZnxString(relativeName ? relativeName : ""));
  CacheAbsoluteFileName.Set(ZnxString(absoluteName ? absoluteName : ""));
  ZnxCacheClear(status);
}

void ZnxCache::GetCacheFileName(ZnxString& relativeName, ZnxString& absoluteName) const {
  relativeName = CacheFileName.Get<ZnxString>();
  absoluteName = CacheAbsoluteFileName.Get<ZnxString>();
}

int32_t ZnxCache::ToCacheTicks(ZnxTime time) {
  // t * 6 / 46186158 without overflow, also for the infinite times.
  const __int128 ticks = static_cast<__int128>(time.Get()) * 6 / 46186158;
  if (ticks > INT32_MAX) return INT32_MAX;
  if (ticks < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(ticks);
}

ZnxTime ZnxCache::FromCacheTicks(int64_t ticks) {
  if (ticks > INT32_MAX) ticks = INT32_MAX;
  if (ticks < INT32_MIN) ticks = INT32_MIN;
  return ZnxTime(ticks * 46186158 / 6);
}

bool ZnxCache::IsFormatOpen(int32_t format) const {
  if (!mState) return false;
  switch (format) {
    case ePC2: return mState->pc2 != nullptr;
    case eVC: return mState->vc != nullptr;
    case eAlembic: return mState->alembic != nullptr;
    default: return false;
  }
}

bool ZnxCache::LocateFile(const char* extension, bool reading, ZnxString& folder, ZnxString& base,
                          ZnxStatus* status) const {
  ZnxString relative;
  ZnxString absolute;
  GetCacheFileName(relative, absolute);
  std::string path = ZnxCacheSlashes(absolute);
  folder = ZnxString((std::string(ZnxPathUtils::GetFolderName(path.c_str()).CStr()) + "/").c_str());
  base = ZnxPathUtils::GetFileName(path.c_str(), false);
  std::string candidate = std::string(folder.CStr()) + base.CStr() + extension;
  if (!reading || ZnxFileUtils::Exist(candidate.c_str())) return true;
  const std::string resolved = ZnxCacheSlashes(ZnxPathUtils::Resolve(ZnxCacheSlashes(relative).c_str()));
  const ZnxString otherFolder((std::string(ZnxPathUtils::GetFolderName(resolved.c_str()).CStr()) + "/").c_str());
  const ZnxString otherBase = ZnxPathUtils::GetFileName(resolved.c_str(), false);
  const std::string second = std::string(otherFolder.CStr()) + otherBase.CStr() + extension;
  if (!ZnxFileUtils::Exist(second.c_str())) {
    if (status) status->SetCodeFormatted(1, "Cache file not found: %s, %s", candidate.c_str(), second.c_str());
    return false;
  }
  folder = otherFolder;
  base = otherBase;
  return true;
}

bool ZnxCache::OpenFileForRead(ZnxStatus* status) {
  return OpenFile(eReadOnly, eOneFile, 1.0, nullptr, nullptr, 0, 0, 0.0, status, 0, eVcc);
}

bool ZnxCache::OpenFileForWrite(EFileDistribution distribution, double framesPerSecond, const char* channelName,
                                EDataFormat format, int32_t dataType, const char* interpretation, ZnxStatus* status) {
  return OpenFile(eWriteOnly, distribution, framesPerSecond, channelName, interpretation, 0, 0, 0.0, status, dataType,
                  format);
}

bool ZnxCache::OpenFileForWrite(double startFrame, double framesPerSecond, int32_t sampleCount, int32_t pointCount,
                                ZnxStatus* status) {
  return OpenFile(eWriteOnly, eOneFile, framesPerSecond, nullptr, nullptr, sampleCount, pointCount, startFrame, status,
                  0, eVcc);
}

bool ZnxCache::OpenFile(int32_t mode, EFileDistribution distribution, double framesPerSecond, const char* channelName,
                        const char* interpretation, int32_t sampleCount, int32_t pointCount, double startFrame,
                        ZnxStatus* status, int32_t dataType, EDataFormat format) {
  const int32_t kind = GetCacheFileFormat();
  const char* extension = kind == ePC2 ? ".pc2" : (kind == eVC ? ".xml" : ".abc");
  ZnxCacheClear(status);
  if (IsFormatOpen(kind)) return mState->mode == mode;
  if (kind == eUnknownFileFormat || kind > eAlembic) {
    ZnxCacheReport(status, "Invalid/unspecified cache format");
    return false;
  }
  if (framesPerSecond < DBL_EPSILON) {
    ZnxCacheReport(status, "Invalid sampling rate");
    return false;
  }
  ZnxString folder;
  ZnxString base;
  if (!LocateFile(extension, mode == eReadOnly, folder, base, status)) return false;
  const std::string absolute = std::string(folder.CStr()) + base.CStr() + extension;
  bool opened = false;
  if (kind == ePC2) {
    mState->pc2 = ZnxNew<Pc2CacheFile>();
    if (mode == eReadOnly) {
      opened = mState->pc2->Open(absolute.c_str(), false);
      if (opened && mState->pc2->GetVersion() != 1) {
        ZnxCacheReport(status, "Unsupported file version");
        opened = false;
      }
      pointCount = opened ? mState->pc2->GetPointCount() : 0;
    } else {
      opened = pointCount >= 0 && mState->pc2->Open(absolute.c_str(), true) &&
               mState->pc2->WriteHeader(pointCount, sampleCount, static_cast<float>(startFrame), 1.0f);
      if (!opened && status)
        status->SetCodeFormatted(1, "Cache file could not be created: %s%s", folder.CStr(), base.CStr());
    }
    if (opened) {
      ZnxFree(mState->frame);
      mState->frame = nullptr;
      mState->frameLength = 0;
      if (pointCount > 0) {
        mState->frame = static_cast<float*>(ZnxMalloc(size_t(pointCount) * 3 * sizeof(float)));
        mState->frameLength = pointCount * 3;
      }
    } else {
      ZnxDelete(mState->pc2);
      mState->pc2 = nullptr;
    }
  } else if (kind == eVC) {
    mState->vc = ZnxNew<VcCacheFile>();
    if (mode == eReadOnly) {
      opened = mState->vc->OpenRead(base.CStr(), folder.CStr());
      if (opened) {
        mState->mode = mode;
        PrepareChannelTimes(true, nullptr);
      }
    } else {
      const double ticks = 6000.0 / framesPerSecond;
      const char* name = channelName && *channelName ? channelName : base.CStr();
      int32_t index = 0;
      opened = ticks >= 1.0 && ticks < 2147483648.0 &&
               mState->vc->OpenWrite(folder.CStr(), base.CStr(), distribution == eOneFilePerFrame ? 1 : 0,
                                     format == eVcc ? "vcc" : "vcx", static_cast<int32_t>(ticks)) &&
               mState->vc->AddChannel(name, interpretation && *interpretation ? interpretation : "Points", dataType,
                                      index);
      if (!opened && status)
        status->SetCodeFormatted(1, "Cache file could not be created: %s%s", folder.CStr(), base.CStr());
    }
    if (!opened) {
      ZnxDelete(mState->vc);
      mState->vc = nullptr;
    }
  } else {
    if (mode != eReadOnly) {
      ZnxCacheReport(status, "Alembic Cache file write is not supported");
      return false;
    }
    mState->alembic = ZnxNewCacheAlembicSource();
    opened = mState->alembic && mState->alembic->Open(absolute.c_str());
    if (!opened) {
      ZnxDelete(mState->alembic);
      mState->alembic = nullptr;
    }
  }
  if (opened) mState->mode = mode;
  return opened;
}

bool ZnxCache::CheckOpenAs(int32_t format, int32_t mode, ZnxStatus* status) const {
  if (GetCacheFileFormat() != format) {
    ZnxCacheReport(status, "Invalid/unspecified cache format");
    return false;
  }
  if (!IsFormatOpen(format)) {
    ZnxCacheReport(status, "Cache file not opened");
    return false;
  }
  if (mode >= 0 && mState->mode != mode) {
    ZnxCacheReport(status, "Invalid open flag");
    return false;
  }
  ZnxCacheClear(status);
  return true;
}

bool ZnxCache::IsOpen(ZnxStatus* status) const {
  const int32_t kind = GetCacheFileFormat();
  if (IsFormatOpen(kind)) {
    ZnxCacheClear(status);
    return true;
  }
  ZnxCacheReport(status, "Invalid/unspecified cache format");
  return false;
}

bool ZnxCache::CloseFile(ZnxStatus* status) {
  const int32_t kind = GetCacheFileFormat();
  bool closed = true;
  if (kind == ePC2 && mState->pc2) {
    closed = mState->pc2->Close();
    ZnxDelete(mState->pc2);
    mState->pc2 = nullptr;
  } else if (kind == eVC && mState->vc) {
    mState->beginWrite = false;
    if (mState->mode == eWriteOnly) closed = mState->vc->SaveDescription();
    ZnxDelete(mState->vc);
    mState->vc = nullptr;
  } else if (kind == eAlembic && mState->alembic) {
    mState->beginWrite = false;
    mState->alembic->Close();
    ZnxDelete(mState->alembic);
    mState->alembic = nullptr;
  }
  // A file that could not be completed is reported, not passed over as closed.
  if (!closed) {
    ZnxCacheReport(status, kind == ePC2 ? "Error writing sample data" : "Cache file could not be created");
    return false;
  }
  ZnxCacheClear(status);
  return true;
}

int32_t ZnxCache::GetChannelCount(ZnxStatus* status) const {
  const int32_t kind = GetCacheFileFormat();
  if (kind == eUnknownFileFormat) {
    ZnxCacheReport(status, "Invalid/unspecified cache format");
    return -1;
  }
  if (!IsFormatOpen(kind)) {
    ZnxCacheReport(status, "Cache file not opened");
    return -1;
  }
  ZnxCacheClear(status);
  if (kind == ePC2) return 1;
  if (kind == eVC) return mState->vc->GetChannelCount();
  return mState->alembic->GetChannelCount();
}

bool ZnxCache::GetChannelName(int32_t index, ZnxString& name, ZnxStatus* status) const {
  if (index < 0) {
    if (status) status->SetCode(ZnxStatus::InvalidParameter);
    return false;
  }
  const int32_t kind = GetCacheFileFormat();
  if (!IsFormatOpen(kind)) {
    ZnxCacheReport(status, kind == eUnknownFileFormat ? "Invalid/unspecified cache format" : "Cache file not opened");
    return false;
  }
  ZnxCacheClear(status);
  if (kind == ePC2) {
    name = "";
    return true;
  }
  if (kind == eVC) {
    char* text = nullptr;
    if (!mState->vc->GetChannelName(index, text)) return false;
    name = text;
    ZnxFree(text);
    return true;
  }
  return mState->alembic->GetChannelName(index, name);
}

int32_t ZnxCache::GetChannelIndex(const char* name, ZnxStatus* status) const {
  const int32_t kind = GetCacheFileFormat();
  if (kind == eUnknownFileFormat) return -1;
  if (!IsFormatOpen(kind)) {
    ZnxCacheReport(status, "Cache file not open!");
    return -1;
  }
  ZnxCacheClear(status);
  if (!name || !*name || kind == ePC2) return 0;
  int32_t index = -1;
  if (kind == eVC) return mState->vc->FindChannel(name, index) ? index : -1;
  return mState->alembic->GetChannelIndex(name, index) ? index : -1;
}

bool ZnxCache::AddChannel(const char* name, int32_t dataType, const char* interpretation, int32_t& index,
                          ZnxStatus* status) {
  if (!name || !interpretation || GetCacheFileFormat() != eVC || !mState->vc) {
    if (status) status->SetCode(ZnxStatus::InvalidParameter);
    return false;
  }
  ZnxCacheClear(status);
  return mState->vc->AddChannel(name, interpretation, dataType, index);
}

// VC queries share their first checks: the format, the open file and a channel index in range.
namespace {

bool VcChannelChecks(const ZnxCache& cache, int32_t index, ZnxStatus* status, bool rangeCode) {
  if (index < 0) {
    if (status) status->SetCode(rangeCode ? ZnxStatus::IndexOutOfRange : ZnxStatus::InvalidParameter);
    return false;
  }
  if (cache.GetCacheFileFormat() != ZnxCache::eVC) {
    ZnxCacheReport(status, "Invalid/unspecified cache format");
    return false;
  }
  const int32_t count = cache.GetChannelCount(nullptr);
  if (count < 0) {
    ZnxCacheReport(status, "Cache file not opened");
    return false;
  }
  if (index >= count) {
    if (status) status->SetCode(ZnxStatus::IndexOutOfRange);
    return false;
  }
  ZnxCacheClear(status);
  return true;
}

}  // namespace

bool ZnxCache::GetChannelDataType(int32_t index, int32_t& type, ZnxStatus* status) const {
  return VcChannelChecks(*this, index, status, false) && mState->vc->GetChannelDataType(index, type);
}

bool ZnxCache::GetChannelInterpretation(int32_t index, ZnxString& text, ZnxStatus* status) const {
  if (!VcChannelChecks(*this, index, status, true)) return false;
  char* interpretation = nullptr;
  if (!mState->vc->GetChannelInterpretation(index, interpretation)) {
    ZnxCacheReport(status, "Error retrieving channel interpretation data");
    return false;
  }
  text = interpretation;
  ZnxFree(interpretation);
  return true;
}

bool ZnxCache::GetChannelSamplingType(int32_t index, int32_t& type, ZnxStatus* status) const {
  if (!VcChannelChecks(*this, index, status, true)) return false;
  type = mState->vc->IsChannelRegular(index) ? 0 : 1;
  return true;
}

bool ZnxCache::GetChannelSamplingRate(int32_t index, ZnxTime& rate, ZnxStatus* status) const {
  if (!VcChannelChecks(*this, index, status, true)) return false;
  if (!mState->vc->IsChannelRegular(index)) {
    ZnxCacheReport(status, "Sampling type for this channel is irregular");
    return false;
  }
  int32_t ticks = 0;
  if (!mState->vc->GetChannelSamplingRate(index, ticks)) {
    ZnxCacheReport(status, "Error retrieving channel sampling rate");
    return false;
  }
  rate = ZnxTime(int64_t(ticks) * kZnxTicksPerCacheTick);
  return true;
}

bool ZnxCache::GetChannelSampleCount(int32_t index, uint32_t& count, ZnxStatus* status) const {
  const int32_t kind = GetCacheFileFormat();
  if (kind == eAlembic) {
    const int32_t channels = GetChannelCount(status);
    if (channels < 0) return false;
    if (index < 0 || index >= channels) {
      if (status) status->SetCode(ZnxStatus::IndexOutOfRange);
      return false;
    }
    count = static_cast<uint32_t>(std::max(0, mState->alembic->GetChannelSampleCount(index)));
    return true;
  }
  if (!VcChannelChecks(*this, index, status, true)) return false;
  count = static_cast<uint32_t>(std::max(0, mState->vc->GetChannelSampleCount(index)));
  return true;
}

bool ZnxCache::GetChannelPointCount(int32_t index, ZnxTime time, uint32_t& count, ZnxStatus* status) const {
  if (!VcChannelChecks(*this, index, status, true)) return false;
  int32_t start = 0;
  int32_t end = 0;
  mState->vc->GetChannelStartTime(index, start);
  mState->vc->GetChannelEndTime(index, end);
  if (time < FromCacheTicks(start) || time > FromCacheTicks(end)) {
    ZnxCacheReport(status, "Specified time is out of range");
    return false;
  }
  int32_t points = 0;
  if (!mState->vc->GetSampleCount(index, ToCacheTicks(time), points) || points < 0) {
    ZnxCacheReport(status, "Error retrieving channel point count");
    return false;
  }
  count = static_cast<uint32_t>(points);
  return true;
}

bool ZnxCache::GetAnimationRange(int32_t index, ZnxTime& start, ZnxTime& stop, ZnxStatus* status) const {
  if (index < 0) {
    if (status) status->SetCode(ZnxStatus::InvalidParameter);
    return false;
  }
  const int32_t kind = GetCacheFileFormat();
  if (kind == eAlembic && mState->alembic) {
    ZnxCacheClear(status);
    mState->alembic->GetTimeRange(index, start, stop);
    return true;
  }
  if (!VcChannelChecks(*this, index, status, true)) return false;
  int32_t first = 0;
  int32_t last = 0;
  if (!mState->vc->GetChannelStartTime(index, first) || !mState->vc->GetChannelEndTime(index, last)) return false;
  start = FromCacheTicks(first);
  stop = FromCacheTicks(last);
  return true;
}

bool ZnxCache::GetFileDistribution(EFileDistribution& distribution, ZnxStatus* status) const {
  if (!CheckOpenAs(eVC, -1, status)) return false;
  distribution = mState->vc->IsOneFilePerFrame() ? eOneFilePerFrame : eOneFile;
  return true;
}

double ZnxCache::GetSamplingFrameRate(ZnxStatus* status) const {
  const int32_t kind = GetCacheFileFormat();
  if (kind == eUnknownFileFormat) {
    ZnxCacheReport(status, "Invalid/unspecified cache format");
    return 0.0;
  }
  if (!IsFormatOpen(kind)) {
    ZnxCacheReport(status, "Cache file not opened");
    return 0.0;
  }
  ZnxCacheClear(status);
  if (kind == ePC2) {
    if (mState->mode != eReadOnly) {
      ZnxCacheReport(status, "Invalid open flag");
      return 0.0;
    }
    return mState->pc2->GetSampleRate();
  }
  if (kind == eVC) {
    const int32_t ticks = mState->vc->GetTicksPerFrame();
    return ticks == 0 ? 0.0 : 6000.0 / ticks;
  }
  return 0.0;
}

ZnxTime ZnxCache::GetCacheTimePerFrame(ZnxStatus*) const {
  const int32_t kind = GetCacheFileFormat();
  double rate = 0.0;
  if (kind == ePC2 && mState->pc2 && mState->mode == eReadOnly) rate = mState->pc2->GetSampleRate();
  if (kind == eVC && mState->vc && mState->vc->GetTicksPerFrame() != 0) rate = 6000.0 / mState->vc->GetTicksPerFrame();
  const double whole = rate >= 1.0 && rate < 9.2e18 ? static_cast<double>(static_cast<int64_t>(rate)) : 0.0;
  return whole == 0.0 ? ZnxTime(0) : ZnxTime(static_cast<int64_t>(ZnxTime::kOneSecond / static_cast<int64_t>(whole)));
}

int32_t ZnxCache::GetCacheDataFileCount(ZnxStatus* status) const {
  if (GetCacheFileFormat() != eVC || !mState->vc) return 0;
  ZnxCacheClear(status);
  return std::max(0, mState->vc->GetDataFileCount() - 1);
}

bool ZnxCache::GetCacheDataFileName(int32_t index, ZnxString& relativeName, ZnxString& absoluteName,
                                    ZnxStatus* status) const {
  if (GetCacheFileFormat() != eVC) {
    ZnxCacheReport(status, "Invalid/unspecified cache format");
    return false;
  }
  if (!mState->vc) {
    ZnxCacheReport(status, "The cache file can not be opened");
    return false;
  }
  if (index < 0 || index >= GetCacheDataFileCount(nullptr)) {
    ZnxCacheReport(status, "The file index is invalid");
    return false;
  }
  char* name = nullptr;
  if (!mState->vc->GetDataFileName(index + 1, name)) {
    ZnxCacheReport(status, "Failed to get the cache file's name");
    return false;
  }
  ZnxString full(name);
  ZnxFree(name);
  full.ReplaceChar('\\', '/');
  absoluteName = full;
  const std::string relative = ZnxCacheSlashes(CacheFileName.Get<ZnxString>());
  relativeName = (std::string(ZnxPathUtils::GetFolderName(relative.c_str()).CStr()) + "/" +
                  ZnxPathUtils::GetFileName(full.CStr(), true).CStr())
                     .c_str();
  ZnxCacheClear(status);
  return true;
}

bool ZnxCache::GetNextTimeWithData(int32_t index, ZnxTime time, ZnxTime& next, ZnxStatus* status) const {
  if (GetCacheFileFormat() != eVC || !mState->vc) {
    if (status) status->SetCode(1);
    return false;
  }
  int32_t ticks = 0;
  const bool found = index == -1 ? mState->vc->GetNextSampleTime(ToCacheTicks(time), ticks)
                                 : mState->vc->GetChannelNextSampleTime(index, ToCacheTicks(time), ticks);
  if (!found) {
    if (status) status->SetCode(1);
    return false;
  }
  ZnxCacheClear(status);
  next = FromCacheTicks(ticks);
  return true;
}

int32_t ZnxCache::GetDataCount(int32_t index, ZnxStatus* status) const {
  const int32_t count = GetCacheFileFormat() == eVC && mState->vc ? mState->vc->GetChannelSampleCount(index) : 0;
  if (count == 0 && status) status->SetCode(1);
  else ZnxCacheClear(status);
  return count;
}

bool ZnxCache::GetDataTime(int32_t index, int32_t dataIndex, ZnxTime& time, ZnxStatus* status) const {
  int32_t ticks = 0;
  if (GetCacheFileFormat() != eVC || !mState->vc || !mState->vc->GetChannelSampleTime(index, dataIndex, ticks)) {
    if (status) status->SetCode(1);
    return false;
  }
  ZnxCacheClear(status);
  time = FromCacheTicks(ticks);
  return true;
}

bool ZnxCache::PrepareChannelTimes(bool flag, ZnxStatus* status) {
  if (GetCacheFileFormat() != eVC || !mState->vc) return false;
  mState->vc->BuildTimeIndex(flag);
  ZnxCacheClear(status);
  return true;
}
