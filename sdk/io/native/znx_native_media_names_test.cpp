/*
 * Builds a scene with three file textures, two of which share a media name, plus a camera and a
 * light. It runs the media-name pass without a stream and checks the linked file names, that
 * texture file names are cleaned, and that relative names already set are kept.
 */
#include <gtest/gtest.h>

#include "sdk/io/native/znx_native_media_names.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_camera.h"
#include "sdk/scene/znx_light.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/shading/znx_file_texture.h"

// Cameras and lights take the cleaned file of the first texture whose media name they use.
TEST(NativeMediaNames, CamerasAndLightsTakeTheirTexturesFiles) {
  ZnxManager* manager = ZnxManager::Create();
  ZnxScene* scene = ZnxScene::Create(manager, "scene");
  const struct {
    const char* file;
    const char* media;
  } textures[] = {{"/maps/./a.png", "Sky"}, {"/maps/x/../b.png", "Ground"}, {"/maps/c.png", "Ground"}};
  for (const auto& t : textures) {
    ZnxFileTexture* texture = ZnxFileTexture::Create(scene, t.media);
    texture->SetFileName(t.file);
    texture->SetRelativeFileName("kept.png");
    texture->SetMediaName(t.media);
  }
  ZnxCamera* camera = ZnxCamera::Create(scene, "camera");
  camera->SetBackgroundMediaName("Ground");
  camera->SetForegroundMediaName("Unknown");
  ZnxLight* light = ZnxLight::Create(scene, "light");
  light->FileName.Set<ZnxString>(ZnxString("Sky"));

  ResolveNativeMediaNames(scene, nullptr);
  // "/maps/x/../b.png" is cleaned to "/maps/b.png" before the camera takes it.
  EXPECT_STREQ(camera->GetBackgroundTextureName(), "/maps/b.png");
  // "Unknown" matches no texture, so the foreground name is never set.
  EXPECT_EQ(camera->GetForegroundTextureName(), nullptr);
  EXPECT_EQ(light->FileName.Get<ZnxString>(), ZnxString("/maps/a.png"));
  EXPECT_STREQ(scene->GetSourceObject<ZnxFileTexture>(0)->GetFileName(), "/maps/a.png");
  // The relative name was set before the pass, so it is not overwritten.
  EXPECT_STREQ(scene->GetSourceObject<ZnxFileTexture>(0)->GetRelativeFileName(), "kept.png");
  manager->Destroy();
}
