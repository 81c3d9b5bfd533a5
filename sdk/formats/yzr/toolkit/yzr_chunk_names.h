#pragma once
// The symbolic name of every YZR chunk id, and the dumps of chunk headers and key-framer keys
// that tools printing a chunk tree use. The trace hooks are where a build that follows chunk
// traffic prints; the toolkit's chunk operations call them.

#include <cstdint>
#include <cstdio>

struct YzrChunk;
struct YzrKeyHeader;

// The id's name, "UNKNOWN_CHUNK" for ids the format does not name. Static text.
const char* YzrChunkName(uint32_t id);
// The number of named ids.
int32_t YzrChunkNameCount();
// "|  " once per level, 0 to 14; deeper levels indent like 14.
const char* YzrIndent(int32_t level);
void YzrDumpChunkHeader(FILE* stream, const YzrChunk* chunk, int32_t level);
void YzrDumpKeyHeader(FILE* stream, const YzrKeyHeader* key, int32_t level);

void YzrTraceEnter(const char* chunkName);
void YzrTraceLeave();

// Calls the two hooks around the lifetime of one chunk operation.
class YzrTraceScope {
 public:
  explicit YzrTraceScope(uint32_t id) { YzrTraceEnter(YzrChunkName(id)); }
  ~YzrTraceScope() { YzrTraceLeave(); }
  YzrTraceScope(const YzrTraceScope&) = delete;
  YzrTraceScope& operator=(const YzrTraceScope&) = delete;
};
