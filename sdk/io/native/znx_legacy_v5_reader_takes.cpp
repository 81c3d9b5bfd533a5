// Takes of a version-5 file: the take list that the read options gather, and the take
// animation of the read, which is not read yet.

#include "sdk/io/native/znx_legacy_v5_reader.h"
#include "sdk/io/native/znx_native_take_list.h"
#include "sdk/io/znx_io_settings.h"

void ZnxLegacyV5Reader::ReadTakeList() {
  DestroyTakeInfos();
  const ZnxString current = ZnxNativeReadTakeList(mStream, mTakeInfos);
  if (ZnxIOSettings* settings = GetIOSettings()) {
    settings->SetStringProp("Import|AdvOptGrp|FileFormat|Znx|Current_Take_Name", current.CStr());
  }
}

bool ZnxLegacyV5Reader::ReadTakes(ZnxScene* /*scene*/) { return true; }
