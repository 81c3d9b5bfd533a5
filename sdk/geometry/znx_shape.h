#pragma once
// A blend-shape target: control points (and layers) that a blend-shape channel moves its base
// geometry towards, with the indices of the base geometry's control points they stand for.

#include <cstdint>

#include "sdk/foundation/znx_array.h"
#include "sdk/geometry/znx_geometry_base.h"

class ZnxBlendShapeChannel;
class ZnxGeometry;

class ZnxShape : public ZnxGeometryBase {
  ZNX_OBJECT_DECLARE(ZnxShape);

 public:
  ZnxObject& Copy(const ZnxObject& source) override;
  // Type 0: the copy has the same points and indices but joins no channel.
  ZnxObject* Clone(int32_t cloneType, ZnxObject* container = nullptr,
                   void* cloneTable = nullptr) const override;
  void Compact() override;
  ZnxStringList GetKindFlags() const override;
  int32_t GetAttributeType() const override { return eShape; }

  int32_t GetControlPointIndicesCount() const { return mIndices.GetCount(); }
  // Null when there are none.
  int32_t* GetControlPointIndices() { return mIndices.GetCount() ? mIndices.GetData() : nullptr; }
  // New entries are 0.
  bool SetControlPointIndicesCount(int32_t count);
  // Negative indices are ignored.
  void AddControlPointIndex(int32_t index);

  // A null channel only leaves the current one.
  bool SetBlendShapeChannel(ZnxBlendShapeChannel* channel);
  ZnxBlendShapeChannel* GetBlendShapeChannel() const;
  // Channel, its blend shape, that one's geometry; null when a link is missing.
  ZnxGeometry* GetBaseGeometry() const;
  // No indices and no channel.
  void Reset();

 protected:
  ZnxShape(ZnxManager* manager, const char* name) : ZnxGeometryBase(manager, name) {}

 private:
  ZnxArray<int32_t> mIndices;
};
