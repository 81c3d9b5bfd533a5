#pragma once
// The fields of "Model" and node-attribute declarations that both native layouts write the
// same way: shading, culling and target rotations of a node, and the own fields of nulls,
// skeletons, markers, cameras and stereo cameras. Each reads the current block and leaves
// every field it opens closed.

#include <cstdint>

class ZnxCamera;
class ZnxCameraStereo;
class ZnxFieldStream;
class ZnxIOSettings;
class ZnxMarker;
class ZnxNode;
class ZnxNull;
class ZnxSkeleton;

// "Hidden" is read and ignored; the one-letter "Shading" gives the shading mode (0 otherwise).
void ReadModelShading(ZnxFieldStream* stream, ZnxNode* node);
// "Culling": "CullingOff" 0, "CullingOnCCW" 1, "CullingOnCW" 2, any other text 0.
void ReadModelCulling(ZnxFieldStream* stream, ZnxNode* node);
// "PostTargetRotation" and "UpTargetRotation" (three doubles each, default zero).
void ReadModelTargetRotations(ZnxFieldStream* stream, ZnxNode* node);

// "Size" inside a "Properties" block.
void ReadNullAttribute(ZnxFieldStream* stream, ZnxNull* null);
// The skeleton type of the sub-type ("Root", "Limb", "LimbNode", "Effector") and its fields.
// False for another sub-type.
bool ReadSkeletonAttribute(ZnxFieldStream* stream, ZnxSkeleton* skeleton, const char* subType);
// Look, size, colour, pivot and label; an IK effector's reach values (and, with ikPull, the
// pull values of the 7.x layout).
void ReadMarkerAttribute(ZnxFieldStream* stream, ZnxMarker* marker, bool ikPull);
// "Position", "Up", "LookAt", the display flags, "AudioColor" and "CameraOrthoZoom"; the
// camera's "Version" (0 when absent), which older layouts compare against.
int32_t ReadCameraAttribute(ZnxFieldStream* stream, ZnxCamera* camera);
// Extracts the stereo camera's embedded precomp file into the media folder when the import
// options allow it. Always true.
bool ReadPrecompFileContent(ZnxFieldStream* stream, ZnxCameraStereo* camera, const ZnxIOSettings* settings);
