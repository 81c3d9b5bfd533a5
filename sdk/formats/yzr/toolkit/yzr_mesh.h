#pragma once
// Mesh objects of a YZR database: the named objects under MDATA that hold an N_TRI_OBJECT,
// handed out as YzrMesh records.

#include <cstdint>

#include "sdk/formats/yzr/toolkit/yzr_stream.h"

struct YzrChunk;
struct YzrDatabase;
struct YzrNameList;

struct YzrMaterialGroup {
  char materialName[17];
  uint16_t faceCount;
  uint16_t* faces;  // owned
  char* fullMaterialName;  // the whole name, owned
};

// Array selectors of YzrInitMesh, YzrRelocateMesh and YzrFreeMeshArrays.
enum : uint32_t {
  kYzrMeshVertices = 0x01,
  kYzrMeshTexVertices = 0x02,
  kYzrMeshFaces = 0x04,
  kYzrMeshMaterialGroups = 0x08,
  kYzrMeshSmoothingGroups = 0x10,
  kYzrMeshProcData = 0x20,
  kYzrMeshVertexFlags = 0x40,
};

struct YzrMesh {
  char name[11];  // cut to 10 characters
  uint8_t hidden, visibleInLofter, matte, castsNoShadows, fast, receivesNoShadows, frozen;
  uint16_t vertexCount;
  YzrPoint* vertices;
  uint16_t vertexFlagCount;
  uint16_t* vertexFlags;
  uint16_t texVertexCount;
  YzrTexVert* texVertices;
  uint8_t useMapping;
  uint16_t mappingType;
  float mappingTiling[2];
  float mappingPosition[3];
  float mappingScale;
  float mappingMatrix[12];
  float mappingPlaneSize[2];
  float mappingCylinderHeight;
  float localMatrix[12];
  uint16_t faceCount;
  YzrFace* faces;
  // faceCount masks when set: a SMOOTH_GROUP shorter than the faces gives 0 for the rest.
  uint32_t* smoothingGroups;
  uint8_t useBoxMap;
  char boxMapMaterials[6][17];
  uint8_t colour;
  uint16_t materialGroupCount;
  YzrMaterialGroup* materialGroups;
  uint8_t procedural;
  uint32_t procDataSize;
  char procName[13];
  uint8_t* procData;
  // The object's whole name (up to 63 characters), owned: objects whose names share their
  // first 10 characters stay apart through it.
  char* fullName;
};

void YzrInitMesh(YzrMesh** mesh, uint16_t vertexCount, uint16_t faceCount, uint32_t arrays);
void YzrRelocateMesh(YzrMesh* mesh, uint32_t arrays);
void YzrFreeMeshArrays(YzrMesh* mesh, uint32_t arrays);
void YzrInitMaterialGroupFaces(YzrMesh* mesh, uint16_t group, uint16_t faceCount);
void YzrReleaseMesh(YzrMesh** mesh);
int32_t YzrGetMeshCount(YzrDatabase* database);
void YzrGetMeshNameList(YzrDatabase* database, YzrNameList** list);
void YzrGetMeshByIndex(YzrDatabase* database, int32_t index, YzrMesh** mesh);
void YzrGetMeshByName(YzrDatabase* database, const char* name, YzrMesh** mesh);
void YzrReadMeshChunk(YzrChunk* object, YzrMesh** mesh);
int32_t YzrCountMaterialGroups(YzrChunk* faceArray);
// Puts the mesh into the database as a NAMED_OBJECT under MDATA; an object of the same name is
// replaced in its place and keeps its extension data (XDATA_SECTION).
void YzrPutMesh(YzrDatabase* database, YzrMesh* mesh);
