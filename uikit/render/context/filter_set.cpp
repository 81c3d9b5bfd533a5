/*
 * Decides for each render filter whether it draws anything, how far it widens a bounds rectangle
 * and which matrix changes a cached result survives. It also keeps filters in a counted set whose
 * answers combine those of its filters. Setters take the new reference before releasing the old
 * one. The set references each filter it holds, and for cache-as-bitmap it makes one filter of
 * that type once and keeps it in cacheFilter_. Clones either share filters with added references
 * or clone each one.
 */
#include "uikit/render/context/filter_set.h"

#include "uikit/render/image/gradient_data.h"
#include "uikit/render/image/gradient_image.h"

#include <cmath>
#include <cstring>
#include <new>

namespace Calyxa::Render {

namespace {

// A blur narrower than one pixel in both directions shows nothing.
constexpr float kBlurThreshold = 20.0f;

// Identity means 1 at indices 0, 5, 10 and 15, the diagonal of the row-order 4 x 4 part. Every
// other entry, including the four offsets at 16..19, must be 0.
bool ColorMatrixIsIdentity(const float (&m)[Filter::kColorMatrixSize]) {
  for (unsigned i = 0; i < Filter::kColorMatrixSize; ++i) {
    const float identity = (i < 16 && i % 5 == 0) ? 1.0f : 0.0f;
    if (m[i] != identity) return false;
  }
  return true;
}

}  // namespace

Filter::Filter(int32_t type) : Type(type) {
  for (unsigned i = 0; i < 16; i += 5) ColorMatrix[i] = 1.0f;
}

Filter::~Filter() {
  if (gradient_) gradient_->Release();
  if (gradientImage_) gradientImage_->Release();
  if (map_) map_->Release();
}

bool Filter::IsOffsetFilter() const {
  return Type == Type_DropShadow || Type == Type_Bevel || Type == Type_GradientGlow || Type == Type_GradientBevel;
}

void Filter::SetDistanceAngle(float distance, float angle) {
  Distance = distance;
  Angle = angle;
  OffsetX = std::cos(angle) * distance;
  OffsetY = std::sin(angle) * distance;
}

void Filter::SetGradient(GradientData* gradient) {
  // Taking the new reference first keeps the object alive when the same one is set again.
  if (gradient) gradient->AddRef();
  if (gradient_) gradient_->Release();
  gradient_ = gradient;
}

void Filter::SetGradientImage(GradientImage* image) {
  if (image) image->AddRef();
  if (gradientImage_) gradientImage_->Release();
  gradientImage_ = image;
}

void Filter::SetDisplacementMap(RefCountBase* map) {
  if (map) map->AddRef();
  if (map_) map_->Release();
  map_ = map;
}

Filter* Filter::Clone(MemoryHeap* heap) const {
  if (!heap) heap = GlobalHeap->GetHeapOf(this);
  Filter* copy = new (heap ? heap : GlobalHeap) Filter(Type);
  if (!copy) return nullptr;
  copy->FlagByte = FlagByte;
  copy->Mode = Mode;
  copy->Passes = Passes;
  copy->BlurX = BlurX;
  copy->BlurY = BlurY;
  copy->OffsetX = OffsetX;
  copy->OffsetY = OffsetY;
  copy->Strength = Strength;
  copy->Color = Color;
  copy->Color2 = Color2;
  std::memcpy(copy->ColorMatrix, ColorMatrix, sizeof(ColorMatrix));
  copy->MapPointX = MapPointX;
  copy->MapPointY = MapPointY;
  copy->ComponentX = ComponentX;
  copy->ComponentY = ComponentY;
  copy->ScaleX = ScaleX;
  copy->ScaleY = ScaleY;
  copy->MapMode = MapMode;
  copy->MapColor = MapColor;
  // The gradient and map are shared with an added reference. The gradient image is not copied, so
  // the clone starts without one.
  copy->SetGradient(gradient_);
  copy->SetDisplacementMap(map_);
  // Distances travel in pixels between filters and come back in twips.
  if (IsOffsetFilter()) copy->SetDistanceAngle(Distance * 0.05f * 20.0f, Angle);
  return copy;
}

bool Filter::HasEffect() const {
  switch (Type) {
    case Type_Blur:
      // A radius counts only above 20 on either axis, so 20, 20 shows nothing while 21, 0 does.
      // Zero passes cancels any radius.
      return (BlurX > kBlurThreshold || BlurY > kBlurThreshold) && Passes != 0;
    case Type_DropShadow:
    case Type_Glow:
      // Only the top byte of the colour decides, so 0x00FF0000 has no effect.
      return (Color >> 24) != 0;
    case Type_Bevel:
      return (Color >> 24) != 0 || (Color2 >> 24) != 0;
    case Type_GradientGlow:
    case Type_GradientBevel:
      return gradient_ != nullptr;
    case Type_ColorMatrix:
      return !ColorMatrixIsIdentity(ColorMatrix);
    case Type_DisplacementMap:
      return map_ != nullptr;
    case Type_CacheAsBitmap:
      return true;
    default:
      return false;
  }
}

bool Filter::CanCacheAcross(bool translated, bool rotated, bool scaled) const {
  (void)translated;
  // Translation is ignored. Offset filters refuse rotation and scaling; all other filters refuse
  // only scaling.
  if (IsOffsetFilter()) return !rotated && !scaled;
  return !scaled;
}

void Filter::ExpandBounds(RectF* r) const {
  // Negative types widen nothing. Types 0 to 5 take the margin below, 10 takes the scale, and any
  // other type leaves r unchanged.
  if (Type < 0) return;
  if (Type <= Type_GradientBevel) {
    const float factor = (Type == Type_Bevel || Type == Type_GradientBevel) ? 2.f : 1.f;
    const float passes = float(Passes);
    // Since 0.05 * 20 is 1, the margin is (blur + 20) * passes * factor. A blur of 40 with one
    // pass widens each side by 60, or by 120 for a bevel.
    const float dx = (BlurX * 0.05f * 20.f + 20.f) * passes * factor;
    const float dy = (BlurY * 0.05f * 20.f + 20.f) * passes * factor;
    r->x1 -= dx;
    r->x2 += dx;
    r->y1 -= dy;
    r->y2 += dy;
    if (Type != Type_Blur && Type != Type_Glow) {
      // The offset widens the side it points to.
      const float ox = std::ceil(std::fabs(OffsetX) * factor);
      const float oy = std::ceil(std::fabs(OffsetY) * factor);
      if (OffsetX > 0) {
        r->x2 += ox;
      } else {
        r->x1 -= ox;
      }
      if (OffsetY > 0) {
        r->y2 += oy;
      } else {
        r->y1 -= oy;
      }
    }
    // Adds 10 more to each side and rounds outward, so an x1 of -60.5 becomes -71.
    r->x1 = std::floor(r->x1 - 10.f);
    r->y1 = std::floor(r->y1 - 10.f);
    r->x2 = std::ceil(r->x2 + 10.f);
    r->y2 = std::ceil(r->y2 + 10.f);
  } else if (Type == Type_DisplacementMap) {
    // Only the right and bottom edges move, by half the scale times 20, so a ScaleX of -4 adds 40
    // to x2.
    r->x2 += std::fabs(ScaleX * 0.5f) * 20.f;
    r->y2 += std::fabs(ScaleY * 0.5f) * 20.f;
  }
}

FilterSet::FilterSet(Filter* first) {
  if (first) AddFilter(first);
}

FilterSet::~FilterSet() {
  if (cacheFilter_) cacheFilter_->Release();
  for (size_t i = filters_.GetSize(); i-- > 0;) filters_[i]->Release();
}

bool FilterSet::AddFilter(Filter* filter) {
  if (!filter) return false;
  // A set holding a single cache-as-bitmap filter swaps it for the new one in place. cacheFilter_
  // keeps its own reference, so that filter survives for a later SetCacheAsBitmap.
  if (filters_.GetSize() == 1 && filters_[0]->Type == Filter::Type_CacheAsBitmap) {
    filter->AddRef();
    filters_[0]->Release();
    filters_[0] = filter;
    return true;
  }
  if (!filters_.PushBack(filter)) return false;
  filter->AddRef();
  return true;
}

void FilterSet::RemoveFilter(size_t index) {
  const size_t size = filters_.GetSize();
  if (index >= size) return;
  Filter* gone = filters_[index];
  for (size_t i = index + 1; i < size; ++i) filters_[i - 1] = filters_[i];
  filters_.Resize(size - 1);
  if (size == 1) filters_.Reserve(0);
  gone->Release();
}

void FilterSet::SetCacheAsBitmap(bool on) {
  // The flag is stored even when no filter is added. HasEffect reads the flag first, so a set with
  // other filters still reports an effect.
  cacheAsBitmap_ = on;
  if (on) {
    if (filters_.GetSize() != 0) return;
    if (!cacheFilter_) {
      MemoryHeap* heap = GlobalHeap->GetHeapOf(this);
      // Made once from this set's heap, or from the global one. If this fails, the flag stays on
      // with no filter in the set.
      cacheFilter_ = new (heap ? heap : GlobalHeap) Filter(Filter::Type_CacheAsBitmap);
      if (!cacheFilter_) return;
    }
    if (filters_.PushBack(cacheFilter_)) cacheFilter_->AddRef();
  } else if (filters_.GetSize() == 1 && filters_[0]->Type == Filter::Type_CacheAsBitmap) {
    RemoveFilter(0);
  }
}

FilterSet* FilterSet::Clone(bool deep, MemoryHeap* heap) const {
  if (!heap) heap = GlobalHeap->GetHeapOf(this);
  FilterSet* copy = new (heap ? heap : GlobalHeap) FilterSet();
  if (!copy) return nullptr;
  copy->cacheAsBitmap_ = cacheAsBitmap_;
  for (size_t i = 0; i < filters_.GetSize(); ++i) {
    // A deep clone's starting reference goes straight to the array. A shared filter needs an
    // AddRef once it is pushed.
    Filter* f = deep ? filters_[i]->Clone(heap) : filters_[i];
    const bool added = f && copy->filters_.PushBack(f);
    if (added && !deep) f->AddRef();
    // The half-built copy is released, and its destructor releases the filters already pushed.
    if (!added) {
      if (deep && f) f->Release();
      copy->Release();
      return nullptr;
    }
  }
  return copy;
}

bool FilterSet::HasEffect() const {
  if (cacheAsBitmap_) return true;
  for (size_t i = 0; i < filters_.GetSize(); ++i) {
    if (filters_[i]->HasEffect()) return true;
  }
  return false;
}

bool FilterSet::CanCacheAcross(bool translated, bool rotated, bool scaled) const {
  for (size_t i = 0; i < filters_.GetSize(); ++i) {
    // Null entries are skipped, and an empty set can cache across any change.
    if (filters_[i] && !filters_[i]->CanCacheAcross(translated, rotated, scaled)) return false;
  }
  return true;
}

}  // namespace Calyxa::Render
