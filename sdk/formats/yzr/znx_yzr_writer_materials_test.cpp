// The YZR writer's materials and textures: colours and percentages from the SDK materials,
// texture maps with their placement, 8.3 file names and the copies beside the written file.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "sdk/formats/yzr/toolkit/yzr_material.h"
#include "sdk/formats/yzr/toolkit/yzr_mesh.h"
#include "sdk/formats/yzr/znx_yzr_writer.h"
#include "sdk/formats/yzr/znx_yzr_writer_test_support.h"
#include "sdk/scene/znx_layer_element_material.h"
#include "sdk/scene/znx_user_notification.h"
#include "sdk/shading/znx_file_texture.h"
#include "sdk/shading/znx_surface_material.h"

namespace {

using namespace yzr_writer_test;

// Each test builds nodes in mScene, exports them under mFolder, and reads the records back through
// mDatabase. Every material fetched through Material is held in mMaterials until TearDown releases
// it.
class YzrWriterMaterials : public YzrWriterTest {
 protected:
  void SetUp() override {
    YzrWriterTest::SetUp();
    // Source textures sit in maps and the export goes to out, so the copies that CopyTextureFile
    // places beside the written file can be told apart from their sources.
    std::filesystem::create_directories(mFolder + "/maps");
    std::filesystem::create_directories(mFolder + "/out");
  }

  // A quad with texture coordinates by control point, under a node of the name.
  ZnxNode* Quad(const char* name) {
    // One four-corner polygon, which ConvertMesh cuts into two triangles.
    ZnxMesh* mesh = MakeMesh(mManager, {{0, 0, 0, 1}, {1, 0, 0, 1}, {1, 1, 0, 1}, {0, 1, 0, 1}}, {{0, 1, 2, 3}});
    ZnxLayerElementUV* uvs = ZnxLayerElementUV::Create(mesh, "map1");
    // Coordinates by control point are read straight into texVertices, so point 2 gets u = 1
    // whenever textures are exported.
    uvs->SetMappingMode(ZnxLayerElement::eByVertice);
    uvs->SetReferenceMode(ZnxLayerElement::eDirect);
    for (const auto& uv : {ZnxVector2(0, 0), ZnxVector2(1, 0), ZnxVector2(1, 1), ZnxVector2(0, 1)}) {
      uvs->GetDirectArray().Add(uv);
    }
    mesh->GetLayer(0)->SetUVs(uvs);
    // Every face takes material index 0, so its group key has material 0, and a textured group is
    // named "<mesh counter>.Mat0Tex0".
    mesh->InitMaterialIndices(ZnxLayerElement::eAllSame);
    mesh->GetLayer(0)->GetMaterials()->GetIndexArray().Add(0);
    return AddNode(name, mesh);
  }

  // A quad a path, N0, N1 ..., each with a material whose diffuse colour takes a file texture
  // of that path as the scene names it (no file is written).
  template <size_t N>
  void QuadsTexturedFrom(const char* (&paths)[N]) {
    for (size_t i = 0; i < N; ++i) {
      ZnxNode* node = Quad(("N" + std::to_string(i)).c_str());
      // All materials share the name "M". Textured materials are named by mesh counter, material
      // and texture index, so the records stay distinct.
      ZnxSurfaceLambert* material = ZnxSurfaceLambert::Create(mScene, "M");
      node->AddMaterial(material);
      ZnxFileTexture* texture = ZnxFileTexture::Create(mScene, "t");
      // Nothing exists at these paths, so each copy fails with an "Unable to locate" notice while
      // the map name is still written.
      texture->SetFileName(paths[i]);
      material->DiffuseColor.ConnectSource(texture);
    }
  }

  // A file texture of a file written into the maps folder.
  ZnxFileTexture* Texture(const std::string& fileName, const std::string& contents = "pixels") {
    // The contents default to "pixels". The first test passes the file name instead, so each copy
    // shows which source it came from.
    const std::string path = mFolder + "/maps/" + fileName;
    WriteFile(path, contents);
    ZnxFileTexture* texture = ZnxFileTexture::Create(mScene, fileName.c_str());
    texture->SetFileName(path.c_str());
    return texture;
  }
  static void WriteFile(const std::string& path, const std::string& contents) {
    FILE* file = std::fopen(path.c_str(), "wb");
    std::fwrite(contents.data(), 1, contents.size(), file);
    std::fclose(file);
  }

  YzrMaterial* Material(const char* name) {
    YzrMaterial* material = nullptr;
    YzrGetMaterialByName(mDatabase, name, &material);
    mMaterials.push_back(material);
    return material;
  }
  std::vector<std::string> MaterialNames() {
    std::vector<std::string> names;
    for (int32_t i = 0; i < YzrGetMaterialCount(mDatabase); ++i) {
      YzrMaterial* material = nullptr;
      YzrGetMaterialByIndex(mDatabase, i, &material);
      // "?" marks an index whose record could not be fetched.
      names.push_back(material ? material->name : "?");
      YzrReleaseMaterial(&material);
    }
    return names;
  }
  void TearDown() override {
    for (YzrMaterial*& m : mMaterials) YzrReleaseMaterial(&m);
    YzrWriterTest::TearDown();
  }
  std::vector<YzrMaterial*> mMaterials;
};

TEST_F(YzrWriterMaterials, TexturesAreCopiedUnderUnique8Point3Names) {
  // The notification collects the writer's Notify messages, which are read back from
  // kNotificationEntry below.
  ZnxUserNotification* notification = ZnxUserNotification::Create(mManager, "", "");
  const struct {
    const char* node;
    const char* material;
    const char* file;
  } cases[] = {{"A", "Wood", "MyVeryLongTexture.tga"}, {"B", "Oak", "MyVeryLongOther.tga"}, {"C", "Pine", "pine.png"}};
  for (const auto& c : cases) {
    ZnxNode* node = Quad(c.node);
    ZnxSurfaceLambert* material = ZnxSurfaceLambert::Create(mScene, c.material);
    node->AddMaterial(material);
    material->DiffuseColor.ConnectSource(Texture(c.file, c.file));
  }
  ASSERT_TRUE(Export("out/scene.yzr")) << mStatusText;
  ASSERT_NE(Open(), nullptr);
  // Each textured mesh bumps the mesh counter, so the three records are 1., 2. and 3.Mat0Tex0. At
  // 10 characters they stay under the 15 that would trigger a generated "TexMat" name.
  EXPECT_EQ(MaterialNames(), (std::vector<std::string>{"1.Mat0Tex0", "2.Mat0Tex0", "3.Mat0Tex0"}));
  EXPECT_STREQ(Material("1.Mat0Tex0")->texture.fileName, "MyVeryLo.tga");
  EXPECT_STREQ(Material("2.Mat0Tex0")->texture.fileName, "MyVeryL1.tga");
  EXPECT_STREQ(Material("3.Mat0Tex0")->texture.fileName, "pine.png");
  // Each copy holds its own texture.
  EXPECT_EQ(ReadBytes(mFolder + "/out/MyVeryLo.tga"), "MyVeryLongTexture.tga");
  EXPECT_EQ(ReadBytes(mFolder + "/out/MyVeryL1.tga"), "MyVeryLongOther.tga");
  EXPECT_EQ(ReadBytes(mFolder + "/out/pine.png"), "pine.png");
  ZnxUserNotificationEntry* entry = notification->GetEntry(ZnxYzrWriter::kNotificationEntry);
  ASSERT_NE(entry, nullptr);
  // Both long names raise a notice, but only the first detail is compared. Its material name is
  // the record name passed into TextureFileName.
  ASSERT_GE(entry->GetDetailCount(), 1);
  const std::string detail = entry->GetDetail(0)->CStr();
  EXPECT_EQ(detail, "Texture filename: \"MyVeryLongTexture.tga\" is too long.\nTexture filename changed to: "
                    "\"MyVeryLo.tga\" in material \"1.Mat0Tex0\" by \"" +
                        mFolder + "/maps/MyVeryLongTexture.tga\" in order to function properly.\n\n");

  // Present in the folder already: not copied again.
  WriteFile(mFolder + "/out/pine.png", "kept");
  // CopyTextureFile returns at once when the destination exists, so the second export leaves
  // "kept" in place.
  ASSERT_TRUE(Export("out/scene.yzr")) << mStatusText;
  EXPECT_EQ(ReadBytes(mFolder + "/out/pine.png"), "kept");
}

TEST_F(YzrWriterMaterials, OnlyRegularFilesAreCopied) {
  ZnxUserNotification* notification = ZnxUserNotification::Create(mManager, "", "");
  // "/dev/zero" exists but is not a regular file, and "/nowhere/c.png" fails stat. The drive and
  // network paths are expected to fail the same way.
  const char* paths[] = {"/dev/zero", "C:\\tex\\a.jpg", "\\\\server\\share\\b.png", "/nowhere/c.png"};
  // Fragments of each map name: "zero" is the file part of "/dev/zero", and the others are file
  // parts of their paths.
  const char* stored[] = {"zero", "a.jpg", "b.png", "c.png"};
  QuadsTexturedFrom(paths);
  ASSERT_TRUE(Export("out/scene.yzr")) << mStatusText;
  // Only the scene is in out: no failed copy leaves a file or a temporary behind.
  EXPECT_EQ(std::vector<std::string>({"scene.yzr"}), [&] {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(mFolder + "/out")) names.push_back(e.path().filename());
    return names;
  }());
  ASSERT_NE(Open(), nullptr);
  ZnxUserNotificationEntry* entry = notification->GetEntry(ZnxYzrWriter::kNotificationEntry);
  ASSERT_NE(entry, nullptr);
  std::string details;
  for (int32_t i = 0; i < entry->GetDetailCount(); ++i) details += entry->GetDetail(i)->CStr();
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_NE(details.find(std::string("Unable to locate texture file \"") + paths[i] + "\".\n"), std::string::npos)
        << paths[i];
    // The maps are written all the same.
    YzrMaterial* material = Material((std::to_string(i + 1) + ".Mat0Tex0").c_str());
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(std::string(material->texture.fileName).find(stored[i]) != std::string::npos, true) << paths[i];
  }
}

TEST_F(YzrWriterMaterials, ShortNamesKeepTheirPathWhenAReaderFindsTheCopyFromIt) {
  EXPECT_STREQ([] {
    ZnxString name("verylongtexturename.jpg");
    // 23 characters with the dot after 8, so the base is cut to "verylong" and ".jpg" is kept.
    ZnxYzrWriter::ShortenTextureFileName(name);
    return std::string(name.CStr());
  }().c_str(), "verylong.jpg");
  ZnxString dotted("a.b.c.verylongname");
  // The first dot is at 1, so the base "a" plus everything from that dot gives the name back
  // unchanged. It is still longer than 12, so the call returns false.
  EXPECT_FALSE(ZnxYzrWriter::ShortenTextureFileName(dotted));
  EXPECT_STREQ(dotted.CStr(), "a.b.c.verylongname");
  ZnxString fits("twelve_chars");
  // Exactly 12 characters fits and is returned as is.
  EXPECT_TRUE(ZnxYzrWriter::ShortenTextureFileName(fits));

  const char* paths[] = {"C:\\tex\\a.jpg", "C:\\b.jpg", "tex/c.jpg", "d.jpg"};
  // "C:\tex\a.jpg" is 12 characters, not under 12, so only "a.jpg" is stored. "C:\b.jpg" is short
  // and a drive path, so it is kept whole. "tex/c.jpg" is relative with a folder, so only "c.jpg"
  // is stored. "d.jpg" is already its own file name.
  const char* stored[] = {"a.jpg", "C:\\b.jpg", "c.jpg", "d.jpg"};
  QuadsTexturedFrom(paths);
  ASSERT_TRUE(Export("out/scene.yzr")) << mStatusText;
  ASSERT_NE(Open(), nullptr);
  for (int32_t i = 0; i < 4; ++i) {
    YzrMaterial* material = Material((std::to_string(i + 1) + ".Mat0Tex0").c_str());
    ASSERT_NE(material, nullptr);
    EXPECT_STREQ(material->texture.fileName, stored[i]) << paths[i];
  }
}

TEST_F(YzrWriterMaterials, ColoursAndPercentagesFromLambertAndPhong) {
  ZnxSurfaceLambert* lambert = ZnxSurfaceLambert::Create(mScene, "Matte");
  // Ambient 0.2 × 0.5 = 0.1 per channel. A Lambert skips the specular block in YzrFillColors, so
  // specular, shininess and its strength stay 0.
  lambert->AmbientColor.Set(ZnxVector3(0.2, 0.2, 0.2));
  lambert->AmbientFactor.Set<double>(0.5);
  lambert->DiffuseColor.Set(ZnxVector3(1, 0.5, 0));
  lambert->DiffuseFactor.Set<double>(1.0);
  // Transparency is the mean of the colour (1) times the factor: 0.25.
  lambert->TransparentColor.Set(ZnxVector3(1, 1, 1));
  lambert->TransparencyFactor.Set<double>(0.25);
  Quad("Q")->AddMaterial(lambert);
  const double exponents[] = {1024, 32, 0.5};
  // shininess = log2(exponent) / 10: 1024 gives 1.0, 32 gives 0.5, and 0.5 gives -0.1, which is
  // raised to 0.
  const double shininess[] = {1.0, 0.5, 0.0};
  for (int32_t i = 0; i < 3; ++i) {
    ZnxSurfacePhong* phong = ZnxSurfacePhong::Create(mScene, ("Shiny" + std::to_string(i)).c_str());
    phong->ShininessExponent.Set<double>(exponents[i]);
    phong->SpecularColor.Set(ZnxVector3(0.5, 0.5, 0.5));
    // The stored strength is the factor times 0.75.
    phong->SpecularFactor.Set<double>(1.0);
    Quad(("P" + std::to_string(i)).c_str())->AddMaterial(phong);
  }
  ASSERT_TRUE(Export()) << mStatusText;
  ASSERT_NE(Open(), nullptr);
  YzrMaterial* matte = Material("Matte");
  ASSERT_NE(matte, nullptr);
  // Colour bytes: channels times 255, truncated.
  EXPECT_NEAR(matte->ambient[0], std::floor(0.1 * 255) / 255, 1e-6);
  EXPECT_NEAR(matte->diffuse[1], std::floor(0.5 * 255) / 255, 1e-6);
  EXPECT_EQ(matte->specular[0], 0.0f);
  EXPECT_EQ(matte->shininess, 0.0f);
  EXPECT_EQ(matte->shininessStrength, 0.0f);
  EXPECT_FLOAT_EQ(matte->transparency, 0.25f);
  // ConvertMaterial sets shading 3 and two-sided for every material.
  EXPECT_EQ(matte->shading, 3);
  EXPECT_EQ(matte->twoSided, 1);
  for (int32_t i = 0; i < 3; ++i) {
    YzrMaterial* phong = Material(("Shiny" + std::to_string(i)).c_str());
    ASSERT_NE(phong, nullptr);
    EXPECT_FLOAT_EQ(phong->shininess, float(shininess[i])) << i;
    EXPECT_FLOAT_EQ(phong->shininessStrength, 0.75f);
    EXPECT_NEAR(phong->specular[0], std::floor(0.5 * 255) / 255, 1e-6);
  }
}

// Two textures on layer 0 (by polygon) and the second on layer 1: the map pair of one group.
TEST_F(YzrWriterMaterials, SecondMapsAndPlacement) {
  ZnxNode* node = Quad("Q");
  ZnxMesh* mesh = node->GetMesh();
  ZnxSurfacePhong* phong = ZnxSurfacePhong::Create(mScene, "Two");
  node->AddMaterial(phong);
  ZnxFileTexture* first = Texture("base.png");
  // Scale 2 with no translation or rotation: uOffset = -(1 - 1/2) × 0.5 = -0.25 and vOffset =
  // +0.25. Clamping is not repeat, so tiling is 2.
  first->SetScale(2, 2);
  first->SetWrapMode(ZnxTexture::eClamp, ZnxTexture::eClamp);
  ZnxFileTexture* second = Texture("glow.png");
  // As the second map, strength is its alpha, halved for additive blending: 0.8 × 0.5 = 0.4.
  second->SetTextureAlpha(0.8);
  second->CurrentTextureBlendMode.Set<int32_t>(ZnxTexture::eAdditive);
  mesh->InitTextureIndices(ZnxLayerElement::eByPolygon, ZnxLayerElement::eTextureDiffuse);
  ZnxLayerElementTexture* layer0 = mesh->GetLayer(0)->GetTextures(ZnxLayerElement::eTextureDiffuse);
  layer0->SetReferenceMode(ZnxLayerElement::eIndexToDirect);
  layer0->GetDirectArray().Add(first);
  // Two textures in layer 0 plus a second diffuse layer make multiTexture true. Polygon 0 takes
  // texture 0 here and texture 1 from layer 1, so the group key and name carry T0T1.
  layer0->GetDirectArray().Add(second);
  layer0->GetIndexArray().SetAt(0, 0);
  mesh->CreateLayer();
  ZnxLayerElementTexture* layer1 = ZnxLayerElementTexture::Create(mesh, "");
  layer1->SetMappingMode(ZnxLayerElement::eByPolygon);
  layer1->SetReferenceMode(ZnxLayerElement::eIndexToDirect);
  layer1->GetDirectArray().Add(second);
  layer1->GetIndexArray().Add(1);
  mesh->GetLayer(1)->SetTextures(ZnxLayerElement::eTextureDiffuse, layer1);
  ASSERT_TRUE(Export("out/scene.yzr")) << mStatusText;
  ASSERT_NE(Open(), nullptr);
  YzrMaterial* material = Material("1.Mat0T0T1");
  ASSERT_NE(material, nullptr);
  EXPECT_STREQ(material->texture.fileName, "base.png");
  EXPECT_FLOAT_EQ(material->texture.strength, 1.0f);
  EXPECT_EQ(material->texture.tiling, 2);
  EXPECT_FLOAT_EQ(material->texture.uScale, 2.0f);
  EXPECT_FLOAT_EQ(material->texture.uOffset, -0.25f);
  EXPECT_FLOAT_EQ(material->texture.vOffset, 0.25f);
  EXPECT_STREQ(material->texture2.fileName, "glow.png");
  EXPECT_FLOAT_EQ(material->texture2.strength, 0.4f);
  EXPECT_EQ(material->texture2.tiling, 1);
  // Scale 1 makes the inverse 1, so both offset terms vanish.
  EXPECT_EQ(material->texture2.uOffset, 0.0f);
  EXPECT_EQ(material->texture2.vOffset, 0.0f);
  YzrMesh* quad = nullptr;
  YzrGetMeshByName(mDatabase, "Q", &quad);
  ASSERT_NE(quad, nullptr);
  ASSERT_EQ(quad->materialGroupCount, 1);
  EXPECT_STREQ(quad->materialGroups[0].materialName, "1.Mat0T0T1");
  // Both triangles of the quad share one key and so one group.
  EXPECT_EQ(quad->materialGroups[0].faceCount, 2);
  YzrReleaseMesh(&quad);
}

TEST_F(YzrWriterMaterials, TextureAndMaterialOptions) {
  // Textured, without a material: the stand-in "Default" for this export only.
  ZnxNode* node = Quad("Q");
  ZnxMesh* mesh = node->GetMesh();
  mesh->InitTextureIndices(ZnxLayerElement::eAllSame, ZnxLayerElement::eTextureDiffuse);
  ZnxLayerElementTexture* textures = mesh->GetLayer(0)->GetTextures(ZnxLayerElement::eTextureDiffuse);
  textures->SetReferenceMode(ZnxLayerElement::eIndexToDirect);
  textures->GetDirectArray().Add(Texture("t.png"));
  textures->GetIndexArray().Add(0);
  const struct {
    bool texture, material;
    uint16_t groups;
  } cases[] = {{true, true, 1}, {true, false, 0}, {false, true, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.texture) + std::to_string(c.material));
    ASSERT_TRUE(Export("out/scene.yzr", {{"Texture", c.texture}, {"Material", c.material}})) << mStatusText;
    EXPECT_EQ(node->GetMaterialCount(), 0);
    ASSERT_NE(Open(), nullptr);
    YzrMesh* quad = nullptr;
    YzrGetMeshByName(mDatabase, "Q", &quad);
    ASSERT_NE(quad, nullptr);
    ASSERT_EQ(quad->materialGroupCount, c.groups);
    EXPECT_EQ(YzrGetMaterialCount(mDatabase), c.groups);
    // Texture vertices are allocated with every record. When textures are not exported they stay
    // at zero.
    ASSERT_EQ(quad->texVertexCount, quad->vertexCount);
    EXPECT_EQ(quad->texVertices[2].u, c.texture ? 1.0f : 0.0f);
    if (c.groups) {
      YzrMaterial* material = Material(quad->materialGroups[0].materialName);
      ASSERT_NE(material, nullptr);
      EXPECT_NEAR(material->diffuse[0], std::floor(0.588 * 255) / 255, 1e-6);
      EXPECT_STREQ(material->name, c.texture ? "1.Mat0Tex0" : "Default");
    }
    YzrReleaseMesh(&quad);
    Close();
  }
}

}  // namespace
