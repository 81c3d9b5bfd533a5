#pragma once
// Render filters of a display object (blur, shadows, glows, bevels, colour matrix, displacement
// map, cache-as-bitmap) and the counted set that a render node holds in its filter state.
// Distances and blur radii are in twips (pixels x 20).

#include "uikit/kernel/array_buf.h"
#include "uikit/kernel/ref_count.h"
#include "uikit/kernel/render_matrix.h"

#include <cstdint>

namespace Calyxa::Render {

class Filter : public RefCountBase {
 public:
  enum Kind : int32_t {
    Type_Blur = 0,
    Type_DropShadow = 1,
    Type_Glow = 2,
    Type_Bevel = 3,
    Type_GradientGlow = 4,
    Type_GradientBevel = 5,
    Type_ColorMatrix = 8,
    Type_DisplacementMap = 10,
    Type_CacheAsBitmap = 11,
  };

  explicit Filter(int32_t type) : Type(type) {}

  // A filter of the same type with the same parameters, from `heap` (the filter's own heap when
  // null); null for want of memory.
  virtual Filter* Clone(MemoryHeap* heap) const;
  // Widens `r` by what the filter draws outside it.
  void ExpandBounds(RectF* r) const;

  int32_t Type;
  uint8_t FlagByte = 0;
  uint32_t Mode = 0;
  uint32_t Passes = 1;
  float BlurX = 0;
  float BlurY = 0;
  float OffsetX = 0;
  float OffsetY = 0;
  float Strength = 1;
  uint32_t Color = 0;
  uint32_t Color2 = 0;
  // Displacement map scales.
  float ScaleX = 0;
  float ScaleY = 0;
};

class FilterSet : public RefCountBase {
 public:
  // Empty, or holding `first` (which it then references).
  explicit FilterSet(Filter* first = nullptr);

  size_t GetFilterCount() const { return filters_.GetSize(); }
  Filter* GetFilter(size_t index) const { return index < filters_.GetSize() ? filters_[index] : nullptr; }
  // Appends a reference to the filter; false for want of memory.
  bool AddFilter(Filter* filter);
  // A new set with the same filters: shared, or with `deep` cloned. From `heap` (the set's own
  // heap when null); null for want of memory.
  FilterSet* Clone(bool deep, MemoryHeap* heap = nullptr) const;
  // Whether the set draws anything, and whether it draws its node into a layer of its own.
  // Every filter the set holds counts, until the filters answer for themselves.
  bool HasEffect() const { return GetFilterCount() != 0; }
  bool NeedsLayer() const { return GetFilterCount() != 0; }

 protected:
  ~FilterSet() override;

 private:
  ArrayBuf<Filter*, ContainerHeap::Owner> filters_;
};

}  // namespace Calyxa::Render
