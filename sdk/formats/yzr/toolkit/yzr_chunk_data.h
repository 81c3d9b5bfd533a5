#pragma once
// How each chunk id holds its own data: the layout after the 6-byte header in the file and the
// record a YzrChunk owns for it in memory. Ids without a layout keep their bytes as they are,
// so unknown chunks survive a read, copy and write unchanged.
//
// Reading a chunk's data checks every count and string against the bytes the chunk really
// has: a count that its chunk cannot hold pushes ERR_INVALID_CHUNK and reads as 0.

#include <cstdint>

#include "sdk/formats/yzr/toolkit/yzr_stream.h"

struct YzrChunk;

struct YzrNameData { char* name; };
struct YzrDwordData { uint32_t value; };
struct YzrFloatData { float value; };
struct YzrWordData { uint16_t value; };
struct YzrShortData { int16_t value; };
struct YzrByteData { uint8_t value; };
struct YzrColor24Data { uint8_t red, green, blue; };
struct YzrColorFData { float red, green, blue; };
struct YzrFogData { float nearPlane, nearDensity, farPlane, farDensity; };
struct YzrLayerFogData { float zMin, zMax, density; int32_t type; };
struct YzrViewData { YzrPoint target; float width; };
struct YzrViewUserData { YzrPoint target; float width, horizontalAngle, verticalAngle, bankAngle; };
struct YzrPointArrayData { uint16_t count; YzrPoint* points; };
struct YzrPointFlagArrayData { uint16_t count; uint16_t* flags; };
struct YzrFaceArrayData { uint16_t count; YzrFace* faces; };
struct YzrTexVertsData { uint16_t count; YzrTexVert* texVerts; };
struct YzrSmoothGroupData { uint16_t count; int32_t* groups; };
struct YzrMshMatGroupData { char* name; uint16_t count; uint16_t* faces; };
struct YzrMeshMatrixData { float values[12]; };
struct YzrMeshTextureInfoData {
  int16_t mappingType;
  float tiling[2];
  YzrPoint position;
  float scale;
  float matrix[12];
  float planeSize[2];
  float cylinderHeight;
};
struct YzrBoxMapData { char* names[6]; };
struct YzrSpotlightData { YzrPoint target; float hotspot, falloff; };
struct YzrLocalShadow2Data { float bias, filter; uint16_t mapSize; };
struct YzrCameraData { YzrPoint position, target; float roll, lens; };
struct YzrCamRangesData { float nearRange, farRange; };
struct YzrViewportLayoutData { uint16_t values[7]; };
struct YzrViewportData {
  uint16_t values[7];
  float zoom;
  YzrPoint center;
  float horizontalAngle, verticalAngle;
  char* cameraName;
};
struct YzrViewportSizeData { int16_t values[4]; };
struct YzrAutoCubicData { uint8_t shadeLevel, antiAlias; uint16_t flags; int32_t mapSize, frameInterval; };
// PROC_DATA, the MAT_SXP_ chunks and XDATA_ENTRY.
struct YzrByteBlockData { int32_t size; uint8_t* bytes; };
struct YzrKfSegData { uint32_t first, last; };
struct YzrKfHdrData { uint16_t revision; char* name; uint32_t animationLength; };
struct YzrNodeHdrData { char* name; int16_t flags1, flags2; uint16_t parentId; };
struct YzrBoundBoxData { YzrPoint minimum, maximum; };
// Every track chunk. MORPH_TRACK_TAG keeps each key's name in a 13-byte slot of its values;
// HIDE_TRACK_TAG has no values.
struct YzrTrackData {
  YzrTrackHeader header;
  YzrKeyHeader* keys;
  void* values;
};

constexpr uint32_t kYzrMorphNameSlot = 13;
constexpr uint32_t kYzrMaxNameLength = 63;
constexpr uint32_t kYzrMaxKfHdrNameLength = 512;

// Bytes of one key's value in a track of the id; 0 for a non-track id and the hide track.
uint32_t YzrTrackValueSize(uint32_t id);
bool YzrIsTrackId(uint32_t id);
// True for ids whose chunks hold only sub-chunks.
bool YzrIsContainerId(uint32_t id);

void* YzrAllocChunkData(YzrChunk* chunk);
void* YzrReadChunkData(YzrChunk* chunk);
void YzrWriteChunkData(YzrChunk* chunk);
void YzrCopyChunkData(const YzrChunk* source, YzrChunk* destination);
void YzrReleaseChunkData(YzrChunk* chunk);
