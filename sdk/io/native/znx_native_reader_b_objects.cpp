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

constexpr const char* kObjectsShapeOption = "Import|AdvOptGrp|FileFormat|Znx|Shape";

bool ObjectsIs(const char* text, const char* name) { return std::strcmp(text, name) == 0; }

}  // namespace

bool ZnxNativeReaderB::ReadPropertiesOnly(ZnxObject* object) {
  if (!object) return false;
  ProgressStep(object->GetName());
  // The content readers serve the 6.x reader too, whose blocks are of the older form.
  if (IsNativeSixLayout(mContext->mStream)) return ReadNativeSixPropertiesBlock(mContext->mStream, object, true);
  return ReadProperties70(mContext->mStream, object);
}

bool ZnxNativeReaderB::ReadObjectContent(const char* type, const char* subType, ZnxObject* object) {
  // Until an object type has its own reader its record's properties are read, so that the
  // object keeps every value the file gives it.
  if (ObjectsIs(type, "Geometry") && !ObjectsIs(subType, "Shape")) return ReadGeometryContent(subType, object);
  if (ObjectsIs(type, "Geometry")) {
    if (auto* shape = ZnxObjectCast<ZnxShape>(object)) return ReadShape(shape);
  }
  if (ObjectsIs(type, "Pose")) {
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

bool ZnxNativeReaderB::ReadObject(ZnxDocument* container, const char* type, const char* subType,
                                  const char* name, int64_t id, ZnxObject* reference,
                                  ZnxNativeReferenceList& /*references*/) {
  ZnxNativeReadContext& c = *mContext;
  const ZnxNativePropertyTemplates& templates = c.mTemplates;
  const ZnxStatus before = mStatus ? *mStatus : ZnxStatus();
  const bool scene = c.mTargetScene != nullptr;
  const bool shapes = c.mIOSettings ? c.mIOSettings->GetBoolProp(kObjectsShapeOption, true) : true;
  enum class After { kNothing, kRegister, kIdsOnly } after = After::kRegister;
  ZnxObject* object = nullptr;
  // Any type without an entry below, or an entry that leaves it to the end, becomes a
  // generic object of a runtime class derived from this base.
  ZnxClassId genericBase;
  ZnxObjectAllocator genericAllocator = nullptr;
  auto generic = [&](const ZnxClassId& base, ZnxObjectAllocator allocator) {
    genericBase = base;
    genericAllocator = allocator;
  };
  auto content = [&](ZnxObject* created) {
    object = created;
    if (object) ReadObjectContent(type, subType, object);
  };

  if (ObjectsIs(type, "PluginParameters")) {
    ReadPluginParameters(name, subType);
    generic(ZnxObject::ClassId, &ZnxObject::Allocate);
  } else if (ObjectsIs(type, "SceneInfo")) {
    after = After::kNothing;
  } else if (ObjectsIs(type, "Model")) {
    ZnxNode* node = GetOrCreateObjectV7<ZnxNode>(mManager, name, reference, templates);
    if (node) {
      c.mModelsByName.Add(name, node);
      ReadModel(node);
    }
    object = node;
  } else if (ObjectsIs(type, "NodeAttribute")) {
    object = ReadNodeAttribute(subType, name, id, reference);
  } else if (ObjectsIs(type, "Geometry")) {
    if (ObjectsIs(subType, "Mesh")) {
      content(GetOrCreateObjectV7<ZnxMesh>(mManager, name, reference, templates));
    } else if (ObjectsIs(subType, "Nurb")) {
      content(GetOrCreateObjectV7<ZnxNurbs>(mManager, name, reference, templates));
    } else if (ObjectsIs(subType, "NurbsSurface")) {
      content(GetOrCreateObjectV7<ZnxNurbsSurface>(mManager, name, reference, templates));
    } else if (ObjectsIs(subType, "Patch")) {
      content(GetOrCreateObjectV7<ZnxPatch>(mManager, name, reference, templates));
    } else if (ObjectsIs(subType, "NurbsCurve")) {
      content(GetOrCreateObjectV7<ZnxNurbsCurve>(mManager, name, reference, templates));
    } else if (ObjectsIs(subType, "TrimNurbsSurface")) {
      content(GetOrCreateObjectV7<ZnxTrimNurbsSurface>(mManager, name, reference, templates));
    } else if (ObjectsIs(subType, "Boundary")) {
      content(GetOrCreateObjectV7<ZnxBoundary>(mManager, name, reference, templates));
    } else if (ObjectsIs(subType, "Line")) {
      content(GetOrCreateObjectV7<ZnxLine>(mManager, name, reference, templates));
    } else if (ObjectsIs(subType, "Shape") && shapes) {
      content(GetOrCreateObjectV7<ZnxShape>(mManager, name, reference, templates));
    } else {
      generic(ZnxGeometry::ClassId, &ZnxGeometry::Allocate);
    }
  } else if (ObjectsIs(type, "Material")) {
    if (c.FindObject(id)) {
      after = After::kNothing;
    } else {
      object = ReadMaterial(name, subType, ZnxObjectCast<ZnxSurfaceMaterial>(reference));
    }
  } else if (ObjectsIs(type, "Texture")) {
    content(GetOrCreateObjectV7<ZnxFileTexture>(mManager, name, reference, templates, "QRNLTextureDefinition"));
  } else if (ObjectsIs(type, "Thumbnail")) {
    content(GetOrCreateObjectV7<ZnxThumbnail>(mManager, name, reference, templates));
  } else if (ObjectsIs(type, "Video")) {
    content(GetOrCreateObjectV7<ZnxVideo>(mManager, name, reference, templates));
  } else if (ObjectsIs(type, "Container")) {
    if (scene) {
      content(GetOrCreateObjectV7<ZnxContainer>(mManager, name, reference, templates));
    } else {
      generic(ZnxObject::ClassId, &ZnxObject::Allocate);
    }
  } else if (ObjectsIs(type, "Deformer")) {
    if (!scene) {
      after = After::kNothing;
    } else if (ObjectsIs(subType, "Skin")) {
      content(GetOrCreateObjectV7<ZnxSkin>(mManager, name, reference, templates));
    } else if (ObjectsIs(subType, "Cluster")) {
      content(GetOrCreateObjectV7<ZnxCluster>(mManager, name, reference, templates));
    } else if (ObjectsIs(subType, "VertexCacheDeformer")) {
      content(GetOrCreateObjectV7<ZnxVertexCacheDeformer>(mManager, name, reference, templates));
    } else if (ObjectsIs(subType, "BlendShape") || ObjectsIs(subType, "BlendShapeChannel")) {
      if (!shapes) {
        after = After::kNothing;
      } else if (ObjectsIs(subType, "BlendShape")) {
        content(GetOrCreateObjectV7<ZnxBlendShape>(mManager, name, reference, templates));
      } else {
        content(GetOrCreateObjectV7<ZnxBlendShapeChannel>(mManager, name, reference, templates));
      }
    } else {
      generic(ZnxDeformer::ClassId, &ZnxDeformer::Allocate);
    }
  } else if (ObjectsIs(type, "Pose")) {
    if (scene && ObjectsIs(subType, "CharacterPose")) {
      const int32_t index = c.mTargetScene->CreateCharacterPose(name);
      ZnxCharacterPose* pose = index >= 0 ? c.mTargetScene->GetCharacterPose(index) : nullptr;
      if (pose && !ReadCharacterPose(pose)) {
        c.mTargetScene->DestroyCharacterPose(index);
        pose = nullptr;
      }
      object = pose;
      after = After::kIdsOnly;
    } else if (scene && (ObjectsIs(subType, "BindPose") || ObjectsIs(subType, "RestPose"))) {
      ZnxPose* pose = ZnxPose::Create(mManager, name);
      if (pose) {
        pose->SetPoseType(ObjectsIs(subType, "BindPose"));
        if (!ReadObjectContent(type, subType, pose)) {
          pose->Destroy();
          pose = nullptr;
        }
      }
      object = pose;
    } else {
      // Other sub-types carry nothing.
      after = After::kNothing;
    }
  } else if (ObjectsIs(type, "GenericNode")) {
    content(ZnxGenericNode::Create(mManager, name));
  } else if (ObjectsIs(type, "Constraint")) {
    // A class registered for the constraint's sub-type reads the record; any other becomes a
    // generic constraint.
    const ZnxClassId registered = mManager->FindClassByFileType("Constraint", subType);
    if (ObjectsIs(subType, "Character")) {
      ZnxCharacter* character = ZnxCharacter::Create(container, name);
      if (character) ReadObjectContent(type, subType, character);
      object = character;
      after = After::kIdsOnly;
    } else if (IsNativeContentClass(registered)) {
      ZnxObject* created = mManager->CreateObjectOfClass(registered, name, nullptr, nullptr);
      if (ZnxObjectCast<ZnxConstraint>(created)) {
        if (!ReadObjectContent(type, subType, created)) {
          created->Destroy();
          created = nullptr;
        }
        object = created;
      } else {
        if (created) created->Destroy();
        generic(ZnxConstraint::ClassId, &ZnxConstraint::Allocate);
      }
    } else {
      generic(ZnxConstraint::ClassId, &ZnxConstraint::Allocate);
    }
  } else if (ObjectsIs(type, "ControlSetPlug")) {
    if (!scene) {
      generic(ZnxObject::ClassId, &ZnxObject::Allocate);
    } else if (ObjectsIs(subType, "ControlSetPlug")) {
      ZnxControlSetPlug* plug = ZnxControlSetPlug::Create(container, name);
      if (plug) {
        c.mStream->ReadIntField("Version", 100);  // read, not used
        ReadPropertiesOnly(plug);
      }
      object = plug;
      after = After::kIdsOnly;
    } else {
      after = After::kNothing;
    }
  } else if (ObjectsIs(type, "Cache")) {
    if (scene) {
      content(GetOrCreateObjectV7<ZnxCache>(mManager, name, reference, templates));
    } else {
      generic(ZnxObject::ClassId, &ZnxObject::Allocate);
    }
  } else if (ObjectsIs(type, "GlobalSettings")) {
    if (scene) {
      ReadGlobalSettingsObject(c.mTargetScene->GetGlobalSettings());
      after = After::kNothing;
    } else {
      generic(ZnxObject::ClassId, &ZnxObject::Allocate);
    }
  } else if (ObjectsIs(type, "SelectionNode")) {
    content(GetOrCreateObjectV7<ZnxSelectionNode>(mManager, name, reference, templates));
  } else if (ObjectsIs(type, "Collection")) {
    if (ObjectsIs(subType, "SelectionSet")) {
      content(GetOrCreateObjectV7<ZnxSelectionSet>(mManager, name, reference, templates));
    } else {
      content(GetOrCreateObjectV7<ZnxCollection>(mManager, name, reference, templates));
    }
  } else if (ObjectsIs(type, "Document")) {
    content(GetOrCreateObjectV7<ZnxDocument>(mManager, name, reference, templates));
  } else if (ObjectsIs(type, "LayeredTexture")) {
    content(GetOrCreateObjectV7<ZnxLayeredTexture>(mManager, name, reference, templates));
  } else if (ObjectsIs(type, "ProceduralTexture")) {
    content(GetOrCreateObjectV7<ZnxProceduralTexture>(mManager, name, reference, templates));
  } else if (ObjectsIs(type, "ObjectMetaData")) {
    object = GetOrCreateObjectV7<ZnxObjectMetaData>(mManager, name, reference, templates);
    ReadPropertiesOnly(object);
  } else if (ObjectsIs(type, "AnimationStack")) {
    object = GetOrCreateObjectV7<ZnxAnimStack>(mManager, name, reference, templates);
    ReadPropertiesOnly(object);
  } else if (ObjectsIs(type, "AnimationLayer")) {
    object = GetOrCreateObjectV7<ZnxAnimLayer>(mManager, name, reference, templates);
    ReadPropertiesOnly(object);
  } else if (ObjectsIs(type, "AnimationCurveNode")) {
    object = GetOrCreateObjectV7<ZnxAnimCurveNode>(mManager, name, reference, templates);
    ReadPropertiesOnly(object);
  } else if (ObjectsIs(type, "AnimationCurve")) {
    content(GetOrCreateObjectV7<ZnxAnimCurve>(mManager, name, reference, templates));
  } else if (ObjectsIs(type, "Implementation")) {
    content(GetOrCreateObjectV7<ZnxImplementation>(mManager, name, reference, templates));
  } else if (ObjectsIs(type, "BindingTable")) {
    content(GetOrCreateObjectV7<ZnxBindingTable>(mManager, name, reference, templates));
  } else if (ObjectsIs(type, "BindingOperator")) {
    content(GetOrCreateObjectV7<ZnxBindingOperator>(mManager, name, reference, templates));
  } else if (ObjectsIs(type, "SceneReference")) {
    object = GetOrCreateObjectV7<ZnxSceneReference>(mManager, name, reference, templates);
    if (object) {
      ReadPropertiesOnly(object);
      mManager->AddSceneReference(object);
    }
    after = After::kNothing;
  } else {
    // Every type this reader does not know.
    generic(ZnxObject::ClassId, &ZnxObject::Allocate);
  }

  if (genericBase.IsValid()) object = CreateGenericObject(genericBase, genericAllocator, type, subType, name, reference);
  if (object && after == After::kRegister) c.RegisterAndConnectObject(id, object, container);
  if (object && after == After::kIdsOnly) c.RegisterObject(id, object);
  // A reader that cleared the status does not hide an earlier error.
  if (mStatus && mStatus->GetCode() == ZnxStatus::Success && before.GetCode() != ZnxStatus::Success) {
    *mStatus = before;
  }
  return true;
}

// ---- Models and node attributes -----------------------------------------------------------

bool ZnxNativeReaderB::ReadModel(ZnxNode* node) {
  ZnxFieldStream* stream = mContext->mStream;
  if (!node || !stream) return true;
  // Models older than version 232 inherited differently below non-skeleton parents.
  if (stream->ReadIntField("Version", 100) < 232) node->SetInheritFixUpPending(true);
  ReadModelShading(stream, node);
  ReadModelCulling(stream, node);
  ReadModelTargetRotations(stream, node);
  ReadPropertiesOnly(node);
  node->UpdatePivotsAndLimitsFromProperties();
  return true;
}

ZnxNodeAttribute* ZnxNativeReaderB::ReadNodeAttribute(const char* subType, const char* name, int64_t id,
                                                      ZnxObject* reference) {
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
    ReadSkeletonAttribute(stream, skeleton, subType);
    attribute = skeleton;
  } else {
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
  ReadPropertiesOnly(attribute);
  if (ObjectsIs(subType, "CameraStereo")) {
    ReadPrecompFileContent(stream, static_cast<ZnxCameraStereo*>(attribute), c.mIOSettings);
  }
  return attribute;
}
