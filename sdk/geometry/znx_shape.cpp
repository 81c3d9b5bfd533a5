/*
 * Implements copying, cloning and the channel link of a blend-shape target. The shape joins a
 * channel through a destination link on its root property, and GetBaseGeometry follows that link
 * to the channel's deformer and then to its geometry. Copy clears the indices and the channel,
 * copies the base data, and then joins the source's channel unless the eCloning flag is set. Clone
 * sets that flag around Copy, so the clone joins no channel.
 */
#include "sdk/geometry/znx_shape.h"

#include "sdk/geometry/znx_geometry.h"
#include "sdk/object/znx_manager.h"
#include "sdk/object/znx_string_list.h"
#include "sdk/scene/znx_clone_manager.h"
#include "sdk/shading/znx_blend_shape.h"

ZNX_OBJECT_IMPLEMENT(ZnxShape)

ZnxObject& ZnxShape::Copy(const ZnxObject& source) {
  // Only a source of exactly this class is copied; any other class returns this shape unchanged.
  if (source.GetClassId() != GetClassId()) return *this;
  const ZnxShape& other = static_cast<const ZnxShape&>(source);
  // Self-copy must return before Reset, which would clear the indices and leave the channel.
  if (&other == this) return *this;
  Reset();
  ZnxGeometryBase::Copy(source);
  // Joining the source's channel leaves both shapes attached to that same channel.
  if (!GetObjectFlag(eCloning)) {
    if (ZnxBlendShapeChannel* channel = other.GetBlendShapeChannel()) SetBlendShapeChannel(channel);
  }
  mIndices = other.mIndices;
  return *this;
}

ZnxObject* ZnxShape::Clone(int32_t cloneType, ZnxObject* container, void* cloneTable) const {
  if (cloneType != 0) return ZnxGeometryBase::Clone(cloneType, container, cloneTable);
  ZnxManager* manager = GetManager();
  if (!manager) return nullptr;
  ZnxShape* copy =
      ZnxObjectCast<ZnxShape>(manager->CreateObjectOfClass(GetClassId(), GetName(), container, nullptr));
  if (!copy) return nullptr;
  // Flagged so that the copy does not join this shape's channel.
  copy->SetObjectFlag(eCloning, true);
  copy->Copy(*this);
  copy->SetObjectFlag(eCloning, false);
  // When a clone table is given, the copy is recorded in it under this shape.
  if (auto* table = static_cast<ZnxCloneTable*>(cloneTable)) {
    ZnxCloneSetElement element(ZnxCloneSetElement::eSourceCopies,
                               ZnxCloneSetElement::eDestinationsOutside, 0);
    element.mClone = copy;
    table->Insert(const_cast<ZnxShape*>(this), element);
  }
  return copy;
}

void ZnxShape::Compact() {
  mIndices.Resize(mIndices.GetCount());
  ZnxGeometryBase::Compact();
}

ZnxStringList ZnxShape::GetKindFlags() const {
  ZnxStringList flags;
  flags.Add("Shape", 0);
  return flags;
}

bool ZnxShape::SetControlPointIndicesCount(int32_t count) {
  if (count < 0) return false;
  return mIndices.Resize(count);
}

void ZnxShape::AddControlPointIndex(int32_t index) {
  if (index >= 0) mIndices.Add(index);
}

bool ZnxShape::SetBlendShapeChannel(ZnxBlendShapeChannel* channel) {
  ZnxBlendShapeChannel* current = GetBlendShapeChannel();
  // Setting the current channel again returns true without disconnecting and reconnecting it.
  if (channel && channel == current) return true;
  // The old link is dropped first, so GetBlendShapeChannel, which reads destination 0, never has
  // two channels to choose from.
  if (current) GetRootProperty().DisconnectDestination(current);
  if (!channel) return true;
  return GetRootProperty().ConnectDestination(channel);
}

ZnxBlendShapeChannel* ZnxShape::GetBlendShapeChannel() const {
  return GetDestinationObject<ZnxBlendShapeChannel>(0);
}

ZnxGeometry* ZnxShape::GetBaseGeometry() const {
  ZnxBlendShapeChannel* channel = GetBlendShapeChannel();
  ZnxBlendShape* blendShape = channel ? channel->GetBlendShapeDeformer() : nullptr;
  return blendShape ? blendShape->GetGeometry() : nullptr;
}

void ZnxShape::Reset() {
  mIndices.Clear();
  SetBlendShapeChannel(nullptr);
}
