// Characters, control sets and gobos of old-layout version-5 files: character names, links by
// position and by name, rotation spaces, filter parameters, control sets with their plugs and
// inputs, and gobos on lights.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "sdk/foundation/znx_test_folder.h"
#include "sdk/foundation/znx_type_codes.h"
#include "sdk/io/native/znx_legacy_v5_test_files.h"
#include "sdk/object/znx_property.h"
#include "sdk/scene/znx_light.h"
#include "sdk/scene/znx_node.h"
#include "sdk/shading/znx_character.h"
#include "sdk/shading/znx_character_nodes.h"
#include "sdk/shading/znx_control_set.h"
#include "sdk/shading/znx_control_set_plug.h"

namespace {

// Writes a field with an empty name through WriteLegacyV5Object and lets body fill its block; one
// CHARACTER below passes no body at all.
void CharacterBlockField(ZnxFieldStream& w, const char* field, const std::function<void()>& body) {
  WriteLegacyV5Object(w, field, "", nullptr, body);
}

// A "LINK" field, named or not, whose block names its model.
void CharacterLinkField(ZnxFieldStream& w, const char* name, const char* model, const std::function<void()>& more = nullptr) {
  // The block is written even when model and more are null; MODEL comes first and any further
  // fields follow it.
  w.BeginField("LINK");
  if (name) w.WriteString(name);
  w.BeginBlock();
  if (model) w.WriteStringField("MODEL", model);
  if (more) more();
  w.EndBlock();
  w.EndField();
}

// Declares a Null model "Model::" + name, which gives the links a node they can find by its bare
// name.
void CharacterNull(ZnxFieldStream& w, const char* name) {
  WriteLegacyV5Object(w, "Model", (std::string("Model::") + name).c_str(), nullptr,
                      [&] { w.WriteStringField("Type", "Null"); });
}

// The filter parameter whose value property has that data type, with its property name.
bool CharacterParameterOfType(ZnxCharacter* character, int32_t type, const char** parameter, const char** property) {
  // Walks the static parameter table and stops at the first entry whose value property exists on
  // this character with the asked data type. Entries without a name or value property are skipped,
  // and the outputs point at the table's own strings.
  for (int32_t i = 0; i < ZnxCharacter::GetParameterCount(); ++i) {
    const char* name = nullptr;
    const char* value = nullptr;
    const char* mode = nullptr;
    int32_t component = 0;
    ZnxCharacter::GetParameter(i, name, value, mode, component);
    if (!name || !value) continue;
    const ZnxProperty found = character->FindProperty(value);
    if (found.IsValid() && found.GetPropertyDataType().GetType() == type) {
      *parameter = name;
      *property = value;
      return true;
    }
  }
  return false;
}

// Each Read writes the same characters.znx at version 5700 and reads it back, so a later call
// replaces the earlier file; its asserts stop only Read, not the test.
class LegacyV5CharactersTest : public LegacyV5ReaderFixture {
 protected:
  void Read(const std::function<void(ZnxFieldStream&)>& body) {
    const std::string path = mFolder.Sub("characters.znx");
    ASSERT_TRUE(WriteLegacyV5TestFile(path, {5700, true, nullptr}, body));
    ASSERT_TRUE(ReadFile(path)) << mStatus.GetErrorString();
  }
  ZnxNode* Node(const char* name) { return mScene->GetRootNode()->FindChild(name); }
  // Returns null when the character has no link for that element.
  ZnxNode* LinkNode(ZnxCharacter* character, int32_t element) {
    ZnxCharacterLink link;
    return character->GetLink(element, &link) ? link.mNode : nullptr;
  }

  ZnxTestFolder mFolder;
};

// Writes groupSize + 1 unnamed spine links. With a group of 3, for example, links 0–2 go to Spine
// and the fourth, to Extra, is dropped. The named link in the left hand then takes spine element
// 1.
TEST_F(LegacyV5CharactersTest, NamesLinksAndRotationSpaces) {
  const int32_t groupSize = GetCharacterGroupCount(eCharacterGroupSpine);
  const char* spineName = GetCharacterGroupNodeName(eCharacterGroupSpine, 1);
  Read([&](ZnxFieldStream& w) {
    for (const char* name : {"Hips", "Spine", "Extra", "Hand"}) CharacterNull(w, name);
    CharacterBlockField(w, "CHARACTER", [&] {
      CharacterBlockField(w, "REFERENCE", [&] { w.WriteStringField("MODEL", "Model::Hips"); });
      // Unnamed links are the group's elements in order; one past the group's count is dropped.
      CharacterBlockField(w, "SPINE", [&] {
        for (int32_t i = 0; i <= groupSize; ++i) CharacterLinkField(w, nullptr, i == groupSize ? "Model::Extra" : "Model::Spine");
      });
      // A named link in the left hand whose name belongs to the spine goes to the spine.
      CharacterBlockField(w, "LEFTHAND", [&] {
        CharacterLinkField(w, (std::string("Link::") + spineName).c_str(), "Model::Hand", [&] {
          w.WriteDoubleField("SOFFSETY", 2.0);
          CharacterBlockField(w, "ROTATIONSPACE", [&] {
            const double minimum[3] = {10, 20, 30};
            w.WriteDoublesField("MIN", minimum, 3);
            w.WriteIntField("XMINENABLE", 1);
          });
        });
        CharacterLinkField(w, "Unknown element", "Model::Hips");
      });
    });
    // The second character is named Bob, its constraint's name without the prefix; the third, with
    // no block content, gets Character1 rather than repeating Character.
    CharacterBlockField(w, "CHARACTER", [&] { w.WriteStringField("CONSTRAINT", "Constraint::Bob"); });
    CharacterBlockField(w, "CHARACTER", nullptr);
  });
  ASSERT_EQ(mScene->GetCharacterCount(), 3);
  EXPECT_STREQ(mScene->GetCharacter(0)->GetName(), "Character");
  EXPECT_STREQ(mScene->GetCharacter(1)->GetName(), "Bob");
  EXPECT_STREQ(mScene->GetCharacter(2)->GetName(), "Character1");
  ZnxCharacter* character = mScene->GetCharacter(0);
  EXPECT_EQ(LinkNode(character, kZnxCharacterReferenceNode), Node("Hips"));
  // Every spine element links to Spine except element 1, which the named left-hand link points at
  // Hand.
  for (int32_t i = 0; i < groupSize; ++i) {
    const int32_t element = GetCharacterGroupElementByIndex(eCharacterGroupSpine, i);
    EXPECT_EQ(LinkNode(character, element), i == 1 ? Node("Hand") : Node("Spine")) << i;
  }
  const ZnxCharacterLink* named = character->GetLinkRecord(GetCharacterGroupElementByIndex(eCharacterGroupSpine, 1));
  ASSERT_TRUE(named);
  // SOFFSETY 2 sets only the y offset; the x offset keeps 1.
  EXPECT_DOUBLE_EQ(named->mOffsetS[1], 2.0);
  EXPECT_DOUBLE_EQ(named->mOffsetS[0], 1.0);
  ASSERT_TRUE(named->mHasRotSpace);
  EXPECT_DOUBLE_EQ(named->mRLimits.GetMax()[2], 30.0) << "a missing MAX repeats the minimum";
  // XMINENABLE 1 makes the x minimum active; the minimum itself is (10, 20, 30).
  EXPECT_TRUE(named->mRLimits.GetMinXActive());
  // Nothing lands in the left-hand group: of its two links, one went to the spine and the other
  // has an unknown name.
  for (int32_t i = 0; i < GetCharacterGroupCount(eCharacterGroupLeftHand); ++i) {
    EXPECT_EQ(LinkNode(character, GetCharacterGroupElementByIndex(eCharacterGroupLeftHand, i)), nullptr) << i;
  }
}

// A probe character is created only to find one bool parameter and one int or enum parameter, so
// the test hard-codes no parameter names.
TEST_F(LegacyV5CharactersTest, FilterParametersByTheirPropertysType) {
  ZnxCharacter* probe = mScene->GetCharacter(mScene->CreateCharacter("probe"));
  const char* boolParameter = nullptr;
  const char* boolProperty = nullptr;
  const char* intParameter = nullptr;
  const char* intProperty = nullptr;
  ASSERT_TRUE(CharacterParameterOfType(probe, eZnxBool, &boolParameter, &boolProperty));
  // An int parameter is taken if one exists, and an enum one otherwise.
  ASSERT_TRUE(CharacterParameterOfType(probe, eZnxInt, &intParameter, &intProperty) ||
              CharacterParameterOfType(probe, eZnxEnum, &intParameter, &intProperty));
  // The bool parameters have their value property as mode property too: MODE 1 keeps it on.
  auto readParameter = [&](const char* name) {
    Read([&](ZnxFieldStream& w) {
      CharacterBlockField(w, "CHARACTER", [&] {
        CharacterBlockField(w, "FILTERSET", [&] {
          // Each filter set also holds a parameter with an unknown name, which must neither add
          // anything nor stop the read.
          for (const char* parameter : {name, "NoSuchParameter"}) {
            CharacterBlockField(w, "PARAM", [&] {
              w.WriteStringField("NAME", parameter);
              w.WriteIntField("MODE", 1);
              w.WriteDoubleField("VALUE", 0.7);
              w.WriteDoubleField("MIN", -1.0);
              w.WriteDoubleField("MAX", 5.0);
            });
          }
        });
      });
    });
    // Both reads expect a single character, so the second file's character is not added to the
    // first's.
    EXPECT_EQ(mScene->GetCharacterCount(), 1);
    return mScene->GetCharacterCount() > 0 ? mScene->GetCharacter(0) : nullptr;
  };
  ZnxCharacter* character = readParameter(boolParameter);
  ASSERT_TRUE(character);
  EXPECT_TRUE(character->FindProperty(boolProperty).Get<bool>()) << boolParameter;
  character = readParameter(intParameter);
  ASSERT_TRUE(character);
  const ZnxProperty asInt = character->FindProperty(intProperty);
  // The int property reads 0 from VALUE 0.7, and its maximum limit takes the written 5.
  EXPECT_EQ(asInt.Get<int32_t>(), 0) << intParameter;
  EXPECT_DOUBLE_EQ(asInt.GetMaxLimit(), 5.0);
}

// Three characters are written: the first has no input, the second takes character index 0 as
// input and carries a control set, and the third gives only a control-set type.
TEST_F(LegacyV5CharactersTest, ControlSetsPlugsAndInputs) {
  const char* effectorName = ZnxControlSet::GetEffectorName(0);
  Read([&](ZnxFieldStream& w) {
    for (const char* name : {"Hips", "Aux"}) CharacterNull(w, name);
    CharacterBlockField(w, "CHARACTER", [&] { w.WriteStringField("CONSTRAINT", "Constraint::Source"); });
    CharacterBlockField(w, "CHARACTER", [&] {
      w.WriteStringField("CONSTRAINT", "Constraint::Driven");
      w.WriteIntField("INPUTOUTPUTTYPE", 1);
      w.WriteIntField("CHARACTERINDEX", 0);
      CharacterBlockField(w, "CONTROLSET", [&] {
        w.WriteIntField("TYPE", 1);
        w.WriteIntField("LOCK_PICK", 1);
        CharacterBlockField(w, "REFERENCE", [&] { w.WriteStringField("NAME", "Ref"); });
        CharacterBlockField(w, "EFFECTOR", [&] {
          CharacterLinkField(w, nullptr, "Model::Hips", [&] {
            w.WriteStringField("NAME", effectorName);
            w.WriteIntField("TACTIVE", 1);
          });
          CharacterLinkField(w, nullptr, "Model::Hips", [&] { w.WriteStringField("NAME", "NoSuchEffector"); });
        });
        CharacterBlockField(w, "EFFECTOR_AUX1", [&] {
          CharacterLinkField(w, nullptr, "Aux", [&] { w.WriteStringField("NAME", effectorName); });
        });
      });
    });
    CharacterBlockField(w, "CHARACTER", [&] {
      w.WriteStringField("CONSTRAINT", "Constraint::Plugged");
      w.WriteIntField("INPUTOUTPUTTYPE", 2);
      CharacterBlockField(w, "TQ_CONTROLSET", [&] { w.WriteIntField("TYPE", 2); });
    });
  });
  ASSERT_EQ(mScene->GetCharacterCount(), 3);
  ZnxCharacter* source = mScene->GetCharacter(0);
  ZnxCharacter* driven = mScene->GetCharacter(1);
  ZnxCharacter* plugged = mScene->GetCharacter(2);
  EXPECT_EQ(source->GetInputObject(), nullptr);
  // INPUTOUTPUTTYPE 1 with CHARACTERINDEX 0 makes character 0 the input of the driven character.
  EXPECT_EQ(driven->GetInputObject(), source);
  ZnxControlSet* controlSet = driven->GetControlSet();
  ASSERT_TRUE(controlSet);
  EXPECT_EQ(controlSet->GetType(), 1);
  EXPECT_TRUE(controlSet->GetLockPick());
  ZnxControlSetLink reference;
  // The REFERENCE block becomes the control set's link for the reference node and keeps its name,
  // Ref.
  ASSERT_TRUE(controlSet->GetLink(kZnxCharacterReferenceNode, &reference));
  EXPECT_STREQ(reference.mName.CStr(), "Ref");
  ZnxEffector effector;
  // Effector 0 comes from the link whose NAME matches GetEffectorName(0); the link named
  // NoSuchEffector is passed over.
  ASSERT_TRUE(controlSet->GetEffector(0, &effector));
  EXPECT_EQ(effector.mNode, mScene->GetRootNode()->FindChild("Hips"));
  EXPECT_TRUE(effector.mTActive);
  ZnxNode* aux = nullptr;
  // EFFECTOR_AUX1 fills aux slot 1 of effector 0, and its MODEL "Aux" is found without a Model::
  // prefix.
  ASSERT_TRUE(controlSet->GetEffectorAux(0, &aux, 1));
  EXPECT_EQ(aux, mScene->GetRootNode()->FindChild("Aux"));
  // Both control sets of a type other than 0 have their plugs; the plugged one takes its own.
  ASSERT_EQ(mScene->GetControlSetPlugCount(), 2);
  // A plug is named after its character with _Ctrl added; INPUTOUTPUTTYPE 2 makes Plugged take its
  // own plug as input.
  EXPECT_STREQ(mScene->GetControlSetPlug(0)->GetName(), "Driven_Ctrl");
  EXPECT_STREQ(mScene->GetControlSetPlug(1)->GetName(), "Plugged_Ctrl");
  EXPECT_EQ(plugged->GetInputObject(), mScene->GetControlSetPlug(1));
}

// Two gobos are declared and four pairs name them. Spot and Lamp get theirs, Empty is a Null
// without a light, and Spot's last pair with Gobo::None leaves Stars in place.
TEST_F(LegacyV5CharactersTest, GobosGoToTheLightsThatNameThem) {
  Read([](ZnxFieldStream& w) {
    WriteLegacyV5Object(w, "Model", "Model::Spot", nullptr, [&] { w.WriteStringField("Type", "Light"); });
    WriteLegacyV5Object(w, "Model", "Model::Lamp", nullptr, [&] { w.WriteStringField("Type", "Light"); });
    CharacterNull(w, "Empty");
    CharacterBlockField(w, "GoboManager", [&] {
      CharacterBlockField(w, "Gobo", [&] {
        w.WriteStringField("GoboName", "Gobo::Stars");
        w.WriteStringField("GoboPath", "stars.png");
        w.BeginField("DrawComponent");
        w.WriteBool(true);
        w.WriteBool(false);
        w.WriteBool(true);
        w.EndField();
      });
      CharacterBlockField(w, "Gobo", [&] {
        w.WriteStringField("GoboName", "Gobo::Bare");
        w.WriteStringField("GoboPath", "bare.png");
      });
      // Each pair gives the light's model name first and the gobo's name second.
      for (const auto& [light, gobo] : {std::pair{"Model::Spot", "Gobo::Stars"}, std::pair{"Model::Lamp", "Gobo::Bare"},
                                        std::pair{"Model::Empty", "Gobo::Stars"}, std::pair{"Model::Spot", "Gobo::None"}}) {
        w.BeginField("LightGobo");
        w.WriteString(light);
        w.WriteString(gobo);
        w.EndField();
      }
    });
  });
  ZnxLight* spot = mScene->GetRootNode()->FindChild("Spot")->GetLight();
  ZnxLight* lamp = mScene->GetRootNode()->FindChild("Lamp")->GetLight();
  ASSERT_TRUE(spot && lamp);
  // DrawComponent's three values, true, false, true, set ground projection, volumetric light and
  // front-facing volumetric light in that order.
  EXPECT_STREQ(spot->FileName.Get<ZnxString>().CStr(), "stars.png");
  EXPECT_TRUE(spot->DrawGroundProjection.Get<bool>());
  EXPECT_FALSE(spot->DrawVolumetricLight.Get<bool>());
  EXPECT_TRUE(spot->DrawFrontFacingVolumetricLight.Get<bool>());
  // A gobo without "DrawComponent" draws none of the three.
  EXPECT_STREQ(lamp->FileName.Get<ZnxString>().CStr(), "bare.png");
  EXPECT_FALSE(lamp->DrawGroundProjection.Get<bool>());
  EXPECT_FALSE(lamp->DrawFrontFacingVolumetricLight.Get<bool>());
  EXPECT_EQ(mScene->GetRootNode()->FindChild("Empty")->GetLight(), nullptr);
}

}  // namespace
