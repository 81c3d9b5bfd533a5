/*
 * Checks SyncMediaObjects on one scene. The scene holds two textures of the same file, a texture
 * with no file and a light with a gobo. The sync makes two videos, one per file, and connects
 * three users. That gives six connection entries. A second pass makes nothing, because every user
 * already has a video.
 */
#include <gtest/gtest.h>

#include "sdk/foundation/znx_array.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_light.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/scene/znx_video.h"
#include "sdk/shading/znx_file_texture.h"

namespace {

TEST(DocumentMediaSync, OneVideoPerFileAndEverythingMadeIsReported) {
  ZnxManager* manager = ZnxManager::Create();
  ZnxScene* scene = ZnxScene::Create(manager, "Scene");
  ZnxFileTexture* wood = ZnxFileTexture::Create(scene, "Wood");
  wood->SetFileName("/maps/wood.png");
  ZnxFileTexture* again = ZnxFileTexture::Create(scene, "WoodAgain");
  again->SetFileName("/maps/wood.png");
  ZnxFileTexture* empty = ZnxFileTexture::Create(scene, "Empty");
  ZnxLight* lamp = ZnxLight::Create(scene, "Lamp");
  lamp->FileName.Set(ZnxString("/maps/gobo.png"));

  ZnxArray<ZnxObject*> created, connections;
  EXPECT_EQ(scene->SyncMediaObjects(&created, &connections), 2);
  ASSERT_EQ(created.GetCount(), 2);
  // Both textures of one file share its video; the light has its own.
  ZnxVideo* woodVideo = wood->GetSourceObject<ZnxVideo>();
  ASSERT_NE(woodVideo, nullptr);
  EXPECT_EQ(again->GetSourceObject<ZnxVideo>(), woodVideo);
  EXPECT_STREQ(woodVideo->GetFileName().CStr(), "/maps/wood.png");
  // The texture with no names of any kind is skipped before any video is looked up.
  EXPECT_EQ(empty->GetSourceObjectCount<ZnxVideo>(), 0);
  ASSERT_NE(lamp->GetSourceObject<ZnxVideo>(), nullptr);
  EXPECT_EQ(connections.GetCount(), 6);  // three (video, user) pairs
  // A second pass finds every user served.
  EXPECT_EQ(scene->SyncMediaObjects(), 0);
  manager->Destroy();
}

}  // namespace
