#pragma once
// Shares primitive fills: one live fill per fill description, so that primitives with equal
// fills batch together; and caches the gradient images made from gradients, per gradient and
// morph ratio. One per HAL, built into it with the HAL's heap. Its sets never keep fills or
// images alive. Render thread only.

#include "uikit/kernel/hash_table.h"
#include "uikit/kernel/ref_count.h"
#include "uikit/render/image/gradient_image.h"
#include "uikit/render/mesh/primitive_fill.h"

#include <cstdint>

namespace Calyxa::Render {

class GradientData;
class GradientImage;
class TextureManager;

class FillManager : public RefCountBase, public GradientImageCache {
 public:
  explicit FillManager(MemoryHeap* heap) : heap_(heap) {}
  ~FillManager() override;

  MemoryHeap* GetHeap() const { return heap_; }

  // The live fill with an equal key (counted up), else a new one; none when memory is short.
  PrimitiveFill* GetFill(const PrimitiveFillKey& key);
  // One fill style to one fill. Kind 5 keeps its gradient image in *gradientSlot (releasing the
  // previous one). Textures come from `textures`.
  PrimitiveFill* MakeFill(const FillData& data, GradientImage** gradientSlot, TextureManager* textures, float morphRatio);
  // The fill of a mesh whose triangles carry two styles; none when the merge table has no row.
  PrimitiveFill* MakeMergedFill(uint32_t mergeFlags, const VertexFormat* format, const FillData& a, const FillData& b,
                                GradientImage** slotA, GradientImage** slotB, TextureManager* textures, float morphRatio);
  // The gradient image for the gradient at the ratio (counted for the caller), or none.
  GradientImage* GetGradientTexture(GradientData* gradient, float morphRatio);

  size_t GetFillCount() const { return fills_.GetSize(); }
  size_t GetGradientImageCount() const { return gradients_.GetSize(); }

  void OnGradientImageDestroyed(GradientImage* image) override;

 private:
  friend class PrimitiveFill;

  struct FillKeyHash {
    uint64_t operator()(const PrimitiveFillKey* key) const { return key->Hash(); }
  };
  struct FillKeyEqual {
    bool operator()(const PrimitiveFillKey* a, const PrimitiveFillKey* b) const { return *a == *b; }
  };
  // A lookup key names the gradient and ratio; a removal key names the image itself.
  struct GradientKey {
    const GradientData* Gradient = nullptr;
    float Ratio = 0;
    uint32_t HashValue = 0;
    const GradientImage* Image = nullptr;
  };
  struct GradientKeyHash {
    uint64_t operator()(const GradientKey& key) const { return key.HashValue; }
  };
  struct GradientKeyEqual {
    bool operator()(const GradientKey& stored, const GradientKey& asked) const;
  };

  void RemoveFill(PrimitiveFill* fill);

  MemoryHeap* heap_;
  HashTable<const PrimitiveFillKey*, PrimitiveFill*, FillKeyHash, FillKeyEqual> fills_;
  HashTable<GradientKey, GradientImage*, GradientKeyHash, GradientKeyEqual> gradients_;
};

}  // namespace Calyxa::Render
