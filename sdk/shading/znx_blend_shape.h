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
  const char* GetTypeName() const override { return "Deformer"; }
  int32_t GetDeformerType() const override { return eBlendShape; }
  // Replaces this blend shape's channels with new copies of the source's.
  ZnxObject& Copy(const ZnxObject& source) override;
  // Type 0 clones the channels too and, given a clone table, records each with its clone.
  ZnxObject* Clone(int32_t cloneType, ZnxObject* container = nullptr,
                   void* cloneTable = nullptr) const override;
  // The geometry the blend shape is attached to: its first geometry destination.
  ZnxGeometry* GetGeometry() const;
  // Replaces the geometry; null only detaches the current one.
  bool SetGeometry(ZnxGeometry* geometry) { return SetGeometryDestination(geometry); }
  bool AddBlendShapeChannel(ZnxBlendShapeChannel* channel);
  // The channel when it was disconnected, else null.
  ZnxBlendShapeChannel* RemoveBlendShapeChannel(ZnxBlendShapeChannel* channel);
  // Disconnects every channel; the channels are not destroyed.
  void RemoveAllBlendShapeChannels() { DisconnectChannels(); }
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
  const char* GetTypeName() const override { return "SubDeformer"; }
  int32_t GetSubDeformerType() const override { return eBlendShapeChannel; }
  // Replaces the targets with new copies of the source's, the weights and the percentage
  // with the source's.
  ZnxObject& Copy(const ZnxObject& source) override;
  // Type 0 clones the targets too and, given a clone table, records each with its clone.
  ZnxObject* Clone(int32_t cloneType, ZnxObject* container = nullptr,
                   void* cloneTable = nullptr) const override;

  ZnxBlendShape* GetBlendShapeDeformer() const;
  // Replaces the blend shape this channel belongs to; null only detaches it.
  bool SetBlendShapeDeformer(ZnxBlendShape* blendShape);
  // Appends the weight (kept as given) and connects the shape; a refused connection takes
  // the weight back, so weights and targets stay in step.
  bool AddTargetShape(ZnxShape* shape, double fullWeight = 100.0);
  // The shape with its weight taken out, or null when it is not a target.
  ZnxShape* RemoveTargetShape(ZnxShape* shape);
  int32_t GetTargetShapeCount() const;
  ZnxShape* GetTargetShape(int32_t index) const;
  // The last index at which the shape is a target, or -1.
  int32_t GetTargetShapeIndex(const ZnxShape* shape) const;
  // Element i belongs to target i; null without weights.
  double* GetTargetShapeFullWeights() { return mFullWeights.GetData(); }
  int32_t GetFullWeightCount() const { return mFullWeights.GetCount(); }
  // Exactly count weights, new ones 0; false for a negative count. A reader that sizes the
  // weights itself connects as many targets.
  bool ResizeFullWeights(int32_t count);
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
