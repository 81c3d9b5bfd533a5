#pragma once
// Render filters of a display object (blur, shadows, glows, bevels, colour matrix, displacement
// map, cache-as-bitmap) and the counted set that a render node holds in its filter state.
// Distances and blur radii are in twips (pixels x 20); angles in radians. Filters come from
// movie data (placed objects, buttons), from scripts and from cache-as-bitmap switches, and are
// treated as values once made.

#include "uikit/kernel/array_buf.h"
#include "uikit/kernel/ref_count.h"
#include "uikit/kernel/render_matrix.h"

#include <cstdint>

namespace Calyxa::Render {

class GradientData;
class GradientImage;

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
  // Mode word bits above the type.
  enum ModeBits : uint32_t {
    Mode_TypeMask = 0xF,
    Mode_Knockout = 0x10,
    Mode_Inner = 0x20,
    Mode_HideObject = 0x40,
    Mode_OnTop = 0x80,
  };
  // The colour matrix: a 4 x 4 multiplier matrix in row order, then the four offsets (0..1).
  static constexpr unsigned kColorMatrixSize = 20;

  // A colour matrix starts as the identity; the displacement map's components as 1, 1.
  explicit Filter(int32_t type);

  // A filter of the same type with the same parameters (gradient and map shared, counted), from
  // `heap` (the filter's own heap when null); null for want of memory. Offset filters recompute
  // their offset from the distance and angle.
  virtual Filter* Clone(MemoryHeap* heap) const;
  // Whether the filter changes what it is applied to.
  virtual bool HasEffect() const;
  // Whether a cached result of the filter can follow a change of the node's matrix of that kind.
  virtual bool CanCacheAcross(bool translated, bool rotated, bool scaled) const;
  // Widens `r` by what the filter draws outside it.
  void ExpandBounds(RectF* r) const;

  // Drop shadows, bevels and the gradient kinds place their effect at an offset.
  bool IsOffsetFilter() const;
  // Stores the distance (twips) and angle (radians) and the offset they give.
  void SetDistanceAngle(float distance, float angle);
  GradientData* GetGradient() const { return gradient_; }
  // Takes a reference to the new gradient, lets go of the old one.
  void SetGradient(GradientData* gradient);
  // The gradient kinds' colour ramp as the fill manager made it for the gradient, kept by the
  // render thread's effect (counted; a clone does not share it).
  GradientImage* GetGradientImage() const { return gradientImage_; }
  void SetGradientImage(GradientImage* image);
  RefCountBase* GetDisplacementMap() const { return map_; }
  void SetDisplacementMap(RefCountBase* map);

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
  // Offset filters.
  float Distance = 0;
  float Angle = 0;
  float ColorMatrix[kColorMatrixSize] = {};
  // Displacement map.
  float MapPointX = 0, MapPointY = 0;
  uint32_t ComponentX = 1, ComponentY = 1;
  float ScaleX = 0;
  float ScaleY = 0;
  uint32_t MapMode = 0;
  uint32_t MapColor = 0;

 protected:
  ~Filter() override;

 private:
  GradientData* gradient_ = nullptr;
  GradientImage* gradientImage_ = nullptr;
  RefCountBase* map_ = nullptr;
};

class FilterSet : public RefCountBase {
 public:
  // Empty, or holding `first` (which it then references).
  explicit FilterSet(Filter* first = nullptr);

  size_t GetFilterCount() const { return filters_.GetSize(); }
  Filter* GetFilter(size_t index) const { return index < filters_.GetSize() ? filters_[index] : nullptr; }
  // A set that holds only its cache-as-bitmap filter gives it up for the new one; otherwise the
  // filter is appended. The set takes a reference; false for want of memory.
  bool AddFilter(Filter* filter);
  // Releases and removes the filter at `index` (nothing when out of range).
  void RemoveFilter(size_t index);
  // On: an empty set gains the cache-as-bitmap filter; off: a set holding only that filter
  // loses it. Other filters are never touched.
  void SetCacheAsBitmap(bool on);
  bool GetCacheAsBitmap() const { return cacheAsBitmap_; }
  // A new set with the same cache-as-bitmap flag and the same filters: shared, or with `deep`
  // cloned. From `heap` (the set's own heap when null); null for want of memory.
  FilterSet* Clone(bool deep, MemoryHeap* heap = nullptr) const;
  // Whether the set draws anything: cache-as-bitmap, or a filter with an effect.
  bool HasEffect() const;
  // Whether every filter lets a cached result follow such a matrix change.
  bool CanCacheAcross(bool translated, bool rotated, bool scaled) const;
  // Whether the set draws its node into a layer of its own.
  bool NeedsLayer() const { return HasEffect(); }

 protected:
  ~FilterSet() override;

 private:
  ArrayBuf<Filter*, ContainerHeap::Owner> filters_;
  bool cacheAsBitmap_ = false;
  // Made on first use and kept from then on.
  Filter* cacheFilter_ = nullptr;
};

}  // namespace Calyxa::Render
