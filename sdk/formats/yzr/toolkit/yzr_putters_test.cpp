// Records back into databases: meshes, materials, lights, cameras, settings, background and
// key-framer motions, checked in the chunks they make, in the saved bytes and read back.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/formats/yzr/toolkit/yzr_chunk_data.h"
#include "sdk/formats/yzr/toolkit/yzr_chunk_ids.h"
#include "sdk/formats/yzr/toolkit/yzr_database_edit.h"
#include "sdk/formats/yzr/toolkit/yzr_keyframer.h"
#include "sdk/formats/yzr/toolkit/yzr_material.h"
#include "sdk/formats/yzr/toolkit/yzr_mesh.h"
#include "sdk/formats/yzr/toolkit/yzr_nodes.h"
#include "sdk/formats/yzr/toolkit/yzr_scene_objects.h"
#include "sdk/formats/yzr/toolkit/yzr_toolkit_test_support.h"

namespace {

using namespace yzr_test;

// The ids of the chunk's sub-chunks, emptied ones left out.
std::vector<uint32_t> Ids(const YzrChunk* chunk) {
  std::vector<uint32_t> ids;
  // Walks the direct sub-chunks through firstChild and next only, so nested chunks never appear,
  // and a null chunk gives an empty list.
  for (const YzrChunk* c = chunk ? chunk->firstChild : nullptr; c; c = c->next) {
    // Emptied chunks keep their place with the NULL_CHUNK id, so skipping them lets an expectation
    // list only the live chunks after a put has replaced one.
    if (c->id != NULL_CHUNK) ids.push_back(c->id);
  }
  return ids;
}

int32_t CountIn(YzrChunk* parent, uint32_t id) {
  int32_t count = 0;
  // Unlike Ids, this counts NULL_CHUNK children too; the comparison adds 1 for each direct child
  // with the id. A null parent gives 0.
  for (const YzrChunk* c = parent ? parent->firstChild : nullptr; c; c = c->next) count += c->id == id;
  return count;
}

class YzrPuttersTest : public YzrToolkitTest {
 protected:
  // Drops whatever database the fixture holds and starts a new, empty mesh-file database in
  // mDatabase, so each part of a test begins from the same contents.
  YzrDatabase* NewMeshFile() {
    YzrReleaseDatabase(&mDatabase);
    YzrInitDatabase(&mDatabase);
    YzrCreateNewDatabase(mDatabase, kYzrMeshFile);
    return mDatabase;
  }
  // Saves the database and loads the file into it again.
  YzrDatabase* SaveAndReload(const std::string& name = "put.yzr") {
    // The file goes into the fixture's folder; a distinct name per call keeps one test's saves
    // apart when it saves more than once.
    const std::string path = mFolder + "/" + name;
    YzrFile* file = YzrOpenFile(path.c_str(), "wb");
    YzrSaveDatabase(file, mDatabase);
    YzrCloseFile(file);
    std::ifstream in(path, std::ios::binary);
    // The whole file is kept as bytes in mSaved so a test can compare it exactly or search it for
    // a string.
    mSaved = std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // Reloads from the saved bytes rather than from the file, under a second name so the reload
    // does not overwrite the file just written.
    return Load(mSaved, "reloaded-" + name);
  }
  YzrChunk* MeshData() { return YzrFindChunkIn(mDatabase->root, MDATA); }
  std::string mSaved;
};

TEST_F(YzrPuttersTest, AMeshBecomesItsChunksInTheFormatsOrder) {
  NewMeshFile();
  YzrMesh* mesh = nullptr;
  YzrInitMesh(&mesh, 3, 1, kYzrMeshTexVertices | kYzrMeshVertexFlags | kYzrMeshSmoothingGroups);
  std::strcpy(mesh->name, "Tri");
  // The comma operator lets the three vertex assignments share one statement; vertex 0 is at the
  // origin and the others lie one unit along x and along y.
  mesh->vertices[0] = {0, 0, 0}, mesh->vertices[1] = {1, 0, 0}, mesh->vertices[2] = {0, 1, 0};
  // Only the third texture vertex is set, so the first two stay at zero, as the expected TEX_VERTS
  // array below shows.
  mesh->texVertices[2] = {0.5f, 1.0f};
  // The fourth value is the face's flag word, 7 here, which the expected FACE_ARRAY carries after
  // the three indices.
  mesh->faces[0] = {0, 1, 2, 7};
  mesh->smoothingGroups[0] = 4;
  // The twelve matrix floats are 0 to 11, so any reordering of them would show in the MESH_MATRIX
  // bytes.
  for (int32_t i = 0; i < 12; ++i) mesh->localMatrix[i] = float(i);
  mesh->materialGroupCount = 1;
  // The group count is set before the relocation so that the mesh gains room for one material
  // group; only then can that group's face list be made.
  YzrRelocateMesh(mesh, kYzrMeshMaterialGroups);
  YzrInitMaterialGroupFaces(mesh, 0, 1);
  std::strcpy(mesh->materialGroups[0].materialName, "Red");
  mesh->materialGroups[0].faceCount = 1;
  mesh->materialGroups[0].faces[0] = 0;
  mesh->fast = 1;
  mesh->hidden = 1;
  YzrPutMesh(mDatabase, mesh);
  YzrReleaseMesh(&mesh);
  ASSERT_FALSE(YzrErrorsPending());
  SaveAndReload();

  YzrTestChunk matrix(MESH_MATRIX);
  for (int32_t i = 0; i < 12; ++i) matrix.F32(float(i));
  // The face array holds the face count 1, indices 0, 1, 2 and the flag 7, then the material group
  // naming face 0 and the smoothing group word 4 as its sub-chunks.
  const YzrTestChunk faces = YzrTestChunk(FACE_ARRAY).U16(1).U16(0).U16(1).U16(2).U16(7).Add({MaterialGroup("Red", {0}), SmoothGroup({4})});
  // The hidden and fast flags become empty chunks after the N_TRI_OBJECT, in that order: hidden
  // first, then fast.
  const YzrTestChunk object =
      YzrTestChunk(NAMED_OBJECT)
          .Str("Tri")
          .Add(YzrTestChunk(N_TRI_OBJECT)
                   .Add({PointArray({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}), TexVerts({{0, 0}, {0, 0}, {0.5f, 1}}),
                         YzrTestChunk(POINT_FLAG_ARRAY).U16(3).U16(0).U16(0).U16(0), matrix,
                         YzrTestChunk(MESH_COLOR).U8(0), faces}))
          .Add({YzrTestChunk(OBJ_HIDDEN), YzrTestChunk(OBJ_FAST)});
  // The comparison is byte for byte, so any chunk in another order, an extra sub-chunk or a
  // different version number fails it; both version chunks hold 3 and KFDATA holds a default
  // header.
  const std::string expected =
      YzrTestChunk(M3DMAGIC)
          .Add({YzrTestChunk(M3D_VERSION).U32(3), YzrTestChunk(MDATA).Add({YzrTestChunk(MESH_VERSION).U32(3), object}),
                YzrTestChunk(KFDATA).Add(KfHeader(5, "", 30))})
          .Bytes();
  EXPECT_EQ(mSaved, expected);

  // No faces: no face array, so no groups either.
  NewMeshFile();
  // One vertex and no faces, with the smoothing-group flag set all the same.
  YzrInitMesh(&mesh, 1, 0, kYzrMeshSmoothingGroups);
  std::strcpy(mesh->name, "Point");
  YzrPutMesh(mDatabase, mesh);
  YzrReleaseMesh(&mesh);
  // Without faces there is no FACE_ARRAY, so the smoothing groups the flag asked for have nowhere
  // to go; texture vertices and point flags were not asked for, so only these three remain.
  EXPECT_EQ(Ids(YzrFindChunkIn(MeshData(), N_TRI_OBJECT)), (std::vector<uint32_t>{POINT_ARRAY, MESH_MATRIX, MESH_COLOR}));
}

TEST_F(YzrPuttersTest, AMeshPutUnderAnExistingNameKeepsItsPlaceAndExtensionData) {
  const YzrTestChunk xdata =
      YzrTestChunk(XDATA_SECTION).Add(YzrTestChunk(XDATA_ENTRY).Add(Name(XDATA_APPNAME, "tool")));
  // The file holds A, carrying an extension section, and then B, so the test can see that A keeps
  // its place ahead of B after being replaced.
  YzrDatabase* db = Load(MeshFile({MeshObject("A", {PointArray({{9, 9, 9}})}).Add(xdata),
                                   MeshObject("B", {PointArray({{1, 1, 1}})})})
                             .Bytes());
  ASSERT_NE(db, nullptr);
  YzrMesh* mesh = nullptr;
  YzrInitMesh(&mesh, 2, 0, 0);
  std::strcpy(mesh->name, "A");
  // The new A has two vertices where the loaded one had one, so the reload below tells the new
  // data from the old.
  mesh->vertices[1] = {5, 6, 7};
  YzrPutMesh(db, mesh);
  YzrReleaseMesh(&mesh);
  ASSERT_FALSE(YzrErrorsPending());
  // The first child of MDATA is taken to be MESH_VERSION, so A is expected as the second child,
  // the place it had in the loaded file.
  YzrChunk* first = MeshData()->firstChild->next;  // after MESH_VERSION
  ASSERT_EQ(first->id, NAMED_OBJECT);
  EXPECT_STREQ(static_cast<YzrNameData*>(YzrReadChunkData(first))->name, "A");
  // The kept extension section is now the last sub-chunk of N_TRI_OBJECT, and the named object
  // itself holds nothing else.
  EXPECT_EQ(Ids(YzrFindChildChunk(first, N_TRI_OBJECT)),
            (std::vector<uint32_t>{POINT_ARRAY, MESH_MATRIX, MESH_COLOR, XDATA_SECTION}));
  EXPECT_EQ(Ids(first), (std::vector<uint32_t>{N_TRI_OBJECT}));

  YzrDatabase* reloaded = SaveAndReload();
  ASSERT_NE(reloaded, nullptr);
  // The application name from the extension section must still be in the saved bytes.
  EXPECT_NE(mSaved.find("tool"), std::string::npos);
  YzrGetMeshByIndex(reloaded, 0, &mesh);
  ASSERT_NE(mesh, nullptr);
  EXPECT_STREQ(mesh->name, "A");
  EXPECT_EQ(mesh->vertexCount, 2);
  EXPECT_EQ(mesh->vertices[1].z, 7.0f);
  YzrGetMeshByIndex(reloaded, 1, &mesh);
  EXPECT_STREQ(mesh->name, "B");
  YzrReleaseMesh(&mesh);
  EXPECT_FALSE(YzrErrorsPending());

  // A null database is refused with ERR_INVALID_ARG.
  YzrPutMesh(nullptr, mesh);
  EXPECT_EQ(YzrLastError(), ERR_INVALID_ARG);
}

TEST_F(YzrPuttersTest, MaterialPercentagesFlagsAndMaps) {
  NewMeshFile();
  YzrMaterial* material = nullptr;
  YzrInitMaterial(&material);
  std::strcpy(material->name, "Glass");
  // The falloff is negative; its size becomes the percentage and the direction becomes the
  // MAT_XPFALLIN flag chunk, which lets the reload give back -0.25.
  material->transparencyFalloff = -0.25f;
  // 0.999 is stored as 99 percent, truncated from 99.9, so it reads back as 0.99 below.
  material->shininess = 0.999f;
  material->diffuse[0] = 1.0f;
  material->diffuse[1] = 0.5f;
  material->twoSided = 1;
  std::strcpy(material->texture.fileName, "tex.png");
  // A map strength of 0.999 is stored as 100 percent, unlike the shininess above, so the reload
  // gives 1.0.
  material->texture.strength = 0.999f;
  material->texture.tiling = 2;
  // The second texture has a strength and a scale but no file name, so no map chunk is written for
  // it and the entry's list above has none.
  material->texture2.strength = 0.5f;  // no file name: no map
  material->texture2.uScale = 3.0f;
  std::strcpy(material->bump.fileName, "bump.png");
  material->bump.strength = 0.3f;
  material->bump.uOffset = 0.25f;
  std::strcpy(material->specularMask.fileName, "mask.png");
  material->specularMask.procDataSize = 3;
  // The procedure data is taken from the SDK allocator because YzrReleaseMaterial frees it with
  // the material.
  material->specularMask.procData = static_cast<uint8_t*>(ZnxMalloc(3));
  std::memcpy(material->specularMask.procData, "\x01\x02\x03", 3);
  material->useAutoCubic = 1;
  material->autoCubicBit16 = 1;
  YzrPutMaterial(mDatabase, material);
  YzrReleaseMaterial(&material);
  ASSERT_FALSE(YzrErrorsPending());

  YzrChunk* entry = YzrFindChildChunk(MeshData(), MAT_ENTRY);
  ASSERT_NE(entry, nullptr);
  const std::vector<uint32_t> ids = Ids(entry);
  // The full order of an entry's sub-chunks is fixed; the specular-mask data follows its map, and
  // a reflection map and the auto-cubic chunk close the entry.
  EXPECT_EQ(ids, (std::vector<uint32_t>{MAT_NAME, MAT_AMBIENT, MAT_DIFFUSE, MAT_SPECULAR, MAT_SHININESS, MAT_SHIN2PCT,
                                        MAT_TRANSPARENCY, MAT_XPFALL, MAT_XPFALLIN, MAT_REFBLUR, MAT_SHADING,
                                        MAT_SELF_ILPCT, MAT_TWO_SIDE, MAT_WIRESIZE, MAT_TEXMAP, MAT_BUMPMAP,
                                        MAT_SPECMASK, MAT_SXP_SPEC_MASKDATA, MAT_REFLMAP, MAT_ACUBIC}));
  auto percent = [&](uint32_t id) {
    YzrChunk* c = YzrFindChildChunk(YzrFindChildChunk(entry, id), INT_PERCENTAGE);
    // -999 stands out from any stored percentage, so a missing chunk fails the check instead of
    // reading as 0.
    return c ? int16_t(static_cast<YzrWordData*>(YzrReadChunkData(c))->value) : int16_t(-999);
  };
  EXPECT_EQ(percent(MAT_XPFALL), 25);
  EXPECT_EQ(percent(MAT_SHININESS), 99);
  EXPECT_EQ(percent(MAT_TEXMAP), 100);
  EXPECT_EQ(percent(MAT_REFLMAP), 0);
  // The diffuse colour gets both a plain and a linear 24-bit colour.
  EXPECT_EQ(Ids(YzrFindChildChunk(entry, MAT_DIFFUSE)), (std::vector<uint32_t>{COLOR_24, LIN_COLOR_24}));
  auto* diffuse = static_cast<YzrColor24Data*>(YzrReadChunkData(YzrFindChildChunk(YzrFindChildChunk(entry, MAT_DIFFUSE), LIN_COLOR_24)));
  EXPECT_EQ(diffuse->red, 255);
  // 0.5 times 255 is 127.5, truncated to 127; 1.0 gives 255.
  EXPECT_EQ(diffuse->green, 127);
  // A map with default scales, offsets, angle and blur: three sub-chunks.
  EXPECT_EQ(Ids(YzrFindChildChunk(entry, MAT_TEXMAP)), (std::vector<uint32_t>{INT_PERCENTAGE, MAT_MAPNAME, MAT_MAP_TILING}));
  EXPECT_EQ(Ids(YzrFindChildChunk(entry, MAT_BUMPMAP)),
            (std::vector<uint32_t>{INT_PERCENTAGE, MAT_MAPNAME, MAT_MAP_TILING, MAT_MAP_UOFFSET, MAT_MAP_VOFFSET,
                                   MAT_BUMP_PERCENT}));
  YzrChunk* reflection = YzrFindChildChunk(entry, MAT_REFLMAP);
  // The reflection map is present with 0 percent and an empty map name even though no reflection
  // file was set.
  EXPECT_EQ(Ids(reflection), (std::vector<uint32_t>{INT_PERCENTAGE, MAT_MAPNAME}));
  EXPECT_STREQ(static_cast<YzrNameData*>(YzrReadChunkData(YzrFindChildChunk(reflection, MAT_MAPNAME)))->name, "");
  // The two set auto-cubic options show up together as the flag word 0x11.
  EXPECT_EQ(static_cast<YzrAutoCubicData*>(YzrReadChunkData(YzrFindChildChunk(entry, MAT_ACUBIC)))->flags, 0x11);

  YzrDatabase* reloaded = SaveAndReload();
  YzrGetMaterialByName(reloaded, "Glass", &material);
  ASSERT_NE(material, nullptr);
  EXPECT_FLOAT_EQ(material->transparencyFalloff, -0.25f);
  EXPECT_FLOAT_EQ(material->shininess, 0.99f);
  EXPECT_FLOAT_EQ(material->texture.strength, 1.0f);
  EXPECT_EQ(material->texture.tiling, 2);
  EXPECT_FLOAT_EQ(material->bump.strength, 0.3f);
  EXPECT_FLOAT_EQ(material->bump.uOffset, 0.25f);
  EXPECT_EQ(material->twoSided, 1);
  EXPECT_STREQ(material->texture2.fileName, "");
  ASSERT_EQ(material->specularMask.procDataSize, 3);
  EXPECT_EQ(material->specularMask.procData[2], 3);
  EXPECT_EQ(material->useAutoCubic, 1);
  EXPECT_EQ(material->autoCubicBit16, 1);
  YzrReleaseMaterial(&material);
  EXPECT_FALSE(YzrErrorsPending());
}

TEST_F(YzrPuttersTest, LightsAndCameras) {
  NewMeshFile();
  YzrLight* light = nullptr;
  YzrInitSpotLight(&light);
  std::strcpy(light->name, "Spot");
  light->outerRange = 100.0f;
  light->innerRange = 10.0f;
  light->spot->localShadow = 1;
  light->spot->hotspot = 30.0f;
  // The excluded object name becomes a DL_EXCLUDE chunk under the light.
  YzrAddToNameList(&light->excludes, "Box");
  YzrPutSpotLight(mDatabase, light);
  YzrReleaseLight(&light);
  YzrInitOmniLight(&light);
  std::strcpy(light->name, "Omni");
  light->colour[0] = 0.25f;
  light->attenuate = 1;
  YzrPutOmniLight(mDatabase, light);
  YzrReleaseLight(&light);

  YzrCamera* camera = nullptr;
  YzrInitCamera(&camera);
  std::strcpy(camera->name, "Cam");
  camera->fieldOfView = 45.0f;
  camera->position[2] = 5.0f;
  YzrPutCamera(mDatabase, camera);
  // Again under the same name: the old entry stays behind empty.
  YzrPutCamera(mDatabase, camera);
  ASSERT_FALSE(YzrErrorsPending());
  EXPECT_EQ(CountIn(MeshData(), NAMED_OBJECT), 3);
  EXPECT_EQ(CountIn(MeshData(), NULL_CHUNK), 1);
  YzrChunk* cameraChunk = YzrFindChunkIn(MeshData(), N_CAMERA);
  // A field of view of 45 gives a lens of 53.3333, which equals 2400 / 45.
  EXPECT_NEAR(static_cast<YzrCameraData*>(YzrReadChunkData(cameraChunk))->lens, 53.3333, 1e-4);
  EXPECT_EQ(Ids(cameraChunk), (std::vector<uint32_t>{CAM_RANGES}));
  YzrChunk* spot = YzrFindChunkIn(MeshData(), N_DIRECT_LIGHT);
  // The spot's sub-chunks come in this order, with its exclude list before the DL_SPOTLIGHT chunk.
  EXPECT_EQ(Ids(spot), (std::vector<uint32_t>{COLOR_F, DL_OUTER_RANGE, DL_INNER_RANGE, DL_MULTIPLIER, DL_EXCLUDE,
                                              DL_SPOTLIGHT}));
  EXPECT_EQ(Ids(YzrFindChildChunk(spot, DL_SPOTLIGHT)),
            (std::vector<uint32_t>{DL_SPOT_ROLL, DL_RAY_BIAS, DL_LOCAL_SHADOW, DL_LOCAL_SHADOW2}));

  // A field of view of 0 gives a lens all the same.
  camera->fieldOfView = 0.0f;
  std::strcpy(camera->name, "Zero");
  YzrPutCamera(mDatabase, camera);
  YzrReleaseCamera(&camera);
  // The camera named Zero is the second live camera, index 1, and its lens must still be a finite
  // number.
  EXPECT_TRUE(std::isfinite(
      static_cast<YzrCameraData*>(YzrReadChunkData(YzrFindChunkIn(YzrGetObjectByIndex(mDatabase, N_CAMERA, 1), N_CAMERA)))
          ->lens));

  YzrDatabase* reloaded = SaveAndReload();
  // The emptied camera entry is not counted, so the reload finds only Cam and Zero.
  EXPECT_EQ(YzrGetCameraCount(reloaded), 2);
  YzrGetCameraByName(reloaded, "Cam", &camera);
  ASSERT_NE(camera, nullptr);
  // The field of view is rebuilt from the stored lens, so it comes back within a small tolerance
  // rather than exactly.
  EXPECT_NEAR(camera->fieldOfView, 45.0, 1e-4);
  EXPECT_EQ(camera->position[2], 5.0f);
  YzrReleaseCamera(&camera);
  YzrGetSpotLightByName(reloaded, "Spot", &light);
  ASSERT_NE(light, nullptr);
  EXPECT_EQ(light->outerRange, 100.0f);
  EXPECT_EQ(light->innerRange, 10.0f);
  EXPECT_EQ(light->spot->aspect, 1.0f);
  EXPECT_EQ(light->spot->shadowed, 1);
  EXPECT_EQ(light->spot->hotspot, 30.0f);
  ASSERT_EQ(light->excludes->count, 1);
  EXPECT_STREQ(light->excludes->names[0], "Box");
  YzrReleaseLight(&light);
  YzrGetOmniLightByName(reloaded, "Omni", &light);
  ASSERT_NE(light, nullptr);
  EXPECT_EQ(light->colour[0], 0.25f);
  EXPECT_EQ(light->attenuate, 1);
  YzrReleaseLight(&light);
  EXPECT_FALSE(YzrErrorsPending());

  // Cameras go into mesh files only; a mesh file without MDATA gets one.
  YzrDatabase* bare = Load(YzrTestChunk(M3DMAGIC).Add(YzrTestChunk(M3D_VERSION).U32(3)).Bytes(), "bare.yzr");
  YzrInitCamera(&camera);
  std::strcpy(camera->name, "Late");
  YzrPutCamera(bare, camera);
  // SaveAndReload saves mDatabase, so this count relies on Load having made bare the fixture's
  // database; the camera's MDATA was added by the put.
  EXPECT_EQ(YzrGetCameraCount(SaveAndReload("bare-out.yzr")), 1);
  YzrReleaseDatabase(&mDatabase);
  YzrInitDatabase(&mDatabase);
  YzrCreateNewDatabase(mDatabase, kYzrProjectFile);
  YzrPutCamera(mDatabase, camera);
  // A project database takes no cameras, and the put reports ERR_WRONG_DATABASE.
  EXPECT_EQ(YzrLastError(), ERR_WRONG_DATABASE);
  YzrReleaseCamera(&camera);
}

TEST_F(YzrPuttersTest, SettingsAndBackgroundReplaceTheirChunks) {
  YzrDatabase* db = Load(MeshFile({YzrTestChunk(USE_SOLID_BGND)}).Bytes());
  ASSERT_NE(db, nullptr);
  YzrMeshSettings* settings = nullptr;
  YzrInitMeshSettings(&settings);
  settings->masterScale = 2.0f;
  settings->ambient[1] = 0.5f;
  YzrPutMeshSettings(db, settings);
  // Putting the settings twice must still leave one live set of their chunks, as the list below
  // shows.
  YzrPutMeshSettings(db, settings);
  YzrReleaseMeshSettings(&settings);
  YzrBackground* background = nullptr;
  YzrInitBackground(&background);
  background->solid[2] = 1.0f;
  YzrPutBackground(db, background);
  ASSERT_FALSE(YzrErrorsPending());
  // The USE_SOLID_BGND chunk from the file is gone once the background is put, and the
  // background's solid colour, bitmap and gradient chunks follow the settings.
  EXPECT_EQ(Ids(MeshData()), (std::vector<uint32_t>{MESH_VERSION, MASTER_SCALE, LO_SHADOW_BIAS, SHADOW_MAP_SIZE,
                                                    SHADOW_FILTER, RAY_BIAS, O_CONSTS, AMBIENT_LIGHT, SOLID_BGND,
                                                    BIT_MAP, V_GRADIENT}));
  EXPECT_EQ(Ids(YzrFindChildChunk(MeshData(), V_GRADIENT)),
            (std::vector<uint32_t>{COLOR_F, LIN_COLOR_F, COLOR_F, LIN_COLOR_F, COLOR_F, LIN_COLOR_F}));
  // The active kind is changed and the background put again; the reload must return 2, not the
  // kind from the first put.
  background->activeKind = 2;
  YzrPutBackground(db, background);
  YzrReleaseBackground(&background);
  YzrDatabase* reloaded = SaveAndReload();
  YzrGetMeshSettings(reloaded, &settings);
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(settings->masterScale, 2.0f);
  EXPECT_EQ(settings->ambient[1], 0.5f);
  YzrReleaseMeshSettings(&settings);
  YzrGetBackground(reloaded, &background);
  ASSERT_NE(background, nullptr);
  EXPECT_EQ(background->activeKind, 2);
  EXPECT_EQ(background->solid[2], 1.0f);
  YzrReleaseBackground(&background);
  EXPECT_FALSE(YzrErrorsPending());
}

TEST_F(YzrPuttersTest, KeyframerNodesWithTheirTracksAndParents) {
  NewMeshFile();
  YzrObjectMotion* dummy = nullptr;
  YzrInitObjectMotion(&dummy, 1, 1, 1, 0, 0);
  std::strcpy(dummy->node.name, "$$$DUMMY");
  std::strcpy(dummy->instanceName, "Arm");
  dummy->boundsMin[0] = -0.5f;
  dummy->boundsMax[0] = 0.5f;
  YzrPutObjectMotion(mDatabase, dummy);
  YzrReleaseObjectMotion(&dummy);
  YzrObjectMotion* box = nullptr;
  YzrInitObjectMotion(&box, 2, 1, 1, 0, 0);
  std::strcpy(box->node.name, "Box");
  std::strcpy(box->node.parentName, "$$$DUMMY.Arm");
  // flags2 is given a value here so the header carries flags other than the defaults.
  box->node.flags2 = 0x0002;
  box->morphSmoothing = 30.0f;
  box->position.keys[1].frame = 5;
  // The position values of a motion are untyped, so they are cast to points to set the second
  // key's value.
  static_cast<YzrPoint*>(box->position.values)[1] = {1, 2, 3};
  YzrPutObjectMotion(mDatabase, box);
  YzrReleaseObjectMotion(&box);

  YzrCameraMotion* camera = nullptr;
  YzrInitCameraMotion(&camera, 1, 1, 1, 0);
  std::strcpy(camera->node.name, "Cam");
  YzrPutCameraMotion(mDatabase, camera);
  YzrReleaseCameraMotion(&camera);
  YzrOmniMotion* omni = nullptr;
  YzrInitOmniMotion(&omni, 1, 1);
  std::strcpy(omni->node.name, "Lamp");
  YzrPutOmniMotion(mDatabase, omni);
  // Putting the omni motion twice still leaves one omni node after the reload below.
  YzrPutOmniMotion(mDatabase, omni);
  YzrReleaseOmniMotion(&omni);
  YzrSpotMotion* spot = nullptr;
  YzrInitSpotMotion(&spot, 1, 1, 1, 1, 1, 1);
  std::strcpy(spot->node.name, "Spot");
  YzrPutSpotMotion(mDatabase, spot);
  YzrReleaseSpotMotion(&spot);
  YzrKeyframerSettings* settings = nullptr;
  YzrInitKeyframerSettings(&settings);
  settings->animationLength = 40;
  settings->segmentActive = 1;
  YzrPutKeyframerSettings(mDatabase, settings);
  settings->segmentActive = 0;
  // The second put replaces the first: there is still one KFHDR and one KFCURTIME, and the reload
  // reads segmentActive as 0.
  YzrPutKeyframerSettings(mDatabase, settings);
  YzrReleaseKeyframerSettings(&settings);
  ASSERT_FALSE(YzrErrorsPending());

  YzrChunk* kfdata = YzrFindChildChunk(mDatabase->root, KFDATA);
  // The spot motion's target node, L_TARGET_NODE_TAG, comes just before its SPOTLIGHT node, and
  // the camera motion adds no target node of its own.
  EXPECT_EQ(Ids(kfdata), (std::vector<uint32_t>{KFHDR, KFCURTIME, OBJECT_NODE_TAG, OBJECT_NODE_TAG, CAMERA_NODE_TAG,
                                                L_TARGET_NODE_TAG, SPOTLIGHT_NODE_TAG, LIGHT_NODE_TAG}));
  YzrChunk* dummyNode = YzrFindChildChunk(kfdata, OBJECT_NODE_TAG);
  // Only the dummy gets an instance name and a bounding box; the box's node below has a
  // MORPH_SMOOTH chunk instead.
  EXPECT_EQ(Ids(dummyNode), (std::vector<uint32_t>{NODE_ID, NODE_HDR, INSTANCE_NAME, BOUNDBOX, PIVOT, POS_TRACK_TAG,
                                                   ROT_TRACK_TAG, SCL_TRACK_TAG}));
  EXPECT_EQ(Ids(dummyNode->next), (std::vector<uint32_t>{NODE_ID, NODE_HDR, MORPH_SMOOTH, PIVOT, POS_TRACK_TAG,
                                                         ROT_TRACK_TAG, SCL_TRACK_TAG}));
  EXPECT_EQ(Ids(YzrFindChildChunk(kfdata, SPOTLIGHT_NODE_TAG)),
            (std::vector<uint32_t>{NODE_ID, NODE_HDR, POS_TRACK_TAG, COL_TRACK_TAG, HOT_TRACK_TAG, FALL_TRACK_TAG,
                                   ROLL_TRACK_TAG}));
  // Every node header names its parent, an empty name included.
  YzrChunk* parent = YzrFindChildChunk(YzrFindChildChunk(dummyNode, NODE_HDR), PARENT_NAME);
  ASSERT_NE(parent, nullptr);
  EXPECT_STREQ(static_cast<YzrNameData*>(YzrReadChunkData(parent))->name, "");

  YzrDatabase* reloaded = SaveAndReload();
  ASSERT_NE(reloaded, nullptr);
  EXPECT_EQ(YzrGetObjectNodeCount(reloaded), 2);
  EXPECT_EQ(YzrGetOmniNodeCount(reloaded), 1);
  EXPECT_EQ(YzrGetCameraNodeCount(reloaded), 1);
  EXPECT_EQ(YzrCountNodesOfTagInDirectory(reloaded, TARGET_NODE_TAG), 0);
  YzrGetObjectMotionByName(reloaded, "Box", &box);
  ASSERT_NE(box, nullptr);
  // The parent name comes back after the save turned it into a parent id and the load turned that
  // id back into a name.
  EXPECT_STREQ(box->node.parentName, "$$$DUMMY.Arm");
  EXPECT_EQ(box->morphSmoothing, 30.0f);
  ASSERT_EQ(box->position.keyCount, 2u);
  EXPECT_EQ(box->position.keys[1].frame, 5u);
  EXPECT_EQ(static_cast<YzrPoint*>(box->position.values)[1].z, 3.0f);
  // The dummy is found by its name and instance name joined by a dot, the same text the box used
  // as its parent name.
  YzrGetObjectMotionByName(reloaded, "$$$DUMMY.Arm", &box);
  EXPECT_STREQ(box->node.parentName, "");
  EXPECT_EQ(box->morphSmoothing, 0.0f);
  EXPECT_EQ(box->boundsMin[0], -0.5f);
  YzrReleaseObjectMotion(&box);
  YzrGetKeyframerSettings(reloaded, &settings);
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(settings->animationLength, 40);
  EXPECT_EQ(settings->segmentActive, 0);
  YzrReleaseKeyframerSettings(&settings);
  EXPECT_FALSE(YzrErrorsPending());

  YzrPutCameraMotion(mDatabase, nullptr);
  EXPECT_EQ(YzrLastError(), ERR_INVALID_ARG);
  // The errors are cleared so that the next check sees only the error from the next put.
  YzrClearErrors();
  YzrReleaseDatabase(&mDatabase);
  YzrInitDatabase(&mDatabase);
  YzrCreateNewDatabase(mDatabase, kYzrProjectFile);
  YzrInitCameraMotion(&camera, 0, 0, 0, 0);
  YzrPutCameraMotion(mDatabase, camera);
  // A camera motion with no keys, put into a project database, is refused with ERR_INVALID_DATA.
  EXPECT_EQ(YzrLastError(), ERR_INVALID_DATA);
  YzrReleaseCameraMotion(&camera);
}

TEST_F(YzrPuttersTest, OnlyKeyframerSettingsGiveAHeaderAndACurrentFrame) {
  // The file is only an M3DMAGIC chunk, with no KFDATA in it, so the put must make one.
  YzrDatabase* db = Load(YzrTestChunk(M3DMAGIC).Bytes());
  ASSERT_NE(db, nullptr);
  YzrKeyframerSettings* settings = nullptr;
  YzrInitKeyframerSettings(&settings);
  YzrPutKeyframerSettings(db, settings);
  YzrReleaseKeyframerSettings(&settings);
  YzrChunk* kfdata = YzrFindChildChunk(db->root, KFDATA);
  EXPECT_EQ(Ids(kfdata), (std::vector<uint32_t>{KFHDR, KFCURTIME}));
  // A new key-framer header gets revision 5.
  EXPECT_EQ(static_cast<YzrKfHdrData*>(YzrReadChunkData(YzrFindChildChunk(kfdata, KFHDR)))->revision, 5);
}

}  // namespace
