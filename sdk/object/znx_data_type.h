#pragma once
// A data type: a handle on the root (id 0) of a data-type page whose root definition carries
// the type's name and type code. The default data type is undefined (null page, id -1).

#include <cstdint>

#include "sdk/object/znx_property_handle.h"

class ZnxString;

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

  // The registered type of a type code ("Enum" for 17 and -17); undefined for other codes.
  static ZnxDataType FromTypeCode(int32_t code);
  // The type's word in files ("bool", "ColorRGB", ...), "unknown" when none fits.
  const char* GetTypeName() const;

  // Conversions from text. Each stores into the destination and answers true; text without a
  // number gives 0 and numbers beyond the destination's range saturate at its limits.
  static bool ParseChar(void* destination, const ZnxString& text);
  static bool ParseUChar(void* destination, const ZnxString& text);
  static bool ParseShort(void* destination, const ZnxString& text);
  static bool ParseUShort(void* destination, const ZnxString& text);
  static bool ParseUInt(void* destination, const ZnxString& text);
  static bool ParseInt(void* destination, const ZnxString& text);
  static bool ParseLongLong(void* destination, const ZnxString& text);
  static bool ParseULongLong(void* destination, const ZnxString& text);
  static bool ParseDouble(void* destination, const ZnxString& text);
  static bool ParseHalfFloat(void* destination, const ZnxString& text);
  // True exactly for the text "true".
  static bool ParseBool(void* destination, const ZnxString& text);
};
