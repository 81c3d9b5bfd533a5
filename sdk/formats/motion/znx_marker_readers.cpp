// The marker readers: each names its format, opens its motion file and sets the options its
// files want; the reader base does the rest.

#include "sdk/foundation/znx_alloc.h"
#include "sdk/formats/motion/znx_c3d_motion_file.h"
#include "sdk/formats/motion/znx_c3d_reader.h"
#include "sdk/formats/motion/znx_marker_text_file.h"
#include "sdk/formats/motion/znx_mcd_aoa_reader.h"
#include "sdk/formats/motion/znx_motion_options.h"
#include "sdk/formats/motion/znx_trc_file.h"
#include "sdk/formats/motion/znx_trc_reader.h"
#include "sdk/io/znx_io_settings.h"

namespace {

// The file opened for reading, or null with nothing left open.
template <typename File, typename... Args>
ZnxMotionFile* OpenForReading(const char* path, const char* mode, Args... args) {
  // ZnxNew passes any extra arguments to File's constructor; the C3D reader hands its IO settings
  // to the file this way.
  File* file = ZnxNew<File>(args...);
  // A file object that fails to open is deleted here, so the caller gets either an open file or
  // null and never holds a half-made one.
  if (file && file->Open(path, mode)) return file;
  ZnxDelete(file);
  return nullptr;
}

void SetOptions(ZnxIOSettings* settings, std::initializer_list<const char*> paths) {
  // With no settings object there is nothing to change, so the call does nothing.
  if (!settings) return;
  // Each listed option is only ever set to true here; options not in the list keep whatever value
  // they had.
  for (const char* path : paths) settings->SetBoolProp(path, true);
}

}  // namespace

ZnxTrcReader::ZnxTrcReader(ZnxManager* manager, int32_t id, ZnxStatus* status)
    : ZnxMotionReader(manager, id, status) {
  mDescription = "Motion Analysis TRC File Importer";
  mFormatName = "TRC";
}

ZnxMotionFile* ZnxTrcReader::CreateMotionFile(const char* path) { return OpenForReading<ZnxTrcFile>(path, "r"); }

void ZnxTrcReader::AdjustReadOptions() {
  // TRC imports as optical segments, and occluded samples take the last valid value.
  SetOptions(mIOSettings, {ZnxMotionOptions::kAsOpticalSegments, ZnxMotionOptions::kOccludedToLastValid});
}

ZnxC3dReader::ZnxC3dReader(ZnxManager* manager, int32_t id, ZnxStatus* status)
    : ZnxMotionReader(manager, id, status) {
  mDescription = "Vicon C3D File Importer";
  mFormatName = "C3D";
}

ZnxMotionFile* ZnxC3dReader::CreateMotionFile(const char* path) {
  return OpenForReading<ZnxC3dMotionFile>(path, "rb", mIOSettings);
}

void ZnxC3dReader::AdjustReadOptions() {
  SetOptions(mIOSettings, {ZnxMotionOptions::kAsOpticalSegments, ZnxMotionOptions::kOccludedToLastValid,
                           ZnxMotionOptions::kActorPrefix});
  // Timecode is read after the options are set, and only when a file is already held in mFile. The
  // cast relies on mFile having come from CreateMotionFile above, which always makes a
  // ZnxC3dMotionFile.
  if (mFile) static_cast<ZnxC3dMotionFile*>(mFile)->ReadTimecode();
}

ZnxMcdAoaReader::ZnxMcdAoaReader(ZnxManager* manager, int32_t id, ZnxStatus* status, bool mcd)
    : ZnxMotionReader(manager, id, status), mMcd(mcd) {
  // The flag picks only the description and the format name; both formats open the same
  // ZnxMarkerTextFile.
  mDescription = mcd ? "Superfluo MCD File Importer" : "Adaptive Optics AOA File Importer";
  mFormatName = mcd ? "MCD" : "AOA";
}

ZnxMotionFile* ZnxMcdAoaReader::CreateMotionFile(const char* path) {
  return OpenForReading<ZnxMarkerTextFile>(path, "r");
}

void ZnxMcdAoaReader::AdjustReadOptions() {
  // The text layout has no occlusion column, so exact-zero samples are what ReadFrame can mark as
  // occluded, and only when this option is on.
  SetOptions(mIOSettings, {ZnxMotionOptions::kAsOpticalSegments, ZnxMotionOptions::kExactZeroAsOccluded,
                           ZnxMotionOptions::kOccludedToLastValid});
}
