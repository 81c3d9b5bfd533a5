#pragma once
// How a movie's tables name a resource: either the resource itself (counted), or an index into
// the resource binding of each bound movie, for resources that differ per binding (imported
// items, images made by the binding's image creator, fonts).

#include "uikit/orl/resource.h"

#include <cstdint>

namespace Calyxa::Orl {

class ResourceHandle {
 public:
  enum Kind : uint32_t { Kind_Pointer = 0, Kind_Index = 1 };

  ResourceHandle() = default;
  // Adds a reference to `resource`, which may be null.
  explicit ResourceHandle(Resource* resource) : resource_(resource) {
    if (resource_) resource_->AddRef();
  }
  static ResourceHandle FromBindingIndex(uint32_t index) {
    ResourceHandle handle;
    handle.kind_ = Kind_Index;
    handle.index_ = index;
    return handle;
  }
  ResourceHandle(const ResourceHandle& other) : kind_(other.kind_), index_(other.index_), resource_(other.resource_) {
    if (kind_ == Kind_Pointer && resource_) resource_->AddRef();
  }
  ResourceHandle& operator=(const ResourceHandle& other) {
    if (other.kind_ == Kind_Pointer && other.resource_) other.resource_->AddRef();
    Clear();
    kind_ = other.kind_;
    index_ = other.index_;
    resource_ = other.resource_;
    return *this;
  }
  ~ResourceHandle() { Clear(); }

  void Clear() {
    if (kind_ == Kind_Pointer && resource_) resource_->Release();
    kind_ = Kind_Pointer;
    index_ = 0;
    resource_ = nullptr;
  }

  Kind GetKind() const { return kind_; }
  bool IsIndex() const { return kind_ == Kind_Index; }
  // Null for an index handle.
  Resource* GetResource() const { return kind_ == Kind_Pointer ? resource_ : nullptr; }
  uint32_t GetBindingIndex() const { return index_; }

 private:
  Kind kind_ = Kind_Pointer;
  uint32_t index_ = 0;
  Resource* resource_ = nullptr;
};

}  // namespace Calyxa::Orl
