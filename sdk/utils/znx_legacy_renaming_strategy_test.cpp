/*
 * Checks the legacy renaming strategy on bare names and on a scene. It covers decoding of suffixed
 * and case-coded names, case-sensitive numbering of repeats with a table that persists until
 * CleanUp, and class-ordered renaming of a node and a material that share a name.
 */
#include "sdk/utils/znx_legacy_renaming_strategy.h"

#include <gtest/gtest.h>

#include "sdk/object/znx_manager.h"
#include "sdk/object/znx_object.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/shading/znx_surface_material.h"

namespace {

// One decoding expectation: the input name, the current name expected afterwards, and whether
// DecodeString should report a change.
struct DecodeCase {
  const char* mName;
  const char* mDecoded;
  bool mChanged;
};

TEST(LegacyRenamingStrategy, DecodingStripsClashSuffixesAndRestoresCase) {
  // Cube(x) is kept and reports no change while Cube(3) loses its suffix. The empty name is
  // neither changed nor given a name space.
  const DecodeCase cases[] = {
      {"Cube_ncl1_2", "Cube", true},
      {"Cube(3)", "Cube", true},
      {"Cube(x)", "Cube(x)", false},
      {"cube_ncl1_2_ncl2_lu1", "Cube", true},
      {"Plain", "Plain", false},
      {"", "", false},
  };
  ZnxLegacyRenamingStrategy strategy;
  for (const DecodeCase& row : cases) {
    ZnxObjectName name(row.mName);
    EXPECT_EQ(strategy.DecodeString(name), row.mChanged) << row.mName;
    EXPECT_STREQ(name.GetCurrentName(), row.mDecoded) << row.mName;
    EXPECT_STREQ(name.GetNameSpace(), "");
  }
}

TEST(LegacyRenamingStrategy, EncodingNumbersRepeatsCaseSensitively) {
  ZnxLegacyRenamingStrategy strategy;
  // The third input is new because matching is case-sensitive. The fourth bumps the first entry's
  // count to 2. The fifth was already added as a suffixed entry by the second call, so it gains a
  // suffix of its own.
  const char* inputs[] = {"Cube", "Cube", "cube", "Cube", "Cube_ncl1_1"};
  const char* outputs[] = {"Cube", "Cube_ncl1_1", "cube", "Cube_ncl1_2", "Cube_ncl1_1_ncl1_1"};
  for (int32_t i = 0; i < 5; ++i) {
    ZnxObjectName name(inputs[i]);
    // A change is expected exactly when the output differs from the input.
    EXPECT_EQ(strategy.EncodeString(name, false), std::string(inputs[i]) != outputs[i]) << i;
    EXPECT_STREQ(name.GetCurrentName(), outputs[i]) << i;
  }
  ZnxObjectName spaced("ns:inner:Cube");
  // Passing true shows the flag has no effect; this name is new to the table, so nothing changes
  // apart from the name space.
  EXPECT_FALSE(strategy.EncodeString(spaced, true));
  EXPECT_STREQ(spaced.GetNameSpace(), "ns:inner");
  EXPECT_STREQ(spaced.GetCurrentName(), "ns:inner:Cube");
  strategy.CleanUp();
  ZnxObjectName again("Cube");
  // After CleanUp a name seen before counts as new again.
  EXPECT_FALSE(strategy.EncodeString(again, false)) << "the table is empty after clean-up";
}

TEST(LegacyRenamingStrategy, ScenesAreRenamedAcrossTheHandledClasses) {
  ZnxManager* manager = ZnxManager::Create();
  ZnxScene* scene = ZnxScene::Create(manager, "scene");
  // The node and the material get the same name under the same scene, so encoding must number one
  // of them.
  ZnxNode* node = ZnxNode::Create(static_cast<ZnxObject*>(scene), "Thing");
  ZnxSurfaceMaterial* material = ZnxSurfacePhong::Create(static_cast<ZnxObject*>(scene), "Thing");
  ZnxLegacyRenamingStrategy strategy;
  EXPECT_TRUE(strategy.EncodeScene(scene));
  EXPECT_STREQ(node->GetName(), "Thing");
  EXPECT_STREQ(material->GetName(), "Thing_ncl1_1") << "nodes come before materials";
  // Decoding strips the suffix and reports a change; running it a second time finds nothing left
  // to strip.
  EXPECT_TRUE(strategy.DecodeScene(scene));
  EXPECT_STREQ(material->GetName(), "Thing");
  EXPECT_FALSE(strategy.DecodeScene(scene));
  // A null scene is refused with false before anything is read.
  EXPECT_FALSE(strategy.EncodeScene(nullptr));
  manager->Destroy();
}

}  // namespace
