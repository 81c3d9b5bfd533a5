/*
 * Implements the camera switcher: an animatable integer CameraIndex that defaults to 1, plus a
 * list of camera names held as heap strings. The names are cleared in the destructor, on Destruct,
 * and before a Copy. Copy then takes the index through the base copy and rebuilds the list one
 * name at a time.
 */
#include "sdk/scene/znx_camera_switcher.h"

#include <new>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/object/znx_data_types.h"
#include "sdk/scene/znx_property_construction.h"

ZNX_OBJECT_IMPLEMENT(ZnxCameraSwitcher)

ZnxCameraSwitcher::~ZnxCameraSwitcher() { ClearCameraNames(); }

void ZnxCameraSwitcher::ConstructProperties(bool force) {
  ZnxNodeAttribute::ConstructProperties(force);
  const int32_t one = 1;
  CameraIndex = ZnxConstructProperty(this, ZnxIntegerDT, "Camera Index", ZnxDefaultInt(one),
                                     force, ZnxPropertyFlags::eAnimatable);
}

void ZnxCameraSwitcher::Destruct(bool recursive) {
  ClearCameraNames();
  ZnxNodeAttribute::Destruct(recursive);
}

ZnxObject& ZnxCameraSwitcher::Copy(const ZnxObject& source) {
  // A source of another class leaves this switcher unchanged.
  if (!HasSameClassAs(&source)) return *this;
  const ZnxCameraSwitcher& other = static_cast<const ZnxCameraSwitcher&>(source);
  ClearCameraNames();
  ZnxNodeAttribute::Copy(source);
  for (int32_t i = 0; i < other.GetCameraNameCount(); ++i) AddCameraName(other.GetCameraName(i));
  return *this;
}

void ZnxCameraSwitcher::SetDefaultCameraIndex(int32_t index) { CameraIndex.Set(&index, 10, true); }

int32_t ZnxCameraSwitcher::GetDefaultCameraIndex() const {
  int32_t index = 0;
  CameraIndex.Get(&index, 10);
  return index;
}

int32_t ZnxCameraSwitcher::AddCameraName(const char* name) {
  // A null name is stored as an empty string. If the array cannot take the new string, it is
  // deleted and the negative index from Add is returned.
  ZnxString* copy = ZnxNew<ZnxString>(name ? name : "");
  const int32_t index = mCameraNames.Add(copy);
  if (index < 0) ZnxDelete(copy);
  return index;
}

const char* ZnxCameraSwitcher::GetCameraName(int32_t index) const {
  const ZnxString* name = mCameraNames.GetAt(index);
  return name ? name->Buffer() : nullptr;
}

void ZnxCameraSwitcher::ClearCameraNames() { mCameraNames.Clear(); }
