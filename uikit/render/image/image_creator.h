#pragma once
// The state that makes images (state 14): the loader installs a default one, and a host may
// install its own. It is part of a movie's keys, so movies loaded with different image creators
// are kept apart. It loads image files by name through the registry of readers (state 15):
// names without an extension get a ".dds", ".yif" or ".pvr" twin when the texture manager
// reads them, else ".tga"; http and https names are fetched into memory first.

#include "uikit/kernel/kit_string.h"
#include "uikit/kernel/state_bag.h"
#include "uikit/render/image/image.h"

namespace Calyxa {
class File;
class FileOpener;
}  // namespace Calyxa

namespace Calyxa::Render {

class ImageFileHandlerRegistry;

// What the movie layer passes when it asks for an image.
struct ImageCreateInfo {
  MemoryHeap* Heap = nullptr;
  uint32_t Use = 0;
  // 3 asks for an alpha-only image.
  uint32_t Kind = 0;
  FileOpener* Opener = nullptr;
  ImageFileHandlerRegistry* Registry = nullptr;
  // The folder of the movie that names the image. When set, plain and "file://" names must lie
  // inside it (relative ones are taken from it); names with a ".." part are refused always.
  String BaseFolder;
};

class ImageCreator : public State {
 public:
  // The registry of image file readers (kept counted; may be null) and the texture manager
  // images are made for (kept counted; may be null).
  explicit ImageCreator(State* imageFileRegistry = nullptr, TextureManager* manager = nullptr);

  State* GetImageFileRegistry() const { return registry_; }
  TextureManager* GetTextureManager() const { return manager_; }

  virtual Image* LoadImageFile(const ImageCreateInfo& info, const String& path);
  // LoadImageFile, then once more with the extension replaced by ".dds" unless it was that.
  virtual Image* LoadImage(const ImageCreateInfo& info, const String& path);
  virtual Image* CreateImage(const ImageCreateInfo& info, ImageSource* source);
  // Image-protocol URLs ("img://...", "imgps://...") in movie text name images only the host
  // knows how to open; scripts set that text, so none is allowed unless the host says so.
  virtual bool AllowsImageProtocol(const String& url) const { return (void)url, false; }
  virtual Image* LoadProtocolImage(const ImageCreateInfo& info, const String& url) {
    return (void)info, (void)url, nullptr;
  }

 protected:
  ~ImageCreator() override;

 private:
  ImageCreateArgs MakeArgs(const ImageCreateInfo& info) const;
  File* OpenByName(const ImageCreateInfo& info, const String& name) const;

  State* registry_;
  TextureManager* manager_;
};

// The local path a movie's image name may open: "file://" removed, relative names joined to
// the base folder, and none (empty) for a name with a ".." part or outside a non-empty base.
String ConfineImagePath(const String& base, const String& name);

}  // namespace Calyxa::Render
