/*
 * Checks the surface materials' properties: names in creation order, data type code, default,
 * animatable and static flags, each class's ShadingModel, and how the classes relate. kLambert and
 * kPhong list the channels in the order construction creates them, so the same tables drive both
 * the per-property checks and the expected order of names. Each test gets its own manager.
 */
#include "sdk/shading/znx_surface_material.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sdk/foundation/znx_string.h"
#include "sdk/foundation/znx_vector3.h"
#include "sdk/object/znx_manager.h"
#include "sdk/object/znx_property.h"

namespace {

class SurfaceMaterialTest : public ::testing::Test {
 protected:
  void SetUp() override { mManager = ZnxManager::Create(); }
  void TearDown() override { mManager->Destroy(); }
  ZnxManager* mManager = nullptr;
};

// Name, data type code, default (grey level or number), animatable.
struct Channel {
  const char* mName;
  int32_t mCode;
  double mDefault;
  bool mAnimatable;
};

// The order must match creation order, since the expected name list is built from this table: Bump
// before NormalMap.
const Channel kLambert[] = {
    {"EmissiveColor", 14, 0.0, true},       {"EmissiveFactor", 12, 1.0, true},
    {"AmbientColor", 14, 0.2, true},        {"AmbientFactor", 12, 1.0, true},
    {"DiffuseColor", 14, 0.8, true},        {"DiffuseFactor", 12, 1.0, true},
    {"Bump", 14, 0.0, false},               {"NormalMap", 14, 0.0, false},
    {"BumpFactor", 12, 1.0, false},         {"TransparentColor", 14, 0.0, true},
    {"TransparencyFactor", 12, 0.0, true},  {"DisplacementColor", 14, 0.0, false},
    {"DisplacementFactor", 12, 1.0, false}, {"VectorDisplacementColor", 14, 0.0, false},
    {"VectorDisplacementFactor", 12, 1.0, false},
};
const Channel kPhong[] = {
    {"SpecularColor", 14, 0.2, true},     {"SpecularFactor", 12, 1.0, true},
    {"ShininessExponent", 12, 20.0, true}, {"ReflectionColor", 14, 0.0, true},
    {"ReflectionFactor", 12, 1.0, true},
};

// Walks from the first property to the next until the handle is invalid, which gives creation
// order.
std::vector<std::string> PropertyNames(const ZnxObject& object) {
  std::vector<std::string> names;
  for (ZnxProperty p = object.GetFirstProperty(); p.IsValid(); p = object.GetNextProperty(p)) {
    names.push_back(p.GetName());
  }
  return names;
}

// An ASSERT inside this helper returns from the helper only, so a missing property skips the rest
// of that table.
void ExpectChannels(const ZnxObject& object, const Channel* channels, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const Channel& c = channels[i];
    SCOPED_TRACE(c.mName);
    ZnxProperty p = object.FindProperty(c.mName);
    ASSERT_TRUE(p.IsValid());
    EXPECT_EQ(p.GetPropertyDataType().GetType(), c.mCode);
    EXPECT_EQ(p.HasFlag(ZnxPropertyFlags::eAnimatable), c.mAnimatable);
    EXPECT_TRUE(p.HasFlag(ZnxPropertyFlags::eStatic));
    // Code 14 is read as a vector of the grey level, anything else as a double.
    if (c.mCode == 14) {
      EXPECT_EQ(p.Get<ZnxVector3>(), ZnxVector3(c.mDefault, c.mDefault, c.mDefault));
    } else {
      EXPECT_EQ(p.Get<double>(), c.mDefault);
    }
  }
}

}  // namespace

TEST_F(SurfaceMaterialTest, BaseHasOnlyShadingModelAndMultiLayer) {
  ZnxSurfaceMaterial* material = ZnxSurfaceMaterial::Create(mManager, "m");
  EXPECT_EQ(PropertyNames(*material), (std::vector<std::string>{"ShadingModel", "MultiLayer"}));
  EXPECT_STREQ(material->ShadingModel.Get<ZnxString>().CStr(), "Unknown");
  EXPECT_FALSE(material->MultiLayer.Get<bool>());
  // Create with a null container gives null.
  EXPECT_EQ(ZnxSurfaceMaterial::Create(static_cast<ZnxObject*>(nullptr), "m"), nullptr);
  EXPECT_EQ(ZnxSurfaceLambert::Create(static_cast<ZnxObject*>(nullptr), "m"), nullptr);
}

TEST_F(SurfaceMaterialTest, LambertAndPhongDefaultsFlagsAndOrder) {
  ZnxSurfaceLambert* lambert = ZnxSurfaceLambert::Create(mManager, "l");
  EXPECT_STREQ(lambert->ShadingModel.Get<ZnxString>().CStr(), "Lambert");
  ExpectChannels(*lambert, kLambert, std::size(kLambert));
  // A Lambert has none of the Phong channels.
  EXPECT_EQ(lambert->FindProperty("SpecularColor").IsValid(), false);

  ZnxSurfacePhong* phong = ZnxSurfacePhong::Create(mManager, "p");
  EXPECT_STREQ(phong->ShadingModel.Get<ZnxString>().CStr(), "Phong");
  ExpectChannels(*phong, kLambert, std::size(kLambert));
  ExpectChannels(*phong, kPhong, std::size(kPhong));

  std::vector<std::string> expected{"ShadingModel", "MultiLayer"};
  for (const Channel& c : kLambert) expected.push_back(c.mName);
  for (const Channel& c : kPhong) expected.push_back(c.mName);
  EXPECT_EQ(PropertyNames(*phong), expected);
  // The members are the handles of those properties.
  EXPECT_TRUE(phong->NormalMap == phong->FindProperty("NormalMap"));
  EXPECT_TRUE(phong->ShininessExponent == phong->FindProperty("ShininessExponent"));

  // A second object of each class finds the same values on the class page.
  ZnxSurfacePhong* second = ZnxSurfacePhong::Create(mManager, "p2");
  EXPECT_STREQ(second->ShadingModel.Get<ZnxString>().CStr(), "Phong");
  EXPECT_EQ(second->TransparencyFactor.Get<double>(), 0.0);
}

TEST_F(SurfaceMaterialTest, ClassesNestUnderTheIsATest) {
  ZnxSurfacePhong* phong = ZnxSurfacePhong::Create(mManager, "p");
  ZnxSurfaceLambert* lambert = ZnxSurfaceLambert::Create(mManager, "l");
  EXPECT_NE(ZnxObjectCast<ZnxSurfaceLambert>(phong), nullptr);
  EXPECT_NE(ZnxObjectCast<ZnxSurfaceMaterial>(phong), nullptr);
  EXPECT_EQ(ZnxObjectCast<ZnxSurfacePhong>(lambert), nullptr);
  // The class registered for the file type "Material" is the base class.
  EXPECT_STREQ(mManager->FindClassByFileType("Material", nullptr).GetName(), "ZnxSurfaceMaterial");
}
