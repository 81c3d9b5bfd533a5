// A sprite's hit area: another sprite that answers the mouse for it. The holder keeps the area's
// name handle, so an area that went resolves to nothing; the area keeps an uncounted link back,
// which the holder clears when it lets the area go.

#include "uikit/orl/display/sprite.h"

namespace Calyxa::Orl {

Sprite* Sprite::GetHitArea() const {
  DisplayObject* area = hitArea_ ? hitArea_->Object : nullptr;
  return area && (area->GetFlags() & Flag_Sprite) ? static_cast<Sprite*>(area) : nullptr;
}

void Sprite::DropHitArea() {
  if (!hitArea_) return;
  // Another sprite may have taken the area since.
  if (Sprite* area = GetHitArea(); area && area->hitAreaHolder_ == this) area->hitAreaHolder_ = nullptr;
  hitArea_->Release();
  hitArea_ = nullptr;
}

void Sprite::SetHitArea(Sprite* area) {
  DisplayNameHandle* handle = area ? area->GetNameHandle() : nullptr;
  if (area && !handle) return;
  if (handle) handle->AddRef();
  DropHitArea();
  hitArea_ = handle;
  if (area) area->hitAreaHolder_ = this;
}

void Sprite::GetFocusBounds(Render::RectF* out) const {
  const Sprite* area = GetHitArea();
  if (!area) {
    DisplayObjContainer::GetFocusBounds(out);
    return;
  }
  // The area's own extent, not its own hit area's: scripts may link areas into a ring.
  Render::RectF own;
  area->DisplayObjContainer::GetFocusBounds(&own);
  area->GetMatrix().EncloseTransform(out, own);
}

}  // namespace Calyxa::Orl
