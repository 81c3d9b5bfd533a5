// The character rigs of a version-5 file: one "CHARACTER" per character with its links,
// filter parameters and control set, the character poses (each an embedded version-5 scene),
// the bind and rest poses, and the "Constraints" section that lists the characters.

#include <cmath>
#include <vector>

#include "sdk/foundation/znx_matrix.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/foundation/znx_type_codes.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/io/native/znx_legacy_v5_writer.h"
#include "sdk/io/native/znx_legacy_v5_writer_values.h"
#include "sdk/io/znx_exporter.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/object/znx_property.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/shading/znx_character.h"
#include "sdk/shading/znx_character_link.h"
#include "sdk/shading/znx_character_nodes.h"
#include "sdk/shading/znx_character_pose.h"
#include "sdk/shading/znx_control_set.h"
#include "sdk/shading/znx_pose.h"

namespace {

// One entry of the group table: the field name written for a group and the group id handed to the
// group link writers.
struct CharactersGroupField {
  const char* mField;
  int32_t mGroup;
};

// The link groups in their file order.
constexpr CharactersGroupField kCharactersGroups[] = {
    {"BASE", eCharacterGroupBase},          {"AUXILIARY", eCharacterGroupAuxiliary},
    {"SPINE", eCharacterGroupSpine},        {"NECK", eCharacterGroupNeck},
    {"ROLL", eCharacterGroupRoll},          {"SPECIAL", eCharacterGroupSpecial},
    {"LEFTHAND", eCharacterGroupLeftHand},  {"RIGHTHAND", eCharacterGroupRightHand},
    {"LEFTFOOT", eCharacterGroupLeftFoot},  {"RIGHTFOOT", eCharacterGroupRightFoot},
    {"PROPS", eCharacterGroupProps}};

// A null node is never in the scene, so a link without a node can count as present only through a
// template name.
bool CharactersInScene(const ZnxNode* node, const ZnxScene* scene) { return node && node->GetScene() == scene; }

// Present: a link whose node is in this scene, or one with a template name.
bool CharactersLinkPresent(ZnxCharacter* character, int32_t element, ZnxScene* scene, ZnxCharacterLink* link) {
  // GetLink fills link before the scene test runs, and callers read link only when this returns
  // true.
  return character->GetLink(element, link) && (CharactersInScene(link->mNode, scene) || !link->mTemplateName.IsEmpty());
}

// The value of a filter parameter's property as a number; for a vector, the named component.
double CharactersParameterValue(ZnxCharacter* character, const char* valueName, int32_t component) {
  // Returns 0.0 when there is no value name, when the property is missing, or when its type is not
  // numeric. Numeric scalars are read as a double. For a double3 property, component 1 returns the
  // second value, and a component outside 0 to 2 gives 0.0.
  const ZnxProperty property = valueName ? character->FindProperty(valueName) : ZnxProperty();
  if (!property.IsValid()) return 0.0;
  switch (property.GetPropertyDataType().GetType()) {
    case eZnxBool:
    case eZnxInt:
    case eZnxEnum:
    case eZnxDouble:
    case eZnxFloat: {
      double value = 0.0;
      property.Get(&value, eZnxDouble);
      return ZnxV5Finite(value);
    }
    case eZnxDouble3: {
      double values[3] = {0.0, 0.0, 0.0};
      property.Get(values, eZnxDouble3);
      return component >= 0 && component < 3 ? ZnxV5Finite(values[component]) : 0.0;
    }
    default: return 0.0;
  }
}

}  // namespace

void ZnxLegacyV5Writer::WriteCharacters(ZnxScene* scene) {
  // One CHARACTER block per scene character in index order; WriteCharacter skips null entries,
  // writing nothing for them.
  for (int32_t i = 0; i < scene->GetCharacterCount(); ++i) WriteCharacter(scene, i);
}

// Writes one character in a fixed order, each part in its own named block: header fields, the
// single-element links, each link group in table order, the filter parameters, the game-mode
// parent group and the control set. Links and groups are written forced or mandatory, so required
// entries appear even when the character has no link for them.
void ZnxLegacyV5Writer::WriteCharacter(ZnxScene* scene, int32_t index) {
  ZnxCharacter* character = scene->GetCharacter(index);
  if (!character) return;
  ZnxFieldStream* s = mStream;
  s->BeginField("CHARACTER");
  s->BeginBlock();
  s->WriteIntField("CHARACTERIZE", 1);
  s->WriteIntField("LOCK_XFORM", 0);
  s->WriteIntField("LOCK_PICK", 0);
  s->WriteStringField("CONSTRAINT", character->GetNameWithNameSpacePrefix().CStr());
  const int32_t input = character->GetInputType();
  s->WriteIntField("INPUTOUTPUTTYPE", input);
  s->WriteIntField("ACTORINDEX", -1);
  int32_t inputIndex = -1;
  // CHARACTERINDEX is the scene index of the input character, or -1 when the input is not a
  // character or is not found. If several indices match, the last one is kept.
  if (input == ZnxCharacter::eInputCharacter) {
    ZnxObject* source = character->GetInputObject();
    for (int32_t i = 0; i < scene->GetCharacterCount(); ++i)
      if (source && scene->GetCharacter(i) == source) inputIndex = i;
  }
  s->WriteIntField("CHARACTERINDEX", inputIndex);
  // Each pair is a field name and the character element id passed to WriteCharacterLink. They are
  // written forced, so each block exists, with default offsets, when the link is absent.
  const std::pair<const char*, int32_t> singles[] = {
      {"REFERENCE", 67}, {"LEFT_FLOOR", 68}, {"RIGHT_FLOOR", 69}, {"LEFT_HANDFLOOR", 96}, {"RIGHT_HANDFLOOR", 97}};
  for (const auto& single : singles) {
    s->BeginField(single.first);
    s->BeginBlock();
    WriteCharacterLink(character, single.second, scene, true);
    s->EndBlock();
    s->EndField();
  }
  for (const CharactersGroupField& group : kCharactersGroups) {
    s->BeginField(group.mField);
    s->BeginBlock();
    WriteCharacterLinkGroup(character, group.mGroup, scene, true);
    s->EndBlock();
    s->EndField();
  }
  s->BeginField("FILTERSET");
  s->BeginBlock();
  WriteCharacterFilterSet(character);
  s->EndBlock();
  s->EndField();
  s->BeginField("GAMEMODEPARENT");
  s->BeginBlock();
  WriteCharacterLinkGroup(character, eCharacterGroupGameModeParent, scene, true);
  s->EndBlock();
  s->EndField();
  s->BeginField("TQ_CONTROLSET");
  s->BeginBlock();
  // The TQ_CONTROLSET block is written even without a control set, and is then left empty.
  if (ZnxControlSet* controlSet = character->GetControlSet()) WriteControlSet(controlSet, scene, true);
  s->EndBlock();
  s->EndField();
  s->EndBlock();
  s->EndField();
}

// Writes one LINK per group position, named by the group's node name. An absent link is skipped
// unless mandatory is set and the position's node version is at most 4000; such forced entries are
// written with default offsets.
void ZnxLegacyV5Writer::WriteCharacterLinkGroup(ZnxCharacter* character, int32_t group, ZnxScene* scene,
                                                bool mandatory) {
  for (int32_t position = 0; position < GetCharacterGroupCount(group); ++position) {
    const int32_t element = GetCharacterGroupElementByIndex(group, position);
    ZnxCharacterLink link;
    const bool present = CharactersLinkPresent(character, element, scene, &link);
    const bool forced = mandatory && GetCharacterGroupNodeVersion(group, position) <= 4000;
    if (!present && !forced) continue;
    mStream->BeginField("LINK");
    mStream->WriteString(GetCharacterGroupNodeName(group, position));
    mStream->BeginBlock();
    WriteCharacterLink(character, element, scene, forced);
    mStream->EndBlock();
    mStream->EndField();
  }
}

void ZnxLegacyV5Writer::WriteCharacterLink(ZnxCharacter* character, int32_t element, ZnxScene* scene, bool forced) {
  ZnxCharacterLink link;
  const bool present = CharactersLinkPresent(character, element, scene, &link);
  if (!present && !forced) return;
  // Defaults for an absent forced link: zero translation and rotation, unit scale.
  ZnxVector4 t(0.0, 0.0, 0.0, 0.0), r(0.0, 0.0, 0.0, 0.0), sc(1.0, 1.0, 1.0, 0.0);
  if (present) {
    // MODEL and NAME are written independently, so a link can carry either or both.
    if (link.mNode) mStream->WriteStringField("MODEL", link.mNode->GetNameWithNameSpacePrefix().CStr());
    if (!link.mTemplateName.IsEmpty()) mStream->WriteStringField("NAME", link.mTemplateName.CStr());
    t = link.mOffsetT;
    r = link.mOffsetR;
    sc = link.mOffsetS;
  }
  static const char* const kNames[] = {"TOFFSETX", "TOFFSETY", "TOFFSETZ", "ROFFSETX", "ROFFSETY",
                                       "ROFFSETZ", "SOFFSETX", "SOFFSETY", "SOFFSETZ"};
  const double values[9] = {t[0], t[1], t[2], r[0], r[1], r[2], sc[0], sc[1], sc[2]};
  for (int32_t pass = 0; pass < (forced ? 2 : 1); ++pass)
    for (int32_t i = 0; i < 9; ++i) mStream->WriteDoubleField(kNames[i], ZnxV5Finite(values[i]));
}

// Writes one PARAM block for each entry of ZnxCharacter's parameter table, in table order; a
// missing property never skips an entry. MODE falls back to 0. MIN and MAX fall back to 0.0 when
// the value property is missing or lacks that limit. VALUE0 follows CharactersParameterValue.
void ZnxLegacyV5Writer::WriteCharacterFilterSet(ZnxCharacter* character) {
  for (int32_t i = 0; i < ZnxCharacter::GetParameterCount(); ++i) {
    const char* name = nullptr;
    const char* valueName = nullptr;
    const char* modeName = nullptr;
    int32_t component = 0;
    ZnxCharacter::GetParameter(i, name, valueName, modeName, component);
    const ZnxProperty value = valueName ? character->FindProperty(valueName) : ZnxProperty();
    const ZnxProperty mode = modeName ? character->FindProperty(modeName) : ZnxProperty();
    int32_t modeValue = 0;
    if (mode.IsValid()) mode.Get(&modeValue, eZnxInt);
    mStream->BeginField("PARAM");
    mStream->BeginBlock();
    mStream->WriteStringField("NAME", name ? name : "");
    mStream->WriteIntField("MODE", modeValue);
    mStream->WriteDoubleField("MIN", value.IsValid() && value.HasMinLimit() ? ZnxV5Finite(value.GetMinLimit()) : 0.0);
    mStream->WriteDoubleField("MAX", value.IsValid() && value.HasMaxLimit() ? ZnxV5Finite(value.GetMaxLimit()) : 0.0);
    mStream->WriteDoubleField("VALUE0", CharactersParameterValue(character, valueName, component));
    mStream->EndBlock();
    mStream->EndField();
  }
}

// Mirrors the character layout: header flags, the reference link, every group except PROPS, then
// the effector and auxiliary effector lists. Unlike the character's forced reference, this
// REFERENCE block gets fields only when the control set has that link.
void ZnxLegacyV5Writer::WriteControlSet(ZnxControlSet* controlSet, ZnxScene* scene, bool mandatory) {
  ZnxFieldStream* s = mStream;
  s->WriteIntField("TYPE", controlSet->GetType());
  s->WriteIntField("LOCK_XFORM", controlSet->GetLockTransform() ? 1 : 0);
  s->WriteIntField("LOCK_PICK", controlSet->GetLockPick() ? 1 : 0);
  s->BeginField("REFERENCE");
  s->BeginBlock();
  WriteControlSetLink(controlSet, kZnxCharacterReferenceNode, scene);
  s->EndBlock();
  s->EndField();
  for (const CharactersGroupField& group : kCharactersGroups) {
    if (group.mGroup == eCharacterGroupProps) continue;
    s->BeginField(group.mField);
    s->BeginBlock();
    WriteControlSetLinkGroup(controlSet, group.mGroup, scene, mandatory);
    s->EndBlock();
    s->EndField();
  }
  s->BeginField("EFFECTOR");
  s->BeginBlock();
  for (int32_t i = 0; i < ZnxControlSet::kEffectorCount; ++i) WriteEffector(controlSet, i, scene);
  s->EndBlock();
  s->EndField();
  s->BeginField("EFFECTOR_AUX1");
  s->BeginBlock();
  for (int32_t i = 0; i < ZnxControlSet::kEffectorCount; ++i) WriteEffectorAux(controlSet, i, scene);
  s->EndBlock();
  s->EndField();
}

// Same selection as WriteCharacterLinkGroup, but presence also accepts the control set link's own
// name. A forced position without a present link gets an empty LINK block.
void ZnxLegacyV5Writer::WriteControlSetLinkGroup(ZnxControlSet* controlSet, int32_t group, ZnxScene* scene,
                                                 bool mandatory) {
  for (int32_t position = 0; position < GetCharacterGroupCount(group); ++position) {
    const int32_t element = GetCharacterGroupElementByIndex(group, position);
    ZnxControlSetLink link;
    const bool present = controlSet->GetLink(element, &link) &&
                         (CharactersInScene(link.mNode, scene) || !link.mName.IsEmpty());
    const bool forced = mandatory && GetCharacterGroupNodeVersion(group, position) <= 4000;
    if (!present && !forced) continue;
    mStream->BeginField("LINK");
    mStream->WriteString(GetCharacterGroupNodeName(group, position));
    mStream->BeginBlock();
    if (present) WriteControlSetLink(controlSet, element, scene);
    mStream->EndBlock();
    mStream->EndField();
  }
}

// Writes MODEL only for a node in this scene and NAME only when it is set; a link that GetLink
// cannot supply writes nothing.
void ZnxLegacyV5Writer::WriteControlSetLink(ZnxControlSet* controlSet, int32_t element, ZnxScene* scene) {
  ZnxControlSetLink link;
  if (!controlSet->GetLink(element, &link)) return;
  if (CharactersInScene(link.mNode, scene))
    mStream->WriteStringField("MODEL", link.mNode->GetNameWithNameSpacePrefix().CStr());
  if (!link.mName.IsEmpty()) mStream->WriteStringField("NAME", link.mName.CStr());
}

void ZnxLegacyV5Writer::WriteEffector(ZnxControlSet* controlSet, int32_t index, ZnxScene* scene) {
  ZnxEffector effector;
  // An effector is written only when the control set has it and its node is in this scene, so
  // EFFECTOR may hold fewer LINK entries than kEffectorCount. Its five flags are written as 0 or
  // 1.
  if (!controlSet->GetEffector(index, &effector) || !CharactersInScene(effector.mNode, scene)) return;
  mStream->BeginField("LINK");
  mStream->BeginBlock();
  const char* name = ZnxControlSet::GetEffectorName(index);
  mStream->WriteStringField("NAME", name ? name : "");
  mStream->WriteStringField("MODEL", effector.mNode->GetNameWithNameSpacePrefix().CStr());
  mStream->WriteIntField("SHOW", effector.mShow ? 1 : 0);
  mStream->WriteIntField("TACTIVE", effector.mTActive ? 1 : 0);
  mStream->WriteIntField("RACTIVE", effector.mRActive ? 1 : 0);
  mStream->WriteIntField("CANDIDATE_TACTIVE", effector.mCandidateTActive ? 1 : 0);
  mStream->WriteIntField("CANDIDATE_RACTIVE", effector.mCandidateRActive ? 1 : 0);
  mStream->EndBlock();
  mStream->EndField();
}

void ZnxLegacyV5Writer::WriteEffectorAux(ZnxControlSet* controlSet, int32_t index, ZnxScene* scene) {
  ZnxNode* node = nullptr;
  // Like WriteEffector, but for the node that GetEffectorAux returns when passed 1 as its last
  // argument. Only NAME and MODEL are written.
  if (!controlSet->GetEffectorAux(index, &node, 1) || !CharactersInScene(node, scene)) return;
  mStream->BeginField("LINK");
  mStream->BeginBlock();
  const char* name = ZnxControlSet::GetEffectorName(index);
  mStream->WriteStringField("NAME", name ? name : "");
  mStream->WriteStringField("MODEL", node->GetNameWithNameSpacePrefix().CStr());
  mStream->EndBlock();
  mStream->EndField();
}

// Writes one Pose block per character pose, with its scene inside a PoseScene block. A failed pose
// does not stop the loop; the result is false if any pose failed.
bool ZnxLegacyV5Writer::WriteCharacterPoses(ZnxScene* scene) {
  bool written = true;
  for (int32_t i = 0; i < scene->GetCharacterPoseCount(); ++i) {
    ZnxCharacterPose* pose = scene->GetCharacterPose(i);
    if (!pose) continue;
    mStream->BeginField("Pose");
    mStream->WriteZnxString(pose->GetNameWithNameSpacePrefix());
    mStream->BeginBlock();
    mStream->WriteStringField("Type", "CharacterPose");
    mStream->BeginField("PoseScene");
    mStream->BeginBlock();
    // The call comes first in the && so every pose scene is still written after an earlier
    // failure.
    written = WriteCharacterPoseScene(pose) && written;
    mStream->EndBlock();
    mStream->EndField();
    mStream->EndBlock();
    mStream->EndField();
  }
  return written;
}

// Writes the pose scene into this same stream through a temporary exporter. A pose without a scene
// leaves PoseScene empty and returns true. If the exporter cannot be created, this returns false
// before any option is changed.
bool ZnxLegacyV5Writer::WriteCharacterPoseScene(ZnxCharacterPose* pose) {
  ZnxScene* poseScene = pose->GetPoseScene();
  if (!poseScene) return true;
  ZnxExporter* exporter = ZnxExporter::Create(mManager, "");
  if (!exporter) return false;
  exporter->SetIOSettings(mIOSettings);
  // The pose scene is written with the section options off; the caller's values come back,
  // "EMBEDDED" included.
  static const char* const kOff[] = {"Model", "Material", "Texture", "Shape",          "Gobo",
                                     "Pivot", "Animation", "Global_Settings", "EMBEDDED"};
  // saved[i] holds the prior value for kOff[i], and the restore loop relies on that order. Without
  // IO settings every saved value is false and nothing is set or restored.
  std::vector<bool> saved;
  for (const char* name : kOff) {
    const ZnxString path = ZnxString("Export|AdvOptGrp|Znx|") + name;
    saved.push_back(mIOSettings ? mIOSettings->GetBoolProp(path.CStr(), false) : false);
    if (mIOSettings) mIOSettings->SetBoolProp(path.CStr(), false);
  }
  const bool written = exporter->ExportLegacyContent(poseScene, mStream);
  // An error is recorded only when none is set yet, so the first failure's message is kept. An
  // empty exporter message is replaced by a generic cause.
  if (!written && mStatus && !mStatus->Error()) {
    const char* cause = exporter->GetStatus().GetErrorString();
    mStatus->SetCodeFormatted(ZnxStatus::UnknownError, "Character pose %s not written: %s", pose->GetName(),
                              cause && *cause ? cause : "the pose scene could not be written");
  }
  exporter->Destroy();
  // Options are restored after the exporter is destroyed, whether or not the write succeeded.
  for (size_t i = 0; i < saved.size() && mIOSettings; ++i)
    mIOSettings->SetBoolProp((ZnxString("Export|AdvOptGrp|Znx|") + kOff[i]).CStr(), saved[i]);
  return written;
}

// Writes each pose as a BindPose or RestPose block. NbPoseNodes matches the number of PoseNode
// blocks, since WritePoseNodes skips no index.
void ZnxLegacyV5Writer::WritePoses(ZnxScene* scene) {
  for (int32_t i = 0; i < scene->GetPoseCount(); ++i) {
    ZnxPose* pose = scene->GetPose(i);
    if (!pose) continue;
    mStream->BeginField("Pose");
    mStream->WriteZnxString(pose->GetNameWithNameSpacePrefix());
    mStream->BeginBlock();
    mStream->WriteStringField("Type", pose->IsBindPose() ? "BindPose" : "RestPose");
    mStream->WriteIntField("NbPoseNodes", pose->GetCount());
    WritePoseNodes(pose);
    mStream->EndBlock();
    mStream->EndField();
  }
}

void ZnxLegacyV5Writer::WritePoseNodes(ZnxPose* pose) {
  for (int32_t i = 0; i < pose->GetCount(); ++i) {
    ZnxNode* node = pose->GetNode(i);
    mStream->BeginField("PoseNode");
    mStream->BeginBlock();
    // A null node keeps its entry with an empty name, so NbPoseNodes stays accurate.
    mStream->WriteStringField("Node", node ? node->GetNameWithNameSpacePrefix().CStr() : "");
    const ZnxMatrix& matrix = pose->GetMatrix(i);
    double values[16];
    // Flattens the matrix row by row: matrix[row][column] goes to values[row * 4 + column], so row
    // 3, column 0 lands at index 12.
    for (int32_t row = 0; row < 4; ++row)
      for (int32_t column = 0; column < 4; ++column) values[row * 4 + column] = ZnxV5Finite(matrix[row][column]);
    mStream->WriteDoublesField("Matrix", values, 16);
    // Only rest poses record whether each matrix is local; bind poses write no Local field.
    if (!pose->IsBindPose()) mStream->WriteIntField("Local", pose->IsLocalMatrix(i) ? 1 : 0);
    mStream->EndBlock();
    mStream->EndField();
  }
}

// Writes nothing when the scene has no characters. Otherwise it writes one Character constraint
// per non-null character inside a single constraint group, so null entries make the list shorter
// than the character count.
void ZnxLegacyV5Writer::WriteConstraints(ZnxScene* scene) {
  if (scene->GetCharacterCount() == 0) return;
  mStream->BeginField("Constraints");
  mStream->BeginBlock();
  mStream->WriteDoubleField("Version", 4.0);
  mStream->BeginField("Group");
  mStream->WriteString("Constraint Group");
  mStream->BeginBlock();
  for (int32_t i = 0; i < scene->GetCharacterCount(); ++i) {
    ZnxCharacter* character = scene->GetCharacter(i);
    if (!character) continue;
    mStream->BeginField("Constraint");
    mStream->WriteZnxString(character->GetNameWithNameSpacePrefix());
    mStream->BeginBlock();
    mStream->WriteStringField("Type", "Character");
    mStream->WriteIntField("MultiLayer", 1);
    mStream->WriteStringField("Flags", "Active");
    mStream->WriteStringField("Description", "Character");
    mStream->EndBlock();
    mStream->EndField();
  }
  mStream->EndBlock();
  mStream->EndField();
  mStream->EndBlock();
  mStream->EndField();
}
