/*
 * Tests ZnxLibrary with a fresh manager and library per test and a folder for written files. The
 * tests cover the system flag, the localization prefix and sub-libraries, and which objects count
 * as assets and how they are cloned. They also cover importing from a document: only accepted
 * sources move, and files named by relative paths are copied into the media folder.
 */
#include "sdk/scene/znx_library.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "sdk/foundation/znx_test_folder.h"
#include "sdk/scene/znx_file_test_support.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/object/znx_data_types.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_document_info.h"
#include "sdk/scene/znx_global_settings.h"
#include "sdk/scene/znx_node.h"
#include "sdk/shading/znx_surface_material.h"
#include "sdk/shading/znx_texture.h"

namespace {

using scene_test::Exists;
using scene_test::ReadAll;

class LibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mManager = ZnxManager::Create();
    mLibrary = ZnxLibrary::Create(mManager, "lib");
  }
  void TearDown() override { mManager->Destroy(); }

  ZnxTestFolder mFolder;
  ZnxManager* mManager = nullptr;
  ZnxLibrary* mLibrary = nullptr;
};

}  // namespace

TEST_F(LibraryTest, NewLibraryAndItsInformation) {
  EXPECT_FALSE(mLibrary->IsSystemLibrary());
  // A new library reports the default prefix, and setting an empty prefix returns to it.
  EXPECT_STREQ(mLibrary->GetLocalizationPrefix().CStr(), "ZNXASSET");
  EXPECT_TRUE(mLibrary->SetSystemLibrary(true));
  EXPECT_TRUE(mLibrary->IsSystemLibrary());
  mLibrary->SetLocalizationPrefix("assets/MYLIB");
  EXPECT_STREQ(mLibrary->GetLocalizationPrefix().CStr(), "assets/MYLIB");
  mLibrary->SetLocalizationPrefix("");
  EXPECT_STREQ(mLibrary->GetLocalizationPrefix().CStr(), "ZNXASSET");
  // A text with no translation gives the same fallback through the library as through the manager.
  EXPECT_STREQ(mLibrary->Localize("unknown text", "fallback"),
               mManager->TranslateText("unknown text", "fallback"));
  EXPECT_NE(mLibrary->GetLocalizationManager(), nullptr);
  // An unknown prefix has no translation file, so the folder is empty.
  EXPECT_TRUE(mLibrary->GetLocalizationFolder("NOSUCH").IsEmpty());
  EXPECT_EQ(ZnxLibrary::Cast(mLibrary), mLibrary);
  EXPECT_EQ(ZnxLibrary::Cast(ZnxNode::Create(mManager, "n")), nullptr);

  ZnxLibrary* sub = ZnxLibrary::Create(mManager, "sub");
  // A sub-library is a source of its parent, so the sub-library finds the parent as its library
  // destination until it is removed.
  EXPECT_TRUE(mLibrary->AddSubLibrary(sub));
  EXPECT_EQ(mLibrary->GetSubLibraryCount(), 1);
  EXPECT_EQ(mLibrary->GetSubLibrary(0), sub);
  EXPECT_EQ(sub->GetParentLibrary(), mLibrary);
  EXPECT_TRUE(mLibrary->RemoveSubLibrary(sub));
  EXPECT_EQ(sub->GetParentLibrary(), nullptr);
}

// Meshes, nodes and null are refused; a mesh connected directly as a source is not counted, so
// indices 0 and 1 are the texture and the material.
TEST_F(LibraryTest, AssetsAreCountedAmongOtherSources) {
  ZnxMesh* mesh = ZnxMesh::Create(mManager, "mesh");
  ZnxNode* node = ZnxNode::Create(mManager, "node");
  ZnxTexture* texture = ZnxTexture::Create(mManager, "texture");
  ZnxSurfaceMaterial* material = ZnxSurfaceMaterial::Create(mManager, "material");
  EXPECT_FALSE(mLibrary->AddAsset(mesh));
  EXPECT_FALSE(mLibrary->AddAsset(node));
  EXPECT_FALSE(mLibrary->AddAsset(nullptr));
  EXPECT_EQ(mLibrary->GetAssetCount(), 0);
  mLibrary->GetRootProperty().ConnectSource(mesh);
  EXPECT_TRUE(mLibrary->AddAsset(texture));
  EXPECT_TRUE(mLibrary->AddAsset(material));
  EXPECT_EQ(mLibrary->GetAssetCount(), 2);
  EXPECT_EQ(mLibrary->GetAsset(0), texture);
  EXPECT_EQ(mLibrary->GetAsset(1), material);
  EXPECT_EQ(mLibrary->GetAsset(2), nullptr);
  EXPECT_EQ(mLibrary->GetAsset(-1), nullptr);
  // Removing the texture shifts the material to index 0.
  EXPECT_TRUE(mLibrary->RemoveAsset(texture));
  EXPECT_EQ(mLibrary->GetAsset(0), material);

  ZnxLibrary* other = ZnxLibrary::Create(mManager, "other");
  // The clone is a new surface material placed in the other library.
  ZnxObject* clone = mLibrary->CloneAsset(material, other);
  ASSERT_NE(clone, nullptr);
  EXPECT_NE(clone, material);
  EXPECT_TRUE(clone->GetClassId().Is(ZnxSurfaceMaterial::ClassId));
}

// The texture's FileName is relative to the scene's src folder; the import copies the file to
// lib.znm/maps/wood.png and leaves the stored relative path unchanged.
TEST_F(LibraryTest, ImportMovesAssetsInConnectionOrderAndCopiesTheirFiles) {
  ZnxDocument* scene = ZnxDocument::Create(mManager, "scene");
  scene->GetDocumentInfo()->DocumentUrl.Set(ZnxString(mFolder.Sub("src/scene.znx").c_str()));
  mFolder.WriteFile("src/maps/wood.png", "WOOD");
  ZnxSurfaceMaterial* material = ZnxSurfaceMaterial::Create(mManager, "material");
  ZnxTexture* texture = ZnxTexture::Create(mManager, "texture");
  ZnxProperty url = ZnxProperty::Create(texture, ZnxXRefUrlDT, "FileName");
  url.Set(ZnxString("maps/wood.png"));
  material->GetRootProperty().ConnectSource(texture);
  scene->AddMember(material);
  scene->AddMember(texture);
  ZnxGlobalSettings* settings = ZnxGlobalSettings::Create(mManager, "settings");
  // The default filter excludes global settings, so they must stay connected to the scene.
  scene->AddMember(settings);
  // A file property naming a write folder is never followed.
  scene->GetDocumentInfo()->SrcDocumentUrl.Set(ZnxString(mFolder.Sub("evil/x.znx").c_str()));

  const std::string media = mFolder.Sub("lib.znm");
  // The material comes first and its texture second, in the order they were added.
  EXPECT_TRUE(mLibrary->ImportAssets(scene, media.c_str()));
  ASSERT_EQ(mLibrary->GetAssetCount(), 2);
  EXPECT_EQ(mLibrary->GetAsset(0), material);
  EXPECT_EQ(mLibrary->GetAsset(1), texture);
  EXPECT_TRUE(scene->GetRootProperty().IsConnectedSource(settings));
  EXPECT_FALSE(scene->GetRootProperty().IsConnectedSource(texture));
  EXPECT_TRUE(Exists(media + "/maps/wood.png"));
  EXPECT_FALSE(Exists(mFolder.Sub("evil.znm")));
  EXPECT_STREQ(url.Get<ZnxString>().CStr(), "maps/wood.png");

  // Nothing accepted: true, and no folder is made.
  const std::string unused = mFolder.Sub("unused.znm");
  EXPECT_TRUE(mLibrary->ImportAssets(scene, unused.c_str()));
  EXPECT_FALSE(Exists(unused));
  // Without a media folder the objects move and no file is copied.
  ZnxDocument* second = ZnxDocument::Create(mManager, "second");
  ZnxTexture* plain = ZnxTexture::Create(mManager, "plain");
  second->AddMember(plain);
  // The new texture is appended after the two earlier assets, at index 2.
  EXPECT_TRUE(mLibrary->ImportAssets(second));
  EXPECT_EQ(mLibrary->GetAsset(2), plain);
}
