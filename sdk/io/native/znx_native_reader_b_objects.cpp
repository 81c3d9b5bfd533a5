// The object records of a 7.x file: each record's type (and sub-type) chooses the class of the
// object it becomes and the reader of its block; models and node attributes are read here,
// the other object types hand their block to ReadObjectContent.

#include <cstring>

#include "sdk/foundation/znx_status.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/io/native/znx_native_model_fields.h"
#include "sdk/io/native/znx_native_object_routines.h"
#include "sdk/io/native/znx_native_properties70.h"
#include "sdk/io/native/znx_native_read_context.h"
#include "sdk/io/native/znx_native_read_helpers.h"
#include "sdk/io/native/znx_native_reader_b.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/animation/znx_anim_curve.h"
#include "sdk/animation/znx_anim_curve_node.h"
#include "sdk/animation/znx_anim_layer.h"
#include "sdk/animation/znx_anim_stack.h"
#include "sdk/geometry/znx_boundary.h"
#include "sdk/geometry/znx_geometry.h"
#include "sdk/geometry/znx_line.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/geometry/znx_nurbs.h"
#include "sdk/geometry/znx_nurbs_curve.h"
#include "sdk/geometry/znx_nurbs_surface.h"
#include "sdk/geometry/znx_patch.h"
#include "sdk/geometry/znx_shape.h"
#include "sdk/geometry/znx_trim_nurbs_surface.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_cached_effect.h"
#include "sdk/scene/znx_camera.h"
#include "sdk/scene/znx_camera_stereo.h"
#include "sdk/scene/znx_camera_switcher.h"
#include "sdk/scene/znx_collection.h"
#include "sdk/scene/znx_container.h"
#include "sdk/scene/znx_document.h"
#include "sdk/scene/znx_generic_node.h"
#include "sdk/scene/znx_global_settings.h"
#include "sdk/scene/znx_light.h"
#include "sdk/scene/znx_lod_group.h"
#include "sdk/scene/znx_marker.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_null.h"
#include "sdk/scene/znx_object_meta_data.h"
#include "sdk/scene/znx_optical_reference.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/scene/znx_scene_reference.h"
#include "sdk/scene/znx_selection_node.h"
#include "sdk/scene/znx_selection_set.h"
#include "sdk/scene/znx_skeleton.h"
#include "sdk/scene/znx_thumbnail.h"
#include "sdk/scene/znx_vertex_cache_deformer.h"
#include "sdk/scene/znx_video.h"
#include "sdk/shading/znx_binding_operator.h"
#include "sdk/shading/znx_binding_table.h"
#include "sdk/shading/znx_blend_shape.h"
#include "sdk/shading/znx_cache.h"
#include "sdk/shading/znx_character.h"
#include "sdk/shading/znx_character_pose.h"
#include "sdk/shading/znx_constraint.h"
#include "sdk/shading/znx_control_set_plug.h"
#include "sdk/shading/znx_deformer.h"
#include "sdk/shading/znx_file_texture.h"
#include "sdk/shading/znx_implementation.h"
#include "sdk/shading/znx_layered_texture.h"
#include "sdk/shading/znx_pose.h"
#include "sdk/shading/znx_procedural_texture.h"
#include "sdk/shading/znx_surface_material.h"

namespace {

// Option that decides whether Shape geometry and blend shapes are read; ReadObject treats missing
// settings as on.
constexpr const char* kObjectsShapeOption = "Import|AdvOptGrp|FileFormat|Znx|Shape";

// Exact, case-sensitive name match, used for every type and sub-type test in this file.
bool ObjectsIs(const char* text, const char* name) { return std::strcmp(text, name) == 0; }

}  // namespace

// Null gives false. The stream's layout chooses the reader: 6.x blocks go through the older
// property-block reader, and everything else through Properties70. The media readers call this
// before or after their own fields, depending on where the record keeps them.
bool ZnxNativeReaderB::ReadPropertiesOnly(ZnxObject* object) {
  if (!object) return false;
  ProgressStep(object->GetName());
  // The content readers serve the 6.x reader too, whose blocks are of the older form.
  if (IsNativeSixLayout(mContext->mStream)) return ReadNativeSixPropertiesBlock(mContext->mStream, object, true);
  return ReadProperties70(mContext->mStream, object);
}

// Dispatch depends on both the record type and the object's real class. When the type matches but
// the cast fails, the checks go on to the next ones and end in ReadPropertiesOnly. Geometry with
// any sub-type other than Shape goes to ReadGeometryContent whatever the object's class. Animation
// curves and characters always report true, because their readers return nothing.
bool ZnxNativeReaderB::ReadObjectContent(const char* type, const char* subType, ZnxObject* object) {
  // Until an object type has its own reader its record's properties are read, so that the
  // object keeps every value the file gives it.
  if (ObjectsIs(type, "Geometry") && !ObjectsIs(subType, "Shape")) return ReadGeometryContent(subType, object);
  if (ObjectsIs(type, "Geometry")) {
    if (auto* shape = ZnxObjectCast<ZnxShape>(object)) return ReadShape(shape);
  }
  if (ObjectsIs(type, "Pose")) {
    // The pose reader gets the target scene and the bind flag that the Pose record reader set on
    // the pose before calling here.
    if (auto* pose = ZnxObjectCast<ZnxPose>(object)) return ReadPose(mContext->mTargetScene, pose, pose->IsBindPose());
  }
  if (ObjectsIs(type, "Deformer")) {
    if (auto* skin = ZnxObjectCast<ZnxSkin>(object)) return ReadDeformerSkin(skin);
    if (auto* cluster = ZnxObjectCast<ZnxCluster>(object)) return ReadCluster(cluster);
    if (auto* cache = ZnxObjectCast<ZnxVertexCacheDeformer>(object)) return ReadVertexCacheDeformer(cache);
    if (auto* blendShape = ZnxObjectCast<ZnxBlendShape>(object)) return ReadBlendShape(blendShape);
    if (auto* channel = ZnxObjectCast<ZnxBlendShapeChannel>(object)) return ReadBlendShapeChannel(channel);
  }
  if (ObjectsIs(type, "Thumbnail")) {
    if (auto* thumbnail = ZnxObjectCast<ZnxThumbnail>(object)) return ReadThumbnail(thumbnail);
  }
  if (ObjectsIs(type, "Texture")) {
    if (auto* texture = ZnxObjectCast<ZnxFileTexture>(object)) return ReadTexture(texture);
  }
  if (ObjectsIs(type, "Video")) {
    if (auto* video = ZnxObjectCast<ZnxVideo>(object)) return ReadVideo(video);
  }
  if (ObjectsIs(type, "LayeredTexture")) {
    if (auto* layered = ZnxObjectCast<ZnxLayeredTexture>(object)) return ReadLayeredTexture(layered);
  }
  if (ObjectsIs(type, "ProceduralTexture")) {
    if (auto* procedural = ZnxObjectCast<ZnxProceduralTexture>(object)) return ReadProceduralTexture(procedural);
  }
  if (ObjectsIs(type, "Implementation")) {
    if (auto* implementation = ZnxObjectCast<ZnxImplementation>(object)) return ReadImplementation(implementation);
  }
  if (ObjectsIs(type, "BindingTable") || ObjectsIs(type, "BindingOperator")) {
    if (auto* table = ZnxObjectCast<ZnxBindingTableBase>(object)) return ReadBindingEntries(table);
  }
  if (ObjectsIs(type, "Container")) {
    if (auto* container = ZnxObjectCast<ZnxContainer>(object)) return ReadContainer(container);
  }
  if (ObjectsIs(type, "GenericNode")) {
    if (auto* node = ZnxObjectCast<ZnxGenericNode>(object)) return ReadGenericNode(node);
  }
  if (ObjectsIs(type, "AnimationCurve")) {
    if (auto* curve = ZnxObjectCast<ZnxAnimCurve>(object)) {
      ReadAnimationCurve(curve);
      return true;
    }
  }
  if (ObjectsIs(type, "SelectionNode")) {
    if (auto* node = ZnxObjectCast<ZnxSelectionNode>(object)) return ReadSelectionNode(node);
  }
  if (ObjectsIs(type, "Collection")) {
    if (auto* set = ZnxObjectCast<ZnxSelectionSet>(object)) return ReadSelectionSet(set);
    if (auto* collection = ZnxObjectCast<ZnxCollection>(object)) return ReadCollection(collection);
  }
  if (ObjectsIs(type, "Document")) {
    if (auto* document = ZnxObjectCast<ZnxDocument>(object)) return ReadDocument(document);
  }
  if (ObjectsIs(type, "Constraint")) {
    if (auto* character = ZnxObjectCast<ZnxCharacter>(object)) {
      ReadCharacter(character);
      return true;
    }
    if (auto* constraint = ZnxObjectCast<ZnxConstraint>(object)) return ReadConstraint(constraint);
  }
  if (ObjectsIs(type, "Cache")) {
    if (auto* cache = ZnxObjectCast<ZnxCache>(object)) return ReadCache(cache);
  }
  return ReadPropertiesOnly(object);
}

// The runtime class is found or registered from the base, the allocator, the type and the
// sub-type; an invalid class gives null. With a reference, the object is taken through
// GetOrCreateObjectOfClass. Otherwise, or when that gives null, a new object gets the property
// template. Generic objects only ever read their properties, never type-specific content.
ZnxObject* ZnxNativeReaderB::CreateGenericObject(const ZnxClassId& base, ZnxObjectAllocator allocator,
                                                 const char* type, const char* subType, const char* name,
                                                 ZnxObject* reference) {
  const ZnxNativeReadContext& c = *mContext;
  const ZnxClassId classId = FindOrRegisterObjectClass(base, allocator, type, subType, mManager);
  if (!classId.IsValid()) return nullptr;
  ZnxObject* object = nullptr;
  if (reference) object = GetOrCreateObjectOfClass(mManager, name, reference, classId, c.mTemplates);
  if (!object) {
    object = mManager->CreateObjectOfClass(classId, name, nullptr, nullptr);
    ApplyPropertyTemplate(c.mTemplates, object);
  }
  if (object) ReadPropertiesOnly(object);
  return object;
}

// What a record becomes and how the object joins the document.
struct ZnxNativeReaderB::ObjectRecord {
  // kNothing registers nothing; kRegister registers the id and connects the object to the
  // container; kIdsOnly registers the id only, which is used for objects created straight inside
  // the scene or container.
  enum class After { kNothing, kRegister, kIdsOnly };

  ObjectRecord(ZnxDocument* container_, const char* type_, const char* subType_, const char* name_, int64_t id_,
               ZnxObject* reference_, bool scene_, bool shapes_)
      : container(container_), type(type_), subType(subType_), name(name_), id(id_), reference(reference_),
        scene(scene_), shapes(shapes_) {}

  ZnxDocument* container;
  const char* type;
  const char* subType;
  const char* name;
  int64_t id;
  ZnxObject* reference;
  bool scene;   // the target is a scene
  bool shapes;  // shapes and blend shapes are read
  // Set by the record reader; if it stays null and no generic base is set, the record leaves
  // nothing behind.
  ZnxObject* object = nullptr;
  After after = After::kRegister;
  // A type without a reader, or a reader that leaves it to the end, becomes a generic object of
  // a runtime class derived from this base.
  ZnxClassId genericBase;
  // Paired with genericBase and passed along with it to CreateGenericObject.
  ZnxObjectAllocator genericAllocator = nullptr;

  // ReadObject builds the generic object only after the reader returns, and that object takes the
  // place of o.object. A reader that creates an object must therefore not call this as well, as
  // the Constraint reader shows by destroying its object first.
  void Generic(const ZnxClassId& base, ZnxObjectAllocator allocator) {
    genericBase = base;
    genericAllocator = allocator;
  }
  // Compares the sub-type only; the type has already chosen this reader.
  bool Is(const char* text) const { return ObjectsIs(subType, text); }
};

// The readers of the record types; each sets what the record becomes.
struct ZnxNativeObjectRecordReaders {
  using Record = ZnxNativeReaderB::ObjectRecord;
  using After = Record::After;
  using Reader = void (*)(ZnxNativeReaderB&, Record&);

  template <typename T>
  static T* Object(ZnxNativeReaderB& r, const Record& o, const char* definition = "") {
    // The definition name picks the property template; the empty default leaves that choice to
    // GetOrCreateObjectV7.
    return GetOrCreateObjectV7<T>(r.mManager, o.name, o.reference, r.mContext->mTemplates, definition);
  }
  // The created object reads its block through its type's content reader.
  static void Content(ZnxNativeReaderB& r, Record& o, ZnxObject* created) {
    // The content reader's result is ignored, so the object is registered even when its block
    // fails to read. The Pose and Constraint readers instead destroy the object on failure.
    o.object = created;
    if (created) r.ReadObjectContent(o.type, o.subType, created);
  }
  template <typename T>
  static void ContentOf(ZnxNativeReaderB& r, Record& o) {
    Content(r, o, Object<T>(r, o));
  }
  // The object reads its properties only.
  template <typename T>
  static void PropertiesOf(ZnxNativeReaderB& r, Record& o) {
    o.object = Object<T>(r, o);
    r.ReadPropertiesOnly(o.object);
  }
  // Objects of these types belong to scenes; in another document they become generic objects.
  template <typename T>
  static void SceneContentOf(ZnxNativeReaderB& r, Record& o) {
    if (o.scene) {
      ContentOf<T>(r, o);
    } else {
      o.Generic(ZnxObject::ClassId, &ZnxObject::Allocate);
    }
  }

  static void PluginParameters(ZnxNativeReaderB& r, Record& o) {
    // The parameters are read first, and then the record is also kept as a generic object, which
    // reads the record's properties after them.
    r.ReadPluginParameters(o.name, o.subType);
    o.Generic(ZnxObject::ClassId, &ZnxObject::Allocate);
  }
  // Nothing is created or registered for scene info.
  static void SceneInfo(ZnxNativeReaderB&, Record& o) { o.after = After::kNothing; }
  static void Model(ZnxNativeReaderB& r, Record& o) {
    ZnxNode* node = Object<ZnxNode>(r, o);
    if (node) {
      // The node is indexed by name before its block is read, so the name maps to it even if the
      // model reader stops early.
      r.mContext->mModelsByName.Insert(o.name, node);
      r.ReadModel(node);
    }
    o.object = node;
  }
  static void NodeAttribute(ZnxNativeReaderB& r, Record& o) {
    // The attribute reader gives null for id 0 or a missing sub-type, and then nothing is
    // registered.
    o.object = r.ReadNodeAttribute(o.subType, o.name, o.id, o.reference);
  }
  static void Geometry(ZnxNativeReaderB& r, Record& o) {
    static const struct {
      const char* subType;
      Reader read;
    } kGeometries[] = {
        {"Mesh", &ContentOf<ZnxMesh>},
        {"Nurb", &ContentOf<ZnxNurbs>},
        {"NurbsSurface", &ContentOf<ZnxNurbsSurface>},
        {"Patch", &ContentOf<ZnxPatch>},
        {"NurbsCurve", &ContentOf<ZnxNurbsCurve>},
        {"TrimNurbsSurface", &ContentOf<ZnxTrimNurbsSurface>},
        {"Boundary", &ContentOf<ZnxBoundary>},
        {"Line", &ContentOf<ZnxLine>},
    };
    for (const auto& geometry : kGeometries) {
      // The first sub-type in the table that matches picks the class whose content reader reads
      // the record.
      if (o.Is(geometry.subType)) return geometry.read(r, o);
    }
    // Shape needs the Shape option; with the option off, Shape and any sub-type not in the table
    // fall through to generic geometry.
    if (o.Is("Shape") && o.shapes) return ContentOf<ZnxShape>(r, o);
    o.Generic(ZnxGeometry::ClassId, &ZnxGeometry::Allocate);
  }
  static void Material(ZnxNativeReaderB& r, Record& o) {
    // An id that is already known means the material was read before; the record is skipped and
    // nothing is registered again.
    if (r.mContext->FindObject(o.id)) {
      o.after = After::kNothing;
    } else {
      // The reference cast gives null when the reference is absent or is not a surface material.
      o.object = r.ReadMaterial(o.name, o.subType, ZnxObjectCast<ZnxSurfaceMaterial>(o.reference));
    }
  }
  static void Texture(ZnxNativeReaderB& r, Record& o) {
    // Textures use the named texture definition as their property template.
    Content(r, o, Object<ZnxFileTexture>(r, o, "QRNLTextureDefinition"));
  }
  static void Deformer(ZnxNativeReaderB& r, Record& o) {
    // Outside a scene, deformers of every sub-type are dropped; within one, blend shapes and their
    // channels also need the Shape option, and unknown sub-types become generic deformers.
    if (!o.scene) {
      o.after = After::kNothing;
    } else if (o.Is("Skin")) {
      ContentOf<ZnxSkin>(r, o);
    } else if (o.Is("Cluster")) {
      ContentOf<ZnxCluster>(r, o);
    } else if (o.Is("VertexCacheDeformer")) {
      ContentOf<ZnxVertexCacheDeformer>(r, o);
    } else if (o.Is("BlendShape") || o.Is("BlendShapeChannel")) {
      if (!o.shapes) {
        o.after = After::kNothing;
      } else if (o.Is("BlendShape")) {
        ContentOf<ZnxBlendShape>(r, o);
      } else {
        ContentOf<ZnxBlendShapeChannel>(r, o);
      }
    } else {
      o.Generic(ZnxDeformer::ClassId, &ZnxDeformer::Allocate);
    }
  }
  static void Pose(ZnxNativeReaderB& r, Record& o) {
    ZnxScene* scene = r.mContext->mTargetScene;
    if (scene && o.Is("CharacterPose")) {
      // Character poses are created inside the scene, addressed by index; on a failed read the
      // pose is destroyed by that same index. Only the id is registered, because the scene already
      // holds the pose.
      const int32_t index = scene->CreateCharacterPose(o.name);
      ZnxCharacterPose* pose = index >= 0 ? scene->GetCharacterPose(index) : nullptr;
      if (pose && !r.ReadCharacterPose(pose)) {
        scene->DestroyCharacterPose(index);
        pose = nullptr;
      }
      o.object = pose;
      o.after = After::kIdsOnly;
    } else if (scene && (o.Is("BindPose") || o.Is("RestPose"))) {
      ZnxPose* pose = ZnxPose::Create(r.mManager, o.name);
      if (pose) {
        // true marks a bind pose and false a rest pose; ReadObjectContent reads the flag back
        // through IsBindPose.
        pose->SetPoseType(o.Is("BindPose"));
        if (!r.ReadObjectContent(o.type, o.subType, pose)) {
          // A pose whose content fails to read is destroyed, and o.object becomes null, so nothing
          // is registered.
          pose->Destroy();
          pose = nullptr;
        }
      }
      o.object = pose;
    } else {
      // Other sub-types carry nothing.
      o.after = After::kNothing;
    }
  }
  static void GenericNode(ZnxNativeReaderB& r, Record& o) { Content(r, o, ZnxGenericNode::Create(r.mManager, o.name)); }
  // A class registered for the constraint's sub-type reads the record; any other becomes a
  // generic constraint.
  static void Constraint(ZnxNativeReaderB& r, Record& o) {
    // The class is looked up before the branches, yet a Character sub-type is handled first
    // whatever class is registered for it.
    const ZnxClassId registered = r.mManager->FindClassByFileType("Constraint", o.subType);
    if (o.Is("Character")) {
      // The character is created in the record's container, so only its id is registered and no
      // connection is made.
      ZnxCharacter* character = ZnxCharacter::Create(o.container, o.name);
      if (character) r.ReadObjectContent(o.type, o.subType, character);
      o.object = character;
      o.after = After::kIdsOnly;
    } else if (IsNativeContentClass(registered)) {
      ZnxObject* created = r.mManager->CreateObjectOfClass(registered, o.name, nullptr, nullptr);
      if (ZnxObjectCast<ZnxConstraint>(created)) {
        if (!r.ReadObjectContent(o.type, o.subType, created)) {
          created->Destroy();
          created = nullptr;
        }
        o.object = created;
      } else {
        if (created) created->Destroy();
        o.Generic(ZnxConstraint::ClassId, &ZnxConstraint::Allocate);
      }
    } else {
      o.Generic(ZnxConstraint::ClassId, &ZnxConstraint::Allocate);
    }
  }
  static void ControlSetPlug(ZnxNativeReaderB& r, Record& o) {
    if (!o.scene) {
      o.Generic(ZnxObject::ClassId, &ZnxObject::Allocate);
    } else if (o.Is("ControlSetPlug")) {
      ZnxControlSetPlug* plug = ZnxControlSetPlug::Create(o.container, o.name);
      if (plug) {
        r.mContext->mStream->ReadIntField("Version", 100);  // read, not used
        r.ReadPropertiesOnly(plug);
      }
      o.object = plug;
      o.after = After::kIdsOnly;
    } else {
      o.after = After::kNothing;
    }
  }
  static void GlobalSettings(ZnxNativeReaderB& r, Record& o) {
    if (o.scene) {
      // The record's values go into the scene's existing global settings, so no new object is
      // registered.
      r.ReadGlobalSettingsObject(r.mContext->mTargetScene->GetGlobalSettings());
      o.after = After::kNothing;
    } else {
      o.Generic(ZnxObject::ClassId, &ZnxObject::Allocate);
    }
  }
  static void Collection(ZnxNativeReaderB& r, Record& o) {
    if (o.Is("SelectionSet")) {
      ContentOf<ZnxSelectionSet>(r, o);
    } else {
      ContentOf<ZnxCollection>(r, o);
    }
  }
  static void SceneReference(ZnxNativeReaderB& r, Record& o) {
    o.object = Object<ZnxSceneReference>(r, o);
    if (o.object) {
      r.ReadPropertiesOnly(o.object);
      // The reference is handed to the manager and, because after is kNothing, is not registered
      // under its id.
      r.mManager->AddSceneReference(o.object);
    }
    o.after = After::kNothing;
  }

  // Every record type this reader knows; any other becomes a generic object.
  static Reader Find(const char* type) {
    static const struct {
      const char* type;
      Reader read;
    } kReaders[] = {
        {"PluginParameters", &PluginParameters},
        {"SceneInfo", &SceneInfo},
        {"Model", &Model},
        {"NodeAttribute", &NodeAttribute},
        {"Geometry", &Geometry},
        {"Material", &Material},
        {"Texture", &Texture},
        {"Thumbnail", &ContentOf<ZnxThumbnail>},
        {"Video", &ContentOf<ZnxVideo>},
        {"Container", &SceneContentOf<ZnxContainer>},
        {"Deformer", &Deformer},
        {"Pose", &Pose},
        {"GenericNode", &GenericNode},
        {"Constraint", &Constraint},
        {"ControlSetPlug", &ControlSetPlug},
        {"Cache", &SceneContentOf<ZnxCache>},
        {"GlobalSettings", &GlobalSettings},
        {"SelectionNode", &ContentOf<ZnxSelectionNode>},
        {"Collection", &Collection},
        {"Document", &ContentOf<ZnxDocument>},
        {"LayeredTexture", &ContentOf<ZnxLayeredTexture>},
        {"ProceduralTexture", &ContentOf<ZnxProceduralTexture>},
        {"ObjectMetaData", &PropertiesOf<ZnxObjectMetaData>},
        {"AnimationStack", &PropertiesOf<ZnxAnimStack>},
        {"AnimationLayer", &PropertiesOf<ZnxAnimLayer>},
        {"AnimationCurveNode", &PropertiesOf<ZnxAnimCurveNode>},
        {"AnimationCurve", &ContentOf<ZnxAnimCurve>},
        {"Implementation", &ContentOf<ZnxImplementation>},
        {"BindingTable", &ContentOf<ZnxBindingTable>},
        {"BindingOperator", &ContentOf<ZnxBindingOperator>},
        {"SceneReference", &SceneReference},
    };
    for (const auto& reader : kReaders) {
      if (ObjectsIs(type, reader.type)) return reader.read;
    }
    return nullptr;
  }
};

bool ZnxNativeReaderB::ReadObject(ZnxDocument* container, const char* type, const char* subType,
                                  const char* name, int64_t id, ZnxObject* reference,
                                  ZnxNativeReferenceList& /*references*/) {
  ZnxNativeReadContext& c = *mContext;
  // The status is copied before any reader runs, so that an earlier error can be restored
  // afterwards.
  const ZnxStatus before = mStatus ? *mStatus : ZnxStatus();
  const bool shapes = c.mIOSettings ? c.mIOSettings->GetBoolProp(kObjectsShapeOption, true) : true;
  // The scene flag is true whenever the context has a target scene, whatever document the
  // container is.
  ObjectRecord record(container, type, subType, name, id, reference, c.mTargetScene != nullptr, shapes);
  if (const ZnxNativeObjectRecordReaders::Reader read = ZnxNativeObjectRecordReaders::Find(type)) {
    read(*this, record);
  } else {
    record.Generic(ZnxObject::ClassId, &ZnxObject::Allocate);
  }
  ZnxObject* object = record.object;
  // A generic base chosen by the reader, or by the fallback, replaces any object the reader set.
  if (record.genericBase.IsValid()) {
    object = CreateGenericObject(record.genericBase, record.genericAllocator, type, subType, name, reference);
  }
  // Registration follows the reader's choice; a null object or kNothing registers nothing.
  if (object && record.after == ObjectRecord::After::kRegister) c.RegisterAndConnectObject(id, object, container);
  if (object && record.after == ObjectRecord::After::kIdsOnly) c.RegisterObject(id, object);
  // A reader that cleared the status does not hide an earlier error.
  if (mStatus && mStatus->GetCode() == ZnxStatus::Success && before.GetCode() != ZnxStatus::Success) {
    *mStatus = before;
  }
  // Always true; a failed record shows only through the status or an object that is missing.
  return true;
}

// ---- Models and node attributes -----------------------------------------------------------

bool ZnxNativeReaderB::ReadModel(ZnxNode* node) {
  ZnxFieldStream* stream = mContext->mStream;
  // A null node or stream still counts as success, since the record is simply not read.
  if (!node || !stream) return true;
  // Models older than version 232 inherited differently below non-skeleton parents.
  if (stream->ReadIntField("Version", 100) < 232) node->SetInheritFixUpPending(true);
  // These fields are read in stream order, before the properties.
  ReadModelShading(stream, node);
  ReadModelCulling(stream, node);
  ReadModelTargetRotations(stream, node);
  ReadPropertiesOnly(node);
  // Runs after the properties so that pivots and limits are derived from the values just read.
  node->UpdatePivotsAndLimitsFromProperties();
  return true;
}

ZnxNodeAttribute* ZnxNativeReaderB::ReadNodeAttribute(const char* subType, const char* name, int64_t id,
                                                      ZnxObject* reference) {
  // Without an id or a sub-type no attribute is made, and the NodeAttribute record registers
  // nothing.
  if (id == 0 || !subType) return nullptr;
  ZnxNativeReadContext& c = *mContext;
  ZnxFieldStream* stream = c.mStream;
  const ZnxNativePropertyTemplates& templates = c.mTemplates;
  ZnxNodeAttribute* attribute = nullptr;
  if (ObjectsIs(subType, "CachedEffect")) {
    attribute = GetOrCreateObjectV7<ZnxCachedEffect>(mManager, name, reference, templates);
  } else if (ObjectsIs(subType, "LodGroup")) {
    attribute = GetOrCreateObjectV7<ZnxLODGroup>(mManager, name, reference, templates);
  } else if (ObjectsIs(subType, "Null")) {
    ZnxNull* null = GetOrCreateObjectV7<ZnxNull>(mManager, name, reference, templates);
    ReadNullAttribute(stream, null);
    attribute = null;
  } else if (ObjectsIs(subType, "Light")) {
    attribute = GetOrCreateObjectV7<ZnxLight>(mManager, name, reference, templates, "QRNLLightDefinition");
  } else if (ObjectsIs(subType, "Camera")) {
    ZnxCamera* camera = GetOrCreateObjectV7<ZnxCamera>(mManager, name, reference, templates);
    ReadCameraAttribute(stream, camera);
    attribute = camera;
  } else if (ObjectsIs(subType, "CameraStereo")) {
    attribute = GetOrCreateObjectV7<ZnxCameraStereo>(mManager, name, reference, templates);
    // The version is read only when the stereo camera exists, and its value is discarded.
    if (attribute) stream->ReadIntField("Version", 0);  // read and not used
  } else if (ObjectsIs(subType, "CameraSwitcher")) {
    auto* switcher = GetOrCreateObjectV7<ZnxCameraSwitcher>(mManager, name, reference, templates);
    ReadCameraSwitcherAttribute(switcher);
    attribute = switcher;
  } else if (ObjectsIs(subType, "Optical")) {
    attribute = GetOrCreateObjectV7<ZnxOpticalReference>(mManager, name, reference, templates);
  } else if (ObjectsIs(subType, "Marker") || ObjectsIs(subType, "OpticalMarker") ||
             ObjectsIs(subType, "IKEffector") || ObjectsIs(subType, "FKEffector")) {
    ZnxMarker* marker = GetOrCreateObjectV7<ZnxMarker>(mManager, name, reference, templates);
    if (marker) {
      // Each of the four sub-types maps to one marker type; FKEffector is the remaining case of
      // the chain.
      marker->SetType(ObjectsIs(subType, "Marker")          ? ZnxMarker::eStandard
                      : ObjectsIs(subType, "OpticalMarker") ? ZnxMarker::eOptical
                      : ObjectsIs(subType, "IKEffector")    ? ZnxMarker::eEffectorIK
                                                            : ZnxMarker::eEffectorFK);
      ReadMarkerAttribute(stream, marker, true);
    }
    attribute = marker;
  } else if (ObjectsIs(subType, "Root") || ObjectsIs(subType, "Effector") || ObjectsIs(subType, "Limb") ||
             ObjectsIs(subType, "LimbNode")) {
    ZnxSkeleton* skeleton = GetOrCreateObjectV7<ZnxSkeleton>(mManager, name, reference, templates);
    // The sub-type is passed on so the skeleton reader can tell Root, Effector, Limb and LimbNode
    // apart.
    ReadSkeletonAttribute(stream, skeleton, subType);
    attribute = skeleton;
  } else {
    // Other sub-types get a runtime node-attribute class, cloned through the reference when there
    // is one, otherwise created fresh with its property template.
    const ZnxClassId classId = FindOrRegisterNodeAttributeClassV7(mManager, subType);
    ZnxObject* created = nullptr;
    if (classId.IsValid() && reference) created = GetOrCreateObjectOfClass(mManager, name, reference, classId, templates);
    if (classId.IsValid() && !created) {
      created = mManager->CreateObjectOfClass(classId, name, nullptr, nullptr);
      ApplyPropertyTemplate(templates, created);
    }
    attribute = ZnxObjectCast<ZnxNodeAttribute>(created);
    // A reference clone of another kind is not kept as an attribute.
    if (!attribute && created && created != reference) created->Destroy();
  }
  if (!attribute) return nullptr;
  // Properties are read after each type's own fields, in whatever order those fields appear in the
  // record.
  ReadPropertiesOnly(attribute);
  if (ObjectsIs(subType, "CameraStereo")) {
    // The stereo camera's precomp content is read after its properties and uses the IO settings.
    ReadPrecompFileContent(stream, static_cast<ZnxCameraStereo*>(attribute), c.mIOSettings);
  }
  return attribute;
}
