#pragma once
// A weak reference to a display object: it turns to none when the object goes. Copies share the
// proxy; storage moves as bytes (the kit's arrays move it so).

#include "uikit/kernel/ref_count.h"

namespace Calyxa::Orl {

class DisplayObject;

class WeakDisplayRef {
 public:
  WeakDisplayRef() = default;
  WeakDisplayRef(const WeakDisplayRef& other) : proxy_(other.proxy_) {
    if (proxy_) proxy_->AddRef();
  }
  WeakDisplayRef& operator=(const WeakDisplayRef& other) {
    if (other.proxy_) other.proxy_->AddRef();
    if (proxy_) proxy_->Release();
    proxy_ = other.proxy_;
    return *this;
  }
  ~WeakDisplayRef() {
    if (proxy_) proxy_->Release();
  }

  // Null clears. When the object's heap cannot hold a proxy the reference stays empty.
  void Set(DisplayObject* object);
  void Clear() {
    if (proxy_) proxy_->Release();
    proxy_ = nullptr;
  }
  // The object, or null when none was set or it went (a dead proxy is dropped).
  DisplayObject* Get();
  // Without dropping a dead proxy.
  DisplayObject* Peek() const;
  bool IsEmpty() const { return proxy_ == nullptr; }

 private:
  WeakProxy* proxy_ = nullptr;
};

}  // namespace Calyxa::Orl
