#pragma once
// A texture that names an image file: absolute and relative path, and the media name of the
// video clip it uses. A connected video and the texture keep the same file names.

#include <cstdint>

#include "sdk/foundation/znx_string.h"
#include "sdk/shading/znx_texture.h"

class ZnxFileTexture : public ZnxTexture {
  ZNX_OBJECT_DECLARE(ZnxFileTexture);

 public:
  enum EMaterialUse : int32_t { eModelMaterial = 0, eDefaultMaterial = 1 };

  ZnxObject& Copy(const ZnxObject& source) override;
  void Construct(const ZnxObject* source) override;
  void ConstructProperties(bool force) override;
  void Reset() override;

  // False for a null or empty name; a connected video follows the new name.
  bool SetFileName(const char* name);
  const char* GetFileName() const { return mFileName.CStr(); }
  bool SetRelativeFileName(const char* name);
  const char* GetRelativeFileName() const { return mRelativeFileName.CStr(); }
  void SetMediaName(const char* name) { mMediaName = name ? name : ""; }
  ZnxString& GetMediaName() { return mMediaName; }
  void SetMaterialUse(int32_t use);
  int32_t GetMaterialUse() const;
  bool IsEqual(const ZnxFileTexture& other) const;

  ZnxProperty UseMaterial;
  ZnxProperty UseMipMap;

 protected:
  ZnxFileTexture(ZnxManager* manager, const char* name) : ZnxTexture(manager, name) {}

 private:
  ZnxString mFileName;
  ZnxString mRelativeFileName;
  ZnxString mMediaName;
};
