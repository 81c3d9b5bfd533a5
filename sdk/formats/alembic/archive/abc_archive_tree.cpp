/*
 * Builds the whole tree of an archive when it opens: objects, their names and metadata, and every
 * property header with its sample block references. TreeParser starts from the root group. It
 * reads the archive's metadata, time samplings and the indexed metadata table, then recurses
 * through ParseObject and ParseCompound, with FieldCursor decoding the packed header records.
 * Every failure goes through Fail, which keeps only the first message in the caller's string.
 * After parsing, child look-ups binary-search the sorted byName vectors. slotOf maps a sample
 * index to its block, and ReadSamplePayload strips the block's digest.
 */
#include "sdk/formats/alembic/archive/abc_archive_tree.h"

#include <algorithm>
#include <unordered_set>

namespace Abc {

namespace {

// The largest indexed-metadata table, in bytes and in entries (index 255 means inline text).
constexpr uint64_t kMaxMetaDataTable = 65536;
// Index 0 means no metadata and 255 means inline text, so only 1 to 254 can name table entries.
constexpr size_t kMaxMetaDataEntries = 254;
constexpr uint8_t kInlineMetaData = 255;
// The digests that close an object's list of child headers.
constexpr uint64_t kHashBytes = 32;

// Reads little-endian fields from one block, failing (and staying failed) past its end.
class FieldCursor {
 public:
  explicit FieldCursor(ByteSpan span) : mSpan(span) {}

  bool ok() const { return mOk; }
  uint64_t position() const { return mAt; }
  uint64_t remaining() const { return mSpan.size - mAt; }

  // Each reader returns 0 once the cursor has failed, so callers read a whole record and check
  // ok() once at the end.
  uint32_t u8() { return uint32_t(Take(1) ? mSpan.data[mAt - 1] : 0); }
  // Little-endian: the bytes 0x34 0x12 give 0x1234.
  uint32_t u16() { return Take(2) ? uint32_t(mSpan.data[mAt - 2]) | uint32_t(mSpan.data[mAt - 1]) << 8 : 0; }
  uint32_t u32() { return Take(4) ? ReadU32(mSpan.data + mAt - 4) : 0; }
  // A field of the record's size hint: 0 one byte, 1 two, 2 four.
  uint32_t sized(uint32_t hint) { return hint == 0 ? u8() : hint == 1 ? u16() : u32(); }
  // The view points into the block's bytes; it is not a copy.
  std::string_view text(uint64_t length) {
    if (!Take(length)) return {};
    return std::string_view(reinterpret_cast<const char*>(mSpan.data + mAt - length), size_t(length));
  }

 private:
  // Comparing against remaining() rather than adding to mAt keeps a huge length from overflowing.
  // Once failed, the cursor never recovers.
  bool Take(uint64_t count) {
    if (!mOk || count > remaining()) {
      mOk = false;
      return false;
    }
    mAt += count;
    return true;
  }

  ByteSpan mSpan;
  uint64_t mAt = 0;
  bool mOk = true;
};

// Names sorted for look-ups: a parent of many children finds each in log time.
template <class Reader>
void IndexByName(const std::vector<Reader*>& children, std::vector<std::pair<std::string_view, Reader*>>& byName) {
  // The views point at each child's name. The readers live in deques, and emplace_back on a deque
  // never moves existing elements, so the views stay valid.
  byName.clear();
  byName.reserve(children.size());
  for (Reader* child : children) byName.emplace_back(child->name, child);
  // Callers reject duplicate names first, so each name appears once.
  std::sort(byName.begin(), byName.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
}

// lower_bound finds the first entry not less than the name; the entry counts as a match only if it
// is equal.
template <class Reader>
const Reader* FindByName(const std::vector<std::pair<std::string_view, Reader*>>& byName, std::string_view name) {
  const auto found = std::lower_bound(byName.begin(), byName.end(), name,
                                      [](const auto& entry, std::string_view key) { return entry.first < key; });
  return found != byName.end() && found->first == name ? found->second : nullptr;
}

class TreeParser {
 public:
  TreeParser(ArchiveData& archive, std::string& error) : mArchive(archive), mError(error) {}

  bool Parse();

 private:
  // Returns false so that callers can write return Fail(...). A later error never overwrites the
  // first one.
  bool Fail(std::string text) {
    if (mError.empty()) mError = std::move(text);
    return false;
  }
  // Every group is read once: a group reached twice (in a loop, or shared, which writers never
  // do) is damage, and refusing it bounds the work by the file's size.
  bool Enter(uint64_t ref) {
    // A zero reference is not recorded, so it may be entered any number of times.
    if (ref == 0) return true;
    if (!mVisited.insert(ref).second) return Fail("group at " + std::to_string(ref) + " is reached twice");
    return true;
  }
  bool ReadGroup(uint64_t ref, std::vector<uint64_t>& children) {
    std::string error;
    if (!mArchive.file->ReadGroup(ref, children, error)) return Fail(error);
    return true;
  }
  bool ReadData(uint64_t ref, ByteSpan& span) {
    std::string error;
    if (!mArchive.file->ReadData(ref, span, error)) return Fail(error);
    return true;
  }
  // Index 0 leaves metaData untouched; index n parses table entry n-1, so index 1 reads entry 0.
  bool LookUpMetaData(uint32_t index, MetaData& metaData) {
    if (index == 0) return true;
    if (index > mArchive.indexedMetaData.size()) return Fail("metadata index " + std::to_string(index) + " is not in the table");
    metaData.Parse(mArchive.indexedMetaData[index - 1]);
    return true;
  }
  // Names must be non-empty and free of '/', because full names are built by joining with '/'.
  static bool ValidName(std::string_view name) { return !name.empty() && name.find('/') == std::string_view::npos; }

  bool ReadIndexedMetaData(uint64_t ref);
  bool ParseObject(uint64_t ref, ObjectReader& object, int depth);
  bool ParseCompound(uint64_t ref, PropertyReader& compound, int depth);
  bool ParsePropertyRecord(FieldCursor& cursor, PropertyReader& property);

  // Taking a reference is safe here because the properties live in a deque, which keeps it valid
  // while ParseCompound recurses and adds more.
  PropertyReader& NewProperty() {
    PropertyReader& property = mArchive.properties.emplace_back();
    property.archive = &mArchive;
    return property;
  }

  ArchiveData& mArchive;
  std::string& mError;
  std::unordered_set<uint64_t> mVisited;
};

bool TreeParser::Parse() {
  std::vector<uint64_t> root;
  if (!Enter(mArchive.file->RootGroup()) || !ReadGroup(mArchive.file->RootGroup(), root)) return false;
  // Children past the sixth are ignored.
  if (root.size() < 6) return Fail("the archive's root has " + std::to_string(root.size()) + " children, not 6");
  // Children 0, 1, 3, 4 and 5 must be data blocks, and child 2, the top object, must be a group.
  for (const size_t data : {0, 1, 3, 4, 5}) {
    if (!OgawaFile::IsData(root[data])) return Fail("the archive's root child " + std::to_string(data) + " is no data");
  }
  if (OgawaFile::IsData(root[2])) return Fail("the archive's top object is no group");
  ByteSpan span;
  // Only the sizes of the two version blocks are checked; their contents are not read.
  if (!ReadData(root[0], span) || span.size < 4) return Fail("the archive has no layout version");
  if (!ReadData(root[1], span) || span.size < 4) return Fail("the archive does not name its writer's version");
  if (!ReadData(root[3], span)) return false;
  mArchive.metaData.Parse(std::string_view(reinterpret_cast<const char*>(span.data), size_t(span.size)));
  if (!ReadData(root[4], span)) return false;
  std::string error;
  if (!ParseTimeSamplings(span, mArchive.timeSamplings, error)) return Fail(error);
  if (!ReadIndexedMetaData(root[5])) return false;

  // The top object's full name is "/" and it copies the archive's metadata.
  ObjectReader& top = mArchive.objects.emplace_back();
  top.archive = &mArchive;
  top.name = "ABC";
  top.fullName = "/";
  top.metaData = mArchive.metaData;
  mArchive.top = &top;
  return ParseObject(root[2], top, 0);
}

// The table is a run of one-byte lengths, each followed by that many bytes. For example, 03 'a'
// 'b' 'c' 00 yields "abc" and then "".
bool TreeParser::ReadIndexedMetaData(uint64_t ref) {
  ByteSpan span;
  if (!ReadData(ref, span)) return false;
  if (span.size > kMaxMetaDataTable) return Fail("the metadata table is larger than 65536 bytes");
  FieldCursor cursor(span);
  while (cursor.remaining() > 0) {
    const uint32_t length = cursor.u8();
    const std::string_view text = cursor.text(length);
    if (!cursor.ok()) return Fail("the metadata table is cut short");
    // The count is checked before the push, so the 255th entry fails.
    if (mArchive.indexedMetaData.size() == kMaxMetaDataEntries) return Fail("the metadata table has more than 254 entries");
    mArchive.indexedMetaData.emplace_back(text);
  }
  return true;
}

// An object group holds its property compound at child 0, one group per child object, and the list
// of child headers last.
bool TreeParser::ParseObject(uint64_t ref, ObjectReader& object, int depth) {
  if (depth > ArchiveData::kMaxObjectDepth) return Fail("objects nest deeper than " + std::to_string(ArchiveData::kMaxObjectDepth));
  std::vector<uint64_t> children;
  if (!Enter(ref) || !ReadGroup(ref, children)) return false;
  // A compound is made even for an empty group, so properties is never null.
  object.properties = &NewProperty();
  object.properties->type = kCompoundProperty;
  if (children.empty()) return true;
  // Compound depth restarts at 0 for each object.
  if (!ParseCompound(children[0], *object.properties, 0)) return false;
  if (children.size() == 1) return true;

  // For a group of 5 children, childCount is 3: the compound, three objects and the header list.
  const size_t childCount = children.size() - 2;
  ByteSpan headers;
  if (!ReadData(children.back(), headers)) return false;
  // The list of child headers ends in two digests; an object without children may leave the
  // whole block out.
  if (headers.size < kHashBytes && !(headers.size == 0 && childCount == 0)) {
    return Fail("object " + object.fullName + " has a damaged list of children");
  }
  // The cursor stops short of the trailing digests. A list that is shorter than the digests counts
  // as empty.
  FieldCursor cursor({headers.data, headers.size >= kHashBytes ? headers.size - kHashBytes : 0});
  std::unordered_set<std::string_view> names;
  while (cursor.remaining() > 0) {
    // Surplus header bytes stop the loop here and are rejected by the check after it.
    if (object.children.size() == childCount) break;
    const uint32_t nameLength = cursor.u32();
    const std::string_view name = cursor.text(nameLength);
    const uint32_t metaIndex = cursor.u8();
    std::string_view inlineText;
    // Index 255 is followed by the inline metadata text, preceded by its u32 length.
    if (metaIndex == kInlineMetaData) inlineText = cursor.text(cursor.u32());
    if (!cursor.ok()) return Fail("object " + object.fullName + " has a damaged list of children");
    if (!ValidName(name) || !names.insert(name).second) return Fail("object " + object.fullName + " has a child of a bad name");
    ObjectReader& child = mArchive.objects.emplace_back();
    child.archive = &mArchive;
    child.parent = &object;
    child.name = std::string(name);
    // Only the top object has no parent, so its children get "/a" rather than "//a", and a
    // grandchild gets "/a/b".
    child.fullName = (object.parent ? object.fullName : std::string()) + "/" + child.name;
    if (metaIndex == kInlineMetaData) {
      child.metaData.Parse(inlineText);
    } else if (!LookUpMetaData(metaIndex, child.metaData)) {
      return false;
    }
    object.children.push_back(&child);
  }
  // This check rejects both too few headers and leftover bytes.
  if (object.children.size() != childCount || cursor.remaining() > 0) {
    return Fail("object " + object.fullName + " lists " + std::to_string(object.children.size()) + " children for " +
                std::to_string(childCount) + " groups");
  }
  IndexByName(object.children, object.byName);
  // Header i belongs to group i+1, because group 0 is the compound.
  for (size_t i = 0; i < childCount; ++i) {
    if (!ParseObject(children[i + 1], *object.children[i], depth + 1)) return false;
  }
  return true;
}

// A compound group holds one group per property, in header order, and the block of records last.
bool TreeParser::ParseCompound(uint64_t ref, PropertyReader& compound, int depth) {
  if (depth > ArchiveData::kMaxCompoundDepth) {
    return Fail("compound properties nest deeper than " + std::to_string(ArchiveData::kMaxCompoundDepth));
  }
  std::vector<uint64_t> children;
  if (!Enter(ref) || !ReadGroup(ref, children)) return false;
  // An empty group means a compound without properties.
  if (children.empty()) return true;
  ByteSpan records;
  if (!ReadData(children.back(), records)) return false;
  FieldCursor cursor(records);
  std::unordered_set<std::string_view> names;
  const size_t count = children.size() - 1;
  while (cursor.remaining() > 0 && compound.children.size() < count) {
    PropertyReader& property = NewProperty();
    if (!ParsePropertyRecord(cursor, property)) return false;
    // The set holds views into the names of readers stored in a deque, so they stay valid.
    if (!names.insert(property.name).second) return Fail("two properties named " + property.name);
    compound.children.push_back(&property);
  }
  if (compound.children.size() != count || cursor.remaining() > 0) {
    return Fail("compound " + compound.name + " has " + std::to_string(compound.children.size()) +
                " property headers for " + std::to_string(count) + " groups");
  }
  IndexByName(compound.children, compound.byName);
  for (size_t i = 0; i < count; ++i) {
    PropertyReader& property = *compound.children[i];
    const uint64_t group = children[i];
    if (property.type == kCompoundProperty) {
      if (!ParseCompound(group, property, depth + 1)) return false;
      continue;
    }
    if (!Enter(group) || !ReadGroup(group, property.slots)) return false;
    // One data block per slot, or data and dimensions per slot.
    const int64_t slots = property.constant ? (property.numSamples > 0 ? 1 : 0)
                                            : int64_t(property.lastChanged) - int64_t(property.firstChanged) + 2;
    const uint64_t expected = uint64_t(slots) * (property.type == kArrayProperty ? 2 : 1);
    if (property.slots.size() != expected) {
      return Fail("property " + property.name + " has " + std::to_string(property.slots.size()) + " sample blocks for " +
                  std::to_string(expected));
    }
  }
  return true;
}

// Bits of info: 0-1 kind (0 compound, 1 scalar, 2 or 3 array), 2-3 field size hint, 4-7 plain
// type, 8 time sampling present, 9 changed range present, 11 constant, 12-19 extent, 20-27
// metadata index.
bool TreeParser::ParsePropertyRecord(FieldCursor& cursor, PropertyReader& property) {
  const uint32_t info = cursor.u32();
  const uint32_t hint = (info >> 2) & 0x3;
  // Hint 3 names no field size.
  if (!cursor.ok() || hint == 3) return Fail("a property header is damaged");
  const uint32_t kind = info & 0x3;
  property.type = kind == 0 ? kCompoundProperty : kind == 1 ? kScalarProperty : kArrayProperty;
  if (property.type != kCompoundProperty) {
    property.numSamples = cursor.sized(hint);
    const bool changes = (info & 0x200) != 0;
    if (changes) {
      property.firstChanged = cursor.sized(hint);
      property.lastChanged = cursor.sized(hint);
    }
    // Without bit 8 the property keeps time sampling 0.
    if (info & 0x100) property.timeSamplingIndex = cursor.sized(hint);
    property.constant = (info & 0x800) != 0;
    if (property.constant) {
      // Constant overrides any changed range read above.
      property.firstChanged = property.lastChanged = 0;
    } else if (!changes) {
      // Without a range, each sample after the first gets its own slot. For example, 4 samples
      // give first 1 and last 3, which is 4 slots.
      property.firstChanged = 1;
      property.lastChanged = property.numSamples > 0 ? property.numSamples - 1 : 0;
      // No samples: no slot at all (first changed one past the last).
      if (property.numSamples == 0) property.firstChanged = 2;
    }
    const uint32_t pod = (info >> 4) & 0xF;
    if (pod >= kNumPlainOldDataTypes) return Fail("a property has an unknown data type");
    // The 8-bit extent reads 0 for 256 values (a writer's overflow): such a property can be
    // listed but none of its samples read.
    property.dataType = DataType(PlainOldDataType(pod), uint8_t((info >> 12) & 0xFF));
  }
  property.name = std::string(cursor.text(cursor.sized(hint)));
  const uint32_t metaIndex = (info >> 20) & 0xFF;
  if (metaIndex == kInlineMetaData) {
    property.metaData.Parse(cursor.text(cursor.sized(hint)));
  } else if (cursor.ok() && !LookUpMetaData(metaIndex, property.metaData)) {
    return false;
  }
  if (!cursor.ok()) return Fail("a property header is cut short");
  if (!ValidName(property.name)) return Fail("a property has a bad name");
  if (property.type == kCompoundProperty) return true;
  if (property.timeSamplingIndex >= mArchive.timeSamplings.size()) {
    return Fail("property " + property.name + " names a time sampling the archive lacks");
  }
  // The +2 allows the empty case, where first is last + 2.
  if (!property.constant && property.firstChanged > uint64_t(property.lastChanged) + 2) {
    return Fail("property " + property.name + " has its first change after its last");
  }
  if (property.lastChanged > property.numSamples) return Fail("property " + property.name + " changes past its samples");
  return true;
}

}  // namespace

const PropertyReader* PropertyReader::child(std::string_view childName) const {
  return FindByName(byName, childName);
}

const ObjectReader* ObjectReader::child(std::string_view childName) const { return FindByName(byName, childName); }

// Example: first 1, last 3, 4 samples, 4 scalar slots. Index 0 gives slot 0, index 2 gives slot 2,
// and index 3 or above gives 3 - 1 + 1 = 3.
bool PropertyReader::slotOf(uint64_t index, uint64_t& slot) const {
  // Array slots come in pairs, so pairs are counted instead of blocks.
  if (numSamples == 0 || (type == kArrayProperty ? slots.size() / 2 : slots.size()) == 0) return false;
  // Indexes past the end are clamped to the last sample.
  if (index >= numSamples) index = numSamples - 1;
  if (constant || index < firstChanged) {
    slot = 0;
  } else if (index >= lastChanged) {
    slot = uint64_t(lastChanged) - firstChanged + 1;
  } else {
    slot = index - firstChanged + 1;
  }
  const uint64_t count = type == kArrayProperty ? slots.size() / 2 : slots.size();
  // A slot beyond the group's blocks gives false.
  return slot < count;
}

bool ReadSamplePayload(const OgawaFile& file, uint64_t ref, ByteSpan& payload) {
  std::string error;
  ByteSpan block;
  // Only the outcome is passed on; the file's message is discarded.
  if (!file.ReadData(ref, block, error)) return false;
  if (block.size == 0) {
    payload = {};
    return true;
  }
  // Each non-empty block starts with its 16-byte digest; a shorter block is damaged.
  if (block.size < 16) return false;
  payload = {block.data + 16, block.size - 16};
  return true;
}

std::shared_ptr<ArchiveData> ReadArchive(const char* path, std::string& error) {
  error.clear();
  // Returning a shared pointer lets every handle share the archive, as the header describes.
  auto archive = std::make_shared<ArchiveData>();
  archive->file = OgawaFile::Open(path, error);
  if (!archive->file) return nullptr;
  TreeParser parser(*archive, error);
  if (!parser.Parse()) {
    // This covers failures whose error message was empty.
    if (error.empty()) error = "the archive is damaged";
    return nullptr;
  }
  return archive;
}

}  // namespace Abc
