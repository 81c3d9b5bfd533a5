/*
 * Opens an Ogawa file and resolves references into it. Open maps the file read-only, or reads it
 * whole when it cannot be mapped, then checks the header and records the root reference. ReadGroup
 * and ReadData take a reference, check its offset and stored length against the file size, and
 * return child references or a byte span into the same buffer. Spans stay valid while the
 * OgawaFile lives.
 */
#include "sdk/formats/alembic/archive/abc_ogawa.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace Abc {

namespace {

// The header holds a 5-byte magic, a finished flag, a 2-byte version and the 8-byte root
// reference, so no group or data may start before offset 16.
constexpr uint64_t kHeaderSize = 16;
constexpr uint8_t kHdf5Signature[8] = {0x89, 'H', 'D', 'F', 0x0D, 0x0A, 0x1A, 0x0A};

// For example, Where("data outside the file", 40) gives "data outside the file at 40".
std::string Where(const char* what, uint64_t offset) { return std::string(what) + " at " + std::to_string(offset); }

// Reads the whole file when it cannot be mapped (a pipe, a file system without mappings).
bool ReadAll(int fd, std::unique_ptr<uint8_t[]>& copy, uint64_t& size) {
  std::vector<uint8_t> bytes;
  uint8_t chunk[65536];
  for (;;) {
    const ssize_t got = read(fd, chunk, sizeof chunk);
    // An interrupted read is retried rather than treated as a failure.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) break;
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  size = bytes.size();
  // At least one byte is allocated, so mBytes is non-null even for an empty input; the size check
  // in Open then rejects it.
  copy.reset(new uint8_t[bytes.empty() ? 1 : bytes.size()]);
  if (!bytes.empty()) std::memcpy(copy.get(), bytes.data(), bytes.size());
  return true;
}

}  // namespace

const char* const OgawaFile::kHdf5Refusal = "Alembic archives in HDF5 form cannot be read by this version";

// Little-endian: bytes 01 02 00 00 give 0x0201, which is 513.
uint32_t ReadU32(const uint8_t* bytes) {
  return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

uint64_t ReadU64(const uint8_t* bytes) { return uint64_t(ReadU32(bytes)) | uint64_t(ReadU32(bytes + 4)) << 32; }

double ReadF64(const uint8_t* bytes) {
  const uint64_t bits = ReadU64(bytes);
  double value;
  // Copying the bits reinterprets them as a double without needing aligned input.
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

OgawaFile::~OgawaFile() {
  // Only a mapping is undone here; a copy in mCopy frees itself.
  if (mMapping) munmap(mMapping, size_t(mSize));
}

std::unique_ptr<OgawaFile> OgawaFile::Open(const char* path, std::string& error) {
  if (!path || !*path) {
    error = "no file name";
    return nullptr;
  }
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = std::string("cannot open the file: ") + std::strerror(errno);
    return nullptr;
  }
  std::unique_ptr<OgawaFile> file(new OgawaFile());
  struct stat info {};
  const bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  // Empty and non-regular files skip mmap, which cannot map zero bytes, and fall back to ReadAll.
  if (regular && info.st_size > 0 && uint64_t(info.st_size) <= SIZE_MAX) {
    void* mapping = mmap(nullptr, size_t(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (mapping != MAP_FAILED) {
      file->mMapping = mapping;
      file->mBytes = static_cast<const uint8_t*>(mapping);
      file->mSize = uint64_t(info.st_size);
    }
  }
  if (!file->mMapping) {
    if (!ReadAll(fd, file->mCopy, file->mSize)) {
      close(fd);
      error = std::string("cannot read the file: ") + std::strerror(errno);
      return nullptr;
    }
    file->mBytes = file->mCopy.get();
  }
  // The descriptor is closed once the bytes are held; a mapping stays usable after close.
  close(fd);

  const uint8_t* bytes = file->mBytes;
  // The HDF5 check runs first, so such files get the specific refusal rather than the generic one.
  if (file->mSize >= sizeof kHdf5Signature && std::memcmp(bytes, kHdf5Signature, sizeof kHdf5Signature) == 0) {
    error = kHdf5Refusal;
    return nullptr;
  }
  if (file->mSize < kHeaderSize || std::memcmp(bytes, "Ogawa", 5) != 0) {
    error = "not an Alembic archive";
    return nullptr;
  }
  // A writer marks the file finished when it closes it; until then the root is not written.
  if (bytes[5] != 0xFF) {
    error = "the archive was not finished by its writer";
    return nullptr;
  }
  // The version is stored big-endian in bytes 6 and 7, so bytes 00 01 give 1.
  const uint32_t version = uint32_t(bytes[6]) << 8 | bytes[7];
  if (version != 1) {
    error = "Ogawa version " + std::to_string(version) + " is not supported";
    return nullptr;
  }
  file->mRoot = ReadU64(bytes + 8);
  return file;
}

bool OgawaFile::ReadGroup(uint64_t ref, std::vector<uint64_t>& children, std::string& error) const {
  children.clear();
  if (IsData(ref)) {
    error = Where("data where a group belongs", OffsetOf(ref));
    return false;
  }
  // Reference 0 is the empty group; it is tested after the data bit, so a bare data bit is never
  // taken for it.
  if (ref == 0) return true;
  // Written as mSize - ref < 8 rather than ref + 8 > mSize, so a huge ref cannot wrap around.
  if (ref < kHeaderSize || ref > mSize || mSize - ref < 8) {
    error = Where("group outside the file", ref);
    return false;
  }
  const uint64_t count = ReadU64(mBytes + ref);
  // Each child takes 8 bytes: a count the rest of the file cannot hold is damage.
  if (count > (mSize - ref - 8) / 8) {
    error = Where("group running past the end of the file", ref);
    return false;
  }
  children.resize(size_t(count));
  const uint8_t* at = mBytes + ref + 8;
  for (uint64_t i = 0; i < count; ++i) children[size_t(i)] = ReadU64(at + 8 * i);
  return true;
}

bool OgawaFile::ReadData(uint64_t ref, ByteSpan& span, std::string& error) const {
  span = {};
  if (!IsData(ref)) {
    error = Where("group where data belongs", ref);
    return false;
  }
  const uint64_t offset = OffsetOf(ref);
  // Offset 0 with the data bit set is the empty data block.
  if (offset == 0) return true;
  if (offset < kHeaderSize || offset > mSize || mSize - offset < 8) {
    error = Where("data outside the file", offset);
    return false;
  }
  const uint64_t size = ReadU64(mBytes + offset);
  // Compared with the bytes remaining rather than with offset + 8 + size, which could overflow for
  // a huge stored size.
  if (size > mSize - offset - 8) {
    error = Where("data running past the end of the file", offset);
    return false;
  }
  span.data = mBytes + offset + 8;
  span.size = size;
  return true;
}

}  // namespace Abc
