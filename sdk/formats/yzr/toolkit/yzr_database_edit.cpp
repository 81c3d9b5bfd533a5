/*
 * Edits the in-memory databases: creating one, saving it through a write-mode file, copying a
 * whole tree and loading all chunk data. It also deletes or copies objects, materials and
 * key-framer nodes between databases, and copies groups of setting chunks. Deletes clear the found
 * chunk and mark its directory stale. Copies first delete any same-named item in the destination,
 * then insert a deep copy under the destination's container, so an existing item is replaced
 * rather than duplicated. The kind wrappers at the end only fix the kind or tag passed to these
 * calls.
 */
#include "sdk/formats/yzr/toolkit/yzr_database_edit.h"

#include <string>

#include "sdk/formats/yzr/toolkit/yzr_chunk.h"
#include "sdk/formats/yzr/toolkit/yzr_chunk_data.h"
#include "sdk/formats/yzr/toolkit/yzr_chunk_ids.h"
#include "sdk/formats/yzr/toolkit/yzr_database.h"
#include "sdk/formats/yzr/toolkit/yzr_errors.h"
#include "sdk/formats/yzr/toolkit/yzr_nodes.h"
#include "sdk/formats/yzr/toolkit/yzr_stream.h"

namespace {

// The release level whose version values are M3D_VERSION 3, MESH_VERSION 3 and KFHDR 5.
constexpr int32_t kYzrSaveRelease = 2;

// The directories point into the released tree, so all three are marked stale with it.
void YzrForgetRoot(YzrDatabase* database) {
  YzrReleaseChunk(&database->root);
  database->objectsStale = database->materialsStale = database->nodesStale = 1;
}

// A null chunk or chunk data without a name gives "". The result points into the chunk's loaded
// data.
const char* YzrNameOfChunk(YzrChunk* chunk) {
  auto* data = chunk ? static_cast<YzrNameData*>(YzrReadChunkData(chunk)) : nullptr;
  return data && data->name ? data->name : "";
}

// Both databases hold objects (mesh or project files); pushes the error of the first that
// does not.
bool YzrCheckObjectPair(YzrDatabase* destination, YzrDatabase* source) {
  // The destination is checked first, so a pair that is bad on both sides reports only the
  // destination's error.
  if (!destination || !source) {
    YzrPushError(ERR_INVALID_ARG);
    return false;
  }
  return YzrCheckObjectDatabase(destination) && YzrCheckObjectDatabase(source);
}

// Inserts a deep copy of the chunk under the parent.
void YzrInsertCopy(YzrChunk* parent, YzrChunk* chunk) {
  // If the insert fails, the copy is released so nothing is left unattached.
  YzrChunk* copy = nullptr;
  YzrCopyChunk(chunk, &copy);
  if (!copy) return;
  YzrInsertChild(parent, copy);
  if (YzrErrorsPending()) YzrReleaseChunk(&copy);
}

// A library keeps materials under its root. Other kinds keep them under MDATA, which is added when
// missing.
YzrChunk* YzrMaterialContainer(YzrDatabase* database) {
  if (database->root->id == MLIBMAGIC) return database->root;
  return YzrGetOrAddMeshData(database);
}

// The directory name of a key-framer node: its NODE_HDR name, and for an object node with an
// instance name, the name, a dot and the instance name.
std::string YzrNodeDirectoryName(YzrChunk* node) {
  // This must produce the same name as YzrUpdateNodeDirectory so that look-ups by this name
  // succeed.
  YzrChunk* header = YzrFindChildChunk(node, NODE_HDR);
  auto* data = header ? static_cast<YzrNodeHdrData*>(YzrReadChunkData(header)) : nullptr;
  std::string name = data && data->name ? data->name : "";
  if (node->id == OBJECT_NODE_TAG) {
    if (YzrChunk* instance = YzrFindChildChunk(node, INSTANCE_NAME)) {
      name += ".";
      name += YzrNameOfChunk(instance);
    }
  }
  return name;
}

uint32_t YzrTargetTagOf(uint32_t tag) {
  if (tag == CAMERA_NODE_TAG) return TARGET_NODE_TAG;
  if (tag == SPOTLIGHT_NODE_TAG) return L_TARGET_NODE_TAG;
  return 0;
}

// Empties the node and, for a camera or spotlight, the target node of its NODE_HDR name.
void YzrClearNodeWithTarget(YzrDatabase* database, YzrChunk* node) {
  if (!node) return;
  YzrChunk* target = nullptr;
  // The target is looked up before the node is cleared, while the node's header still holds the
  // name that links the two.
  if (const uint32_t targetTag = YzrTargetTagOf(node->id)) {
    YzrChunk* header = YzrFindChildChunk(node, NODE_HDR);
    auto* data = header ? static_cast<YzrNodeHdrData*>(YzrReadChunkData(header)) : nullptr;
    const std::string name = data && data->name ? data->name : "";
    target = YzrFindNode(database, name.c_str(), targetTag);
  }
  // Both calls are made even when no target was found; a null target is passed as it is.
  YzrClearChunk(node);
  YzrClearChunk(target);
  YzrMarkNodesStale(database);
}

bool YzrCheckNodeDatabase(YzrDatabase* database) { return YzrCheckObjectDatabase(database); }

// The settings copies: each chunk of the tags below the source's container replaces the first
// one of its tag below the destination's, which is emptied.
template <size_t N>
void YzrCopySettingChunks(YzrChunk* from, YzrChunk* to, const uint32_t (&tags)[N]) {
  // Source chunks of a tag are copied in their order. Each one first clears the destination's
  // first chunk of that tag.
  if (!from || !to) return;
  for (uint32_t tag : tags) {
    for (YzrChunk* c = from->firstChild; c && !YzrErrorsPending(); c = c->next) {
      if (c->id != tag) continue;
      YzrClearChunk(YzrFindChildChunk(to, tag));
      YzrInsertCopy(to, c);
    }
  }
}

bool YzrCheckSettingsPair(YzrDatabase* destination, YzrDatabase* source) {
  return YzrCheckObjectPair(destination, source);
}

}  // namespace

// Returns the root's MDATA, adding one when none exists. A null database and a database without a
// root give different errors.
YzrChunk* YzrGetOrAddMeshData(YzrDatabase* database) {
  if (!database || !database->root) {
    YzrPushError(database ? ERR_INVALID_DATABASE : ERR_INVALID_ARG);
    return nullptr;
  }
  if (YzrChunk* mdata = YzrFindChunkIn(database->root, MDATA)) return mdata;
  return YzrAddChunk(MDATA, database->root);
}

// Releases any old tree, then makes an empty root for the kind. For any other kind id stays 0, and
// the result depends on YzrNewChunkOfId.
void YzrCreateNewDatabase(YzrDatabase* database, int32_t kind) {
  if (!database) {
    YzrPushError(ERR_INVALID_ARG);
    return;
  }
  YzrForgetRoot(database);
  uint32_t id = 0;
  switch (kind) {
    case kYzrMeshFile: id = M3DMAGIC; break;
    case kYzrProjectFile: id = CMAGIC; break;
    case kYzrMaterialLibrary: id = MLIBMAGIC; break;
    default: break;
  }
  // The save release is stamped at creation as well as at save time.
  if (!YzrNewChunkOfId(&database->root, id)) {
    YzrPushError(ERR_CREATING_DATABASE);
    return;
  }
  YzrSetDatabaseRelease(database, kYzrSaveRelease);
}

// Writes the chunk and its children depth first to the file in targetSlot, then corrects the
// header length when the bytes written differ from the length it holds.
void YzrWriteChunkTree(YzrChunk* chunk, uint8_t targetSlot) {
  if (!chunk) {
    YzrPushError(ERR_INVALID_ARG);
    return;
  }
  // These ids are not written, and neither are their children.
  if (chunk->id == NULL_CHUNK || chunk->id == PARENT_NAME) return;
  YzrSelectFile(targetSlot);
  chunk->destinationSlot = targetSlot;
  const uint32_t start = YzrTell();
  // Data that was never loaded is read from the source file only while that slot is still open.
  if (!chunk->data && YzrIsFileSlotOpen(chunk->sourceSlot)) {
    // Reading the data moves the toolkit to the source file: come back to the target.
    YzrReadChunkData(chunk);
    YzrSelectFile(targetSlot);
    YzrSeek(start);
  }
  // Chunk ids are written as two bytes. A write that returns 0 stops this subtree, and the error
  // is left for the caller.
  if (YzrErrorsPending() || YzrWriteChunkHeader(uint16_t(chunk->id), chunk->length) == 0) return;
  YzrWriteChunkData(chunk);
  for (YzrChunk* child = chunk->firstChild; child && !YzrErrorsPending(); child = child->next) {
    YzrWriteChunkTree(child, targetSlot);
  }
  if (YzrErrorsPending()) return;
  YzrSelectFile(targetSlot);
  const uint32_t end = YzrTell();
  // For example, a header that was written with length 40 but was followed by 52 bytes in total is
  // patched to 52, and the chunk records 52.
  if (end - start != chunk->length) {
    YzrFixChunkLength(start, end);
    chunk->length = end - start;
  }
  // Data is dropped only when it can be read again from an open source. Otherwise it stays in
  // memory.
  if (YzrIsFileSlotOpen(chunk->sourceSlot)) YzrReleaseChunkData(chunk);
}

// Writes the whole tree from offset 0 of a write-mode file. The file's failed flag is cleared only
// on success, so YzrCloseFile discards a partial file.
void YzrSaveDatabase(YzrFile* file, YzrDatabase* database) {
  if (!file || !database) {
    YzrPushError(ERR_INVALID_ARG);
    return;
  }
  // Set before the mode check, so the database's release changes even when nothing is written.
  YzrSetDatabaseRelease(database, kYzrSaveRelease);
  if (file->mode != 2) return;
  // A file that a save left incomplete never takes its name (YzrCloseFile).
  file->failed = 1;
  // With errors already pending, nothing is written and failed stays 1.
  if (YzrErrorsPending()) return;
  YzrParentNamesToIds(database);
  if (!YzrErrorsPending() && !database->root) YzrPushError(ERR_INVALID_DATABASE);
  if (!YzrErrorsPending()) {
    YzrSetCurrentFile(file);
    YzrSeek(0);
    database->root->destinationSlot = file->slot;
    YzrWriteChunkTree(database->root, file->slot);
  }
  if (YzrErrorsPending()) {
    YzrPushError(ERR_WRITING_DATABASE);
  } else {
    file->failed = 0;
  }
}

// The copy is made before the destination's tree is released, so a failed copy leaves the
// destination unchanged.
void YzrCopyDatabase(YzrDatabase* source, YzrDatabase* destination) {
  if (!source || !destination) {
    YzrPushError(ERR_INVALID_ARG);
    return;
  }
  if (source == destination) return;
  YzrChunk* copy = nullptr;
  YzrCopyChunk(source->root, &copy);
  if (!copy) return;
  YzrForgetRoot(destination);
  destination->root = copy;
}

void YzrLoadAllChunkData(YzrDatabase* database) {
  if (!database) {
    YzrPushError(ERR_INVALID_ARG);
    return;
  }
  if (!database->root) {
    YzrPushError(ERR_INVALID_DATABASE);
    return;
  }
  YzrLoadChunkTree(database->root);
}

// ---- objects

void YzrDeleteObjectByName(YzrDatabase* database, const char* name) {
  // An unknown name is not an error; nothing happens.
  if (!database || !name) {
    YzrPushError(ERR_INVALID_ARG);
    return;
  }
  YzrChunk* object = nullptr;
  YzrFindNamedObject(database, name, &object);
  if (!object) return;
  YzrClearChunk(object);
  YzrMarkObjectsStale(database);
}

// index follows YzrGetObjectByIndex for the kind, where spotlights are also among the
// N_DIRECT_LIGHT objects.
void YzrDeleteObjectByIndex(YzrDatabase* database, uint32_t kind, int32_t index) {
  if (!database) {
    YzrPushError(ERR_INVALID_ARG);
    return;
  }
  YzrChunk* object = YzrGetObjectByIndex(database, kind, index);
  if (!object) return;
  YzrClearChunk(object);
  YzrMarkObjectsStale(database);
}

namespace {

// The name is copied into a string before any destination edit. Deleting the old object then
// leaves one object of that name.
void YzrCopyObjectChunk(YzrDatabase* destination, YzrChunk* object) {
  YzrChunk* mdata = YzrGetOrAddMeshData(destination);
  if (!mdata) return;
  const std::string name = YzrNameOfChunk(object);
  YzrDeleteObjectByName(destination, name.c_str());
  YzrInsertCopy(mdata, object);
  YzrMarkObjectsStale(destination);
}

}  // namespace

void YzrCopyObjectByName(YzrDatabase* destination, YzrDatabase* source, const char* name) {
  if (!name) {
    YzrPushError(ERR_INVALID_ARG);
    return;
  }
  // Copying a database into itself does nothing.
  if (!YzrCheckObjectPair(destination, source) || destination == source) return;
  YzrChunk* object = nullptr;
  YzrFindNamedObject(source, name, &object);
  if (object) YzrCopyObjectChunk(destination, object);
}

void YzrCopyObjectByIndex(YzrDatabase* destination, YzrDatabase* source, uint32_t kind, int32_t index) {
  if (!YzrCheckObjectPair(destination, source) || destination == source) return;
  if (YzrChunk* object = YzrGetObjectByIndex(source, kind, index)) YzrCopyObjectChunk(destination, object);
}

// ---- materials

void YzrDeleteMaterialByName(YzrDatabase* database, const char* name) {
  if (!database || !name) {
    YzrPushError(ERR_INVALID_ARG);
    return;
  }
  YzrChunk* entry = nullptr;
  YzrFindMaterial(database, name, &entry);
  if (!entry) return;
  YzrClearChunk(entry);
  YzrMarkMaterialsStale(database);
}

void YzrDeleteMaterialByIndex(YzrDatabase* database, int32_t index) {
  YzrChunk* entry = YzrGetMaterialChunk(database, index);
  if (!entry) return;
  YzrClearChunk(entry);
  YzrMarkMaterialsStale(database);
}

namespace {

// Deletes the destination's material of that name, then inserts the copy in the container (the
// library root or MDATA).
void YzrCopyMaterialEntry(YzrDatabase* destination, YzrChunk* entry, const std::string& name) {
  YzrChunk* container = YzrMaterialContainer(destination);
  if (!container) return;
  YzrDeleteMaterialByName(destination, name.c_str());
  YzrInsertCopy(container, entry);
  YzrMarkMaterialsStale(destination);
}

}  // namespace

void YzrCopyMaterialByName(YzrDatabase* destination, YzrDatabase* source, const char* name) {
  if (!name || !destination || !source) {
    YzrPushError(ERR_INVALID_ARG);
    return;
  }
  // Materials may move between any known kinds, such as a mesh file and a material library.
  if (!YzrCheckAnyDatabase(destination) || !YzrCheckAnyDatabase(source) || destination == source) return;
  YzrChunk* entry = nullptr;
  YzrFindMaterial(source, name, &entry);
  if (entry) YzrCopyMaterialEntry(destination, entry, name);
}

void YzrCopyMaterialByIndex(YzrDatabase* destination, YzrDatabase* source, int32_t index) {
  if (!destination || !source) {
    YzrPushError(ERR_INVALID_ARG);
    return;
  }
  if (!YzrCheckAnyDatabase(destination) || !YzrCheckAnyDatabase(source) || destination == source) return;
  YzrChunk* entry = YzrGetMaterialChunk(source, index);
  if (!entry) return;
  // The name comes from the source entry's MAT_NAME, so the same-named destination material can be
  // replaced.
  YzrChunk* nameChunk = YzrFindChildChunk(entry, MAT_NAME);
  if (!nameChunk) {
    YzrPushError(ERR_INVALID_CHUNK);
    return;
  }
  YzrCopyMaterialEntry(destination, entry, YzrNameOfChunk(nameChunk));
}

// ---- key-framer nodes

void YzrDeleteNodeByName(YzrDatabase* database, const char* name, uint32_t tag) {
  if (!name) {
    YzrPushError(ERR_INVALID_ARG);
    return;
  }
  if (!YzrCheckNodeDatabase(database)) return;
  // A name that is not found gives a null node, which YzrClearNodeWithTarget ignores.
  YzrClearNodeWithTarget(database, YzrFindNode(database, name, tag));
}

void YzrDeleteNodeByIndex(YzrDatabase* database, int32_t index, uint32_t tag) {
  if (!YzrCheckNodeDatabase(database)) return;
  YzrClearNodeWithTarget(database, YzrGetNodeByIndex(database, index, tag));
}

namespace {

// Makes sure the destination has KFDATA, removes its node of that name and tag along with its
// target, and copies the source's target and then the node.
void YzrCopyNodeChunk(YzrDatabase* destination, YzrDatabase* source, YzrChunk* node, const std::string& name,
                      uint32_t tag) {
  YzrChunk* kfdata = nullptr;
  YzrGetOrAddKfData(destination->root, &kfdata);
  if (!kfdata) return;
  YzrDeleteNodeByName(destination, name.c_str(), tag);
  if (const uint32_t targetTag = YzrTargetTagOf(tag)) {
    // The target tag has no target tag of its own, so this nested call copies one node and goes no
    // deeper.
    YzrCopyNodeByName(destination, source, name.c_str(), targetTag);
  }
  // A failed target copy stops before the node is inserted.
  if (YzrErrorsPending()) return;
  YzrInsertCopy(kfdata, node);
  YzrMarkNodesStale(destination);
}

}  // namespace

void YzrCopyNodeByName(YzrDatabase* destination, YzrDatabase* source, const char* name, uint32_t tag) {
  if (!name) {
    YzrPushError(ERR_INVALID_ARG);
    return;
  }
  if (!YzrCheckObjectPair(destination, source) || destination == source) return;
  if (YzrChunk* node = YzrFindNode(source, name, tag)) YzrCopyNodeChunk(destination, source, node, name, tag);
}

void YzrCopyNodeByIndex(YzrDatabase* destination, YzrDatabase* source, int32_t index, uint32_t tag) {
  if (!YzrCheckObjectPair(destination, source) || destination == source) return;
  YzrChunk* node = YzrGetNodeByIndex(source, index, tag);
  if (!node) return;
  // A camera or spotlight and its target share the NODE_HDR name: the target is found by it.
  YzrCopyNodeChunk(destination, source, node, YzrNodeDirectoryName(node), tag);
}

// ---- scene settings

void YzrCopyMeshSettings(YzrDatabase* destination, YzrDatabase* source) {
  // The source's MDATA is found with YzrFindChildChunk, and the destination's MDATA is added when
  // missing.
  if (!YzrCheckSettingsPair(destination, source) || destination == source) return;
  static constexpr uint32_t kTags[] = {MASTER_SCALE, LO_SHADOW_BIAS, SHADOW_MAP_SIZE, SHADOW_FILTER,
                                       RAY_BIAS,     O_CONSTS,       MESH_VERSION};
  YzrChunk* from = YzrFindChildChunk(source->root, MDATA);
  if (!from) return;
  YzrCopySettingChunks(from, YzrGetOrAddMeshData(destination), kTags);
}

void YzrCopyBackground(YzrDatabase* destination, YzrDatabase* source) {
  if (!YzrCheckSettingsPair(destination, source) || destination == source) return;
  static constexpr uint32_t kTags[] = {BIT_MAP, USE_BIT_MAP, SOLID_BGND, USE_SOLID_BGND, V_GRADIENT, USE_V_GRADIENT};
  YzrChunk* from = YzrFindChunkIn(source->root, MDATA);
  if (!from) return;
  YzrCopySettingChunks(from, YzrGetOrAddMeshData(destination), kTags);
}

void YzrCopyKeyframerSettings(YzrDatabase* destination, YzrDatabase* source) {
  if (!YzrCheckSettingsPair(destination, source) || destination == source) return;
  static constexpr uint32_t kTags[] = {KFHDR, KFCURTIME, KFSEG};
  YzrChunk* from = YzrFindChildChunk(source->root, KFDATA);
  if (!from) return;
  YzrChunk* to = nullptr;
  YzrGetOrAddKfData(destination->root, &to);
  YzrCopySettingChunks(from, to, kTags);
}

// ---- the kinds

void YzrCopyMeshByName(YzrDatabase* d, YzrDatabase* s, const char* name) { YzrCopyObjectByName(d, s, name); }
// Index counts meshes (N_TRI_OBJECT). The ByName forms here copy or delete any named object of
// that name, whatever its kind.
void YzrCopyMeshByIndex(YzrDatabase* d, YzrDatabase* s, int32_t i) { YzrCopyObjectByIndex(d, s, N_TRI_OBJECT, i); }
void YzrDeleteMeshByName(YzrDatabase* d, const char* name) { YzrDeleteObjectByName(d, name); }
void YzrDeleteMeshByIndex(YzrDatabase* d, int32_t i) { YzrDeleteObjectByIndex(d, N_TRI_OBJECT, i); }
void YzrCopyOmniLightByName(YzrDatabase* d, YzrDatabase* s, const char* name) { YzrCopyObjectByName(d, s, name); }
void YzrCopyOmniLightByIndex(YzrDatabase* d, YzrDatabase* s, int32_t i) {
  // Indexes every object with N_DIRECT_LIGHT, spotlights included, as YzrGetObjectByIndex counts
  // them, not as YzrGetOmniLightObject does.
  YzrCopyObjectByIndex(d, s, N_DIRECT_LIGHT, i);
}
void YzrDeleteOmniLightByName(YzrDatabase* d, const char* name) { YzrDeleteObjectByName(d, name); }
void YzrDeleteOmniLightByIndex(YzrDatabase* d, int32_t i) { YzrDeleteObjectByIndex(d, N_DIRECT_LIGHT, i); }
void YzrCopySpotLightByName(YzrDatabase* d, YzrDatabase* s, const char* name) { YzrCopyObjectByName(d, s, name); }
void YzrCopySpotLightByIndex(YzrDatabase* d, YzrDatabase* s, int32_t i) { YzrCopyObjectByIndex(d, s, DL_SPOTLIGHT, i); }
void YzrDeleteSpotLightByName(YzrDatabase* d, const char* name) { YzrDeleteObjectByName(d, name); }
void YzrDeleteSpotLightByIndex(YzrDatabase* d, int32_t i) { YzrDeleteObjectByIndex(d, DL_SPOTLIGHT, i); }
void YzrCopyCameraByName(YzrDatabase* d, YzrDatabase* s, const char* name) { YzrCopyObjectByName(d, s, name); }
void YzrCopyCameraByIndex(YzrDatabase* d, YzrDatabase* s, int32_t i) { YzrCopyObjectByIndex(d, s, N_CAMERA, i); }
void YzrDeleteCameraByName(YzrDatabase* d, const char* name) { YzrDeleteObjectByName(d, name); }
void YzrDeleteCameraByIndex(YzrDatabase* d, int32_t i) { YzrDeleteObjectByIndex(d, N_CAMERA, i); }

void YzrCopyCameraMotionByName(YzrDatabase* d, YzrDatabase* s, const char* name) {
  YzrCopyNodeByName(d, s, name, CAMERA_NODE_TAG);
}
// A camera node's target node is copied or deleted with it, by the shared NODE_HDR name.
void YzrCopyCameraMotionByIndex(YzrDatabase* d, YzrDatabase* s, int32_t i) { YzrCopyNodeByIndex(d, s, i, CAMERA_NODE_TAG); }
void YzrDeleteCameraMotionByName(YzrDatabase* d, const char* name) { YzrDeleteNodeByName(d, name, CAMERA_NODE_TAG); }
void YzrDeleteCameraMotionByIndex(YzrDatabase* d, int32_t i) { YzrDeleteNodeByIndex(d, i, CAMERA_NODE_TAG); }
void YzrCopyObjectMotionByName(YzrDatabase* d, YzrDatabase* s, const char* name) {
  YzrCopyNodeByName(d, s, name, OBJECT_NODE_TAG);
}
void YzrCopyObjectMotionByIndex(YzrDatabase* d, YzrDatabase* s, int32_t i) { YzrCopyNodeByIndex(d, s, i, OBJECT_NODE_TAG); }
void YzrDeleteObjectMotionByName(YzrDatabase* d, const char* name) { YzrDeleteNodeByName(d, name, OBJECT_NODE_TAG); }
void YzrDeleteObjectMotionByIndex(YzrDatabase* d, int32_t i) { YzrDeleteNodeByIndex(d, i, OBJECT_NODE_TAG); }
void YzrCopyOmniMotionByName(YzrDatabase* d, YzrDatabase* s, const char* name) {
  YzrCopyNodeByName(d, s, name, LIGHT_NODE_TAG);
}
void YzrCopyOmniMotionByIndex(YzrDatabase* d, YzrDatabase* s, int32_t i) { YzrCopyNodeByIndex(d, s, i, LIGHT_NODE_TAG); }
void YzrDeleteOmniMotionByName(YzrDatabase* d, const char* name) { YzrDeleteNodeByName(d, name, LIGHT_NODE_TAG); }
void YzrDeleteOmniMotionByIndex(YzrDatabase* d, int32_t i) { YzrDeleteNodeByIndex(d, i, LIGHT_NODE_TAG); }
void YzrCopySpotMotionByName(YzrDatabase* d, YzrDatabase* s, const char* name) {
  YzrCopyNodeByName(d, s, name, SPOTLIGHT_NODE_TAG);
}
void YzrCopySpotMotionByIndex(YzrDatabase* d, YzrDatabase* s, int32_t i) { YzrCopyNodeByIndex(d, s, i, SPOTLIGHT_NODE_TAG); }
void YzrDeleteSpotMotionByName(YzrDatabase* d, const char* name) { YzrDeleteNodeByName(d, name, SPOTLIGHT_NODE_TAG); }
void YzrDeleteSpotMotionByIndex(YzrDatabase* d, int32_t i) { YzrDeleteNodeByIndex(d, i, SPOTLIGHT_NODE_TAG); }
