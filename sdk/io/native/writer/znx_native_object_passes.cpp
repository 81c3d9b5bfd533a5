// The passes of the 7.x objects section: each finds the objects of one class, orders them by
// reference depth and hands each to its section writer.

#include <cstring>

#include "sdk/animation/znx_anim_curve.h"
#include "sdk/animation/znx_anim_curve_node.h"
#include "sdk/animation/znx_anim_layer.h"
#include "sdk/animation/znx_anim_stack.h"
#include "sdk/io/native/writer/znx_native_object_collector.h"
#include "sdk/io/native/writer/znx_native_writer_b.h"
#include "sdk/io/native/writer/znx_native_writer_b_core.h"
#include "sdk/io/native/writer/znx_native_write_support.h"
#include "sdk/scene/znx_container.h"
#include "sdk/scene/znx_generic_node.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_node_attribute.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/scene/znx_scene_reference.h"
#include "sdk/scene/znx_thumbnail.h"
#include "sdk/scene/znx_vertex_cache_deformer.h"
#include "sdk/shading/znx_blend_shape.h"
#include "sdk/shading/znx_deformer.h"
#include "sdk/shading/znx_binding_operator.h"
#include "sdk/shading/znx_binding_table.h"
#include "sdk/shading/znx_cache.h"
#include "sdk/shading/znx_file_texture.h"
#include "sdk/shading/znx_implementation.h"
#include "sdk/shading/znx_layered_texture.h"
#include "sdk/shading/znx_pose.h"
#include "sdk/shading/znx_procedural_texture.h"
#include "sdk/shading/znx_surface_material.h"

// Returns false only when the export is already cancelled or the document is null. A cancel
// partway through still returns true. The results of the section writers are ignored.
bool ZnxNativeWriterB::WriteObjectsOfClass(ZnxDocument* document, const ZnxClassId& classId,
                                           const std::function<bool(ZnxObject*)>& sectionWriter) {
  if (mCore->mCancelled || !document) return false;
  ZnxCollectedObjects list;
  ZnxCollectObjectsOfClass(document, classId, list);
  for (const ZnxCollectedObject& entry : list) {
    if (mCore->mCancelled) break;
    // The collector has already matched the class. Only the savable filter is new here.
    if (entry.mObject && entry.mObject->GetClassId().Is(classId) && ZnxIsSavableObject(entry.mObject))
      sectionWriter(entry.mObject);
  }
  return true;
}

// The root node is excluded only when the document is a scene. Unlike WriteObjectsOfClass, this
// loop does not check the savable flag.
bool ZnxNativeWriterB::WriteModels(ZnxDocument* document) {
  if (mCore->mCancelled || !document) return false;
  ZnxCollectedObjects list;
  ZnxScene* scene = ZnxObjectCast<ZnxScene>(document);
  ZnxCollectObjectsOfClass(document, ZnxNode::ClassId, list, scene ? scene->GetRootNode() : nullptr);
  for (const ZnxCollectedObject& entry : list) {
    // Checked before each node, so a cancel during one model stops all the nodes after it.
    if (mCore->mCancelled) break;
    WriteModel(static_cast<ZnxNode*>(entry.mObject));
  }
  return true;
}

namespace {

template <typename T>
std::function<bool(ZnxObject*)> PassesSectionOf(ZnxNativeWriterB* writer, bool (ZnxNativeWriterB::*section)(T*)) {
  // The static_cast holds because WriteObjectsOfClass passes only objects whose class is the given
  // class or derives from it.
  return [writer, section](ZnxObject* object) { return (writer->*section)(static_cast<T*>(object)); };
}

}  // namespace

// Runs five independent passes in a fixed order: skins, clusters, vertex cache deformers, blend
// shapes, then their channels. Their results are ignored.
bool ZnxNativeWriterB::WriteDeformers(ZnxDocument* document) {
  if (!document) return false;
  WriteObjectsOfClass(document, ZnxSkin::ClassId, PassesSectionOf(this, &ZnxNativeWriterB::WriteSkin));
  WriteObjectsOfClass(document, ZnxCluster::ClassId, PassesSectionOf(this, &ZnxNativeWriterB::WriteCluster));
  WriteObjectsOfClass(document, ZnxVertexCacheDeformer::ClassId,
                      PassesSectionOf(this, &ZnxNativeWriterB::WriteVertexCacheDeformer));
  WriteObjectsOfClass(document, ZnxBlendShape::ClassId, PassesSectionOf(this, &ZnxNativeWriterB::WriteBlendShape));
  WriteObjectsOfClass(document, ZnxBlendShapeChannel::ClassId,
                      PassesSectionOf(this, &ZnxNativeWriterB::WriteBlendShapeChannel));
  return true;
}

// Dispatches on the exact kind string, and a kind that matches no branch writes nothing.
void ZnxNativeWriterB::WriteObjectsOfKind(ZnxDocument* document, const char* kind) {
  auto is = [kind](const char* name) { return std::strcmp(kind, name) == 0; };
  if (is("NodeAttributes")) {
    WriteObjectsOfClass(document, ZnxNodeAttribute::ClassId, PassesSectionOf(this, &ZnxNativeWriterB::WriteNodeAttribute));
    // Weighted maps follow the attributes, and only when the document is a scene.
    if (ZnxObjectCast<ZnxScene>(document)) WriteGeometryWeightedMaps(document);
  } else if (is("Models")) {
    WriteModels(document);
  } else if (is("GenericNodes")) {
    WriteObjectsOfClass(document, ZnxGenericNode::ClassId, PassesSectionOf(this, &ZnxNativeWriterB::WriteGenericNode));
  } else if (is("Caches")) {
    WriteObjectsOfClass(document, ZnxCache::ClassId, PassesSectionOf(this, &ZnxNativeWriterB::WriteCache));
  } else if (is("Deformers")) {
    WriteDeformers(document);
  } else if (is("Materials")) {
    WriteObjectsOfClass(document, ZnxSurfaceMaterial::ClassId, PassesSectionOf(this, &ZnxNativeWriterB::WriteMaterial));
  } else if (is("Textures")) {
    WriteObjectsOfClass(document, ZnxFileTexture::ClassId, PassesSectionOf(this, &ZnxNativeWriterB::WriteFileTexture));
  } else if (is("Implementations")) {
    WriteObjectsOfClass(document, ZnxImplementation::ClassId,
                        PassesSectionOf(this, &ZnxNativeWriterB::WriteImplementation));
  } else if (is("BindingTables")) {
    WriteObjectsOfClass(document, ZnxBindingTable::ClassId, PassesSectionOf(this, &ZnxNativeWriterB::WriteBindingTable));
  } else if (is("BindingOperators")) {
    WriteObjectsOfClass(document, ZnxBindingOperator::ClassId,
                        PassesSectionOf(this, &ZnxNativeWriterB::WriteBindingOperator));
  } else if (is("LayeredTextures")) {
    WriteObjectsOfClass(document, ZnxLayeredTexture::ClassId,
                        PassesSectionOf(this, &ZnxNativeWriterB::WriteLayeredTexture));
  } else if (is("ProceduralTextures")) {
    WriteObjectsOfClass(document, ZnxProceduralTexture::ClassId,
                        PassesSectionOf(this, &ZnxNativeWriterB::WriteProceduralTexture));
  } else if (is("Poses")) {
    WriteObjectsOfClass(document, ZnxPose::ClassId, PassesSectionOf(this, &ZnxNativeWriterB::WritePose));
  } else if (is("CharacterPoses")) {
    // Skipped when the "Character" option is off. The cast gives null for a document that is not a
    // scene.
    if (mCore->Option("Character", true)) WriteCharacterPoses(ZnxObjectCast<ZnxScene>(document));
  } else if (is("Containers")) {
    WriteObjectsOfClass(document, ZnxContainer::ClassId, PassesSectionOf(this, &ZnxNativeWriterB::WriteContainer));
  } else if (is("SceneReferences")) {
    WriteObjectsOfClass(document, ZnxSceneReference::ClassId,
                        PassesSectionOf(this, &ZnxNativeWriterB::WriteSceneReference));
  } else if (is("Animation")) {
    // Each pass runs only when the one before it did.
    (void)(WriteObjectsOfClass(document, ZnxAnimStack::ClassId, PassesSectionOf(this, &ZnxNativeWriterB::WriteAnimStack)) &&
           WriteObjectsOfClass(document, ZnxAnimLayer::ClassId, PassesSectionOf(this, &ZnxNativeWriterB::WriteAnimLayer)) &&
           WriteObjectsOfClass(document, ZnxAnimCurveNode::ClassId,
                               PassesSectionOf(this, &ZnxNativeWriterB::WriteAnimCurveNode)) &&
           WriteObjectsOfClass(document, ZnxAnimCurve::ClassId, PassesSectionOf(this, &ZnxNativeWriterB::WriteAnimCurve)));
  } else if (is("Videos")) {
    WriteVideos(document);
  } else if (is("Constraints")) {
    WriteConstraints(document);
  } else if (is("SelectionNodes")) {
    WriteSelectionNodes(document);
  } else if (is("SelectionSets")) {
    WriteSelectionSets(document);
  } else if (is("Collections")) {
    WriteCollections(document);
  } else if (is("ControlSetPlugs")) {
    WriteControlSetPlugs(ZnxObjectCast<ZnxScene>(document));
  } else if (is("Thumbnails")) {
    WriteObjectsOfClass(document, ZnxThumbnail::ClassId, PassesSectionOf(this, &ZnxNativeWriterB::WriteThumbnail));
  }
}
