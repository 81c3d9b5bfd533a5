// Material parameters read from the standard materials and from a shading implementation,
// the texture slots and the transparency rules, without a GPU: textures here have no image,
// so they are valid but not enabled.
#include "viewer/material_display_object.h"

#include <gtest/gtest.h>

#include <string>

#include "sdk/foundation/znx_test_folder.h"
#include "sdk/object/znx_data_types.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/shading/znx_binding_table.h"
#include "sdk/shading/znx_binding_table_entry.h"
#include "sdk/shading/znx_file_texture.h"
#include "sdk/shading/znx_implementation.h"
#include "sdk/shading/znx_surface_material.h"
#include "viewer/texture_display_object.h"
#include "viewer/viewer_test_support.h"

namespace {

class MaterialDisplayObjectTest : public ::testing::Test {
 protected:
  // Starts graphics and loads a one-node scene written into the test folder, so every test has a
  // scene to create materials and textures in.
  void SetUp() override {
    ASSERT_TRUE(mCore.StartGraphics());
    viewer_test::RegisterSceneFileReader(mCore.GetManager());
    viewer_test::SceneSpec spec;
    spec.nodes = {{"Only", "", "null"}};
    std::string path = mFolder.Sub("scene.tnx");
    ASSERT_TRUE(viewer_test::WriteSceneFile(path, spec));
    ASSERT_TRUE(mCore.LoadScene(path.c_str()));
  }
  // Clearing the scene releases the display objects before the core and the folder are destroyed.
  void TearDown() override { mCore.ClearScene(); }
  ZnxScene* Scene() { return mCore.GetScene(); }
  // The cast relies on the renderer returning a material display object for a surface material;
  // the first call creates it, and its parameters are read at that point.
  MaterialDisplayObject* Display(ZnxSurfaceMaterial* material) {
    return static_cast<MaterialDisplayObject*>(mCore.GetRenderer()->GetDisplayObject(material));
  }
  // The file name points at a file that is never written, so the texture has no image; it stays
  // valid, but its slot is never used for drawing.
  ZnxFileTexture* Texture(const char* name) {
    ZnxFileTexture* texture = ZnxFileTexture::Create(Scene(), name);
    texture->SetFileName(mFolder.Sub("missing.png").c_str());
    return texture;
  }
  ViewOptions& Options() { return mCore.GetRenderer()->GetViewOptions(); }

  ZnxTestFolder mFolder;
  viewer_test::TestCore mCore;
};

// Every value below is set before the display object is first requested, so the single read sees
// all of them.
TEST_F(MaterialDisplayObjectTest, StandardMaterialsReadTheirColoursAndFactors) {
  ZnxSurfacePhong* phong = ZnxSurfacePhong::Create(Scene(), "Phong");
  phong->AmbientColor.Set(ZnxVector3(0.2, 0.4, 0.6));
  phong->AmbientFactor.Set(0.5);
  phong->DiffuseColor.Set(ZnxVector3(1.0, 0.5, 0.25));
  phong->DiffuseFactor.Set(0.8);
  phong->EmissiveColor.Set(ZnxVector3(0.1, 0.2, 0.3));
  phong->EmissiveFactor.Set(2.0);
  phong->SpecularColor.Set(ZnxVector3(1, 1, 1));
  phong->SpecularFactor.Set(0.25);
  phong->ShininessExponent.Set(30.0);
  phong->ReflectionColor.Set(ZnxVector3(0.3, 0.3, 0.3));
  phong->ReflectionFactor.Set(0.7);
  phong->BumpFactor.Set(1.5);
  phong->TransparentColor.Set(ZnxVector3(0.6, 0.3, 0.3));
  phong->TransparencyFactor.Set(0.5);
  MaterialDisplayObject* display = Display(phong);
  ASSERT_NE(display, nullptr);
  ASSERT_TRUE(display->IsValid());
  const CbPerMaterial& p = display->GetParameters();
  // Ambient 0.6 x 0.5 gives 0.3 for the ground colour, and 0.4 x 0.5 gives 0.2 for the sky colour:
  // both take the ambient colour scaled by its factor.
  EXPECT_FLOAT_EQ(p.gAmbientGroundColor[2], 0.3f);
  EXPECT_FLOAT_EQ(p.gAmbientSkyColor[1], 0.2f);
  // The diffuse colour is scaled by its factor: 1.0 x 0.8 = 0.8 and 0.25 x 0.8 = 0.2, with alpha
  // fixed at 1.
  EXPECT_FLOAT_EQ(p.gDiffuseColor[0], 0.8f);
  EXPECT_FLOAT_EQ(p.gDiffuseColor[2], 0.2f);
  EXPECT_FLOAT_EQ(p.gDiffuseColor[3], 1.0f);
  EXPECT_FLOAT_EQ(p.gEmissiveColor[2], 0.3f);  // the factor is the intensity, not a scale
  EXPECT_FLOAT_EQ(p.gEmissiveIntensity, 2.0f);
  // The specular colour is scaled by its factor too: 1 x 0.25 = 0.25.
  EXPECT_FLOAT_EQ(p.gSpecularColor[0], 0.25f);
  EXPECT_FLOAT_EQ(p.gSpecularPower, 30.0f);
  EXPECT_FLOAT_EQ(p.gReflectionColor[0], 0.3f);
  EXPECT_FLOAT_EQ(p.gReflectionIntensity, 0.7f);
  EXPECT_FLOAT_EQ(p.gNormalHeight, 1.5f);
  // 1 - (0.6 + 0.3 + 0.3) x 0.5 / 3 = 0.8: transparent.
  EXPECT_FLOAT_EQ(p.gOpacity, 0.8f);
  EXPECT_TRUE(display->IsTransparent());
  // The shadow bias is not set on the material, so 0.01 comes from the reader itself.
  EXPECT_FLOAT_EQ(p.gShadowBias, 0.01f);

  // A Lambert material has no specular or reflection terms; the defaults stay.
  ZnxSurfaceLambert* lambert = ZnxSurfaceLambert::Create(Scene(), "Lambert");
  MaterialDisplayObject* plain = Display(lambert);
  ASSERT_TRUE(plain->IsValid());
  EXPECT_FLOAT_EQ(plain->GetParameters().gSpecularPower, 0.0f);
  EXPECT_FLOAT_EQ(plain->GetParameters().gOpacity, 1.0f);
  EXPECT_FALSE(plain->IsTransparent());
  // Without a diffuse texture there is no texture alpha to share with the transparent colour.
  EXPECT_EQ(plain->GetParameters().gDiffuseTextureUseAlpha, 0u);
  EXPECT_FALSE(plain->IsTwoSided());
}

// With full shading (mode 3), a texture that cannot be shown is dropped from its slot, and its
// colour is replaced by mid grey instead of the material's red.
TEST_F(MaterialDisplayObjectTest, TexturesThatCannotBeShownFallBackToGrey) {
  ZnxSurfacePhong* phong = ZnxSurfacePhong::Create(Scene(), "Textured");
  phong->DiffuseColor.Set(ZnxVector3(1, 0, 0));
  phong->DiffuseColor.ConnectSource(Texture("Diffuse"));
  phong->SpecularColor.ConnectSource(Texture("Specular"));
  ZnxFileTexture* normal = Texture("Normal");
  phong->NormalMap.ConnectSource(normal);
  // The shading mode is set before the display object is created, so the parameters are read under
  // full shading.
  Options().ShadingMode = 3;
  MaterialDisplayObject* display = Display(phong);
  ASSERT_TRUE(display->IsValid());
  const CbPerMaterial& p = display->GetParameters();
  for (int i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(p.gDiffuseColor[i], 0.5f);
    EXPECT_FLOAT_EQ(p.gSpecularColor[i], 0.5f);
  }
  EXPECT_FALSE(display->IsTextureFlagged(0));
  EXPECT_FALSE(display->IsTextureFlagged(2));
  EXPECT_EQ(display->GetTexture(0), nullptr);
  // The normal map is held without its flag (standard materials never set it).
  EXPECT_FALSE(display->IsTextureFlagged(3));
  CbPerMaterial constants;
  display->FillConstants(&constants);
  EXPECT_EQ(constants.gHasDiffuseTexture, 0u);
  EXPECT_EQ(constants.gHasNormalTexture, 0u);
  // Slots beyond 15 are refused.
  EXPECT_FALSE(display->SetTexture(16, normal, true));
  EXPECT_TRUE(display->SetTexture(3, nullptr, true));
}

// A shading implementation's parameters are found by the names in its binding table, not by the
// standard material's properties.
TEST_F(MaterialDisplayObjectTest, ImplementationParametersByName) {
  ZnxSurfacePhong* material = ZnxSurfacePhong::Create(Scene(), "Shader");
  // The parameters live as dynamic properties of the material, reached through the
  // implementation's root binding table.
  ZnxProperty opacity = ZnxProperty::Create(material, ZnxFloatDT, "Opacity");
  opacity.Set(0.25f);
  ZnxProperty rotation = ZnxProperty::Create(material, ZnxFloatDT, "ReflectionRotation");
  rotation.Set(90.0f);
  ZnxProperty useReflection = ZnxProperty::Create(material, ZnxBoolDT, "UseReflectionMap");
  useReflection.Set(true);
  ZnxProperty useLight = ZnxProperty::Create(material, ZnxBoolDT, "UseDiffuseIBLMap");
  useLight.Set(true);
  ZnxProperty cube = ZnxProperty::Create(material, ZnxReferenceDT, "ReflectionTextureCube");
  cube.ConnectSource(Texture("Cube"));
  ZnxProperty flat = ZnxProperty::Create(material, ZnxReferenceDT, "ReflectionTexture2D");
  flat.ConnectSource(Texture("Flat"));
  material->EmissiveColor.Set(ZnxVector3(1, 1, 1));
  ZnxImplementation* implementation = ZnxImplementation::Create(Scene(), "Hlsl");
  implementation->RenderAPI.Set(ZnxString("DirectX"));
  implementation->ShaderLanguage.Set(ZnxString("HLSL"));
  implementation->RootBindingName.Set(ZnxString("root"));
  ZnxBindingTable* table = implementation->AddNewTable("root", "shader");
  ASSERT_NE(table, nullptr);
  // The entry with no matching property must not make the read fail: the display object is still
  // expected to be valid.
  for (const char* name : {"Opacity", "ReflectionRotation", "UseReflectionMap", "UseDiffuseIBLMap",
                           "ReflectionTextureCube", "ReflectionTexture2D", "EmissiveColor", "NoSuchParameter"}) {
    ZnxBindingTableEntry& entry = table->AddNewEntry();
    entry.SetSource(name);
    entry.SetDestination(name);
  }
  ASSERT_TRUE(material->AttachImplementation(implementation));
  MaterialDisplayObject* display = Display(material);
  ASSERT_TRUE(display->IsValid());
  const CbPerMaterial& p = display->GetParameters();
  EXPECT_FLOAT_EQ(p.gOpacity, 0.25f);
  // The rotation of 90 degrees is stored in radians: 90 x pi / 180 = 1.5707963.
  EXPECT_NEAR(p.gReflectionRotation, 1.5707963f, 1e-6);
  // Both reflection slots and both image-based-light slots follow one flag each; the light
  // slots hold no textures, so their flags stay clear.
  EXPECT_TRUE(display->IsTextureFlagged(10));
  EXPECT_TRUE(display->IsTextureFlagged(4));
  EXPECT_FALSE(display->IsTextureFlagged(13));
  // An implementation material never gets an emissive colour.
  EXPECT_FLOAT_EQ(p.gEmissiveColor[0], 0.0f);
  // Opacity 0.25 is below 1, so the material counts as transparent.
  EXPECT_TRUE(display->IsTransparent());
  // Outside full shading no texture counts as used.
  Options().ShadingMode = 1;
  CbPerMaterial constants;
  display->FillConstants(&constants);
  EXPECT_EQ(constants.gHasReflectionCubeTexture, 0u);
  EXPECT_EQ(constants.gHasReflection2DTexture, 0u);
  Options().ShadingMode = 3;
  display->FillConstants(&constants);
  EXPECT_EQ(constants.gHasReflectionCubeTexture, 1u);
  EXPECT_EQ(constants.gHasReflection2DTexture, 1u);
}

}  // namespace
