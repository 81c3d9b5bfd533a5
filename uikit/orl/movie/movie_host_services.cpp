/*
 * Supplies the movie's helper services that are made on demand (drawable image context, host
 * string cache, named callback table) and the text allocator from the script root, and turns a
 * bare image into a one-frame movie definition. Each of these getters creates its object on first
 * use and returns the same one afterwards, while the Free methods delete it and null the pointer
 * so the next request builds a new one. CreateImageMovieDef wraps the image in a resource, builds
 * a data definition around it with InitImageMovie and hands back a new MovieDefImpl carrying the
 * creation reference. The load states, resource, data definition and image creator references it
 * takes are all released before it returns.
 */
#include "uikit/kernel/as_string.h"
#include "uikit/kernel/log.h"
#include "uikit/orl/image/image_movie.h"
#include "uikit/orl/image/image_resource.h"
#include "uikit/orl/load_states.h"
#include "uikit/orl/loader_impl.h"
#include "uikit/orl/movie/host_string_cache.h"
#include "uikit/orl/movie/movie_impl.h"
#include "uikit/orl/movie/named_callbacks.h"
#include "uikit/orl/movie_data_def.h"
#include "uikit/orl/movie_def_impl.h"
#include "uikit/orl/movie_root_hooks.h"
#include "uikit/render/drawable/drawable_image_context.h"
#include "uikit/render/image/image_creator.h"

namespace Calyxa::Orl {

void MovieImpl::SetRenderInterfaceProvider(Render::RenderInterfaceProvider* provider) {
  renderInterfaces_ = provider;
  // A context made before the provider arrives is handed the provider's command queue here; a null
  // provider leaves the context as it was.
  if (drawableImages_ && provider) drawableImages_->AdoptThreadCommandQueue(provider);
}

Render::DrawableImageContext* MovieImpl::GetDrawableImageContext() {
  // On the global heap through Create: the render thread uses it past the movie's frames.
  if (!drawableImages_ && renderContext_) {
    drawableImages_ = Render::DrawableImageContext::Create(renderContext_, renderInterfaces_);
  }
  return drawableImages_;
}

TextAllocator* MovieImpl::GetTextAllocator() { return scriptRoot_ ? scriptRoot_->GetTextCache() : nullptr; }

HostStringCache* MovieImpl::GetHostStringCache() {
  if (!hostStrings_ && scriptRoot_ && scriptRoot_->GetStringManager()) {
    // Null until a script root with a string manager exists; the cache is built on the movie's
    // heap around the manager's empty node.
    hostStrings_ = new (heap_) HostStringCache(scriptRoot_->GetStringManager()->GetEmptyNode());
  }
  return hostStrings_;
}

void MovieImpl::FreeHostStrings() {
  delete hostStrings_;
  hostStrings_ = nullptr;
}

bool MovieImpl::AddNamedCallback(ASStringNode* key, NamedCallback* record) {
  // The table is made on the first add, on the movie's heap.
  if (!namedCallbacks_) namedCallbacks_ = new (heap_) NamedCallbackTable;
  if (!namedCallbacks_) {
    // Ownership of record passes in on every path: when the table cannot be made, the record is
    // released here.
    if (record) record->Release();
    return false;
  }
  return namedCallbacks_->Add(key, record);
}

NamedCallback* MovieImpl::GetNamedCallbacks(ASStringNode* key) const {
  return namedCallbacks_ ? namedCallbacks_->Find(key) : nullptr;
}

void MovieImpl::FreeNamedCallbacks() {
  delete namedCallbacks_;
  namedCallbacks_ = nullptr;
}

MovieDefImpl* MovieImpl::CreateImageMovieDef(Render::Image* image, uint32_t use, const char* url,
                                             LoadStates* loadStates) {
  LoaderImpl* loader = movieDef_ ? movieDef_->GetLoader() : nullptr;
  if (!image || !loader) return nullptr;
  // A caller's load states get a reference of their own so the single Release at the end balances
  // either case.
  if (loadStates) {
    loadStates->AddRef();
  } else if (!(loadStates = new LoadStates(loader, &stateBag_))) {
    return nullptr;
  }
  // A null url names the definition with an empty string.
  const char* name = url ? url : "";
  MovieDefImpl* result = nullptr;
  auto* dataDef = new MovieDataDef(MakeMovieDataKey(name, 0, nullptr, nullptr), FileFormat_Unknown, name, false, 0);
  auto* resource = new ImageResource(image, use);
  if (dataDef && dataDef->IsValid() && resource) {
    auto* creator = static_cast<Render::ImageCreator*>(stateBag_.GetStateAddRef(State_ImageCreator));
    const bool built = InitImageMovie(dataDef, 0, resource, creator, GetLog(), true);
    if (creator) creator->Release();
    // When InitImageMovie fails, result stays null and only the cleanup below runs.
    if (built) {
      loadStates->SetRelativePath(dataDef);
      // The definition keeps a heap of its own: scripts may hold it past the movie.
      result = new MovieDefImpl(dataDef, loadStates->GetBindStates(), loader, 0, loader->GetStateBag(), nullptr, true);
      // An invalid definition is dropped and null returned, as if nothing was built.
      if (result && !result->IsValid()) {
        result->Release();
        result = nullptr;
      }
    }
  }
  // These are this function's own references; they go whether or not a definition was built.
  if (resource) resource->Release();
  if (dataDef) dataDef->Release();
  loadStates->Release();
  return result;
}

}  // namespace Calyxa::Orl
