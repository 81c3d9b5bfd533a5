/*
 * Builds a video object's fifteen properties in the order files store them, with zero, false or
 * empty defaults and label lists for its two enum properties. Four plain members live outside the
 * property system: mip-map use, original format, original file name and relative file name.
 * SetFileName and SetRelativeFileName pass each new name to the file texture at destination index
 * 0, whose setters call back and stop at the equality test. ConnectNotify copies the names into a
 * light or binding table as soon as one is connected as a destination of the root property.
 */
#include "sdk/scene/znx_class_by_name.h"
#include "sdk/scene/znx_video.h"

#include <cstring>
#include <new>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/object/znx_data_types.h"
#include "sdk/object/znx_manager.h"
#include "sdk/object/znx_string_list.h"
#include "sdk/scene/znx_property_construction.h"
#include "sdk/scene/znx_set_if_changed.h"
#include "sdk/shading/znx_file_texture.h"

ZNX_OBJECT_IMPLEMENT(ZnxVideo)

namespace {

// Label i names EInterlaceMode value i, so the order must match the header's enum, and the count
// passed to ZnxAddEnumTexts below (7) must match the array.
const char* const kInterlaceTexts[] = {"None",    "Fields",  "HalfEven",   "HalfOdd",
                                       "FullEven", "FullOdd", "FullEvenOdd"};
// Indexed like EAccessMode: 0 Disk, 1 Memory, 2 DiskAsync, with three labels passed below.
const char* const kAccessTexts[] = {"Disk", "Memory", "DiskAsync"};


}  // namespace

// Base properties come first and the calls below run in stored order. Moving one changes the order
// GetFirstProperty and GetNextProperty report, which the tests check.
void ZnxVideo::ConstructProperties(bool force) {
  ZnxObject::ConstructProperties(force);
  const bool no = false;
  const int32_t zero = 0;
  const double none = 0.0;
  const ZnxString empty;
  const ZnxTime start(0);
  ImageSequence = ZnxConstructProperty(this, ZnxBoolDT, "ImageSequence", ZnxDefaultBool(no), force);
  ImageSequenceOffset =
      ZnxConstructProperty(this, ZnxIntegerDT, "ImageSequenceOffset", ZnxDefaultInt(zero), force);
  FrameRate = ZnxConstructProperty(this, ZnxNumberDT, "FrameRate", ZnxDefaultDouble(none), force);
  LastFrame = ZnxConstructProperty(this, ZnxIntegerDT, "LastFrame", ZnxDefaultInt(zero), force);
  Width = ZnxConstructProperty(this, ZnxIntegerDT, "Width", ZnxDefaultInt(zero), force);
  Height = ZnxConstructProperty(this, ZnxIntegerDT, "Height", ZnxDefaultInt(zero), force);
  // Path has the XRefUrl data type rather than a plain string type. GetFileName and SetFileName
  // read and write it as a ZnxString.
  Path = ZnxConstructProperty(this, ZnxXRefUrlDT, "Path", {&empty, 18}, force);
  StartFrame = ZnxConstructProperty(this, ZnxIntegerDT, "StartFrame", ZnxDefaultInt(zero), force);
  StopFrame = ZnxConstructProperty(this, ZnxIntegerDT, "StopFrame", ZnxDefaultInt(zero), force);
  PlaySpeed = ZnxConstructProperty(this, ZnxNumberDT, "PlaySpeed", ZnxDefaultDouble(none), force);
  Offset = ZnxConstructProperty(this, ZnxTimeDT, "Offset", {&start, 19}, force);
  InterlaceMode =
      ZnxConstructProperty(this, ZnxEnumDT, "InterlaceMode", ZnxDefaultEnum(zero), force);
  ZnxAddEnumTexts(InterlaceMode, kInterlaceTexts, 7);
  FreeRunning = ZnxConstructProperty(this, ZnxBoolDT, "FreeRunning", ZnxDefaultBool(no), force);
  Loop = ZnxConstructProperty(this, ZnxBoolDT, "Loop", ZnxDefaultBool(no), force);
  AccessMode = ZnxConstructProperty(this, ZnxEnumDT, "AccessMode", ZnxDefaultEnum(zero), force);
  ZnxAddEnumTexts(AccessMode, kAccessTexts, 3);
}

void ZnxVideo::Construct(const ZnxObject* source) {
  ZnxObject::Construct(source);
  // A constructed video starts with no mip-map, original format on and no original file name. The
  // relative file name is not reset here.
  ResetOriginalFile();
}

void ZnxVideo::ResetOriginalFile() {
  mUseMipMap = false;
  mOriginalFormat = true;
  mOriginalFilename.Clear();
}

ZnxObject& ZnxVideo::Copy(const ZnxObject& source) {
  // A source of another class is ignored and leaves this object unchanged. The static_cast below
  // is valid only after this check.
  if (!HasSameClassAs(&source)) return *this;
  const ZnxVideo& other = static_cast<const ZnxVideo&>(source);
  ZnxObject::Copy(source);
  mUseMipMap = other.mUseMipMap;
  mOriginalFormat = other.mOriginalFormat;
  mOriginalFilename = other.mOriginalFilename;
  mRelativeFileName = other.mRelativeFileName;
  return *this;
}

ZnxStringList ZnxVideo::GetKindFlags() const {
  ZnxStringList flags;
  flags.Add("Clip");
  return flags;
}

// FrameRate, LastFrame, Width and Height have getters only. Every other property gets a setter
// here.
void ZnxVideo::SetImageSequence(bool value) { ZnxSetIfChanged(ImageSequence, value); }
void ZnxVideo::SetImageSequenceOffset(int32_t value) {
  ZnxSetIfChanged(ImageSequenceOffset, value);
}
void ZnxVideo::SetStartFrame(int32_t value) { ZnxSetIfChanged(StartFrame, value); }
void ZnxVideo::SetStopFrame(int32_t value) { ZnxSetIfChanged(StopFrame, value); }
void ZnxVideo::SetPlaySpeed(double value) { ZnxSetIfChanged(PlaySpeed, value); }
void ZnxVideo::SetInterlaceMode(int32_t value) { ZnxSetIfChanged(InterlaceMode, value); }
void ZnxVideo::SetFreeRunning(bool value) { ZnxSetIfChanged(FreeRunning, value); }
void ZnxVideo::SetLoop(bool value) { ZnxSetIfChanged(Loop, value); }
void ZnxVideo::SetAccessMode(int32_t value) { ZnxSetIfChanged(AccessMode, value); }

ZnxTime ZnxVideo::GetOffset() const {
  ZnxTime value(0);
  // A failed read returns zero instead of whatever was left in value.
  if (!Offset.Get(&value, 19)) return ZnxTime(0);
  return value;
}

void ZnxVideo::SetOffset(const ZnxTime& value) {
  // The raw values are compared so that an equal offset writes nothing.
  if (GetOffset().Get() == value.Get()) return;
  Offset.Set(&value, 19);
}

bool ZnxVideo::SetFileName(const char* name) {
  if (!name || !*name) return false;
  // An unchanged name still counts as success.
  if (std::strcmp(GetFileName().CStr(), name) == 0) return true;
  ZnxSetIfChanged(Path, ZnxString(name));
  // The file texture that uses the video follows; its setter comes back here, and the
  // equality test above ends the exchange.
  ZnxFileTexture* texture = GetDestinationObject<ZnxFileTexture>(0);
  // Only the first destination of file texture type is touched, and only when its name differs.
  if (texture && std::strcmp(texture->GetFileName(), name) != 0) texture->SetFileName(name);
  return true;
}

bool ZnxVideo::SetRelativeFileName(const char* name) {
  if (!name || !*name) return false;
  // The relative name is a plain member, not a property, but it follows the same early return and
  // texture hand-off as SetFileName.
  if (mRelativeFileName == name) return true;
  mRelativeFileName = name;
  ZnxFileTexture* texture = GetDestinationObject<ZnxFileTexture>(0);
  if (texture && std::strcmp(texture->GetRelativeFileName(), name) != 0) {
    texture->SetRelativeFileName(name);
  }
  return true;
}

bool ZnxVideo::ConnectNotify(const ZnxConnectEvent& event) {
  // Acts only when this video's root property has just been connected as the source of another
  // object's property.
  if (event.mDirection == ZnxConnectEvent::eAskedOfDestination && event.mSource &&
      event.mDestination && *event.mSource == GetRootProperty() &&
      event.mKind == ZnxConnectEvent::eConnected) {
    ZnxObject* other = event.mDestination->GetOwner();
    const bool atRoot = other && *event.mDestination == other->GetRootProperty();
    // A light gets the file name only when it is connected at its root and has a FileName
    // property.
    if (atRoot && ZnxIsOfClassNamed(other, "ZnxLight")) {
      ZnxProperty fileName = other->FindProperty("FileName");
      if (fileName.IsValid()) ZnxSetIfChanged(fileName, GetFileName());
    }
    // A binding table gets the absolute name on its DescAbsoluteURL property and, if it has one,
    // the relative name on DescRelativeURL.
    if (ZnxIsOfClassNamed(other, "ZnxBindingTable") && event.mDestination->IsValid() &&
        std::strcmp(event.mDestination->GetName(), "DescAbsoluteURL") == 0) {
      ZnxProperty absolute = *event.mDestination;
      ZnxSetIfChanged(absolute, GetFileName());
      ZnxProperty relative = other->FindProperty("DescRelativeURL");
      if (relative.IsValid()) ZnxSetIfChanged(relative, ZnxString(mRelativeFileName));
    }
  }
  // The base handler always runs last, and its answer is returned.
  return ZnxObject::ConnectNotify(event);
}
