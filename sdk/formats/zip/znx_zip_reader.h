#pragma once
// The reader of archives that hold a scene. It keeps the importer's media folder for its
// archive handling; reading archives is not part of this build yet.

#include <cstdint>

#include "sdk/foundation/znx_string.h"
#include "sdk/io/znx_pending_format_plugins.h"

class ZnxZipReader : public ZnxPendingFormatReader {
 public:
  ZnxZipReader(ZnxManager* manager, int32_t id, ZnxStatus* status, const char* mediaFolder)
      : ZnxPendingFormatReader(manager, id, status, "Archive"),
        mMediaFolder(mediaFolder ? mediaFolder : "") {}
  const char* GetMediaFolder() const { return mMediaFolder.CStr(); }

 private:
  ZnxString mMediaFolder;
};
