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
  // Replaces this blend shape's channels with new copies of the source's.
  ZnxObject& Copy(const ZnxObject& source) override;
  // Type 0 clones the channels too and, given a clone table, records each with its clone.
  ZnxObject* Clone(int32_t cloneType, ZnxObject* container = nullptr,
                   void* cloneTable = nullptr) const override;
  // The geometry the blend shape is attached to: its first geometry destination.
  ZnxGeometry* GetGeometry() const;
  bool AddBlendShapeChannel(ZnxBlendShapeChannel* channel);
  int32_t GetBlendShapeChannelCount() const;
  ZnxBlendShapeChannel* GetBlendShapeChannel(int32_t index) const;

 protected:
  // The channels are only disconnected, never destroyed.
  void DisconnectChannels();
  ZnxBlendShape(ZnxManager* manager, const char* name) : ZnxDeformer(manager, name) {}
};

class ZnxBlendShapeChannel : public ZnxSubDeformer {
  ZNX_OBJECT_DECLARE(ZnxBlendShapeChannel);

 public:
  void Construct(const ZnxObject* source) override;
  void ConstructProperties(bool force) override;
  // Replaces the targets with new copies of the source's, the weights and the percentage
  // with the source's.
  ZnxObject& Copy(const ZnxObject& source) override;
  // Type 0 clones the targets too and, given a clone table, records each with its clone.
  ZnxObject* Clone(int32_t cloneType, ZnxObject* container = nullptr,
                   void* cloneTable = nullptr) const override;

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
  // Connects the shape as a target of weight 100; the source's weights replace these after.
  void AddCopiedTarget(ZnxShape* shape);
  // The source's percentage and weights, once its targets are in.
  void TakeWeightsOf(const ZnxBlendShapeChannel& source);

  ZnxArray<double> mFullWeights;
};
