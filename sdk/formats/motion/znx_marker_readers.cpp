// The marker readers whose file cores come later: each names its format and refuses to open a
// file until its core is there.

#include "sdk/formats/motion/znx_c3d_reader.h"
#include "sdk/formats/motion/znx_htr_reader.h"
#include "sdk/formats/motion/znx_mcd_aoa_reader.h"
#include "sdk/formats/motion/znx_trc_reader.h"
#include "sdk/io/znx_pending_format_plugins.h"

ZnxTrcReader::ZnxTrcReader(ZnxManager* manager, int32_t id, ZnxStatus* status)
    : ZnxMotionReader(manager, id, status) {
  mDescription = "Motion Analysis TRC File Importer";
  mFormatName = "TRC";
}

bool ZnxTrcReader::FileOpen(const char*) { return ZnxRefusePendingRead(mStatus, "Motion Analysis TRC"); }

ZnxC3dReader::ZnxC3dReader(ZnxManager* manager, int32_t id, ZnxStatus* status)
    : ZnxMotionReader(manager, id, status) {
  mDescription = "Vicon C3D File Importer";
  mFormatName = "C3D";
}

bool ZnxC3dReader::FileOpen(const char*) { return ZnxRefusePendingRead(mStatus, "Vicon C3D"); }

ZnxMcdAoaReader::ZnxMcdAoaReader(ZnxManager* manager, int32_t id, ZnxStatus* status, bool mcd)
    : ZnxMotionReader(manager, id, status), mMcd(mcd) {
  mDescription = mcd ? "Superfluo MCD File Importer" : "Adaptive Optics AOA File Importer";
  mFormatName = mcd ? "MCD" : "AOA";
}

bool ZnxMcdAoaReader::FileOpen(const char*) { return ZnxRefusePendingRead(mStatus, mFormatName.CStr()); }

ZnxHtrReader::ZnxHtrReader(ZnxManager* manager, int32_t id, ZnxStatus* status)
    : ZnxMotionTextReader(manager, id, status) {}

bool ZnxHtrReader::FileOpen(const char*) { return ZnxRefusePendingRead(mStatus, "Motion Analysis HTR"); }
