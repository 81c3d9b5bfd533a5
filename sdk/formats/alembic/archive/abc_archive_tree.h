#pragma once
// The parsed form of an open archive: its objects and every property header, read in full when
// the archive opens (they are small), and the mapped file that samples are read from when asked.
// The public handles (IArchive, IObject, the properties) hold shared pointers into this tree that
// share the ownership of the whole of it, so any handle keeps the archive open.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sdk/formats/alembic/archive/abc_data_type.h"
#include "sdk/formats/alembic/archive/abc_metadata.h"
#include "sdk/formats/alembic/archive/abc_ogawa.h"
#include "sdk/formats/alembic/archive/abc_time_sampling.h"

namespace Abc {

enum PropertyType { kCompoundProperty = 0, kScalarProperty = 1, kArrayProperty = 2 };

struct ArchiveData;

struct PropertyReader {
  ArchiveData* archive = nullptr;
  std::string name;
  PropertyType type = kCompoundProperty;
  DataType dataType;
  MetaData metaData;
  uint32_t numSamples = 0;
  // Samples before the first changed one use slot 0, those from the last changed one on the
  // last slot; a constant property keeps one slot for all.
  uint32_t firstChanged = 0;
  uint32_t lastChanged = 0;
  bool constant = false;
  uint32_t timeSamplingIndex = 0;
  // The property group's children: one data block per slot (scalar), or data and dimensions
  // per slot (array).
  std::vector<uint64_t> slots;
  // The properties of a compound, in header order, and by name for look-ups.
  std::vector<PropertyReader*> children;
  std::vector<std::pair<std::string_view, PropertyReader*>> byName;

  const PropertyReader* child(std::string_view childName) const;
  // The slot holding a sample; false for a property without samples.
  bool slotOf(uint64_t index, uint64_t& slot) const;
};

struct ObjectReader {
  ArchiveData* archive = nullptr;
  std::string name;
  std::string fullName;
  MetaData metaData;
  ObjectReader* parent = nullptr;
  std::vector<ObjectReader*> children;
  std::vector<std::pair<std::string_view, ObjectReader*>> byName;
  // The top compound property; never null.
  PropertyReader* properties = nullptr;

  const ObjectReader* child(std::string_view childName) const;
};

struct ArchiveData {
  // Nesting of objects and of compound properties beyond these depths is refused.
  static constexpr int kMaxObjectDepth = 256;
  static constexpr int kMaxCompoundDepth = 64;

  std::unique_ptr<OgawaFile> file;
  MetaData metaData;
  std::vector<TimeSamplingPtr> timeSamplings;
  std::vector<std::string> indexedMetaData;
  std::deque<ObjectReader> objects;
  std::deque<PropertyReader> properties;
  ObjectReader* top = nullptr;
};

// Opens and parses an archive; null with the reason when it cannot be read.
std::shared_ptr<ArchiveData> ReadArchive(const char* path, std::string& error);

// The payload of a sample's data block (its 16-byte digest skipped); empty data gives an
// empty payload.
bool ReadSamplePayload(const OgawaFile& file, uint64_t ref, ByteSpan& payload);

}  // namespace Abc
