// The 6.x object sections of nodes, their attributes, generic nodes and deformers, and the
// kind steps of the 6.x objects section that reach them.

#include <cstring>
#include <functional>

#include "sdk/foundation/znx_affine_matrix.h"
#include "sdk/geometry/znx_boundary.h"
#include "sdk/geometry/znx_geometry.h"
#include "sdk/geometry/znx_geometry_base.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/geometry/znx_nurbs.h"
#include "sdk/geometry/znx_nurbs_curve.h"
#include "sdk/geometry/znx_nurbs_surface.h"
#include "sdk/geometry/znx_patch.h"
#include "sdk/geometry/znx_subdiv.h"
#include "sdk/geometry/znx_trim_nurbs_surface.h"
#include "sdk/io/native/writer/znx_native_attribute_fields.h"
#include "sdk/io/native/writer/znx_native_writer_a.h"
#include "sdk/io/native/writer/znx_native_write_support.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/object/znx_object_filter.h"
#include "sdk/scene/znx_camera.h"
#include "sdk/scene/znx_camera_stereo.h"
#include "sdk/scene/znx_camera_switcher.h"
#include "sdk/scene/znx_document.h"
#include "sdk/scene/znx_generic_node.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_node_attribute.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/scene/znx_vertex_cache_deformer.h"
#include "sdk/shading/znx_deformer.h"

namespace {

// A geometry that the 6.x layout writes as an object of its own rather than inside its model.
bool SixModelOwnSection(const ZnxNodeAttribute* attribute) {
  // Non-geometry attributes and meshes, patches and nurbs return false and are written inside
  // their model. Any other geometry returns true.
  if (!attribute || !attribute->GetClassId().Is(ZnxGeometry::ClassId)) return false;
  const int32_t type = attribute->GetAttributeType();
  return type != ZnxNodeAttribute::eMesh && type != ZnxNodeAttribute::ePatch && type != ZnxNodeAttribute::eNurbs;
}

// The document's members of the class, in connection order.
template <typename T, typename Visit>
void SixModelMembers(ZnxDocument* document, Visit visit) {
  // Null entries in the connection list are skipped, not passed to visit.
  const int32_t count = document->GetSourceObjectCount<T>();
  for (int32_t i = 0; i < count; ++i)
    if (T* object = document->GetSourceObject<T>(i)) visit(object);
}

}  // namespace

// kind is matched exactly. An unknown kind writes nothing.
void ZnxNativeWriterA::WriteObjectsOfKind(ZnxDocument* document, const char* kind) {
  if (!document) return;
  auto is = [kind](const char* name) { return std::strcmp(kind, name) == 0; };
  // Null when the document is not a scene. Models then go through the document path, and generic
  // nodes and weighted maps are skipped.
  ZnxScene* scene = ZnxObjectCast<ZnxScene>(document);
  if (is("Models")) {
    if (scene)
      WriteSceneModels(scene, false);
    else
      WriteDocumentModels(document);
  } else if (is("NodeAttributes")) {
    // For a plain document, attribute sections are always written. For a scene, they are written
    // only when the Model option is on (it defaults to true), while weighted maps follow for any
    // scene.
    if (!scene || mContext.Option("Model", true)) WriteNodeAttributeSections(document);
    if (scene) WriteGeometryWeightedMaps(scene);
  } else if (is("GenericNodes")) {
    if (scene) WriteGenericNodes(scene);
  } else if (is("Deformers")) {
    WriteDeformers(document);
  } else if (is("Constraints")) {
    WriteConstraints(document);
  } else if (is("ControlSetPlugs")) {
    WriteControlSetPlugs(scene);
  } else if (is("Poses")) {
    WritePoses(scene);
  } else if (is("CharacterPoses")) {
    if (mContext.Option("Character", true)) WriteCharacterPoses(scene);
  } else if (is("SelectionNodes")) {
    WriteSelectionNodes(document);
  } else if (is("SelectionSets")) {
    WriteSelectionSets(document);
  } else if (is("Collections")) {
    WriteCollections(document);
  } else if (is("Materials")) {
    WriteMaterials(document);
  } else if (is("Implementations")) {
    WriteImplementations(document);
  } else if (is("Caches")) {
    WriteCaches(document);
  } else if (is("BindingTables")) {
    WriteBindingTables(document);
  } else if (is("BindingOperators")) {
    WriteBindingOperators(document);
  } else if (is("Videos")) {
    WriteVideos(document);
  } else if (is("Textures")) {
    WriteTextures(document);
  } else if (is("LayeredTextures")) {
    WriteLayeredTextures(document);
  } else if (is("Thumbnails")) {
    WriteThumbnails(document);
  } else if (is("Documents")) {
    WriteDocuments(document);
  }
}

bool ZnxNativeWriterA::WriteSceneModels(ZnxScene* scene, bool includeRoot) {
  ZnxNode* root = scene->GetRootNode();
  SixModelMembers<ZnxNode>(scene, [&](ZnxNode* node) {
    // The root is skipped unless asked for. The objects-section step always passes false.
    if ((node == root && !includeRoot) || !ZnxIsSavableObject(node)) return;
    WriteModelBody(node);
  });
  return true;
}

bool ZnxNativeWriterA::WriteDocumentModels(ZnxDocument* document) {
  SixModelMembers<ZnxNode>(document, [&](ZnxNode* node) {
    if (ZnxIsSavableObject(node)) WriteModelBody(node);
  });
  return true;
}

bool ZnxNativeWriterA::WriteModelBody(ZnxNode* node) {
  // A refused header writes nothing for this node and still counts as success.
  if (!node || !mContext.WriteObjectHeader(node, "Model")) return true;
  ZnxFieldStream* s = mContext.mStream;
  s->BeginBlock();
  s->WriteIntField("Version", 232);
  mContext.WriteNodeWithProgress(node);
  s->WriteIntField("MultiLayer", 0);
  s->WriteIntField("MultiTake", 0);
  WriteModelShading(node);
  WriteModelCulling(node);
  ZnxNodeAttribute* attribute = node->GetNodeAttribute();
  if (!SixModelOwnSection(attribute)) {
    // mCurrentModel holds this node only while its inline attribute data is written, and is
    // cleared afterwards.
    mCurrentModel = node;
    WriteNodeAttributeData(attribute);
    mCurrentModel = nullptr;
  }
  s->EndBlock();
  s->EndField();
  return true;
}

bool ZnxNativeWriterA::WriteModelShading(ZnxNode* node) {
  static const char kLetters[] = {'W', 'F', 'Y', 'T', 'U'};
  const int32_t mode = node->GetShadingMode();
  // Only modes 1 to 5 write a field, using the letter at mode − 1. For example, mode 2 writes 'F',
  // and mode 0 writes no Shading field.
  if (mode >= 1 && mode <= 5) mContext.mStream->WriteCharField("Shading", kLetters[mode - 1]);
  return true;
}

bool ZnxNativeWriterA::WriteModelCulling(ZnxNode* node) {
  const int32_t mode = node->GetCullingMode();
  // Culling is always written: 1 and 2 get their own names, and every other value falls back to
  // CullingOff.
  mContext.mStream->WriteStringField("Culling",
                                     mode == 1 ? "CullingOnCCW" : mode == 2 ? "CullingOnCW" : "CullingOff");
  return true;
}

bool ZnxNativeWriterA::WriteNodeAttributeData(ZnxNodeAttribute* attribute) {
  ZnxFieldStream* s = mContext.mStream;
  if (!attribute) {
    // A model with no attribute is written as a Null type with no name fields.
    ZnxWriteNativeTypeFlags(s, {"Null"});
    return true;
  }
  if (!ZnxIsSavableObject(attribute)) return true;
  // Content loaded for the write is released after it; content the caller had loaded stays.
  const bool loaded = !attribute->IsContentLoaded();
  if (loaded) attribute->LoadContent();
  const int32_t type = attribute->GetAttributeType();
  const bool model = mContext.Option("Model", true);
  // Whether the name fields follow the kind's fields.
  bool names = true;
  // With the Model option off, only null, marker, skeleton, camera, light and LOD group keep their
  // own fields. Every other kind, stereo cameras and camera switchers included, is written as Null
  // with no name fields.
  if (!model && type != ZnxNodeAttribute::eNull && type != ZnxNodeAttribute::eMarker &&
      type != ZnxNodeAttribute::eSkeleton && type != ZnxNodeAttribute::eCamera && type != ZnxNodeAttribute::eLight &&
      type != ZnxNodeAttribute::eLODGroup) {
    ZnxWriteNativeTypeFlags(s, {"Null"});
    names = false;
  } else {
    switch (type) {
      case ZnxNodeAttribute::eNull: ZnxWriteNativeTypeFlags(s, ZnxNativeTypeFlags(attribute)); break;
      case ZnxNodeAttribute::eMarker:
      case ZnxNodeAttribute::eSkeleton: ZnxWriteNativeNodeTypeFlags(s, attribute); break;
      case ZnxNodeAttribute::eMesh: WriteMesh(static_cast<ZnxMesh*>(attribute)); break;
      case ZnxNodeAttribute::eNurbs: WriteNurbs(static_cast<ZnxNurbs*>(attribute)); break;
      case ZnxNodeAttribute::ePatch: WritePatch(static_cast<ZnxPatch*>(attribute)); break;
      case ZnxNodeAttribute::eCamera: ZnxWriteNativeCameraFields(s, static_cast<ZnxCamera*>(attribute)); break;
      case ZnxNodeAttribute::eCameraStereo:
        ZnxWriteNativeCameraStereoFields(mContext, static_cast<ZnxCameraStereo*>(attribute));
        break;
      case ZnxNodeAttribute::eCameraSwitcher:
        ZnxWriteNativeCameraSwitcherFields(s, static_cast<ZnxCameraSwitcher*>(attribute));
        break;
      case ZnxNodeAttribute::eLight: ZnxWriteNativeLightFields(s); break;
      case ZnxNodeAttribute::eNurbsCurve: WriteNurbsCurve(static_cast<ZnxNurbsCurve*>(attribute)); break;
      case ZnxNodeAttribute::eTrimNurbsSurface:
        WriteTrimNurbsSurface(static_cast<ZnxTrimNurbsSurface*>(attribute));
        break;
      case ZnxNodeAttribute::eBoundary: WriteBoundary(static_cast<ZnxBoundary*>(attribute)); break;
      case ZnxNodeAttribute::eNurbsSurface: WriteNurbsSurface(static_cast<ZnxNurbsSurface*>(attribute)); break;
      case ZnxNodeAttribute::eShape:
      case ZnxNodeAttribute::eLODGroup: break;  // no kind fields, but the name fields
      case ZnxNodeAttribute::eSubDiv: WriteSubDiv(static_cast<ZnxSubDiv*>(attribute)); break;
      default: names = false; break;  // optical references, cached effects, lines, unknown kinds
    }
  }
  // The name includes its namespace prefix. NodeAttributeRefTo is added only when the page source
  // has a recorded reference name.
  if (names) {
    s->WriteStringField("NodeAttributeName", attribute->GetNameWithNameSpacePrefix().CStr());
    const ZnxObject* reference = attribute->GetPageSource();
    if (const ZnxString* referenceName = reference ? mContext.FindReferenceName(reference) : nullptr)
      s->WriteStringField("NodeAttributeRefTo", referenceName->CStr());
  }
  // Shape content loaded here stays loaded after the write. Other kinds loaded here are released.
  if (loaded && type != ZnxNodeAttribute::eShape) attribute->ReleaseContent();
  return true;
}

bool ZnxNativeWriterA::WriteNodeAttributeSections(ZnxDocument* document) {
  SixModelMembers<ZnxNodeAttribute>(document, [&](ZnxNodeAttribute* attribute) {
    // Shapes never get a section of their own here.
    if (attribute->GetAttributeType() == ZnxNodeAttribute::eShape) return;
    ZnxNode* node = attribute->GetNode();
    // An attribute gets its own section when it has no node, when it is one of the geometries kept
    // out of models, or when its node's attribute is a subdivision.
    const bool ownSection = !node || SixModelOwnSection(attribute) ||
                            (node->GetNodeAttribute() &&
                             node->GetNodeAttribute()->GetAttributeType() == ZnxNodeAttribute::eSubDiv);
    if (!ownSection) return;
    // Classes derived from ZnxGeometryBase go under Geometry, and everything else under
    // NodeAttribute.
    const char* section = attribute->GetClassId().Is(ZnxGeometryBase::ClassId) ? "Geometry" : "NodeAttribute";
    if (!mContext.WriteObjectHeader(attribute, section)) return;
    ZnxFieldStream* s = mContext.mStream;
    s->BeginBlock();
    mContext.WriteObjectWithProgress(attribute);
    WriteNodeAttributeData(attribute);
    s->EndBlock();
    s->EndField();
  });
  return true;
}

bool ZnxNativeWriterA::WriteGenericNodes(ZnxScene* scene) {
  SixModelMembers<ZnxGenericNode>(scene, [&](ZnxGenericNode* node) {
    if (!mContext.WriteObjectHeader(node, "GenericNode")) return;
    ZnxFieldStream* s = mContext.mStream;
    s->BeginBlock();
    // A generic node section holds only Version 100 and the object's own data.
    s->WriteIntField("Version", 100);
    mContext.WriteObjectWithProgress(node);
    s->EndBlock();
    s->EndField();
  });
  return true;
}

namespace {

void SixModelMatrixField(ZnxFieldStream* s, const char* name, const ZnxAffineMatrix& matrix) {
  s->BeginField(name);
  // All 16 values are written in the order Data() stores them.
  for (int32_t i = 0; i < 16; ++i) s->WriteDouble(matrix.Data()[i]);
  s->EndField();
}

}  // namespace

bool ZnxNativeWriterA::WriteDeformers(ZnxDocument* document) {
  ZnxFieldStream* s = mContext.mStream;
  // Every deformer section has the same frame: header, block, Version 100 and the object's data.
  // Only body differs.
  auto section = [&](ZnxObject* deformer, const std::function<void()>& body) {
    if (!mContext.WriteObjectHeader(deformer, "Deformer")) return;
    s->BeginBlock();
    s->WriteIntField("Version", 100);
    mContext.WriteObjectWithProgress(deformer);
    body();
    s->EndBlock();
    s->EndField();
  };
  // Skins come first, then clusters, then vertex cache deformers, each in connection order. Vertex
  // cache deformers have an empty body.
  SixModelMembers<ZnxSkin>(document, [&](ZnxSkin* skin) {
    section(skin, [&] { s->WriteDoubleField("Link_DeformAcuracy", skin->GetDeformAccuracy()); });
  });
  SixModelMembers<ZnxCluster>(document, [&](ZnxCluster* cluster) { section(cluster, [&] { WriteCluster(cluster); }); });
  SixModelMembers<ZnxVertexCacheDeformer>(document,
                                          [&](ZnxVertexCacheDeformer* deformer) { section(deformer, [] {}); });
  return true;
}

bool ZnxNativeWriterA::WriteCluster(ZnxCluster* cluster) {
  ZnxFieldStream* s = mContext.mStream;
  const int32_t mode = cluster->GetLinkMode();
  // Mode 1 writes Additive and mode 2 writes Total1. Any other mode writes no Mode field.
  if (mode == 1) s->WriteStringField("Mode", "Additive");
  if (mode == 2) s->WriteStringField("Mode", "Total1");
  s->BeginField("UserData");
  s->WriteString(cluster->GetUserDataID());
  s->WriteString(cluster->GetUserData());
  s->EndField();
  const int32_t count = cluster->GetControlPointIndicesCount();
  const int32_t* indices = cluster->GetControlPointIndices();
  const double* weights = cluster->GetControlPointWeights();
  s->BeginField("Indexes");
  // Indexes is empty when there is no index array. Weights also needs the index array, so both
  // fields always come out, possibly empty.
  for (int32_t i = 0; indices && i < count; ++i) s->WriteInt(indices[i]);
  s->EndField();
  s->BeginField("Weights");
  for (int32_t i = 0; indices && weights && i < count; ++i) s->WriteDouble(weights[i]);
  s->EndField();
  const ZnxAffineMatrix link = cluster->GetTransformLinkMatrix();
  const ZnxAffineMatrix inverseLink = link.Inverse();
  // Transform is written relative to the link. For example, with the link moved by (0, 2, 0) and
  // an identity transform, the written matrix is a move by (0, −2, 0).
  SixModelMatrixField(s, "Transform", inverseLink.Multiply(cluster->GetTransformMatrix()));
  // TransformLink is written as stored, without the inverse.
  SixModelMatrixField(s, "TransformLink", link);
  const ZnxProperty reference = cluster->FindProperty("SrcModelReference");
  // AssociateModel is written only when SrcModelReference has a node as its first matching source.
  // Its matrix is also taken relative to the link.
  if (reference.IsValid() && reference.GetSourceMatching(ZnxObjectFilter::OfClass(ZnxNode::ClassId).Get(), 0)) {
    s->BeginField("AssociateModel");
    s->BeginBlock();
    SixModelMatrixField(s, "Transform", inverseLink.Multiply(cluster->GetTransformAssociateModelMatrix()));
    s->EndBlock();
    s->EndField();
  }
  // TransformParent is written only when a parent matrix has been set, and is not made relative to
  // the link.
  if (cluster->IsTransformParentSet()) SixModelMatrixField(s, "TransformParent", cluster->GetTransformParentMatrix());
  return true;
}
