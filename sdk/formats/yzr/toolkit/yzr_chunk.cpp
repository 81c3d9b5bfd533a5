/*
 * Builds, links, searches, copies and frees YZR chunk trees, as well as the directory and
 * name-list records. Chunks come from the SDK allocator and are linked through next and
 * firstChild. Failures are reported through YzrPushError, and callers that combine steps check
 * YzrErrorsPending to stop after one. YzrSkipToChildren and YzrChunkChecksum act on the currently
 * selected file stream. YzrInsertChild and YzrReplaceChild place children by YzrChunkRank, while
 * YzrAppendChild ignores rank.
 */
#include "sdk/formats/yzr/toolkit/yzr_chunk.h"

#include <cstring>
#include <vector>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_file.h"
#include "sdk/formats/yzr/toolkit/yzr_chunk_data.h"
#include "sdk/formats/yzr/toolkit/yzr_chunk_ids.h"
#include "sdk/formats/yzr/toolkit/yzr_chunk_names.h"
#include "sdk/formats/yzr/toolkit/yzr_errors.h"
#include "sdk/formats/yzr/toolkit/yzr_record.h"
#include "sdk/formats/yzr/toolkit/yzr_stream.h"

namespace {

// The data part that precedes a chunk's sub-chunks: a fixed byte count, or one of the
// variable forms below.
enum : int32_t { kWholeChunk = -1, kName = -2, kNodeHeader = -3, kKfHeader = -4, kFaceArray = -5 };

// Returns the size of the data part in front of a chunk's sub-chunks: 0 for containers, a byte
// count for fixed parts, and a negative form for variable ones. Any id not listed is treated as
// having no sub-chunks, so YzrSkipToChildren seeks to its end.
int32_t YzrDataPartSize(uint32_t id) {
  if (YzrIsContainerId(id) || id == XDATA_ENTRY) return 0;
  switch (id) {
    case NAMED_OBJECT: case BIT_MAP: case VIEW_CAMERA: case PROC_NAME: case MAT_NAME:
    case MAT_MAPNAME: case INSTANCE_NAME:
      return kName;
    case NODE_HDR: return kNodeHeader;
    case KFHDR: return kKfHeader;
    case FACE_ARRAY: return kFaceArray;
    case INT_PERCENTAGE: case SHADOW_MAP_SIZE: case SHADOW_SAMPLES: case NODE_ID: return 2;
    case COLOR_24: return 3;
    case M3D_VERSION: case MESH_VERSION: case FLOAT_PERCENTAGE: case MASTER_SCALE: case V_GRADIENT:
    case LO_SHADOW_BIAS: case HI_SHADOW_BIAS: case KFCURTIME: case MORPH_SMOOTH: case 0xD000:
      return 4;
    case KFSEG: return 8;
    case DL_LOCAL_SHADOW2: return 10;
    case COLOR_F: case O_CONSTS: case N_DIRECT_LIGHT: case MAT_ACUBIC: case PIVOT: return 12;
    case VIEWPORT_LAYOUT: return 14;
    case FOG: case DISTANCE_CUE: case LAYER_FOG: case VIEW_TOP: case VIEW_BOTTOM: case VIEW_LEFT:
    case VIEW_RIGHT: case VIEW_FRONT: case VIEW_BACK:
      return 16;
    case DL_SPOTLIGHT: return 20;
    case BOUNDBOX: return 24;
    case VIEW_USER: return 28;
    case N_CAMERA: return 32;
    case MESH_MATRIX: return 48;
    default: return kWholeChunk;
  }
}

// Frees the data and the node only; children and siblings are left to the caller.
void YzrFreeOneChunk(YzrChunk* chunk) {
  YzrReleaseChunkData(chunk);
  ZnxFree(chunk);
}

// Walks the whole sibling chain, so appending costs time in proportion to the number of children;
// the result is null when there are none.
YzrChunk* YzrLastChild(YzrChunk* parent) {
  YzrChunk* child = parent->firstChild;
  while (child && child->next) child = child->next;
  return child;
}

}  // namespace

// On success the chunk is zeroed, with both slots set to kYzrNoSlot. On failure an error is pushed
// and *out is not touched.
void YzrNewChunk(YzrChunk** out) {
  if (!out) {
    YzrPushError(ERR_INVALID_ARG);
    return;
  }
  auto* chunk = static_cast<YzrChunk*>(ZnxMalloc(sizeof(YzrChunk)));
  if (!chunk) {
    YzrPushError(ERR_NO_MEM);
    return;
  }
  *chunk = YzrChunk{0, 0, 0, nullptr, nullptr, nullptr, kYzrNoSlot, kYzrNoSlot};
  *out = chunk;
}

// Returns null when out is null or when an error is pending after YzrNewChunk.
YzrChunk* YzrNewChunkOfId(YzrChunk** out, uint32_t id) {
  YzrNewChunk(out);
  if (!out || YzrErrorsPending()) return nullptr;
  (*out)->id = id;
  return *out;
}

void* YzrNewChunkWithData(YzrChunk** out, uint32_t id) {
  YzrChunk* chunk = YzrNewChunkOfId(out, id);
  if (!chunk) return nullptr;
  return YzrAllocChunkData(chunk);
}

// Frees the chunk, every sibling after it and all their descendants, then nulls the pointer.
// Called on a chunk in the middle of a chain, it therefore also frees the chunks that follow it.
void YzrReleaseChunk(YzrChunk** chunk) {
  if (!chunk || !*chunk) return;
  // Iterative: a long chain of siblings or a deep tree must not exhaust the stack.
  std::vector<YzrChunk*> pending{*chunk};
  while (!pending.empty()) {
    YzrChunk* current = pending.back();
    pending.pop_back();
    if (current->next) pending.push_back(current->next);
    if (current->firstChild) pending.push_back(current->firstChild);
    YzrFreeOneChunk(current);
  }
  *chunk = nullptr;
}

// Same as YzrReleaseChunk, which already frees the whole chain.
void YzrReleaseChunkChain(YzrChunk** chunk) { YzrReleaseChunk(chunk); }

// Keeps the node and its next link, so it stays in its parent's list; its children, data, id,
// sizes and slots are reset.
void YzrClearChunk(YzrChunk* chunk) {
  if (!chunk) return;
  YzrReleaseChunk(&chunk->firstChild);
  YzrReleaseChunkData(chunk);
  chunk->id = 0;
  chunk->length = 0;
  chunk->position = 0;
  chunk->sourceSlot = kYzrNoSlot;
  chunk->destinationSlot = kYzrNoSlot;
}

// Checks start itself, then its descendants depth-first in pre-order, without looking at start's
// own siblings. Pushing next before firstChild makes a child's subtree be searched before the
// siblings that follow it.
void YzrFindChunk(YzrChunk* start, uint32_t id, YzrChunk** out) {
  if (!out) {
    YzrPushError(ERR_INVALID_ARG);
    return;
  }
  *out = nullptr;
  if (!start) return;
  if (start->id == id) {
    *out = start;
    return;
  }
  std::vector<YzrChunk*> pending;
  if (start->firstChild) pending.push_back(start->firstChild);
  while (!pending.empty()) {
    YzrChunk* current = pending.back();
    pending.pop_back();
    if (current->id == id) {
      *out = current;
      return;
    }
    if (current->next) pending.push_back(current->next);
    if (current->firstChild) pending.push_back(current->firstChild);
  }
}

// Searches only along the sibling chain from start, including start, without descending into
// children; the result is null when nothing matches.
void YzrFindNextChunk(YzrChunk* start, uint32_t id, YzrChunk** out) {
  if (!out) {
    YzrPushError(ERR_INVALID_ARG);
    return;
  }
  for (*out = start; *out && (*out)->id != id; *out = (*out)->next) {
  }
}

YzrChunk* YzrFindChunkIn(YzrChunk* start, uint32_t id) {
  YzrChunk* found = nullptr;
  YzrFindChunk(start, id, &found);
  return found;
}

YzrChunk* YzrFindChildChunk(YzrChunk* parent, uint32_t id) {
  YzrChunk* found = nullptr;
  if (parent) YzrFindNextChunk(parent->firstChild, id, &found);
  return found;
}

// Siblings with a higher rank are placed earlier; ids not listed get 0 and go last.
int32_t YzrChunkRank(uint32_t id) {
  switch (id) {
    case NULL_CHUNK: return 35;
    case SMAGIC: return 34;
    case LMAGIC: return 33;
    case M3DMAGIC: return 32;
    case M3D_VERSION: return 31;
    case MDATA: return 30;
    case KFDATA: return 29;
    case COLOR_24: return 28;
    case LIN_COLOR_24: return 27;
    case MESH_VERSION: return 26;
    case MAT_ENTRY: return 25;
    case KFHDR: return 24;
    case MASTER_SCALE: return 23;
    case VIEWPORT_LAYOUT: return 22;
    case LO_SHADOW_BIAS: return 21;
    case SHADOW_MAP_SIZE: return 20;
    case SHADOW_FILTER: return 19;
    case RAY_BIAS: return 18;
    case O_CONSTS: return 17;
    case AMBIENT_LIGHT: return 16;
    case SOLID_BGND: return 15;
    case BIT_MAP: return 14;
    case V_GRADIENT: return 13;
    case USE_BIT_MAP: case USE_SOLID_BGND: case USE_V_GRADIENT: return 12;
    case FOG: return 11;
    case LAYER_FOG: return 10;
    case DISTANCE_CUE: return 9;
    case DEFAULT_VIEW: return 8;
    case NAMED_OBJECT: return 7;
    case KFSEG: return 6;
    case KFCURTIME: return 5;
    case OBJECT_NODE_TAG: case CAMERA_NODE_TAG: case TARGET_NODE_TAG: case L_TARGET_NODE_TAG:
    case SPOTLIGHT_NODE_TAG:
      return 4;
    case AMBIENT_NODE_TAG: return 3;
    case N_TRI_OBJECT: case N_DIRECT_LIGHT: case N_CAMERA: return 2;
    case OBJ_HIDDEN: return 1;
    default: return 0;
  }
}

// Puts the child after the last one regardless of rank, and keeps the child's own next link, so an
// entire chain gets appended.
void YzrAppendChild(YzrChunk* parent, YzrChunk* child) {
  if (!parent || !child) {
    YzrPushError(ERR_INVALID_ARG);
    return;
  }
  if (YzrChunk* last = YzrLastChild(parent)) {
    last->next = child;
  } else {
    parent->firstChild = child;
  }
}

// Walks past children whose rank is at least the new one, stopping at the first lower-ranked child
// or at the last child. With ranks 31, 25, 7, a new rank 25 lands before 7, after the existing 25,
// and a new rank 0 lands after 7. The child's own next link is overwritten, except when the list
// is empty.
void YzrInsertChild(YzrChunk* parent, YzrChunk* child) {
  if (!parent || !child) {
    YzrPushError(ERR_INVALID_ARG);
    return;
  }
  const int32_t rank = YzrChunkRank(child->id);
  if (!parent->firstChild) {
    parent->firstChild = child;
    return;
  }
  YzrChunk* previous = nullptr;
  YzrChunk* current = parent->firstChild;
  while (current->next && YzrChunkRank(current->id) >= rank) {
    previous = current;
    current = current->next;
  }
  if (rank > YzrChunkRank(current->id)) {
    child->next = current;
    if (previous) {
      previous->next = child;
    } else {
      parent->firstChild = child;
    }
  } else {
    child->next = current->next;
    current->next = child;
  }
}

// Reuses an existing direct child with the id, emptied but kept in its place; otherwise a new
// chunk is inserted by rank.
void YzrReplaceChild(YzrChunk* parent, uint32_t id, YzrChunk** out) {
  if (!parent || !out) {
    YzrPushError(ERR_INVALID_ARG);
    return;
  }
  if (YzrChunk* existing = YzrFindChildChunk(parent, id)) {
    YzrClearChunk(existing);
    // YzrClearChunk has zeroed the id, so it is set again.
    existing->id = id;
    *out = existing;
    return;
  }
  if (!YzrNewChunkOfId(out, id)) return;
  YzrInsertChild(parent, *out);
}

// Deep-copies the chunk and its subtree, but not its siblings, recursing once per level. If
// copying a child fails, *out keeps the copy made so far.
void YzrCopyChunk(YzrChunk* source, YzrChunk** out) {
  if (!source || !out) {
    YzrPushError(ERR_INVALID_ARG);
    return;
  }
  const YzrTraceScope trace(source->id);
  if (!YzrNewChunkOfId(out, source->id)) return;
  YzrChunk* copy = *out;
  copy->length = source->length;
  copy->position = source->position;
  copy->sourceSlot = source->sourceSlot;
  copy->destinationSlot = source->destinationSlot;
  if (source->data) {
    if (source->sourceSlot == kYzrNoSlot) {
      YzrCopyChunkData(source, copy);
    } else {
      // The source reads its data again from its file when it needs it.
      copy->data = source->data;
      source->data = nullptr;
    }
  }
  YzrChunk* last = nullptr;
  for (YzrChunk* child = source->firstChild; child && !YzrErrorsPending(); child = child->next) {
    YzrChunk* childCopy = nullptr;
    YzrCopyChunk(child, &childCopy);
    if (!childCopy) return;
    if (last) {
      last->next = childCopy;
    } else {
      copy->firstChild = childCopy;
    }
    last = childCopy;
  }
}

// Reads the data of the chunk and all its descendants, then clears both slots so the tree no
// longer refers to its file. Recursion goes one level per tree level, and siblings of the chunk
// itself are not loaded.
void YzrLoadChunkTree(YzrChunk* chunk) {
  if (!chunk) return;
  YzrReadChunkData(chunk);
  chunk->sourceSlot = kYzrNoSlot;
  chunk->destinationSlot = kYzrNoSlot;
  for (YzrChunk* child = chunk->firstChild; child && !YzrErrorsPending(); child = child->next) {
    YzrLoadChunkTree(child);
  }
}

// Drops the data only while its source file is still open, so it can be read again later; data
// held only in memory is kept.
void YzrReleaseLoadedData(YzrChunk* chunk) {
  if (chunk && YzrIsFileSlotOpen(chunk->sourceSlot)) YzrReleaseChunkData(chunk);
}

void YzrSkipToChildren(YzrChunk* chunk) {
  if (!chunk) {
    YzrPushError(ERR_INVALID_ARG);
    return;
  }
  // The end is computed in 64 bits so that a position plus a length near 2^32 does not wrap
  // around.
  const uint64_t end = uint64_t(chunk->position) + chunk->length;
  const int32_t part = YzrDataPartSize(chunk->id);
  // A single buffer serves both name limits; the names are read only to step past them.
  char scratch[kYzrMaxKfHdrNameLength + 1];
  switch (part) {
    case kName:
      YzrReadStringInto(scratch, kYzrMaxNameLength + 1);
      break;
    case kNodeHeader:
      YzrReadStringInto(scratch, kYzrMaxNameLength + 1);
      YzrSeek(YzrTell() + 6);
      break;
    case kKfHeader:
      YzrReadWord();
      YzrReadStringInto(scratch, kYzrMaxKfHdrNameLength + 1);
      YzrSeek(YzrTell() + 4);
      break;
    case kFaceArray: {
      const uint16_t faces = YzrReadWord();
      // Checked before seeking: three faces take 3*8 = 24 bytes.
      if (uint64_t(YzrTell()) + uint64_t(faces) * 8 > end) {
        YzrPushError(ERR_INVALID_CHUNK);
        return;
      }
      YzrSeek(YzrTell() + uint32_t(faces) * 8);
      break;
    }
    case kWholeChunk:
      YzrSeek(uint32_t(end));
      break;
    default:
      YzrSeek(YzrTell() + uint32_t(part));
      break;
  }
  // Catches names or fixed parts that run past the chunk's end.
  if (!YzrErrorsPending() && uint64_t(YzrTell()) > end) YzrPushError(ERR_INVALID_CHUNK);
}

// Sums the chunk's bytes from its header onward as little-endian 16-bit words, modulo 2^32; a
// trailing odd byte is added alone, so 01 02 03 gives 0x0201 + 0x03 = 0x0204. A short read stops
// the sum early. The result is 0 when there is no open source file or no stream.
uint32_t YzrChunkChecksum(YzrChunk* chunk) {
  if (!chunk || !YzrIsFileSlotOpen(chunk->sourceSlot)) return 0;
  YzrSelectFile(chunk->sourceSlot);
  ZnxFile* file = YzrGetCurrentStream();
  if (!file) return 0;
  file->Seek(chunk->position, 0);
  uint32_t sum = 0;
  uint8_t buffer[4096];
  uint32_t left = chunk->length;
  // Pairing state is kept across buffer refills, so a word may span two reads.
  bool odd = false;
  uint8_t low = 0;
  while (left > 0) {
    const uint32_t want = left < sizeof(buffer) ? left : uint32_t(sizeof(buffer));
    const uint64_t got = file->Read(buffer, want);
    for (uint64_t i = 0; i < got; ++i) {
      if (odd) {
        sum += uint32_t(low) | (uint32_t(buffer[i]) << 8);
      } else {
        low = buffer[i];
      }
      odd = !odd;
    }
    if (got != want) break;
    left -= want;
  }
  if (odd) sum += low;
  return sum;
}

// Allocates count zero-filled entries, or none when count is 0 or below, but only when YzrRecordAt
// yields a record.
void YzrInitDirectory(YzrDirectory** directory, int32_t count) {
  if (!YzrRecordAt(directory)) return;
  (*directory)->count = count;
  (*directory)->entries =
      count > 0 ? static_cast<YzrDirectoryEntry*>(ZnxCalloc(size_t(count), sizeof(YzrDirectoryEntry)))
                : nullptr;
}

void YzrReleaseDirectory(YzrDirectory** directory) {
  if (!directory || !*directory) return;
  // Frees only the entry names; the chunks are not owned by the directory.
  for (int32_t i = 0; i < (*directory)->count; ++i) ZnxFree((*directory)->entries[i].name);
  ZnxFree((*directory)->entries);
  ZnxFree(*directory);
  *directory = nullptr;
}

void YzrInitNameList(YzrNameList** list, int32_t count) {
  YzrNameList* l = YzrRecordAt(list);
  if (!l) return;
  // Names from an earlier use are freed across the whole capacity, since unset slots are null.
  for (int32_t i = 0; l->names && i < l->capacity; ++i) ZnxFree(l->names[i]);
  ZnxFree(l->names);
  l->count = count;
  // count slots start out null, and later additions go after them; a count of 0 or less still
  // allocates five slots.
  l->capacity = count > 0 ? count : 5;
  l->names = static_cast<char**>(ZnxCalloc(size_t(l->capacity), sizeof(char*)));
}

void YzrAddToNameList(YzrNameList** list, const char* text) {
  if (!list || !*list) {
    YzrPushError(ERR_INVALID_ARG);
    return;
  }
  YzrNameList* l = *list;
  // A full list grows by five slots, copying the old pointers into a zeroed array.
  if (l->count >= l->capacity) {
    const int32_t capacity = l->capacity + 5;
    auto* names = static_cast<char**>(ZnxCalloc(size_t(capacity), sizeof(char*)));
    if (l->names) std::memcpy(names, l->names, size_t(l->capacity) * sizeof(char*));
    ZnxFree(l->names);
    l->names = names;
    l->capacity = capacity;
  }
  l->names[l->count++] = YzrStrDup(text);
}

void YzrReleaseNameList(YzrNameList** list) {
  // A null list pointer is an error, but a null *list is simply nothing to free.
  if (!list) {
    YzrPushError(ERR_INVALID_ARG);
    return;
  }
  if (!*list) return;
  for (int32_t i = 0; (*list)->names && i < (*list)->capacity; ++i) ZnxFree((*list)->names[i]);
  ZnxFree((*list)->names);
  ZnxFree(*list);
  *list = nullptr;
}
