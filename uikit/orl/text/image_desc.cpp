/*
 * Implements the inline image descriptor's counted render image, its equality and its hash. The
 * hash mixes the same fields Equals compares, so equal descriptors hash alike.
 */
#include "uikit/orl/text/image_desc.h"

#include "uikit/orl/text/format_hash.h"
#include "uikit/render/image/image.h"

#include <cstring>

namespace Calyxa::Orl {

ImageDesc::~ImageDesc() {
  if (renderImage_) renderImage_->Release();
}

void ImageDesc::SetRenderImage(Render::Image* image) {
  // AddRef comes before Release, so passing the image already held does not free it in between.
  if (image) image->AddRef();
  if (renderImage_) renderImage_->Release();
  renderImage_ = image;
}

bool ImageDesc::Equals(const ImageDesc& other) const {
  return Source == other.Source && Id == other.Id && VSpace == other.VSpace && HSpace == other.HSpace &&
         Extra == other.Extra && Alignment == other.Alignment;
}

uint64_t ImageDesc::GetHash() const {
  // The signed spacings widen through int64_t, so negative values sign-extend into the hashed
  // words.
  const uint64_t words[4] = {uint64_t(int64_t(VSpace)), uint64_t(int64_t(HSpace)), uint64_t(Extra), uint64_t(Alignment)};
  uint64_t h = HashWordsBackward(words, 4);
  h ^= String::BernsteinHashNoCase(Source.ToCStr(), Source.GetSize());
  h ^= String::BernsteinHashNoCase(Id.ToCStr(), Id.GetSize());
  return h;
}

}  // namespace Calyxa::Orl
