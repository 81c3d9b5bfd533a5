#pragma once
// The base of the marker-trajectory writers (TRC, C3D, MCD, AOA): it collects the selected
// marker nodes, samples their global positions and occlusion frame by frame over the export
// range, and hands header, names and frames to the format's motion file, which formats them.
// Positions leave in scene units (centimetres); each format converts them itself.
//
// The file is written beside its target under a temporary name and takes the target's place
// only when every write and the close succeeded: a failed export leaves no file behind. The
// scene is left as it was: positions are sampled through the evaluator, pivots and all.

#include <cstdint>

#include "sdk/foundation/znx_array.h"
#include "sdk/foundation/znx_replacing_file.h"
#include "sdk/foundation/znx_string.h"
#include "sdk/foundation/znx_time.h"
#include "sdk/foundation/znx_vector4.h"
#include "sdk/io/znx_format_writer.h"

class ZnxAnimCurve;
class ZnxAnimLayer;
class ZnxAnimStack;
class ZnxMotionFile;
class ZnxNode;

class ZnxMotionWriter : public ZnxFormatWriter {
 public:
  ZnxMotionWriter(ZnxManager* manager, int32_t id, ZnxStatus* status);
  ~ZnxMotionWriter() override;

  bool FileCreate(const char* fileName) override;
  using ZnxFormatWriter::FileCreate;
  bool FileClose() override;
  bool IsFileOpen() override { return mFile != nullptr; }
  void GetWriteOptions() override { AdjustWriteOptions(); }
  bool Write(ZnxDocument* document) override;
  // The base writer's scene hooks have no say in a write; these two have.
  void PrepareSceneForWrite(ZnxScene*) override {}
  void RestoreSceneAfterWrite(ZnxScene*) override {}

  // False stops the write before anything is written (with the writer's own message).
  virtual bool PreprocessScene(ZnxDocument*) { return true; }
  virtual bool PostprocessScene(ZnxDocument*) { return true; }
  // The format's motion file, opened for writing on the path; null (nothing left open) when
  // it cannot be.
  virtual ZnxMotionFile* CreateMotionFile(const char* path) = 0;
  // Format values of the export options.
  virtual void AdjustWriteOptions() = 0;

  const char* GetDescription() const { return mDescription.CStr(); }

  // The nodes written: depth first from the node, each before its children, the selected
  // ones that are no optical reference.
  static void CollectMarkers(ZnxNode* from, ZnxArray<ZnxNode*>& markers);
  // A node's name after its last ':' (an actor or namespace prefix).
  static ZnxString MarkerName(const ZnxNode* node);
  // Each marker's curve of its "Occlusion" property in the layer (null where it has none).
  static void FindOcclusionCurves(const ZnxArray<ZnxNode*>& markers, ZnxAnimLayer* layer,
                                  ZnxArray<ZnxAnimCurve*>& curves);
  // Every marker's global position at the time and its occlusion: 1.0 when its occlusion curve
  // (one per marker, or none: gaps as valid data) is above 0.5 there, else 0.0.
  static void SampleFrame(ZnxVector4* samples, const ZnxArray<ZnxNode*>& markers,
                          ZnxAnimCurve* const* occlusionCurves, ZnxTime time);

 protected:
  void Fail(const char* message);

  ZnxMotionFile* mFile = nullptr;
  ZnxString mDescription;

 private:
  // Closes and forgets the motion file; with commit, moves it into place. False when the
  // close or the move failed.
  bool Finish(bool commit);
  bool WriteScene(ZnxScene* scene);

  ZnxReplacingFile mTarget;
};
