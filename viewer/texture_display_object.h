#pragma once
// A texture's display object: the slot its material binds it at, and for file textures the
// decoded image on the GPU, shared through the texture cache by resolved file name.
#include <cstdint>

#include "viewer/display_object.h"

class GpuContext;
class GpuDevice;
class GpuTexture;
class ZnxTexture;

class TextureDisplayObject : public SceneDisplayObject {
 public:
  using SceneDisplayObject::SceneDisplayObject;
  bool Update(const ZnxTime&) override { return true; }
  // Whether the slot may be bound now: the displacement slot (15) with tessellation active,
  // the others in full shading.
  bool Draw() override;
  void SetSlot(int32_t slot) { mSlot = slot; }
  int32_t GetSlot() const { return mSlot; }

 private:
  int32_t mSlot = -1;
};

class FileTextureDrawable : public TextureDisplayObject {
 public:
  FileTextureDrawable(ZnxTexture* texture, ViewerCore* core);
  ~FileTextureDrawable() override;
  bool Draw() override;
  GpuTexture* GetView() const { return mView; }

 private:
  GpuContext* mContext = nullptr;
  GpuTexture* mView = nullptr;
};

// The view of a whole image or DDS file in memory, chosen by the file's extension (compared in
// lower case); null when it cannot be decoded.
GpuTexture* CreateTextureViewFromFile(GpuDevice* device, GpuContext* context, const char* path, const void* data,
                                      uint64_t size);
