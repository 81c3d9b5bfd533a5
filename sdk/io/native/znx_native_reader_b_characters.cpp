// Characters and character poses of a native file in either layout: the character's links by
// group, their offsets and rotation spaces, and the small scene a character pose carries
// (nodes with their local transforms in files from 7300 on, embedded version-5 content before).

#include <string>
#include <vector>

#include "sdk/foundation/znx_status.h"
#include "sdk/foundation/znx_type_codes.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/io/native/znx_native_character_fields.h"
#include "sdk/io/native/znx_native_legacy_pose_scene.h"
#include "sdk/io/native/znx_native_read_context.h"
#include "sdk/io/native/znx_native_read_helpers.h"
#include "sdk/io/native/znx_native_reader_b.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/object/znx_manager.h"
#include "sdk/object/znx_property.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/shading/znx_character.h"
#include "sdk/shading/znx_character_pose.h"

namespace {

// Files from this version on carry a character pose's nodes directly.
constexpr int32_t kCharacterPoseNodesVersion = 7300;

// A character without a property of that name keeps nothing of the read value, and no status is
// recorded.
void CharacterSetBool(ZnxCharacter* character, const char* name, bool value) {
  ZnxProperty property = character->FindProperty(name);
  if (property.IsValid()) property.Set<bool>(value);
}

}  // namespace

void ZnxNativeReaderB::ReadCharacter(ZnxCharacter* character) {
  ZnxFieldStream* stream = GetStream();
  if (!character || !stream) return;
  const bool six = IsNativeSixLayout(stream);
  // 6.x characters carry no version: the 6.x fix-ups mark them as legacy after the read.
  if (!six) character->SetCharacterVersion(stream->ReadIntField("Version", 0));
  // The upper-case flag fields are applied after the properties, so each one replaces the
  // property's value. A missing flag field counts as false, so it clears the property too.
  ReadPropertiesOnly(character);
  // "CHARACTERIZE" is read only from the 6.x layout.
  if (six) CharacterSetBool(character, "Characterize", stream->ReadBoolField("CHARACTERIZE", false));
  CharacterSetBool(character, "LockXForm", stream->ReadBoolField("LOCK_XFORM", false));
  CharacterSetBool(character, "LockPick", stream->ReadBoolField("LOCK_PICK", false));
  for (const ZnxNativeCharacterBlock& block : kZnxNativeCharacterBlocks) {
    // A block the file lacks is skipped. A field without a block, or one whose block cannot be
    // entered, is closed without reading anything.
    if (!stream->OpenField(block.field)) continue;
    if (stream->HasBlock() && stream->EnterBlock()) {
      if (block.link) {
        ReadCharacterLink(character, block.index);
      } else {
        ReadCharacterGroup(character, block.index);
      }
      stream->LeaveBlock();
    }
    stream->CloseField();
  }
}

void ZnxNativeReaderB::ReadCharacterGroup(ZnxCharacter* character, int32_t group) {
  if (!character) return;
  // The group walk picks the node id of each "LINK" field; this method only reads that link's
  // fields into its record.
  ZnxNativeReadCharacterGroup(GetStream(), group, [&](int32_t element) { ReadCharacterLink(character, element); });
}

void ZnxNativeReaderB::ReadCharacterLink(ZnxCharacter* character, int32_t nodeId) {
  ZnxNativeReadCharacterLinkFields(GetStream(), character ? character->GetLinkRecord(nodeId) : nullptr);
}

void ZnxNativeReaderB::ReadCharacterRotationSpace(ZnxCharacterLink* link) {
  ZnxNativeReadCharacterRotationSpace(GetStream(), link);
}

// The occurrence picks the n-th "P" field of the current block. ReadCharacterPose passes 0 for
// translation, 1 for rotation and 2 for scaling. The fourth string of the field holds the flag
// letters.
void ZnxNativeReaderB::ReadPoseNodeTransform(ZnxProperty& property, int32_t occurrence) {
  ZnxFieldStream* stream = GetStream();
  if (!stream) return;
  const bool open = stream->OpenFieldOccurrence("P", occurrence);
  std::string flags;
  double values[3] = {0.0, 0.0, 0.0};
  // When the occurrence is missing, the flags stay empty, so all four flags are cleared, and a
  // double3 property is set to 0, 0, 0.
  if (open) {
    for (int i = 0; i < 3; ++i) stream->ReadString();  // name, type and sub-type
    flags = stream->ReadString();
  }
  if (property.IsValid()) {
    const struct {
      char letter;
      uint32_t flag;
    } kinds[] = {{'A', ZnxPropertyFlags::eAnimatable},
                 {'U', ZnxPropertyFlags::eUserDefined},
                 {'+', ZnxPropertyFlags::eAnimated},
                 {'H', ZnxPropertyFlags::eHidden}};
    // Each flag is set or cleared by whether its letter appears. For example, "A+" sets animatable
    // and animated and clears user-defined and hidden.
    for (const auto& kind : kinds) property.SetFlag(kind.flag, flags.find(kind.letter) != std::string::npos);
    // Only double3 properties take values. Any other property has its flags updated but keeps its
    // value, and the doubles are left unread.
    if (property.GetPropertyDataType().GetType() == eZnxDouble3) {
      if (open) stream->ReadDoubles(values, 3);
      property.Set(values, eZnxDouble3);
    }
  }
  if (open) stream->CloseField();
}

bool ZnxNativeReaderB::ReadCharacterPose(ZnxCharacterPose* pose) {
  ZnxFieldStream* stream = GetStream();
  if (!pose || !stream) return false;
  ReadPropertiesOnly(pose);
  if (!stream->OpenField("PoseScene")) return false;
  if (!stream->HasBlock() || !stream->EnterBlock()) {
    stream->CloseField();
    return false;
  }
  bool result = false;
  ZnxScene* poseScene = pose->GetPoseScene();
  // From 7300 on the block lists its nodes directly. Older blocks hold version-5 content that the
  // legacy reader turns into the pose scene.
  if (stream->GetFileVersion() >= kCharacterPoseNodesVersion) {
    // The stated count may be anything; only the entries the block holds are walked.
    const int32_t count = std::min(stream->ReadIntField("NbPoseNodes", 0), stream->GetFieldCount("PoseNode"));
    std::vector<ZnxNode*> created;
    for (int32_t i = 0; i < count && poseScene; ++i) {
      if (!stream->OpenFieldOccurrence("PoseNode", i)) continue;
      if (stream->HasBlock() && stream->EnterBlock()) {
        const std::string name = stream->ReadStringField("Node", "");
        const std::string parentName = stream->ReadStringField("Parent", "");
        ZnxNode* node = ZnxNode::Create(poseScene, name.c_str());
        if (node) {
          created.push_back(node);
          ReadPoseNodeTransform(node->LclTranslation, 0);
          ReadPoseNodeTransform(node->LclRotation, 1);
          ReadPoseNodeTransform(node->LclScaling, 2);
          ZnxNode* parent = nullptr;
          if (parentName == "RootNode") {
            parent = poseScene->GetRootNode();
          } else {
            // The loop starts at the last index and decrements before use, so the node just
            // created is never its own parent. Earlier nodes are searched newest first, and the
            // first name match wins. With Hips and Spine created, only Hips is tried.
            for (size_t k = created.size() - 1; k-- > 0;) {
              if (parentName == created[k]->GetName()) {
                parent = created[k];
                break;
              }
            }
          }
          // A node whose parent is not among the earlier ones stays without a parent.
          if (parent && parent != node) parent->AddChild(node);
        }
        stream->LeaveBlock();
      }
      stream->CloseField();
    }
    // The character's groups and links sit in the same "PoseScene" block after the nodes, so they
    // are read with that block still entered.
    ReadCharacter(pose->GetCharacter());
    result = true;
  } else if (poseScene) {
    // The no-definitions flag is on only for the nested read and is cleared again whatever it
    // returns.
    stream->SetNoDefinitionsFlag(true);
    result = ZnxNativeReadLegacyPoseScene(mManager, mContext->mIOSettings, stream, poseScene, mStatus);
    stream->SetNoDefinitionsFlag(false);
  }
  // Every path that entered the block leaves it here. In a pre-7300 file with no pose scene, the
  // method still returns false.
  stream->LeaveBlock();
  stream->CloseField();
  return result;
}
