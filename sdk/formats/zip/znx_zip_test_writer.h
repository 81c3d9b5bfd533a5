#pragma once
// Test helper: writes zip archives with minizip's own writer, entry by entry, for the reader's
// tests, the fuzz seeds and the benchmark. Names are written exactly as given, hostile ones
// included.

#include <minizip/zip.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>


struct ZnxZipTestEntry {
  std::string name;
  std::string bytes;
  // Stored without compression (method 0) instead of deflated.
  bool stored = false;
  // A Unix file type and mode for the external attributes (S_IFLNK | 0777 ...); 0 for none.
  uint32_t unixMode = 0;
  // Encrypted with this password when not null.
  const char* password = nullptr;
  // That many zero bytes follow the bytes, written in blocks and compressed as far as deflate
  // goes (about a thousand to one).
  uint64_t zeros = 0;
};

inline bool ZnxWriteTestZip(const std::string& path, const std::vector<ZnxZipTestEntry>& entries) {
  zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  if (!zip) return false;
  bool ok = true;
  for (const ZnxZipTestEntry& entry : entries) {
    zip_fileinfo info = {};
    info.tmz_date = {0, 0, 12, 1, 0, 2024};
    info.external_fa = uLong(entry.unixMode) << 16;
    // Made on Unix (3) when a Unix mode is given, so that readers take the mode.
    const uLong madeBy = entry.unixMode ? (3u << 8) | 20u : 20u;
    uLong crc = 0;
    if (entry.password) {
      crc = uLong(crc32(0L, reinterpret_cast<const Bytef*>(entry.bytes.data()), uInt(entry.bytes.size())));
    }
    const bool big = entry.bytes.size() + entry.zeros > 0xFFFFFFFFull;
    ok = zipOpenNewFileInZip4_64(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                 entry.stored ? 0 : Z_DEFLATED, entry.stored ? 0 : entry.zeros ? Z_BEST_COMPRESSION : Z_BEST_SPEED, 0, -MAX_WBITS,
                                 8, Z_DEFAULT_STRATEGY, entry.password, crc, madeBy, 0, big ? 1 : 0) == ZIP_OK;
    if (ok && !entry.bytes.empty()) {
      ok = zipWriteInFileInZip(zip, entry.bytes.data(), unsigned(entry.bytes.size())) == ZIP_OK;
    }
    const std::string block(1 << 20, '\0');
    for (uint64_t left = entry.zeros; ok && left > 0;) {
      const unsigned n = unsigned(left < block.size() ? left : block.size());
      ok = zipWriteInFileInZip(zip, block.data(), n) == ZIP_OK;
      left -= n;
    }
    ok = zipCloseFileInZip(zip) == ZIP_OK && ok;
    if (!ok) break;
  }
  return zipClose(zip, nullptr) == ZIP_OK && ok;
}
