#pragma once
// What the bitmap tag targets add to the one-tag movie of swf_tag_fuzz.h: the built-in image
// readers on its loader, and the full decode of the image the tag registered.

#include "fuzz/swf_tag_fuzz.h"
#include "uikit/orl/image/image_resource.h"
#include "uikit/render/image/image_convert.h"
#include "uikit/render/image/image_file_handler.h"
#include "uikit/render/image/raw_image.h"

#include <vector>

namespace BitmapTagFuzz {

inline Calyxa::Loader* StartLoader() {
  static Calyxa::Loader* const loader = [] {
    Calyxa::Loader* l = SwfTagFuzz::GetLoader();
    auto* registry = new Calyxa::Render::ImageFileHandlerRegistry(true);
    l->SetState(Calyxa::State_ImageFileRegistry, registry);
    registry->Release();
    return l;
  }();
  return loader;
}

// Loads the tags (the last one fuzzed) as one frame and decodes image `id` completely.
inline void LoadAndDecode(const std::vector<Calyxa::Testing::SwfBytes>& before, const Calyxa::Testing::SwfBytes& tag,
                          uint32_t id) {
  using namespace Calyxa;
  StartLoader();
  Orl::MovieDefImpl* def = SwfTagFuzz::LoadTagMovie(before, tag);
  if (!def) return;
  {
    Orl::CharacterLookup found;
    Orl::Resource* r = def->LookupCharacter(id, &found) ? found.Entry.GetResource() : nullptr;
    if (r && (r->GetResourceTypeCode() & 0xFF00) == Orl::ResourceType_Image) {
      Render::Image* image = static_cast<Orl::ImageResource*>(r)->GetImage();
      if (image) {
        Render::RawImage* raw = Render::RawImage::Create(image->GetFormat(), 1, image->GetSize(), 0, nullptr, nullptr);
        if (raw) {
          image->Decode(&raw->GetData(), Render::CopyScanline, nullptr);
          raw->Release();
        }
      }
    }
  }
  def->Release();
}

}  // namespace BitmapTagFuzz
