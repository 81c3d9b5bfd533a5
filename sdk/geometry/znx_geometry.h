#pragma once
// The common base of deformable geometry (meshes, the surface families, procedural geometry):
// control-point geometry with deformers connected as its sources, blend-shape target shapes
// reached through them, weighted maps to other geometry, and a pivot matrix that can be baked
// into its points.

#include <cstdint>

#include "sdk/foundation/znx_affine_matrix.h"
#include "sdk/foundation/znx_array.h"
#include "sdk/foundation/znx_string.h"
#include "sdk/geometry/znx_geometry_base.h"

class ZnxAnimCurve;
class ZnxAnimLayer;
class ZnxBlendShape;
class ZnxBlendShapeChannel;
class ZnxDeformer;
class ZnxGeometryWeightedMap;
class ZnxShape;
class ZnxStatus;

class ZnxGeometry : public ZnxGeometryBase {
  ZNX_OBJECT_DECLARE(ZnxGeometry);

 public:
  ZnxObject& Copy(const ZnxObject& source) override;
  // Type 0 brings clones of the deformers along.
  ZnxObject* Clone(int32_t cloneType, ZnxObject* container = nullptr,
                   void* cloneTable = nullptr) const override;
  void Construct(const ZnxObject* source) override;
  void Destruct(bool recursive) override;
  int32_t GetAttributeType() const override { return eUnknown; }

  // ---- deformers ----
  int32_t AddDeformer(ZnxDeformer* deformer);
  ZnxDeformer* RemoveDeformer(int32_t index, ZnxStatus* status = nullptr);
  int32_t GetDeformerCount() const;
  // Type 0 counts every kind.
  int32_t GetDeformerCount(int32_t type) const;
  ZnxDeformer* GetDeformer(int32_t index, ZnxStatus* status = nullptr) const;
  ZnxDeformer* GetDeformer(int32_t index, int32_t type, ZnxStatus* status = nullptr) const;

  // ---- weighted maps ----
  ZnxGeometryWeightedMap* GetSourceGeometryWeightedMap() const;
  int32_t GetDestinationGeometryWeightedMapCount() const;
  ZnxGeometryWeightedMap* GetDestinationGeometryWeightedMap(int32_t index) const;

  // ---- target shapes (blend shape b among the blend shapes, channel c, target t) ----
  bool AddShape(int32_t b, int32_t c, ZnxShape* shape, double percent = 100.0,
                ZnxStatus* status = nullptr);
  // Disconnects the blend shapes; they live on.
  void ClearShape();
  int32_t GetShapeCount() const;
  int32_t GetShapeCount(int32_t b, int32_t c, ZnxStatus* status = nullptr) const;
  ZnxShape* GetShape(int32_t b, int32_t c, int32_t t, ZnxStatus* status = nullptr) const;
  ZnxAnimCurve* GetShapeChannel(int32_t b, int32_t c, ZnxAnimLayer* layer, bool create = false,
                                ZnxStatus* status = nullptr);
  void SetShapeDeformPercent(int32_t b, int32_t c, double value);
  double GetShapeDeformPercent(int32_t b, int32_t c) const;
  // The shape at a running index over every blend shape, channel and target, with its channel.
  ZnxShape* GetShapeAt(int32_t index, ZnxBlendShapeChannel** channel = nullptr) const;

  // ---- pivot ----
  // A copy of the pivot, or the identity when none is set.
  ZnxAffineMatrix GetPivot() const;
  void SetPivot(const ZnxAffineMatrix& pivot);
  bool HasPivot() const { return mPivot != nullptr; }
  // Moves the points (and those of target shapes of the same size) by the pivot and turns
  // layer 0's normals by its rotation; the pivot stays set.
  void ApplyPivot();

  // ---- shape properties and the names of the older native format ----
  bool EnsureShapeProperty(const char* name);
  void MergeLegacyShapeCurves(ZnxAnimLayer* layer);
  void ApplyLegacyShapeNames(const char* takeName);
  void RestoreShapeNames(const char* takeName);
  void ClearShapeNameLists();
  int32_t GetShapeNameListCount() const { return mShapeNames.GetCount(); }
  // Entries of the three lists (list 0 shape names, 1 legacy names, 2 channel names).
  const char* GetShapeNameListEntry(int32_t list, int32_t index) const;

 protected:
  ZnxGeometry(ZnxManager* manager, const char* name) : ZnxGeometryBase(manager, name) {}
  ~ZnxGeometry() override;

 private:
  void FreePivot();
  // Channel c of blend shape b; status 4 when either is out of range.
  ZnxBlendShapeChannel* GetChannel(int32_t b, int32_t c, ZnxStatus* status = nullptr) const;
  // The geometry's property of the shape's name, else its channel's "DeformPercent".
  ZnxProperty ShapeProperty(ZnxShape* shape, ZnxBlendShapeChannel* channel) const;
  static void StoreName(ZnxArray<ZnxString*>& list, int32_t index, const char* text);
  // The first layer of the take of that name in the scene of the geometry's first node.
  ZnxAnimLayer* TakeLayer(const char* takeName) const;

  ZnxArray<ZnxString*> mShapeNames;
  ZnxArray<ZnxString*> mLegacyNames;
  ZnxArray<ZnxString*> mChannelNames;
  ZnxAffineMatrix* mPivot = nullptr;
};
