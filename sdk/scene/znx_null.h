#pragma once
// A null: the attribute of a node that is only a transform (a locator, or the parent of other
// nodes). It carries a display size and a look.

#include <cstdint>

#include "sdk/scene/znx_node_attribute.h"

class ZnxNull : public ZnxNodeAttribute {
  ZNX_OBJECT_DECLARE(ZnxNull);

 public:
  enum ELook : int32_t { eNone = 0, eCross = 1 };

  int32_t GetAttributeType() const override { return eNull; }
  ZnxStringList GetKindFlags() const override;
  ZnxObject& Copy(const ZnxObject& source) override;
  void Construct(const ZnxObject* source) override;
  void ConstructProperties(bool force) override;

  // "Size" 100 and "Look" cross.
  void Reset();
  static double GetSizeDefaultValue() { return 100.0; }

  ZnxProperty Size;
  ZnxProperty Look;

 protected:
  ZnxNull(ZnxManager* manager, const char* name) : ZnxNodeAttribute(manager, name) {}
};
