/*
 * Makes the image resources that a movie's bindings create for themselves when they bind.
 * CreateImageFileInfo runs while the movie loads: it stores an ImageFileInfo under a resource id,
 * with ImageFileCreator as its creator. At bind time, ImageFileCreator::CreateResource copies that
 * info, builds the file's URL and a key from it, and binds the key in the resource library. The
 * binding that gets State_NeedsResolve loads the file and resolves the slot or records its error,
 * and any other binding with an equal key waits for that result. SubImageCreator takes its base
 * image either from the info or from the owner's handle for ImageId, then wraps a rectangle view
 * of that image.
 */
#include "uikit/orl/image/image_data_creators.h"

#include "uikit/kernel/log.h"
#include "uikit/kernel/render_matrix.h"
#include "uikit/orl/image/image_file_info.h"
#include "uikit/orl/image/image_file_key.h"
#include "uikit/orl/image/image_resource.h"
#include "uikit/orl/load_states.h"
#include "uikit/orl/movie_data_def.h"
#include "uikit/orl/movie_def_impl.h"
#include "uikit/orl/movie_load_task.h"
#include "uikit/orl/resource_binding.h"
#include "uikit/orl/resource_handle.h"
#include "uikit/orl/resource_lib.h"
#include "uikit/render/image/image_creator.h"
#include "uikit/render/image/image_file_handler.h"

#include <cstring>

namespace Calyxa::Orl {

// These single instances are the creators named by every record this file registers.
ImageFileCreator ImageFileCreator::Instance;
SubImageCreator SubImageCreator::Instance;

SubImageInfo::~SubImageInfo() {
  if (Image) Image->Release();
}

// Traced: "a/b.png" passes; "C:x.png" fails (OR-ing 0x20 lower-cases an ASCII letter); "a/../b"
// fails at its ".." part; null and "" fail.
bool IsConfinedImageName(const char* name) {
  if (!name || !*name) return false;
  if (name[0] == '/' || name[0] == '\\') return false;                        // absolute or \\server
  if (((name[0] | 0x20) >= 'a' && (name[0] | 0x20) <= 'z') && name[1] == ':') return false;  // drive
  if (std::strstr(name, "://")) return false;                                // another scheme
  const char* part = name;
  for (const char* p = name;; ++p) {
    if (*p == '/' || *p == '\\' || *p == 0) {
      // Only a part that is exactly ".." is refused, so "..." or "a..b" pass.
      if (p - part == 2 && part[0] == '.' && part[1] == '.') return false;
      if (*p == 0) break;
      part = p + 1;
    }
  }
  return true;
}

// Example: a target of 200 for a 100-pixel image gives 2.0, and a target of 100 for 400 pixels
// gives 0.25.
float ImageTargetScale(uint32_t target, uint32_t size) {
  // A target of 0 means the image's own size; an empty image keeps its transform.
  if (target == 0 || size == 0) return 1.0f;
  return float(target) / float(size);
}

bool CreateImageFileInfo(MovieLoadTask* task, uint32_t resourceId, const char* fileName, const char* exportName,
                         int32_t format, uint16_t targetWidth, uint16_t targetHeight, ResourceHandle* out) {
  // The local reference is dropped at the end, whether or not the resource was added.
  auto* info = new ImageFileInfo;
  if (!info) return false;
  info->Format = format;
  info->Exporter = task->GetDataDef()->GetExporterInfo();
  info->FileName = String(fileName ? fileName : "");
  info->ExportName = String(exportName ? exportName : "");
  info->TargetWidth = targetWidth;
  info->TargetHeight = targetHeight;
  // Example: id 0x60007 gives (0x60007 >> 16) & 0xFFF = 6, so Use is 3; id 0x40000 gives 4, so Use
  // is 1.
  info->Use = ((resourceId >> 16) & 0xFFF) == 6 ? 3 : 1;
  ResourceData data;
  data.Creator = &ImageFileCreator::Instance;
  data.Data = info;
  const bool added = task->AddDataResource(out, resourceId, data);
  info->Release();
  return added;
}

void ImageFileCreator::AddRef(void* data) { static_cast<ImageFileInfo*>(data)->AddRef(); }

void ImageFileCreator::Release(void* data) { static_cast<ImageFileInfo*>(data)->Release(); }

namespace {

// The image of a new slot, or the failure text.
Resource* LoadImageFile(LoadStates* states, const ImageFileInfo& info, const ResourceKey& key, const String& url,
                        bool confined, String* error) {
  Render::ImageCreator* creator = states->GetImageCreator();
  ResourceLib* lib = states->GetResourceLib();
  // The library's image heap is used when there is one, otherwise the global heap.
  MemoryHeap* heap = lib && lib->GetImageHeap() ? lib->GetImageHeap() : GlobalHeap;
  Render::Image* image = nullptr;
  // A name that is not confined is never opened: image stays null and the caller gets the failure
  // text.
  if (creator && confined) {
    Render::ImageCreateInfo request;
    request.Heap = heap;
    request.Use = 0;
    request.Kind = 1;
    request.Opener = states->GetBindStates()->GetFileOpener();
    request.Registry = static_cast<Render::ImageFileHandlerRegistry*>(states->GetImageFileRegistry());
    request.BaseFolder = states->GetRelativePath();
    if (request.Opener && request.Registry) image = creator->LoadImageFile(request, url);
  }
  if (!image) {
    *error = String("Failed to load image '").Concat(url).Concat(String("'"));
    return nullptr;
  }
  const Render::ImageSize size = image->GetSize();
  Render::Matrix2x4 scale;
  scale.SetIdentity();
  // Each axis is scaled on its own, so a target of 0 on one axis leaves that axis at 1.0.
  scale.AppendScaling(ImageTargetScale(info.TargetWidth, size.Width), ImageTargetScale(info.TargetHeight, size.Height));
  image->SetMatrix(scale, heap);
  // The resource is given the image, and this function's reference is released on the next line.
  auto* resource = new (heap) ImageResource(image, key, info.Use);
  image->Release();
  if (!resource) *error = String("Failed to load image '").Concat(url).Concat(String("'"));
  return resource;
}

}  // namespace

// Runs once per binding, so every binding builds its own URL and key from the movie's shared info.
bool ImageFileCreator::CreateResource(void* data, ResourceBindData* out, LoadStates* loadStates, MemoryHeap* heap) {
  (void)heap;
  const auto* source = static_cast<ImageFileInfo*>(data);
  // The copy constructor copies only the base fields, so the target size and Use are copied by
  // hand below.
  auto* info = new ImageFileInfo(*source);
  if (!info) return false;
  info->TargetWidth = source->TargetWidth;
  info->TargetHeight = source->TargetHeight;
  info->Use = source->Use;
  // Format 1 defers to the exporter's format, but only when the movie has exporter information.
  if (info->Format == 1 && info->Exporter) info->Format = int32_t(info->Exporter->Format);
  // Confinement is judged on the name as the movie gave it, before BuildURL turns it into a full
  // URL.
  const bool confined = IsConfinedImageName(source->FileName.ToCStr());
  URLBuilder::LocationInfo location;
  location.Use = 2;
  location.FileName = source->FileName;
  location.ParentPath = loadStates->GetRelativePath();
  // BuildURL overwrites info->FileName, so both the key and the load below use the built URL.
  loadStates->BuildURL(&info->FileName, location);

  ResourceLib* lib = loadStates->GetResourceLib();
  MemoryHeap* imageHeap = lib ? lib->GetImageHeap() : nullptr;
  const ResourceKey key = MakeImageFileKey(*info, loadStates->GetBindStates()->GetFileOpener(),
                                           loadStates->GetImageCreator(), imageHeap);
  Resource* resource = nullptr;
  String error;
  BindHandle handle;
  // Without a resource library the state is Invalid, and the bind fails with the generic message.
  const int state = lib ? lib->BindResourceKey(&handle, key) : BindHandle::State_Invalid;
  // This binding owns the slot, so it must either Resolve it or SetError on it; other bindings
  // waiting on the same key get that outcome.
  if (state == BindHandle::State_NeedsResolve) {
    resource = LoadImageFile(loadStates, *info, key, info->FileName, confined, &error);
    if (resource) {
      handle.GetSlot()->Resolve(resource);
    } else {
      handle.GetSlot()->SetError(error.ToCStr());
    }
  } else if (state != BindHandle::State_Invalid) {
    // Another binding is loading or has already loaded this key, so this call blocks until it
    // resolves or fails.
    resource = handle.WaitForResolve();
    if (!resource) error = String(handle.GetErrorMessage());
  } else {
    error = String("Failed to load image '").Concat(info->FileName).Concat(String("'"));
  }
  // The key made its own copy of the base fields, so the info can be released here.
  info->Release();
  if (!resource) {
    loadStates->LogError("%s", error.ToCStr());
    return false;
  }
  // Once out has been given the resource, the local reference is released.
  out->SetResource(resource);
  resource->Release();
  return true;
}

void SubImageCreator::AddRef(void* data) { static_cast<SubImageInfo*>(data)->AddRef(); }

void SubImageCreator::Release(void* data) { static_cast<SubImageInfo*>(data)->Release(); }

// SubImageCreator::CreateResource: the base image comes from info->Image when it is set, otherwise
// from the owner's handle for ImageId.
bool SubImageCreator::CreateResource(void* data, ResourceBindData* out, LoadStates* loadStates, MemoryHeap* heap) {
  (void)loadStates;
  auto* info = static_cast<SubImageInfo*>(data);
  ResourceBindData base;
  if (info->Image) {
    base.SetResource(info->Image);
  } else {
    ResourceBinding* binding = out->GetBinding();
    MovieDefImpl* owner = binding ? binding->GetOwner() : nullptr;
    ResourceHandle handle;
    if (!owner || !owner->GetDataDef()->GetResourceHandle(info->ImageId, &handle)) return false;
    // An index handle names a slot of this binding, so the base is resolved through the binding
    // itself.
    if (handle.IsIndex()) {
      binding->Resolve(&base, handle.GetBindingIndex());
    } else {
      base.SetResource(handle.GetResource());
    }
  }
  Resource* resource = base.GetResource();
  // Only the high byte of the type code is compared, so any resource of the image family is
  // accepted.
  if (!resource || (resource->GetResourceTypeCode() & 0xFF00) != ResourceType_Image) return false;
  Render::Image* image = static_cast<ImageResource*>(resource)->GetImage();
  if (!image) return false;
  const Render::Rect rect{info->Left, info->Top, info->Right, info->Bottom};
  // A failure at any point returns false before out is set.
  Render::Image* view = image->CreateSubImage(rect, heap);
  if (!view) return false;
  auto* sub = new (heap) SubImageResource(view, rect);
  view->Release();
  if (!sub) return false;
  out->SetResource(sub);
  sub->Release();
  return true;
}

}  // namespace Calyxa::Orl
