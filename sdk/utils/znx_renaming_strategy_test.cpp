/*
 * Tests for the name counter, single-name encoding and decoding, the clash passes, name-space
 * prefix stripping, the interface's name table, and scene-wide conversion modes. The table test
 * builds a new strategy for each row, so the rows do not affect each other. The scene tests share
 * a fixture that creates a manager and scene before each test and destroys the manager afterwards.
 * Nodes and materials are created inside the scene and never freed by the tests themselves.
 */
#include "sdk/utils/znx_renaming_strategy.h"

#include <gtest/gtest.h>

#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/shading/znx_surface_material.h"
#include "sdk/utils/znx_renaming_strategy_interface.h"
#include "sdk/utils/znx_scene_name_converter.h"

namespace {

// Three renames of "Cube" give Cube, Cube1 and Cube2, and only the first returns false. A clone
// starts with no names seen, and so does the counter after Clear, so their first "Cube" stays as
// it is.
TEST(NameCounter, NumbersRepeatsAndForgetsOnClear) {
  ZnxNameCounter counter;
  const char* expected[] = {"Cube", "Cube1", "Cube2"};
  for (const char* want : expected) {
    ZnxObjectName name("Cube");
    EXPECT_EQ(counter.Rename(name), std::string(want) != "Cube");
    EXPECT_STREQ(name.GetCurrentName(), want);
  }
  ZnxNameRewriter* fresh = counter.Clone();
  ZnxObjectName other("Cube");
  EXPECT_FALSE(fresh->Rename(other));
  ZnxDelete(fresh);
  counter.Clear();
  ZnxObjectName again("Cube");
  EXPECT_FALSE(counter.Rename(again));
}

// One row holds the strategy settings (direction, digit prefixing, target separator), the input
// name, the expected name and name space, and the expected result of Rename.
struct StrategyCase {
  const char* label;
  int32_t direction;
  bool prefixDigits;
  const char* target;
  const char* input;
  const char* name;
  const char* nameSpace;
  bool changed;
};

TEST(RenamingStrategy, ConvertsAndRestoresSingleNames) {
  // Rename returns false in rows where only characters are replaced or separators move, as with
  // "my node#1" becoming "my_node_1". It returns true only where a clash suffix is removed.
  const StrategyCase cases[] = {
      {"invalid characters", ZnxRenamingStrategy::eEncode, false, ":", "my node#1", "my_node_1", "", false},
      {"separator kept, name space set", ZnxRenamingStrategy::eEncode, false, ":", "ns:Cube", "ns:Cube",
       "ns", false},
      {"leading digit and separator", ZnxRenamingStrategy::eEncode, true, "_", "1ns:box", "_1ns_box", "_1ns",
       false},
      {"exact clash", ZnxRenamingStrategy::eDecode, false, ":", "Cube_ncl1_2", "Cube", "", true},
      {"case clash", ZnxRenamingStrategy::eDecode, false, ":", "Cube_ncl2_lu14", "CUBE", "", true},
      {"both clashes", ZnxRenamingStrategy::eDecode, false, ":", "Cube_ncl2_lu14_ncl1_1", "CUBE", "", true},
      {"brackets with letters stay", ZnxRenamingStrategy::eDecode, false, ":", "Cu(b)e_ncl1_1",
       "Cu_b_e_ncl1_1", "", false},
      {"name space restored", ZnxRenamingStrategy::eDecode, false, ":", "ns:Cube_ncl1_1", "ns:Cube", "ns",
       true},
      {"mask past the end of a short name", ZnxRenamingStrategy::eDecode, false, ":", "ab_ncl2_ul4294967295",
       "ab", "", true},
  };
  for (const StrategyCase& c : cases) {
    SCOPED_TRACE(c.label);
    // A fresh strategy for each row, so names used in one row cannot mark a name in the next.
    ZnxRenamingStrategy strategy(c.direction);
    strategy.SetPrefixDigits(c.prefixDigits);
    strategy.SetTargetSeparator(c.target);
    // Replacement is off in the digit row, so "1ns:box" shows only the "_" prefix and the
    // separator change to "_1ns_box", with name space "_1ns".
    if (c.prefixDigits) strategy.SetReplaceInvalidCharacters(false);
    ZnxObjectName name(c.input);
    EXPECT_EQ(strategy.Rename(name), c.changed);
    EXPECT_STREQ(name.GetCurrentName(), c.name);
    EXPECT_STREQ(name.GetNameSpace(), c.nameSpace);
  }
}

// The case pass marks only names that differ in case from an earlier one, with "_ncl2_". The exact
// pass numbers only exact repeats, with "_ncl1_1", then "_ncl1_2".
TEST(RenamingStrategy, ClashesWithinOnePass) {
  ZnxRenamingStrategy strategy(ZnxRenamingStrategy::eEncode);
  auto rename = [&](const char* text) {
    ZnxObjectName name(text);
    strategy.Rename(name);
    return std::string(name.GetCurrentName());
  };
  strategy.SetPass(ZnxRenamingStrategy::eCaseClashPass);
  EXPECT_EQ(rename("Cube"), "Cube");
  EXPECT_EQ(rename("CUBE"), "Cube_ncl2_lu14");
  EXPECT_EQ(rename("Cube"), "Cube");  // exact repeats wait for the exact pass
  // Setting the pass forgets earlier names, so the first "Cube" of the exact pass is left
  // unmarked.
  strategy.SetPass(ZnxRenamingStrategy::eExactClashPass);
  EXPECT_EQ(rename("Cube"), "Cube");
  EXPECT_EQ(rename("Cube"), "Cube_ncl1_1");
  EXPECT_EQ(rename("CUBE"), "CUBE");  // case clashes are the other pass's
  EXPECT_EQ(rename("Cube"), "Cube_ncl1_2");
}

// After "ns:Cube" sets a name space, decoding "Sphere" must not pick that name space up.
TEST(RenamingStrategy, DecodingDoesNotCarryANameSpaceOver) {
  ZnxRenamingStrategy strategy(ZnxRenamingStrategy::eDecode);
  strategy.SetReplaceInvalidCharacters(false);
  ZnxObjectName first("ns:Cube");
  strategy.Rename(first);
  ZnxObjectName second("Sphere");
  strategy.Rename(second);
  EXPECT_STREQ(second.GetCurrentName(), "Sphere");
}

// The text after the first "::" is returned. A null gives an empty string, and a 300-character
// name comes back whole.
TEST(RenamingStrategy, StripNameSpacePrefixHasNoLengthLimit) {
  EXPECT_EQ(ZnxStripNameSpacePrefix("Model::Cube"), "Cube");
  EXPECT_EQ(ZnxStripNameSpacePrefix("Cube"), "Cube");
  EXPECT_EQ(ZnxStripNameSpacePrefix(nullptr), "");
  ZnxString longName('x', 300);
  EXPECT_EQ(ZnxStripNameSpacePrefix(("Model::" + longName).CStr()), longName);
}

// All four hooks return false; the stub exists only to reach the base's separator and name table.
class StrategyStub : public ZnxRenamingStrategyInterface {
 public:
  using ZnxRenamingStrategyInterface::ZnxRenamingStrategyInterface;
  bool EncodeScene(ZnxScene*) override { return false; }
  bool DecodeScene(ZnxScene*) override { return false; }
  bool EncodeObject(ZnxObject*) override { return false; }
  bool DecodeObject(ZnxObject*) override { return false; }
};

TEST(RenamingStrategyInterface, SeparatorAndNameTable) {
  StrategyStub defaults;
  EXPECT_EQ(defaults.GetNameSpaceSeparator(), ':');
  EXPECT_EQ(StrategyStub('.').GetNameSpaceSeparator(), '.');
  ASSERT_TRUE(defaults.AddName("a", "A"));
  ASSERT_TRUE(defaults.AddName("b", "B"));
  EXPECT_EQ(*defaults.FindName("b"), "B");
  defaults.Clear();  // frees both replacement texts (the sanitizer build checks)
  EXPECT_EQ(defaults.GetNames().GetCount(), 0);
  EXPECT_EQ(defaults.FindName("a"), nullptr);
  // After Clear, the same table accepts names again.
  ASSERT_TRUE(defaults.AddName("a", "again"));
  EXPECT_EQ(*defaults.FindName("a"), "again");
  // A name recorded again keeps its newest replacement alone (the first text is freed).
  ASSERT_TRUE(defaults.AddName("A", "newest"));
  // "A" replaces the entry for "a", so lookups in this table ignore case.
  EXPECT_EQ(*defaults.FindName("a"), "newest");
  EXPECT_EQ(defaults.GetNames().GetCount(), 1);
}

// TearDown destroys the manager; the tests never delete the scene or nodes they create.
class SceneNames : public ::testing::Test {
 protected:
  void SetUp() override {
    mManager = ZnxManager::Create();
    mScene = ZnxScene::Create(mManager, "scene");
  }
  void TearDown() override { mManager->Destroy(); }
  ZnxNode* Node(const char* name) { return ZnxNode::Create(static_cast<ZnxObject*>(mScene), name); }

  ZnxManager* mManager = nullptr;
  ZnxScene* mScene = nullptr;
};

// In mode 3, exact repeats get "_ncl1_" numbers, the case variant gets "_ncl2_lu14" and invalid
// characters become "_". The material keeps "Cube", since names only need to be unique within each
// class. Mode 7 removes the suffixes but keeps the replaced characters.
TEST_F(SceneNames, Mode3MakesNamesUniqueWithinEachClass) {
  ZnxNode* nodes[] = {Node("Cube"), Node("Cube"), Node("Cube"), Node("CUBE"), Node("my node#1")};
  ZnxSurfaceMaterial* material = ZnxSurfaceMaterial::Create(static_cast<ZnxObject*>(mScene), "Cube");
  ZnxSceneNameConverter(mScene).SetMode(3);
  const char* expected[] = {"Cube", "Cube_ncl1_1", "Cube_ncl1_2", "Cube_ncl2_lu14", "my_node_1"};
  for (int i = 0; i < 5; ++i) EXPECT_STREQ(nodes[i]->GetName(), expected[i]) << i;
  EXPECT_STREQ(material->GetName(), "Cube");

  ZnxSceneNameConverter(mScene).SetMode(7);
  const char* restored[] = {"Cube", "Cube", "Cube", "CUBE", "my_node_1"};
  for (int i = 0; i < 5; ++i) EXPECT_STREQ(nodes[i]->GetName(), restored[i]) << i;
}

// Neither the invalid characters nor the duplicate name change in any of these modes.
TEST_F(SceneNames, ModesWithoutASettingChangeNothing) {
  ZnxNode* node = Node("my node#1");
  ZnxNode* twin = Node("my node#1");
  for (int32_t mode : {0, 5, 8, 9, 14, 15, 18}) {
    ZnxSceneNameConverter(mScene).SetMode(mode);
    EXPECT_STREQ(node->GetName(), "my node#1") << mode;
    EXPECT_STREQ(twin->GetName(), "my node#1") << mode;
  }
  ZnxSceneNameConverter(mScene).SetMode(17);
  EXPECT_STREQ(node->GetName(), "my node#1");  // mode 17 keeps other characters
}

// "p:q:p" repeats "p" below its first piece, so the last piece becomes "p_NSclash1". The child's
// "p" repeats an ancestor's piece and becomes "p_NSclash1" too.
TEST_F(SceneNames, NameSpaceClashSuffixesComeAndGo) {
  ZnxNode* root = Node("root");
  ZnxNode* node = Node("p:q:p:N");
  node->SetNameSpace("p:q:p");
  ZnxNode* child = Node("p:C");
  child->SetNameSpace("p");
  root->AddChild(node);
  node->AddChild(child);
  ZnxRenamingStrategy strategy(ZnxRenamingStrategy::eEncode);
  EXPECT_TRUE(strategy.ResolveNameSpaceClashes(root, true));
  EXPECT_STREQ(node->GetName(), "p:q:p_NSclash1:N");
  EXPECT_STREQ(node->GetNameSpace(), "p:q:p_NSclash1");
  EXPECT_STREQ(child->GetName(), "p_NSclash1:C");

  // Removing the suffixes restores both the names and the name spaces.
  EXPECT_TRUE(strategy.RemoveNameSpaceClashSuffixes(root));
  EXPECT_STREQ(node->GetName(), "p:q:p:N");
  EXPECT_STREQ(node->GetNameSpace(), "p:q:p");
  EXPECT_STREQ(child->GetName(), "p:C");
  EXPECT_STREQ(child->GetNameSpace(), "p");

  // A suffix with no separator after it stops that node's walk; its children stay.
  node->SetName("x_NSclash3");
  child->SetName("y_NSclash1:C");
  EXPECT_FALSE(strategy.RemoveNameSpaceClashSuffixes(node));
  EXPECT_STREQ(node->GetName(), "x_NSclash3");
  EXPECT_STREQ(child->GetName(), "y_NSclash1:C");
}

}  // namespace
