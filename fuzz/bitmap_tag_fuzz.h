#pragma once
// What the bitmap tag targets share: a loader with the built-in image readers and zlib support,
// a one-frame movie around one tag, and the full decode of the image the tag registered.

#include "uikit/kernel/loader.h"
#include "uikit/kernel/system.h"
#include "uikit/kernel/zlib_file.h"
#include "uikit/orl/image/image_resource.h"
#include "uikit/orl/load_states.h"
#include "uikit/orl/loader_impl.h"
#include "uikit/orl/movie_def_impl.h"
#include "uikit/orl/test_swf_writer.h"
#include "uikit/render/image/image_convert.h"
#include "uikit/render/image/image_file_handler.h"
#include "uikit/render/image/raw_image.h"

#include <vector>

namespace BitmapTagFuzz {

inline Calyxa::Loader* StartLoader() {
  static Calyxa::System system;
  static Calyxa::Loader* loader = [] {
    auto* zlib = new Calyxa::ZlibSupport;
    auto* l = new Calyxa::Loader(nullptr, zlib);
    zlib->Release();
    auto* registry = new Calyxa::Render::ImageFileHandlerRegistry(true);
    l->SetState(Calyxa::State_ImageFileRegistry, registry);
    registry->Release();
    return l;
  }();
  return loader;
}

// Loads the tags as one frame and decodes image `id` completely.
inline void LoadAndDecode(const std::vector<Calyxa::Testing::SwfBytes>& tags, uint32_t id) {
  using namespace Calyxa;
  Testing::SwfMovie movie;
  movie.Tags = tags;
  movie.Tags.push_back(Testing::SwfShowFrameTag());
  movie.Tags.push_back(Testing::SwfEndTag());
  const Testing::SwfBytes bytes = movie.Bytes();
  Orl::LoaderImpl* impl = StartLoader()->GetLoaderImpl();
  auto* states = new Orl::LoadStates(impl);
  Orl::MovieDefImpl* def = impl->CreateMovieFromBytes(states, bytes.data(), bytes.size(), Orl::LoaderImpl::Load_WaitCompletion,
                                                      nullptr, 0);
  states->Release();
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
