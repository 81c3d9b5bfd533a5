/*
 * Reads triangle-mesh objects out of a chunk database into YzrMesh records and manages the heap
 * arrays those records hold. YzrInitMesh resets a record. YzrRelocateMesh sizes the arrays picked
 * by a bit mask, using the counts already stored in the record. YzrFreeMeshArrays releases them.
 * YzrReadMeshChunk copies an object's chunk tree, fills the record through YzrReadTriObject and
 * YzrReadFaceArray, then frees the copy. Arrays found in chunk data are moved into the record by
 * pointer, so the record owns its arrays and name strings until YzrReleaseMesh. Errors go on a
 * shared error stack, and most loops stop once YzrErrorsPending reports one.
 */
#include "sdk/formats/yzr/toolkit/yzr_mesh.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/formats/yzr/toolkit/yzr_chunk.h"
#include "sdk/formats/yzr/toolkit/yzr_chunk_data.h"
#include "sdk/formats/yzr/toolkit/yzr_chunk_ids.h"
#include "sdk/formats/yzr/toolkit/yzr_database.h"
#include "sdk/formats/yzr/toolkit/yzr_errors.h"
#include "sdk/formats/yzr/toolkit/yzr_record.h"

namespace {

// Puts every scalar and fixed-size field of a record back to its default. Flags and names are
// cleared, and mapping tiling, scale, plane size and cylinder height are set to 1. The mapping
// matrix is zeroed except elements 0 and 4, which become 1, and the local matrix is left all zero.
// Counts, array pointers and fullName are not touched here; YzrInitMesh handles them.
void YzrSetMeshDefaults(YzrMesh* mesh) {
  mesh->name[0] = '\0';
  mesh->hidden = mesh->visibleInLofter = mesh->matte = mesh->castsNoShadows = 0;
  mesh->fast = mesh->receivesNoShadows = mesh->frozen = 0;
  mesh->useMapping = 0;
  mesh->mappingType = 0;
  mesh->mappingTiling[0] = mesh->mappingTiling[1] = 1.0f;
  std::fill(std::begin(mesh->mappingPosition), std::end(mesh->mappingPosition), 0.0f);
  mesh->mappingScale = 1.0f;
  std::fill(std::begin(mesh->mappingMatrix), std::end(mesh->mappingMatrix), 0.0f);
  mesh->mappingMatrix[0] = mesh->mappingMatrix[4] = 1.0f;
  mesh->mappingPlaneSize[0] = mesh->mappingPlaneSize[1] = 1.0f;
  mesh->mappingCylinderHeight = 1.0f;
  std::fill(std::begin(mesh->localMatrix), std::end(mesh->localMatrix), 0.0f);
  mesh->useBoxMap = 0;
  for (auto& name : mesh->boxMapMaterials) name[0] = '\0';
  mesh->colour = 0;
  mesh->procedural = 0;
  mesh->procName[0] = '\0';
}

// Resizes one array to `count` elements of `size` bytes; new elements get the default.
template <typename T>
void YzrResizeArray(T*& array, size_t count, const T& value) {
  // A zero count frees the array and leaves a null pointer, so a record with no elements holds no
  // block.
  if (count == 0) {
    ZnxFree(array);
    array = nullptr;
    return;
  }
  if (array) {
    // An existing block is reallocated, which keeps its elements; value is written only on the
    // fresh-allocation path below. If realloc fails, the old block stays in place and ERR_NO_MEM
    // is pushed.
    auto* grown = static_cast<T*>(ZnxRealloc(array, count * sizeof(T)));
    if (!grown) {
      YzrPushError(ERR_NO_MEM);
      return;
    }
    array = grown;
    return;
  }
  array = static_cast<T*>(ZnxMalloc(count * sizeof(T)));
  if (!array) {
    YzrPushError(ERR_NO_MEM);
    return;
  }
  std::fill(array, array + count, value);
}

// Frees the per-group face lists and full names from index from up to materialGroupCount and nulls
// them. The group array itself stays for the caller to release.
void YzrFreeMaterialGroups(YzrMesh* mesh, uint16_t from) {
  for (uint16_t g = from; mesh->materialGroups && g < mesh->materialGroupCount; ++g) {
    ZnxFree(mesh->materialGroups[g].faces);
    ZnxFree(mesh->materialGroups[g].fullMaterialName);
    mesh->materialGroups[g].faces = nullptr;
    mesh->materialGroups[g].fullMaterialName = nullptr;
  }
}

// Takes the array out of a chunk's record, freeing what the mesh held before.
template <typename T>
void YzrTakeArray(T*& into, T*& from) {
  ZnxFree(into);
  into = from;
  // Nulling the source leaves the mesh as the single holder of the block.
  from = nullptr;
}

// Takes the faces of a FACE_ARRAY chunk and rebuilds the material groups, smoothing masks and box
// map from its children. Faces are read first because the smoothing masks are sized by the
// faceCount set here.
void YzrReadFaceArray(YzrMesh* mesh, YzrChunk* faceArray) {
  auto* faces = static_cast<YzrFaceArrayData*>(YzrReadChunkData(faceArray));
  if (!faces) return;
  mesh->faceCount = faces->count;
  YzrTakeArray(mesh->faces, faces->faces);
  // Groups from any earlier face array are dropped before recounting, so a second FACE_ARRAY
  // replaces the groups rather than adding to them.
  YzrFreeMeshArrays(mesh, kYzrMeshMaterialGroups);
  const int32_t groupCount = YzrCountMaterialGroups(faceArray);
  // The count is clamped to fit uint16_t. For example, 70000 group chunks give 65535 groups, and
  // the chunks past that fail the group < materialGroupCount test below.
  mesh->materialGroupCount = uint16_t(std::min(groupCount, 0xFFFF));
  if (mesh->materialGroupCount > 0) {
    // Calloc zeroes every group, so a group that no chunk fills keeps a null face list and a null
    // full name.
    mesh->materialGroups =
        static_cast<YzrMaterialGroup*>(ZnxCalloc(mesh->materialGroupCount, sizeof(YzrMaterialGroup)));
  }
  uint16_t group = 0;
  for (YzrChunk* c = faceArray->firstChild; c && !YzrErrorsPending(); c = c->next) {
    if (c->id == MSH_MAT_GROUP && group < mesh->materialGroupCount) {
      auto* data = static_cast<YzrMshMatGroupData*>(YzrReadChunkData(c));
      // A chunk without data does not use up a group slot; the next readable chunk fills it.
      if (!data) continue;
      YzrMaterialGroup& target = mesh->materialGroups[group++];
      // The short name is cut to 16 characters for the 17-byte field, while fullMaterialName keeps
      // the whole name.
      YzrCopyCut(target.materialName, data->name, 16);
      target.fullMaterialName = YzrStrDup(data->name);
      target.faceCount = data->count;
      YzrTakeArray(target.faces, data->faces);
    } else if (c->id == SMOOTH_GROUP) {
      auto* data = static_cast<YzrSmoothGroupData*>(YzrReadChunkData(c));
      if (!data) continue;
      ZnxFree(mesh->smoothingGroups);
      mesh->smoothingGroups = nullptr;
      if (mesh->faceCount == 0) continue;
      // One mask per face, whatever the chunk's length says.
      mesh->smoothingGroups = static_cast<uint32_t*>(ZnxCalloc(mesh->faceCount, sizeof(uint32_t)));
      // Example: with faceCount 10, a chunk of 6 masks copies 6 and leaves 4 at zero, and a chunk
      // of 12 copies only 10.
      const size_t held = std::min<size_t>(data->count, mesh->faceCount);
      if (held > 0) std::memcpy(mesh->smoothingGroups, data->groups, held * sizeof(uint32_t));
    } else if (c->id == MSH_BOXMAP) {
      auto* data = static_cast<YzrBoxMapData*>(YzrReadChunkData(c));
      if (!data) continue;
      // Each of the six names is cut to 16 characters to fit its 17-byte slot.
      mesh->useBoxMap = 1;
      for (int32_t i = 0; i < 6; ++i) YzrCopyCut(mesh->boxMapMaterials[i], data->names[i], 16);
    }
  }
}

// Fills the record from the children of N_TRI_OBJECT in file order. A later chunk of the same kind
// replaces an earlier one, since YzrTakeArray frees what the mesh held. Unknown ids are ignored.
void YzrReadTriObject(YzrMesh* mesh, YzrChunk* triObject) {
  for (YzrChunk* c = triObject->firstChild; c && !YzrErrorsPending(); c = c->next) {
    switch (c->id) {
      case POINT_ARRAY:
        if (auto* data = static_cast<YzrPointArrayData*>(YzrReadChunkData(c))) {
          mesh->vertexCount = data->count;
          YzrTakeArray(mesh->vertices, data->points);
        }
        break;
      case POINT_FLAG_ARRAY:
        if (auto* data = static_cast<YzrPointFlagArrayData*>(YzrReadChunkData(c))) {
          mesh->vertexFlagCount = data->count;
          YzrTakeArray(mesh->vertexFlags, data->flags);
        }
        break;
      case TEX_VERTS:
        if (auto* data = static_cast<YzrTexVertsData*>(YzrReadChunkData(c))) {
          mesh->texVertexCount = data->count;
          YzrTakeArray(mesh->texVertices, data->texVerts);
        }
        break;
      case FACE_ARRAY:
        YzrReadFaceArray(mesh, c);
        break;
      case PROC_DATA:
        if (auto* data = static_cast<YzrByteBlockData*>(YzrReadChunkData(c))) {
          // A negative size from the chunk becomes 0.
          mesh->procDataSize = uint32_t(std::max(data->size, 0));
          YzrTakeArray(mesh->procData, data->bytes);
        }
        break;
      case MESH_MATRIX:
        if (auto* data = static_cast<YzrMeshMatrixData*>(YzrReadChunkData(c))) {
          std::memcpy(mesh->localMatrix, data->values, sizeof(mesh->localMatrix));
        }
        break;
      case MESH_COLOR:
        if (auto* data = static_cast<YzrByteData*>(YzrReadChunkData(c))) mesh->colour = data->value;
        break;
      case MESH_TEXTURE_INFO:
        if (auto* data = static_cast<YzrMeshTextureInfoData*>(YzrReadChunkData(c))) {
          // Any MESH_TEXTURE_INFO chunk turns mapping on and overwrites every mapping default set
          // by YzrSetMeshDefaults.
          mesh->useMapping = 1;
          mesh->mappingType = uint16_t(data->mappingType);
          std::memcpy(mesh->mappingTiling, data->tiling, sizeof(mesh->mappingTiling));
          mesh->mappingPosition[0] = data->position.x;
          mesh->mappingPosition[1] = data->position.y;
          mesh->mappingPosition[2] = data->position.z;
          mesh->mappingScale = data->scale;
          std::memcpy(mesh->mappingMatrix, data->matrix, sizeof(mesh->mappingMatrix));
          std::memcpy(mesh->mappingPlaneSize, data->planeSize, sizeof(mesh->mappingPlaneSize));
          mesh->mappingCylinderHeight = data->cylinderHeight;
        }
        break;
      case PROC_NAME:
        // The name is cut to 12 characters for the 13-byte procName.
        if (auto* data = static_cast<YzrNameData*>(YzrReadChunkData(c))) YzrCopyCut(mesh->procName, data->name, 12);
        break;
      default:
        break;
    }
  }
}

// Shared entry check for the getters: argument and mesh must be non-null, and the database must
// pass YzrCheckObjectDatabase. The object directory is refreshed before any lookup, and false is
// returned if that left an error.
bool YzrCheckMeshGetter(YzrDatabase* database, const void* argument, YzrMesh** mesh) {
  if (!argument || !mesh) {
    YzrPushError(ERR_INVALID_ARG);
    return false;
  }
  if (!YzrCheckObjectDatabase(database)) return false;
  YzrUpdateObjectDirectory(database);
  return !YzrErrorsPending();
}

}  // namespace

// Prepares a record for vertexCount vertices and faceCount faces; arrays picks which optional
// arrays are also sized. Example: (8, 12, kYzrMeshTexVertices) gives 8 vertices, 12 faces and 8
// texture vertices, with no vertex flags and no smoothing masks.
void YzrInitMesh(YzrMesh** mesh, uint16_t vertexCount, uint16_t faceCount, uint32_t arrays) {
  // This is read before YzrRecordAt runs, because only a record that was already there has arrays
  // and a name to free.
  const bool reused = mesh && *mesh;
  if (!YzrRecordAt(mesh)) return;
  if (reused) {
    // The optional arrays of an earlier use go now: their counts are reset below.
    YzrFreeMeshArrays(*mesh, kYzrMeshTexVertices | kYzrMeshMaterialGroups | kYzrMeshProcData |
                                 kYzrMeshVertexFlags | kYzrMeshSmoothingGroups);
    ZnxFree((*mesh)->fullName);
    (*mesh)->fullName = nullptr;
  }
  YzrMesh* m = *mesh;
  YzrSetMeshDefaults(m);
  m->vertexCount = vertexCount;
  m->faceCount = faceCount;
  m->texVertexCount = m->vertexFlagCount = m->materialGroupCount = 0;
  m->procDataSize = 0;
  // Vertices and faces are sized on every call; with zero counts they are freed and left null.
  YzrRelocateMesh(m, kYzrMeshVertices | kYzrMeshFaces);
  if (arrays & kYzrMeshTexVertices) {
    m->texVertexCount = vertexCount;
    YzrRelocateMesh(m, kYzrMeshTexVertices);
  }
  if (arrays & kYzrMeshVertexFlags) {
    m->vertexFlagCount = vertexCount;
    YzrRelocateMesh(m, kYzrMeshVertexFlags);
  }
  // Smoothing masks take faceCount entries, one per face.
  if (arrays & kYzrMeshSmoothingGroups) YzrRelocateMesh(m, kYzrMeshSmoothingGroups);
}

// Sizes each selected array from the count already stored in the record, so the counts must be set
// first. Vertex flags follow vertexCount, not vertexFlagCount, and smoothing masks follow
// faceCount. Freshly allocated faces are filled with YzrFace{0, 1, 2, 0}.
void YzrRelocateMesh(YzrMesh* mesh, uint32_t arrays) {
  if (!mesh) {
    YzrPushError(ERR_INVALID_ARG);
    return;
  }
  if (arrays & kYzrMeshVertices) YzrResizeArray(mesh->vertices, mesh->vertexCount, YzrPoint{0, 0, 0});
  if (arrays & kYzrMeshTexVertices) YzrResizeArray(mesh->texVertices, mesh->texVertexCount, YzrTexVert{0, 0});
  if (arrays & kYzrMeshFaces) YzrResizeArray(mesh->faces, mesh->faceCount, YzrFace{0, 1, 2, 0});
  if (arrays & kYzrMeshMaterialGroups) {
    YzrMaterialGroup empty{};
    YzrResizeArray(mesh->materialGroups, mesh->materialGroupCount, empty);
  }
  if (arrays & kYzrMeshSmoothingGroups) YzrResizeArray(mesh->smoothingGroups, mesh->faceCount, 0u);
  if (arrays & kYzrMeshProcData) YzrResizeArray(mesh->procData, mesh->procDataSize, uint8_t(0));
  if (arrays & kYzrMeshVertexFlags) YzrResizeArray(mesh->vertexFlags, mesh->vertexCount, uint16_t(0));
}

// Frees the selected arrays and nulls their pointers, leaving the counts as they are. For material
// groups, each group's own faces and name are freed before the group array.
void YzrFreeMeshArrays(YzrMesh* mesh, uint32_t arrays) {
  if (!mesh) return;
  auto release = [](auto*& array) {
    ZnxFree(array);
    array = nullptr;
  };
  if (arrays & kYzrMeshVertices) release(mesh->vertices);
  if (arrays & kYzrMeshTexVertices) release(mesh->texVertices);
  if (arrays & kYzrMeshFaces) release(mesh->faces);
  if (arrays & kYzrMeshMaterialGroups) {
    YzrFreeMaterialGroups(mesh, 0);
    release(mesh->materialGroups);
  }
  if (arrays & kYzrMeshSmoothingGroups) release(mesh->smoothingGroups);
  if (arrays & kYzrMeshProcData) release(mesh->procData);
  if (arrays & kYzrMeshVertexFlags) release(mesh->vertexFlags);
}

// Replaces one existing group's face list with faceCount zeroed indices. The group's faceCount
// field is not changed here.
void YzrInitMaterialGroupFaces(YzrMesh* mesh, uint16_t group, uint16_t faceCount) {
  if (!mesh || faceCount == 0) {
    YzrPushError(ERR_INVALID_ARG);
    return;
  }
  // The mesh must already have faces, and the group must exist in an allocated group array.
  if (mesh->faceCount == 0 || group >= mesh->materialGroupCount || !mesh->materialGroups) {
    YzrPushError(ERR_INVALID_DATA);
    return;
  }
  ZnxFree(mesh->materialGroups[group].faces);
  mesh->materialGroups[group].faces = static_cast<uint16_t*>(ZnxCalloc(faceCount, sizeof(uint16_t)));
}

// Frees everything the record owns, then the record itself, and nulls the caller's pointer. A null
// pointer or null record does nothing.
void YzrReleaseMesh(YzrMesh** mesh) {
  if (!mesh || !*mesh) return;
  // 0x7F is the seven selector bits 0x01 to 0x40 together, so every array is freed.
  YzrFreeMeshArrays(*mesh, 0x7F);
  ZnxFree((*mesh)->fullName);
  ZnxFree(*mesh);
  *mesh = nullptr;
}

int32_t YzrGetMeshCount(YzrDatabase* database) {
  if (!database) return 0;
  return YzrCountObjectsOfKind(database, N_TRI_OBJECT);
}

void YzrGetMeshNameList(YzrDatabase* database, YzrNameList** list) {
  if (!database || !list) {
    YzrPushError(ERR_INVALID_ARG);
    return;
  }
  // Unreadable or unnamed objects add an empty string, so entry i lines up with index i of
  // YzrGetMeshByIndex.
  const int32_t count = YzrGetMeshCount(database);
  YzrInitNameList(list, 0);
  for (int32_t i = 0; i < count && !YzrErrorsPending(); ++i) {
    YzrChunk* object = YzrGetObjectByIndex(database, N_TRI_OBJECT, i);
    auto* data = object ? static_cast<YzrNameData*>(YzrReadChunkData(object)) : nullptr;
    YzrAddToNameList(list, data && data->name ? data->name : "");
  }
}

void YzrGetMeshByIndex(YzrDatabase* database, int32_t index, YzrMesh** mesh) {
  // The database itself is passed as the argument checked for null, since an index needs no such
  // check.
  if (!YzrCheckMeshGetter(database, database, mesh)) return;
  if (YzrChunk* object = YzrGetObjectByIndex(database, N_TRI_OBJECT, index)) YzrReadMeshChunk(object, mesh);
}

void YzrGetMeshByName(YzrDatabase* database, const char* name, YzrMesh** mesh) {
  if (!YzrCheckMeshGetter(database, name, mesh)) return;
  YzrChunk* object = nullptr;
  YzrFindNamedObject(database, name, &object);
  // Only a named object holding an N_TRI_OBJECT is read. An unknown name leaves *mesh as it was
  // and pushes no error here.
  if (object && YzrFindChildChunk(object, N_TRI_OBJECT)) YzrReadMeshChunk(object, mesh);
}

// Resets *mesh with zero counts, then reads from a copy of the object's chunk tree and frees the
// copy at the end. Arrays moved out of the copy's data stay with the mesh. The name is stored
// twice: cut to 10 characters in name and whole in fullName.
void YzrReadMeshChunk(YzrChunk* object, YzrMesh** mesh) {
  if (!object || !mesh) {
    YzrPushError(ERR_INVALID_ARG);
    return;
  }
  if (!YzrFindChildChunk(object, N_TRI_OBJECT)) {
    YzrPushError(ERR_WRONG_OBJECT);
    return;
  }
  YzrInitMesh(mesh, 0, 0, 0);
  if (YzrErrorsPending()) return;
  YzrChunk* copy = nullptr;
  YzrCopyChunk(object, &copy);
  if (!copy) return;
  YzrMesh* m = *mesh;
  auto* name = static_cast<YzrNameData*>(YzrReadChunkData(copy));
  YzrCopyCut(m->name, name ? name->name : "", 10);
  m->fullName = YzrStrDup(name && name->name ? name->name : "");
  if (YzrChunk* triObject = YzrFindChildChunk(copy, N_TRI_OBJECT)) YzrReadTriObject(m, triObject);
  // Each flag is 1 when the object has a child chunk of that id and 0 otherwise.
  auto present = [copy](uint32_t id) -> uint8_t { return YzrFindChildChunk(copy, id) ? 1 : 0; };
  m->hidden = present(OBJ_HIDDEN);
  m->visibleInLofter = present(OBJ_VIS_LOFTER);
  m->castsNoShadows = present(OBJ_DOESNT_CAST);
  m->matte = present(OBJ_MATTE);
  m->fast = present(OBJ_FAST);
  m->frozen = present(OBJ_FROZEN);
  m->receivesNoShadows = present(OBJ_DONT_RCVSHADOW);
  m->procedural = present(OBJ_PROCEDURAL);
  YzrReleaseChunk(&copy);
}

// Counts only direct children with id MSH_MAT_GROUP; a null chunk gives 0.
int32_t YzrCountMaterialGroups(YzrChunk* faceArray) {
  int32_t count = 0;
  for (YzrChunk* c = faceArray ? faceArray->firstChild : nullptr; c; c = c->next) count += c->id == MSH_MAT_GROUP;
  return count;
}
