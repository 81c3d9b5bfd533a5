/*
 * Resolves a weak display reference through its proxy: Set swaps in a new proxy, Get drops one
 * whose object died and Peek only looks.
 */
#include "uikit/orl/movie/weak_display_ref.h"

#include "uikit/orl/display/display_object.h"

namespace Calyxa::Orl {

void WeakDisplayRef::Set(DisplayObject* object) {
  WeakProxy* proxy = object ? object->CreateWeakProxy() : nullptr;
  if (proxy_) proxy_->Release();
  proxy_ = proxy;
}

DisplayObject* WeakDisplayRef::Get() {
  if (proxy_ && !proxy_->IsAlive()) Clear();
  return Peek();
}

DisplayObject* WeakDisplayRef::Peek() const {
  return proxy_ && proxy_->IsAlive() ? static_cast<DisplayObject*>(proxy_->GetObject()) : nullptr;
}

}  // namespace Calyxa::Orl
