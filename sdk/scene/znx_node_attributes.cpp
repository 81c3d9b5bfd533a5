// The attributes of a node: attaching, detaching, the default attribute and the rules behind
// the typed getters.

#include "sdk/object/znx_class_id.h"
#include "sdk/scene/znx_camera.h"
#include "sdk/scene/znx_camera_switcher.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_node_attribute.h"

int32_t ZnxNode::GetNodeAttributeCount() const {
  return GetSourceObjectCount<ZnxNodeAttribute>();
}

ZnxNodeAttribute* ZnxNode::GetNodeAttributeByIndex(int32_t index) const {
  if (index < 0 || index >= GetNodeAttributeCount()) return nullptr;
  return GetSourceObject<ZnxNodeAttribute>(index);
}

ZnxNodeAttribute* ZnxNode::GetNodeAttribute() const {
  return GetNodeAttributeByIndex(GetDefaultNodeAttributeIndex());
}

int32_t ZnxNode::GetDefaultNodeAttributeIndex() const {
  int32_t index = -1;
  // The default index lives in a rare property; when it cannot be read, the node has no default
  // and -1 is returned.
  if (!RareProperty(eDefaultAttributeIndex).Get(&index, 10)) return -1;
  return index;
}

bool ZnxNode::SetDefaultNodeAttributeIndex(int32_t index, ZnxStatus* status) {
  if (status) status->Clear();
  // The index is checked against the current attribute list, so a rejected call reports
  // IndexOutOfRange and leaves the stored default untouched.
  if (index < 0 || index >= GetNodeAttributeCount()) {
    if (status) status->SetCode(ZnxStatus::IndexOutOfRange);
    return false;
  }
  RareProperty(eDefaultAttributeIndex).Set(&index, 10, true);
  return true;
}

int32_t ZnxNode::GetNodeAttributeIndex(const ZnxNodeAttribute* attribute,
                                       ZnxStatus* status) const {
  if (status) status->Clear();
  if (!attribute) {
    if (status) status->SetCode(ZnxStatus::InvalidParameter);
    return -1;
  }
  // Searches by pointer from the last attribute down; a null attribute reports InvalidParameter
  // and an unattached one UnknownError, and both return -1.
  for (int32_t i = GetNodeAttributeCount() - 1; i >= 0; --i) {
    if (GetNodeAttributeByIndex(i) == attribute) return i;
  }
  if (status) status->SetCodeFormatted(ZnxStatus::UnknownError, "Cannot find node attribute");
  return -1;
}

bool ZnxNode::AddNodeAttribute(ZnxNodeAttribute* attribute, ZnxStatus* status) {
  // A null or already attached attribute is refused without touching status, so each attribute
  // appears at most once per node.
  if (!attribute || GetNodeAttributeIndex(attribute) >= 0) return false;
  const bool connected = GetRootProperty().ConnectSource(attribute);
  // Only the first attachment sets a default: adding a mesh to an empty node makes index 0 the
  // default, and a light added afterwards leaves it there.
  if (connected && GetDefaultNodeAttributeIndex() < 0) SetDefaultNodeAttributeIndex(0, status);
  return connected;
}

ZnxNodeAttribute* ZnxNode::SetNodeAttribute(ZnxNodeAttribute* attribute) {
  if (attribute) {
    // An attribute that is already attached just becomes the default; nothing is detached and null
    // is returned.
    const int32_t known = GetNodeAttributeIndex(attribute);
    if (known >= 0) {
      SetDefaultNodeAttributeIndex(known);
      return nullptr;
    }
  }
  const int32_t defaultIndex = GetDefaultNodeAttributeIndex();
  ZnxNodeAttribute* former = nullptr;
  // Otherwise every attribute is detached, last to first; the former default is handed back
  // undestroyed, and the others are destroyed once no node uses them.
  for (int32_t i = GetNodeAttributeCount() - 1; i >= 0; --i) {
    ZnxNodeAttribute* current = GetNodeAttributeByIndex(i);
    if (!current) continue;
    GetRootProperty().DisconnectSource(current);
    if (i == defaultIndex) {
      former = current;
    } else if (current->GetNodeCount() == 0) {
      // An instanced attribute still serves other nodes and stays alive.
      current->Destroy();
    }
  }
  int32_t newDefault = -1;
  // After the detaching, the new attribute is the only source, so its index is 0; that index is
  // written only if the connection succeeded and the list really holds it.
  if (attribute && GetRootProperty().ConnectSource(attribute)) newDefault = 0;
  if (newDefault >= 0 && newDefault < GetNodeAttributeCount()) {
    RareProperty(eDefaultAttributeIndex).Set(&newDefault, 10, true);
  }
  return former;
}

ZnxNodeAttribute* ZnxNode::RemoveNodeAttribute(ZnxNodeAttribute* attribute) {
  const int32_t index = GetNodeAttributeIndex(attribute);
  return index >= 0 ? RemoveNodeAttributeByIndex(index) : nullptr;
}

ZnxNodeAttribute* ZnxNode::RemoveNodeAttributeByIndex(int32_t index) {
  ZnxNodeAttribute* attribute = GetNodeAttributeByIndex(index);
  if (!attribute) return nullptr;
  GetRootProperty().DisconnectSource(attribute);
  const int32_t defaultIndex = GetDefaultNodeAttributeIndex();
  // The attribute is detached, not destroyed. Removing at or below the default shifts the default
  // down to keep it on the same attribute: with three attributes and default 2, removing index 1
  // stores 1. With default 0 the stored 0 is kept, and then names whatever slid into slot 0, or
  // nothing.
  if (defaultIndex >= index) {
    const int32_t moved = defaultIndex - 1;
    if (moved >= 0 && moved < GetNodeAttributeCount()) {
      RareProperty(eDefaultAttributeIndex).Set(&moved, 10, true);
    }
  }
  return attribute;
}

// ---- typed getter rules --------------------------------------------------------------------

namespace {

// These are the type codes GetGeometryAttribute treats as geometry; shapes, LOD groups, cameras,
// lights and the remaining codes are not.
bool IsGeometryCode(int32_t code) {
  switch (code) {
    case ZnxNodeAttribute::eMesh:
    case ZnxNodeAttribute::eNurbs:
    case ZnxNodeAttribute::ePatch:
    case ZnxNodeAttribute::eNurbsCurve:
    case ZnxNodeAttribute::eTrimNurbsSurface:
    case ZnxNodeAttribute::eBoundary:
    case ZnxNodeAttribute::eNurbsSurface:
    case ZnxNodeAttribute::eSubDiv:
    case ZnxNodeAttribute::eLine:
      return true;
    default:
      return false;
  }
}

ZnxNodeAttribute* OfClass(ZnxNodeAttribute* attribute, const ZnxClassId& classId) {
  // The attribute survives only when its class id passes Is against classId; an invalid class id
  // rejects every attribute.
  return (attribute && classId.IsValid() && attribute->GetClassId().Is(classId)) ? attribute
                                                                                 : nullptr;
}

}  // namespace

ZnxNodeAttribute* ZnxNode::GetDefaultAttributeOfType(int32_t typeCode,
                                                     const ZnxClassId& classId) const {
  // Looks only at the default attribute: a camera attached at another index is not returned while
  // something else is the default.
  ZnxNodeAttribute* attribute = GetNodeAttribute();
  if (!attribute || attribute->GetAttributeType() != typeCode) return nullptr;
  return OfClass(attribute, classId);
}

ZnxNodeAttribute* ZnxNode::GetGeometryAttribute(const ZnxClassId& geometryClassId) const {
  ZnxNodeAttribute* attribute = GetNodeAttribute();
  if (!attribute || !IsGeometryCode(attribute->GetAttributeType())) return nullptr;
  return OfClass(attribute, geometryClassId);
}

ZnxNodeAttribute* ZnxNode::SearchAttributeOfType(int32_t typeCode, const ZnxClassId& classId,
                                                 const ZnxClassId& geometryClassId) const {
  // The default geometry attribute is tried first, then the attributes in index order; the first
  // with the type code decides, so a class mismatch there gives null.
  ZnxNodeAttribute* geometry = GetGeometryAttribute(geometryClassId);
  if (geometry && geometry->GetAttributeType() == typeCode) return OfClass(geometry, classId);
  const int32_t count = GetNodeAttributeCount();
  for (int32_t i = 0; i < count; ++i) {
    ZnxNodeAttribute* attribute = GetNodeAttributeByIndex(i);
    if (attribute && attribute->GetAttributeType() == typeCode) return OfClass(attribute, classId);
  }
  return nullptr;
}

ZnxCamera* ZnxNode::GetCamera() const {
  return static_cast<ZnxCamera*>(
      GetDefaultAttributeOfType(ZnxNodeAttribute::eCamera, ZnxCamera::ClassId));
}

ZnxCameraSwitcher* ZnxNode::GetCameraSwitcher() const {
  return static_cast<ZnxCameraSwitcher*>(
      GetDefaultAttributeOfType(ZnxNodeAttribute::eCameraSwitcher, ZnxCameraSwitcher::ClassId));
}
