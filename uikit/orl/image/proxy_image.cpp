/*
 * Forwards every image operation to the wrapped image and holds one reference to it. With no
 * target, queries return empty values: zero format, size, use and mipmap count, a null texture,
 * sub-image or decode source, and false from Decode, Map, Unmap, QueueUpdate and Update. Setters
 * and TextureLost then do nothing, and the matrix queries fall back to the base Image versions.
 * SetTarget can change the target between any two calls, and each call reaches whichever image is
 * current at that moment.
 */
#include "uikit/orl/image/proxy_image.h"

namespace Calyxa::Orl {

using Render::Image;
using Render::Matrix2x4;

ProxyImage::ProxyImage(Image* target) : target_(target) {
  if (target_) target_->AddRef();
}

ProxyImage::~ProxyImage() {
  if (target_) target_->Release();
}

void ProxyImage::SetTarget(Image* image) {
  // Setting the current image again changes no reference counts. The proxy itself is refused,
  // because forwarding to itself would never end and it would hold a reference to itself.
  if (image == target_ || image == this) return;
  if (image) image->AddRef();
  if (target_) target_->Release();
  target_ = image;
}

uint32_t ProxyImage::GetImageType() const { return target_ ? target_->GetImageType() : Render::ImageKind_Base; }
Render::ImageFormat ProxyImage::GetFormat() const { return target_ ? target_->GetFormat() : Render::ImageFormat(0); }
Render::ImageSize ProxyImage::GetSize() const { return target_ ? target_->GetSize() : Render::ImageSize{}; }
Render::Rect ProxyImage::GetRect() const { return target_ ? target_->GetRect() : Render::Rect{}; }
uint32_t ProxyImage::GetMipmapCount() const { return target_ ? target_->GetMipmapCount() : 0; }
bool ProxyImage::Decode(Render::ImageData* dest, Render::ScanlineFunc f, void* arg) const {
  return target_ && target_->Decode(dest, f, arg);
}
Image* ProxyImage::CreateSubImage(const Render::Rect& rect, MemoryHeap* heap) {
  return target_ ? target_->CreateSubImage(rect, heap) : nullptr;
}
uint32_t ProxyImage::GetUse() const { return target_ ? target_->GetUse() : 0; }
void ProxyImage::SetMatrix(const Matrix2x4& m, MemoryHeap* heap) {
  if (target_) target_->SetMatrix(m, heap);
}
const Matrix2x4* ProxyImage::GetMatrix(Matrix2x4* out) const {
  // With no target, callers get the base class's default matrix rather than a null.
  return target_ ? target_->GetMatrix(out) : Image::GetMatrix(out);
}
void ProxyImage::SetMatrixInverse(const Matrix2x4& m, MemoryHeap* heap) {
  if (target_) target_->SetMatrixInverse(m, heap);
}
bool ProxyImage::GetMatrixInverse(Matrix2x4* out) const {
  return target_ ? target_->GetMatrixInverse(out) : Image::GetMatrixInverse(out);
}
bool ProxyImage::Map(Render::ImageData* out, uint32_t firstLevel, uint32_t levelCount) {
  return target_ && target_->Map(out, firstLevel, levelCount);
}
bool ProxyImage::Unmap() { return target_ && target_->Unmap(); }
bool ProxyImage::QueueUpdate(Render::UpdateObject* update) { return target_ && target_->QueueUpdate(update); }
bool ProxyImage::Update() { return target_ && target_->Update(); }
Render::Texture* ProxyImage::GetTexture(Render::TextureManager* manager) {
  return target_ ? target_->GetTexture(manager) : nullptr;
}
bool ProxyImage::GetUVGenMatrix(Matrix2x4* out, Render::TextureManager* manager) {
  // Without a target, the base Image computes the UV matrices, as it does for the matrix queries
  // above.
  return target_ ? target_->GetUVGenMatrix(out, manager) : Image::GetUVGenMatrix(out, manager);
}
void ProxyImage::GetUVNormMatrix(Matrix2x4* out, Render::TextureManager* manager) {
  if (target_) target_->GetUVNormMatrix(out, manager);
  else Image::GetUVNormMatrix(out, manager);
}
void ProxyImage::TextureLost(uint32_t keep) {
  if (target_) target_->TextureLost(keep);
}
// The target's decode source is returned, not the proxy, so decoding reaches the wrapped image's
// own source.
Image* ProxyImage::GetDecodeSource() { return target_ ? target_->GetDecodeSource() : nullptr; }

}  // namespace Calyxa::Orl
