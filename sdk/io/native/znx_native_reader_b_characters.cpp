// Characters and character poses of a native file in either layout: the character's links by
// group, their offsets and rotation spaces, and the small scene a character pose carries
// (nodes with their local transforms in files from 7300 on, embedded version-5 content before).

#include <cstring>
#include <string>
#include <vector>

#include "sdk/foundation/znx_status.h"
#include "sdk/foundation/znx_type_codes.h"
#include "sdk/foundation/znx_vector4.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/io/native/znx_native_read_context.h"
#include "sdk/io/native/znx_native_read_helpers.h"
#include "sdk/io/native/znx_native_reader_b.h"
#include "sdk/io/znx_importer.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/object/znx_manager.h"
#include "sdk/object/znx_property.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/shading/znx_character.h"
#include "sdk/shading/znx_character_pose.h"

namespace {

// The character's blocks, in reading order: a single link (node id) or a group.
struct CharacterBlock {
  const char* field;
  bool link;
  int32_t index;
};
constexpr CharacterBlock kCharacterBlocks[] = {
    {"REFERENCE", true, 67},  {"LEFT_FLOOR", true, 68},  {"RIGHT_FLOOR", true, 69},
    {"LEFT_HANDFLOOR", true, 96}, {"RIGHT_HANDFLOOR", true, 97},
    {"BASE", false, eCharacterGroupBase},       {"AUXILIARY", false, eCharacterGroupAuxiliary},
    {"SPINE", false, eCharacterGroupSpine},     {"NECK", false, eCharacterGroupNeck},
    {"ROLL", false, eCharacterGroupRoll},       {"SPECIAL", false, eCharacterGroupSpecial},
    {"LEFTHAND", false, eCharacterGroupLeftHand}, {"RIGHTHAND", false, eCharacterGroupRightHand},
    {"LEFTFOOT", false, eCharacterGroupLeftFoot}, {"RIGHTFOOT", false, eCharacterGroupRightFoot},
    {"PROPS", false, eCharacterGroupProps},
};

// Files from this version on carry a character pose's nodes directly.
constexpr int32_t kCharacterPoseNodesVersion = 7300;

// The options an embedded version-5 pose scene is read without.
constexpr const char* kCharacterLegacyOptions[] = {
    "Import|AdvOptGrp|FileFormat|Znx|Model",     "Import|AdvOptGrp|FileFormat|Znx|Material",
    "Import|AdvOptGrp|FileFormat|Znx|Texture",   "Import|AdvOptGrp|FileFormat|Znx|Shape",
    "Import|AdvOptGrp|FileFormat|Znx|Gobo",      "Import|AdvOptGrp|FileFormat|Znx|Pivot",
    "Import|AdvOptGrp|FileFormat|Znx|Animation", "Import|AdvOptGrp|FileFormat|Znx|Global_Settings",
};

const char* CharacterCutPrefix(const char* name) {
  const char* cut = std::strstr(name, "::");
  return cut ? cut + 2 : name;
}

void CharacterSetBool(ZnxCharacter* character, const char* name, bool value) {
  ZnxProperty property = character->FindProperty(name);
  if (property.IsValid()) property.Set<bool>(value);
}

void CharacterSetVector(ZnxProperty& property, const ZnxVector4& vector) {
  if (!property.IsValid()) return;
  const double values[3] = {vector[0], vector[1], vector[2]};
  property.Set(values, eZnxDouble3);
}

ZnxVector4 CharacterReadXYZ(ZnxFieldStream* stream, const char* prefix, double fallback) {
  ZnxVector4 out;
  const char* axes[3] = {"X", "Y", "Z"};
  for (int i = 0; i < 3; ++i) {
    out[i] = stream->ReadDoubleField((std::string(prefix) + axes[i]).c_str(), fallback);
  }
  out[3] = 0.0;
  return out;
}

// Reads up to three doubles of a field into the buffer; false when the field is absent.
bool CharacterReadTriple(ZnxFieldStream* stream, const char* name, double* values) {
  if (!stream->OpenField(name)) return false;
  stream->ReadDoubles(values, 3);
  stream->CloseField();
  return true;
}

// Puts the shared import options back, whatever way the nested read ends.
class CharacterOptionsGuard {
 public:
  explicit CharacterOptionsGuard(ZnxIOSettings* settings) : mSettings(settings) {
    if (!mSettings) return;
    for (const char* option : kCharacterLegacyOptions) {
      mSaved.push_back(mSettings->GetBoolProp(option, false));
      mSettings->SetBoolProp(option, false);
    }
  }
  ~CharacterOptionsGuard() {
    if (!mSettings) return;
    for (size_t i = 0; i < mSaved.size(); ++i) mSettings->SetBoolProp(kCharacterLegacyOptions[i], mSaved[i]);
  }
  CharacterOptionsGuard(const CharacterOptionsGuard&) = delete;
  CharacterOptionsGuard& operator=(const CharacterOptionsGuard&) = delete;

 private:
  ZnxIOSettings* mSettings;
  std::vector<bool> mSaved;
};

}  // namespace

void ZnxNativeReaderB::ReadCharacter(ZnxCharacter* character) {
  ZnxFieldStream* stream = GetStream();
  if (!character || !stream) return;
  const bool six = IsNativeSixLayout(stream);
  // 6.x characters carry no version: the 6.x fix-ups mark them as legacy after the read.
  if (!six) character->SetCharacterVersion(stream->ReadIntField("Version", 0));
  ReadPropertiesOnly(character);
  if (six) CharacterSetBool(character, "Characterize", stream->ReadBoolField("CHARACTERIZE", false));
  CharacterSetBool(character, "LockXForm", stream->ReadBoolField("LOCK_XFORM", false));
  CharacterSetBool(character, "LockPick", stream->ReadBoolField("LOCK_PICK", false));
  for (const CharacterBlock& block : kCharacterBlocks) {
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
  ZnxFieldStream* stream = GetStream();
  if (!character || !stream || group < 0 || group >= kZnxCharacterGroupCount) return;
  const int32_t links = stream->GetFieldCount("LINK");
  bool named = false;
  if (links > 0 && stream->OpenFieldOccurrence("LINK", 0)) {
    named = *CharacterCutPrefix(stream->ReadString()) != '\0';
    stream->CloseField();
  }
  if (named) {
    // A match in a lower group narrows the search of the later links to the groups up to it.
    int32_t bound = group;
    for (int32_t i = 0; i < links; ++i) {
      if (!stream->OpenFieldOccurrence("LINK", i)) continue;
      const std::string name = CharacterCutPrefix(stream->ReadString());
      int32_t found = bound;
      int32_t position = -1;
      if (FindCharacterNodeInGroups(name.c_str(), true, found, position) && position >= 0) {
        bound = found;
        if (stream->HasBlock() && stream->EnterBlock()) {
          ReadCharacterLink(character, GetCharacterGroupElementByIndex(found, position));
          stream->LeaveBlock();
        }
      }
      stream->CloseField();
    }
    return;
  }
  const int32_t elements = GetCharacterGroupCount(group);
  for (int32_t i = 0; i < links; ++i) {
    if (!stream->OpenFieldOccurrence("LINK", i)) continue;
    if (i < elements && stream->HasBlock() && stream->EnterBlock()) {
      ReadCharacterLink(character, GetCharacterGroupElementByIndex(group, i));
      stream->LeaveBlock();
    }
    stream->CloseField();
  }
}

void ZnxNativeReaderB::ReadCharacterLink(ZnxCharacter* character, int32_t nodeId) {
  ZnxFieldStream* stream = GetStream();
  ZnxCharacterLink* link = character && stream ? character->GetLinkRecord(nodeId) : nullptr;
  if (!link) return;
  const ZnxString name = stream->ReadStringField("NAME", "");
  if (!name.IsEmpty()) {
    link->mTemplateName = name;
    if (link->mPropertyTemplateName.IsValid()) link->mPropertyTemplateName.Set<ZnxString>(name);
  }
  link->mOffsetT = CharacterReadXYZ(stream, "TOFFSET", 0.0);
  link->mOffsetR = CharacterReadXYZ(stream, "ROFFSET", 0.0);
  link->mOffsetS = CharacterReadXYZ(stream, "SOFFSET", 1.0);
  link->mParentROffset = CharacterReadXYZ(stream, "PARENTROFFSET", 0.0);
  CharacterSetVector(link->mPropertyOffsetT, link->mOffsetT);
  CharacterSetVector(link->mPropertyOffsetR, link->mOffsetR);
  CharacterSetVector(link->mPropertyOffsetS, link->mOffsetS);
  CharacterSetVector(link->mPropertyParentROffset, link->mParentROffset);
  ReadCharacterRotationSpace(link);
}

void ZnxNativeReaderB::ReadCharacterRotationSpace(ZnxCharacterLink* link) {
  ZnxFieldStream* stream = GetStream();
  if (!link || !stream) return;
  if (!stream->OpenField("ROTATIONSPACE")) {
    link->mHasRotSpace = false;
    return;
  }
  link->mHasRotSpace = true;
  if (stream->HasBlock() && stream->EnterBlock()) {
    double values[3] = {0, 0, 0};
    if (CharacterReadTriple(stream, "PRE", values)) link->mPreRotation.Set(values[0], values[1], values[2], 0.0);
    if (CharacterReadTriple(stream, "POST", values)) link->mPostRotation.Set(values[0], values[1], values[2], 0.0);
    link->mAxisLength = stream->ReadDoubleField("AXISLEN", 0.0);
    link->mRotationOrder = stream->ReadIntField("ORDER", 0);
    ZnxLimits& limits = link->mRLimits;
    limits.SetMinActive(stream->ReadIntField("XMINENABLE", 0) != 0, stream->ReadIntField("YMINENABLE", 0) != 0,
                        stream->ReadIntField("ZMINENABLE", 0) != 0);
    limits.SetMaxActive(stream->ReadIntField("XMAXENABLE", 0) != 0, stream->ReadIntField("YMAXENABLE", 0) != 0,
                        stream->ReadIntField("ZMAXENABLE", 0) != 0);
    // One buffer for both: a missing "MAX" repeats the minimum.
    double buffer[3] = {0, 0, 0};
    CharacterReadTriple(stream, "MIN", buffer);
    limits.SetMin(ZnxVector3(buffer[0], buffer[1], buffer[2]));
    CharacterReadTriple(stream, "MAX", buffer);
    limits.SetMax(ZnxVector3(buffer[0], buffer[1], buffer[2]));
    stream->LeaveBlock();
  }
  stream->CloseField();
}

void ZnxNativeReaderB::ReadPoseNodeTransform(ZnxProperty& property, int32_t occurrence) {
  ZnxFieldStream* stream = GetStream();
  if (!stream) return;
  const bool open = stream->OpenFieldOccurrence("P", occurrence);
  std::string flags;
  double values[3] = {0.0, 0.0, 0.0};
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
    for (const auto& kind : kinds) property.SetFlag(kind.flag, flags.find(kind.letter) != std::string::npos);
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
    ReadCharacter(pose->GetCharacter());
    result = true;
  } else if (poseScene) {
    ZnxImporter* importer = ZnxImporter::Create(mManager, "");
    if (importer) {
      importer->SetIOSettings(mContext->mIOSettings);
      {
        const CharacterOptionsGuard options(mContext->mIOSettings);
        stream->SetNoDefinitionsFlag(true);
        result = importer->ImportLegacyContent(poseScene, stream);
        stream->SetNoDefinitionsFlag(false);
      }
      // What the nested read recorded is this read's to report.
      if (!result && mStatus && importer->GetStatus().Error()) *mStatus = importer->GetStatus();
      importer->Destroy();
    }
  }
  stream->LeaveBlock();
  stream->CloseField();
  return result;
}
