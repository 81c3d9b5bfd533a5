// The 7.x sections of nodes and their attributes, generic nodes and caches.

#include <vector>

#include "sdk/geometry/znx_geometry_base.h"
#include "sdk/geometry/znx_boundary.h"
#include "sdk/geometry/znx_line.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/geometry/znx_nurbs.h"
#include "sdk/geometry/znx_nurbs_curve.h"
#include "sdk/geometry/znx_nurbs_surface.h"
#include "sdk/geometry/znx_patch.h"
#include "sdk/geometry/znx_shape.h"
#include "sdk/geometry/znx_trim_nurbs_surface.h"
#include "sdk/io/native/writer/znx_native_attribute_fields.h"
#include "sdk/io/native/writer/znx_native_writer_b.h"
#include "sdk/io/native/writer/znx_native_writer_b_core.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/scene/znx_camera.h"
#include "sdk/scene/znx_camera_stereo.h"
#include "sdk/scene/znx_camera_switcher.h"
#include "sdk/scene/znx_generic_node.h"
#include "sdk/scene/znx_light.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_node_attribute.h"
#include "sdk/scene/znx_skeleton.h"
#include "sdk/shading/znx_cache.h"

namespace {

// Returns an empty string when the object has no kind name, so WriteObjectHeader never receives
// null.
const char* ModelSectionKindName(const ZnxObject* object) {
  const char* name = object->GetKindName();
  return name ? name : "";
}

}  // namespace

// Writes the fields that depend on the attribute's type, inside the block that WriteNodeAttribute
// has opened. With the "Model" option off, only nulls, markers, skeletons, cameras and lights go
// on to the switch.
void ZnxNativeWriterB::WriteNodeAttributeContent(ZnxNodeAttribute* attribute) {
  if (!attribute) return;
  ZnxFieldStream* s = mCore->mStream;
  const int32_t type = attribute->GetAttributeType();
  if (!mCore->Option("Model", true)) {
    // Only the kinds whose fields do not depend on the model option keep them.
    if (type != ZnxNodeAttribute::eNull && type != ZnxNodeAttribute::eMarker && type != ZnxNodeAttribute::eSkeleton &&
        type != ZnxNodeAttribute::eCamera && type != ZnxNodeAttribute::eLight) {
      // Other kinds with the option off write a single "Null" type flag in place of their
      // geometry, as the test expects for a mesh. LOD groups, cached effects and unknown kinds
      // write nothing.
      if (type != ZnxNodeAttribute::eLODGroup && type != ZnxNodeAttribute::eCachedEffect &&
          type != ZnxNodeAttribute::eUnknown)
        ZnxWriteNativeTypeFlags(s, {"Null"});
      return;
    }
  }
  switch (type) {
    // Nulls take their flags from the attribute, while markers and skeletons below share the
    // node-type flags.
    case ZnxNodeAttribute::eNull: ZnxWriteNativeTypeFlags(s, ZnxNativeTypeFlags(attribute)); break;
    case ZnxNodeAttribute::eMarker:
    case ZnxNodeAttribute::eSkeleton: ZnxWriteNativeNodeTypeFlags(s, attribute); break;
    case ZnxNodeAttribute::eMesh: WriteMesh(static_cast<ZnxMesh*>(attribute)); break;
    case ZnxNodeAttribute::eNurbs: WriteNurbs(static_cast<ZnxNurbs*>(attribute)); break;
    case ZnxNodeAttribute::ePatch: WritePatch(static_cast<ZnxPatch*>(attribute)); break;
    case ZnxNodeAttribute::eCamera: WriteCamera(static_cast<ZnxCamera*>(attribute)); break;
    case ZnxNodeAttribute::eCameraStereo: WriteCameraStereo(static_cast<ZnxCameraStereo*>(attribute)); break;
    case ZnxNodeAttribute::eCameraSwitcher: WriteCameraSwitcher(static_cast<ZnxCameraSwitcher*>(attribute)); break;
    case ZnxNodeAttribute::eLight: WriteLight(static_cast<ZnxLight*>(attribute)); break;
    case ZnxNodeAttribute::eNurbsCurve: WriteNurbsCurve(static_cast<ZnxNurbsCurve*>(attribute)); break;
    case ZnxNodeAttribute::eTrimNurbsSurface: WriteTrimNurbsSurface(static_cast<ZnxTrimNurbsSurface*>(attribute)); break;
    case ZnxNodeAttribute::eBoundary: WriteBoundary(static_cast<ZnxBoundary*>(attribute)); break;
    case ZnxNodeAttribute::eNurbsSurface: WriteNurbsSurface(static_cast<ZnxNurbsSurface*>(attribute)); break;
    case ZnxNodeAttribute::eShape: WriteShape(static_cast<ZnxShape*>(attribute)); break;
    case ZnxNodeAttribute::eLine: WriteLine(static_cast<ZnxLine*>(attribute)); break;
    // Any type not listed writes no content fields.
    default: break;
  }
}

bool ZnxNativeWriterB::WriteCameraStereo(ZnxCameraStereo* stereo) {
  // Receives the whole core rather than only the stream.
  ZnxWriteNativeCameraStereoFields(*mCore, stereo);
  return true;
}

bool ZnxNativeWriterB::WriteCameraSwitcher(ZnxCameraSwitcher* switcher) {
  // A null switcher writes nothing but still counts as written.
  if (switcher) ZnxWriteNativeCameraSwitcherFields(mCore->mStream, switcher);
  return true;
}

bool ZnxNativeWriterB::WriteCamera(ZnxCamera* camera) {
  ZnxWriteNativeCameraFields(mCore->mStream, camera);
  return true;
}

bool ZnxNativeWriterB::WriteLight(ZnxLight* light) {
  // Only the stream is passed, so the written fields do not vary with the light. The light only
  // decides whether any fields are written.
  if (light) ZnxWriteNativeLightFields(mCore->mStream);
  return true;
}

bool ZnxNativeWriterB::WriteModelShading(ZnxNode* node) {
  static const char kLetters[] = {'W', 'F', 'Y', 'T', 'U'};
  const int32_t mode = node->GetShadingMode();
  // Mode 1 gives 'W', 3 gives 'Y' and 5 gives 'U'. Modes outside 1..5, such as 0 or 6, write no
  // Shading field at all.
  if (mode >= 1 && mode <= 5) mCore->mStream->WriteCharField("Shading", kLetters[mode - 1]);
  return true;
}

bool ZnxNativeWriterB::WriteModelCulling(ZnxNode* node) {
  const int32_t mode = node->GetCullingMode();
  // The field is always written: 1 gives "CullingOnCCW", 2 gives "CullingOnCW", and any other
  // value, such as 0 or 7, gives "CullingOff".
  mCore->mStream->WriteStringField("Culling", mode == 1 ? "CullingOnCCW" : mode == 2 ? "CullingOnCW" : "CullingOff");
  return true;
}

bool ZnxNativeWriterB::WriteNodeProperties(ZnxNode* node) {
  mCore->WriteNodeWithProgress(node);
  return true;
}

// Returns true even for a null node or a refused header, so the models pass carries on with the
// next node.
bool ZnxNativeWriterB::WriteModel(ZnxNode* node) {
  if (!node) return true;
  // A refused header (a template outside the reference list) leaves the model out rather
  // than writing a block without its field.
  if (!mCore->WriteObjectHeader(node, "Model", ModelSectionKindName(node))) return true;
  ZnxFieldStream* s = mCore->mStream;
  s->BeginBlock();
  // The version field comes first in the block, before the properties, shading and culling fields,
  // in that order.
  s->WriteIntField("Version", 232);
  WriteNodeProperties(node);
  WriteModelShading(node);
  WriteModelCulling(node);
  s->EndBlock();
  s->EndField();
  return true;
}

// Picks the section name first: geometry classes go under "Geometry" and other known kinds under
// "NodeAttribute". Unknown kinds use their class's file type and class name.
bool ZnxNativeWriterB::WriteNodeAttribute(ZnxNodeAttribute* attribute) {
  if (!attribute) return false;
  // A shape without a base geometry has nothing to be measured against: no section at all.
  if (attribute->GetAttributeType() == ZnxNodeAttribute::eShape && !static_cast<ZnxShape*>(attribute)->GetBaseGeometry())
    return false;
  const bool known = attribute->GetAttributeType() != ZnxNodeAttribute::eUnknown;
  const ZnxClassId classId = attribute->GetClassId();
  bool written = false;
  if (known) {
    const char* section = classId.Is(ZnxGeometryBase::ClassId) ? "Geometry" : "NodeAttribute";
    written = mCore->WriteObjectHeader(attribute, section, ModelSectionKindName(attribute));
  } else {
    const char* section = classId.GetFileType(false);
    // An empty or null file type makes the unknown attribute write nothing and return false.
    written = section && *section && mCore->WriteObjectHeader(attribute, section, classId.GetName());
  }
  if (!written) return false;
  ZnxFieldStream* s = mCore->mStream;
  s->BeginBlock();
  // Shapes, boundaries and lines end their own data with their property block; it is
  // written once, by them, unless they write nothing.
  const int32_t type = attribute->GetAttributeType();
  // For example, a boundary with zero curves or a line with zero control points writes no data of
  // its own. Its properties are then written here instead. The same happens for every kind when no
  // content writer is set or the option is off.
  const bool ownProperties = mNodeAttributeContentWriter && mCore->Option("Model", true) &&
                             (type == ZnxNodeAttribute::eShape ||
                              (type == ZnxNodeAttribute::eBoundary &&
                               static_cast<ZnxBoundary*>(attribute)->GetCurveCount() > 0) ||
                              (type == ZnxNodeAttribute::eLine && static_cast<ZnxLine*>(attribute)->GetControlPointsCount() > 0));
  if (!ownProperties) mCore->WriteObjectWithProgress(attribute);
  // Unknown kinds get only the header and properties, never type fields.
  if (known && mNodeAttributeContentWriter) mNodeAttributeContentWriter(*this, attribute);
  s->EndBlock();
  s->EndField();
  return true;
}

namespace {

// The two kinds of object that carry a version and their properties and nothing else.
void ModelSectionPropertiesOnly(ZnxNativeWriterBCore& core, ZnxObject* object, const char* section) {
  // Version 100 distinguishes these sections from models, which carry 232. The test checks that
  // Version and Properties70 are their only children.
  if (!core.WriteObjectHeader(object, section, ModelSectionKindName(object))) return;
  core.mStream->BeginBlock();
  core.mStream->WriteIntField("Version", 100);
  core.WriteObjectWithProgress(object);
  core.mStream->EndBlock();
  core.mStream->EndField();
}

}  // namespace

bool ZnxNativeWriterB::WriteGenericNode(ZnxGenericNode* node) {
  // Returns true whether or not the node was null or its header was refused.
  if (node) ModelSectionPropertiesOnly(*mCore, node, "GenericNode");
  return true;
}

bool ZnxNativeWriterB::WriteCache(ZnxCache* cache) {
  if (cache) ModelSectionPropertiesOnly(*mCore, cache, "Cache");
  return true;
}
