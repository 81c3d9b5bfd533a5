#pragma once
// The Ogawa layer of an Alembic archive: a file of groups (lists of child references) and data
// blocks (sized byte runs) reached from a root group. The file is mapped read-only and every
// offset and size read from it is checked against the file before anything is read there, so a
// damaged or hostile file gives an error text, never a read outside the mapping.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Abc {

// A run of bytes inside the mapped file (or an empty run).
struct ByteSpan {
  const uint8_t* data = nullptr;
  uint64_t size = 0;
};

class OgawaFile {
 public:
  // A child reference: bit 63 set for data, the rest an offset (0: empty group or empty data).
  static constexpr uint64_t kDataBit = uint64_t{1} << 63;
  static bool IsData(uint64_t ref) { return (ref & kDataBit) != 0; }
  static uint64_t OffsetOf(uint64_t ref) { return ref & ~kDataBit; }

  ~OgawaFile();
  OgawaFile(const OgawaFile&) = delete;
  OgawaFile& operator=(const OgawaFile&) = delete;

  // Maps the file and checks its header (magic, version 1, finished by its writer). Null with
  // the reason in error when the file cannot be read or is no Ogawa archive; an HDF5 file gets
  // the reason kHdf5Refusal.
  static std::unique_ptr<OgawaFile> Open(const char* path, std::string& error);
  static const char* const kHdf5Refusal;

  uint64_t Size() const { return mSize; }
  // The reference of the root group, as the header gives it.
  uint64_t RootGroup() const { return mRoot; }

  // The child references of a group. A data reference, or a group that does not fit in the
  // file, is an error; the empty group gives no children.
  bool ReadGroup(uint64_t ref, std::vector<uint64_t>& children, std::string& error) const;
  // The bytes of a data block. A group reference, or a block that does not fit, is an error;
  // empty data gives an empty span.
  bool ReadData(uint64_t ref, ByteSpan& span, std::string& error) const;

 private:
  OgawaFile() = default;

  const uint8_t* mBytes = nullptr;
  uint64_t mSize = 0;
  uint64_t mRoot = 0;
  // The mapping to undo, or the copy to free when the file could not be mapped.
  void* mMapping = nullptr;
  std::unique_ptr<uint8_t[]> mCopy;
};

// Little-endian values from bytes that need not be aligned.
uint32_t ReadU32(const uint8_t* bytes);
uint64_t ReadU64(const uint8_t* bytes);
double ReadF64(const uint8_t* bytes);

}  // namespace Abc
