// Characters, control sets and gobos of a version-5 file: a character's links, groups, filter
// parameters and control set, the old layout's "CHARACTER" fields with their inputs, and the
// gobos the "GoboManager" block gives to lights.

#include <cstring>
#include <string>
#include <vector>

#include "sdk/foundation/znx_type_codes.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/io/native/znx_legacy_v5_blocks.h"
#include "sdk/io/native/znx_legacy_v5_reader.h"
#include "sdk/io/native/znx_native_character_fields.h"
#include "sdk/object/znx_property.h"
#include "sdk/scene/znx_light.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/shading/znx_character.h"
#include "sdk/shading/znx_control_set.h"
#include "sdk/shading/znx_control_set_plug.h"

namespace {

// The control set's groups: the character's groups without the props.
struct V5ControlSetGroup {
  // Name of the sub-block inside a "CONTROLSET" block that holds this group's links.
  const char* field;
  // Group id handed to ZnxNativeReadCharacterGroup, which reports each element it reads back to
  // ReadControlSetLink.
  int32_t group;
};
// ReadControlSet reads these in this order, one optional block per entry.
constexpr V5ControlSetGroup kV5ControlSetGroups[] = {
    {"BASE", eCharacterGroupBase},         {"AUXILIARY", eCharacterGroupAuxiliary},
    {"SPINE", eCharacterGroupSpine},       {"NECK", eCharacterGroupNeck},
    {"ROLL", eCharacterGroupRoll},         {"SPECIAL", eCharacterGroupSpecial},
    {"LEFTHAND", eCharacterGroupLeftHand}, {"RIGHTHAND", eCharacterGroupRightHand},
    {"LEFTFOOT", eCharacterGroupLeftFoot}, {"RIGHTFOOT", eCharacterGroupRightFoot},
};

// One filter parameter onto the character's property it maps to.
void V5CharactersApplyParameter(ZnxCharacter* character, const char* name, int32_t mode, double value, double minimum,
                                double maximum) {
  const char* valueName = nullptr;
  const char* modeName = nullptr;
  int32_t component = 0;
  // FindParameter turns the file's parameter name into the name of a value property, the name of a
  // mode property and a vector component. A name it does not know is dropped here, before either
  // property is touched.
  if (!ZnxCharacter::FindParameter(name, valueName, modeName, component)) return;
  // A null value name leaves an invalid property, so only the mode below can still be applied.
  ZnxProperty property = valueName ? character->FindProperty(valueName) : ZnxProperty();
  if (property.IsValid()) {
    switch (property.GetPropertyDataType().GetType()) {
      case eZnxInt:
      case eZnxEnum:
        // The double is truncated toward zero, so a stored 2.7 sets 2 and -1.5 sets -1.
        property.Set<int32_t>(static_cast<int32_t>(value));
        break;
      case eZnxBool:
        // Any positive value is true; 0 and negatives are false.
        property.Set<bool>(value > 0.0);
        break;
      case eZnxDouble:
        property.Set<double>(value);
        break;
      // Only one component comes from this parameter and the others keep what the property already
      // holds, so a vector can arrive as three separate parameters.
      case eZnxDouble3: {
        const ZnxVector4 current = property.GetDouble4();
        double values[3] = {current[0], current[1], current[2]};
        // For current (1, 2, 3), component 1 and value 5, the property becomes (1, 5, 3). A
        // component outside 0..2 writes the current values back unchanged.
        if (component >= 0 && component < 3) values[component] = value;
        property.Set(values, eZnxDouble3);
        break;
      }
      default:
        break;
    }
    // Limits are set on every valid property, including types the switch leaves alone.
    property.SetLimits(minimum, maximum);
  }
  ZnxProperty modeProperty = modeName ? character->FindProperty(modeName) : ZnxProperty();
  if (!modeProperty.IsValid()) return;
  const int32_t type = modeProperty.GetPropertyDataType().GetType();
  // A bool mode is true only for mode 1; any other number, 0 or 2 alike, gives false.
  if (type == eZnxBool) modeProperty.Set<bool>(mode == 1);
  // An enum mode takes the number as it stands; any other property type ignores the mode.
  if (type == eZnxEnum) modeProperty.Set<int32_t>(mode);
}

// A gobo of the "GoboManager" block.
struct V5Gobo {
  // Gobo name with any type prefix cut off; "LightGobo" entries are matched against it.
  ZnxString name;
  // Media path written to a light's FileName when a "LightGobo" entry picks this gobo.
  ZnxString path;
  // The file may leave them out: then the light draws none of them.
  bool flags[3] = {false, false, false};
};

}  // namespace

ZnxNode* ZnxLegacyV5Reader::FindModelByName(const char* name) {
  // A null name is looked up as an empty string rather than passed on.
  return static_cast<ZnxNode*>(mModels.Find(name ? name : ""));
}

void ZnxLegacyV5Reader::ReadCharacterLinkBlock(ZnxCharacter* character, int32_t element) {
  // An element the character has no link record for is skipped without reading any of its fields.
  if (!character->GetLinkRecord(element)) return;
  ZnxCharacterLink fresh;
  // Only the old layout names the linked model in a MODEL field; the new layout leaves the fresh
  // link's node as constructed.
  if (IsOldLayout()) fresh.mNode = FindModelByName(StripTypePrefix(mStream->ReadStringField("MODEL", "")));
  // The link is reset before its fields are read, so nothing from an earlier link of this element
  // survives.
  character->SetLink(element, fresh, true);
  ZnxNativeReadCharacterLinkFields(mStream, character->GetLinkRecord(element));
}

ZnxLegacyV5CharacterInput ZnxLegacyV5Reader::ReadCharacter(ZnxCharacter* character) {
  ZnxFieldStream* stream = mStream;
  ZnxLegacyV5CharacterInput input;
  // When either is missing, a default input comes back and nothing is read.
  if (!character || !stream) return input;
  const bool old = IsOldLayout();
  // Only the new layout stores the character's properties here.
  if (!old) ReadProperties(character);
  // These flags are read only to step past them; their values are dropped.
  for (const char* unused : {"CHARACTERIZE", "LOCK_XFORM", "LOCK_PICK"}) stream->ReadBoolField(unused, false);
  if (old) {
    stream->ReadStringField("CONSTRAINT", "");
    // The character's current input type is the fallback when the field is absent.
    input.mType = stream->ReadIntField("INPUTOUTPUTTYPE", character->GetInputType());
    // Type 0 takes its index from ACTORINDEX and type 1 from CHARACTERINDEX; any other type keeps
    // the default index.
    if (input.mType == 0) input.mIndex = stream->ReadIntField("ACTORINDEX", -1);
    if (input.mType == 1) input.mIndex = stream->ReadIntField("CHARACTERINDEX", -1);
  }
  // Each block of the shared table is optional. A link block reads one element, and a group block
  // reads every element the group lists.
  for (const ZnxNativeCharacterBlock& block : kZnxNativeCharacterBlocks) {
    ZnxLegacyV5InBlock(stream, block.field, [&] {
      if (block.link) {
        ReadCharacterLinkBlock(character, block.index);
      } else {
        ZnxNativeReadCharacterGroup(stream, block.index,
                                    [&](int32_t element) { ReadCharacterLinkBlock(character, element); });
      }
    });
  }
  // The game-mode parent group, the filter set and the control set are read only for the old
  // layout.
  if (!old) return input;
  ZnxLegacyV5InBlock(stream, "GAMEMODEPARENT", [&] {
    ZnxNativeReadCharacterGroup(stream, eCharacterGroupGameModeParent,
                                [&](int32_t element) { ReadCharacterLinkBlock(character, element); });
  });
  ZnxLegacyV5InBlock(stream, "FILTERSET", [&] { ReadFilterSet(character); });
  // TQ_CONTROLSET is read only when no CONTROLSET block was found, so at most one of them fills
  // the control set.
  if (!ZnxLegacyV5InBlock(stream, "CONTROLSET", [&] { ReadControlSet(character->GetControlSet()); })) {
    ZnxLegacyV5InBlock(stream, "TQ_CONTROLSET", [&] { ReadControlSet(character->GetControlSet()); });
  }
  return input;
}

void ZnxLegacyV5Reader::ReadFilterSet(ZnxCharacter* character) {
  ZnxFieldStream* stream = mStream;
  ZnxLegacyV5EachBlock(stream, "PARAM", [&] {
    // Each field has a fallback, so a PARAM block missing fields still applies; with no VALUE, MIN
    // or MAX it sets 0 with limits 0 to 0.
    const std::string name = stream->ReadStringField("NAME", "PARAM");
    const int32_t mode = stream->ReadIntField("MODE", 0);
    const double value = stream->ReadDoubleField("VALUE", 0.0);
    stream->ReadDoubleField("VALUE0", value);  // read and not used
    const double minimum = stream->ReadDoubleField("MIN", 0.0);
    const double maximum = stream->ReadDoubleField("MAX", 0.0);
    V5CharactersApplyParameter(character, name.c_str(), mode, value, minimum, maximum);
  });
}

void ZnxLegacyV5Reader::ReadControlSetLink(ZnxControlSet* controlSet, int32_t element) {
  ZnxControlSetLink link;
  // Unlike ReadCharacterLinkBlock, this reads MODEL in both layouts.
  link.mNode = FindModelByName(StripTypePrefix(mStream->ReadStringField("MODEL", "")));
  link.mName = mStream->ReadStringField("NAME", "");
  // Only a link that IsSet accepts reaches the control set; otherwise the element keeps whatever
  // link it had.
  if (link.IsSet()) controlSet->SetLink(element, link);
}

void ZnxLegacyV5Reader::ReadControlSet(ZnxControlSet* controlSet) {
  ZnxFieldStream* stream = mStream;
  if (!controlSet) return;
  // Each field falls back to the control set's current value, so an absent field leaves it as it
  // was. The lock flags are stored as integers, and any nonzero value means true.
  controlSet->SetType(stream->ReadIntField("TYPE", controlSet->GetType()));
  controlSet->SetLockTransform(stream->ReadIntField("LOCK_XFORM", controlSet->GetLockTransform() ? 1 : 0) != 0);
  controlSet->SetLockPick(stream->ReadIntField("LOCK_PICK", controlSet->GetLockPick() ? 1 : 0) != 0);
  ZnxLegacyV5InBlock(stream, "REFERENCE", [&] { ReadControlSetLink(controlSet, 67); });
  for (const V5ControlSetGroup& group : kV5ControlSetGroups) {
    ZnxLegacyV5InBlock(stream, group.field, [&] {
      ZnxNativeReadCharacterGroup(stream, group.group,
                                  [&](int32_t element) { ReadControlSetLink(controlSet, element); });
    });
  }
  ZnxLegacyV5InBlock(stream, "EFFECTOR", [&] {
    ZnxLegacyV5EachBlock(stream, "LINK", [&] {
      // If the index has no effector record, this LINK block ends before its other fields are
      // read.
      const int32_t index = ZnxControlSet::GetEffectorIndex(stream->ReadStringField("NAME", "Unknown"));
      const ZnxEffector* current = controlSet->GetEffectorRecord(index);
      if (!current) return;
      // Edits go to a copy, so the control set changes only once a model has also been found.
      ZnxEffector effector = *current;
      ZnxNode* node = FindModelByName(StripTypePrefix(stream->ReadStringField("MODEL", "")));
      auto flag = [&](const char* field, bool fallback) { return stream->ReadIntField(field, fallback ? 1 : 0) != 0; };
      // Each flag falls back to the effector's current value.
      effector.mShow = flag("SHOW", effector.mShow);
      effector.mTActive = flag("TACTIVE", effector.mTActive);
      effector.mRActive = flag("RACTIVE", effector.mRActive);
      effector.mCandidateTActive = flag("CANDIDATE_TACTIVE", effector.mCandidateTActive);
      effector.mCandidateRActive = flag("CANDIDATE_RACTIVE", effector.mCandidateRActive);
      // Without a model found by name, the flags just read are discarded and the effector stays as
      // it was.
      if (!node) return;
      effector.mNode = node;
      controlSet->SetEffector(index, effector);
    });
  });
  ZnxLegacyV5InBlock(stream, "EFFECTOR_AUX1", [&] {
    ZnxLegacyV5EachBlock(stream, "LINK", [&] {
      const int32_t index = ZnxControlSet::GetEffectorIndex(stream->ReadStringField("NAME", "Unknown"));
      ZnxNode* node = FindModelByName(stream->ReadStringField("MODEL", ""));
      // Only a non-negative index with a found model is stored, always as auxiliary 1.
      if (index >= 0 && node) controlSet->SetEffectorAux(index, node, 1);
    });
  });
}

void ZnxLegacyV5Reader::ReadOldLayoutCharacters(ZnxScene* scene) {
  ZnxFieldStream* stream = mStream;
  std::vector<ZnxLegacyV5CharacterInput> inputs;
  std::vector<ZnxCharacter*> created;
  // Counts characters without a CONSTRAINT field, so they are named Character, Character1,
  // Character2 and so on.
  int32_t unnamed = 0;
  const int32_t count = stream->GetFieldCount("CHARACTER");
  for (int32_t i = 0; i < count; ++i) {
    // An occurrence that cannot be opened is skipped.
    if (!stream->OpenFieldOccurrence("CHARACTER", i)) continue;
    if (stream->HasBlock() && stream->EnterBlock()) {
      std::string name;
      if (stream->OpenField("CONSTRAINT")) {
        // The constraint's name, with its prefix cut, names the character. An empty CONSTRAINT
        // field gives an empty name and does not advance the unnamed counter.
        name = StripTypePrefix(stream->GetRemainingValueCount() > 0 ? stream->ReadString() : "");
        stream->CloseField();
      } else {
        name = unnamed == 0 ? "Character" : "Character" + std::to_string(unnamed);
        ++unnamed;
      }
      // A negative index means the scene made no character, and the block's fields are then left
      // unread.
      const int32_t index = scene->CreateCharacter(name.c_str());
      if (ZnxCharacter* character = index >= 0 ? scene->GetCharacter(index) : nullptr) {
        // inputs and created grow together, so entry i of one matches entry i of the other in the
        // second pass.
        inputs.push_back(ReadCharacter(character));
        created.push_back(character);
      }
      stream->LeaveBlock();
    }
    stream->CloseField();
  }
  // Inputs are wired only after every character exists, so a CHARACTERINDEX may name a character
  // that comes later in the file. The index is checked against the scene's whole character list.
  const int32_t characters = scene->GetCharacterCount();
  for (size_t i = 0; i < created.size(); ++i) {
    ZnxCharacter* character = created[i];
    const ZnxLegacyV5CharacterInput& input = inputs[i];
    ZnxControlSetPlug* plug = nullptr;
    ZnxControlSet* controlSet = character->GetControlSet();
    // Only a control set with a nonzero type gets a plug, named after the character, e.g.
    // "Character_Ctrl".
    if (controlSet && controlSet->GetType() != 0) {
      const ZnxString plugName = ZnxString(character->GetName()) + "_Ctrl";
      const int32_t at = scene->CreateControlSetPlug(plugName.CStr());
      plug = at >= 0 ? scene->GetControlSetPlug(at) : nullptr;
      if (plug) controlSet->ToPlug(plug);
    }
    // An index outside 0..count-1 leaves the character without an input.
    if (input.mType == ZnxCharacter::eInputCharacter && input.mIndex >= 0 && input.mIndex < characters) {
      character->SetInput(ZnxCharacter::eInputCharacter, scene->GetCharacter(input.mIndex));
    } else if (input.mType == ZnxCharacter::eInputControlSetPlug && plug) {
      character->SetInput(ZnxCharacter::eInputControlSetPlug, plug);
    }
  }
}

void ZnxLegacyV5Reader::ReadGobos(ZnxScene* scene) {
  ZnxFieldStream* stream = mStream;
  std::vector<V5Gobo> gobos;
  ZnxLegacyV5EachBlock(stream, "Gobo", [&] {
    V5Gobo gobo;
    gobo.name = StripTypePrefix(stream->ReadStringField("GoboName", ""));
    gobo.path = stream->ReadStringField("GoboPath", "");
    if (stream->OpenField("DrawComponent")) {
      // DrawComponent holds up to three values, used for ground projection, volumetric light and
      // front-facing volumetric light in that order; each missing value stays false.
      for (bool& flag : gobo.flags) flag = stream->GetRemainingValueCount() > 0 && stream->ReadBool();
      stream->CloseField();
    }
    gobos.push_back(gobo);
  });
  ZnxNode* root = scene->GetRootNode();
  const int32_t uses = stream->GetFieldCount("LightGobo");
  // Without a root node no gobo is applied, though the gobo blocks were still read.
  for (int32_t i = 0; root && i < uses; ++i) {
    if (!stream->OpenFieldOccurrence("LightGobo", i)) continue;
    // Each "LightGobo" holds the light's name and then the gobo's name, both with any type prefix
    // cut; a missing value reads as empty.
    const std::string lightName = StripTypePrefix(stream->GetRemainingValueCount() > 0 ? stream->ReadString() : "");
    const std::string goboName = StripTypePrefix(stream->GetRemainingValueCount() > 0 ? stream->ReadString() : "");
    stream->CloseField();
    // The light is searched recursively below the root; a node without a light is skipped below.
    ZnxNode* node = root->FindChild(lightName.c_str(), true);
    ZnxLight* light = node ? node->GetLight() : nullptr;
    const V5Gobo* gobo = nullptr;
    // When several gobos share a name, the first one read wins.
    for (const V5Gobo& candidate : gobos) {
      if (candidate.name == goboName.c_str()) {
        gobo = &candidate;
        break;
      }
    }
    // If either the light or the gobo is missing, the light is left untouched.
    if (!light || !gobo) continue;
    light->FileName.Set<ZnxString>(gobo->path);
    light->DrawGroundProjection.Set<bool>(gobo->flags[0]);
    light->DrawVolumetricLight.Set<bool>(gobo->flags[1]);
    light->DrawFrontFacingVolumetricLight.Set<bool>(gobo->flags[2]);
  }
}
