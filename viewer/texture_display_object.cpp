/*
 * Decides when a texture's slot may be bound and, for file textures, loads each image once. The
 * constructor resolves the file and reuses a cached GPU view with an added reference. Otherwise it
 * reads the file, decodes it by extension through the DDS or WIC loader, retries with the UI movie
 * manager's image reader, and stores any view it gets in the texture cache. The drawable stays
 * disabled unless it ends up holding a view; running out of memory while reading or decoding marks
 * it invalid instead.
 */
#include "viewer/texture_display_object.h"

#include <cctype>
#include <string>

#include "platform/gpu/gpu_context.h"
#include "platform/gpu/gpu_device.h"
#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_string.h"
#include "sdk/shading/znx_file_texture.h"
#include "viewer/d3d11_scene_renderer.h"
#include "viewer/dds_texture_loader.h"
#include "viewer/gpu_buffers.h"
#include "viewer/texture_cache.h"
#include "viewer/texture_files.h"
#include "viewer/texture_result_codes.h"
#include "viewer/ui_movie_manager.h"
#include "viewer/viewer_core.h"
#include "viewer/wic_texture_loader.h"

bool TextureDisplayObject::Draw() {
  SceneRenderer* renderer = GetRenderer();
  if (!renderer) return false;
  return mSlot == 15 ? renderer->IsTessellationActive() : renderer->IsShadingModeFull();
}

GpuTexture* CreateTextureViewFromFile(GpuDevice* device, GpuContext* context, const char* path, const void* data,
                                      uint64_t size) {
  std::string name(path ? path : "");
  size_t dot = name.find_last_of('.');
  size_t slash = name.find_last_of("/\\");
  // A dot before the last slash belongs to a folder: "maps.v2/wood" has no extension and goes to
  // the WIC loader.
  std::string extension = (dot == std::string::npos || (slash != std::string::npos && dot < slash)) ? "" : name.substr(dot + 1);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  GpuTexture* view = nullptr;
  const auto* bytes = static_cast<const uint8_t*>(data);
  if (extension == "dds") {
    // The loaders' result codes are not checked; a failed decode leaves the view null.
    CreateDdsTextureFromMemory(device, bytes, size, nullptr, &view, 0);
  } else {
    CreateWicTextureFromMemory(device, context, bytes, size, 0, nullptr, &view);
  }
  return view;
}

FileTextureDrawable::FileTextureDrawable(ZnxTexture* texture, ViewerCore* core) : TextureDisplayObject(texture, core) {
  ZnxFileTexture* file = ZnxObjectCast<ZnxFileTexture>(texture);
  if (!file) {
    // Other textures have nothing to show: not drawn when there is an object, invalid without.
    if (texture) SetEnabled(false);
    else SetValid(false);
    return;
  }
  // Disabled until a view exists, so an unresolved or unreadable file leaves the object valid but
  // not drawn.
  SetEnabled(false);
  D3D11SceneRenderer* renderer = dynamic_cast<D3D11SceneRenderer*>(GetRenderer());
  if (!renderer || !renderer->GetContext()) return;
  mContext = renderer->GetContext();
  ZnxString resolved;
  if (!ResolveTextureFile(resolved, file->GetFileName(), file->GetRelativeFileName())) return;
  if (void* cached = TextureCache::Find(resolved)) {
    mView = static_cast<GpuTexture*>(cached);
    // Each drawable owns one reference, released in its destructor, because the cache holds none
    // of its own.
    mView->AddRef();
    SetEnabled(true);
    return;
  }
  void* buffer = nullptr;
  uint64_t size = 0;
  int32_t read = ReadWholeFile(&buffer, &size, resolved.Buffer());
  if (read == kReadOutOfMemory) {
    SetValid(false);
    return;
  }
  // Only a successful read allocates the buffer, so nothing needs freeing on this path.
  if (read != kReadOk) return;
  mView = CreateTextureViewFromFile(&renderer->GetDevice(), mContext, resolved.Buffer(), buffer, size);
  // What the platform decoder cannot read, the UI kit's readers may (TGA and DDS variants).
  UiMovieManager* screens = core ? core->GetUiMovieManager() : nullptr;
  if (!mView && screens) {
    UiDecodedImage* image = nullptr;
    const UiLoadImageResult decoded = screens->LoadImage(&image, buffer, size);
    if (decoded == kUiImageOk && image) {
      CreateRgbaTexture(&mView, static_cast<int32_t>(image->width), static_cast<int32_t>(image->height), image->byteSize,
                        image->pixels, &renderer->GetDevice(), mContext);
      FreeUiDecodedImage(image);
    } else if (decoded == kUiImageOutOfMemory) {
      // The file buffer is freed on every path after a successful read, including this early
      // return.
      ZnxFree(buffer);
      SetValid(false);
      return;
    }
  }
  ZnxFree(buffer);
  // The cached pointer is backed only by this drawable's own reference.
  if (mView) TextureCache::Add(resolved, mView);
  SetEnabled(mView != nullptr);
}

FileTextureDrawable::~FileTextureDrawable() { GpuRelease(mView); }

bool FileTextureDrawable::Draw() {
  if (!TextureDisplayObject::Draw()) return false;
  int32_t slot = GetSlot();
  // The displacement slot belongs to the domain stage in Direct3D; GL's units serve every stage.
  if (mContext && slot >= 0) mContext->SetTexture(slot, mView);
  return true;
}
