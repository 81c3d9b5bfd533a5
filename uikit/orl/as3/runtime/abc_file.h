#pragma once
// The index over one ABC file's bytes: the constant pool's decoded integer, namespace, namespace-set
// and multiname tables and the positions of its strings, doubles and other entries. The bytes stay
// with whoever handed them in for as long as the file lives; everything read from a position is
// checked against the end of the bytes.

#include "uikit/kernel/array_buf.h"
#include "uikit/kernel/kit_string.h"
#include "uikit/kernel/ref_count.h"

#include <cstddef>
#include <cstdint>

namespace Calyxa::Orl::AS3 {

// One multiname entry of the pool: the namespace (or namespace-set) index, the type parameter's
// multiname index (kNoTypeParameter for none), the name's string index and the kind flags.
struct MultinameRecord {
  static constexpr uint32_t kNoTypeParameter = 0xFFFFFFFF;
  uint32_t nsIndex;
  uint32_t typeParamIndex;
  uint32_t nameIndex;
  uint32_t kind;
};

struct AbcNamespaceEntry {
  uint32_t kind;  // the VM's namespace kind (0 public ... 5 package internal)
  const char* name;
  uint64_t nameLength;
};

struct AbcConstPool {
  uint32_t doubleCount = 0;
  const uint8_t* firstDouble = nullptr;
  ArrayBuf<int32_t> ints;
  ArrayBuf<uint32_t> uints;
  ArrayBuf<const uint8_t*> strings;        // each at its length varint
  ArrayBuf<AbcNamespaceEntry> namespaces;
  ArrayBuf<const uint8_t*> namespaceSets;  // each at its count varint; entry 0 null
  ArrayBuf<MultinameRecord> multinames;
};

// One variable-length unsigned integer: seven bits a byte, least significant first, at most five
// bytes. False when the bytes end before it does.
bool ReadU30(const uint8_t*& cursor, const uint8_t* end, uint32_t& value);

class AbcFile : public RefCountBase {
 public:
  AbcFile(const uint8_t* data, uint32_t length, const char* name);

  const uint8_t* GetData() const { return data_; }
  uint32_t GetDataLength() const { return dataLength_; }
  const uint8_t* GetDataEnd() const { return data_ + dataLength_; }
  const String& GetName() const { return name_; }
  AbcConstPool& GetConstPool() { return pool_; }
  const AbcConstPool& GetConstPool() const { return pool_; }

  // The text of string-pool entry i; false for an index outside the pool or an entry that runs
  // past the bytes.
  bool GetString(uint32_t index, const char*& text, uint32_t& length) const;
  // The namespace indexes of namespace-set entry i, each checked against the namespace pool; false
  // when the entry is malformed. out is emptied first.
  bool GetNamespaceSet(uint32_t index, ArrayBuf<uint32_t>& out) const;

 protected:
  ~AbcFile() override = default;

 private:
  const uint8_t* data_;
  uint32_t dataLength_;
  OwnerHeapString name_;
  AbcConstPool pool_;
};

}  // namespace Calyxa::Orl::AS3
