#pragma once
// The DXF writer: an ASCII drawing with a fixed header, a LAYER table of one layer per mesh
// node (coloured through the nearest colour number of its last material), empty BLOCKS, and
// one polyface POLYLINE per mesh node, triangulated, in world coordinates, its deformations
// baked when asked. Points go out on the drawing's axes (Z up), turned from the scene's own,
// and faces keep their corners' order.
//
// The writer works on a copy of the scene, so the scene it was given is left as it was; the
// file is written under a temporary name and takes its target's place only when written in
// full. Lines end with LF.

#include <cstdint>
#include <string>

#include "sdk/foundation/znx_affine_matrix.h"
#include "sdk/foundation/znx_replacing_file.h"
#include "sdk/foundation/znx_text_file_writer.h"
#include "sdk/io/znx_format_writer.h"

class ZnxMesh;
class ZnxNode;

class ZnxDxfWriter : public ZnxFormatWriter {
 public:
  ZnxDxfWriter(ZnxManager* manager, int32_t id, ZnxStatus* status);
  ~ZnxDxfWriter() override;

  bool FileCreate(const char* fileName) override;
  using ZnxFormatWriter::FileCreate;
  bool FileClose() override;
  bool IsFileOpen() override { return mTarget.IsActive(); }
  void GetWriteOptions() override {}
  bool Write(ZnxDocument* document) override;
  void PrepareSceneForWrite(ZnxScene*) override {}
  void RestoreSceneAfterWrite(ZnxScene*) override {}

  // The colour number of the node's material (its diffuse colour times its factor); 0 for a
  // node without that material.
  static int32_t MaterialColourNumber(ZnxNode* node, int32_t material);

 private:
  void Pair(const char* code, const char* value);
  void Pair(const char* code, int64_t value);
  void Coordinate(const char* code, double value);
  void WritePolyline(ZnxNode* node, ZnxMesh* mesh);

  ZnxReplacingFile mTarget;
  ZnxTextFileWriter mFile;
  bool mTriangulate = true;
  bool mApplyDeformation = true;
  // From the scene's axes to the drawing's (Z up), for the write under way.
  ZnxAffineMatrix mDrawingAxes;
};
