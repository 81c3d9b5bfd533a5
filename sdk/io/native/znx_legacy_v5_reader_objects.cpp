// The objects of a version-5 file: the "Objects" section of a new-layout file, each object
// made by its type and sub-type, read by its body reader, added to the scene and entered under
// its full name; and the top-level "Model" fields of an old-layout file.

#include <cstring>

#include "sdk/foundation/znx_status.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/io/native/znx_legacy_v5_reader.h"
#include "sdk/scene/znx_document_info.h"
#include "sdk/scene/znx_generic_node.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/scene/znx_video.h"
#include "sdk/shading/znx_character.h"
#include "sdk/shading/znx_character_pose.h"
#include "sdk/shading/znx_constraint.h"
#include "sdk/shading/znx_constraint_aim.h"
#include "sdk/shading/znx_constraint_parent.h"
#include "sdk/shading/znx_constraint_single_chain_ik.h"
#include "sdk/shading/znx_constraint_transfer.h"
#include "sdk/shading/znx_control_set_plug.h"
#include "sdk/shading/znx_deformer.h"
#include "sdk/shading/znx_file_texture.h"
#include "sdk/shading/znx_pose.h"
#include "sdk/shading/znx_surface_material.h"

namespace {

// Links the object as a source of the scene's root property. A null object gives false; the
// callers here ignore the result.
bool V5ObjectsAddToScene(ZnxScene* scene, ZnxObject* object) {
  return object && scene->GetRootProperty().ConnectSource(object);
}

// A constraint of the six kinds the Objects section makes itself, or null.
ZnxConstraint* V5ObjectsCreateConstraint(ZnxManager* manager, const char* subType, const char* name) {
  // Only these six kinds are made here. A character constraint is made through the scene by
  // ReadObject, and any other kind gives null and is skipped.
  switch (ZnxLegacyV5Reader::ConstraintType(subType)) {
    case ZnxConstraint::ePosition: return ZnxConstraintPosition::Create(manager, name);
    case ZnxConstraint::eRotation: return ZnxConstraintRotation::Create(manager, name);
    case ZnxConstraint::eScale: return ZnxConstraintScale::Create(manager, name);
    case ZnxConstraint::eParent: return ZnxConstraintParent::Create(manager, name);
    case ZnxConstraint::eSingleChainIK: return ZnxConstraintSingleChainIK::Create(manager, name);
    case ZnxConstraint::eAim: return ZnxConstraintAim::Create(manager, name);
    default: return nullptr;
  }
}

}  // namespace

// Types are walked in the order of the list, each gathering every field of that name. The result
// is true whether or not the section is present.
bool ZnxLegacyV5Reader::ReadObjects(ZnxScene* scene, const ZnxLegacyV5TypeList& types) {
  ZnxFieldStream* stream = mStream;
  if (!stream->OpenField("Objects")) return true;
  if (stream->EnterBlock()) {
    // Objects of a type the definitions do not list are not read.
    for (const ZnxString& type : types) {
      // Each OpenField of the same name moves to the next entry; the loop ends when there are none
      // left.
      while (stream->OpenField(type.CStr())) {
        const ZnxString fullName(stream->ReadString());
        const ZnxString subType(stream->ReadString());
        if (stream->EnterBlock()) {
          // Called inside the entered block so the body reader sees only this object's fields. The
          // stripped name names the object, and the full name records it.
          ReadObject(scene, type.CStr(), subType.CStr(), StripTypePrefix(fullName.CStr()), fullName.CStr());
          stream->LeaveBlock();
        }
        stream->CloseField();
      }
    }
    stream->LeaveBlock();
  }
  stream->CloseField();
  return true;
}

// Picks the reader by an exact, case-sensitive match of type and sub-type. A pair that matches no
// branch creates nothing.
void ZnxLegacyV5Reader::ReadObject(ZnxScene* scene, const char* type, const char* subType, const char* name,
                                   const char* fullName) {
  // A body reader that clears the status must not hide a failure reported before it.
  const ZnxStatus before = mStatus ? *mStatus : ZnxStatus();
  // With read set, adds the object to the scene and records it under fullName; without it,
  // destroys the object. Null is ignored.
  auto readAndAdd = [&](ZnxObject* object, bool read) {
    if (!object) return;
    if (read) {
      V5ObjectsAddToScene(scene, object);
      RecordObject(fullName, object);
    } else {
      object->Destroy();
    }
  };
  if (std::strcmp(type, "Model") == 0) {
    if (ZnxNode* node = ZnxNode::Create(mManager, name)) {
      V5ObjectsAddToScene(scene, node);
      // Keyed by the name the node actually got, which is not necessarily the name passed to
      // Create.
      mModels.Insert(node->GetName(), node);
      ReadModel(node);
      RecordObject(fullName, node);
    }
  } else if (std::strcmp(type, "SceneInfo") == 0) {
    scene->SetDocumentInfo(ReadSceneInfoBody(subType));
  } else if (std::strcmp(type, "Material") == 0) {
    ZnxSurfacePhong* material = ZnxSurfacePhong::Create(mManager, name);
    // The body reader's result is not checked here, so the object is added even after a failed
    // read.
    if (material) ReadMaterial(material);
    readAndAdd(material, true);
  } else if (std::strcmp(type, "Texture") == 0) {
    ZnxFileTexture* texture = ZnxFileTexture::Create(mManager, name);
    if (texture) ReadTexture(texture);
    readAndAdd(texture, true);
  } else if (std::strcmp(type, "Video") == 0) {
    ZnxVideo* video = ZnxVideo::Create(mManager, name);
    if (video) ReadVideo(video);
    readAndAdd(video, true);
  } else if (std::strcmp(type, "Deformer") == 0 && std::strcmp(subType, "Skin") == 0) {
    ZnxSkin* skin = ZnxSkin::Create(mManager, name);
    if (skin) ParseSkin(skin);
    readAndAdd(skin, true);
  } else if (std::strcmp(type, "Deformer") == 0 && std::strcmp(subType, "Cluster") == 0) {
    ZnxCluster* cluster = ZnxCluster::Create(mManager, name);
    if (cluster) ReadCluster(cluster);
    readAndAdd(cluster, true);
  } else if (std::strcmp(type, "Pose") == 0 && std::strcmp(subType, "CharacterPose") == 0) {
    const int32_t index = scene->CreateCharacterPose(name);
    ZnxCharacterPose* pose = index >= 0 ? scene->GetCharacterPose(index) : nullptr;
    // Character poses live in the scene by index; a pose whose nested scene fails to read is
    // removed again.
    if (pose && !ReadCharacterPose(pose)) scene->DestroyCharacterPose(index);
  } else if (std::strcmp(type, "Pose") == 0 &&
             (std::strcmp(subType, "BindPose") == 0 || std::strcmp(subType, "RestPose") == 0)) {
    if (ZnxPose* pose = ZnxPose::Create(mManager, name)) {
      // True for "BindPose", false for "RestPose".
      pose->SetPoseType(std::strcmp(subType, "BindPose") == 0);
      if (ReadPose(scene, pose)) {
        scene->AddPose(pose);
      } else {
        pose->Destroy();
      }
    }
  } else if (std::strcmp(type, "GenericNode") == 0) {
    if (ZnxGenericNode* node = ZnxGenericNode::Create(mManager, name)) {
      mStream->ReadIntField("Version", 100);  // read, not used
      readAndAdd(node, true);
    }
  } else if (std::strcmp(type, "Constraint") == 0 && ConstraintType(subType) == ZnxConstraint::eCharacter) {
    const int32_t index = scene->CreateCharacter(name);
    // Characters are made and kept by the scene, not linked to its root property. They are still
    // recorded under their full name.
    if (ZnxCharacter* character = index >= 0 ? scene->GetCharacter(index) : nullptr) {
      ReadCharacter(character);
      RecordObject(fullName, character);
    }
  } else if (std::strcmp(type, "Constraint") == 0) {
    ZnxConstraint* constraint = V5ObjectsCreateConstraint(mManager, subType, name);
    // A false result from ReadConstraint, including when the constraint import option is off,
    // destroys the constraint.
    if (constraint) readAndAdd(constraint, ReadConstraint(constraint));
  } else if (std::strcmp(type, "ControlSetPlug") == 0 && std::strcmp(subType, "ControlSetPlug") == 0) {
    const int32_t index = scene->CreateControlSetPlug(name);
    if (ZnxControlSetPlug* plug = index >= 0 ? scene->GetControlSetPlug(index) : nullptr) {
      mStream->ReadIntField("Version", 100);  // read, not used
      ReadProperties(plug);
      RecordObject(fullName, plug);
    }
  }
  // Puts back the earlier error only when the status now shows none. A new error reported by this
  // object's reader is kept.
  if (mStatus && !mStatus->Error() && before.Error()) *mStatus = before;
}

// The node is entered in mModels even when its block cannot be entered. It is recorded under its
// own name only after its model fields are read.
bool ZnxLegacyV5Reader::ReadOldLayoutModels(ZnxScene* /*scene*/) {
  ZnxFieldStream* stream = mStream;
  // Bounded by the fields the block really holds.
  const int32_t count = stream->GetFieldCount("Model");
  for (int32_t i = 0; i < count; ++i) {
    // Stops early if fewer fields open than were counted.
    if (!stream->OpenField("Model")) break;
    const ZnxString name(StripTypePrefix(stream->ReadString()));
    if (ZnxNode* node = ZnxNode::Create(mManager, name.CStr())) {
      mModels.Insert(node->GetName(), node);
      if (stream->EnterBlock()) {
        ReadModel(node);
        stream->LeaveBlock();
        RecordObject(node->GetName(), node);
      }
    }
    stream->CloseField();
  }
  // False only for an InvalidFile code in the status, whichever read set it.
  return !(mStatus && mStatus->GetCode() == ZnxStatus::InvalidFile);
}
