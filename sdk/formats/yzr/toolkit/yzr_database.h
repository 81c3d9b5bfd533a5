#pragma once
// A YZR file held in memory: the chunk tree of the file (headers only; data is read on demand
// while the file stays open) and three directories that index it by name: named objects,
// materials and key-framer nodes. Each directory is rebuilt on first use after it went stale.
//
// Loading checks the tree against the file: a chunk shorter than its header, a chunk that
// reaches past its parent or the file, or nesting deeper than kYzrMaxChunkDepth fails the
// load with ERR_INVALID_CHUNK; the tree is walked without recursion.

#include <cstdint>

#include "sdk/formats/yzr/toolkit/yzr_chunk.h"
#include "sdk/formats/yzr/toolkit/yzr_errors.h"

struct YzrDatabaseIndex;

struct YzrDatabase {
  YzrChunk* root;
  uint8_t objectsStale;
  uint8_t materialsStale;
  uint8_t nodesStale;
  YzrDirectory* objects;
  YzrDirectory* materials;
  YzrDirectory* nodes;
  // Hashed look-ups over the three directories and the objects of each kind; rebuilt with them.
  YzrDatabaseIndex* index;
};

enum YzrDatabaseKind : int32_t {
  kYzrNoDatabase = 0,
  kYzrMeshFile = 1,
  kYzrProjectFile = 2,
  kYzrMaterialLibrary = 3,
};

YzrFile* YzrOpenFile(const char* fileName, const char* mode);
void YzrCloseFile(YzrFile* file);
void YzrCloseAllFiles();
YzrFile* YzrFindOpenFile(const char* fileName);
void YzrMoveFileAside(YzrFile* file);

void YzrInitDatabase(YzrDatabase** database);
void YzrReleaseDatabase(YzrDatabase** database);
void YzrLoadDatabase(YzrFile* file, YzrDatabase* database);
int32_t YzrGetDatabaseKind(const YzrDatabase* database);
void YzrReadChunkTree(YzrChunk* chunk);

void YzrUpdateObjectDirectory(YzrDatabase* database);
void YzrUpdateMaterialDirectory(YzrDatabase* database);
void YzrUpdateNodeDirectory(YzrDatabase* database);
void YzrMarkObjectsStale(YzrDatabase* database);
void YzrMarkMaterialsStale(YzrDatabase* database);
void YzrMarkNodesStale(YzrDatabase* database);

void YzrFindNamedObject(YzrDatabase* database, const char* name, YzrChunk** out);
// The index-th named object holding a chunk of the kind; for DL_SPOTLIGHT the object's
// N_DIRECT_LIGHT must hold it. Null when there are not that many.
YzrChunk* YzrGetObjectByIndex(YzrDatabase* database, uint32_t kind, int32_t index);
// The number of named objects of a kind (as YzrGetObjectByIndex counts them).
int32_t YzrCountObjectsOfKind(YzrDatabase* database, uint32_t kind);
// Named objects with an N_DIRECT_LIGHT and no DL_SPOTLIGHT inside it.
YzrChunk* YzrGetOmniLightObject(YzrDatabase* database, int32_t index);
int32_t YzrCountOmniLightObjects(YzrDatabase* database);
void YzrFindMaterial(YzrDatabase* database, const char* name, YzrChunk** out);
YzrChunk* YzrGetMaterialChunk(YzrDatabase* database, int32_t index);
YzrChunk* YzrFindNode(YzrDatabase* database, const char* name, uint32_t tag);
YzrChunk* YzrGetNodeByIndex(YzrDatabase* database, int32_t index, uint32_t tag);
int32_t YzrCountNodesOfTagInDirectory(YzrDatabase* database, uint32_t tag);
// Checks a database of any kind: ERR_INVALID_ARG, ERR_INVALID_DATABASE or ERR_WRONG_DATABASE
// (no known root chunk); true when it passes.
bool YzrCheckAnyDatabase(const YzrDatabase* database);
// Checks a database for the object getters: ERR_INVALID_ARG, ERR_INVALID_DATABASE or
// ERR_WRONG_DATABASE (kinds other than mesh and project files); true when it passes.
bool YzrCheckObjectDatabase(const YzrDatabase* database);
