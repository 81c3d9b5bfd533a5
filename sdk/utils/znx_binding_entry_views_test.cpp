/*
 * Tests the binding-entry views on a stack-held ZnxBindingTableEntry, with kSource and
 * kDestination as the side values. It then tests the implementation matcher and the shading-object
 * filter against objects from a fresh manager per test. Each test checks one of labelling, reads
 * and writes gated by kind, null entries, or the split of a semantic into base and index.
 */
#include "sdk/utils/znx_binding_entry_views.h"

#include <gtest/gtest.h>

#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_node.h"
#include "sdk/shading/znx_binding_table_entry.h"
#include "sdk/shading/znx_implementation.h"
#include "sdk/shading/znx_surface_material.h"

namespace {

// Any side whose low byte is not zero is the source; 1 and 0 are the plain choices.
constexpr int32_t kSource = 1;
constexpr int32_t kDestination = 0;

TEST(BindingEntryViews, LabellingTouchesOnlyItsSide) {
  ZnxBindingTableEntry entry;
  // A fresh entry carries the unknown kind on both sides.
  EXPECT_STREQ(entry.GetEntryType(true), "ZnxUnknownEntry");
  EXPECT_STREQ(entry.GetEntryType(false), "ZnxUnknownEntry");
  ZnxPropertySideView property(&entry, kSource, true);
  EXPECT_STREQ(entry.GetEntryType(true), "ZnxPropertyEntry");
  EXPECT_STREQ(entry.GetEntryType(false), "ZnxUnknownEntry");
  property.SetProperty("DiffuseColor");
  EXPECT_STREQ(entry.GetSource(), "DiffuseColor");
  // Setting the source text leaves the destination empty.
  EXPECT_STREQ(entry.GetDestination(), "");
  // Only the low byte of the side counts: 0x100 is the destination side.
  ZnxSemanticSideView semantic(&entry, 0x100, true);
  // Only the destination's type changes; the source keeps "ZnxPropertyEntry".
  EXPECT_STREQ(entry.GetEntryType(false), "ZnxSemanticEntry");
  // An unlabelled base view over a labelled side keeps the side's kind.
  ZnxBindingEntryView plain(&entry, kSource, false);
  // The base kind is "ZnxUnknownEntry" while the side carries "ZnxPropertyEntry", so IsKind is
  // false, and with label false nothing is rewritten.
  EXPECT_FALSE(plain.IsKind());
  EXPECT_STREQ(entry.GetEntryType(true), "ZnxPropertyEntry");
}

TEST(BindingEntryViews, ValuesNeedTheirKindExceptSemantics) {
  ZnxBindingTableEntry entry;
  ZnxOperatorSideView op(&entry, kSource, true);
  op.SetOperatorName("multiply");
  // Built with label false, these views leave the source labelled as an operator, so their getters
  // return empty text and their setters do nothing.
  ZnxPropertySideView property(&entry, kSource, false);
  ZnxBindingsSideView bindings(&entry, kSource, false);
  ZnxConstantSideView constant(&entry, kSource, false);
  EXPECT_EQ(property.GetProperty(), "");
  EXPECT_EQ(bindings.GetBindingTableName(), "");
  EXPECT_EQ(constant.GetConstant(), "");
  property.SetProperty("ignored");
  constant.SetConstant("ignored");
  EXPECT_EQ(op.GetOperatorName(), "multiply");

  ZnxSemanticSideView semantic(&entry, kSource, false);
  // Semantic reads and writes skip the kind check: the operator text reads back, and writing keeps
  // the source's operator type.
  EXPECT_EQ(semantic.GetSemantic(), "multiply");
  semantic.SetSemantic("TEXCOORD1");
  EXPECT_STREQ(entry.GetSource(), "TEXCOORD1");
  EXPECT_STREQ(entry.GetEntryType(true), "ZnxOperatorEntry");
}

TEST(BindingEntryViews, NullEntry) {
  // With no entry the constructor skips labelling, every getter returns empty text and every
  // setter returns at once.
  ZnxPropertySideView view(nullptr, kSource, true);
  EXPECT_FALSE(view.IsKind());
  EXPECT_FALSE(view.SetKind());
  EXPECT_EQ(view.GetProperty(), "");
  view.SetProperty("x");
  ZnxBindingEntryView base(nullptr, kDestination, true);
  EXPECT_FALSE(base.SetKind());
}

TEST(BindingEntryViews, SemanticAndIndex) {
  struct Case {
    const char* text;
    const char* withoutIndex;
    int32_t index;
  };
  // "X1" keeps its digit because a one-character base is too short; "123" has no non-digit at all;
  // twenty nines saturate at 2147483647, the int32 maximum.
  const Case cases[] = {
      {"TEXCOORD1", "TEXCOORD", 1}, {"TEXCOORD12", "TEXCOORD", 12}, {"NORMAL", "NORMAL", 0},
      {"X1", "X1", 0},              {"123", "123", 0},              {"", "", 0},
      {"UV99999999999999999999", "UV", 2147483647},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ZnxBindingTableEntry entry;
    ZnxSemanticSideView view(&entry, kDestination, true);
    view.SetSemantic(c.text);
    EXPECT_EQ(view.GetSemantic(false), c.withoutIndex);
    EXPECT_EQ(view.GetSemanticIndex(), c.index);
  }
}

class ShadingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mManager = ZnxManager::Create();
  }
  void TearDown() override { mManager->Destroy(); }

  // The language and API versions are fixed at "1.0" and "2.0", so the tests vary only the names.
  ZnxObject* Implementation(const char* language, const char* api) {
    ZnxImplementation* object = ZnxImplementation::Create(mManager, "impl");
    object->ShaderLanguage.Set(ZnxString(language));
    object->ShaderLanguageVersion.Set(ZnxString("1.0"));
    object->RenderAPI.Set(ZnxString(api));
    object->RenderAPIVersion.Set(ZnxString("2.0"));
    return object;
  }

  ZnxManager* mManager = nullptr;
};

TEST_F(ShadingTest, ImplementationMatcher) {
  ZnxObject* glsl = Implementation("GLSL", "OpenGL");
  ZnxObject* node = ZnxNode::Create(mManager, "node");
  ZnxImplementationMatcher any("*", "*", "*", "*");
  EXPECT_TRUE(any.Match(glsl));
  // A node is no implementation, so even the all-wildcard matcher rejects it and NotMatch accepts
  // it.
  EXPECT_FALSE(any.Match(node));
  EXPECT_FALSE(any.Match(nullptr));
  EXPECT_TRUE(any.NotMatch(node));
  // API "OpenGL", API version "2.0" and language "GLSL" all equal the stored values, and the
  // language version is a wildcard.
  EXPECT_TRUE(ZnxImplementationMatcher("OpenGL", "2.0", "GLSL", "*").Match(glsl));
  // "HLSL" differs from the stored "GLSL".
  EXPECT_FALSE(ZnxImplementationMatcher("OpenGL", "*", "HLSL", "*").Match(glsl));
  // "3.0" differs from the stored API version "2.0".
  EXPECT_FALSE(ZnxImplementationMatcher("*", "3.0", "*", "*").Match(glsl));
}

TEST_F(ShadingTest, ShadingObjects) {
  ZnxObject* material = ZnxSurfaceMaterial::Create(mManager, "material");
  ZnxObject* node = ZnxNode::Create(mManager, "node");
  EXPECT_TRUE(ZnxIsShadingObject(material));
  EXPECT_FALSE(ZnxIsShadingObject(node));
  EXPECT_FALSE(ZnxIsShadingObject(nullptr));

  ZnxObjectFilterRef filter;
  ZnxShadingObjectFilter(filter);
  ASSERT_TRUE(filter);
  ZnxObject* holder = ZnxObject::Create(mManager, "holder");
  holder->GetRootProperty().ConnectSource(material);
  holder->GetRootProperty().ConnectSource(node);
  // Of the holder's two sources only the material passes the filter: one match, at index 0.
  EXPECT_EQ(holder->GetRootProperty().CountSourcesMatching(filter.Get()), 1);
  EXPECT_EQ(holder->GetRootProperty().GetSourceMatching(filter.Get(), 0), material);
}

}  // namespace
