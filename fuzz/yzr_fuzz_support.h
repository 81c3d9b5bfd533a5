#pragma once
// What the YZR fuzz targets share: one read of a file through the reader, and the check that the
// chunk toolkit's per-thread state is idle after an input.

#include <cstdint>

#include "fuzz/fuzz_scene_context.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/formats/yzr/toolkit/yzr_errors.h"
#include "sdk/formats/yzr/znx_yzr_reader.h"
#include "sdk/scene/znx_scene.h"

// Reads the file into the scene with the YZR reader; true when the read succeeded.
inline bool YzrFuzzRead(FuzzSceneContext& context, ZnxScene* scene, const char* path) {
  ZnxStatus status;
  ZnxYzrReader reader(context.Manager(), 0, &status);
  reader.FileOpen(path);
  const bool read = reader.Read(scene);
  reader.FileClose();
  return read;
}

// True when the toolkit holds nothing from the last input: no open file, no current file, no
// node list and no status to report to.
inline bool YzrToolkitIsIdle() {
  for (int32_t slot = 0; slot < YzrGetFileTableCount(); ++slot) {
    if (YzrIsFileSlotOpen(uint8_t(slot))) return false;
  }
  return !YzrGetCurrentFile() && !YzrNodeListHead() && !YzrNodeListTail() && !YzrStatusSink();
}
