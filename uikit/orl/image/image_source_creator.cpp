/*
 * Makes a binding's image resource from image data that the load left to the bindings. The data is
 * a Render::Image, counted through AddRef and Release. CreateResource wraps it in a
 * DeferredImageSource and hands it to the binding's image creator, along with the file opener and
 * the image file registry.
 */
#include "uikit/orl/image/image_source_creator.h"

#include "uikit/orl/image/deferred_image_source.h"
#include "uikit/orl/image/image_resource.h"
#include "uikit/orl/load_states.h"
#include "uikit/orl/resource_binding.h"
#include "uikit/render/image/image_creator.h"
#include "uikit/render/image/image_file_handler.h"

namespace Calyxa::Orl {

ImageSourceCreator ImageSourceCreator::Instance;

void ImageSourceCreator::AddRef(void* data) { static_cast<Render::Image*>(data)->AddRef(); }

void ImageSourceCreator::Release(void* data) { static_cast<Render::Image*>(data)->Release(); }

bool ImageSourceCreator::CreateResource(void* data, ResourceBindData* out, LoadStates* loadStates, MemoryHeap* heap) {
  Render::ImageCreator* creator = loadStates->GetImageCreator();
  // With no image creator in the binding's states, no resource is made.
  if (!creator) return false;
  Render::ImageCreateInfo info;
  info.Heap = heap;
  info.Kind = 1;
  info.Opener = loadStates->GetBindStates()->GetFileOpener();
  info.Registry = static_cast<Render::ImageFileHandlerRegistry*>(loadStates->GetImageFileRegistry());
  auto* source = new DeferredImageSource(static_cast<Render::Image*>(data));
  Render::Image* image = source ? creator->CreateImage(info, source) : nullptr;
  if (source) source->Release();
  if (!image) return false;
  auto* resource = new (heap) ImageResource(image, 1);
  // The resource took its own reference to the image, so this one is dropped.
  image->Release();
  if (!resource) return false;
  out->SetResource(resource);
  resource->Release();
  return true;
}

}  // namespace Calyxa::Orl
