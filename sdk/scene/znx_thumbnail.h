#pragma once
// The small picture of a scene that travels with a document's information object. The pixel
// buffer is sized when the size is set, from the data format current at that moment.

#include <cstddef>
#include <cstdint>

#include "sdk/object/znx_object.h"

class ZnxThumbnail : public ZnxObject {
  ZNX_OBJECT_DECLARE(ZnxThumbnail);

 public:
  enum EDataFormat : int32_t { eRGB_24 = 0, eRGBA_32 = 1 };
  enum EImageSize : int32_t { eNotSet = 0, e64x64 = 64, e128x128 = 128, eCustomSize = -1 };
  // Custom sizes from files are kept within this many pixels per side.
  static constexpr int32_t kMaxCustomSide = 4096;

  ZnxObject& Copy(const ZnxObject& source) override;
  void Construct(const ZnxObject* source) override;
  void ConstructProperties(bool force) override;
  void Destruct(bool recursive) override;

  // 0 or 1; any other value is ignored.
  void SetDataFormat(int32_t format);
  int32_t GetDataFormat() const;
  // 64, 128 or -1 (custom, from the two properties); any other value leaves no picture.
  void SetSize(int32_t size);
  int32_t GetSize() const;
  // The byte count the current size and format call for.
  uint64_t GetSizeInBytes() const;
  // The bytes the buffer actually holds; readers fill at most this many.
  uint64_t GetAllocatedSizeInBytes() const;
  // Copies the picture from the pointer; false when there is no picture.
  bool SetThumbnailImage(const uint8_t* image);
  uint8_t* GetThumbnailImage() const;

  ZnxProperty CustomHeight;
  ZnxProperty CustomWidth;

 protected:
  ZnxThumbnail(ZnxManager* manager, const char* name) : ZnxObject(manager, name) {}

 private:
  struct PixelRecord {
    int32_t mFormat = eRGB_24;
    int32_t mSize = eNotSet;
    uint8_t* mBuffer = nullptr;
    uint64_t mAllocated = 0;
    int32_t mCustomHeight = 0;
    int32_t mCustomWidth = 0;
  };
  void FreeBuffer();

  PixelRecord* mRecord = nullptr;
};
