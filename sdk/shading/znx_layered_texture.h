#pragma once
// A texture that stacks its source textures, each with a blend mode and an alpha of its own;
// it only stores them, drawing decides what they mean.

#include <cstdint>

#include "sdk/foundation/znx_array.h"
#include "sdk/shading/znx_texture.h"

class ZnxLayeredTexture : public ZnxTexture {
  ZNX_OBJECT_DECLARE(ZnxLayeredTexture);

 public:
  // One per source texture, in source order.
  struct InputData {
    int32_t mBlendMode = 0;
    double mAlpha = 0.0;
  };

  ZnxObject& Copy(const ZnxObject& source) override;
  // Keeps one input record per connected texture. A texture connected at a position that
  // already has a record keeps that record (its blend mode and alpha were set beforehand);
  // a position beyond the records gets a new one with blend mode 5 and alpha 1.
  bool ConnectNotify(const ZnxConnectEvent& event) override;
  // Sizes the records ahead of the connections, as a reader does that knows the layers
  // before their textures: new records get blend mode 5 and alpha 1, surplus ones go.
  void SetInputCount(int32_t count);

  // False for an index outside the inputs or a negative mode.
  bool SetTextureBlendMode(int32_t index, int32_t mode);
  bool GetTextureBlendMode(int32_t index, int32_t& mode) const;
  // False for an index outside the inputs or an alpha outside 0..1.
  bool SetTextureAlpha(int32_t index, double alpha);
  bool GetTextureAlpha(int32_t index, double& alpha) const;
  int32_t GetInputCount() const { return mInputs.GetCount(); }
  bool IsEqual(const ZnxLayeredTexture& other) const;

 protected:
  ZnxLayeredTexture(ZnxManager* manager, const char* name) : ZnxTexture(manager, name) {}

 private:
  ZnxArray<InputData> mInputs;
};
