/*
 * Keeps the open YZR files and turns one into an in-memory database. Files live in a slot table. A
 * file opened for writing is written under a temporary name, and YzrCloseFile renames it into
 * place only when it is complete. A reader of the same name is first moved aside so it can keep
 * reading. YzrLoadDatabase reads the root header, and YzrReadChunkTree walks the child headers
 * with an explicit stack. The three directories and the hashed YzrDatabaseIndex are rebuilt lazily
 * by the YzrUpdate*Directory calls after a Mark*Stale or a load, and every look-up below calls the
 * matching update first.
 */
#include "sdk/formats/yzr/toolkit/yzr_database.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_file.h"
#include "sdk/foundation/znx_file_utils.h"
#include "sdk/formats/yzr/toolkit/yzr_chunk_data.h"
#include "sdk/formats/yzr/toolkit/yzr_chunk_ids.h"
#include "sdk/formats/yzr/toolkit/yzr_nodes.h"
#include "sdk/formats/yzr/toolkit/yzr_record.h"
#include "sdk/formats/yzr/toolkit/yzr_stream.h"

// Hashed views over the database's directories. They are cleared and refilled by the same update
// call that rebuilds the directory they index, so they never outlive it.
struct YzrDatabaseIndex {
  // Name to position in database->objects->entries. emplace keeps the first entry, so with
  // duplicate names the earliest in file order wins.
  std::unordered_map<std::string, int32_t> objects;
  std::unordered_map<std::string, int32_t> materials;
  // Keyed by the node tag's two bytes followed by the directory name.
  std::unordered_map<std::string, YzrChunk*> nodes;
  // Nodes of each tag in file order, giving the index used by YzrGetNodeByIndex.
  std::unordered_map<uint32_t, std::vector<YzrChunk*>> nodesByTag;
  // Filled one kind at a time on first request by YzrObjectsOfKind, and cleared whenever the
  // object directory is rebuilt.
  std::unordered_map<uint32_t, std::vector<YzrChunk*>> objectsByKind;
  std::vector<YzrChunk*> omniLights;
  // Set once omniLights has been filled from the N_DIRECT_LIGHT list. It is reset with that list.
  bool omniLightsBuilt = false;
};

namespace {

// The index is created on first use, so a database that YzrInitDatabase left with a null index
// needs no other setup.
YzrDatabaseIndex& YzrIndexOf(YzrDatabase* database) {
  if (!database->index) database->index = new YzrDatabaseIndex();
  return *database->index;
}

// Only the low two bytes of the tag take part, low byte first. For example, tag 0x1234 and name
// "Box" give the bytes 0x34, 0x12 followed by "Box". A null name counts as empty.
std::string YzrNodeKey(uint32_t tag, const char* name) {
  std::string key;
  key.push_back(char(tag & 0xFF));
  key.push_back(char((tag >> 8) & 0xFF));
  key += name ? name : "";
  return key;
}

// The name points into the chunk's loaded data and is not copied or released here. Callers that
// keep it must duplicate it first.
const char* YzrObjectNameOf(YzrChunk* chunk) {
  auto* data = static_cast<YzrNameData*>(YzrReadChunkData(chunk));
  return data && data->name ? data->name : "";
}

// Frees the stream, the three strings and the record itself. Callers unregister the record first
// whenever it was registered.
void YzrFreeFileRecord(YzrFile* file) {
  if (file->file) ZnxDelete(file->file);
  ZnxFree(file->name);
  ZnxFree(file->originalName);
  ZnxFree(file->temporaryName);
  ZnxFree(file);
}

// The folder part of a path, with its separator; empty for a bare name.
std::string YzrFolderOf(const char* path) {
  // For example, "dir/sub/a.yzr" gives "dir/sub/" and "a.yzr" gives "". A temporary name then
  // falls in the current directory, which is where a bare name resolves.
  const std::string name(path);
  const size_t cut = name.find_last_of("/\\");
  return cut == std::string::npos ? std::string() : name.substr(0, cut + 1);
}

// A new empty file of a unique name in the folder, made atomically; empty when none can be made.
std::string YzrMakeUniqueFile(const std::string& folder, const char* stem) {
  // mkstemp replaces the six X's in place and creates the file with exclusive creation. Only the
  // name is kept; the descriptor is closed at once, so callers reopen the file by name.
  std::string pattern = folder + stem + "XXXXXX";
  const int fd = mkstemp(pattern.data());
  if (fd < 0) return std::string();
  close(fd);
  return pattern;
}

// Gives a finished file the mode a file made with fopen would have had; mkstemp made it private.
void YzrUseDefaultMode(const char* path) {
  // umask can only be read by setting it, so it is set to 0 and restored immediately. With a mask
  // of 022, the file gets 0644.
  const mode_t mask = umask(0);
  umask(mask);
  chmod(path, 0666 & ~mask);
}

// One open chunk in the tree walk. It holds the file offset where the chunk ends, its last linked
// child so new children are appended in order, and whether it is an extension entry whose children
// are checked more loosely.
struct YzrTreeFrame {
  YzrChunk* chunk;
  uint64_t end;
  YzrChunk* lastChild;
  bool xdata;
};

// Inclusive range. Any id between the two limits counts as an extension item.
bool YzrIsXDataItem(uint32_t id) { return id >= XDATA_APPNAME && id <= XDATA_RFU1; }

}  // namespace

// Linear scan over the slot table with an exact string compare. "a.yzr" and "./a.yzr" are
// therefore different files here.
YzrFile* YzrFindOpenFile(const char* fileName) {
  if (!fileName) return nullptr;
  for (int32_t slot = 0; slot < YzrGetFileTableCount(); ++slot) {
    YzrFile* file = YzrGetFileBySlot(uint8_t(slot));
    if (file && file->name && std::strcmp(file->name, fileName) == 0) return file;
  }
  return nullptr;
}

YzrFile* YzrOpenFile(const char* fileName, const char* mode) {
  if (!fileName || !mode) {
    YzrPushError(ERR_INVALID_ARG);
    return nullptr;
  }
  // Looked up before the new record is registered, so the search cannot find the record being
  // made.
  YzrFile* existing = YzrFindOpenFile(fileName);
  YzrFile* file = nullptr;
  YzrNewFile(&file);
  if (!file) return nullptr;
  if (YzrErrorsPending()) {
    YzrPushError(ERR_INIT_FAILED);
    YzrFreeFileRecord(file);
    return nullptr;
  }
  file->file = ZnxNew<ZnxFile>();
  YzrRegisterFile(file);
  if (YzrErrorsPending()) {
    YzrFreeFileRecord(file);
    return nullptr;
  }
  file->name = YzrStrDup(fileName);
  // Scans at most 30 characters and stops at the first 'r' or 'w'. "rw" gives mode 1 and "wr"
  // gives mode 2. A mode string with neither letter fails.
  const size_t modeLength = YzrCheckedStrLen(mode, 30);
  for (size_t i = 0; i < modeLength && file->mode == 0; ++i) {
    if (mode[i] == 'r') file->mode = 1;
    if (mode[i] == 'w') file->mode = 2;
  }
  if (file->mode == 0) YzrPushError(ERR_INIT_FAILED);
  if (YzrErrorsPending()) {
    YzrUnregisterFile(file);
    YzrFreeFileRecord(file);
    return nullptr;
  }
  // Reopening a name in the mode it already has returns the existing record. If a writer exists
  // and a read is asked for, the writer is closed first, so its finished file is renamed into
  // place before the reader opens it.
  if (existing) {
    if (existing->mode == file->mode) {
      YzrUnregisterFile(file);
      YzrFreeFileRecord(file);
      return existing;
    }
    // A reader (mode bit 1) of a file about to be rewritten is renamed aside and keeps its stream
    // and position. YzrCloseFile later deletes it or puts it back.
    if (existing->mode & 1) {
      YzrMoveFileAside(existing);
    } else {
      YzrCloseFile(existing);
    }
  }
  const char* openName = fileName;
  // Any other mode opens fileName itself. Only mode 2 gets a temporary name.
  if (file->mode == 2) {
    // Written beside the target and renamed into place when complete (YzrCloseFile).
    const std::string temporary = YzrMakeUniqueFile(YzrFolderOf(fileName), ".yzr-new-");
    file->temporaryName = temporary.empty() ? nullptr : YzrStrDup(temporary.c_str());
    openName = file->temporaryName;
  }
  // Both a failed mkstemp (null openName) and a failed open end here. The empty temporary file is
  // removed so no stray file is left.
  if (!openName || !file->file->Open(openName, file->mode == 1 ? ZnxFile::kRead : ZnxFile::kWrite, true)) {
    if (file->temporaryName) ZnxFileUtils::Delete(file->temporaryName);
    YzrPushError(ERR_OPENING_FILE);
    YzrUnregisterFile(file);
    YzrFreeFileRecord(file);
    return nullptr;
  }
  return file;
}

// Closes the stream, renames the file to a fresh unique name in the same folder, and reopens it
// for reading at the old offset. The record's name becomes the new name and originalName keeps the
// old one.
void YzrMoveFileAside(YzrFile* file) {
  if (!file || !file->file || !file->name) {
    YzrPushError(ERR_INVALID_ARG);
    return;
  }
  // Taken before Close so the reopened stream can return to the same point.
  const int64_t position = file->file->Tell();
  if (!file->file->Close()) {
    YzrPushError(ERR_CLOSING_FILE);
    return;
  }
  // A unique name beside the file, made atomically; the rename then replaces that empty file.
  const std::string pattern = YzrMakeUniqueFile(YzrFolderOf(file->name), ".yzr");
  if (pattern.empty()) {
    YzrPushError(ERR_OPENING_FILE);
    return;
  }
  if (std::rename(file->name, pattern.c_str()) != 0) {
    ZnxFileUtils::Delete(pattern.c_str());
    YzrPushError(ERR_OPENING_FILE);
    return;
  }
  // Set before the reopen, so even if the reopen fails, YzrCloseFile still deletes the moved file
  // or restores it.
  file->removeAtClose = 1;
  ZnxFree(file->originalName);
  file->originalName = file->name;
  file->name = YzrStrDup(pattern.c_str());
  if (!file->file->Open(file->name, ZnxFile::kRead, true)) {
    YzrPushError(ERR_OPENING_FILE);
    return;
  }
  file->file->Seek(position, 0);
}

// When the stream is open, a writer is closed and its temporary file is renamed to the real name
// or deleted. A moved-aside reader is deleted or put back. In every case the record is then
// unregistered and freed.
void YzrCloseFile(YzrFile* file) {
  if (!file) return;
  if (file->file && file->file->IsOpen()) {
    const bool closed = file->file->Close();
    if (file->temporaryName) {
      // A new file takes its name only whole: a failed save or close leaves what was there.
      const bool keep = closed && !file->failed && !YzrErrorsPending() && file->name;
      // mkstemp made the file readable only by its owner, so it gets the usual mode before it
      // takes its real name.
      if (keep) YzrUseDefaultMode(file->temporaryName);
      const bool renamed = keep && std::rename(file->temporaryName, file->name) == 0;
      if (!renamed) {
        // When keep was false because of a failed save or pending errors, no further error is
        // added, since that failure has already been reported.
        ZnxFileUtils::Delete(file->temporaryName);
        // A write the close did not finish, or a whole file that could not take its name.
        if (!closed || keep) YzrPushError(ERR_CLOSING_FILE);
      }
    } else if (file->removeAtClose && file->name) {
      // New files appear under their names only once written in full (above), so the moved
      // original goes only when a new file has taken its name; otherwise it is put back.
      const bool replaced = file->originalName && ZnxFileUtils::Exist(file->originalName);
      // A moved-aside reader with no originalName has nothing to restore, so it is just deleted.
      if (replaced || !file->originalName) {
        ZnxFileUtils::Delete(file->name);
      } else {
        ZnxFileUtils::Rename(file->name, file->originalName);
      }
    }
  }
  YzrUnregisterFile(file);
  YzrFreeFileRecord(file);
}

// Stops at the first pending error and leaves the slot table in place. The table is released only
// after every slot closed cleanly.
void YzrCloseAllFiles() {
  const int32_t count = YzrGetFileTableCount();
  for (int32_t slot = 0; slot < count; ++slot) {
    if (YzrFile* file = YzrGetFileBySlot(uint8_t(slot))) YzrCloseFile(file);
    if (YzrErrorsPending()) return;
  }
  YzrReleaseFileTable();
}

// All three directories start stale, so the first look-up builds them.
void YzrInitDatabase(YzrDatabase** database) {
  YzrDatabase* db = YzrRecordAt(database);
  if (!db) return;
  db->root = nullptr;
  db->objectsStale = db->materialsStale = db->nodesStale = 1;
  db->objects = db->materials = db->nodes = nullptr;
  db->index = nullptr;
}

// Releases the chunk tree, the directories and the hashed index, then the record, and nulls the
// caller's pointer. Calling it again is a no-op.
void YzrReleaseDatabase(YzrDatabase** database) {
  if (!database || !*database) return;
  YzrDatabase* db = *database;
  YzrReleaseChunk(&db->root);
  YzrReleaseDirectory(&db->objects);
  YzrReleaseDirectory(&db->materials);
  YzrReleaseDirectory(&db->nodes);
  delete db->index;
  ZnxFree(db);
  *database = nullptr;
}

// Only the root chunk id decides the kind. An unloaded database or an unknown root id gives
// kYzrNoDatabase.
int32_t YzrGetDatabaseKind(const YzrDatabase* database) {
  if (!database || !database->root) return kYzrNoDatabase;
  switch (database->root->id) {
    case M3DMAGIC: return kYzrMeshFile;
    case CMAGIC: return kYzrProjectFile;
    case MLIBMAGIC: return kYzrMaterialLibrary;
    default: return kYzrNoDatabase;
  }
}

// Replaces the database's tree with one read from the file, starting at offset 0.
void YzrLoadDatabase(YzrFile* file, YzrDatabase* database) {
  if (!file || !database) {
    YzrPushError(ERR_INVALID_ARG);
    return;
  }
  // Files in other modes are left as they are, with no error.
  if (file->mode != 1 && file->mode != 3) return;
  if (database->root) YzrReleaseChunk(&database->root);
  YzrNewChunk(&database->root);
  YzrChunk* root = database->root;
  if (root) {
    root->sourceSlot = file->slot;
    YzrSetCurrentFile(file);
    YzrSeek(0);
    uint32_t length = 0;
    YzrReadChunkHeader(root, &length);
    root->length = length;
    // A root length smaller than a header cannot hold itself, so loading stops here.
    if (!YzrErrorsPending() && length < kYzrChunkHeaderSize) YzrPushError(ERR_INVALID_CHUNK);
  }
  if (YzrErrorsPending()) {
    YzrPushError(ERR_CREATING_DATABASE);
    return;
  }
  // A root with any other id is kept as a bare root with no children. YzrGetDatabaseKind then
  // reports kYzrNoDatabase.
  if (root->id == M3DMAGIC || root->id == CMAGIC || root->id == MLIBMAGIC) {
    YzrReadChunkTree(root);
    if (!YzrErrorsPending()) YzrParentIdsToNames(database);
    if (YzrErrorsPending()) YzrPushError(ERR_CREATING_DATABASE);
  }
  // Always marked stale, including after a failure, because the old directories point into the
  // tree that was just released.
  database->objectsStale = database->materialsStale = database->nodesStale = 1;
}

// Reads the headers of all chunks below the given one from its source file and links them as
// children in file order. The walk uses a stack of frames instead of recursion. It fails on the
// first chunk that is too short, reaches past its parent or the file, or nests deeper than
// kYzrMaxChunkDepth.
void YzrReadChunkTree(YzrChunk* chunk) {
  if (!chunk) {
    YzrPushError(ERR_INVALID_ARG);
    return;
  }
  YzrSelectFile(chunk->sourceSlot);
  ZnxFile* stream = YzrGetCurrentStream();
  if (!stream) {
    YzrPushError(ERR_READING_DATABASE);
    return;
  }
  const uint64_t fileSize = uint64_t(stream->GetSize());
  const uint8_t slot = YzrGetCurrentFileSlot();
  auto fail = [](int32_t code) {
    YzrPushError(code);
    YzrPushError(ERR_READING_DATABASE);
  };
  // For example, a root at 0 of length 100 in a 90-byte file gives rootEnd 100, which is more than
  // 90, so the load fails.
  const uint64_t rootEnd = uint64_t(chunk->position) + chunk->length;
  if (chunk->length < kYzrChunkHeaderSize || rootEnd > fileSize) return fail(ERR_INVALID_CHUNK);
  YzrSeek(chunk->position + kYzrChunkHeaderSize);
  YzrSkipToChildren(chunk);
  if (YzrErrorsPending()) return YzrPushError(ERR_READING_DATABASE);

  YzrChunk* last = chunk->firstChild;
  while (last && last->next) last = last->next;
  // Children already linked to the chunk are kept, and new ones are appended after the last of
  // them.
  std::vector<YzrTreeFrame> frames{{chunk, rootEnd, last, chunk->id == XDATA_ENTRY}};
  while (!frames.empty()) {
    // The reference is not used after push_back below, because push_back may move the vector's
    // storage.
    YzrTreeFrame& frame = frames.back();
    const uint64_t position = YzrTell();
    // A frame is finished when the stream reaches its end. Its parent frame then continues from
    // the same offset.
    if (position >= frame.end) {
      frames.pop_back();
      continue;
    }
    // The bytes left in the parent cannot hold a header. For example, with frame.end 40 and the
    // position at 38, only 2 bytes remain.
    if (frame.end - position < kYzrChunkHeaderSize) return fail(ERR_INVALID_CHUNK);
    YzrChunk* child = nullptr;
    YzrNewChunk(&child);
    if (!child) return YzrPushError(ERR_READING_DATABASE);
    child->position = uint32_t(position);
    child->sourceSlot = slot;
    uint32_t length = 0;
    YzrReadChunkHeader(child, &length);
    child->length = length;
    const uint64_t end = position + length;
    const bool damaged = YzrErrorsPending() || length < kYzrChunkHeaderSize || end > fileSize;
    // Inside an extension entry, a bad child does not fail the load: the rest of the entry is
    // skipped.
    if (frame.xdata && (damaged || !YzrIsXDataItem(child->id) || end > frame.end)) {
      // An extension entry ends at its first chunk that is not one of its items or that does
      // not fit in it; the rest of the entry is passed over.
      YzrReleaseChunk(&child);
      if (YzrErrorsPending()) return YzrPushError(ERR_READING_DATABASE);
      YzrSeek(uint32_t(frame.end));
      continue;
    }
    // Elsewhere any such child fails the load. For example, a child at 10 of length 30 ends at 40,
    // which breaks a parent ending at 35. The frame count is checked against kYzrMaxChunkDepth
    // before the child's frame is pushed.
    if (damaged || end > frame.end || int32_t(frames.size()) >= kYzrMaxChunkDepth) {
      YzrReleaseChunk(&child);
      return fail(YzrErrorsPending() ? ERR_READING_DATABASE : ERR_INVALID_CHUNK);
    }
    if (frame.lastChild) {
      frame.lastChild->next = child;
    } else {
      frame.chunk->firstChild = child;
    }
    frame.lastChild = child;
    // The child's own data is skipped so the next header read is its first child, and its frame is
    // pushed to take those children.
    YzrSkipToChildren(child);
    if (YzrErrorsPending()) return YzrPushError(ERR_READING_DATABASE);
    frames.push_back({child, end, nullptr, child->id == XDATA_ENTRY});
  }
}

void YzrMarkObjectsStale(YzrDatabase* database) {
  if (database) database->objectsStale = 1;
}
void YzrMarkMaterialsStale(YzrDatabase* database) {
  if (database) database->materialsStale = 1;
}
void YzrMarkNodesStale(YzrDatabase* database) {
  if (database) database->nodesStale = 1;
}

// Does nothing unless the directory is stale. Otherwise it rebuilds the list of NAMED_OBJECT
// chunks directly under MDATA, in file order, with their names.
void YzrUpdateObjectDirectory(YzrDatabase* database) {
  if (!database) {
    YzrPushError(ERR_INVALID_ARG);
    return;
  }
  if (!database->objectsStale) return;
  YzrDatabaseIndex& index = YzrIndexOf(database);
  index.objects.clear();
  // The per-kind lists and the omni list are built from the object entries, so they must go with
  // them.
  index.objectsByKind.clear();
  index.omniLights.clear();
  index.omniLightsBuilt = false;
  YzrReleaseDirectory(&database->objects);
  YzrChunk* mdata = YzrFindChunkIn(database->root, MDATA);
  int32_t count = 0;
  // The first pass counts the entries so the directory is sized exactly, and the second pass fills
  // them in the same order.
  for (YzrChunk* c = mdata ? mdata->firstChild : nullptr; c; c = c->next) count += c->id == NAMED_OBJECT;
  YzrInitDirectory(&database->objects, count);
  if (YzrErrorsPending()) return;
  int32_t i = 0;
  for (YzrChunk* c = mdata ? mdata->firstChild : nullptr; c; c = c->next) {
    if (c->id != NAMED_OBJECT) continue;
    database->objects->entries[i] = {YzrStrDup(YzrObjectNameOf(c)), c};
    // The key points at the duplicated entry name, not at the chunk's loaded data.
    index.objects.emplace(database->objects->entries[i].name, i);
    ++i;
  }
  // Not reached when sizing fails, so the next call tries again.
  database->objectsStale = 0;
}

void YzrUpdateMaterialDirectory(YzrDatabase* database) {
  if (!database) {
    YzrPushError(ERR_INVALID_ARG);
    return;
  }
  if (!database->materialsStale) return;
  YzrDatabaseIndex& index = YzrIndexOf(database);
  index.materials.clear();
  YzrReleaseDirectory(&database->materials);
  YzrChunk* parent = YzrFindChunkIn(database->root, MDATA);
  // A material library has no MDATA; its MAT_ENTRY chunks sit directly under the root.
  if (!parent && database->root && database->root->id == MLIBMAGIC) parent = database->root;
  int32_t count = 0;
  for (YzrChunk* c = parent ? parent->firstChild : nullptr; c; c = c->next) count += c->id == MAT_ENTRY;
  YzrInitDirectory(&database->materials, count);
  if (YzrErrorsPending()) return;
  int32_t i = 0;
  for (YzrChunk* c = parent ? parent->firstChild : nullptr; c; c = c->next) {
    if (c->id != MAT_ENTRY) continue;
    YzrChunk* name = YzrFindChildChunk(c, MAT_NAME);
    // An entry without MAT_NAME stops the rebuild with an error and leaves the directory stale, so
    // every later material look-up fails the same way.
    if (!name) {
      YzrPushError(ERR_INVALID_ARG);
      return;
    }
    database->materials->entries[i] = {YzrStrDup(YzrObjectNameOf(name)), c};
    index.materials.emplace(database->materials->entries[i].name, i);
    ++i;
  }
  database->materialsStale = 0;
}

void YzrUpdateNodeDirectory(YzrDatabase* database) {
  if (!database) {
    YzrPushError(ERR_INVALID_ARG);
    return;
  }
  if (!database->nodesStale) return;
  YzrDatabaseIndex& index = YzrIndexOf(database);
  index.nodes.clear();
  index.nodesByTag.clear();
  YzrReleaseDirectory(&database->nodes);
  YzrChunk* kfdata = YzrFindChunkIn(database->root, KFDATA);
  int32_t count = 0;
  for (YzrChunk* c = kfdata ? kfdata->firstChild : nullptr; c; c = c->next) {
    // Every id in the inclusive range from AMBIENT_NODE_TAG to SPOTLIGHT_NODE_TAG counts as a
    // node.
    count += c->id >= AMBIENT_NODE_TAG && c->id <= SPOTLIGHT_NODE_TAG;
  }
  YzrInitDirectory(&database->nodes, count);
  if (YzrErrorsPending()) return;
  int32_t i = 0;
  for (YzrChunk* c = kfdata ? kfdata->firstChild : nullptr; c; c = c->next) {
    if (c->id < AMBIENT_NODE_TAG || c->id > SPOTLIGHT_NODE_TAG) continue;
    // The slot is taken before the header check, so positions stay in step with the count. A node
    // without NODE_HDR keeps the entry YzrInitDirectory gave it and is absent from both hashed
    // look-ups.
    YzrDirectoryEntry& entry = database->nodes->entries[i++];
    YzrChunk* header = YzrFindChildChunk(c, NODE_HDR);
    if (!header) continue;
    auto* data = static_cast<YzrNodeHdrData*>(YzrReadChunkData(header));
    std::string name = data && data->name ? data->name : "";
    // The name has already been copied into the string, so the header's data can be released.
    YzrReleaseLoadedData(header);
    // For example, an object node named "Box" with instance "A" is listed as "Box.A".
    if (c->id == OBJECT_NODE_TAG) {
      if (YzrChunk* instance = YzrFindChildChunk(c, INSTANCE_NAME)) {
        name += ".";
        name += YzrObjectNameOf(instance);
      }
    }
    entry = {YzrStrDup(name.c_str()), c};
    // Keyed by tag and name, so a camera and its target may share a name. With duplicates, the
    // first node wins here, but nodesByTag lists them all.
    index.nodes.emplace(YzrNodeKey(c->id, entry.name), c);
    index.nodesByTag[c->id].push_back(c);
  }
  database->nodesStale = 0;
}

bool YzrCheckAnyDatabase(const YzrDatabase* database) {
  if (!database) {
    YzrPushError(ERR_INVALID_ARG);
  } else if (!database->root) {
    YzrPushError(ERR_INVALID_DATABASE);
  } else if (YzrGetDatabaseKind(database) == kYzrNoDatabase) {
    YzrPushError(ERR_WRONG_DATABASE);
  }
  return !YzrErrorsPending();
}

bool YzrCheckObjectDatabase(const YzrDatabase* database) {
  if (!database) {
    YzrPushError(ERR_INVALID_ARG);
  } else if (!database->root) {
    YzrPushError(ERR_INVALID_DATABASE);
  } else if (YzrGetDatabaseKind(database) != kYzrMeshFile &&
             YzrGetDatabaseKind(database) != kYzrProjectFile) {
    YzrPushError(ERR_WRONG_DATABASE);
  }
  return !YzrErrorsPending();
}

// out is nulled before the look-up, so a miss, an error or an empty directory all leave it null.
void YzrFindNamedObject(YzrDatabase* database, const char* name, YzrChunk** out) {
  if (!database || !name || !out) {
    YzrPushError(ERR_INVALID_ARG);
    return;
  }
  *out = nullptr;
  YzrUpdateObjectDirectory(database);
  if (YzrErrorsPending() || !database->objects) return;
  const auto found = YzrIndexOf(database).objects.find(name);
  if (found != YzrIndexOf(database).objects.end()) *out = database->objects->entries[found->second].chunk;
}

namespace {

// Returns the cached list for the kind, building it on first request. The pointer stays valid
// while other kinds are added, because unordered_map rehashing does not move elements. It lasts
// until the next object rebuild clears the map.
const std::vector<YzrChunk*>* YzrObjectsOfKind(YzrDatabase* database, uint32_t kind) {
  if (!database) return nullptr;
  YzrUpdateObjectDirectory(database);
  if (YzrErrorsPending() || !database->objects) return nullptr;
  YzrDatabaseIndex& index = YzrIndexOf(database);
  auto found = index.objectsByKind.find(kind);
  if (found != index.objectsByKind.end()) return &found->second;
  std::vector<YzrChunk*>& list = index.objectsByKind[kind];
  for (int32_t i = 0; i < database->objects->count; ++i) {
    YzrChunk* object = database->objects->entries[i].chunk;
    bool match = false;
    // A spotlight counts only when its DL_SPOTLIGHT is inside the object's N_DIRECT_LIGHT. Any
    // other kind may be found anywhere below the object.
    if (kind == DL_SPOTLIGHT) {
      YzrChunk* light = YzrFindChunkIn(object, N_DIRECT_LIGHT);
      match = light && YzrFindChunkIn(light, DL_SPOTLIGHT);
    } else {
      match = YzrFindChunkIn(object, kind) != nullptr;
    }
    if (match) list.push_back(object);
  }
  return &list;
}

}  // namespace

YzrChunk* YzrGetObjectByIndex(YzrDatabase* database, uint32_t kind, int32_t index) {
  const std::vector<YzrChunk*>* list = YzrObjectsOfKind(database, kind);
  if (!list || index < 0 || size_t(index) >= list->size()) return nullptr;
  return (*list)[size_t(index)];
}

int32_t YzrCountObjectsOfKind(YzrDatabase* database, uint32_t kind) {
  const std::vector<YzrChunk*>* list = YzrObjectsOfKind(database, kind);
  return list ? int32_t(list->size()) : 0;
}

namespace {

// Filters the N_DIRECT_LIGHT list down to objects whose light holds no DL_SPOTLIGHT. This is done
// once per object rebuild.
const std::vector<YzrChunk*>* YzrOmniLights(YzrDatabase* database) {
  const std::vector<YzrChunk*>* lights = YzrObjectsOfKind(database, N_DIRECT_LIGHT);
  if (!lights) return nullptr;
  YzrDatabaseIndex& index = YzrIndexOf(database);
  if (!index.omniLightsBuilt) {
    for (YzrChunk* object : *lights) {
      if (!YzrFindChunkIn(YzrFindChunkIn(object, N_DIRECT_LIGHT), DL_SPOTLIGHT)) {
        index.omniLights.push_back(object);
      }
    }
    index.omniLightsBuilt = true;
  }
  return &index.omniLights;
}

}  // namespace

YzrChunk* YzrGetOmniLightObject(YzrDatabase* database, int32_t index) {
  const std::vector<YzrChunk*>* list = YzrOmniLights(database);
  if (!list || index < 0 || size_t(index) >= list->size()) return nullptr;
  return (*list)[size_t(index)];
}

int32_t YzrCountOmniLightObjects(YzrDatabase* database) {
  const std::vector<YzrChunk*>* list = YzrOmniLights(database);
  return list ? int32_t(list->size()) : 0;
}

namespace {

// Accepts every known kind, material libraries included, then makes sure the material directory is
// current.
bool YzrCheckMaterialDatabase(YzrDatabase* database) {
  if (!YzrCheckAnyDatabase(database)) return false;
  YzrUpdateMaterialDirectory(database);
  return !YzrErrorsPending() && database->materials;
}

}  // namespace

void YzrFindMaterial(YzrDatabase* database, const char* name, YzrChunk** out) {
  if (!name || !out) {
    YzrPushError(ERR_INVALID_ARG);
    return;
  }
  *out = nullptr;
  if (!YzrCheckMaterialDatabase(database)) return;
  const auto found = YzrIndexOf(database).materials.find(name);
  if (found != YzrIndexOf(database).materials.end()) *out = database->materials->entries[found->second].chunk;
}

YzrChunk* YzrGetMaterialChunk(YzrDatabase* database, int32_t index) {
  if (!YzrCheckMaterialDatabase(database)) return nullptr;
  if (index < 0 || index >= database->materials->count) return nullptr;
  return database->materials->entries[index].chunk;
}

// A name and tag pair matches exactly. For an object node with an instance name, the name must
// include the dot and the instance name.
YzrChunk* YzrFindNode(YzrDatabase* database, const char* name, uint32_t tag) {
  if (!database || !name) {
    YzrPushError(ERR_INVALID_ARG);
    return nullptr;
  }
  YzrUpdateNodeDirectory(database);
  if (YzrErrorsPending()) return nullptr;
  const auto& nodes = YzrIndexOf(database).nodes;
  const auto found = nodes.find(YzrNodeKey(tag, name));
  return found == nodes.end() ? nullptr : found->second;
}

// index counts only nodes of the given tag, in file order. It is not a position in the full node
// directory.
YzrChunk* YzrGetNodeByIndex(YzrDatabase* database, int32_t index, uint32_t tag) {
  if (!database) {
    YzrPushError(ERR_INVALID_ARG);
    return nullptr;
  }
  YzrUpdateNodeDirectory(database);
  if (YzrErrorsPending()) return nullptr;
  const auto& byTag = YzrIndexOf(database).nodesByTag;
  const auto found = byTag.find(tag);
  if (found == byTag.end() || index < 0 || size_t(index) >= found->second.size()) return nullptr;
  return found->second[size_t(index)];
}

int32_t YzrCountNodesOfTagInDirectory(YzrDatabase* database, uint32_t tag) {
  if (!database) return 0;
  YzrUpdateNodeDirectory(database);
  if (YzrErrorsPending()) return 0;
  const auto& byTag = YzrIndexOf(database).nodesByTag;
  const auto found = byTag.find(tag);
  return found == byTag.end() ? 0 : int32_t(found->second.size());
}
