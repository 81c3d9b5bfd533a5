#pragma once
// Unpacking a zip archive into a private folder of its own: a fresh folder made with mkdtemp
// (mode 0700) below the folder the caller names, so that nobody else can have placed files or
// links in it. Entry names only ever make paths below it (folders are made and entered one
// part at a time without following links; files are created new, never opened over anything).
// Only regular files and folders are unpacked. Every entry's size, the archive's total and the
// compression ratio are bounded, so a small archive cannot fill the disk.
//
// The archive is read with minizip through the SDK's own file object.

#include <cstdint>
#include <functional>
#include <string>

#include "sdk/foundation/znx_string.h"
#include "sdk/object/znx_string_list.h"

class ZnxStatus;

struct ZnxZipExtraction {
  // Limits on what one archive may unpack to.
  static constexpr uint64_t kMaxEntryBytes = uint64_t(512) << 20;
  static constexpr uint64_t kMaxTotalBytes = uint64_t(2) << 30;
  static constexpr uint64_t kMaxEntries = 100000;
  // Past this many bytes an entry may be at most kMaxRatio times its compressed size.
  static constexpr uint64_t kRatioFloor = uint64_t(16) << 20;
  static constexpr uint64_t kMaxRatio = 200;

  // The private folder, once made (no trailing '/').
  ZnxString folder;
  // The full paths of the files unpacked, in archive order.
  ZnxStringList files;
};

// Problems that leave an entry out are told to `note`; failures set the status.
using ZnxZipNote = std::function<void(const std::string& text)>;

// Makes the private folder below `parent` (the system's temporary folder when empty) and
// unpacks the archive into it. False, with the status set, when the archive cannot be read, an
// entry is damaged (a wrong checksum included) or a limit is passed; the folder and what was
// unpacked stay for the caller to remove.
bool ZnxZipExtractArchive(ZnxZipExtraction& extraction, const char* archivePath, const char* parent,
                          ZnxStatus* status, const ZnxZipNote& note);
