#include "uikit/orl/as3/classes/display/bitmap_data.h"

#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/runtime/movie_root.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/image/image_resource.h"
#include "uikit/orl/movie/movie_impl.h"
#include "uikit/orl/movie_def_impl.h"
#include "uikit/render/drawable/drawable_image.h"

#include <iterator>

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
  if (!argv[0].ToInt32(width) || !argv[1].ToInt32(height)) return;
  width_ = width;
  height_ = height;
  // A class linked to a library bitmap has its image before its constructor runs.
  if (image_) {
    const Render::ImageSize size = image_->GetSize();
    width_ = int32_t(size.Width);
    height_ = int32_t(size.Height);
  }
  if (width_ <= 0 || height_ <= 0) {
    vm.ThrowArgumentError(VM::Error(vm, 2015));
    return;
  }
  fillColor_ = 0xFFFFFFFFu;
  if (argc > 2) transparent_ = argv[2].ToBoolean();
  uint32_t fill = 0;
  if (argc > 3 && argv[3].ToUInt32(fill)) fillColor_ = fill;
}

int32_t BitmapDataInstance::GetWidth() const { return image_ ? int32_t(image_->GetSize().Width) : width_; }

int32_t BitmapDataInstance::GetHeight() const { return image_ ? int32_t(image_->GetSize().Height) : height_; }

Render::Image* BitmapDataInstance::GetDrawableImage() {
  if (image_ && image_->GetImageType() == Render::ImageKind_Drawable) return image_;
  auto* movieVM = dynamic_cast<MovieVM*>(&GetVM());
  MovieRoot* root = movieVM ? movieVM->GetMovieRoot() : nullptr;
  MovieImpl* movie = root ? root->GetMovieImpl() : nullptr;
  Render::DrawableImageContext* context = movie ? movie->GetDrawableImageContext() : nullptr;
  Render::DrawableImage* made = nullptr;
  if (imageResource_ && imageResource_->GetImage()) {
    made = Render::DrawableImage::CreateOver(transparent_, imageResource_->GetImage(), context);
  } else {
    const uint32_t w = uint32_t(width_), h = uint32_t(height_);
    // Compared unsigned: a negative side is as far out of bounds as a huge one. A disposed
    // bitmap (0 x 0) gets an empty image.
    if (w <= kMaxSide && h <= kMaxSide && uint64_t(w) * h <= kMaxPixels) {
      const uint32_t fill = transparent_ ? fillColor_ : (fillColor_ | 0xFF000000u);
      made = Render::DrawableImage::Create(Render::Format_R8G8B8A8, {w, h}, transparent_, fill, context);
    }
  }
  if (!made) return image_;
  if (image_) image_->Release();
  image_ = made;
  return image_;
}

void BitmapDataInstance::Dispose() {
  if (image_) image_->Release();
  image_ = nullptr;
  width_ = height_ = 0;
}

ImageResource* BitmapDataInstance::GetImageResource() {
  if (imageResource_) return imageResource_;
  Render::Image* image = GetDrawableImage();
  if (!image) return nullptr;
  imageResource_ = new ImageResource(image, 0);
  return imageResource_;
}

bool BitmapDataInstance::AttachImage(ImageResource* resource, MovieDefImpl* movieDef) {
  if (!resource || !resource->GetImage()) return false;
  resource->AddRef();
  if (imageResource_) imageResource_->Release();
  imageResource_ = resource;
  Render::Image* image = resource->GetImage();
  image->AddRef();
  if (image_) image_->Release();
  image_ = image;
  Resource* movie = static_cast<Resource*>(movieDef);
  if (movie) movie->AddRef();
  if (sourceMovie_) sourceMovie_->Release();
  sourceMovie_ = movie;
  return true;
}

BitmapDataInstance* AsBitmapData(const Value& v) {
  if (!v.IsObject() || !v.GetObject() || v.GetObject()->GetTraits()->IsClassTraits()) return nullptr;
  return dynamic_cast<BitmapDataInstance*>(v.GetObject());
}

namespace {

BitmapDataInstance* BitmapDataOfThis(VM& vm, const Value& thisValue) {
  BitmapDataInstance* data = AsBitmapData(thisValue);
  if (!data) vm.ThrowTypeError(VM::Error(vm, 1034));
  return data;
}

void WidthGet(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  if (BitmapDataInstance* data = BitmapDataOfThis(vm, thisValue)) result.SetSInt32(data->GetWidth());
}

void HeightGet(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  if (BitmapDataInstance* data = BitmapDataOfThis(vm, thisValue)) result.SetSInt32(data->GetHeight());
}

void DisposeCall(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value*) {
  if (BitmapDataInstance* data = BitmapDataOfThis(vm, thisValue)) data->Dispose();
}

const ClassTypeRecord* const kIntResult[1] = {&kIntType};
constexpr uint32_t kDataGetter = PackMethod(MethodThunkEntry::Code_Getter, 0, 0);

const MethodThunkEntry kBitmapDataMethods[] = {
    {&HeightGet, kIntResult, "height", nullptr, kDataGetter, nullptr},
    {&WidthGet, kIntResult, "width", nullptr, kDataGetter, nullptr},
    {&DisposeCall, kUntypedArgs, "dispose", nullptr, PackMethod(MethodThunkEntry::Code_Method, 0, 0), nullptr},
};

GcPtr<ClassTraits>& BitmapDataFactory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<ObjectClassTraits, NativeInstanceTraits<BitmapDataInstance>>(out, vm, kBitmapDataClassInfo, 0);
}

}  // namespace

const ClassTypeRecord kBitmapDataType = {ClassTypeRecord::Flag_Present, sizeof(BitmapDataInstance), 0, 0,
                                         uint16_t(std::size(kBitmapDataMethods)), 0, "BitmapData", "flash.display",
                                         &kObjectType, kNoInterfaces};
const ClassInfoRecord kBitmapDataClassInfo = {&kBitmapDataType, &BitmapDataFactory, nullptr, nullptr, kBitmapDataMethods,
                                              nullptr};

}  // namespace Calyxa::Orl::AS3
