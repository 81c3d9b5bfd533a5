#include "uikit/render/context/filter_set.h"

#include <cmath>
#include <new>

namespace Calyxa::Render {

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
  copy->ScaleX = ScaleX;
  copy->ScaleY = ScaleY;
  return copy;
}

void Filter::ExpandBounds(RectF* r) const {
  if (Type < 0) return;
  if (Type <= Type_GradientBevel) {
    const float factor = (Type == Type_Bevel || Type == Type_GradientBevel) ? 2.f : 1.f;
    const float passes = float(Passes);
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
    r->x1 = std::floor(r->x1 - 10.f);
    r->y1 = std::floor(r->y1 - 10.f);
    r->x2 = std::ceil(r->x2 + 10.f);
    r->y2 = std::ceil(r->y2 + 10.f);
  } else if (Type == Type_DisplacementMap) {
    r->x2 += std::fabs(ScaleX * 0.5f) * 20.f;
    r->y2 += std::fabs(ScaleY * 0.5f) * 20.f;
  }
}

FilterSet::FilterSet(Filter* first) {
  if (first) AddFilter(first);
}

FilterSet::~FilterSet() {
  for (size_t i = filters_.GetSize(); i-- > 0;) filters_[i]->Release();
}

bool FilterSet::AddFilter(Filter* filter) {
  if (!filter || !filters_.PushBack(filter)) return false;
  filter->AddRef();
  return true;
}

FilterSet* FilterSet::Clone(bool deep, MemoryHeap* heap) const {
  if (!heap) heap = GlobalHeap->GetHeapOf(this);
  FilterSet* copy = new (heap ? heap : GlobalHeap) FilterSet();
  if (!copy) return nullptr;
  for (size_t i = 0; i < filters_.GetSize(); ++i) {
    Filter* f = deep ? filters_[i]->Clone(heap) : filters_[i];
    const bool added = f && copy->AddFilter(f);
    if (deep && f) f->Release();
    if (!added) {
      copy->Release();
      return nullptr;
    }
  }
  return copy;
}

}  // namespace Calyxa::Render
