// The marker writers: each names its format, opens its motion file and sets the export options
// its files want; the writer base does the rest.

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/formats/motion/znx_c3d_motion_file.h"
#include "sdk/formats/motion/znx_c3d_writer.h"
#include "sdk/formats/motion/znx_marker_text_file.h"
#include "sdk/formats/motion/znx_mcd_aoa_writer.h"
#include "sdk/formats/motion/znx_motion_options.h"
#include "sdk/formats/motion/znx_motion_scene_utils.h"
#include "sdk/formats/motion/znx_trc_file.h"
#include "sdk/formats/motion/znx_trc_writer.h"
#include "sdk/io/znx_io_settings.h"

namespace {

// The file opened for writing, or null with nothing left open.
template <typename File, typename... Args>
ZnxMotionFile* OpenForWriting(const char* path, const char* mode, Args... args) {
  // Same pattern as for reading: on a failed open the object is deleted and null is returned.
  File* file = ZnxNew<File>(args...);
  if (file && file->Open(path, mode)) return file;
  ZnxDelete(file);
  return nullptr;
}

void SetOption(ZnxIOSettings* settings, const char* path, bool value) {
  // With no settings object the option is left as it is.
  if (settings) settings->SetBoolProp(path, value);
}

}  // namespace

ZnxTrcWriter::ZnxTrcWriter(ZnxManager* manager, int32_t id, ZnxStatus* status)
    : ZnxMotionWriter(manager, id, status) {
  mDescription = "Motion Analysis TRC File Exporter";
}

ZnxMotionFile* ZnxTrcWriter::CreateMotionFile(const char* path) { return OpenForWriting<ZnxTrcFile>(path, "w"); }

void ZnxTrcWriter::AdjustWriteOptions() {
  // For TRC, gaps are not exported as valid data, and positions are not taken from global
  // positions.
  SetOption(mIOSettings, ZnxMotionOptions::kExportGapsAsValidData, false);
  SetOption(mIOSettings, ZnxMotionOptions::kExportFromGlobalPosition, false);
}

ZnxC3dWriter::ZnxC3dWriter(ZnxManager* manager, int32_t id, ZnxStatus* status)
    : ZnxMotionWriter(manager, id, status) {
  mDescription = "Vicon C3D File Exporter";
}

ZnxMotionFile* ZnxC3dWriter::CreateMotionFile(const char* path) {
  return OpenForWriting<ZnxC3dMotionFile>(path, "wb", mIOSettings);
}

void ZnxC3dWriter::AdjustWriteOptions() {
  SetOption(mIOSettings, ZnxMotionOptions::kExportGapsAsValidData, false);
  // C3D adds the real-number format option to the two options TRC also sets.
  SetOption(mIOSettings, ZnxMotionOptions::kExportC3DRealFormat, true);
  SetOption(mIOSettings, ZnxMotionOptions::kExportFromGlobalPosition, false);
}

bool ZnxC3dWriter::PreprocessScene(ZnxDocument*) {
  using namespace ZnxMotionOptions;
  // Without settings, count is 0 and rate is 0.0, so the check below fails.
  const int32_t count = mIOSettings ? mIOSettings->GetIntProp(kExportFrameCount, 0) : 0;
  const ZnxTime start = mIOSettings ? mIOSettings->GetTimeProp(kExportStart, ZnxTime(0)) : ZnxTime(0);
  const double rate = mIOSettings ? mIOSettings->GetDoubleProp(kExportFrameRate, 0.0) : 0.0;
  // The start is rounded to the nearest frame. For example, 1.0 s at 30 fps gives first 30, and a
  // count of 100 then gives last 129.
  const int64_t first = ZnxNearestIntegerHalfUp(start.GetSecondDouble() * rate);
  const int64_t last = first + count - 1;
  // At least one frame is needed, and both ends must lie in 0..65535. A count of 0 makes last
  // equal first - 1 and fails. A first frame of 65520 with 20 frames gives last 65539 and also
  // fails.
  if (count >= 1 && first >= 0 && first <= 65535 && last >= 0 && last <= 65535) return true;
  Fail("Vicon C3D only support frame range [0, 65536]");
  return false;
}

ZnxMcdAoaWriter::ZnxMcdAoaWriter(ZnxManager* manager, int32_t id, ZnxStatus* status, bool mcd)
    : ZnxMotionWriter(manager, id, status), mMcd(mcd) {
  // The flag chooses only the description; both formats write through ZnxMarkerTextFile.
  mDescription = mcd ? "Superfluo MCD File Exporter" : "Adaptive Optics AOA File Exporter";
}

ZnxMotionFile* ZnxMcdAoaWriter::CreateMotionFile(const char* path) {
  return OpenForWriting<ZnxMarkerTextFile>(path, "w");
}

void ZnxMcdAoaWriter::AdjustWriteOptions() {
  // Only the global-position option is set here; the gap option is left as the settings have it.
  SetOption(mIOSettings, ZnxMotionOptions::kExportFromGlobalPosition, false);
}
