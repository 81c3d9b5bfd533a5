/*
 * Gives a texture one blob property that starts empty. ConstructProperties creates BlobProp with
 * an empty default; Construct and Reset empty it again once the base class has run; SetBlob and
 * GetBlob write and read it; IsEqual adds the blob to the texture comparison. Copy goes to the
 * base copy only for a source of the same class, and otherwise returns without change.
 */
#include "sdk/shading/znx_procedural_texture.h"

#include "sdk/object/znx_data_types.h"
#include "sdk/scene/znx_property_construction.h"
#include "sdk/scene/znx_set_if_changed.h"

ZNX_OBJECT_IMPLEMENT(ZnxProceduralTexture)

void ZnxProceduralTexture::ConstructProperties(bool force) {
  ZnxTexture::ConstructProperties(force);
  const ZnxBlob empty;
  BlobProp = ZnxConstructProperty(this, ZnxBlobDT, "BlobProp", {&empty, 21}, force);
}

void ZnxProceduralTexture::Construct(const ZnxObject* source) {
  ZnxTexture::Construct(source);
  EmptyBlob();
}

void ZnxProceduralTexture::Reset() {
  ZnxTexture::Reset();
  EmptyBlob();
}

void ZnxProceduralTexture::EmptyBlob() {
  // Skipped while the handle is not valid; the write goes through the change check.
  if (BlobProp.IsValid()) ZnxSetIfChanged(BlobProp, ZnxBlob());
}

ZnxObject& ZnxProceduralTexture::Copy(const ZnxObject& source) {
  if (!HasSameClassAs(&source)) return *this;
  ZnxTexture::Copy(source);
  return *this;
}

void ZnxProceduralTexture::SetBlob(const ZnxBlob& blob) { ZnxSetIfChanged(BlobProp, blob); }

ZnxBlob ZnxProceduralTexture::GetBlob() const {
  // An invalid handle reads as an empty blob, so two such textures compare equal on the blob.
  return BlobProp.IsValid() ? BlobProp.Get<ZnxBlob>() : ZnxBlob();
}

bool ZnxProceduralTexture::IsEqual(const ZnxProceduralTexture& other) const {
  return ZnxTexture::IsEqual(other) && GetBlob() == other.GetBlob();
}
