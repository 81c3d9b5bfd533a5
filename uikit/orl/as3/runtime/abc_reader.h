#pragma once
// Reads ABC data (a DoABC tag's payload or bytes handed to Domain.load) into an AbcFile in one
// pass: the version, the constant pool with its namespaces and multinames decoded, and the
// positions of every other entry. Announced counts are capped by the bytes left, every index the
// reader keeps is checked against its pool, and a read never goes past the data.

#include <cstdint>

namespace Calyxa::Orl::AS3 {

class AbcFile;
struct AbcConstPool;

class AbcReader {
 public:
  // Only this version is read.
  static constexpr uint32_t kMajorVersion = 46;
  static constexpr uint32_t kMinorVersion = 16;

  // Reads the file's bytes (its data and length, set by the caller) into it. False at the first
  // step that fails; what was filled until then stays in the file, which the caller then drops.
  bool ReadFile(AbcFile& file);

 private:
  bool ReadConstPool(AbcFile& file);
  bool ReadIntegers(AbcConstPool& pool);
  bool ReadStrings(AbcConstPool& pool);
  bool ReadNamespaces(AbcConstPool& pool);
  bool ReadNamespaceSets(AbcConstPool& pool);
  bool ReadMultinames(AbcConstPool& pool);
  bool ReadMultiname(AbcConstPool& pool, uint32_t ordinal, bool deferredPass, bool& deferred);
  bool ReadMethodInfos(AbcFile& file);
  bool ReadMetadata(AbcFile& file);
  bool ReadClasses(AbcFile& file);
  bool ReadScripts(AbcFile& file);
  bool ReadMethodBodies(AbcFile& file);
  // A count whose entries take at least minBytes each, refused when the bytes left cannot hold
  // them; entriesBeyondFirst: the count includes an entry 0 that the data leaves out.
  bool ReadCount(uint32_t& count, uint64_t minBytes, bool entriesBeyondFirst);
  bool ReadByte(uint32_t& value);
  bool ReadVarint(uint32_t& value);
  bool ReadIndex(uint32_t& value);  // a varint that must not be negative

  const uint8_t* cursor_ = nullptr;
  const uint8_t* end_ = nullptr;
  uint32_t multinameCount_ = 0;
};

}  // namespace Calyxa::Orl::AS3
