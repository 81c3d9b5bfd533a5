/*
 * Holds the state behind BitmapData: construction from script arguments or from a library image
 * linked to the class, drawable pixels created on first use, and the image resource that displays
 * read. The instance owns one reference each to its image resource, its image and its source
 * movie. The destructor releases them, and AttachImage replaces them. The constructor stores only
 * size, transparency and fill colour; GetDrawableImage and GetImageResource build pixels when
 * first asked.
 */
#include "uikit/orl/as3/classes/display/bitmap_data.h"

#include "uikit/orl/as3/classes/orl/movie_access.h"
#include "uikit/orl/as3/runtime/movie_root.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/image/image_resource.h"
#include "uikit/orl/movie/movie_impl.h"
#include "uikit/orl/movie_def_impl.h"
#include "uikit/render/drawable/drawable_image.h"


namespace Calyxa::Orl::AS3 {

BitmapDataInstance::~BitmapDataInstance() {
  if (imageResource_) imageResource_->Release();
  if (image_) image_->Release();
  if (sourceMovie_) sourceMovie_->Release();
}

void BitmapDataInstance::AS3Constructor(unsigned argc, const Value* argv) {
  VM& vm = GetVM();
  if (argc < 2) {
    vm.ThrowArgumentError(VM::Error(vm, 1063));
    return;
  }
  int32_t width = 0, height = 0;
  // A failed number conversion returns without ArgumentError, leaving the fields as they were.
  if (!argv[0].ToInt32(width) || !argv[1].ToInt32(height)) return;
  width_ = width;
  height_ = height;
  // A class linked to a library bitmap has its image before its constructor runs, or, made by
  // a script's `new`, takes it from the symbol its class is linked to.
  if (!image_) AttachClassImage();
  // An attached image's size overrides the arguments, so an instance of a linked class ignores the
  // width and height it was given.
  if (image_) {
    const Render::ImageSize size = image_->GetSize();
    width_ = int32_t(size.Width);
    height_ = int32_t(size.Height);
  }
  // Checks the final size: zero or negative sides from the script, or an attached image with an
  // empty side.
  if (width_ <= 0 || height_ <= 0) {
    vm.ThrowArgumentError(VM::Error(vm, 2015));
    return;
  }
  // The fill colour defaults to opaque white when there is no fourth argument, or when it fails to
  // convert.
  fillColor_ = 0xFFFFFFFFu;
  if (argc > 2) transparent_ = argv[2].ToBoolean();
  uint32_t fill = 0;
  if (argc > 3 && argv[3].ToUInt32(fill)) fillColor_ = fill;
}

void BitmapDataInstance::AttachClassImage() {
  VM& vm = GetVM();
  Resource* resource = FindClassResource(vm, GetTraits());
  if (!resource) return;
  // A resource is attached only when the high byte of its type code marks an image; any other
  // resource is just released.
  if ((resource->GetResourceTypeCode() & 0xFF00) == ResourceType_Image) {
    MovieRoot* root = MovieRootOf(vm);
    AttachImage(static_cast<ImageResource*>(resource), root ? root->GetAbcFileMovieDef(GetTraits()->GetAbcFile()) : nullptr);
  }
  // The reference from FindClassResource is dropped in every case; AttachImage takes its own.
  resource->Release();
}

int32_t BitmapDataInstance::GetWidth() const { return image_ ? int32_t(image_->GetSize().Width) : width_; }

int32_t BitmapDataInstance::GetHeight() const { return image_ ? int32_t(image_->GetSize().Height) : height_; }

Render::Image* BitmapDataInstance::GetDrawableImage() {
  // An already drawable image is reused. Otherwise a drawable image is made, either over the
  // library image or from scratch, and it replaces image_.
  if (image_ && image_->GetImageType() == Render::ImageKind_Drawable) return image_;
  auto* movieVM = dynamic_cast<MovieVM*>(&GetVM());
  MovieRoot* root = movieVM ? movieVM->GetMovieRoot() : nullptr;
  MovieImpl* movie = root ? root->GetMovieImpl() : nullptr;
  Render::DrawableImageContext* context = movie ? movie->GetDrawableImageContext() : nullptr;
  Render::DrawableImage* made = nullptr;
  if (imageResource_ && imageResource_->GetImage()) {
    // When the resource has an image, the new pixels start from it, and width_ and height_ play no
    // part.
    made = Render::DrawableImage::CreateOver(transparent_, imageResource_->GetImage(), context);
  } else {
    const uint32_t w = uint32_t(width_), h = uint32_t(height_);
    // Compared unsigned: a negative side is as far out of bounds as a huge one. A disposed
    // bitmap (0 x 0) gets an empty image.
    if (w <= kMaxSide && h <= kMaxSide && uint64_t(w) * h <= kMaxPixels) {
      // Opaque bitmaps force full alpha: a fill of 0x00336699 becomes 0xFF336699.
      const uint32_t fill = transparent_ ? fillColor_ : (fillColor_ | 0xFF000000u);
      made = Render::DrawableImage::Create(Render::Format_R8G8B8A8, {w, h}, transparent_, fill, context);
    }
  }
  // On failure the old image_ is returned, which may be a non-drawable library image or null;
  // GetDrawable then filters out a non-drawable one.
  if (!made) return image_;
  if (image_) image_->Release();
  image_ = made;
  return image_;
}

Render::DrawableImage* BitmapDataInstance::GetDrawable() {
  Render::Image* image = GetDrawableImage();
  return image && image->GetImageType() == Render::ImageKind_Drawable ? static_cast<Render::DrawableImage*>(image) : nullptr;
}

void BitmapDataInstance::CopySettings(const BitmapDataInstance& source) {
  width_ = source.width_;
  height_ = source.height_;
  transparent_ = source.transparent_;
  fillColor_ = source.fillColor_;
}

void BitmapDataInstance::Dispose() {
  if (image_) image_->Release();
  image_ = nullptr;
  // imageResource_ is left in place. A later GetDrawableImage makes pixels over it if it has an
  // image; otherwise the 0 x 0 size gives an empty image.
  width_ = height_ = 0;
}

ImageResource* BitmapDataInstance::GetImageResource() {
  if (imageResource_) return imageResource_;
  Render::Image* image = GetDrawableImage();
  if (!image) return nullptr;
  // Made from the current pixels on the first call, and kept until AttachImage replaces it or the
  // destructor releases it.
  imageResource_ = new ImageResource(image, 0);
  return imageResource_;
}

bool BitmapDataInstance::AttachImage(ImageResource* resource, MovieDefImpl* movieDef) {
  if (!resource || !resource->GetImage()) return false;
  // Each new reference is taken before the old one is released, so attaching the same resource or
  // movie again keeps it alive.
  resource->AddRef();
  if (imageResource_) imageResource_->Release();
  imageResource_ = resource;
  Render::Image* image = resource->GetImage();
  image->AddRef();
  if (image_) image_->Release();
  image_ = image;
  // The movie definition is held as a Resource for reference counting; a null movieDef clears the
  // source movie.
  Resource* movie = static_cast<Resource*>(movieDef);
  if (movie) movie->AddRef();
  if (sourceMovie_) sourceMovie_->Release();
  sourceMovie_ = movie;
  return true;
}

BitmapDataInstance* AsBitmapData(const Value& v) {
  // Class objects are refused before the cast, as in AsBitmap.
  if (!v.IsObject() || !v.GetObject() || v.GetObject()->GetTraits()->IsClassTraits()) return nullptr;
  return dynamic_cast<BitmapDataInstance*>(v.GetObject());
}

}  // namespace Calyxa::Orl::AS3
