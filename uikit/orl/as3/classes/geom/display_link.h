#pragma once
// A script value's link to the display object it stands for (a Transform, or the Matrix3D and
// PerspectiveProjection a transform hands out). The link is weak: the display object may go
// first, and every use finds null then, so that writes through a stale link do nothing.

#include "uikit/kernel/ref_count.h"
#include "uikit/orl/display/display_object.h"

namespace Calyxa::Orl::AS3 {

class DisplayLink {
 public:
  DisplayLink() = default;
  DisplayLink(const DisplayLink&) = delete;
  DisplayLink& operator=(const DisplayLink&) = delete;
  ~DisplayLink() { Reset(); }

  // Links to `object` (null unlinks). When the object's heap cannot hold the weak record the link
  // stays empty: the value then behaves as a free-standing one.
  void Set(DisplayObject* object) {
    WeakProxy* proxy = object ? object->CreateWeakProxy() : nullptr;
    Reset();
    proxy_ = proxy;
  }
  void Reset() {
    if (proxy_) proxy_->Release();
    proxy_ = nullptr;
  }
  // The display object while it lives, else null.
  DisplayObject* Get() const {
    return proxy_ && proxy_->IsAlive() ? static_cast<DisplayObject*>(proxy_->GetObject()) : nullptr;
  }
  // Whether the value was handed out for a display object (even one gone since): such values
  // keep their translation in twips.
  bool WasLinked() const { return proxy_ != nullptr; }

 private:
  WeakProxy* proxy_ = nullptr;
};

}  // namespace Calyxa::Orl::AS3
