// Mesh records back into a database: a NAMED_OBJECT with its N_TRI_OBJECT under MDATA.

#include "sdk/formats/yzr/toolkit/yzr_database.h"
#include "sdk/formats/yzr/toolkit/yzr_database_edit.h"
#include "sdk/formats/yzr/toolkit/yzr_mesh.h"
#include "sdk/formats/yzr/toolkit/yzr_put_support.h"

namespace {

// Writes the vertex, texture vertex, mapping and vertex flag chunks only when the mesh has them,
// in that order. MESH_MATRIX and MESH_COLOR are written in every case.
void YzrPutMeshArrays(YzrChunk* tri, const YzrMesh& mesh) {
  if (mesh.vertexCount > 0 && mesh.vertices) {
    if (auto* data = YzrAddDataChunk<YzrPointArrayData>(tri, POINT_ARRAY)) {
      data->count = mesh.vertexCount;
      data->points = YzrPutCopy(mesh.vertices, mesh.vertexCount);
    }
  }
  if (mesh.texVertexCount > 0 && mesh.texVertices) {
    if (auto* data = YzrAddDataChunk<YzrTexVertsData>(tri, TEX_VERTS)) {
      data->count = mesh.texVertexCount;
      data->texVerts = YzrPutCopy(mesh.texVertices, mesh.texVertexCount);
    }
  }
  // Mapping data is written only when useMapping is set, and mappingType goes back into the
  // chunk's int16_t field.
  if (mesh.useMapping) {
    if (auto* data = YzrAddDataChunk<YzrMeshTextureInfoData>(tri, MESH_TEXTURE_INFO)) {
      data->mappingType = int16_t(mesh.mappingType);
      std::memcpy(data->tiling, mesh.mappingTiling, sizeof(data->tiling));
      data->position = YzrPoint{mesh.mappingPosition[0], mesh.mappingPosition[1], mesh.mappingPosition[2]};
      data->scale = mesh.mappingScale;
      std::memcpy(data->matrix, mesh.mappingMatrix, sizeof(data->matrix));
      std::memcpy(data->planeSize, mesh.mappingPlaneSize, sizeof(data->planeSize));
      data->cylinderHeight = mesh.mappingCylinderHeight;
    }
  }
  if (mesh.vertexFlagCount > 0 && mesh.vertexFlags) {
    if (auto* data = YzrAddDataChunk<YzrPointFlagArrayData>(tri, POINT_FLAG_ARRAY)) {
      data->count = mesh.vertexFlagCount;
      data->flags = YzrPutCopy(mesh.vertexFlags, mesh.vertexFlagCount);
    }
  }
  if (auto* data = YzrAddDataChunk<YzrMeshMatrixData>(tri, MESH_MATRIX)) {
    std::memcpy(data->values, mesh.localMatrix, sizeof(data->values));
  }
  YzrAddValue<YzrByteData>(tri, MESH_COLOR, mesh.colour);
}

// With no faces, no FACE_ARRAY is written. The material groups, smoothing masks and box map, all
// of which are its children, are then dropped too.
void YzrPutFaces(YzrChunk* tri, const YzrMesh& mesh) {
  if (mesh.faceCount == 0 || !mesh.faces) return;
  YzrChunk* faceArray = nullptr;
  auto* faces = YzrAddDataChunk<YzrFaceArrayData>(tri, FACE_ARRAY, &faceArray);
  if (!faces) return;
  faces->count = mesh.faceCount;
  faces->faces = YzrPutCopy(mesh.faces, mesh.faceCount);
  for (uint16_t g = 0; mesh.materialGroups && g < mesh.materialGroupCount && !YzrErrorsPending(); ++g) {
    const YzrMaterialGroup& group = mesh.materialGroups[g];
    if (auto* data = YzrAddDataChunk<YzrMshMatGroupData>(faceArray, MSH_MAT_GROUP)) {
      // The group's name comes from YzrPutName, given both the short name and the full name with
      // the 16-character cut.
      data->name = YzrStrDup(YzrPutName(group.materialName, group.fullMaterialName, 16));
      data->count = group.faceCount;
      data->faces = YzrPutCopy(group.faces, group.faceCount);
    }
  }
  if (mesh.smoothingGroups) {
    if (auto* data = YzrAddDataChunk<YzrSmoothGroupData>(faceArray, SMOOTH_GROUP)) {
      // The masks are written with faceCount entries, the length they are given in the record.
      data->count = mesh.faceCount;
      data->groups = reinterpret_cast<int32_t*>(YzrPutCopy(mesh.smoothingGroups, mesh.faceCount));
    }
  }
  if (mesh.useBoxMap) {
    if (auto* data = YzrAddDataChunk<YzrBoxMapData>(faceArray, MSH_BOXMAP)) {
      for (int32_t i = 0; i < 6; ++i) data->names[i] = YzrStrDup(mesh.boxMapMaterials[i]);
    }
  }
}

}  // namespace

// Writes the record under MDATA as a named object. A same-named object is reused through
// YzrReuseOrAddEntry, which hands back its XDATA_SECTION in xdata. That section is appended after
// the new N_TRI_OBJECT children.
void YzrPutMesh(YzrDatabase* database, YzrMesh* mesh) {
  if (!database || !mesh) {
    YzrPushError(ERR_INVALID_ARG);
    return;
  }
  if (!YzrCheckObjectDatabase(database)) return;
  YzrChunk* mdata = YzrGetOrAddMeshData(database);
  if (!mdata) return;
  // The lookup name follows the same rule as group names, using the 10-character cut of
  // mesh->name.
  const char* name = YzrPutName(mesh->name, mesh->fullName, 10);
  YzrChunk* existing = nullptr;
  YzrFindNamedObject(database, name, &existing);
  YzrChunk* xdata = nullptr;
  YzrChunk* object = YzrReuseOrAddEntry(existing, mdata, NAMED_OBJECT, &xdata);
  // The object directory is marked stale so later getters rebuild it through
  // YzrUpdateObjectDirectory and see this object.
  YzrMarkObjectsStale(database);
  if (!object) {
    // Without an object to hold it, the kept extension data is released.
    YzrReleaseChunk(&xdata);
    if (!YzrErrorsPending()) YzrPushError(kYzrErrPutChunk);
    return;
  }
  if (auto* data = static_cast<YzrNameData*>(YzrAllocChunkData(object))) data->name = YzrStrDup(name);
  YzrChunk* tri = YzrAddChunk(N_TRI_OBJECT, object);
  if (tri) {
    YzrPutMeshArrays(tri, *mesh);
    YzrPutFaces(tri, *mesh);
    // The procedure name and data go in only when procData is set; procDataSize gives the byte
    // count.
    if (mesh->procData && !YzrErrorsPending()) {
      YzrAddNameChunk(tri, PROC_NAME, mesh->procName);
      if (auto* data = YzrAddDataChunk<YzrByteBlockData>(tri, PROC_DATA)) {
        data->size = int32_t(mesh->procDataSize);
        data->bytes = YzrPutCopy(mesh->procData, mesh->procDataSize);
      }
    }
  }
  // OBJ_PROCEDURAL is written only when procedural is exactly 1 and procData is set, while the
  // other flags are written when non-zero. Each flag becomes a child chunk of the object, and
  // adding stops once an error is pending.
  const struct {
    uint8_t set;
    uint32_t id;
  } flags[] = {{mesh->hidden, OBJ_HIDDEN},       {mesh->visibleInLofter, OBJ_VIS_LOFTER},
               {mesh->matte, OBJ_MATTE},         {mesh->castsNoShadows, OBJ_DOESNT_CAST},
               {mesh->fast, OBJ_FAST},           {mesh->receivesNoShadows, OBJ_DONT_RCVSHADOW},
               {mesh->frozen, OBJ_FROZEN},       {uint8_t(mesh->procedural == 1 && mesh->procData), OBJ_PROCEDURAL}};
  for (const auto& flag : flags) {
    if (flag.set && !YzrErrorsPending()) YzrAddChunk(flag.id, object);
  }
  YzrAppendKeptXData(tri, &xdata);
  if (!tri && !YzrErrorsPending()) YzrPushError(kYzrErrPutChunk);
}
