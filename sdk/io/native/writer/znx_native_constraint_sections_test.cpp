/*
 * Exports characters and parent constraints with the 7.x and 6.x binary writers, then reads the
 * files back to check the Constraint sections. The fixture helpers find sections under "Objects"
 * by type and by the tail of a value, and list link names. The character test also checks that
 * exporting leaves the scene dump unchanged. It covers fields that only one layout writes, links
 * dropped for belonging to another scene, and the version threshold. The parent test checks the
 * 6.x-only Offset field and the Constraint option.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sdk/foundation/znx_vector4.h"
#include "sdk/io/native/writer/znx_native_writer_test_scene.h"
#include "sdk/io/native/znx_native_scene_dump.h"
#include "sdk/shading/znx_character.h"
#include "sdk/shading/znx_character_link.h"
#include "sdk/shading/znx_constraint_parent.h"

namespace {

// Writer ids: 0 the 7.x writer, 3 the 6.x writer, both binary.
constexpr int32_t kConstraintSeven = 0;
constexpr int32_t kConstraintSix = 3;

class NativeConstraintSections : public NativeWriterScene {
 protected:
  // Gives an empty list when the file has no Objects block.
  static std::vector<const WrittenField*> Sections(const WrittenField& file, const char* type) {
    const WrittenField* objects = file.Get("Objects");
    return objects ? objects->All(type) : std::vector<const WrittenField*>{};
  }
  // Matches on the end of any value, so "Hero" also finds a value that carries a prefix before the
  // name. The first matching section wins.
  static const WrittenField* Section(const WrittenField& file, const char* type, const std::string& name) {
    for (const WrittenField* section : Sections(file, type))
      for (const std::string& value : section->mValues)
        if (value.size() >= name.size() && value.compare(value.size() - name.size(), name.size(), name) == 0)
          return section;
    return nullptr;
  }
  // Takes the first value of each LINK child, which is its node name. A null group gives an empty
  // list.
  static std::vector<std::string> Links(const WrittenField* group) {
    std::vector<std::string> names;
    for (const WrittenField* link : group ? group->All("LINK") : std::vector<const WrittenField*>{})
      names.push_back(link->Value(0));
    return names;
  }
};

TEST_F(NativeConstraintSections, CharacterFieldsInBothLayouts) {
  ZnxCharacter* character = ZnxCharacter::Create(mScene, "Hero");
  // 459 is below the version from which the 7.x layout writes a Version field; 460 at the end of
  // the test reaches it.
  character->SetCharacterVersion(459);
  // The 6.x layout reads these properties and the 7.x layout writes fixed values, which is why the
  // cases expect opposite strings.
  character->FindProperty("LockXForm").Set(true);
  character->FindProperty("Characterize").Set(false);
  // Hips on a node of the scene; the leaf roll 201 too; the head on a node of another scene
  // (left out) and the left foot on one of another scene but with a template name (kept).
  ZnxScene* other = ZnxScene::Create(mManager, "Other");
  // A node in another scene: a link to it is dropped unless it names a template.
  ZnxNode* stranger = ZnxNode::Create(other, "Stranger");
  other->GetRootNode()->AddChild(stranger);
  ZnxCharacterLink link;
  link.mNode = mCube;
  // No driving property is set, so the written offset is this stored value.
  link.mOffsetT = ZnxVector4(1, 2, 3, 1);
  ASSERT_TRUE(character->SetLink(0, link));
  ASSERT_TRUE(character->SetLink(201, link));
  link.mNode = stranger;
  ASSERT_TRUE(character->SetLink(20, link));
  link.mTemplateName = "FootTemplate";
  link.mHasRotSpace = true;
  link.mAxisLength = 4.0;
  ASSERT_TRUE(character->SetLink(3, link));

  // Each export must leave the scene as it was, including the root name the 6.x connections pass
  // changes for a while.
  const std::string before = DumpScene(mScene);
  struct Case {
    int32_t writer;
    const char* characterize;
    const char* lockXForm;
    std::vector<std::string> roll;
  };
  // Only 7.x writes the leaf roll at element 201; 6.x drops elements at or above the leaf version.
  for (const Case& c : {Case{kConstraintSeven, "1", "0", {"LeafLeftUpLegRoll1"}}, Case{kConstraintSix, "0", "1", {}}}) {
    SCOPED_TRACE(c.writer);
    ASSERT_TRUE(Export("character" + std::to_string(c.writer) + ".znx", c.writer, "")) << ExportStatus();
    EXPECT_EQ(DumpScene(mScene), before);
    const WrittenField file = ReadWrittenFile(mPath);
    // The character is the only constraint in the scene, so exactly one section is expected.
    ASSERT_EQ(Sections(file, "Constraint").size(), 1u);
    const WrittenField* section = Section(file, "Constraint", "Hero");
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(section->Get("Version"), nullptr);  // 459: no setup version in either layout
    EXPECT_EQ(WrittenValues(section->Get("CHARACTERIZE")), c.characterize);
    EXPECT_EQ(WrittenValues(section->Get("LOCK_XFORM")), c.lockXForm);
    for (const char* field : {"REFERENCE", "LEFT_FLOOR", "RIGHT_FLOOR", "LEFT_HANDFLOOR", "RIGHT_HANDFLOOR", "BASE",
                              "AUXILIARY", "SPINE", "NECK", "ROLL", "SPECIAL", "LEFTHAND", "RIGHTHAND", "LEFTFOOT",
                              "RIGHTFOOT", "PROPS"})
      EXPECT_NE(section->Get(field), nullptr) << field;
    // Floor-contact blocks are always written, even when they hold no link.
    EXPECT_TRUE(section->Get("REFERENCE")->mChildren.empty());
    const WrittenField* base = section->Get("BASE");
    // Hips and the templated left foot stay, in group order; the head is gone because its node is
    // in the other scene.
    EXPECT_EQ(Links(base), std::vector<std::string>({"Hips", "LeftFoot"}));
    // TOFFSETZ is the stored offset's z, 3.
    EXPECT_EQ(WrittenValues(base->Get("LINK")->Get("TOFFSETZ")), "3");
    const WrittenField* foot = base->Get("LINK", 1);
    EXPECT_EQ(WrittenValues(foot->Get("NAME")), "FootTemplate");
    ASSERT_NE(foot->Get("ROTATIONSPACE"), nullptr);
    // AXISLEN appears because the link has a rotation space; 4.0 is written as "4".
    EXPECT_EQ(WrittenValues(foot->Get("ROTATIONSPACE")->Get("AXISLEN")), "4");
    EXPECT_EQ(Links(section->Get("ROLL")), c.roll);
  }
  character->SetCharacterVersion(460);
  ASSERT_TRUE(Export("character460.znx", kConstraintSeven, "")) << ExportStatus();
  EXPECT_EQ(WrittenValues(Section(ReadWrittenFile(mPath), "Constraint", "Hero")->Get("Version")), "460");
}

// Lonely has no source, so it gets no offset. Held shows the layout of the nine offset doubles.
TEST_F(NativeConstraintSections, ParentOffsetsOnlyInTheOldLayoutAndOnlyWithASource) {
  ZnxConstraintParent* lonely = ZnxConstraintParent::Create(mScene, "Lonely");
  ZnxConstraintParent* held = ZnxConstraintParent::Create(mScene, "Held");
  held->AddSource(mCube);
  held->SetTranslationOffset(mCube, ZnxVector4(1, 2, 3, 1));
  held->SetRotationOffset(mCube, ZnxVector4(10, 20, 30, 1));
  ASSERT_TRUE(Export("parent6.znx", kConstraintSix, "")) << ExportStatus();
  WrittenField file = ReadWrittenFile(mPath);
  EXPECT_EQ(Section(file, "Constraint", "Lonely")->Get("Offset"), nullptr);
  EXPECT_EQ(Section(file, "Constraint", "Lonely")->Get("Version"), nullptr);
  // Rotation xyz, then translation xyz, then three zeros, with Version 101 written beside it.
  EXPECT_EQ(WrittenValues(Section(file, "Constraint", "Held")->Get("Offset")), "10 20 30 1 2 3 0 0 0");
  EXPECT_EQ(WrittenValues(Section(file, "Constraint", "Held")->Get("Version")), "101");

  ASSERT_TRUE(Export("parent7.znx", kConstraintSeven, "")) << ExportStatus();
  file = ReadWrittenFile(mPath);
  // The 7.x layout never writes parent offsets.
  EXPECT_EQ(Section(file, "Constraint", "Held")->Get("Offset"), nullptr);

  // Without the option no constraint is written; characters have their own option.
  SetOption("Constraint", false);
  ASSERT_TRUE(Export("none.znx", kConstraintSeven, "")) << ExportStatus();
  EXPECT_TRUE(Sections(ReadWrittenFile(mPath), "Constraint").empty());
  (void)lonely;
}

}  // namespace
