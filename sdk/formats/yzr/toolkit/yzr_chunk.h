#pragma once
// A YZR file held as a tree of chunk headers. The database layer reads a file's tree as ids,
// lengths and positions only and keeps the file open; a chunk's data is read from the file the
// first time somebody asks for it (yzr_chunk_data.h) and may be dropped again while the file
// stays open. Sub-chunks of a chunk are kept in descending rank (YzrInsertChild), so a tree
// built through the toolkit is written in the format's canonical order.

#include <cstdint>

struct YzrChunk {
  uint32_t id;
  uint32_t length;    // header, data and sub-chunks
  uint32_t position;  // of the header in the source file
  void* data;         // owned; null until read or set; containers never have one
  YzrChunk* next;
  YzrChunk* firstChild;
  uint8_t sourceSlot;       // file the data can be read from; 255 for none
  uint8_t destinationSlot;  // file the chunk is being written to; 255 for none
};

struct YzrDirectoryEntry {
  char* name;        // owned
  YzrChunk* chunk;   // not owned
};

struct YzrDirectory {
  int32_t count;
  YzrDirectoryEntry* entries;
};

struct YzrNameList {
  int32_t count;
  int32_t capacity;
  char** names;  // capacity pointers, the set ones owned
};

// Files never nest chunks deeper than a handful of levels; deeper trees are refused.
constexpr int32_t kYzrMaxChunkDepth = 64;

void YzrNewChunk(YzrChunk** out);
YzrChunk* YzrNewChunkOfId(YzrChunk** out, uint32_t id);
void* YzrNewChunkWithData(YzrChunk** out, uint32_t id);
void YzrReleaseChunk(YzrChunk** chunk);
void YzrReleaseChunkChain(YzrChunk** chunk);
void YzrClearChunk(YzrChunk* chunk);

void YzrFindChunk(YzrChunk* start, uint32_t id, YzrChunk** out);
void YzrFindNextChunk(YzrChunk* start, uint32_t id, YzrChunk** out);
// Conveniences over the two: the first match or null.
YzrChunk* YzrFindChunkIn(YzrChunk* start, uint32_t id);
YzrChunk* YzrFindChildChunk(YzrChunk* parent, uint32_t id);

int32_t YzrChunkRank(uint32_t id);
void YzrAppendChild(YzrChunk* parent, YzrChunk* child);
void YzrInsertChild(YzrChunk* parent, YzrChunk* child);
void YzrReplaceChild(YzrChunk* parent, uint32_t id, YzrChunk** out);

void YzrCopyChunk(YzrChunk* source, YzrChunk** out);
void YzrLoadChunkTree(YzrChunk* chunk);
void YzrReleaseLoadedData(YzrChunk* chunk);
// With the chunk's file right after its header, moves it to the first sub-chunk's header.
// A data part that would pass the chunk's end pushes ERR_INVALID_CHUNK.
void YzrSkipToChildren(YzrChunk* chunk);
uint32_t YzrChunkChecksum(YzrChunk* chunk);

void YzrInitDirectory(YzrDirectory** directory, int32_t count);
void YzrReleaseDirectory(YzrDirectory** directory);
void YzrInitNameList(YzrNameList** list, int32_t count);
void YzrAddToNameList(YzrNameList** list, const char* text);
void YzrReleaseNameList(YzrNameList** list);
