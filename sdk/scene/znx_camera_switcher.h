#pragma once
// The scene's camera switcher: an animatable index saying which camera is live, and the
// names of the cameras the index refers to.

#include <cstdint>

#include "sdk/foundation/znx_array.h"
#include "sdk/foundation/znx_string.h"
#include "sdk/scene/znx_node_attribute.h"

class ZnxCameraSwitcher : public ZnxNodeAttribute {
  ZNX_OBJECT_DECLARE(ZnxCameraSwitcher);

 public:
  ~ZnxCameraSwitcher() override;
  int32_t GetAttributeType() const override { return eCameraSwitcher; }
  ZnxObject& Copy(const ZnxObject& source) override;
  void ConstructProperties(bool force) override;
  void Destruct(bool recursive) override;

  void SetDefaultCameraIndex(int32_t index);
  int32_t GetDefaultCameraIndex() const;

  // The index of the new name, or -1 when the list cannot grow.
  int32_t AddCameraName(const char* name);
  // Null for an index outside 0 .. count - 1.
  const char* GetCameraName(int32_t index) const;
  int32_t GetCameraNameCount() const { return mCameraNames.GetCount(); }
  void ClearCameraNames();

  ZnxProperty CameraIndex;

 protected:
  ZnxCameraSwitcher(ZnxManager* manager, const char* name) : ZnxNodeAttribute(manager, name) {}

 private:
  ZnxArray<ZnxString*> mCameraNames;
};
