#pragma once
// Blend shapes: a deformer attached to one geometry, holding channels; each channel holds
// target shapes with the percentage at which each is reached in full, and its own animatable
// percentage "DeformPercent".

#include <cstdint>

#include "sdk/foundation/znx_array.h"
#include "sdk/object/znx_property.h"
#include "sdk/shading/znx_deformer.h"

class ZnxBlendShapeChannel;
class ZnxGeometry;
class ZnxShape;

class ZnxBlendShape : public ZnxDeformer {
  ZNX_OBJECT_DECLARE(ZnxBlendShape);

 public:
  int32_t GetDeformerType() const override { return eBlendShape; }
  // The geometry the blend shape is attached to: its first geometry destination.
  ZnxGeometry* GetGeometry() const;
  bool AddBlendShapeChannel(ZnxBlendShapeChannel* channel);
  int32_t GetBlendShapeChannelCount() const;
  ZnxBlendShapeChannel* GetBlendShapeChannel(int32_t index) const;

 protected:
  ZnxBlendShape(ZnxManager* manager, const char* name) : ZnxDeformer(manager, name) {}
};

class ZnxBlendShapeChannel : public ZnxSubDeformer {
  ZNX_OBJECT_DECLARE(ZnxBlendShapeChannel);

 public:
  void Construct(const ZnxObject* source) override;
  void ConstructProperties(bool force) override;

  ZnxBlendShape* GetBlendShapeDeformer() const;
  // The weight is kept first, so a refused connection leaves one weight more than targets.
  bool AddTargetShape(ZnxShape* shape, double fullWeight = 100.0);
  int32_t GetTargetShapeCount() const;
  ZnxShape* GetTargetShape(int32_t index) const;
  // Element i belongs to target i; null without weights.
  double* GetTargetShapeFullWeights() { return mFullWeights.GetData(); }
  // No targets, no weights, a percentage of 0.
  void Reset();

  // The channel's weight; a null channel reads 0 and sets nothing.
  static void SetDeformPercent(ZnxBlendShapeChannel* channel, double value);
  static double GetDeformPercent(const ZnxBlendShapeChannel* channel);

  ZnxProperty DeformPercent;

 protected:
  ZnxBlendShapeChannel(ZnxManager* manager, const char* name) : ZnxSubDeformer(manager, name) {}

 private:
  ZnxArray<double> mFullWeights;
};
