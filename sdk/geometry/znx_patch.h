#pragma once
// A parametric patch surface: a U x V grid of control points evaluated with one of five
// polynomial bases per direction, optionally closed and capped per direction. The patch is the
// one surface of its family that stores its own members in the object content stream.

#include <cstdint>

#include "sdk/geometry/znx_geometry.h"

class ZnxPatch : public ZnxGeometry {
  ZNX_OBJECT_DECLARE(ZnxPatch);

 public:
  enum EPatchType : int32_t {
    eBezier = 0,
    eBezierQuadric = 1,
    eCardinal = 2,
    eBSpline = 3,
    eLinear = 4,
  };

  // Bytes of the patch's own record at the head of its content.
  static constexpr int64_t kContentRecordSize = 34;

  ZnxObject& Copy(const ZnxObject& source) override;
  bool ContentWriteTo(ZnxObjectContentStream& stream) override;
  bool ContentReadFrom(ZnxObjectContentStream& stream) override;
  void Construct(const ZnxObject* source) override;
  void Destruct(bool recursive) override;
  int32_t GetAttributeType() const override { return ePatch; }

  using ZnxGeometry::InitControlPoints;
  // Stores the counts and types and sizes the control points to uCount x vCount (none when
  // either count is negative or the product is past the control-point limit).
  void InitControlPoints(int32_t uCount, int32_t uType, int32_t vCount, int32_t vType);
  void SetStep(int32_t u, int32_t v) {
    UStep = u;
    VStep = v;
  }
  void SetClosed(bool u, bool v) {
    UClosed = u;
    VClosed = v;
  }
  void SetUCapped(bool start, bool end) {
    UCappedStart = start;
    UCappedEnd = end;
  }
  void SetVCapped(bool start, bool end) {
    VCappedStart = start;
    VCappedEnd = end;
  }
  void SetSurfaceMode(int32_t mode) { SurfaceMode = mode; }

  static bool IsKnownType(int32_t type) { return type >= eBezier && type <= eLinear; }

  void Reset();

  int32_t UType = eLinear;
  int32_t VType = eLinear;
  int32_t UCount = 0;
  int32_t VCount = 0;
  int32_t UStep = 0;
  int32_t VStep = 0;
  bool UClosed = false;
  bool VClosed = false;
  bool UCappedStart = false;
  bool UCappedEnd = false;
  bool VCappedStart = false;
  bool VCappedEnd = false;
  int32_t SurfaceMode = 4;

 protected:
  ZnxPatch(ZnxManager* manager, const char* name) : ZnxGeometry(manager, name) {}
  ~ZnxPatch() override = default;

 private:
  void SizeControlPoints();
};
