#pragma once
// The base of the marker-trajectory readers (TRC, C3D, MCD, AOA): the format gives a motion
// file object and its option defaults, the base reads header, names and frames through it and
// builds the scene: one optical marker node per marker, uniquely named, under a reference node
// named after the format ("TRC:optical"), with translation and occlusion curves in a take named
// after the file.
//
// Counts from the file are bounded before anything is made for them: the marker count by the
// size of the file, the markers a frame adds beyond the header's by kMaxExtraMarkers, and the
// keys of all markers over all frames by the size of the file. A failing read adds nothing to
// the scene.

#include <cstdint>

#include "sdk/foundation/znx_array.h"
#include "sdk/foundation/znx_string.h"
#include "sdk/foundation/znx_time.h"
#include "sdk/io/znx_format_reader.h"

class ZnxMotionFile;
class ZnxMotionFrame;
class ZnxNode;
class ZnxReadProgress;
class ZnxScene;

class ZnxMotionReader : public ZnxFormatReader {
 public:
  static constexpr int32_t kMaxExtraMarkers = 4096;
  // Keys per byte of the file that all markers over all frames may take, beyond a floor.
  static constexpr int64_t kKeysPerFileByte = 8;
  static constexpr int64_t kKeyFloor = int64_t(1) << 20;

  ZnxMotionReader(ZnxManager* manager, int32_t id, ZnxStatus* status);
  ~ZnxMotionReader() override;

  bool FileOpen(const char* fileName) override;
  using ZnxFormatReader::FileOpen;
  bool FileClose() override;
  bool IsFileOpen() override { return mFile != nullptr; }
  bool GetReadOptions(bool parse) override;
  bool Read(ZnxDocument* document) override;
  // The importer's progress: a read reports the frames read, then the markers' curves made.
  void SetProgress(ZnxProgress* progress) override { mProgress = progress; }

  // The format's motion file, opened for reading; null (nothing left behind) when it cannot be.
  virtual ZnxMotionFile* CreateMotionFile(const char* path) = 0;
  // Format values of the import options, after the header's.
  virtual void AdjustReadOptions() = 0;

  const char* GetDescription() const { return mDescription.CStr(); }
  const char* GetFormatName() const { return mFormatName.CStr(); }

 protected:
  void Fail(const char* message);

  ZnxMotionFile* mFile = nullptr;
  ZnxString mFileName;
  ZnxString mDescription;
  ZnxString mFormatName;

 private:
  // The options pass of the open file has run: a read runs it first otherwise, so that the
  // file's frame count and rate are known however the importer was driven.
  bool mOptionsRead = false;
  ZnxProgress* mProgress = nullptr;
  ZnxReadProgress* mReadProgress = nullptr;
  struct Markers;
  struct Header {
    int32_t markerCount = 0;
    ZnxTime start;
    int32_t frameCount = 0;
    double rate = 0.0;
    double scale = 0.0;
  };

  // False, with the status set, when the file's header cannot be read.
  bool ReadHeader(Header& header);
  // The size of the open file, 0 when unknown.
  int64_t FileBytes() const;
  bool ReadNames(Markers& markers, int32_t markerCount);
  bool ReadFrames(Markers& markers, int32_t markerCount, int32_t frameCount, ZnxTime period);
  bool FitsTheFile(int64_t markers, int64_t frames) const;
  void CreateMarkerNodes(Markers& markers, int32_t markerCount);
  ZnxNode* CreateReferenceNode(Markers& markers);
  void CreateMarkerAnimation(ZnxScene* scene, Markers& markers, const char* takeName, ZnxTime start,
                             ZnxTime period, int32_t frameCount, double scale);
};
