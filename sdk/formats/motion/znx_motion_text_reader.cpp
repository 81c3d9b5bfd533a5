/*
 * Common plumbing of the text motion readers, built around one tokenizer core per open file and a
 * flag that records whether the options pass ran. Opening or closing a file resets both, so each
 * file gets its own options pass. Read checks the target and makes sure options were read. It then
 * installs a line callback that turns the core's running byte count into progress, and hands over
 * to the subclass's ReadScene. RecordTake turns the IO settings' start, frame count and frame
 * period into the take span.
 */
#include "sdk/formats/motion/znx_motion_text_reader.h"

#include <string>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_file_utils.h"
#include "sdk/foundation/znx_path_utils.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/formats/motion/znx_motion_options.h"
#include "sdk/formats/motion/znx_motion_scene_utils.h"
#include "sdk/formats/motion/znx_motion_tokenizer.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/io/znx_read_progress.h"
#include "sdk/scene/znx_scene.h"

ZnxScene* ZnxMotionReadTarget(ZnxDocument* document, bool fileOpen, ZnxStatus* status) {
  const char* problem = nullptr;
  ZnxScene* scene = nullptr;
  // The checks run in this order, so a null document is reported as such even when no file is
  // open.
  if (!document) {
    problem = "Invalid document handle";
  } else if (!(scene = ZnxObjectCast<ZnxScene>(document))) {
    problem = "Document not supported";
  } else if (!fileOpen) {
    problem = "File not opened";
  }
  if (!problem) return scene;
  // Every one of these problems is reported under the unknown-error code.
  if (status) status->SetCodeFormatted(ZnxStatus::UnknownError, "%s", problem);
  return nullptr;
}

ZnxMotionTextReader::ZnxMotionTextReader(ZnxManager* manager, int32_t id, ZnxStatus* status)
    : ZnxFormatReader(manager, id, status) {}

ZnxMotionTextReader::~ZnxMotionTextReader() {
  ZnxDelete(mCore);
  mCore = nullptr;
}

void ZnxMotionTextReader::Fail(int32_t code, const char* message) {
  if (mStatus) mStatus->SetCodeFormatted(code, "%s", message);
}

bool ZnxMotionTextReader::FileOpen(const char* fileName) {
  // Any current core is dropped first, so a reader holds at most one file.
  if (mCore) FileClose();
  mCore = CreateCore();
  // A null core from CreateCore fails the same way as a file that would not open.
  if (mCore && fileName && mCore->Open(fileName, "r")) {
    mFileName = fileName;
    // A newly opened file needs its own options pass before Read.
    mOptionsRead = false;
    return true;
  }
  if (mCore) FileClose();
  Fail(ZnxStatus::UnknownError, "File not opened");
  return false;
}

bool ZnxMotionTextReader::FileClose() {
  if (!mCore) {
    Fail(ZnxStatus::UnknownError, "File not opened");
    return false;
  }
  ZnxDelete(mCore);
  mCore = nullptr;
  mFileName = "";
  mOptionsRead = false;
  return true;
}

bool ZnxMotionTextReader::GetReadOptions(bool) {
  if (!mCore) {
    Fail(ZnxStatus::UnknownError, "File not opened");
    return false;
  }
  // The parse flag is ignored: the pass always runs, and its result decides whether Read may go
  // on.
  mOptionsRead = ReadOptions();
  return mOptionsRead;
}

bool ZnxMotionTextReader::Read(ZnxDocument* document) {
  ZnxScene* scene = ZnxMotionReadTarget(document, mCore != nullptr, mStatus);
  if (!scene) return false;
  if (!mOptionsRead && !GetReadOptions(true)) return false;
  ZnxReadProgress progress(mProgress);
  // Progress runs from 0 to 100 over the file's size in bytes, which is the scale of the
  // cumulative byte count the core passes to the callback.
  progress.BeginPhase((std::string("Reading ") + ZnxPathUtils::GetFileName(mFileName.CStr(), true).CStr()).c_str(), 0.0,
                      100.0, double(ZnxFileUtils::Size(mFileName.CStr())));
  // A line that the host answers with a stop ends the input there.
  mCore->SetLineCallback(
      [](void* context, int64_t bytes) { return static_cast<ZnxReadProgress*>(context)->Advance(double(bytes)); },
      &progress);
  const bool read = ReadScene(scene);
  // ReadScene may have closed the core, so it is checked before the callback, which points at this
  // local progress object, is removed.
  if (mCore) mCore->SetLineCallback(nullptr, nullptr);
  progress.EndPhase();
  return read;
}

bool ZnxMotionTextReader::FormatOption(const char* group, const char* name, bool fallback) const {
  if (!mIOSettings) return fallback;
  ZnxString path(group);
  path += "|";
  path += name;
  return mIOSettings->GetBoolProp(path.CStr(), fallback);
}

bool ZnxMotionTextReader::RecordTake(ZnxScene* scene, const char* takeName) {
  // Without settings, the take starts at 0 and has no frames.
  const ZnxTime start = mIOSettings ? mIOSettings->GetTimeProp(ZnxMotionOptions::kStart, ZnxTime(0)) : ZnxTime(0);
  const int32_t count = mIOSettings ? mIOSettings->GetIntProp(ZnxMotionOptions::kFrameCount, 0) : 0;
  int64_t stop = start.Get();
  // Stop is the time of the last frame, start plus period times (count - 1). Three frames of
  // period P give stop = start + 2P; a count of 0 or less leaves stop at start.
  if (count > 0) {
    ZnxTime period;
    if (mIOSettings) mIOSettings->GetImportTiming().GetFramePeriod(period);
    int64_t span = 0;
    // An overflow in the product or the sum returns false before the scene is touched.
    if (__builtin_mul_overflow(period.Get(), int64_t(count) - 1, &span) ||
        __builtin_add_overflow(start.Get(), span, &stop)) {
      return false;
    }
  }
  ZnxSetMotionTake(scene, takeName, start, ZnxTime(stop));
  return true;
}
