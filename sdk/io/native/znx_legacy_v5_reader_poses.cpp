// Poses of a version-5 file: bind and rest poses, character poses with their nested scenes,
// and the old layout's poses in "SceneGenericPersistence".

#include <algorithm>
#include <cstring>

#include "sdk/foundation/znx_matrix.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/io/native/znx_legacy_v5_reader.h"
#include "sdk/io/native/znx_native_legacy_pose_scene.h"
#include "sdk/io/native/znx_native_read_helpers.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/shading/znx_character_pose.h"
#include "sdk/shading/znx_pose.h"

// The Local flag is read only for rest poses. The result is false only for a null pose or stream.
bool ZnxLegacyV5Reader::ReadPose(ZnxScene* /*scene*/, ZnxPose* pose) {
  ZnxFieldStream* stream = mStream;
  if (!pose || !stream) return false;
  const bool bind = pose->IsBindPose();
  // The stated count may be anything; only the entries the block holds are walked.
  const int32_t count = std::min(stream->ReadIntField("NbPoseNodes", 0), stream->GetFieldCount("PoseNode"));
  for (int32_t i = 0; i < count; ++i) {
    // Entries are opened by index, so one that fails to open is skipped without shifting the rest.
    if (!stream->OpenFieldOccurrence("PoseNode", i)) continue;
    if (stream->EnterBlock()) {
      const ZnxString name(stream->ReadStringField("Node", ""));
      ZnxMatrix matrix;
      if (stream->OpenField("Matrix")) {
        // Without a "Matrix" field, the entry gets a default-constructed matrix.
        ReadDoubleArrayInto(stream, matrix.Data(), 16);
        stream->CloseField();
      }
      const bool local = !bind && stream->ReadIntField("Local", 0) != 0;
      // Names that do not resolve to a node are skipped without a report.
      if (auto* node = ZnxObjectCast<ZnxNode>(FindObject(name.CStr()))) pose->Add(node, matrix, local, true);
      stream->LeaveBlock();
    }
    stream->CloseField();
  }
  return true;
}

bool ZnxLegacyV5Reader::ReadCharacterPose(ZnxCharacterPose* pose) {
  ZnxScene* poseScene = pose ? pose->GetPoseScene() : nullptr;
  // False when the pose has no pose scene or the nested read fails. The callers then destroy the
  // character pose.
  return poseScene && ZnxNativeReadLegacyPoseScene(mManager, GetIOSettings(), mStream, poseScene, mStatus);
}

bool ZnxLegacyV5Reader::ReadOldLayoutPose(ZnxScene* scene, const char* type, const char* name) {
  // True for a bind or rest pose even when its read failed and it was destroyed. False for other
  // types, and when creation fails.
  if (std::strcmp(type, "BindPose") != 0 && std::strcmp(type, "RestPose") != 0) return false;
  ZnxPose* pose = ZnxPose::Create(mManager, name);
  if (!pose) return false;
  pose->SetPoseType(std::strcmp(type, "BindPose") == 0);
  if (ReadPose(scene, pose)) {
    scene->AddPose(pose);
  } else {
    pose->Destroy();
  }
  return true;
}

bool ZnxLegacyV5Reader::ReadPoseFields(ZnxScene* scene, bool characters) {
  ZnxFieldStream* stream = mStream;
  bool bindOrRest = false;
  const int32_t count = stream->GetFieldCount("Pose");
  for (int32_t i = 0; i < count; ++i) {
    if (!stream->OpenField("Pose")) break;
    // A "Pose" field without values gets an empty name instead of reading past the field.
    const ZnxString name(StripTypePrefix(stream->GetRemainingValueCount() > 0 ? stream->ReadString() : ""));
    if (stream->EnterBlock()) {
      const ZnxString type(stream->ReadStringField("Type", ""));
      if (characters && type == "CharacterPose") {
        if (stream->OpenField("PoseScene")) {
          if (stream->EnterBlock()) {
            const int32_t index = scene->CreateCharacterPose(name.CStr());
            ZnxCharacterPose* pose = index >= 0 ? scene->GetCharacterPose(index) : nullptr;
            if (pose && !ReadCharacterPose(pose)) scene->DestroyCharacterPose(index);
            stream->LeaveBlock();
          }
          stream->CloseField();
        }
      } else if (ReadOldLayoutPose(scene, type.CStr(), name.CStr())) {
        bindOrRest = true;
      }
      stream->LeaveBlock();
    }
    stream->CloseField();
  }
  return bindOrRest;
}

// True when no bind or rest pose was met.
bool ZnxLegacyV5Reader::ReadCharacterAndBindPoses(ZnxScene* scene) { return !ReadPoseFields(scene, true); }

// Character poses are skipped here, and the result does not depend on what was found.
bool ZnxLegacyV5Reader::ReadBindAndRestPoses(ZnxScene* scene) {
  ReadPoseFields(scene, false);
  return true;
}
