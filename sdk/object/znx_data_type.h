#pragma once
// A data type: a handle on the root (id 0) of a data-type page whose root definition carries
// the type's name and type code. The default data type is undefined (null page, id -1).

#include <cstdint>

#include "sdk/object/znx_property_handle.h"

class ZnxDataType : public ZnxPropertyHandle {
 public:
  ZnxDataType() = default;
  explicit ZnxDataType(const ZnxPropertyHandle& root) : ZnxPropertyHandle(root) {}

  // A new data-type page whose root bears the name and the code.
  static ZnxDataType Create(const char* name, int32_t typeCode);
  // A new data-type page with that name inheriting from the parent's page.
  static ZnxDataType Create(const char* name, const ZnxDataType& parent);
  // Destroys the page of a valid handle and makes the handle undefined.
  void Destroy();

  bool IsValid() const { return ZnxPropertyHandle::IsValid(); }
  int32_t GetType() const { return ZnxPropertyHandle::GetType(); }
  const char* GetName() const { return ZnxPropertyHandle::GetName(); }
  bool operator==(const ZnxDataType& other) const { return ZnxPropertyHandle::operator==(other); }
  bool operator!=(const ZnxDataType& other) const { return !(*this == other); }
};
