#pragma once
// The OBJ writer: every mesh of the scene, triangulated, in world coordinates ("v", "vt", "vn"
// and "f" lines numbered across the file), its materials in an MTL library beside the file and
// their diffuse texture files copied next to it; deformed meshes baked when asked.
//
// The writer works on a copy of the scene, so the scene it was given is left as it was. The OBJ
// and MTL files are written under temporary names and take their targets' places only when
// both were written in full; a failed export leaves no file behind. Texture copies are regular
// files only, made beside the OBJ file under their plain names, never over an existing file.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "sdk/foundation/znx_replacing_file.h"
#include "sdk/foundation/znx_string.h"
#include "sdk/foundation/znx_text_file_writer.h"
#include "sdk/io/znx_format_writer.h"

class ZnxMesh;
class ZnxNode;
class ZnxSurfaceMaterial;
class ZnxTexture;

class ZnxObjWriter : public ZnxFormatWriter {
 public:
  ZnxObjWriter(ZnxManager* manager, int32_t id, ZnxStatus* status);
  ~ZnxObjWriter() override;

  bool FileCreate(const char* fileName) override;
  using ZnxFormatWriter::FileCreate;
  bool FileClose() override;
  bool IsFileOpen() override { return mObjTarget.IsActive(); }
  void GetWriteOptions() override {}
  bool Write(ZnxDocument* document) override;
  void PrepareSceneForWrite(ZnxScene*) override {}
  void RestoreSceneAfterWrite(ZnxScene*) override {}

  // The library of an OBJ path: its extension replaced by ".mtl" (folders and case kept).
  static std::string MaterialLibraryPath(const std::string& objPath);

 private:
  struct MaterialRecord {
    ZnxSurfaceMaterial* material;
    ZnxTexture* texture;
    std::string name;
  };

  // Triangulates every mesh, NURBS and patch below the node (of the copy) and notes whether
  // any has a material or a diffuse texture.
  void ScanMaterials(ZnxNode* root);
  void WriteMesh(ZnxNode* node, ZnxMesh* mesh);
  // The record name of a (material, texture) pair, its library entry written when new.
  const std::string& RecordName(ZnxSurfaceMaterial* material, ZnxTexture* texture, bool keepName);
  std::string UniqueName(const std::string& name);
  // ---- the library (znx_mtl_writer.cpp)
  bool OpenMaterialFile();
  bool CloseMaterialFile(bool commit);
  void WriteMaterial(const std::string& name, ZnxSurfaceMaterial* material, ZnxTexture* texture);
  bool CopyTexture(const char* source);
  void Notify(const std::string& text);
  // Removes the texture copies this export made.
  void RemoveCopies();

  ZnxReplacingFile mObjTarget;
  ZnxReplacingFile mMtlTarget;
  ZnxTextFileWriter mObj;
  ZnxTextFileWriter mMtl;
  std::string mObjFileName;
  std::string mMtlFileName;
  bool mDeformation = true;
  bool mTriangulate = true;
  bool mHasMaterials = false;
  int64_t mNextVertex = 1;
  int64_t mNextUV = 1;
  int64_t mNextNormal = 1;
  ZnxSurfaceMaterial* mDefaultMaterial = nullptr;
  std::vector<MaterialRecord> mRecords;
  std::set<std::string> mUsedNames;
  std::vector<std::string> mCopies;
};
