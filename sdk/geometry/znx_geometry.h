#pragma once
// The common base of deformable geometry (meshes and the surface families): control-point
// geometry that can carry a pivot matrix and bake it into its points.

#include <cstdint>

#include "sdk/geometry/znx_geometry_base.h"
#include "sdk/object/znx_affine_matrix.h"

class ZnxGeometry : public ZnxGeometryBase {
  ZNX_OBJECT_DECLARE(ZnxGeometry);

 public:
  ZnxObject& Copy(const ZnxObject& source) override;
  void Construct(const ZnxObject* source) override;
  void Destruct(bool recursive) override;
  int32_t GetAttributeType() const override { return eUnknown; }

  // A copy of the pivot, or the identity when none is set.
  ZnxAffineMatrix GetPivot() const;
  void SetPivot(const ZnxAffineMatrix& pivot);
  bool HasPivot() const { return mPivot != nullptr; }
  // Moves the points by the pivot and turns layer 0's normals by its rotation; the pivot
  // stays set.
  void ApplyPivot();

 protected:
  ZnxGeometry(ZnxManager* manager, const char* name) : ZnxGeometryBase(manager, name) {}
  ~ZnxGeometry() override;

 private:
  void FreePivot();

  ZnxAffineMatrix* mPivot = nullptr;
};
