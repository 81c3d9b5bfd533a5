#pragma once
// The index over one ABC file's bytes: the constant pool's decoded integer, namespace, namespace-set
// and multiname tables and the positions of its strings, doubles and other entries (method
// signatures, metadata, instances, classes, scripts and method bodies), which the entry decoders
// read on demand. The bytes stay with whoever handed them in for as long as the file lives;
// everything read from a position is checked against the end of the bytes.

#include "uikit/kernel/array_buf.h"
#include "uikit/kernel/kit_string.h"
#include "uikit/kernel/memory_heap.h"
#include "uikit/kernel/ref_count.h"

#include <cstddef>
#include <cstdint>

namespace Calyxa::Orl::AS3 {

// One multiname entry of the pool: the namespace (or namespace-set) index (kNoNamespace when the
// namespace comes at run time), the type parameter's multiname index (kNoTypeParameter for none),
// the name's string index and the kind: bit 0 run-time namespace, bit 1 namespace set, bit 2
// run-time name, bit 3 attribute; kTypeName for a type application whose base was not resolved.
struct MultinameRecord {
  static constexpr uint32_t kNoTypeParameter = 0xFFFFFFFF;
  static constexpr uint32_t kNoNamespace = 0xFFFFFFFF;
  enum Kind : uint32_t {
    Kind_QName = 0,
    Kind_RuntimeNs = 1,
    Kind_NsSet = 2,
    Kind_RuntimeName = 4,
    Kind_Attribute = 8,
    Kind_TypeName = 16,
    Kind_Invalid = 32,
  };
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

// The pool's tables; each holds its entry 0 (0, the empty string, the public namespace, no set,
// the any-name) once the pool is read.
struct AbcConstPool {
  template <typename T>
  using Table = ArrayBuf<T, ContainerHeap::Owner, StatMV_VM_AbcConstPool_Mem>;

  uint32_t doubleCount = 0;
  const uint8_t* firstDouble = nullptr;
  Table<int32_t> ints;
  Table<uint32_t> uints;
  Table<const uint8_t*> strings;        // each at its length varint
  Table<AbcNamespaceEntry> namespaces;
  Table<const uint8_t*> namespaceSets;  // each at its count varint; entry 0 null
  Table<MultinameRecord> multinames;
};

class AbcFile : public RefCountBase {
 public:
  template <typename T>
  using Table = ArrayBuf<T, ContainerHeap::Owner, StatMV_VM_AbcFile_Mem>;
  using PositionTable = Table<const uint8_t*>;

  AbcFile(const uint8_t* data, uint32_t length, const char* name);

  uint32_t GetMinorVersion() const { return minorVersion_; }
  uint32_t GetMajorVersion() const { return majorVersion_; }
  // At the script count; null before a read got that far.
  const uint8_t* GetScriptList() const { return scriptList_; }
  const PositionTable& GetMethodInfos() const { return methodInfos_; }
  const PositionTable& GetMetadata() const { return metadata_; }
  const PositionTable& GetClassInfos() const { return classInfos_; }
  const PositionTable& GetInstanceInfos() const { return instanceInfos_; }
  const PositionTable& GetMethodBodies() const { return methodBodies_; }
  // The body ordinal of a method info, -1 for a method without a body or outside the table.
  int32_t GetMethodBodyIndex(uint32_t method) const {
    return method < methodToBody_.GetSize() ? methodToBody_[method] : -1;
  }
  size_t GetMethodCount() const { return methodInfos_.GetSize(); }
  // The method a body belongs to (its first integer); -1 for a body outside the table.
  int64_t GetBodyMethodIndex(uint32_t body) const;
  // The declared parameter count of a method info (a function's length); 0 for a method outside
  // the table.
  uint32_t GetMethodParamCount(uint32_t method) const;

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
  friend class AbcReader;

  const uint8_t* data_;
  uint32_t dataLength_;
  OwnerHeapString name_;
  uint32_t minorVersion_ = 0;
  uint32_t majorVersion_ = 0;
  const uint8_t* scriptList_ = nullptr;
  PositionTable methodInfos_;
  PositionTable metadata_;
  PositionTable classInfos_;
  PositionTable instanceInfos_;
  PositionTable methodBodies_;
  Table<int32_t> methodToBody_;
  AbcConstPool pool_;
};

}  // namespace Calyxa::Orl::AS3
