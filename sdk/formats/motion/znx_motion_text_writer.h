#pragma once
// What the skeleton writers (ASF, AMC, BVH, HTR) share: one text core per file, the checks at
// the head of every write, and the file's life: it is written beside its target under a
// temporary name and takes the target's place only when the write and the close succeeded, so
// a failed export leaves no file behind.

#include <cstdint>

#include "sdk/foundation/znx_replacing_file.h"
#include "sdk/foundation/znx_string.h"
#include "sdk/io/znx_format_writer.h"

class ZnxDocument;
class ZnxMotionTokenizer;
class ZnxScene;

class ZnxMotionTextWriter : public ZnxFormatWriter {
 public:
  ZnxMotionTextWriter(ZnxManager* manager, int32_t id, ZnxStatus* status);
  ~ZnxMotionTextWriter() override;

  bool FileCreate(const char* fileName) override;
  using ZnxFormatWriter::FileCreate;
  bool FileClose() override;
  bool IsFileOpen() override { return mCore != nullptr; }
  bool Write(ZnxDocument* document) override;
  void PrepareSceneForWrite(ZnxScene*) override {}
  void RestoreSceneAfterWrite(ZnxScene*) override {}

 protected:
  // The format's core, constructed with reports off.
  virtual ZnxMotionTokenizer* CreateCore() = 0;
  // The write proper, on an open file; false with the status set.
  virtual bool WriteScene(ZnxScene* scene) = 0;
  void Fail(const char* message);
  // The bool option at the path, or the fallback when it is missing.
  bool Option(const char* path, bool fallback) const;

  ZnxMotionTokenizer* mCore = nullptr;

 private:
  // Closes and forgets the core; with commit the file takes its target's place. False when the
  // close or the move failed.
  bool Finish(bool commit);

  ZnxReplacingFile mTarget;
};
