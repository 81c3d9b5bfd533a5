#pragma once
// The small scene a character pose carries as embedded version-5 content, read by a second
// version-5 reader from the host stream's current block, for the 6.x and 7.x readers and for
// version-5 files alike.

class ZnxFieldStream;
class ZnxIOSettings;
class ZnxManager;
class ZnxScene;
class ZnxStatus;

// How deep pose scenes may nest inside one another: each level is a whole read of its own.
constexpr int kZnxLegacyPoseSceneDepthLimit = 8;

// Reads the stream's entered block into the scene with the model, material, texture, shape,
// gobo, pivot, animation and global-settings options off (put back afterwards). A message of
// the nested read goes to `status` (when given); a pose scene nested deeper than the limit fails
// with a message of its own.
bool ZnxNativeReadLegacyPoseScene(ZnxManager* manager, ZnxIOSettings* settings, ZnxFieldStream* stream,
                                  ZnxScene* poseScene, ZnxStatus* status);
