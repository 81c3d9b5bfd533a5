#pragma once
// Key-framer nodes. In the file a node names its parent by number (NODE_HDR's parent id refers
// to another node's NODE_ID); in memory the toolkit names it by a PARENT_NAME chunk under the
// NODE_HDR, so nodes can be added, copied and deleted by name. Loading converts ids to names,
// saving converts back, both through this thread's node list. Also: building node chunks and
// tracks, node look-ups, and the release levels that the version chunks encode.

#include <cstdint>
#include <cstdio>

#include "sdk/formats/yzr/toolkit/yzr_stream.h"

struct YzrChunk;
struct YzrDatabase;
struct YzrNameList;

struct YzrNodeListEntry {
  int16_t id;
  int32_t tag;
  char* name;
  char* instance;
  int16_t parentId;
  YzrNodeListEntry* next;
};

// Parent conversion.
void YzrParentIdsToNames(YzrDatabase* database);
void YzrParentNamesToIds(YzrDatabase* database);
void YzrBuildNodeList(YzrDatabase* database);
void YzrAttachParentNames(YzrDatabase* database);
void YzrNumberNodes(YzrDatabase* database);
void YzrAddNodeToList(YzrChunk* node);
uint16_t YzrGetNodeId(YzrChunk* node);
void YzrSetNodeId(YzrChunk* node, uint16_t value);
YzrNodeListEntry* YzrFindNodeById(int16_t id);
YzrNodeListEntry* YzrFindNodeByName(const char* text);
void YzrAddNodeListEntry(YzrNodeListEntry** out);
void YzrRenumberNodeList();
bool YzrIsNodeTag(uint32_t id);
void YzrClearNodeList();
void YzrReleaseNodeList();
void YzrDumpNodeList(FILE* stream);
void YzrDumpNodeTree(FILE* stream);
void YzrDumpNodeSubtree(FILE* stream, YzrNodeListEntry* entry, int32_t depth);

// Node building, for the key-framer putters.
void YzrGetOrAddKfData(YzrChunk* root, YzrChunk** out);
YzrChunk* YzrAddChunk(uint32_t id, YzrChunk* parent);
void YzrAddNodeIdChunk(YzrChunk* node);
void YzrAddNodeHeader(const char* name, int16_t flags1, int16_t flags2, const char* parentName,
                      YzrChunk* node);
void YzrAddParentName(YzrChunk* nodeHeader, const char* name);
// `buffer` holds at least 64 bytes.
void YzrGetParentName(YzrChunk* nodeHeader, char* buffer);
// A track chunk of the id under the node: the flags, the key count, and copies of the keys and
// of as many values as the id's value size gives.
void YzrAddTrack(uint32_t id, uint32_t keyCount, uint16_t trackFlags, const YzrKeyHeader* keys,
                 const void* values, YzrChunk* node);
void YzrAddPosTrack(uint32_t keyCount, uint16_t trackFlags, const YzrKeyHeader* keys,
                    const YzrPoint* positions, YzrChunk* node);
void YzrAddColorTrack(uint32_t keyCount, uint16_t trackFlags, const YzrKeyHeader* keys,
                      const float* colors, YzrChunk* node);
void YzrAddRollTrack(uint32_t keyCount, uint16_t trackFlags, const YzrKeyHeader* keys,
                     const float* angles, YzrChunk* node);
YzrChunk* YzrAddTargetNode(const char* parentName, uint32_t keyCount, uint16_t trackFlags,
                           const YzrKeyHeader* keys, const YzrPoint* positions,
                           const char* nodeName, int16_t flags1, int16_t flags2,
                           bool cameraTarget, YzrChunk* kfdata);

// Look-ups.
void YzrFindNodeByTagAndName(YzrDatabase* database, const char* name, uint32_t tag, YzrChunk** out);
void YzrFindNodeChecked(YzrDatabase* database, const char* name, uint32_t tag, YzrChunk** out);
int32_t YzrCountNodesOfTag(YzrDatabase* database, uint32_t tag);
void YzrGetNodeNameList(YzrDatabase* database, uint32_t tag, YzrNameList** out);
void YzrCopyNodeXData(YzrDatabase* database, const char* name, uint32_t tag, YzrChunk** out);

// Release levels 0-3.
int32_t YzrGetM3dRelease(YzrDatabase* database);
void YzrSetM3dRelease(YzrDatabase* database, int32_t level);
int32_t YzrGetMeshRelease(YzrDatabase* database);
void YzrSetMeshRelease(YzrDatabase* database, int32_t level);
int32_t YzrGetKfRelease(YzrDatabase* database);
void YzrSetKfRelease(YzrDatabase* database, int32_t level);
int32_t YzrGetDatabaseRelease(YzrDatabase* database);
void YzrSetDatabaseRelease(YzrDatabase* database, int32_t level);
