#pragma once
// Materials of a YZR database: the MAT_ENTRY chunks under MDATA, or under the root of a
// material library, handed out as YzrMaterial records with their texture maps.

#include <cstdint>

struct YzrChunk;
struct YzrDatabase;
struct YzrNameList;

struct YzrTextureMap {
  char fileName[13];  // cut to 12 characters
  float strength;     // 1.0 = 100 %
  int32_t tiling;     // 1 tile, 2 decal, 3 tile and decal
  uint8_t ignoreAlpha;
  int32_t filter;
  float blur;
  uint8_t mirror;
  uint8_t negative;
  float uScale, vScale;
  float uOffset, vOffset;
  float angle;
  int32_t tintMode;
  float tint1[3];
  float tint2[3];
  float redTint[3];
  float greenTint[3];
  float blueTint[3];
  int32_t procDataSize;
  uint8_t* procData;  // owned
  // The map's whole file name (up to 63 characters), owned.
  char* fullFileName;
};

struct YzrMaterial {
  char name[17];  // cut to 16 characters
  float ambient[3];
  float diffuse[3];
  float specular[3];
  float shininess;
  float shininessStrength;
  float reflectionBlur;
  float transparency;
  float transparencyFalloff;
  float selfIllumination;
  float wireSize;
  int32_t shading;
  uint8_t useReflectionBlur, useFalloff, twoSided, selfIlluminated, additive, wire, wireInUnits;
  uint8_t faceMap, soften;
  YzrTextureMap texture, textureMask, texture2, texture2Mask, opacity, opacityMask, bump, bumpMask;
  YzrTextureMap specularMap, specularMask, shininessMap, shininessMask, selfIllumMap, selfIllumMask;
  YzrTextureMap reflection;
  uint8_t useAutoCubic, autoCubicBit8, autoCubicBit16;
  int32_t autoCubicSize;
  int32_t autoCubicStep;
  YzrTextureMap reflectionMask;
  // The material's whole name (up to 63 characters), owned.
  char* fullName;
};

// A texture map of a material record with its map chunk and its procedural data's (0 for none).
struct YzrMapChunks {
  uint32_t map;
  uint32_t procedural;
  YzrTextureMap YzrMaterial::*field;
};
// The maps in the order they are written: texture to selfIllumMask, then the reflection map
// (written with its auto-cubic settings) and its mask.
constexpr int32_t kYzrMaterialMapCount = 16;
constexpr int32_t kYzrMaterialMapsBeforeReflection = 14;
extern const YzrMapChunks kYzrMaterialMaps[kYzrMaterialMapCount];

void YzrInitTextureMap(YzrTextureMap* map);
void YzrInitMaterial(YzrMaterial** material);
void YzrReleaseMaterial(YzrMaterial** material);
int32_t YzrGetMaterialCount(YzrDatabase* database);
void YzrGetMaterialNameList(YzrDatabase* database, YzrNameList** list);
void YzrGetMaterialByIndex(YzrDatabase* database, int32_t index, YzrMaterial** material);
void YzrGetMaterialByName(YzrDatabase* database, const char* name, YzrMaterial** material);
void YzrReadMaterialChunk(YzrChunk* entry, YzrMaterial** material);
void YzrReadTextureMapChunk(YzrChunk* mapChunk, YzrTextureMap* map);
float YzrReadPercentage(YzrChunk* chunk);
// Puts the material into the database as a MAT_ENTRY; an entry of the same name is replaced in
// its place and keeps its extension data.
void YzrPutMaterial(YzrDatabase* database, YzrMaterial* material);
// Adds the sub-chunks of one map (nothing for a map without a file name).
void YzrWriteTextureMapChunk(YzrChunk* mapChunk, const YzrTextureMap* map);
