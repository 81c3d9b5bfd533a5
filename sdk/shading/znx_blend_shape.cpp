#include "sdk/shading/znx_blend_shape.h"

#include "sdk/geometry/znx_geometry.h"
#include "sdk/object/znx_data_types.h"
#include "sdk/geometry/znx_shape.h"
#include "sdk/scene/znx_property_construction.h"

ZNX_OBJECT_IMPLEMENT(ZnxBlendShape)
ZNX_OBJECT_IMPLEMENT(ZnxBlendShapeChannel)

ZnxGeometry* ZnxBlendShape::GetGeometry() const { return GetDestinationObject<ZnxGeometry>(0); }

bool ZnxBlendShape::AddBlendShapeChannel(ZnxBlendShapeChannel* channel) {
  return channel && GetRootProperty().ConnectSource(channel);
}

int32_t ZnxBlendShape::GetBlendShapeChannelCount() const {
  return GetSourceObjectCount<ZnxBlendShapeChannel>();
}

ZnxBlendShapeChannel* ZnxBlendShape::GetBlendShapeChannel(int32_t index) const {
  if (index < 0) return nullptr;
  return GetSourceObject<ZnxBlendShapeChannel>(index);
}

void ZnxBlendShapeChannel::Construct(const ZnxObject* source) {
  ZnxSubDeformer::Construct(source);
  Reset();
}

void ZnxBlendShapeChannel::ConstructProperties(bool force) {
  ZnxSubDeformer::ConstructProperties(force);
  const double zero = 0.0;
  DeformPercent = ZnxConstructProperty(this, ZnxNumberDT, "DeformPercent", ZnxDefaultDouble(zero),
                                       force, ZnxPropertyFlags::eAnimatable);
}

ZnxBlendShape* ZnxBlendShapeChannel::GetBlendShapeDeformer() const {
  return GetDestinationObject<ZnxBlendShape>(0);
}

bool ZnxBlendShapeChannel::AddTargetShape(ZnxShape* shape, double fullWeight) {
  if (!shape) return false;
  if (mFullWeights.Add(fullWeight) < 0) return false;
  return GetRootProperty().ConnectSource(shape);
}

int32_t ZnxBlendShapeChannel::GetTargetShapeCount() const { return GetSourceObjectCount<ZnxShape>(); }

ZnxShape* ZnxBlendShapeChannel::GetTargetShape(int32_t index) const {
  if (index < 0) return nullptr;
  return GetSourceObject<ZnxShape>(index);
}

void ZnxBlendShapeChannel::Reset() {
  if (DeformPercent.IsValid() && DeformPercent.Get<double>() != 0.0) DeformPercent.Set(0.0);
  mFullWeights.Clear();
  ZnxObjectFilterRef shapes = ZnxObjectFilter::OfClass(ZnxShape::ClassId);
  GetRootProperty().DisconnectAllSourcesMatching(shapes.Get());
}

void ZnxBlendShapeChannel::SetDeformPercent(ZnxBlendShapeChannel* channel, double value) {
  if (channel && channel->DeformPercent.IsValid()) channel->DeformPercent.Set(value);
}

double ZnxBlendShapeChannel::GetDeformPercent(const ZnxBlendShapeChannel* channel) {
  if (!channel || !channel->DeformPercent.IsValid()) return 0.0;
  return channel->DeformPercent.Get<double>();
}
