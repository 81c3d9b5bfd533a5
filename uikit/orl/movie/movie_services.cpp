/*
 * Looks up resources for a movie. It finds exported resources by name in a definition and in the
 * loaded definitions that import it. Image resources come either from an image URL loaded inside
 * the movie's folder or from those exports. It also builds a tree of display-object names under
 * the stage and sets the main timeline's 3D view and projection matrices. Image loading takes the
 * image creator and the file opener from the state bag for that one call only.
 */
#include "uikit/kernel/file_opener.h"
#include "uikit/orl/display/display_obj_container.h"
#include "uikit/orl/image/image_movie.h"
#include "uikit/orl/image/image_resource.h"
#include "uikit/orl/movie/movie_impl.h"
#include "uikit/orl/movie_def_impl.h"
#include "uikit/orl/movie_root_hooks.h"
#include "uikit/orl/resource_binding.h"
#include "uikit/render/image/image_creator.h"

#include <cstring>

namespace Calyxa::Orl {

// Searches movieDef first, then walks the loaded definitions in entry order along a chain. A
// definition that imports the last one searched is tried with that one excluded; on a miss it
// becomes the one the next importer must import. In the test, lib lacks UserPic, user.swf imports
// lib and exports it, so it is found; other.swf imports nothing and is skipped.
bool MovieImpl::FindExportedResource(MovieDefImpl* movieDef, ResourceBindData* out, const String& name) {
  if (!movieDef) return false;
  if (movieDef->GetExportedResource(out, name, nullptr)) return true;
  MovieDefImpl* importee = movieDef;
  bool found = false;
  ForEachMovieDefEntry([&](MovieDefEntry* entry) {
    MovieDefImpl* importer = entry->GetMovieDef();
    if (found || !importer || importer == movieDef || !importer->ImportsFrom(importee)) return;
    // The importee was searched already: its exports are not searched twice.
    if (importer->GetExportedResource(out, name, importee)) found = true;
    else importee = importer;
  });
  return found;
}

// Either way the caller gets a reference to release: a new ImageResource for an image URL, or the
// found export with a reference added.
ImageResource* MovieImpl::GetImageResource(MovieDefImpl* movieDef, const char* url) {
  if (!movieDef || !url) return nullptr;
  if (IsProtocolImage(url, nullptr, nullptr)) {
    Render::ImageCreateInfo info;
    // Names stay inside the movie's folder; a movie without one reaches no image file.
    if (!GetMovieDirectory(&info.BaseFolder)) return nullptr;
    auto* creator = static_cast<Render::ImageCreator*>(stateBag_.GetStateAddRef(State_ImageCreator));
    if (!creator) return nullptr;
    info.Heap = heap_;
    info.Use = 1;
    auto* opener = static_cast<FileOpener*>(stateBag_.GetStateAddRef(State_FileOpener));
    info.Opener = opener;
    // Only the part after the scheme separator is passed on, and it is resolved under BaseFolder.
    const char* path = std::strstr(url, "://") + 3;
    Render::Image* image = creator->LoadImage(info, String(path));
    if (opener) opener->Release();
    creator->Release();
    if (!image) return nullptr;
    auto* resource = new (heap_) ImageResource(image, 1);
    image->Release();
    return resource;
  }
  ResourceBindData bound;
  if (!FindExportedResource(movieDef, &bound, String(url))) return nullptr;
  Resource* resource = bound.GetResource();
  // The high byte of the type code selects the kind. Only image kinds are returned, so a shape or
  // font export gives null.
  if (!resource || (resource->GetResourceTypeCode() & 0xFF00) != ResourceType_Image) return nullptr;
  resource->AddRef();
  return static_cast<ImageResource*>(resource);
}

DisplayNameNode* MovieImpl::GetDisplayNameTree(MemoryHeap* heap) {
  // Only a container stage has children whose names can be walked.
  if (!stage_ || !(stage_->GetFlags() & DisplayObject::Flag_Container)) return nullptr;
  auto* root = new (heap ? heap : GlobalHeap) DisplayNameNode;
  // BuildNameTree gets the caller's heap, which may be null, while the node itself falls back to
  // the global heap.
  if (root) static_cast<DisplayObjContainer*>(stage_)->BuildNameTree(root, heap);
  return root;
}

void MovieImpl::SetRootViewMatrix3D(const Render::Matrix3x4& m) {
  // Without a script root or a main timeline, the matrix is dropped.
  if (DisplayObject* main = scriptRoot_ ? scriptRoot_->GetMainTimeline() : nullptr) main->SetViewMatrix3D(m);
}

void MovieImpl::SetRootProjectionMatrix3D(const Render::Matrix4x4& m) {
  if (DisplayObject* main = scriptRoot_ ? scriptRoot_->GetMainTimeline() : nullptr) main->SetProjectionMatrix3D(m);
}

}  // namespace Calyxa::Orl
