#pragma once
// Lights, cameras and the scene-wide settings of a YZR database: the named objects that hold
// an N_DIRECT_LIGHT (with a DL_SPOTLIGHT for spot lights) or an N_CAMERA, and the settings
// and background chunks under MDATA.

#include <cstdint>

struct YzrChunk;
struct YzrDatabase;
struct YzrNameList;

struct YzrMeshSettings {
  float masterScale;
  float unused;
  float shadowBias;
  float rayBias;
  int16_t shadowMapSize;
  float shadowFilter;
  float ambient[3];
  float constructionOrigin[3];
};

struct YzrBackground {
  char* bitmapName;  // owned
  float solid[3];
  float gradientMidpoint;
  float gradientTop[3], gradientMiddle[3], gradientBottom[3];
  int32_t activeKind;  // 0 none, 1 solid, 2 gradient, 3 bitmap
};

struct YzrSpotlight {
  float target[3];
  float hotspot, falloff;
  float roll, aspect;
  uint8_t shadowed;
  int32_t rayTracedShadows;
  uint8_t localShadow;
  float localShadowBias, localShadowFilter;
  int16_t localShadowMapSize;
  float rayBias;
  int32_t rectangular;
  uint8_t showCone, overshoot, useProjector;
  char* projectorName;  // owned
};

struct YzrLight {
  char name[11];  // cut to 10 characters
  float position[3];
  float colour[3];
  float multiplier;
  uint8_t off, attenuate;
  float innerRange, outerRange;
  YzrNameList* excludes;  // owned
  YzrSpotlight* spot;     // owned; null for an omni light
  char* fullName;         // the whole name, owned
};

struct YzrCamera {
  char name[11];
  float position[3];
  float target[3];
  float roll;
  float fieldOfView;  // degrees, 2400 / lens
  uint8_t showCone;
  float nearRange, farRange;
  char* fullName;  // the whole name, owned
};

void YzrInitMeshSettings(YzrMeshSettings** settings);
void YzrReleaseMeshSettings(YzrMeshSettings** settings);
void YzrGetMeshSettings(YzrDatabase* database, YzrMeshSettings** settings);
void YzrInitBackground(YzrBackground** background);
void YzrReleaseBackground(YzrBackground** background);
void YzrGetBackground(YzrDatabase* database, YzrBackground** background);

void YzrInitOmniLight(YzrLight** light);
void YzrInitSpotLight(YzrLight** light);
void YzrReleaseLight(YzrLight** light);
int32_t YzrGetOmniLightCount(YzrDatabase* database);
int32_t YzrGetSpotLightCount(YzrDatabase* database);
void YzrGetOmniLightNameList(YzrDatabase* database, YzrNameList** list);
void YzrGetSpotLightNameList(YzrDatabase* database, YzrNameList** list);
void YzrGetOmniLightByIndex(YzrDatabase* database, int32_t index, YzrLight** light);
void YzrGetSpotLightByIndex(YzrDatabase* database, int32_t index, YzrLight** light);
void YzrGetOmniLightByName(YzrDatabase* database, const char* name, YzrLight** light);
void YzrGetSpotLightByName(YzrDatabase* database, const char* name, YzrLight** light);
void YzrReadLightChunk(YzrChunk* object, YzrLight** light);

void YzrInitCamera(YzrCamera** camera);
void YzrReleaseCamera(YzrCamera** camera);
int32_t YzrGetCameraCount(YzrDatabase* database);
void YzrGetCameraNameList(YzrDatabase* database, YzrNameList** list);
void YzrGetCameraByIndex(YzrDatabase* database, int32_t index, YzrCamera** camera);
void YzrGetCameraByName(YzrDatabase* database, const char* name, YzrCamera** camera);
void YzrReadCameraChunk(YzrChunk* object, YzrCamera** camera);
// 2400 / lens; a lens of 0 or less (nothing a camera can have) gives the default 45 degrees.
float YzrFieldOfViewOfLens(float lens);
// 2400 / field of view; a field of view of 0 or less gives the lens of the default 45 degrees.
float YzrLensOfFieldOfView(float fieldOfView);

// The putters. A light or camera is a NAMED_OBJECT under MDATA; the settings and the background
// are direct sub-chunks of MDATA, each replacing the one of its tag.
void YzrPutLight(YzrDatabase* database, YzrLight* light);
void YzrPutOmniLight(YzrDatabase* database, YzrLight* light);
void YzrPutSpotLight(YzrDatabase* database, YzrLight* light);
// Mesh files only. An object of the camera's name is emptied and left in place; the camera is
// a new entry.
void YzrPutCamera(YzrDatabase* database, YzrCamera* camera);
void YzrPutMeshSettings(YzrDatabase* database, YzrMeshSettings* settings);
void YzrPutBackground(YzrDatabase* database, YzrBackground* background);
// A sub-chunk of the tag under the chunk holding the 32-bit value (integer or float bits).
bool YzrAddValueChunk(YzrChunk* chunk, uint32_t tag, const void* value);
