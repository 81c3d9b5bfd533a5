/*
 * Construct and Reset empty the blob, IsEqual compares it after the texture fields, and the
 * constructor is protected, so objects come from the class's Create.
 */
#pragma once
// A texture whose content is an opaque blob, kept in "BlobProp".

#include <cstdint>

#include "sdk/foundation/znx_blob.h"
#include "sdk/shading/znx_texture.h"

class ZnxProceduralTexture : public ZnxTexture {
  ZNX_OBJECT_DECLARE(ZnxProceduralTexture);

 public:
  ZnxObject& Copy(const ZnxObject& source) override;
  void Construct(const ZnxObject* source) override;
  void ConstructProperties(bool force) override;
  void Reset() override;

  void SetBlob(const ZnxBlob& blob);
  ZnxBlob GetBlob() const;
  bool IsEqual(const ZnxProceduralTexture& other) const;

  ZnxProperty BlobProp;

 protected:
  ZnxProceduralTexture(ZnxManager* manager, const char* name) : ZnxTexture(manager, name) {}

 private:
  void EmptyBlob();
};
