// The process-wide class registry of the manager and the registration of every SDK class.

#include <mutex>
#include <new>
#include <shared_mutex>

#include "sdk/animation/znx_anim_curve_node.h"
#include "sdk/animation/znx_anim_evaluator.h"
#include "sdk/animation/znx_anim_layer.h"
#include "sdk/animation/znx_anim_stack.h"
#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_map.h"
#include "sdk/foundation/znx_set.h"
#include "sdk/foundation/znx_message.h"
#include "sdk/foundation/znx_string.h"
#include "sdk/io/znx_exporter.h"
#include "sdk/io/znx_importer.h"
#include "sdk/io/znx_io_base.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/object/znx_manager.h"
#include "sdk/object/znx_manager_private.h"
#include "sdk/object/znx_object.h"
#include "sdk/animation/znx_anim_curve.h"
#include "sdk/animation/znx_anim_curve_wq_fcurve.h"
#include "sdk/scene/znx_camera.h"
#include "sdk/scene/znx_camera_manipulator.h"
#include "sdk/scene/znx_camera_stereo.h"
#include "sdk/scene/znx_camera_switcher.h"
#include "sdk/scene/znx_cached_effect.h"
#include "sdk/scene/znx_collection.h"
#include "sdk/scene/znx_container.h"
#include "sdk/scene/znx_container_template.h"
#include "sdk/scene/znx_collection_exclusive.h"
#include "sdk/scene/znx_display_layer.h"
#include "sdk/scene/znx_document.h"
#include "sdk/scene/znx_document_info.h"
#include "sdk/scene/znx_environment.h"
#include "sdk/scene/znx_generic_node.h"
#include "sdk/scene/znx_thumbnail.h"
#include "sdk/scene/znx_video.h"
#include "sdk/scene/znx_global_settings.h"
#include "sdk/scene/znx_library.h"
#include "sdk/scene/znx_light.h"
#include "sdk/scene/znx_lod_group.h"
#include "sdk/scene/znx_marker.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_node_attribute.h"
#include "sdk/scene/znx_processor.h"
#include "sdk/scene/znx_processor_xref_copy.h"
#include "sdk/scene/znx_processor_shader_dependency.h"
#include "sdk/scene/znx_processor_xref_copy_user_library.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/shading/znx_binding_operator.h"
#include "sdk/shading/znx_binding_table.h"
#include "sdk/shading/znx_blend_shape.h"
#include "sdk/scene/znx_null.h"
#include "sdk/scene/znx_object_meta_data.h"
#include "sdk/scene/znx_optical_reference.h"
#include "sdk/scene/znx_scene_reference.h"
#include "sdk/scene/znx_selection_node.h"
#include "sdk/scene/znx_selection_set.h"
#include "sdk/scene/znx_skeleton.h"
#include "sdk/scene/znx_vertex_cache_deformer.h"
#include "sdk/shading/znx_cache.h"
#include "sdk/shading/znx_deformer.h"
#include "sdk/shading/znx_character.h"
#include "sdk/shading/znx_character_pose.h"
#include "sdk/shading/znx_constraint.h"
#include "sdk/shading/znx_constraint_aim.h"
#include "sdk/shading/znx_constraint_parent.h"
#include "sdk/shading/znx_constraint_single_chain_ik.h"
#include "sdk/shading/znx_constraint_transfer.h"
#include "sdk/shading/znx_control_set_plug.h"
#include "sdk/shading/znx_pose.h"
#include "sdk/shading/znx_surface_material.h"
#include "sdk/shading/znx_file_texture.h"
#include "sdk/shading/znx_implementation.h"
#include "sdk/shading/znx_layered_texture.h"
#include "sdk/shading/znx_procedural_texture.h"
#include "sdk/shading/znx_texture.h"
#include "sdk/geometry/znx_boundary.h"
#include "sdk/geometry/znx_geometry_base.h"
#include "sdk/geometry/znx_geometry.h"
#include "sdk/utils/znx_scene_utility_registration.h"
#include "sdk/geometry/znx_geometry_weighted_map.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/geometry/znx_line.h"
#include "sdk/geometry/znx_nurbs.h"
#include "sdk/geometry/znx_nurbs_curve.h"
#include "sdk/geometry/znx_nurbs_surface.h"
#include "sdk/geometry/znx_patch.h"
#include "sdk/geometry/znx_procedural_geometry.h"
#include "sdk/geometry/znx_shape.h"
#include "sdk/geometry/znx_subdiv.h"
#include "sdk/geometry/znx_trim_nurbs_surface.h"
#include "sdk/geometry/znx_layer_container.h"

namespace {

// One name's entry: the record, plus the global id variable RegisterClass filled, so unregistering
// can reset that variable to an invalid id.
struct ClassEntry {
  ZnxClassRecord* mRecord;
  // Null for entries made by AddClassToRegistry or registered without a slot.
  ZnxClassId* mSlot;
};

// Orders names byte-wise through ZnxString's operator<. The mixed overloads let a stored name be
// compared with a plain text key, as FindClass passes.
struct TextLess {
  bool operator()(const ZnxString& a, const ZnxString& b) const { return a < b; }
  bool operator()(const ZnxString& a, const char* b) const { return a < b; }
  bool operator()(const char* a, const ZnxString& b) const { return a < b; }
};
using ClassRegistry = ZnxMap<ZnxString, ClassEntry, TextLess>;

// (file type, file sub-type), ordered by the type first; both byte-wise.
struct FileTypeKey {
  ZnxString mType;
  ZnxString mSubType;
};
// Sorts by type, then by sub-type, so ("Constraint", "Aim") comes before ("Constraint",
// "Character"), and both come before ("Deformer", "Skin").
struct FileTypeLess {
  bool operator()(const FileTypeKey& a, const FileTypeKey& b) const {
    if (a.mType < b.mType) return true;
    if (b.mType < a.mType) return false;
    return a.mSubType < b.mSubType;
  }
};
using FileTypeMap = ZnxMap<FileTypeKey, ZnxClassRecord*, FileTypeLess>;

// Both live from the first registration of a period to the last unregistration. The file-type
// map is shared, so that a manager created while another lives finds classes by file type too.
// A reader registers the classes of unknown records while managers on other threads look
// classes up: the lock keeps both maps whole.
ClassRegistry* sClasses = nullptr;
// Only RegisterClass adds to it, and only for classes given a file type.
FileTypeMap* sFileTypes = nullptr;
// Registering and unregistering hold it exclusively, lookups hold it shared. std::shared_mutex is
// not recursive, so nothing run under it may call another function here that locks.
std::shared_mutex sRegistryLock;

// Creates the map on first use. Only writers call it, under the exclusive lock, while readers test
// sClasses for null and so never create the map.
ClassRegistry& Classes() {
  if (!sClasses) sClasses = ZnxNew<ClassRegistry>();
  return *sClasses;
}

// Same lazy creation for the file-type map, reached only from RegisterClass.
FileTypeMap& FileTypes() {
  if (!sFileTypes) sFileTypes = ZnxNew<FileTypeMap>();
  return *sFileTypes;
}

// Null texts count as "", so (type, null) and (type, "") are one key: FindClassByFileType("Pose",
// nullptr) finds the row registered with sub-type null.
FileTypeKey KeyOf(const char* type, const char* subType) {
  return FileTypeKey{ZnxString(type ? type : ""), ZnxString(subType ? subType : "")};
}

// Takes every file-type entry of the record out of the map.
void ForgetFileTypes(const ZnxClassRecord* record) {
  if (!sFileTypes) return;
  for (auto* node = sFileTypes->Begin(); node;) {
    auto* next = FileTypeMap::Next(node);
    if (node->GetValue() == record) sFileTypes->Remove(node);
    node = next;
  }
}

// One row of the registration table. The parent is read from its global id when the row is
// registered, so rows come after their parents.
struct ClassRow {
  // Registry key and record name.
  const char* mName;
  // Global id variable that RegisterClass fills and unregistering resets.
  ZnxClassId* mSlot;
  // Address of the parent's global id, read at registration time; null only for the root row.
  const ZnxClassId* mParent;
  ZnxObjectAllocator mAllocator;
  const char* mFileType;
  const char* mFileSubType;
  // Name prefix set on the record after registration. Null leaves it empty, so GetNamePrefix falls
  // back to an ancestor's.
  const char* mPrefix;
};

}  // namespace

// Registration is by name: for a known name the stored record comes back unchanged, and the
// parent, allocator and file types given are ignored. The slot given is filled, but the entry
// keeps its first slot, so unregistering resets only that one. A null name is registered as "".
ZnxClassId ZnxManager::RegisterClass(const char* name, const ZnxClassId& parent,
                                     ZnxObjectAllocator allocator, const char* fileType,
                                     const char* fileSubType, ZnxClassId* slot) {
  std::unique_lock<std::shared_mutex> lock(sRegistryLock);
  ClassRegistry& classes = Classes();
  if (auto* node = classes.Find(name ? name : "")) {
    ZnxClassId known(node->GetValue().mRecord);
    if (slot) *slot = known;
    return known;
  }
  // Builds and fills the record; the parent is kept as a link to its record.
  ZnxClassId id(name, parent, allocator, fileType, fileSubType);
  if (!id.IsValid()) return id;
  classes.Insert(name ? name : "", ClassEntry{id.GetRecord(), slot});
  // The first class registered with a pair keeps it.
  if (fileType) FileTypes().Insert(KeyOf(fileType, fileSubType), id.GetRecord());
  // The caller's global id now names the new record.
  if (slot) *slot = id;
  return id;
}

// Enters an existing record under its own name with no slot and no file-type entry. An invalid id
// is refused with false before the lock is taken.
bool ZnxManager::AddClassToRegistry(const ZnxClassId& classId) {
  if (!classId.IsValid()) return false;
  std::unique_lock<std::shared_mutex> lock(sRegistryLock);
  Classes().Insert(classId.GetName(), ClassEntry{classId.GetRecord(), nullptr});
  return true;
}

// The copy shares classId's record, so SetAllocator on it changes the allocator every holder of
// the id sees. The returned id is the one passed in. No registry lock is taken.
ZnxClassId ZnxManager::OverrideClassAllocator(const ZnxClassId& classId,
                                              ZnxObjectAllocator allocator) {
  ZnxClassId writable = classId;
  writable.SetAllocator(allocator);
  return classId;
}

// Before the first registration, or after UnregisterClasses, the map pointer is null and the
// result is an invalid id.
ZnxClassId ZnxManager::FindClass(const char* name) const {
  std::shared_lock<std::shared_mutex> lock(sRegistryLock);
  if (!sClasses) return ZnxClassId();
  auto* node = sClasses->Find(name ? name : "");
  return node ? ZnxClassId(node->GetValue().mRecord) : ZnxClassId();
}

// Needs the exact pair: ("Pose", null) gives ZnxPose and ("Pose", "CharacterPose") gives
// ZnxCharacterPose. ("Pose", "Other") gives an invalid id, with no fallback to the type alone.
ZnxClassId ZnxManager::FindClassByFileType(const char* fileType, const char* fileSubType) const {
  std::shared_lock<std::shared_mutex> lock(sRegistryLock);
  if (!sFileTypes) return ZnxClassId();
  auto* node = sFileTypes->Find(KeyOf(fileType, fileSubType));
  return node ? ZnxClassId(node->GetValue()) : ZnxClassId();
}

// Counts name entries; zero before any registration.
int32_t ZnxManager::GetRegisteredClassCount() const {
  std::shared_lock<std::shared_mutex> lock(sRegistryLock);
  return sClasses ? sClasses->GetCount() : 0;
}

// Iterates in name order: start with an invalid id, pass each result back, and stop at an invalid
// id. Each step takes the lock anew and finds the current name again, so registrations between
// steps can change what comes next.
ZnxClassId ZnxManager::GetNextClass(const ZnxClassId& classId) const {
  std::shared_lock<std::shared_mutex> lock(sRegistryLock);
  if (!sClasses) return ZnxClassId();
  if (!classId.IsValid()) {
    auto* first = sClasses->Begin();
    return first ? ZnxClassId(first->GetValue().mRecord) : ZnxClassId();
  }
  auto* node = sClasses->Find(classId.GetName());
  // A stale id whose name is gone or now bound to another record ends the walk with an invalid id.
  if (!node || node->GetValue().mRecord != classId.GetRecord()) return ZnxClassId();
  auto* next = ClassRegistry::Next(node);
  return next ? ZnxClassId(next->GetValue().mRecord) : ZnxClassId();
}

// First destroys every object of this manager whose class is this one or derives from it. Then it
// drops the name entries and resets their slots, drops the file-type entries, removes this
// manager's template of the class and frees the record. An invalid id, or a registry not yet
// built, makes it return at once.
void ZnxManager::UnregisterClass(const ZnxClassId& classId) {
  if (!classId.IsValid() || !sClasses) return;
  // Destroying one object may destroy another collected one through the ownership rule: the
  // watch set loses every object the manager forgets, so each is destroyed at most once.
  ZnxArray<ZnxObject*> doomed;
  ZnxSet<ZnxObject*> alive;
  // Collected before any destroy, since destroying makes the manager forget objects and so changes
  // mObjects.
  for (ZnxObject* object : mObjects) {
    if (object->GetClassId().Is(classId)) {
      doomed.Add(object);
      alive.Insert(object);
    }
  }
  // Saves any watch set already installed, so a call made while an outer unregistration is
  // destroying objects gets its own set and hands the outer one back.
  ZnxSet<ZnxObject*>* outer = mForgetWatch;
  mForgetWatch = &alive;
  for (ZnxObject* object : doomed) {
    // An object already destroyed through another's ownership has left alive, so it is skipped
    // rather than destroyed twice.
    if (alive.Find(object)) ZnxObject::Destroy(object, false);
  }
  // Must be restored before returning, since alive is local and dies with this call.
  mForgetWatch = outer;
  // Taken only after the destroy loop: the mutex is not recursive, so a locked lookup reached
  // during an object's destruction would block on this thread's own lock.
  std::unique_lock<std::shared_mutex> lock(sRegistryLock);
  ZnxClassRecord* record = classId.GetRecord();
  // Every entry is checked, as AddClassToRegistry can enter a record again; next is taken before
  // Remove.
  for (auto* node = sClasses->Begin(); node;) {
    auto* next = ClassRegistry::Next(node);
    if (node->GetValue().mRecord == record) {
      // The global id becomes invalid, so code testing it sees the class gone.
      if (node->GetValue().mSlot) *node->GetValue().mSlot = ZnxClassId();
      sClasses->Remove(node);
    }
    node = next;
  }
  ForgetFileTypes(record);
  // Its objects are gone, and with the last of them this manager's template of the class.
  if (auto* node = mPrivate ? mPrivate->mClassTemplates.Find(record) : nullptr) {
    if (node->GetValue().mRoot.IsValid()) node->GetValue().mRoot.Destroy();
    mPrivate->mClassTemplates.Remove(node);
  }
  // Freed last, once no map entry or slot refers to it.
  ZnxClassId(record).Destroy();
}

// Registers every built-in class from the table and runs the extra steps some classes need right
// after their own row. A repeat call reuses the known records by name, refills the slots and sets
// the prefixes again.
void ZnxManager::RegisterClasses() {
  // The registration table, in its fixed order; each class joins it when it exists.
  const ClassRow rows[] = {
      {"ZnxObject", &ZnxObject::ClassId, nullptr, &ZnxObject::Allocate, "Object", nullptr,
       nullptr},
      {"ZnxThumbnail", &ZnxThumbnail::ClassId, &ZnxObject::ClassId, &ZnxThumbnail::Allocate,
       "Thumbnail", nullptr, "Thumbnail::"},
      {"ZnxDocumentInfo", &ZnxDocumentInfo::ClassId, &ZnxObject::ClassId,
       &ZnxDocumentInfo::Allocate, "SceneInfo", nullptr, nullptr},
      {"ZnxGeometryWeightedMap", &ZnxGeometryWeightedMap::ClassId, &ZnxObject::ClassId,
       &ZnxGeometryWeightedMap::Allocate, "GeometryWeightedMap", nullptr, "GeometryWeightedMap::"},
      {"ZnxPose", &ZnxPose::ClassId, &ZnxObject::ClassId, &ZnxPose::Allocate, "Pose", nullptr,
       "Pose::"},
      {"ZnxControlSetPlug", &ZnxControlSetPlug::ClassId, &ZnxObject::ClassId,
       &ZnxControlSetPlug::Allocate, "ControlSetPlug", "ControlSetPlug", "ControlSetPlug::"},
      {"ZnxCharacterPose", &ZnxCharacterPose::ClassId, &ZnxObject::ClassId,
       &ZnxCharacterPose::Allocate, "Pose", "CharacterPose", "Pose::"},
      {"ZnxIOSettings", &ZnxIOSettings::ClassId, &ZnxObject::ClassId, &ZnxIOSettings::Allocate,
       nullptr, nullptr, nullptr},
      {"ZnxCache", &ZnxCache::ClassId, &ZnxObject::ClassId, &ZnxCache::Allocate, "Cache", nullptr,
       "Cache::"},
      {"ZnxGlobalSettings", &ZnxGlobalSettings::ClassId, &ZnxObject::ClassId,
       &ZnxGlobalSettings::Allocate, "GlobalSettings", nullptr, nullptr},
      {"ZnxIOBase", &ZnxIOBase::ClassId, &ZnxObject::ClassId, &ZnxIOBase::Allocate, nullptr,
       nullptr, nullptr},
      {"ZnxEnvironment", &ZnxEnvironment::ClassId, &ZnxObject::ClassId, &ZnxEnvironment::Allocate,
       "WqZnxEnvironment", nullptr, "WqZnxEnvironment::"},
      {"ZnxObjectMetaData", &ZnxObjectMetaData::ClassId, &ZnxObject::ClassId,
       &ZnxObjectMetaData::Allocate, "ObjectMetaData", "ObjectMetaData", "ObjectMetaData::"},
      {"ZnxCollection", &ZnxCollection::ClassId, &ZnxObject::ClassId, &ZnxCollection::Allocate,
       "Collection", nullptr, "Collection::"},
      {"ZnxCollectionExclusive", &ZnxCollectionExclusive::ClassId, &ZnxCollection::ClassId,
       &ZnxCollectionExclusive::Allocate, "CollectionExclusive", nullptr,
       "CollectionExclusive::"},
      {"ZnxDocument", &ZnxDocument::ClassId, &ZnxCollection::ClassId, &ZnxDocument::Allocate,
       "Document", nullptr, "Document::"},
      {"ZnxScene", &ZnxScene::ClassId, &ZnxDocument::ClassId, &ZnxScene::Allocate, "Scene",
       nullptr, "Scene::"},
      {"ZnxLibrary", &ZnxLibrary::ClassId, &ZnxDocument::ClassId, &ZnxLibrary::Allocate, nullptr,
       nullptr, nullptr},
      {"ZnxContainer", &ZnxContainer::ClassId, &ZnxObject::ClassId, &ZnxContainer::Allocate,
       "Container", "Container", "Container::"},
      {"ZnxContainerTemplate", &ZnxContainerTemplate::ClassId, &ZnxObject::ClassId,
       &ZnxContainerTemplate::Allocate, "Container", "ContainerTemplate", nullptr},
      {"ZnxSceneReference", &ZnxSceneReference::ClassId, &ZnxObject::ClassId,
       &ZnxSceneReference::Allocate, "SceneReference", "SceneReference", "SceneReference::"},
      {"ZnxSelectionSet", &ZnxSelectionSet::ClassId, &ZnxCollection::ClassId,
       &ZnxSelectionSet::Allocate, "Collection", "SelectionSet", "SelectionSet::"},
      {"ZnxSelectionNode", &ZnxSelectionNode::ClassId, &ZnxObject::ClassId,
       &ZnxSelectionNode::Allocate, "SelectionNode", nullptr, "SelectionNode::"},
      {"ZnxDisplayLayer", &ZnxDisplayLayer::ClassId, &ZnxCollectionExclusive::ClassId,
       &ZnxDisplayLayer::Allocate, "CollectionExclusive", "DisplayLayer", "DisplayLayer::"},
      {"ZnxAnimStack", &ZnxAnimStack::ClassId, &ZnxCollection::ClassId, &ZnxAnimStack::Allocate,
       "AnimationStack", nullptr, "AnimStack::"},
      {"ZnxAnimLayer", &ZnxAnimLayer::ClassId, &ZnxCollection::ClassId, &ZnxAnimLayer::Allocate,
       "AnimationLayer", nullptr, "AnimLayer::"},
      {"ZnxAnimCurveNode", &ZnxAnimCurveNode::ClassId, &ZnxObject::ClassId,
       &ZnxAnimCurveNode::Allocate, "AnimationCurveNode", nullptr, "AnimCurveNode::"},
      {"ZnxAnimCurveBase", &ZnxAnimCurveBase::ClassId, &ZnxObject::ClassId, nullptr, nullptr,
       nullptr, nullptr},
      {"ZnxAnimCurve", &ZnxAnimCurve::ClassId, &ZnxAnimCurveBase::ClassId, nullptr,
       "AnimationCurve", nullptr, "AnimCurve::"},
      {"ZnxAnimCurveWqFCurve", &ZnxAnimCurveWqFCurve::ClassId, &ZnxAnimCurve::ClassId,
       &ZnxAnimCurveWqFCurve::Allocate, "AnimationCurve", nullptr, nullptr},
      {"ZnxAnimEvaluator", &ZnxAnimEvaluator::ClassId, &ZnxObject::ClassId, nullptr, nullptr,
       nullptr, "AnimEvaluator::"},
      {"ZnxAnimEvalClassic", &ZnxAnimEvalClassic::ClassId, &ZnxAnimEvaluator::ClassId,
       &ZnxAnimEvalClassic::Allocate, "AnimationEvaluator", nullptr, nullptr},
      {"ZnxImporter", &ZnxImporter::ClassId, &ZnxIOBase::ClassId, &ZnxImporter::Allocate,
       nullptr, nullptr, nullptr},
      {"ZnxExporter", &ZnxExporter::ClassId, &ZnxIOBase::ClassId, &ZnxExporter::Allocate,
       nullptr, nullptr, nullptr},
      {"ZnxNode", &ZnxNode::ClassId, &ZnxObject::ClassId, &ZnxNode::Allocate, "Model", nullptr,
       "Model::"},
      {"ZnxGenericNode", &ZnxGenericNode::ClassId, &ZnxObject::ClassId, &ZnxGenericNode::Allocate,
       "GenericNode", "GenericNode", nullptr},
      {"ZnxDeformer", &ZnxDeformer::ClassId, &ZnxObject::ClassId, &ZnxDeformer::Allocate,
       "Deformer", nullptr, "Deformer::"},
      {"ZnxSubDeformer", &ZnxSubDeformer::ClassId, &ZnxObject::ClassId, &ZnxSubDeformer::Allocate,
       "SubDeformer", nullptr, "SubDeformer::"},
      {"ZnxConstraint", &ZnxConstraint::ClassId, &ZnxObject::ClassId, &ZnxConstraint::Allocate,
       "Constraint", "Constraint", "Constraint::"},
      {"ZnxVideo", &ZnxVideo::ClassId, &ZnxObject::ClassId, &ZnxVideo::Allocate, "Video", "Clip",
       "Video::"},
      {"ZnxSurfaceMaterial", &ZnxSurfaceMaterial::ClassId, &ZnxObject::ClassId,
       &ZnxSurfaceMaterial::Allocate, "Material", nullptr, "Material::"},
      {"ZnxNodeAttribute", &ZnxNodeAttribute::ClassId, &ZnxObject::ClassId,
       &ZnxNodeAttribute::Allocate, "NodeAttribute", "NodeAttribute", "NodeAttribute::"},
      {"ZnxSkin", &ZnxSkin::ClassId, &ZnxDeformer::ClassId, &ZnxSkin::Allocate, "Deformer", "Skin",
       nullptr},
      {"ZnxBlendShape", &ZnxBlendShape::ClassId, &ZnxDeformer::ClassId, &ZnxBlendShape::Allocate,
       "Deformer", "BlendShape", nullptr},
      {"ZnxVertexCacheDeformer", &ZnxVertexCacheDeformer::ClassId, &ZnxDeformer::ClassId,
       &ZnxVertexCacheDeformer::Allocate, "Deformer", "VertexCacheDeformer", nullptr},
      {"ZnxCluster", &ZnxCluster::ClassId, &ZnxSubDeformer::ClassId, &ZnxCluster::Allocate,
       "Deformer", "Cluster", nullptr},
      {"ZnxBlendShapeChannel", &ZnxBlendShapeChannel::ClassId, &ZnxSubDeformer::ClassId,
       &ZnxBlendShapeChannel::Allocate, "Deformer", "BlendShapeChannel", nullptr},
      {"ZnxConstraintAim", &ZnxConstraintAim::ClassId, &ZnxConstraint::ClassId,
       &ZnxConstraintAim::Allocate, "Constraint", "Aim", nullptr},
      {"ZnxConstraintParent", &ZnxConstraintParent::ClassId, &ZnxConstraint::ClassId,
       &ZnxConstraintParent::Allocate, "Constraint", "Parent-Child", nullptr},
      {"ZnxConstraintPosition", &ZnxConstraintPosition::ClassId, &ZnxConstraint::ClassId,
       &ZnxConstraintPosition::Allocate, "Constraint", "Position From Positions", nullptr},
      {"ZnxConstraintRotation", &ZnxConstraintRotation::ClassId, &ZnxConstraint::ClassId,
       &ZnxConstraintRotation::Allocate, "Constraint", "Rotation From Rotations", nullptr},
      {"ZnxConstraintScale", &ZnxConstraintScale::ClassId, &ZnxConstraint::ClassId,
       &ZnxConstraintScale::Allocate, "Constraint", "Scale From Scales", nullptr},
      {"ZnxCharacter", &ZnxCharacter::ClassId, &ZnxConstraint::ClassId, &ZnxCharacter::Allocate,
       "Constraint", "Character", nullptr},
      {"ZnxConstraintSingleChainIK", &ZnxConstraintSingleChainIK::ClassId,
       &ZnxConstraint::ClassId, &ZnxConstraintSingleChainIK::Allocate, "Constraint",
       "Single Chain IK", nullptr},
      {"ZnxConstraintCustom", &ZnxConstraintCustom::ClassId, &ZnxConstraint::ClassId,
       &ZnxConstraintCustom::Allocate, "Constraint", "Custom", nullptr},
      {"ZnxCachedEffect", &ZnxCachedEffect::ClassId, &ZnxNodeAttribute::ClassId,
       &ZnxCachedEffect::Allocate, nullptr, nullptr, nullptr},
      {"ZnxLODGroup", &ZnxLODGroup::ClassId, &ZnxNodeAttribute::ClassId, &ZnxLODGroup::Allocate,
       "NodeAttribute", "LodGroup", nullptr},
      {"ZnxNull", &ZnxNull::ClassId, &ZnxNodeAttribute::ClassId, &ZnxNull::Allocate,
       "NodeAttribute", "Null", nullptr},
      {"ZnxMarker", &ZnxMarker::ClassId, &ZnxNodeAttribute::ClassId, &ZnxMarker::Allocate, nullptr,
       nullptr, nullptr},
      {"ZnxCamera", &ZnxCamera::ClassId, &ZnxNodeAttribute::ClassId, &ZnxCamera::Allocate,
       "NodeAttribute", "Camera", nullptr},
      {"ZnxCameraStereo", &ZnxCameraStereo::ClassId, &ZnxCamera::ClassId,
       &ZnxCameraStereo::Allocate, "NodeAttribute", "CameraStereo", nullptr},
      {"ZnxCameraSwitcher", &ZnxCameraSwitcher::ClassId, &ZnxNodeAttribute::ClassId,
       &ZnxCameraSwitcher::Allocate, "NodeAttribute", "CameraSwitcher", nullptr},
      {"ZnxLight", &ZnxLight::ClassId, &ZnxNodeAttribute::ClassId, &ZnxLight::Allocate,
       "NodeAttribute", "Light", nullptr},
      {"ZnxSkeleton", &ZnxSkeleton::ClassId, &ZnxNodeAttribute::ClassId, &ZnxSkeleton::Allocate,
       nullptr, nullptr, nullptr},
      {"ZnxOpticalReference", &ZnxOpticalReference::ClassId, &ZnxNodeAttribute::ClassId,
       &ZnxOpticalReference::Allocate, "NodeAttribute", "Optical", nullptr},
      {"ZnxLayerContainer", &ZnxLayerContainer::ClassId, &ZnxNodeAttribute::ClassId,
       &ZnxLayerContainer::Allocate, nullptr, nullptr, nullptr},
      {"ZnxGeometryBase", &ZnxGeometryBase::ClassId, &ZnxLayerContainer::ClassId,
       &ZnxGeometryBase::Allocate, "Geometry", nullptr, "Geometry::"},
      {"ZnxShape", &ZnxShape::ClassId, &ZnxGeometryBase::ClassId, &ZnxShape::Allocate, "Geometry",
       "Shape", nullptr},
      {"ZnxGeometry", &ZnxGeometry::ClassId, &ZnxGeometryBase::ClassId, &ZnxGeometry::Allocate,
       nullptr, nullptr, nullptr},
      {"ZnxMesh", &ZnxMesh::ClassId, &ZnxGeometry::ClassId, &ZnxMesh::Allocate, "Geometry",
       "Mesh", nullptr},
      {"ZnxPatch", &ZnxPatch::ClassId, &ZnxGeometry::ClassId, &ZnxPatch::Allocate, "Geometry",
       "Patch", nullptr},
      {"ZnxNurbs", &ZnxNurbs::ClassId, &ZnxGeometry::ClassId, &ZnxNurbs::Allocate, "Geometry",
       "Nurb", nullptr},
      {"ZnxNurbsSurface", &ZnxNurbsSurface::ClassId, &ZnxGeometry::ClassId,
       &ZnxNurbsSurface::Allocate, "Geometry", "NurbsSurface", nullptr},
      {"ZnxNurbsCurve", &ZnxNurbsCurve::ClassId, &ZnxGeometry::ClassId, &ZnxNurbsCurve::Allocate,
       "Geometry", "NurbsCurve", nullptr},
      {"ZnxLine", &ZnxLine::ClassId, &ZnxGeometry::ClassId, &ZnxLine::Allocate, "Geometry",
       "Line", nullptr},
      {"ZnxTrimNurbsSurface", &ZnxTrimNurbsSurface::ClassId, &ZnxGeometry::ClassId,
       &ZnxTrimNurbsSurface::Allocate, "Geometry", "TrimNurbsSurface", nullptr},
      {"ZnxBoundary", &ZnxBoundary::ClassId, &ZnxGeometry::ClassId, &ZnxBoundary::Allocate,
       "Geometry", "Boundary", nullptr},
      {"ZnxProceduralGeometry", &ZnxProceduralGeometry::ClassId, &ZnxGeometry::ClassId,
       &ZnxProceduralGeometry::Allocate, "Geometry", nullptr, nullptr},
      {"ZnxSubDiv", &ZnxSubDiv::ClassId, &ZnxGeometry::ClassId, &ZnxSubDiv::Allocate,
       "Geometry", "Subdiv", nullptr},
      {"ZnxTexture", &ZnxTexture::ClassId, &ZnxObject::ClassId, &ZnxTexture::Allocate, nullptr,
       nullptr, nullptr},
      {"ZnxFileTexture", &ZnxFileTexture::ClassId, &ZnxTexture::ClassId,
       &ZnxFileTexture::Allocate, "Texture", nullptr, "Texture::"},
      {"ZnxLayeredTexture", &ZnxLayeredTexture::ClassId, &ZnxTexture::ClassId,
       &ZnxLayeredTexture::Allocate, "LayeredTexture", nullptr, "LayeredTexture::"},
      {"ZnxProceduralTexture", &ZnxProceduralTexture::ClassId, &ZnxTexture::ClassId,
       &ZnxProceduralTexture::Allocate, "ProceduralTexture", nullptr, "ProceduralTexture::"},
      {"ZnxSurfaceLambert", &ZnxSurfaceLambert::ClassId, &ZnxSurfaceMaterial::ClassId,
       &ZnxSurfaceLambert::Allocate, "Material", nullptr, nullptr},
      {"ZnxSurfacePhong", &ZnxSurfacePhong::ClassId, &ZnxSurfaceLambert::ClassId,
       &ZnxSurfacePhong::Allocate, "Material", nullptr, nullptr},
      {"ZnxImplementation", &ZnxImplementation::ClassId, &ZnxObject::ClassId,
       &ZnxImplementation::Allocate, "Implementation", nullptr, "Implementation::"},
      {"ZnxBindingTableBase", &ZnxBindingTableBase::ClassId, &ZnxObject::ClassId, nullptr,
       nullptr, nullptr, nullptr},
      {"ZnxBindingTable", &ZnxBindingTable::ClassId, &ZnxBindingTableBase::ClassId,
       &ZnxBindingTable::Allocate, "BindingTable", nullptr, "BindingTable::"},
      {"ZnxBindingOperator", &ZnxBindingOperator::ClassId, &ZnxBindingTableBase::ClassId,
       &ZnxBindingOperator::Allocate, "BindingOperator", nullptr, "BindingOperator::"},
      {"ZnxCameraManipulator", &ZnxCameraManipulator::ClassId, &ZnxObject::ClassId,
       &ZnxCameraManipulator::Allocate, nullptr, nullptr, nullptr},
      {"ZnxProcessor", &ZnxProcessor::ClassId, &ZnxObject::ClassId, &ZnxProcessor::Allocate,
       nullptr, nullptr, nullptr},
      {"ZnxProcessorXRefCopy", &ZnxProcessorXRefCopy::ClassId, &ZnxProcessor::ClassId,
       &ZnxProcessorXRefCopy::Allocate, nullptr, nullptr, nullptr},
      {"ZnxProcessorXRefCopyUserLibrary", &ZnxProcessorXRefCopyUserLibrary::ClassId,
       &ZnxProcessorXRefCopy::ClassId, &ZnxProcessorXRefCopyUserLibrary::Allocate, nullptr,
       nullptr, nullptr},
      {"ZnxProcessorShaderDependency", &ZnxProcessorShaderDependency::ClassId,
       &ZnxProcessor::ClassId, &ZnxProcessorShaderDependency::Allocate, nullptr, nullptr,
       nullptr},
  };
  for (const ClassRow& row : rows) {
    // Only the ZnxObject row has no parent and so becomes the root every chain ends at. The parent
    // is read now, so a row placed before its parent would get an invalid parent and start a chain
    // of its own.
    const ZnxClassId parent = row.mParent ? *row.mParent : ZnxClassId();
    // Rows sharing a pair, such as ("Material", null) for ZnxSurfaceMaterial, ZnxSurfaceLambert
    // and ZnxSurfacePhong, leave one record for that pair in the file-type map. Rows with a null
    // file type, like ZnxIOSettings, get no entry. Rows with a null allocator, like ZnxAnimCurve,
    // give a class whose Allocate returns null.
    ZnxClassId id = RegisterClass(row.mName, parent, row.mAllocator, row.mFileType,
                                  row.mFileSubType, row.mSlot);
    // Set after registration, so on a repeat call it also lands on the known record. Rows with
    // null inherit: ZnxSkin gets "Deformer::".
    if (row.mPrefix) id.SetNamePrefix(row.mPrefix);
    // Runs right after the curve class exists, before any later row, with this manager passed in.
    if (row.mSlot == &ZnxAnimCurveWqFCurve::ClassId) ZnxAnimCurveWqFCurve::CompleteRegistration(this);
    // The built-in functions go in once their class id is valid.
    if (row.mSlot == &ZnxBindingOperator::ClassId) ZnxBindingOperator::RegisterBuiltInFunctions();
  }
  // The log levels join after the evaluator classes.
  ZnxLogMsg::RegisterDefaultLevelNames();
  // The readers reach the scene utilities above them through this table only.
  ZnxRegisterSceneUtilityLookup();
}

// Ends the registration period: drops the log level names and built-in binding functions, then
// frees every record, resets every slot and deletes both maps. Both pointers end null, so the next
// RegisterClass starts afresh. Unlike UnregisterClass it destroys no objects and touches no
// manager's templates.
void ZnxManager::UnregisterClasses() {
  ZnxLogMsg::UnregisterDefaultLevelNames();
  ZnxBindingOperator::UnregisterBuiltInFunctions();
  std::unique_lock<std::shared_mutex> lock(sRegistryLock);
  if (sClasses) {
    // Smallest name first. A record entered twice (AddClassToRegistry) is freed once.
    while (auto* node = sClasses->Begin()) {
      ZnxClassRecord* record = node->GetValue().mRecord;
      for (auto* other = sClasses->Begin(); other;) {
        // Taken before Remove so removal does not cut the walk.
        auto* next = ClassRegistry::Next(other);
        if (other->GetValue().mRecord == record) {
          if (other->GetValue().mSlot) *other->GetValue().mSlot = ZnxClassId();
          sClasses->Remove(other);
        }
        other = next;
      }
      ZnxClassId(record).Destroy();
    }
    // Nulled so Classes() creates a fresh map next time.
    ZnxDelete(sClasses);
    sClasses = nullptr;
  }
  // The file-type map goes too, since its values pointed at the records just freed.
  ZnxDelete(sFileTypes);
  sFileTypes = nullptr;
}
