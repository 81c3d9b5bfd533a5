/*
 * Checks that a 6.x export of a phong material writes the emissive and opacity properties combined
 * from colour and factor, without adding those properties to the scene or otherwise changing it.
 * The helper pulls one property's values out of the written Properties60 block so they can be
 * compared as short strings.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sdk/io/native/writer/znx_native_writer_test_scene.h"
#include "sdk/io/native/znx_native_scene_dump.h"
#include "sdk/shading/znx_surface_material.h"

namespace {

using NativeSixMaterialSections = NativeWriterScene;

// The values after name and types of a 6.x property entry, trimmed of trailing zeros.
std::vector<std::string> SixPropertyValues(const WrittenField* material, const char* name) {
  // A missing material or Properties60 block behaves like a missing property.
  const WrittenField* block = material ? material->Get("Properties60") : nullptr;
  for (const WrittenField* property : block ? block->All("Property") : std::vector<const WrittenField*>{}) {
    if (property->Value(0) != name) continue;
    std::vector<std::string> values;
    // Values from position 3 onward are taken, so the property's name and its type entries are
    // left out.
    for (size_t i = 3; i < property->mValues.size(); ++i) {
      std::string value = property->mValues[i];
      // Only decimals are trimmed, so "10" stays as it is. For example, "0.500" becomes "0.5", and
      // "0.000" goes through "0." to "0".
      if (value.find('.') != std::string::npos) {
        while (value.back() == '0') value.pop_back();
        if (value.back() == '.') value.pop_back();
      }
      values.push_back(value);
    }
    return values;
  }
  // Returned when no property has that name, so a comparison fails visibly instead of matching an
  // empty list.
  return {"<none>"};
}

TEST_F(NativeSixMaterialSections, PhongCarriesItsCombinedColoursForTheWriteOnly) {
  ZnxSurfacePhong* phong = ZnxSurfacePhong::Create(mScene, "Shiny");
  const double emissive[3] = {1.0, 0.5, 0.0};
  phong->EmissiveColor.Set(emissive, 14);
  phong->EmissiveFactor.Set(0.5);
  const double transparent[3] = {0.3, 0.3, 0.3};
  phong->TransparentColor.Set(transparent, 14);
  phong->TransparencyFactor.Set(0.5);
  mCube->AddMaterial(phong);

  const std::string before = DumpScene(mScene);
  ASSERT_TRUE(Export("phong.znx", 3, "")) << ExportStatus();
  // The export must leave the scene exactly as it found it. The two checks below also confirm that
  // no Emissive or Opacity property was added to the material.
  EXPECT_EQ(DumpScene(mScene), before);
  EXPECT_FALSE(phong->FindProperty("Emissive").IsValid());
  EXPECT_FALSE(phong->FindProperty("Opacity").IsValid());

  const WrittenField file = ReadWrittenFile(mPath);
  const std::vector<const WrittenField*> materials = file.Get("Objects")->All("Material");
  ASSERT_EQ(materials.size(), 1u);
  const WrittenField* material = materials[0];
  EXPECT_EQ(material->Get("Version")->Value(0), "102");
  EXPECT_EQ(material->Get("ShadingModel")->Value(0), "phong");
  // Emissive is colour times factor: {1.0, 0.5, 0.0} × 0.5 gives {0.5, 0.25, 0}.
  EXPECT_EQ(SixPropertyValues(material, "Emissive"), std::vector<std::string>({"0.5", "0.25", "0"}));
  // Opacity is one minus transparent colour times factor: 0.3 × 0.5 = 0.15, and 1 − 0.15 = 0.85.
  EXPECT_EQ(SixPropertyValues(material, "Opacity"), std::vector<std::string>({"0.85"}));
}

}  // namespace
