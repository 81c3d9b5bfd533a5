#pragma once
// Databases that change or become files: a new database of a kind, saving one to a file (chunk
// lengths are counted while writing, so builders never compute them), whole copies, detaching
// a database from its source file, and copying and deleting objects, materials, key-framer
// nodes and scene settings by name or index, also between two databases.
//
// Deleting a chunk empties it in place: it becomes a NULL_CHUNK that stays in the tree, is never
// found by tag and is not written.

#include <cstdint>

struct YzrChunk;
struct YzrDatabase;
struct YzrFile;

// Kinds 1 (mesh file), 2 (project file) and 3 (material library); another kind gives a root of
// tag 0. A previous root is released first.
void YzrCreateNewDatabase(YzrDatabase* database, int32_t kind);
void YzrSaveDatabase(YzrFile* file, YzrDatabase* database);
void YzrWriteChunkTree(YzrChunk* chunk, uint8_t targetSlot);
// Deep-copies the source's tree as the destination's root (a previous root is released).
void YzrCopyDatabase(YzrDatabase* source, YzrDatabase* destination);
// Reads every chunk's data into memory: the database no longer needs its source file.
void YzrLoadAllChunkData(YzrDatabase* database);

void YzrCopyObjectByName(YzrDatabase* destination, YzrDatabase* source, const char* name);
void YzrCopyObjectByIndex(YzrDatabase* destination, YzrDatabase* source, uint32_t kind, int32_t index);
void YzrDeleteObjectByName(YzrDatabase* database, const char* name);
void YzrDeleteObjectByIndex(YzrDatabase* database, uint32_t kind, int32_t index);

void YzrCopyMaterialByName(YzrDatabase* destination, YzrDatabase* source, const char* name);
void YzrCopyMaterialByIndex(YzrDatabase* destination, YzrDatabase* source, int32_t index);
void YzrDeleteMaterialByName(YzrDatabase* database, const char* name);
void YzrDeleteMaterialByIndex(YzrDatabase* database, int32_t index);

// Cameras and spotlights take their target node along (TARGET_NODE_TAG, L_TARGET_NODE_TAG).
void YzrCopyNodeByName(YzrDatabase* destination, YzrDatabase* source, const char* name, uint32_t tag);
void YzrCopyNodeByIndex(YzrDatabase* destination, YzrDatabase* source, int32_t index, uint32_t tag);
void YzrDeleteNodeByName(YzrDatabase* database, const char* name, uint32_t tag);
void YzrDeleteNodeByIndex(YzrDatabase* database, int32_t index, uint32_t tag);

void YzrCopyMeshSettings(YzrDatabase* destination, YzrDatabase* source);
void YzrCopyBackground(YzrDatabase* destination, YzrDatabase* source);
void YzrCopyKeyframerSettings(YzrDatabase* destination, YzrDatabase* source);

// The object kinds.
void YzrCopyMeshByName(YzrDatabase* destination, YzrDatabase* source, const char* name);
void YzrCopyMeshByIndex(YzrDatabase* destination, YzrDatabase* source, int32_t index);
void YzrDeleteMeshByName(YzrDatabase* database, const char* name);
void YzrDeleteMeshByIndex(YzrDatabase* database, int32_t index);
void YzrCopyOmniLightByName(YzrDatabase* destination, YzrDatabase* source, const char* name);
// By index, every light counts, spotlights included.
void YzrCopyOmniLightByIndex(YzrDatabase* destination, YzrDatabase* source, int32_t index);
void YzrDeleteOmniLightByName(YzrDatabase* database, const char* name);
void YzrDeleteOmniLightByIndex(YzrDatabase* database, int32_t index);
void YzrCopySpotLightByName(YzrDatabase* destination, YzrDatabase* source, const char* name);
void YzrCopySpotLightByIndex(YzrDatabase* destination, YzrDatabase* source, int32_t index);
void YzrDeleteSpotLightByName(YzrDatabase* database, const char* name);
void YzrDeleteSpotLightByIndex(YzrDatabase* database, int32_t index);
void YzrCopyCameraByName(YzrDatabase* destination, YzrDatabase* source, const char* name);
void YzrCopyCameraByIndex(YzrDatabase* destination, YzrDatabase* source, int32_t index);
void YzrDeleteCameraByName(YzrDatabase* database, const char* name);
void YzrDeleteCameraByIndex(YzrDatabase* database, int32_t index);

// The key-framer node kinds.
void YzrCopyCameraMotionByName(YzrDatabase* destination, YzrDatabase* source, const char* name);
void YzrCopyCameraMotionByIndex(YzrDatabase* destination, YzrDatabase* source, int32_t index);
void YzrDeleteCameraMotionByName(YzrDatabase* database, const char* name);
void YzrDeleteCameraMotionByIndex(YzrDatabase* database, int32_t index);
void YzrCopyObjectMotionByName(YzrDatabase* destination, YzrDatabase* source, const char* name);
void YzrCopyObjectMotionByIndex(YzrDatabase* destination, YzrDatabase* source, int32_t index);
void YzrDeleteObjectMotionByName(YzrDatabase* database, const char* name);
void YzrDeleteObjectMotionByIndex(YzrDatabase* database, int32_t index);
void YzrCopyOmniMotionByName(YzrDatabase* destination, YzrDatabase* source, const char* name);
void YzrCopyOmniMotionByIndex(YzrDatabase* destination, YzrDatabase* source, int32_t index);
void YzrDeleteOmniMotionByName(YzrDatabase* database, const char* name);
void YzrDeleteOmniMotionByIndex(YzrDatabase* database, int32_t index);
void YzrCopySpotMotionByName(YzrDatabase* destination, YzrDatabase* source, const char* name);
void YzrCopySpotMotionByIndex(YzrDatabase* destination, YzrDatabase* source, int32_t index);
void YzrDeleteSpotMotionByName(YzrDatabase* database, const char* name);
void YzrDeleteSpotMotionByIndex(YzrDatabase* database, int32_t index);

// The container the putters and copies use: the root's MDATA (found depth-first) or a new one
// inserted under the root; null with an error pending.
YzrChunk* YzrGetOrAddMeshData(YzrDatabase* database);
