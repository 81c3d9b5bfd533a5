/*
 * ZnxGlobalSettings keeps every setting in its properties: ConstructProperties creates them with
 * defaults and enum texts, setters write to them and getters read them back, normalising values
 * out of range. mAxisSystem is a cached copy that GetAxisSystem refreshes from the six axis
 * properties, and mTimeMarkerCount caches the number of children under the TimeMarker compound.
 * Each child is named by its index and holds "name|ticks|loop" text. Construct and Copy carry the
 * axis system, markers and current marker over from a source; Copy stores the source's resolved
 * time mode and frame rate rather than its raw values.
 */
#include "sdk/scene/znx_global_settings.h"

#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_number_text.h"
#include "sdk/foundation/znx_vector3.h"
#include "sdk/object/znx_data_types.h"
#include "sdk/scene/znx_property_construction.h"

ZNX_OBJECT_IMPLEMENT(ZnxGlobalSettings)

namespace {

// A mode's value is its position here: kFrames30 (6) is "Frames30" and kCustomMode (14) is
// "Custom". Counting "TimeModeCount", the table has 19 texts.
const char* const kTimeModes[] = {
    "Default",       "Frames120",      "Frames100", "Frames60",  "Frames50",
    "Frames48",      "Frames30",       "Frames30_DROP", "NTSC_DropFrame", "NTSC_FullFrame",
    "PAL",           "Frames24",       "Frames1000", "Film_FullFrame", "Custom",
    "Frames96",      "Frames72",       "Frames5994", "TimeModeCount",
};
// Positions 1 and 2 are kFrameCountProtocol and kDefaultProtocol.
const char* const kTimeProtocols[] = {"SMPTE", "FrameCount", "DefaultProtocol"};
const char* const kSnapModes[] = {"NoSnap", "SnapOnFrame", "PlayOnFrame", "SnapAndPlayOnFrame"};

constexpr int32_t kDefaultTimeMode = 0;
constexpr int32_t kFrames30 = 6;
constexpr int32_t kCustomMode = 14;
constexpr int32_t kFrameCountProtocol = 1;
constexpr int32_t kDefaultProtocol = 2;

// Takes the count from the array type, so adding a text to a table also changes the count handed
// to ZnxAddEnumTexts.
template <size_t N>
int32_t CountOf(const char* const (&)[N]) {
  return static_cast<int32_t>(N);
}

// Gives the name of a marker child, e.g. 3 becomes "3"; 16 bytes are enough for any int32_t, the
// longest being eleven characters with the minus sign.
ZnxString IndexName(int32_t index) {
  char text[16];
  snprintf(text, sizeof(text), "%d", index);
  return ZnxString(text);
}

// Ticks from the text of a marker's time; texts from files may hold any number, so the value is
// kept within the time range before it becomes an integer.
int64_t ParseTicks(const char* text) {
  const double value = ZnxLeadingDouble(text);
  // A NaN has no time to stand for and reads as 0.
  if (std::isnan(value)) return 0;
  // 9.2233720368547758e18 is 2^63, the first value an int64_t cannot hold, so this value, larger
  // ones and infinity (as from "1e400") map to kInfinite instead of going through a conversion
  // that is undefined; the negative side maps to kMinusInfinite the same way.
  if (value >= 9.2233720368547758e18) return ZnxTime::kInfinite;
  if (value <= -9.2233720368547758e18) return ZnxTime::kMinusInfinite;
  return static_cast<int64_t>(value);
}

bool ParseLoop(const char* text) {
  // errno is cleared first so that a value strtol cannot hold shows as ERANGE. Only a text reading
  // exactly 1 gives true: "0", "2" or "abc" mean no loop.
  errno = 0;
  const long value = strtol(text, nullptr, 10);
  return errno == 0 && value == 1;
}

}  // namespace

// ---- construction --------------------------------------------------------------------------

void ZnxGlobalSettings::ConstructProperties(bool force) {
  ZnxObject::ConstructProperties(force);
  const int32_t one = 1;
  const int32_t two = 2;
  const int32_t zero = 0;
  const int32_t none = -1;
  const double unit = 1.0;
  const double noRate = -1.0;
  const ZnxVector3 black(0.0, 0.0, 0.0);
  const ZnxString camera("Producer Perspective");
  const ZnxTime start(0);
  const ZnxTime stop(ZnxTime::kOneSecond);

  // Properties are created in this order, and GetFirstProperty and GetNextProperty walk them in
  // the same order, as the defaults test checks row by row.
  UpAxis = ZnxConstructProperty(this, ZnxIntegerDT, "UpAxis", ZnxDefaultInt(one), force);
  UpAxisSign = ZnxConstructProperty(this, ZnxIntegerDT, "UpAxisSign", ZnxDefaultInt(one), force);
  FrontAxis = ZnxConstructProperty(this, ZnxIntegerDT, "FrontAxis", ZnxDefaultInt(two), force);
  FrontAxisSign =
      ZnxConstructProperty(this, ZnxIntegerDT, "FrontAxisSign", ZnxDefaultInt(one), force);
  CoordAxis = ZnxConstructProperty(this, ZnxIntegerDT, "CoordAxis", ZnxDefaultInt(zero), force);
  CoordAxisSign =
      ZnxConstructProperty(this, ZnxIntegerDT, "CoordAxisSign", ZnxDefaultInt(one), force);
  OriginalUpAxis =
      ZnxConstructProperty(this, ZnxIntegerDT, "OriginalUpAxis", ZnxDefaultInt(none), force);
  OriginalUpAxisSign =
      ZnxConstructProperty(this, ZnxIntegerDT, "OriginalUpAxisSign", ZnxDefaultInt(one), force);
  UnitScaleFactor =
      ZnxConstructProperty(this, ZnxNumberDT, "UnitScaleFactor", ZnxDefaultDouble(unit), force);
  OriginalUnitScaleFactor = ZnxConstructProperty(this, ZnxNumberDT, "OriginalUnitScaleFactor",
                                                 ZnxDefaultDouble(unit), force);
  // The property holds three components, so the default is black and alpha is not stored at all.
  AmbientColor = ZnxConstructProperty(this, ZnxColorDT, "AmbientColor", {&black, 14}, force);
  DefaultCamera = ZnxConstructProperty(this, ZnxWqStringDT, "DefaultCamera", {&camera, 18}, force);
  TimeMode = ZnxConstructProperty(this, ZnxEnumDT, "TimeMode", ZnxDefaultEnum(zero), force);
  // Texts are added right after each enum is created, so a text's position matches the integer
  // stored for it.
  ZnxAddEnumTexts(TimeMode, kTimeModes, CountOf(kTimeModes));
  TimeProtocol = ZnxConstructProperty(this, ZnxEnumDT, "TimeProtocol", ZnxDefaultEnum(two), force);
  ZnxAddEnumTexts(TimeProtocol, kTimeProtocols, CountOf(kTimeProtocols));
  SnapOnFrameMode =
      ZnxConstructProperty(this, ZnxEnumDT, "SnapOnFrameMode", ZnxDefaultEnum(zero), force);
  ZnxAddEnumTexts(SnapOnFrameMode, kSnapModes, CountOf(kSnapModes));
  TimeSpanStart = ZnxConstructProperty(this, ZnxTimeDT, "TimeSpanStart", {&start, 19}, force);
  TimeSpanStop = ZnxConstructProperty(this, ZnxTimeDT, "TimeSpanStop", {&stop, 19}, force);
  CustomFrameRate =
      ZnxConstructProperty(this, ZnxNumberDT, "CustomFrameRate", ZnxDefaultDouble(noRate), force);
  // The compound starts with no children; WriteTimeMarker adds one per marker.
  TimeMarker = ZnxConstructProperty(this, ZnxCompoundDT, "TimeMarker", {}, force);
  CurrentTimeMarker =
      ZnxConstructProperty(this, ZnxIntegerDT, "CurrentTimeMarker", ZnxDefaultInt(none), force);
}

void ZnxGlobalSettings::Construct(const ZnxObject* source) {
  ZnxObject::Construct(source);
  // Both are reset first so a reused object keeps no stale axis system or marker count; with the
  // count at 0, the next GetTimeMarkerCount counts the children again.
  mAxisSystem = ZnxAxisSystem();
  mTimeMarkerCount = 0;
  const ZnxGlobalSettings* other = ZnxObjectCast<ZnxGlobalSettings>(source);
  // With no source: class defaults, axis properties rewritten from the default axis system, every
  // marker child destroyed and no current marker.
  if (!source) {
    RestoreClassDefaults();
    WriteAxisProperties();
    SetInt(CurrentTimeMarker, -1);
    DestroyTimeMarkers();
    SetInt(CurrentTimeMarker, -1);
    return;
  }
  // A source of another class gets only the base construction.
  if (!other) return;
  // const_cast because reading the source's markers updates its cached count.
  ZnxGlobalSettings& from = const_cast<ZnxGlobalSettings&>(*other);
  mAxisSystem = from.mAxisSystem;
  SetCurrentTimeMarker(from.GetCurrentTimeMarker());
  TakeTimeMarkers(from);
}

void ZnxGlobalSettings::TakeTimeMarkers(ZnxGlobalSettings& from) {
  // A page that inherits from the source's already shows the source's marker children, and
  // those cannot be removed here: overwrite them rather than append a second set.
  const int32_t count = from.GetTimeMarkerCount();
  for (int32_t i = 0; i < count; ++i) {
    // The count is asked again on each pass because appending grows it: with 2 existing children
    // and 3 source markers, indices 0 and 1 are overwritten and index 2 is appended.
    const ZnxTimeMarker marker = from.GetTimeMarker(i);
    if (i < GetTimeMarkerCount()) {
      SetTimeMarker(i, marker);
    } else {
      AddTimeMarker(marker);
    }
  }
}

ZnxObject& ZnxGlobalSettings::Copy(const ZnxObject& source) {
  // A source of another class is ignored and *this comes back unchanged.
  if (!HasSameClassAs(&source)) return *this;
  ZnxGlobalSettings& other =
      const_cast<ZnxGlobalSettings&>(static_cast<const ZnxGlobalSettings&>(source));
  ZnxObject::Copy(source);
  mAxisSystem = other.mAxisSystem;
  SetAmbientColor(other.GetAmbientColor());
  const ZnxString camera = other.GetDefaultCamera();
  DefaultCamera.Set(&camera, 18, true);
  // GetTimeMode and GetCustomFrameRate give resolved values: with the stored and process-wide
  // modes both 0, the copy stores mode 6 and rate -1, not the source's 0 and its stored rate.
  SetTimeMode(other.GetTimeMode());
  SetTimelineDefaultTimeSpan(other.GetTimelineDefaultTimeSpan());
  SetCustomFrameRate(other.GetCustomFrameRate());
  // Markers are cleared first so none of the target's extra markers survive. The current marker is
  // set only after the markers exist, because SetCurrentTimeMarker refuses any index not below the
  // count.
  RemoveAllTimeMarkers();
  TakeTimeMarkers(other);
  SetCurrentTimeMarker(other.GetCurrentTimeMarker());
  return *this;
}

// ---- plain values --------------------------------------------------------------------------

int32_t ZnxGlobalSettings::GetInt(const ZnxProperty& property, int32_t typeCode) const {
  // Starts at 0 so the result is defined even if Get leaves it unwritten.
  int32_t value = 0;
  property.Get(&value, typeCode);
  return value;
}

void ZnxGlobalSettings::SetInt(ZnxProperty& property, int32_t value, int32_t typeCode) {
  property.Set(&value, typeCode, true);
}

double ZnxGlobalSettings::GetDouble(const ZnxProperty& property) const {
  double value = 0.0;
  property.Get(&value, 12);
  return value;
}

void ZnxGlobalSettings::SetDouble(ZnxProperty& property, double value) {
  property.Set(&value, 12, true);
}

// ---- axes and units ------------------------------------------------------------------------

void ZnxGlobalSettings::WriteAxisProperties() {
  // Writes from the cached mAxisSystem, so callers set that field before calling this.
  SetInt(UpAxis, mAxisSystem.GetUpAxis());
  SetInt(UpAxisSign, mAxisSystem.GetUpSign());
  SetInt(FrontAxis, mAxisSystem.GetFrontAxis());
  SetInt(FrontAxisSign, mAxisSystem.GetFrontSign());
  SetInt(CoordAxis, mAxisSystem.GetCoordAxis());
  SetInt(CoordAxisSign, mAxisSystem.GetCoordSign());
}

void ZnxGlobalSettings::SetAxisSystem(const ZnxAxisSystem& axisSystem) {
  mAxisSystem = axisSystem;
  WriteAxisProperties();
}

ZnxAxisSystem ZnxGlobalSettings::GetAxisSystem() {
  // Not const because the cache is refreshed from the properties on every call. Example: UpAxis 5
  // reads as 0, UpAxisSign 0 as +1 and FrontAxisSign -7 as -1.
  const auto axis = [this](const ZnxProperty& property) {
    const int32_t value = GetInt(property);
    return (value < 0 || value > 2) ? 0 : value;
  };
  const auto sign = [this](const ZnxProperty& property) {
    return GetInt(property) < 0 ? -1 : 1;
  };
  mAxisSystem.SetAxes(axis(UpAxis), sign(UpAxisSign), axis(FrontAxis), sign(FrontAxisSign),
                      axis(CoordAxis), sign(CoordAxisSign));
  return mAxisSystem;
}

void ZnxGlobalSettings::SetOriginalUpAxis(const ZnxAxisSystem& axisSystem) {
  SetInt(OriginalUpAxis, axisSystem.GetUpAxis());
  SetInt(OriginalUpAxisSign, axisSystem.GetUpSign());
}

int32_t ZnxGlobalSettings::GetOriginalUpAxis() const {
  const int32_t axis = GetInt(OriginalUpAxis);
  // Both the default -1 and values such as 3 read as -1.
  return (axis >= 0 && axis <= 2) ? axis : -1;
}

void ZnxGlobalSettings::SetSystemUnit(const ZnxSystemUnit& unit) {
  SetDouble(UnitScaleFactor, unit.GetScaleFactor());
}

ZnxSystemUnit ZnxGlobalSettings::GetSystemUnit() const {
  // Only the scale factor is stored; the other argument is always 1.0, so a unit built from 2.54
  // and 3.0 reads back as 2.54 and 1.0.
  return ZnxSystemUnit(GetDouble(UnitScaleFactor), 1.0);
}

void ZnxGlobalSettings::SetOriginalSystemUnit(const ZnxSystemUnit& unit) {
  SetDouble(OriginalUnitScaleFactor, unit.GetScaleFactor());
}

ZnxSystemUnit ZnxGlobalSettings::GetOriginalSystemUnit() const {
  return ZnxSystemUnit(GetDouble(OriginalUnitScaleFactor), 1.0);
}

// ---- other settings ------------------------------------------------------------------------

void ZnxGlobalSettings::SetAmbientColor(const ZnxColor& color) {
  // Alpha is dropped here; the getter rebuilds it as 1.0.
  const ZnxVector3 rgb(color[0], color[1], color[2]);
  AmbientColor.Set(&rgb, 14, true);
}

ZnxColor ZnxGlobalSettings::GetAmbientColor() const {
  ZnxVector3 rgb;
  AmbientColor.Get(&rgb, 14);
  return ZnxColor(rgb[0], rgb[1], rgb[2], 1.0);
}

bool ZnxGlobalSettings::SetDefaultCamera(const char* name) {
  // A null name is refused and leaves the stored camera as it was.
  if (!name) return false;
  const ZnxString text(name);
  DefaultCamera.Set(&text, 18, true);
  return true;
}

ZnxString ZnxGlobalSettings::GetDefaultCamera() const {
  ZnxString text;
  DefaultCamera.Get(&text, 18);
  return text;
}

void ZnxGlobalSettings::SetTimeMode(int32_t mode) { SetInt(TimeMode, mode, 17); }

int32_t ZnxGlobalSettings::GetEffectiveTimeMode() const {
  const int32_t mode = GetInt(TimeMode, 17);
  // Example: stored 0 with process-wide 14 gives 14; stored 11 gives 11 whatever the process-wide
  // mode.
  return mode == kDefaultTimeMode ? ZnxTime::GetGlobalTimeMode() : mode;
}

int32_t ZnxGlobalSettings::GetTimeMode() const {
  const int32_t mode = GetEffectiveTimeMode();
  // Only when both the stored and the process-wide mode are 0 does this fall back to 6.
  return mode == kDefaultTimeMode ? kFrames30 : mode;
}

void ZnxGlobalSettings::SetTimeProtocol(int32_t protocol) { SetInt(TimeProtocol, protocol, 17); }

int32_t ZnxGlobalSettings::GetTimeProtocol() const {
  // Example: stored 2 with process-wide 0 gives 0; stored 2 with process-wide 2 gives 1; stored 0
  // gives 0 whatever the process-wide protocol.
  int32_t protocol = GetInt(TimeProtocol, 17);
  if (protocol == kDefaultProtocol) protocol = ZnxTime::GetGlobalTimeProtocol();
  return protocol == kDefaultProtocol ? kFrameCountProtocol : protocol;
}

void ZnxGlobalSettings::SetSnapOnFrameMode(int32_t mode) { SetInt(SnapOnFrameMode, mode, 17); }

int32_t ZnxGlobalSettings::GetSnapOnFrameMode() const { return GetInt(SnapOnFrameMode, 17); }

void ZnxGlobalSettings::SetTimelineDefaultTimeSpan(const ZnxTimeSpan& span) {
  TimeSpanStart.Set(&span.GetStart(), 19, true);
  TimeSpanStop.Set(&span.GetStop(), 19, true);
}

ZnxTimeSpan ZnxGlobalSettings::GetTimelineDefaultTimeSpan() const {
  ZnxTime start;
  ZnxTime stop;
  TimeSpanStart.Get(&start, 19);
  TimeSpanStop.Get(&stop, 19);
  return ZnxTimeSpan(start, stop);
}

void ZnxGlobalSettings::SetCustomFrameRate(double rate) { SetDouble(CustomFrameRate, rate); }

double ZnxGlobalSettings::GetCustomFrameRate() const {
  // Checks the effective mode, not GetTimeMode, so stored 0 with process-wide 14 returns the
  // stored rate.
  if (GetEffectiveTimeMode() != kCustomMode) return -1.0;
  return GetDouble(CustomFrameRate);
}

// ---- time markers --------------------------------------------------------------------------

int32_t ZnxGlobalSettings::GetTimeMarkerCount() {
  // Counts every child of the compound by walking the siblings, and does so only while the cache
  // is 0; a real count of 0 is counted again on each call. WriteTimeMarker and DestroyTimeMarkers
  // keep the cache in step after that.
  if (mTimeMarkerCount == 0 && TimeMarker.IsValid()) {
    for (ZnxProperty child = TimeMarker.GetChild(); child.IsValid();
         child = child.GetNextSibling()) {
      ++mTimeMarkerCount;
    }
  }
  return mTimeMarkerCount;
}

ZnxTimeMarker ZnxGlobalSettings::GetTimeMarker(int32_t index, ZnxStatus* status) {
  ZnxTimeMarker marker;
  // Cleared first so that success leaves code 0.
  if (status) status->Clear();
  if (!TimeMarker.IsValid()) {
    if (status) status->SetCode(ZnxStatus::UnknownError);
    return marker;
  }
  if (index < 0 || index >= GetTimeMarkerCount()) {
    if (status) status->SetCode(ZnxStatus::IndexOutOfRange);
    return marker;
  }
  // The child is found by its index name, not by its position in the sibling list.
  const ZnxProperty child = TimeMarker.Find(IndexName(index).Buffer());
  if (!child.IsValid()) return marker;
  ZnxString text;
  child.Get(&text, 18);
  // Both bars are searched from the right, so the name may contain bars: "a|b|-5|1" gives name
  // "a|b", ticks -5 and loop true. A text of three characters or fewer, such as "a|b", is refused
  // with UnknownError and the default marker.
  const int32_t loopBar = text.GetLen() > 3 ? text.ReverseFind('|') : -1;
  if (loopBar < 0) {
    if (status) status->SetCode(ZnxStatus::UnknownError);
    return marker;
  }
  const bool loop = ParseLoop(text.Buffer() + loopBar + 1);
  const ZnxString rest = text.Left(static_cast<uint64_t>(loopBar));
  const int32_t timeBar = rest.ReverseFind('|');
  if (timeBar < 0) {
    if (status) status->SetCode(ZnxStatus::UnknownError);
    return marker;
  }
  // The ticks text runs from the second-to-last bar up to the last one, which Left has already cut
  // off.
  marker.mTime = ZnxTime(ParseTicks(rest.Buffer() + timeBar + 1));
  marker.mName = rest.Left(static_cast<uint64_t>(timeBar));
  marker.mLoop = loop;
  return marker;
}

void ZnxGlobalSettings::WriteTimeMarker(int32_t index, const ZnxTimeMarker& marker, bool append,
                                        ZnxStatus* status) {
  if (status) status->Clear();
  if (!TimeMarker.IsValid()) {
    if (status) status->SetCode(ZnxStatus::UnknownError);
    return;
  }
  // Appending ignores the index given and writes at the current count.
  if (append) index = GetTimeMarkerCount();
  if (index < 0 || (!append && index >= GetTimeMarkerCount())) {
    if (status) status->SetCode(ZnxStatus::IndexOutOfRange);
    return;
  }
  char numbers[48];
  // Example: "Loop" at kOneSecond with loop set becomes "Loop|46186158000|1"; 48 bytes hold two
  // bars, any int64_t and the flag.
  snprintf(numbers, sizeof(numbers), "|%" PRId64 "|%d", marker.mTime.Get(), marker.mLoop ? 1 : 0);
  ZnxString text = marker.mName;
  text += numbers;
  const ZnxString name = IndexName(index);
  ZnxProperty child = TimeMarker.Find(name.Buffer());
  // Only appending creates a child; setting a missing index ends in UnknownError below. The cache
  // is raised so it counts the new child.
  if (!child.IsValid() && append) {
    child = ZnxProperty::CreateUnder(TimeMarker, ZnxWqStringDT, name.Buffer(), "");
    if (!child.IsValid()) {
      if (status) status->SetCode(ZnxStatus::UnknownError);
      return;
    }
    ++mTimeMarkerCount;
  }
  if (!child.IsValid()) {
    if (status) status->SetCode(ZnxStatus::UnknownError);
    return;
  }
  child.Set(&text, 18, true);
}

void ZnxGlobalSettings::AddTimeMarker(const ZnxTimeMarker& marker, ZnxStatus* status) {
  // The index 0 is ignored because appending writes at the count.
  WriteTimeMarker(0, marker, true, status);
}

void ZnxGlobalSettings::SetTimeMarker(int32_t index, const ZnxTimeMarker& marker,
                                      ZnxStatus* status) {
  WriteTimeMarker(index, marker, false, status);
}

void ZnxGlobalSettings::DestroyTimeMarkers() {
  if (TimeMarker.IsValid()) TimeMarker.DestroyChildren();
  // The cache is zeroed along with the children, so counts stay in step.
  mTimeMarkerCount = 0;
}

void ZnxGlobalSettings::RemoveAllTimeMarkers() {
  DestroyTimeMarkers();
  // The current marker goes back to -1 so it never names a destroyed child.
  SetInt(CurrentTimeMarker, -1);
}

bool ZnxGlobalSettings::SetCurrentTimeMarker(int32_t index, ZnxStatus* status) {
  if (status) status->Clear();
  // Example: with 3 markers, -1, 0, 1 and 2 are accepted and 3 is refused; with none, only -1 is
  // accepted.
  if (index < -1 || index >= GetTimeMarkerCount()) {
    if (status) status->SetCode(ZnxStatus::IndexOutOfRange);
    return false;
  }
  SetInt(CurrentTimeMarker, index);
  return true;
}

int32_t ZnxGlobalSettings::GetCurrentTimeMarker() const { return GetInt(CurrentTimeMarker); }
