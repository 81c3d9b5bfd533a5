#pragma once
// The OBJ reader plug-in. It reads the file into pools of positions, texture coordinates and
// normals and into groups of faces, then builds one node with one mesh per group, under a
// reference node named after the file when the "ReferenceNode" option is on. Materials come
// from the ".mtl" libraries beside the file, rational B-spline surfaces become NURBS nodes as
// soon as their block ends. Problems that do not stop the read are reported to the user
// notification's "Reading or writing file." entry.

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "sdk/foundation/znx_file.h"
#include "sdk/foundation/znx_string.h"
#include "sdk/foundation/znx_vector2.h"
#include "sdk/foundation/znx_vector4.h"
#include "sdk/formats/dxfobj/znx_obj_pool.h"
#include "sdk/io/znx_format_reader.h"
#include "sdk/object/znx_name_map.h"
#include "sdk/utils/znx_renaming_strategy.h"

class ZnxProgress;
class ZnxReadProgress;

class ZnxMesh;
class ZnxNode;
class ZnxObjGroup;
class ZnxObjStatementReader;
class ZnxSurfaceMaterial;
class ZnxTexture;
struct ZnxObjSurface;

class ZnxObjReader : public ZnxFormatReader {
 public:
  ZnxObjReader(ZnxManager* manager, int32_t id, ZnxStatus* status);
  ~ZnxObjReader() override;
  ZnxObjReader(const ZnxObjReader&) = delete;
  ZnxObjReader& operator=(const ZnxObjReader&) = delete;

  bool FileOpen(const char* fileName) override;
  bool FileClose() override;
  bool IsFileOpen() override { return mFile.IsOpen(); }
  bool GetReadOptions(bool) override { return true; }
  // The importer's progress: a read reports the bytes of the file read, then the faces built.
  void SetProgress(ZnxProgress* progress) override { mProgress = progress; }
  bool Read(ZnxDocument* document) override;

  // Reads OBJ text held in memory into the scene as if it were the open file's content;
  // material libraries and textures are looked for beside the open file, and without one
  // nothing outside the text is read. Read uses it; the fuzz target calls it directly.
  bool ReadText(std::string_view text, ZnxScene* scene);

  // The user notification entry ("Reading or writing file.") that this reader raises.
  static constexpr int32_t kNotificationEntry = 7;

 private:
  friend struct ZnxObjSurface;
  // Read's and ReadText's two halves: the statements into the reader's lists (nothing of the
  // text is kept), then the nodes and meshes from those lists.
  bool ParseStatements(ZnxObjStatementReader& reader, ZnxScene* scene);
  bool BuildScene(ZnxScene* scene);

  // Statement parsing.
  // False at a statement that fails the read; `failed` is then its keyword.
  bool ParseStatementList(ZnxObjStatementReader& reader, ZnxScene* scene, std::string& failed);
  // "v", "vn", "vt" or "vp"; false when it fails the read.
  bool ParsePoolStatement(std::string_view keyword, std::string_view rest);
  bool ParseFace(std::string_view rest);
  void UseMaterial(std::string_view rest);
  void SetCurveType(std::string_view rest);
  bool ReadSurfaceBlock(ZnxObjStatementReader& reader, std::string_view rest, ZnxScene* scene);
  void SkipCurveBlock(ZnxObjStatementReader& reader);
  ZnxObjGroup* CurrentGroup();
  void Notify(const ZnxString& text);

  // Scene building.
  bool BuildNodes(ZnxScene* scene);
  // With `lastMesh` the positions are let go once the mesh has its own.
  ZnxMesh* BuildMesh(const ZnxObjGroup& group, ZnxNode* node, bool lastMesh);
  ZnxNode* BuildSurfaceNode(const ZnxObjSurface& surface, ZnxScene* scene);
  // The groups and the position, texture-coordinate and normal lists: what one read collects.
  void FreeGroups();

  // Material libraries.
  bool OpenMaterialLibraries(std::string_view rest);
  bool ReadMaterial(const ZnxString& name, ZnxSurfaceMaterial*& material, ZnxTexture*& texture);
  void IndexMaterialLibrary(size_t library);
  void CloseMaterialLibraries();
  // A name read from a file, resolved in the OBJ file's folder; empty when it would leave it.
  ZnxString ResolveSideFile(std::string_view name) const;

  ZnxFile mFile;
  ZnxString mFileName;
  ZnxProgress* mProgress = nullptr;
  // The progress of the read under way (none for a text read from memory); the faces built so
  // far count the building phase.
  ZnxReadProgress* mReadProgress = nullptr;
  int64_t mFacesBuilt = 0;
  bool mCancelled = false;
  bool mReferenceNode = true;
  ZnxNameCounter mRenamer;
  bool mMaterialsInUse = false;
  bool mTexturesSeen = false;
  // Faces left out of this read: too few corners once unknown positions are left out.
  int64_t mDroppedFaces = 0;
  ZnxNameMap mGroups;
  ZnxNameMap mMaterials;
  ZnxNameMap mTextures;
  std::vector<std::string> mMaterialLibraries;
  // Each library is read once however often it is listed, and its names are indexed once:
  // a name's library and where its statements start.
  std::unordered_set<std::string> mLoadedLibraries;
  std::unordered_map<std::string, std::pair<size_t, size_t>> mMaterialIndex;
  ZnxObjPool<ZnxVector4> mPositions;
  ZnxObjPool<ZnxVector2> mUvs;
  ZnxObjPool<ZnxVector4> mNormals;

  // Parser state of one read.
  ZnxString mGroupName;
  ZnxObjGroup* mGroup = nullptr;
  int32_t mSmoothingGroup = 0;
  ZnxSurfaceMaterial* mMaterial = nullptr;
  ZnxTexture* mTexture = nullptr;
  int32_t mCurveType = 0;
  bool mRational = false;
  int32_t mDegreeU = 0;
  int32_t mDegreeV = 0;
  std::set<std::string> mNotified;
};
