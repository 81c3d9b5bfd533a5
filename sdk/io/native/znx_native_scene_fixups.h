#pragma once
// Repairs that every native reader runs on a scene read from an older file.

class ZnxScene;

// The switcher's "Camera Index" values count cameras in the order of its name list; they are
// turned into positions among the scene's cameras (defaults and keys of every layer).
void ZnxNativeRemapCameraSwitcherIndices(ZnxScene* scene);
// Lights whose "HotSpot" or "Cone angle" the file gave take them as inner and outer angles,
// unless the file gave those too.
void ZnxNativeUpgradeLightAngles(ZnxScene* scene);
// Constraints whose constrained objects older files connected as destinations get them as
// sources.
void ZnxNativeReconnectConstraints(ZnxScene* scene);
// Each producer camera's node translation reads and writes the camera position, unless the
// node's translation is animated.
void ZnxNativeBindProducerCameraPositions(ZnxScene* scene);
// Vertex-cache deformers take their channel type from their cache channel's interpretation
// ("position", "normal", "uv", "tangent", "binormal"); deformers whose cache does not open keep
// theirs.
void ZnxNativeFixVertexCacheChannelTypes(ZnxScene* scene);
