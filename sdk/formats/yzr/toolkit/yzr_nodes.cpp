/*
 * Keeps a shared linked list of keyframer nodes, reached through the references YzrNodeListHead
 * and YzrNodeListTail return. The list is used to turn numeric parent ids in NODE_HDR into
 * PARENT_NAME strings and back. YzrParentIdsToNames and YzrParentNamesToIds each clear the list,
 * fill it from the children of KFDATA, convert, and clear it again, so the list holds data only
 * between those steps. The dump functions print whatever list is current. The remaining functions
 * build node chunks and animation tracks under KFDATA. They also read release levels from version
 * chunks, 0 to 2 or 3 when unknown, and write the version value for a level.
 */
#include "sdk/formats/yzr/toolkit/yzr_nodes.h"

#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/formats/yzr/toolkit/yzr_chunk.h"
#include "sdk/formats/yzr/toolkit/yzr_chunk_data.h"
#include "sdk/formats/yzr/toolkit/yzr_chunk_ids.h"
#include "sdk/formats/yzr/toolkit/yzr_database.h"
#include "sdk/formats/yzr/toolkit/yzr_errors.h"

namespace {

// The six tags counted as nodes. Ambient nodes are not among them and are handled separately by
// YzrNumberNodes. The order here is also the pass order of YzrAttachParentNames.
constexpr uint32_t kYzrNodeTags[] = {TARGET_NODE_TAG,   OBJECT_NODE_TAG,   CAMERA_NODE_TAG,
                                     LIGHT_NODE_TAG,    L_TARGET_NODE_TAG, SPOTLIGHT_NODE_TAG};

// An instance is joined after a dot, so name Box with instance 01 gives Box.01, the same form
// YzrFindNodeByName splits.
std::string YzrParentNameOf(const YzrNodeListEntry* entry) {
  std::string name = entry->name ? entry->name : "";
  if (entry->instance && *entry->instance) {
    name += ".";
    name += entry->instance;
  }
  return name;
}

// Old data is released before allocating, so the chunk holds only the new name.
void YzrSetNameData(YzrChunk* chunk, const char* text) {
  YzrReleaseChunkData(chunk);
  auto* data = static_cast<YzrNameData*>(YzrAllocChunkData(chunk));
  if (data) data->name = YzrStrDup(text);
}

// Returns null for null input or a zero count; otherwise returns a byte-for-byte copy on a new
// block.
template <typename T>
T* YzrCopyOf(const T* values, size_t count) {
  if (!values || count == 0) return nullptr;
  auto* copy = static_cast<T*>(ZnxMalloc(count * sizeof(T)));
  std::memcpy(copy, values, count * sizeof(T));
  return copy;
}

// The release-level tables: values read per level, and the value a level writes.
int32_t YzrLevelFromValue(uint32_t value, const uint32_t (&values)[3]) {
  // Example with kYzrVersionValues: value 2 gives level 1, and value 4 matches nothing and gives
  // 3.
  for (int32_t level = 0; level < 3; ++level) {
    if (values[level] == value) return level;
  }
  return 3;
}

constexpr uint32_t kYzrVersionValues[3] = {1, 2, 3};
constexpr uint32_t kYzrKfValues[3] = {1, 2, 5};

// Levels outside 0 to 3 are treated as 3. Without keyframer the value is level + 1, so levels 0 to
// 3 write 1 to 4; with keyframer they write 1, 2, 5 and 6. Level 3 thus writes 4 or 6, which reads
// back as 3 because neither is in the three-entry read tables.
uint32_t YzrValueOfLevel(int32_t level, bool keyframer) {
  if (level < 0 || level > 3) level = 3;
  if (keyframer) {
    constexpr uint32_t kValues[4] = {1, 2, 5, 6};
    return kValues[level];
  }
  return uint32_t(level) + 1;
}

// Callers check that root is non-null before calling this.
bool YzrIsMeshOrProject(const YzrDatabase* database) {
  return database->root->id == M3DMAGIC || database->root->id == CMAGIC;
}

}  // namespace

bool YzrIsNodeTag(uint32_t id) {
  for (uint32_t tag : kYzrNodeTags) {
    if (tag == id) return true;
  }
  return false;
}

// Appends a zeroed entry at the tail of the shared list and returns it through out when out is
// given. The head is set when the list was empty.
void YzrAddNodeListEntry(YzrNodeListEntry** out) {
  auto* entry = static_cast<YzrNodeListEntry*>(ZnxCalloc(1, sizeof(YzrNodeListEntry)));
  YzrNodeListEntry*& head = YzrNodeListHead();
  YzrNodeListEntry*& tail = YzrNodeListTail();
  if (!head) {
    head = entry;
  } else {
    tail->next = entry;
  }
  tail = entry;
  if (out) *out = entry;
}

// Frees each entry with its name and instance strings and leaves both head and tail null.
void YzrClearNodeList() {
  YzrNodeListEntry*& head = YzrNodeListHead();
  while (head) {
    YzrNodeListEntry* next = head->next;
    ZnxFree(head->name);
    ZnxFree(head->instance);
    ZnxFree(head);
    head = next;
  }
  YzrNodeListTail() = nullptr;
}

void YzrReleaseNodeList() { YzrClearNodeList(); }

// Gives entries ids 0, 1, 2 and so on in list order, replacing the ids read from the file.
void YzrRenumberNodeList() {
  int16_t id = 0;
  for (YzrNodeListEntry* e = YzrNodeListHead(); e; e = e->next) e->id = id++;
}

// 0xFFFF marks a node with no NODE_ID chunk or no data in it; cast to int16_t it reads as -1.
uint16_t YzrGetNodeId(YzrChunk* node) {
  YzrChunk* idChunk = YzrFindChildChunk(node, NODE_ID);
  auto* data = idChunk ? static_cast<YzrWordData*>(YzrReadChunkData(idChunk)) : nullptr;
  return data ? data->value : 0xFFFF;
}

// Changes only an existing NODE_ID chunk; a node without one is left unchanged.
void YzrSetNodeId(YzrChunk* node, uint16_t value) {
  YzrChunk* idChunk = YzrFindChildChunk(node, NODE_ID);
  if (!idChunk) return;
  auto* data = static_cast<YzrWordData*>(YzrReadChunkData(idChunk));
  if (!data) data = static_cast<YzrWordData*>(YzrAllocChunkData(idChunk));
  if (data) data->value = value;
}

YzrNodeListEntry* YzrFindNodeById(int16_t id) {
  for (YzrNodeListEntry* e = YzrNodeListHead(); e; e = e->next) {
    if (e->id == id) return e;
  }
  return nullptr;
}

// Text with a dot is split at the first dot, so Box.01 matches name Box with instance 01. Text
// without a dot matches only entries whose instance is absent or empty.
YzrNodeListEntry* YzrFindNodeByName(const char* text) {
  if (!text) return nullptr;
  const char* dot = std::strchr(text, '.');
  for (YzrNodeListEntry* e = YzrNodeListHead(); e; e = e->next) {
    const char* name = e->name ? e->name : "";
    if (dot) {
      if (std::strlen(name) == size_t(dot - text) && std::strncmp(name, text, size_t(dot - text)) == 0 &&
          e->instance && std::strcmp(e->instance, dot + 1) == 0) {
        return e;
      }
    } else if (std::strcmp(name, text) == 0 && (!e->instance || !*e->instance)) {
      return e;
    }
  }
  return nullptr;
}

// Appends an entry for a node chunk. The entry is added even when the node or its NODE_HDR data is
// missing, and then stays zeroed. Loaded data of the header, instance and id chunks is released
// once copied out.
void YzrAddNodeToList(YzrChunk* node) {
  YzrNodeListEntry* entry = nullptr;
  YzrAddNodeListEntry(&entry);
  if (!entry || !node) return;
  YzrChunk* header = YzrFindChildChunk(node, NODE_HDR);
  auto* data = header ? static_cast<YzrNodeHdrData*>(YzrReadChunkData(header)) : nullptr;
  if (!data) return;
  entry->name = YzrStrDup(data->name);
  entry->id = int16_t(YzrGetNodeId(node));
  entry->tag = int32_t(node->id);
  entry->parentId = int16_t(data->parentId);
  // Only object nodes carry an INSTANCE_NAME.
  if (node->id == OBJECT_NODE_TAG) {
    if (YzrChunk* instance = YzrFindChildChunk(node, INSTANCE_NAME)) {
      auto* name = static_cast<YzrNameData*>(YzrReadChunkData(instance));
      if (name && name->name) entry->instance = YzrStrDup(name->name);
      YzrReleaseLoadedData(instance);
    }
  }
  YzrReleaseLoadedData(header);
  if (YzrChunk* idChunk = YzrFindChildChunk(node, NODE_ID)) YzrReleaseLoadedData(idChunk);
}

// Lists every node-tag child of KFDATA in file order. If any node read an id of -1, every entry is
// renumbered from 0 in list order, so each one gets an id.
void YzrBuildNodeList(YzrDatabase* database) {
  if (!database) {
    YzrPushError(ERR_INVALID_ARG);
    return;
  }
  YzrChunk* kfdata = YzrFindChunkIn(database->root, KFDATA);
  bool unnumbered = false;
  for (YzrChunk* c = kfdata ? kfdata->firstChild : nullptr; c && !YzrErrorsPending(); c = c->next) {
    if (!YzrIsNodeTag(c->id)) continue;
    YzrAddNodeToList(c);
    if (YzrNodeListTail() && YzrNodeListTail()->id == -1) unnumbered = true;
  }
  if (unnumbered) YzrRenumberNodeList();
}

// Writes a PARENT_NAME under each node header whose parent id is found in the list, replacing any
// existing one. Nodes are visited tag by tag in kYzrNodeTags order, not in file order.
void YzrAttachParentNames(YzrDatabase* database) {
  YzrChunk* kfdata = database ? YzrFindChunkIn(database->root, KFDATA) : nullptr;
  if (!kfdata || !YzrNodeListHead()) return;
  std::unordered_map<int16_t, YzrNodeListEntry*> byId;
  // emplace keeps the first entry for a repeated id, so later entries with that id are never found
  // by lookup.
  for (YzrNodeListEntry* e = YzrNodeListHead(); e; e = e->next) byId.emplace(e->id, e);
  for (uint32_t tag : kYzrNodeTags) {
    for (YzrChunk* node = kfdata->firstChild; node && !YzrErrorsPending(); node = node->next) {
      if (node->id != tag) continue;
      YzrChunk* header = YzrFindChunkIn(node, NODE_HDR);
      YzrChunk* idChunk = YzrFindChunkIn(node, NODE_ID);
      auto* idData = idChunk ? static_cast<YzrWordData*>(YzrReadChunkData(idChunk)) : nullptr;
      if (!header || !idData) continue;
      const int16_t id = int16_t(idData->value);
      YzrReleaseLoadedData(idChunk);
      const auto self = byId.find(id);
      // A node with parent -1 is a root and gets no new PARENT_NAME; any it already has is left as
      // it is.
      if (self == byId.end() || self->second->parentId == -1) continue;
      const auto parent = byId.find(self->second->parentId);
      if (parent == byId.end()) continue;
      const std::string parentName = YzrParentNameOf(parent->second);
      if (YzrChunk* existing = YzrFindChildChunk(header, PARENT_NAME)) {
        YzrSetNameData(existing, parentName.c_str());
      } else {
        YzrAddParentName(header, parentName.c_str());
      }
    }
  }
}

// Builds the list from the file's ids, converts parent ids to names, and clears the list before
// returning, so it does not outlive the call.
void YzrParentIdsToNames(YzrDatabase* database) {
  if (!database) {
    YzrPushError(ERR_INVALID_ARG);
    return;
  }
  YzrClearNodeList();
  YzrBuildNodeList(database);
  if (!YzrErrorsPending()) YzrAttachParentNames(database);
  YzrClearNodeList();
}

// The first pass numbers node-tag children 0, 1, 2 and so on in file order, sets ambient nodes to
// 0xFFFF, and lists the numbered nodes. The second pass resets each header's parent to 0xFFFF,
// then points it at the listed node whose name matches PARENT_NAME. Ambient nodes keep 0xFFFF.
void YzrNumberNodes(YzrDatabase* database) {
  YzrChunk* kfdata = database ? YzrFindChunkIn(database->root, KFDATA) : nullptr;
  if (!kfdata) return;
  uint16_t counter = 0;
  for (YzrChunk* c = kfdata->firstChild; c && !YzrErrorsPending(); c = c->next) {
    if (c->id == AMBIENT_NODE_TAG) {
      YzrSetNodeId(c, 0xFFFF);
    } else if (YzrIsNodeTag(c->id)) {
      YzrSetNodeId(c, counter++);
      YzrAddNodeToList(c);
    }
  }
  for (YzrChunk* c = kfdata->firstChild; c && !YzrErrorsPending(); c = c->next) {
    if (c->id != AMBIENT_NODE_TAG && !YzrIsNodeTag(c->id)) continue;
    YzrChunk* header = YzrFindChildChunk(c, NODE_HDR);
    auto* data = header ? static_cast<YzrNodeHdrData*>(YzrReadChunkData(header)) : nullptr;
    if (!data) continue;
    data->parentId = 0xFFFF;
    YzrChunk* parentName = YzrFindChildChunk(header, PARENT_NAME);
    auto* name = parentName ? static_cast<YzrNameData*>(YzrReadChunkData(parentName)) : nullptr;
    if (name && c->id != AMBIENT_NODE_TAG) {
      // A name with no match leaves the parent at 0xFFFF.
      if (YzrNodeListEntry* parent = YzrFindNodeByName(name->name)) data->parentId = uint16_t(parent->id);
      YzrReleaseLoadedData(parentName);
    }
  }
}

// Converts parent names back to ids, using a list that exists only for this call.
void YzrParentNamesToIds(YzrDatabase* database) {
  if (!database) {
    YzrPushError(ERR_INVALID_ARG);
    return;
  }
  YzrClearNodeList();
  YzrNumberNodes(database);
  YzrClearNodeList();
}

// Prints one line per entry with its id, its name (followed by .instance when set) and its parent
// id.
void YzrDumpNodeList(FILE* stream) {
  if (!stream) return;
  for (YzrNodeListEntry* e = YzrNodeListHead(); e; e = e->next) {
    if (e->instance) {
      std::fprintf(stream, "ID:%d\tName:%s.%s\tParent:%d\n", e->id, e->name ? e->name : "", e->instance,
                   e->parentId);
    } else {
      std::fprintf(stream, "ID:%d\tName:%s\tParent:%d\n", e->id, e->name ? e->name : "", e->parentId);
    }
  }
}

// Walks with an explicit stack instead of recursion, and prints one dash per depth level before
// each name.
void YzrDumpNodeSubtree(FILE* stream, YzrNodeListEntry* entry, int32_t depth) {
  if (!stream || !entry) return;
  // Parent ids come from the file and may form cycles: every entry is printed once at most.
  std::unordered_set<const YzrNodeListEntry*> printed;
  std::vector<std::pair<YzrNodeListEntry*, int32_t>> pending{{entry, depth}};
  while (!pending.empty()) {
    auto [current, level] = pending.back();
    pending.pop_back();
    if (!printed.insert(current).second) continue;
    for (int32_t i = 0; i < level; ++i) std::fputc('-', stream);
    std::fprintf(stream, "%s\n", current->name ? current->name : "");
    std::vector<YzrNodeListEntry*> children;
    for (YzrNodeListEntry* e = YzrNodeListHead(); e; e = e->next) {
      if (e->parentId == current->id && e != current) children.push_back(e);
    }
    // Children are pushed in reverse so they pop, and print, in list order.
    for (auto it = children.rbegin(); it != children.rend(); ++it) pending.push_back({*it, level + 1});
  }
}

// Prints each root, meaning an entry with parent -1, then each of its children as a subtree
// starting at depth 1. Each subtree call keeps its own set of printed entries.
void YzrDumpNodeTree(FILE* stream) {
  if (!stream) return;
  for (YzrNodeListEntry* e = YzrNodeListHead(); e; e = e->next) {
    if (e->parentId != -1) continue;
    std::fprintf(stream, "%s\n", e->name ? e->name : "");
    for (YzrNodeListEntry* child = YzrNodeListHead(); child; child = child->next) {
      if (child->parentId == e->id && child != e) YzrDumpNodeSubtree(stream, child, 1);
    }
  }
}

// Looks only at direct children of root and adds KFDATA there when it is absent.
void YzrGetOrAddKfData(YzrChunk* root, YzrChunk** out) {
  if (!root || !out) {
    YzrPushError(ERR_INVALID_ARG);
    return;
  }
  *out = YzrFindChildChunk(root, KFDATA);
  if (!*out) *out = YzrAddChunk(KFDATA, root);
}

// Makes a chunk of the given id and inserts it under parent. It returns null and adds nothing if
// an error is already pending. If the insert leaves an error, the new chunk is released and null
// is returned.
YzrChunk* YzrAddChunk(uint32_t id, YzrChunk* parent) {
  if (YzrErrorsPending()) return nullptr;
  YzrChunk* chunk = nullptr;
  if (!YzrNewChunkOfId(&chunk, id)) return nullptr;
  YzrInsertChild(parent, chunk);
  if (YzrErrorsPending()) {
    YzrReleaseChunk(&chunk);
    return nullptr;
  }
  return chunk;
}

// A new node starts with id 0xFFFF until YzrNumberNodes assigns one.
void YzrAddNodeIdChunk(YzrChunk* node) {
  YzrChunk* idChunk = YzrAddChunk(NODE_ID, node);
  if (auto* data = idChunk ? static_cast<YzrWordData*>(YzrAllocChunkData(idChunk)) : nullptr) {
    data->value = 0xFFFF;
  }
}

// The header's parent id starts at 0xFFFF. A PARENT_NAME child is added only when parentName is
// given, and YzrParentNamesToIds later turns it into an id.
void YzrAddNodeHeader(const char* name, int16_t flags1, int16_t flags2, const char* parentName,
                      YzrChunk* node) {
  YzrChunk* header = YzrAddChunk(NODE_HDR, node);
  auto* data = header ? static_cast<YzrNodeHdrData*>(YzrAllocChunkData(header)) : nullptr;
  if (!data) return;
  *data = YzrNodeHdrData{YzrStrDup(name), flags1, flags2, 0xFFFF};
  if (parentName) YzrAddParentName(header, parentName);
}

void YzrAddParentName(YzrChunk* nodeHeader, const char* name) {
  if (!name) return;
  YzrChunk* chunk = YzrAddChunk(PARENT_NAME, nodeHeader);
  if (chunk) YzrSetNameData(chunk, name);
}

// buffer gets an empty string unless the header has a non-empty PARENT_NAME, which is cut to 63
// characters.
void YzrGetParentName(YzrChunk* nodeHeader, char* buffer) {
  if (!buffer) return;
  buffer[0] = '\0';
  YzrChunk* chunk = YzrFindChildChunk(nodeHeader, PARENT_NAME);
  auto* data = chunk ? static_cast<YzrNameData*>(YzrReadChunkData(chunk)) : nullptr;
  if (data && data->name && *data->name) YzrCopyCut(buffer, data->name, 63);
}

// Adds a track chunk holding copies of keys and values. The value block is keyCount times
// YzrTrackValueSize(id) bytes; for example, 4 keys with a value size of 12 copy 48 bytes.
void YzrAddTrack(uint32_t id, uint32_t keyCount, uint16_t trackFlags, const YzrKeyHeader* keys,
                 const void* values, YzrChunk* node) {
  YzrChunk* track = YzrAddChunk(id, node);
  if (!track) return;
  auto* data = static_cast<YzrTrackData*>(YzrAllocChunkData(track));
  if (!data) return;
  data->header = YzrTrackHeader{trackFlags, 0, 0, keyCount};
  data->keys = YzrCopyOf(keys, keyCount);
  data->values = YzrCopyOf(static_cast<const uint8_t*>(values), size_t(keyCount) * YzrTrackValueSize(id));
  // ERR_NO_MEM is pushed only when a copy that should be non-empty came back null.
  if ((keyCount > 0 && !data->keys) || (values && YzrTrackValueSize(id) > 0 && keyCount > 0 && !data->values)) {
    YzrPushError(ERR_NO_MEM);
  }
}

void YzrAddPosTrack(uint32_t keyCount, uint16_t trackFlags, const YzrKeyHeader* keys,
                    const YzrPoint* positions, YzrChunk* node) {
  // Empty or missing input adds no track at all.
  if (keyCount == 0 || !keys || !positions) return;
  YzrAddTrack(POS_TRACK_TAG, keyCount, trackFlags, keys, positions, node);
}

void YzrAddColorTrack(uint32_t keyCount, uint16_t trackFlags, const YzrKeyHeader* keys,
                      const float* colors, YzrChunk* node) {
  if (keyCount == 0 || !keys || !colors) return;
  YzrAddTrack(COL_TRACK_TAG, keyCount, trackFlags, keys, colors, node);
}

void YzrAddRollTrack(uint32_t keyCount, uint16_t trackFlags, const YzrKeyHeader* keys,
                     const float* angles, YzrChunk* node) {
  // Unlike the position and color helpers, this adds the track even with zero keys or null data,
  // leaving its copies null.
  YzrAddTrack(ROLL_TRACK_TAG, keyCount, trackFlags, keys, angles, node);
}

// Builds a target node under kfdata in this order: id chunk, header, position track. cameraTarget
// picks TARGET_NODE_TAG; otherwise the tag is L_TARGET_NODE_TAG.
YzrChunk* YzrAddTargetNode(const char* parentName, uint32_t keyCount, uint16_t trackFlags,
                           const YzrKeyHeader* keys, const YzrPoint* positions,
                           const char* nodeName, int16_t flags1, int16_t flags2,
                           bool cameraTarget, YzrChunk* kfdata) {
  YzrChunk* node = YzrAddChunk(cameraTarget ? TARGET_NODE_TAG : L_TARGET_NODE_TAG, kfdata);
  if (!node) return nullptr;
  YzrAddNodeIdChunk(node);
  YzrAddNodeHeader(nodeName, flags1, flags2, parentName, node);
  YzrAddPosTrack(keyCount, trackFlags, keys, positions, node);
  return node;
}

// Sets *out to the first KFDATA child of that tag whose header name equals name exactly. *out
// stays null if none matches or if an error comes up while reading a header.
void YzrFindNodeByTagAndName(YzrDatabase* database, const char* name, uint32_t tag, YzrChunk** out) {
  if (!database || !name || !out) {
    YzrPushError(ERR_INVALID_ARG);
    return;
  }
  *out = nullptr;
  YzrChunk* kfdata = YzrFindChunkIn(database->root, KFDATA);
  for (YzrChunk* node = kfdata ? kfdata->firstChild : nullptr; node; node = node->next) {
    if (node->id != tag) continue;
    YzrChunk* header = YzrFindChildChunk(node, NODE_HDR);
    auto* data = header ? static_cast<YzrNodeHdrData*>(YzrReadChunkData(header)) : nullptr;
    const bool match = data && data->name && std::strcmp(data->name, name) == 0;
    YzrReleaseLoadedData(header);
    if (YzrErrorsPending()) return;
    if (match) {
      *out = node;
      return;
    }
  }
}

void YzrFindNodeChecked(YzrDatabase* database, const char* name, uint32_t tag, YzrChunk** out) {
  if (!database || !name || !out || !database->root) {
    YzrPushError(ERR_INVALID_ARG);
    return;
  }
  YzrChunk* found = nullptr;
  YzrFindNodeByTagAndName(database, name, tag, &found);
  (void)found;
}

// Returns 0 when an error is already pending, before the directory is consulted.
int32_t YzrCountNodesOfTag(YzrDatabase* database, uint32_t tag) {
  if (!database || YzrErrorsPending()) return 0;
  return YzrCountNodesOfTagInDirectory(database, tag);
}

// Refreshes the node directory, then lists the names of the entries whose chunk has the given tag.
void YzrGetNodeNameList(YzrDatabase* database, uint32_t tag, YzrNameList** out) {
  if (!database || !out) {
    YzrPushError(ERR_INVALID_ARG);
    return;
  }
  YzrUpdateNodeDirectory(database);
  if (YzrErrorsPending()) return;
  YzrInitNameList(out, 0);
  for (int32_t i = 0; database->nodes && i < database->nodes->count && !YzrErrorsPending(); ++i) {
    const YzrDirectoryEntry& entry = database->nodes->entries[i];
    if (entry.chunk && entry.chunk->id == tag) YzrAddToNameList(out, entry.name);
  }
}

// Copies the node's XDATA_SECTION into *out when there is one, then clears the node and marks the
// node directory stale.
void YzrCopyNodeXData(YzrDatabase* database, const char* name, uint32_t tag, YzrChunk** out) {
  if (!database || !name || !out) {
    YzrPushError(ERR_INVALID_ARG);
    return;
  }
  YzrChunk* node = YzrFindNode(database, name, tag);
  if (!node) return;
  if (YzrChunk* section = YzrFindChunkIn(node, XDATA_SECTION)) YzrCopyChunk(section, out);
  YzrClearChunk(node);
  YzrMarkNodesStale(database);
}

// Gives levels 0 to 2 for M3D_VERSION values 1 to 3. It gives 3 for any other value, a missing
// chunk, or a root that is not M3DMAGIC.
int32_t YzrGetM3dRelease(YzrDatabase* database) {
  if (!database) return YzrPushError(ERR_INVALID_ARG), 3;
  if (!database->root) return YzrPushError(ERR_INVALID_DATABASE), 3;
  if (database->root->id != M3DMAGIC) return 3;
  YzrChunk* version = YzrFindChunkIn(database->root, M3D_VERSION);
  auto* data = version ? static_cast<YzrDwordData*>(YzrReadChunkData(version)) : nullptr;
  return data ? YzrLevelFromValue(data->value, kYzrVersionValues) : 3;
}

// Replaces M3D_VERSION under the root with the value for level: 0 writes 1, 2 writes 3, and 3 or
// any out-of-range level writes 4.
void YzrSetM3dRelease(YzrDatabase* database, int32_t level) {
  if (!database) return YzrPushError(ERR_INVALID_ARG);
  if (!database->root) return YzrPushError(ERR_INVALID_DATA);
  if (database->root->id != M3DMAGIC) return;
  YzrChunk* version = nullptr;
  YzrReplaceChild(database->root, M3D_VERSION, &version);
  auto* data = version ? static_cast<YzrDwordData*>(YzrAllocChunkData(version)) : nullptr;
  if (data) data->value = YzrValueOfLevel(level, false);
}

// Uses the same mapping as the M3D release, read from MESH_VERSION in mesh and project databases.
int32_t YzrGetMeshRelease(YzrDatabase* database) {
  if (!database) return YzrPushError(ERR_INVALID_ARG), 3;
  if (!database->root) return YzrPushError(ERR_INVALID_DATABASE), 3;
  if (!YzrIsMeshOrProject(database)) return 3;
  YzrChunk* version = YzrFindChunkIn(database->root, MESH_VERSION);
  auto* data = version ? static_cast<YzrDwordData*>(YzrReadChunkData(version)) : nullptr;
  return data ? YzrLevelFromValue(data->value, kYzrVersionValues) : 3;
}

// MDATA is created when absent, so setting a release can add an otherwise empty MDATA.
void YzrSetMeshRelease(YzrDatabase* database, int32_t level) {
  if (!database) return YzrPushError(ERR_INVALID_ARG);
  if (!database->root) return YzrPushError(ERR_INVALID_DATA);
  if (!YzrIsMeshOrProject(database)) return;
  YzrChunk* mdata = YzrFindChunkIn(database->root, MDATA);
  if (!mdata) mdata = YzrAddChunk(MDATA, database->root);
  if (!mdata) return;
  YzrChunk* version = nullptr;
  YzrReplaceChild(mdata, MESH_VERSION, &version);
  auto* data = version ? static_cast<YzrDwordData*>(YzrAllocChunkData(version)) : nullptr;
  if (data) data->value = YzrValueOfLevel(level, false);
}

// Without KFDATA the release is 3. KFHDR revisions 1, 2 and 5 give levels 0, 1 and 2.
int32_t YzrGetKfRelease(YzrDatabase* database) {
  if (!database) return YzrPushError(ERR_INVALID_ARG), 3;
  if (!database->root) return YzrPushError(ERR_INVALID_DATABASE), 3;
  if (!YzrIsMeshOrProject(database) || !YzrFindChunkIn(database->root, KFDATA)) return 3;
  YzrChunk* header = YzrFindChunkIn(database->root, KFHDR);
  auto* data = header ? static_cast<YzrKfHdrData*>(YzrReadChunkData(header)) : nullptr;
  return data ? YzrLevelFromValue(data->revision, kYzrKfValues) : 3;
}

// Writes the keyframer revision: levels 0 to 3 give 1, 2, 5 and 6, and out-of-range levels give 6.
// A missing KFDATA or KFHDR is created. A new KFHDR starts as {0, empty string, 30}, and then its
// revision is set.
void YzrSetKfRelease(YzrDatabase* database, int32_t level) {
  if (!database) return YzrPushError(ERR_INVALID_ARG);
  if (!database->root) return YzrPushError(ERR_INVALID_DATABASE);
  if (!YzrIsMeshOrProject(database)) return;
  YzrChunk* kfdata = YzrFindChunkIn(database->root, KFDATA);
  if (!kfdata) kfdata = YzrAddChunk(KFDATA, database->root);
  if (!kfdata) return;
  YzrChunk* header = YzrFindChildChunk(kfdata, KFHDR);
  YzrKfHdrData* data = nullptr;
  if (header) {
    data = static_cast<YzrKfHdrData*>(YzrReadChunkData(header));
  } else if ((header = YzrAddChunk(KFHDR, kfdata))) {
    data = static_cast<YzrKfHdrData*>(YzrAllocChunkData(header));
    if (data) *data = YzrKfHdrData{0, YzrStrDup(""), 30};
  }
  if (data) data->revision = uint16_t(YzrValueOfLevel(level, true));
}

// Material libraries report 2, and any other unknown kind reports 3.
int32_t YzrGetDatabaseRelease(YzrDatabase* database) {
  switch (YzrGetDatabaseKind(database)) {
    case kYzrMeshFile: return YzrGetM3dRelease(database);
    case kYzrProjectFile: return YzrGetMeshRelease(database);
    case kYzrMaterialLibrary: return 2;
    default: return 3;
  }
}

// Mesh files get all three version values and project files get the mesh and keyframer ones. Other
// kinds are left unchanged.
void YzrSetDatabaseRelease(YzrDatabase* database, int32_t level) {
  switch (YzrGetDatabaseKind(database)) {
    case kYzrMeshFile:
      YzrSetM3dRelease(database, level);
      YzrSetMeshRelease(database, level);
      YzrSetKfRelease(database, level);
      break;
    case kYzrProjectFile:
      YzrSetMeshRelease(database, level);
      YzrSetKfRelease(database, level);
      break;
    default: break;
  }
}
