/*
 * Blend-shape deformers and their channels are objects joined by property connections. Channels
 * are sources of a blend shape's root property, and target shapes are sources of a channel's root
 * property. A channel keeps an array of full weights, one per target in connection order. Copy and
 * type-0 Clone build new channels or targets instead of sharing the source's: they empty this
 * object, run the base copy, then add each part in order. A channel takes the source's weights and
 * percentage only after its targets are in, so the weights can be cut to the targets that were
 * made.
 */
#include "sdk/shading/znx_blend_shape.h"

#include "sdk/geometry/znx_geometry.h"
#include "sdk/geometry/znx_shape.h"
#include "sdk/object/znx_data_types.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_clone_manager.h"
#include "sdk/scene/znx_property_construction.h"

ZNX_OBJECT_IMPLEMENT(ZnxBlendShape)
ZNX_OBJECT_IMPLEMENT(ZnxBlendShapeChannel)

namespace {

// A fresh object of the original's class and name in the container, cast to T; null when
// none could be made.
template <typename T>
T* MakeBlank(const T& original, ZnxObject* container) {
  // Without a manager there is nothing to create the object in, so the clone fails with null.
  ZnxManager* manager = original.GetManager();
  if (!manager) return nullptr;
  return ZnxObjectCast<T>(
      manager->CreateObjectOfClass(original.GetClassId(), original.GetName(), container, nullptr));
}

// A type-0 clone of a part, recorded with its original; null when it is not a T.
template <typename T>
T* ClonePart(T* part, ZnxObject* container, void* cloneTable) {
  // A null part gives null without cloning. Parts are always cloned with type 0, the only branch
  // that calls this.
  T* clone = part ? ZnxObjectCast<T>(part->Clone(0, container, cloneTable)) : nullptr;
  // The table pairs each original part with its clone; the tests look clones up this way through
  // table.Find.
  if (clone) ZnxRecordSubObjectClone(cloneTable, part, clone);
  return clone;
}

}  // namespace

ZnxGeometry* ZnxBlendShape::GetGeometry() const { return GetGeometryDestination(); }

ZnxBlendShapeChannel* ZnxBlendShape::RemoveBlendShapeChannel(ZnxBlendShapeChannel* channel) {
  // The channel is returned only when the disconnection succeeded, so removing a channel that is
  // not connected gives null.
  return (channel && GetRootProperty().DisconnectSource(channel)) ? channel : nullptr;
}

bool ZnxBlendShape::AddBlendShapeChannel(ZnxBlendShapeChannel* channel) {
  return channel && GetRootProperty().ConnectSource(channel);
}

int32_t ZnxBlendShape::GetBlendShapeChannelCount() const {
  // Only sources of the channel class are counted.
  return GetSourceObjectCount<ZnxBlendShapeChannel>();
}

ZnxBlendShapeChannel* ZnxBlendShape::GetBlendShapeChannel(int32_t index) const {
  // A negative index is refused before it reaches the source lookup.
  if (index < 0) return nullptr;
  return GetSourceObject<ZnxBlendShapeChannel>(index);
}

void ZnxBlendShape::DisconnectChannels() {
  ZnxObjectFilterRef channels = ZnxObjectFilter::OfClass(ZnxBlendShapeChannel::ClassId);
  // The class filter leaves sources other than channels connected.
  GetRootProperty().DisconnectAllSourcesMatching(channels.Get());
}

ZnxObject& ZnxBlendShape::Copy(const ZnxObject& source) {
  if (!HasSameClassAs(&source)) return *this;
  const auto& other = static_cast<const ZnxBlendShape&>(source);
  // Channels are disconnected before the base copy and left alive, only detached; the old channel
  // then reports no blend shape.
  DisconnectChannels();
  ZnxDeformer::Copy(source);
  ZnxManager* manager = GetManager();
  // Without a manager the base copy has already run, but no channel can be created, so the result
  // has no channels.
  if (!manager) return *this;
  for (int32_t i = 0, n = other.GetBlendShapeChannelCount(); i < n; ++i) {
    ZnxBlendShapeChannel* channel = other.GetBlendShapeChannel(i);
    // Each channel becomes a new channel with an empty name that then copies the source channel,
    // targets included. A failed creation skips that channel, and the later channels keep their
    // order.
    ZnxBlendShapeChannel* copy = channel ? ZnxBlendShapeChannel::Create(manager, "") : nullptr;
    if (!copy) continue;
    copy->Copy(*channel);
    AddBlendShapeChannel(copy);
  }
  return *this;
}

ZnxObject* ZnxBlendShape::Clone(int32_t cloneType, ZnxObject* container, void* cloneTable) const {
  // Only type 0 is handled here; any other type goes to the deformer's own clone.
  if (cloneType != 0) return ZnxDeformer::Clone(cloneType, container, cloneTable);
  ZnxBlendShape* clone = MakeBlank(*this, container);
  if (!clone) return nullptr;
  // Clears the channels of the new object before copying, the same order Copy keeps.
  clone->DisconnectChannels();
  // Calls the deformer's Copy, not this class's. Channels are therefore not copied here; they are
  // cloned below and recorded in the table.
  clone->ZnxDeformer::Copy(*this);
  for (int32_t i = 0, n = GetBlendShapeChannelCount(); i < n; ++i) {
    // Cloned channels go into the same container as the blend shape clone.
    if (ZnxBlendShapeChannel* channel = ClonePart(GetBlendShapeChannel(i), container, cloneTable))
      clone->AddBlendShapeChannel(channel);
  }
  return clone;
}

void ZnxBlendShapeChannel::Construct(const ZnxObject* source) {
  ZnxSubDeformer::Construct(source);
  // Reset after the base construction leaves a new channel with a percentage of 0, no weights and
  // no targets.
  Reset();
}

void ZnxBlendShapeChannel::ConstructProperties(bool force) {
  ZnxSubDeformer::ConstructProperties(force);
  const double zero = 0.0;
  // Animatable, with a default of 0, the same value Reset writes back.
  DeformPercent = ZnxConstructProperty(this, ZnxNumberDT, "DeformPercent", ZnxDefaultDouble(zero),
                                       force, ZnxPropertyFlags::eAnimatable);
}

// 100 is only a placeholder per target; TakeWeightsOf replaces it with the source's weight.
void ZnxBlendShapeChannel::AddCopiedTarget(ZnxShape* shape) { AddTargetShape(shape, 100.0); }

void ZnxBlendShapeChannel::TakeWeightsOf(const ZnxBlendShapeChannel& source) {
  const double percent = GetDeformPercent(&source);
  // A source without the property reads as 0. This channel's property is written only when it
  // exists and differs.
  if (DeformPercent.IsValid() && DeformPercent.Get<double>() != percent) DeformPercent.Set(percent);
  // All of the source's weights come over, even past the targets copied here. For example, three
  // source weights with only two connected targets are cut to the first two by the resize below.
  mFullWeights = source.mFullWeights;
  // A target that could not be copied must not leave its weight behind.
  mFullWeights.Resize(GetTargetShapeCount());
}

ZnxObject& ZnxBlendShapeChannel::Copy(const ZnxObject& source) {
  if (!HasSameClassAs(&source)) return *this;
  const auto& other = static_cast<const ZnxBlendShapeChannel&>(source);
  // Reset before the base copy empties targets, weights and percentage, so the source's targets
  // replace this channel's instead of adding to them.
  Reset();
  ZnxSubDeformer::Copy(source);
  ZnxManager* manager = GetManager();
  // With no manager the count is forced to 0 and no targets are copied. TakeWeightsOf still runs
  // and cuts the source's weights to none.
  for (int32_t t = 0, n = manager ? other.GetTargetShapeCount() : 0; t < n; ++t) {
    ZnxShape* shape = other.GetTargetShape(t);
    ZnxShape* copy = shape ? ZnxShape::Create(manager, "") : nullptr;
    if (!copy) continue;
    // Flagged as a clone so that the copy does not also become a target of the source channel.
    copy->SetObjectFlag(eCloning, true);
    copy->Copy(*shape);
    // The flag is cleared right after the copy, before the shape is connected to this channel.
    copy->SetObjectFlag(eCloning, false);
    AddCopiedTarget(copy);
  }
  // Weights come last: AddCopiedTarget pushed 100 for each target, and these are now replaced by
  // the source's.
  TakeWeightsOf(other);
  return *this;
}

ZnxObject* ZnxBlendShapeChannel::Clone(int32_t cloneType, ZnxObject* container,
                                       void* cloneTable) const {
  if (cloneType != 0) return ZnxSubDeformer::Clone(cloneType, container, cloneTable);
  ZnxBlendShapeChannel* clone = MakeBlank(*this, container);
  if (!clone) return nullptr;
  clone->Reset();
  // Uses the sub-deformer's Copy, not this class's, so targets are cloned and recorded below
  // instead of copied.
  clone->ZnxSubDeformer::Copy(*this);
  for (int32_t t = 0, n = GetTargetShapeCount(); t < n; ++t) {
    if (ZnxShape* shape = ClonePart(GetTargetShape(t), container, cloneTable))
      clone->AddCopiedTarget(shape);
  }
  clone->TakeWeightsOf(*this);
  return clone;
}

ZnxBlendShape* ZnxBlendShapeChannel::GetBlendShapeDeformer() const {
  // The first destination of the blend-shape class; SetBlendShapeDeformer keeps it to one.
  return GetDestinationObject<ZnxBlendShape>(0);
}

bool ZnxBlendShapeChannel::SetBlendShapeDeformer(ZnxBlendShape* blendShape) {
  ZnxBlendShape* current = GetBlendShapeDeformer();
  // Setting the current blend shape again succeeds without reconnecting.
  if (current == blendShape) return true;
  // The old blend shape is dropped first, whether or not the new connection then succeeds.
  if (current) GetRootProperty().DisconnectDestination(current);
  // A null blend shape returns true after only detaching.
  return !blendShape || GetRootProperty().ConnectDestination(blendShape);
}

bool ZnxBlendShapeChannel::AddTargetShape(ZnxShape* shape, double fullWeight) {
  if (!shape) return false;
  // The weight is added before connecting, so its index is known for the roll-back below.
  const int32_t at = mFullWeights.Add(fullWeight);
  if (at < 0) return false;
  if (GetRootProperty().ConnectSource(shape)) return true;
  // Undoes the weight when the connection is refused, for example the same shape added twice, so
  // the weight count stays equal to the target count.
  mFullWeights.RemoveAt(at);
  return false;
}

ZnxShape* ZnxBlendShapeChannel::RemoveTargetShape(ZnxShape* shape) {
  // The index is looked up while the shape is still a source, before it is disconnected.
  const int32_t index = GetTargetShapeIndex(shape);
  if (index < 0) return nullptr;
  // The guard covers weights shorter than the targets, as after ResizeFullWeights to a smaller
  // count.
  if (index < mFullWeights.GetCount()) mFullWeights.RemoveAt(index);
  return GetRootProperty().DisconnectSource(shape) ? shape : nullptr;
}

int32_t ZnxBlendShapeChannel::GetTargetShapeIndex(const ZnxShape* shape) const {
  if (!shape) return -1;
  int32_t found = -1;
  for (int32_t i = 0, n = GetTargetShapeCount(); i < n; ++i) {
    // The scan does not stop at a match, so the last matching index wins. With targets a then b, b
    // gives 1.
    if (GetTargetShape(i) == shape) found = i;
  }
  return found;
}

bool ZnxBlendShapeChannel::ResizeFullWeights(int32_t count) {
  if (count < 0) return false;
  // Existing weights are kept and new ones are 0. One weight of 100 resized to 3 gives 100, 0, 0.
  return mFullWeights.Resize(count);
}

int32_t ZnxBlendShapeChannel::GetTargetShapeCount() const { return GetSourceObjectCount<ZnxShape>(); }

ZnxShape* ZnxBlendShapeChannel::GetTargetShape(int32_t index) const {
  if (index < 0) return nullptr;
  return GetSourceObject<ZnxShape>(index);
}

void ZnxBlendShapeChannel::Reset() {
  // The percentage is written only when the property exists and is not already 0.
  if (DeformPercent.IsValid() && DeformPercent.Get<double>() != 0.0) DeformPercent.Set(0.0);
  mFullWeights.Clear();
  ZnxObjectFilterRef shapes = ZnxObjectFilter::OfClass(ZnxShape::ClassId);
  // The shape-class filter leaves other sources connected.
  GetRootProperty().DisconnectAllSourcesMatching(shapes.Get());
}

void ZnxBlendShapeChannel::SetDeformPercent(ZnxBlendShapeChannel* channel, double value) {
  if (channel && channel->DeformPercent.IsValid()) channel->DeformPercent.Set(value);
}

double ZnxBlendShapeChannel::GetDeformPercent(const ZnxBlendShapeChannel* channel) {
  // A channel whose property is not valid reads 0, like a null channel.
  if (!channel || !channel->DeformPercent.IsValid()) return 0.0;
  return channel->DeformPercent.Get<double>();
}
