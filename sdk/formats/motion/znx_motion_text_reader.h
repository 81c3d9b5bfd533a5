#pragma once
// What the skeleton readers (ASF, AMC, BVH, HTR) share: one text core per open file, the file
// name, the checks at the head of every read, and the import options pass. A read on a file
// whose options were not asked for runs that pass first, so that the frame count and rate of
// the file are known whichever way the importer was driven.

#include <cstdint>

#include "sdk/foundation/znx_string.h"
#include "sdk/io/znx_format_reader.h"

class ZnxDocument;
class ZnxMotionTokenizer;
class ZnxScene;

// The scene to read into, or null with the status set ("Invalid document handle", "Document
// not supported", "File not opened", code 1).
ZnxScene* ZnxMotionReadTarget(ZnxDocument* document, bool fileOpen, ZnxStatus* status);

class ZnxMotionTextReader : public ZnxFormatReader {
 public:
  ZnxMotionTextReader(ZnxManager* manager, int32_t id, ZnxStatus* status);
  ~ZnxMotionTextReader() override;

  bool FileOpen(const char* fileName) override;
  using ZnxFormatReader::FileOpen;
  bool FileClose() override;
  bool IsFileOpen() override { return mCore != nullptr; }
  bool GetReadOptions(bool parse) override;
  bool Read(ZnxDocument* document) override;
  // The importer's progress: a read reports how much of the file its lines have taken.
  void SetProgress(ZnxProgress* progress) override { mProgress = progress; }

  const char* GetFileName() const { return mFileName.CStr(); }

 protected:
  // The format's core, constructed with reports off; null when the format has none yet.
  virtual ZnxMotionTokenizer* CreateCore() = 0;
  // The options pass of an open file.
  virtual bool ReadOptions() = 0;
  // The read proper, on an open file whose options were read.
  virtual bool ReadScene(ZnxScene* scene) = 0;
  void Fail(int32_t code, const char* message);
  // The bool option of the format's group ("Import|AdvOptGrp|FileFormat|Acclaim_ASF"), or the
  // fallback when it is missing.
  bool FormatOption(const char* group, const char* name, bool fallback) const;
  // The take record of a read: from "MotionStart" over "MotionFrameCount" frames of the import
  // frame period, and the scene's active take. False when the span leaves the time range.
  bool RecordTake(ZnxScene* scene, const char* takeName);

  ZnxMotionTokenizer* mCore = nullptr;
  ZnxProgress* mProgress = nullptr;
  ZnxString mFileName;

 private:
  bool mOptionsRead = false;
};
