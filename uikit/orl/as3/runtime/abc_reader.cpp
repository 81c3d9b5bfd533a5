/*
 * Reads ABC bytes in one forward pass, using a cursor and end pointer held by the reader: the
 * version, then the integer, uint, double, string, namespace, namespace-set and multiname pools,
 * then method infos, metadata, classes, scripts and bodies, with each step ending the chain on
 * failure. Most sections are kept only as pointers to each entry's start and are walked here just
 * to find where the next entry begins; namespaces and multinames are decoded into records. Counts
 * pass through ReadCount, which refuses any count whose entries could not fit in the bytes left,
 * so every reservation stays bounded by the data's size. Type names whose base comes later in the
 * pool are read a second time once the whole pool is known.
 */
#include "uikit/orl/as3/runtime/abc_reader.h"

#include "uikit/orl/as3/runtime/abc_decoders.h"
#include "uikit/orl/as3/runtime/abc_file.h"
#include "uikit/orl/as3/vm/abc_read.h"

#include <algorithm>

namespace Calyxa::Orl::AS3 {

namespace {

// The VM's namespace kind of an ABC namespace kind byte; -1 for a byte that is none.
int NamespaceKind(uint32_t byte) {
  // Bytes 0x08 and 0x16 both give public; any byte not listed, such as 0x02, gives -1, which makes
  // the namespace pool fail.
  switch (byte) {
    case 0x08:
    case 0x16:
      return 0;  // public
    case 0x18:
      return 1;  // protected
    case 0x1A:
      return 2;  // static protected
    case 0x05:
      return 3;  // private
    case 0x19:
      return 4;  // explicit
    case 0x17:
      return 5;  // package internal
    default:
      return -1;
  }
}

// The stored multiname kind of an ABC kind byte (32 for none); TypeName (0x1D) is read apart.
uint32_t MultinameKind(uint32_t byte) {
  // The stored kinds pair each plain form with its attribute form at 8 more (0/8, 1/9, 5/13, 2/10,
  // 6/14); ReadMultiname switches on these stored values, not on the bytes.
  switch (byte) {
    case 0x07: return 0;   // QName
    case 0x0D: return 8;   // QNameA
    case 0x0F: return 1;   // RTQName
    case 0x10: return 9;   // RTQNameA
    case 0x11: return 5;   // RTQNameL
    case 0x12: return 13;  // RTQNameLA
    case 0x09: return 2;   // Multiname
    case 0x0E: return 10;  // MultinameA
    case 0x1B: return 6;   // MultinameL
    case 0x1C: return 14;  // MultinameLA
    default: return MultinameRecord::Kind_Invalid;
  }
}

// Checked before MultinameKind is called, since MultinameKind would return Kind_Invalid for this
// byte.
constexpr uint32_t kTypeNameByte = 0x1D;

}  // namespace

bool AbcReader::ReadByte(uint32_t& value) { return ReadU8(cursor_, end_, value); }

bool AbcReader::ReadVarint(uint32_t& value) { return AS3::ReadVarint(cursor_, end_, value); }

// A varint that IsNegativeField flags is refused here, so it never reaches a later use as an
// index.
bool AbcReader::ReadIndex(uint32_t& value) { return ReadVarint(value) && !IsNegativeField(value); }

bool AbcReader::ReadCount(uint32_t& count, uint64_t minBytes, bool entriesBeyondFirst) {
  if (!ReadVarint(count)) return false;
  // With entriesBeyondFirst, a count of N stands for N - 1 entries in the data (entry 0 is
  // implicit), and 0 stands for none. For example, 5 doubles need 4 * 8 = 32 bytes left. The
  // product is formed in 64 bits, so a count of 2^32 - 1 cannot wrap.
  const uint64_t inData = entriesBeyondFirst ? (count ? count - 1 : 0) : count;
  return inData * minBytes <= uint64_t(end_ - cursor_);
}

bool AbcReader::ReadFile(AbcFile& file) {
  cursor_ = file.GetData();
  end_ = file.GetDataEnd();
  // A file with no data fails before any byte is read.
  if (!cursor_) return false;
  // The minor version comes first in the data, then the major, each as a 16-bit value.
  if (!ReadU16(cursor_, end_, file.minorVersion_) || !ReadU16(cursor_, end_, file.majorVersion_)) return false;
  // The version is checked before any pool is touched, so a refused version leaves every table
  // empty.
  if (file.majorVersion_ != kMajorVersion || file.minorVersion_ != kMinorVersion) return false;
  // The calls follow the order of the sections in the data. The && chain stops at the first
  // failure and leaves the tables filled so far.
  return ReadConstPool(file) && ReadMethodInfos(file) && ReadMetadata(file) && ReadClasses(file) && ReadScripts(file) &&
         ReadMethodBodies(file);
}

bool AbcReader::ReadConstPool(AbcFile& file) {
  AbcConstPool& pool = file.pool_;
  if (!ReadIntegers(pool)) return false;
  uint32_t count = 0;
  // Doubles are not copied: only their count and a pointer to the first are kept. The cursor skips
  // count - 1 entries of 8 bytes, so a count of 0 or 1 skips nothing.
  if (!ReadCount(count, 8, true)) return false;
  pool.doubleCount = count;
  pool.firstDouble = cursor_;
  if (count != 0 && !SkipBytes(cursor_, end_, uint64_t(count - 1) * 8)) return false;
  return ReadStrings(pool) && ReadNamespaces(pool) && ReadNamespaceSets(pool) && ReadMultinames(pool);
}

bool AbcReader::ReadIntegers(AbcConstPool& pool) {
  uint32_t count = 0;
  // At least one slot is reserved so the implicit entry 0 fits even when the count is 0.
  if (!ReadCount(count, 1, true) || !pool.ints.Reserve(std::max(count, 1u))) return false;
  pool.ints.PushBack(0);
  for (uint32_t i = 1; i < count; ++i) {
    uint32_t v = 0;
    if (!ReadVarint(v)) return false;
    // The varint's bits are taken as signed, so 0xFFFFFFFF is stored as -1.
    pool.ints.PushBack(int32_t(v));
  }
  if (!ReadCount(count, 1, true) || !pool.uints.Reserve(std::max(count, 1u))) return false;
  pool.uints.PushBack(0);
  for (uint32_t i = 1; i < count; ++i) {
    uint32_t v = 0;
    if (!ReadVarint(v)) return false;
    pool.uints.PushBack(v);
  }
  return true;
}

bool AbcReader::ReadStrings(AbcConstPool& pool) {
  // Entry 0 points at a length of 0.
  static const uint8_t kEmpty[1] = {0};
  uint32_t count = 0;
  if (!ReadCount(count, 1, true) || !pool.strings.Reserve(std::max(count, 1u))) return false;
  // Entry 0 points at a static zero length, so GetString(0) yields empty text without touching the
  // file's bytes.
  pool.strings.PushBack(kEmpty);
  for (uint32_t i = 1; i < count; ++i) {
    // The pointer is taken before the length is read, so each entry points at its own length
    // prefix, the same form kEmpty has.
    pool.strings.PushBack(cursor_);
    uint32_t length = 0;
    // Only the length is checked against the end; the text bytes are skipped, not examined.
    if (!ReadVarint(length) || !SkipBytes(cursor_, end_, length)) return false;
  }
  return true;
}

bool AbcReader::ReadNamespaces(AbcConstPool& pool) {
  uint32_t count = 0;
  if (!ReadCount(count, 2, true) || !pool.namespaces.Reserve(std::max(count, 1u))) return false;
  pool.namespaces.PushBack({0, "", 0});
  bool ok = true;
  for (uint32_t i = 1; i < count; ++i) {
    if (!ok) {
      // After an unknown kind nothing more is decoded; the table still gets its entries.
      pool.namespaces.PushBack({0, "", 0});
      continue;
    }
    uint32_t byte = 0;
    uint32_t name = 0;
    if (!ReadByte(byte) || !ReadVarint(name)) return false;
    const int kind = NamespaceKind(byte);
    AbcText text;
    // A name of 0 keeps the empty text without decoding. A kind of -1, a name past the string
    // pool, or text that fails to decode marks the pool bad.
    if (kind < 0 || name >= pool.strings.GetSize() || (name != 0 && !DecodeString(pool.strings[name], end_, text))) {
      ok = false;
      pool.namespaces.PushBack({0, "", 0});
      continue;
    }
    pool.namespaces.PushBack({uint32_t(kind), text.text, text.length});
  }
  // Returning ok makes the whole read fail once any namespace was bad, even though the table still
  // got all its entries.
  return ok;
}

bool AbcReader::ReadNamespaceSets(AbcConstPool& pool) {
  uint32_t count = 0;
  if (!ReadCount(count, 1, true) || !pool.namespaceSets.Reserve(std::max(count, 1u))) return false;
  // Set 0 is null, so any later lookup of set 0 fails.
  pool.namespaceSets.PushBack(nullptr);
  for (uint32_t i = 1; i < count; ++i) {
    // Each entry points at its member count, from which the set is decoded later.
    pool.namespaceSets.PushBack(cursor_);
    uint32_t members = 0;
    // A member count here is exact, with no implicit entry, and each member takes at least one
    // byte.
    if (!ReadCount(members, 1, false)) return false;
    for (uint32_t j = 0; j < members; ++j) {
      uint32_t ns = 0;
      // Namespace 0, or any index at or past the namespace table, refuses the file; members are
      // only checked here, not stored.
      if (!ReadVarint(ns) || ns == 0 || ns >= pool.namespaces.GetSize()) return false;
    }
  }
  return true;
}

bool AbcReader::ReadMultinames(AbcConstPool& pool) {
  uint32_t count = 0;
  // The reservation of count + 1 is done in 64 bits, and ReadCount has already bounded the count
  // by the bytes left.
  if (!ReadCount(count, 1, true) || !pool.multinames.Reserve(uint64_t(count) + 1)) return false;
  // The pool's final size is known before any entry is read, so a type parameter may name an entry
  // that comes later.
  multinameCount_ = std::max(count, 1u);
  pool.multinames.PushBack({0, MultinameRecord::kNoTypeParameter, 0, MultinameRecord::Kind_QName});
  struct Deferred {
    uint32_t ordinal;
    const uint8_t* start;
  };
  ArrayBuf<Deferred> deferred;
  for (uint32_t i = 1; i < count; ++i) {
    const uint8_t* start = cursor_;
    bool isDeferred = false;
    if (!ReadMultiname(pool, i, false, isDeferred)) return false;
    // Only the ordinal and start are kept; the record pushed in the first pass stays a TypeName
    // placeholder until the second pass.
    if (isDeferred && !deferred.PushBack({i, start})) return false;
  }
  // The bases that came later are all read now: each deferred entry is read again from its start
  // and resolved in place, in the order of deferral (no recursion, whatever the chain).
  const uint8_t* poolEnd = cursor_;
  for (size_t i = 0; i < deferred.GetSize(); ++i) {
    cursor_ = deferred[i].start;
    bool again = false;
    if (!ReadMultiname(pool, deferred[i].ordinal, true, again)) return false;
  }
  cursor_ = poolEnd;
  return true;
}

bool AbcReader::ReadMultiname(AbcConstPool& pool, uint32_t ordinal, bool deferredPass, bool& deferred) {
  deferred = false;
  uint32_t byte = 0;
  if (!ReadByte(byte)) return false;
  const size_t strings = pool.strings.GetSize();
  // The record starts with no namespace and no type parameter; each branch fills in only what its
  // kind carries.
  MultinameRecord record{MultinameRecord::kNoNamespace, MultinameRecord::kNoTypeParameter, 0, 0};
  if (byte == kTypeNameByte) {
    uint32_t base = 0;
    uint32_t params = 0;
    uint32_t param = 0;
    // Exactly one type parameter is accepted; any other count fails the read.
    if (!ReadVarint(base) || !ReadVarint(params) || params != 1 || !ReadVarint(param)) return false;
    // The parameter may name any entry of the pool, however late.
    if (param >= multinameCount_) return false;
    // In the first pass only the entries before this one exist, so known is the ordinal; in the
    // second pass the whole pool has been read.
    const size_t known = deferredPass ? pool.multinames.GetSize() : ordinal;
    // A known base is copied whole and only its type parameter is replaced. A base equal to the
    // entry itself, or not yet read, becomes a TypeName with name 0. Such an entry is deferred
    // only in the first pass, so in the second pass a self-reference or a base past the pool stays
    // a TypeName.
    if (base < known && base != ordinal) {
      record = pool.multinames[base];
    } else {
      record.kind = MultinameRecord::Kind_TypeName;
      record.nameIndex = 0;
      deferred = !deferredPass;
    }
    record.typeParamIndex = param;
  } else {
    record.kind = MultinameKind(byte);
    // Kinds 0 and 8 carry a namespace and then a name; 1 and 9 only a name; 5 and 13 nothing; 2
    // and 10 a name and then a namespace set; 6 and 14 only a set. For the set kinds, nsIndex
    // holds the set's index.
    switch (record.kind) {
      case 0:
      case 8:
        if (!ReadVarint(record.nsIndex) || record.nsIndex >= pool.namespaces.GetSize() ||
            !ReadVarint(record.nameIndex) || record.nameIndex >= strings) {
          return false;
        }
        break;
      case 1:
      case 9:
        if (!ReadVarint(record.nameIndex) || record.nameIndex >= strings) return false;
        break;
      case 5:
      case 13:
        break;
      case 2:
      case 10:
        if (!ReadVarint(record.nameIndex) || record.nameIndex >= strings || !ReadVarint(record.nsIndex) ||
            record.nsIndex >= pool.namespaceSets.GetSize()) {
          return false;
        }
        break;
      case 6:
      case 14:
        if (!ReadVarint(record.nsIndex) || record.nsIndex >= pool.namespaceSets.GetSize()) return false;
        break;
      // Kind_Invalid lands here and fails the read.
      default:
        return false;
    }
  }
  // The second pass overwrites the placeholder in place instead of pushing, so indices stay as the
  // first pass gave them.
  if (deferredPass) {
    pool.multinames[ordinal] = record;
    return true;
  }
  return pool.multinames.PushBack(record);
}

bool AbcReader::ReadMethodInfos(AbcFile& file) {
  uint32_t count = 0;
  // Parameter count, return type, name and flags: four bytes at least.
  if (!ReadCount(count, 4, false) || !file.methodInfos_.Reserve(count) || !file.methodToBody_.Resize(count)) return false;
  std::fill_n(file.methodToBody_.GetData(), count, -1);
  AbcMethodInfo info;
  for (uint32_t i = 0; i < count; ++i) {
    // Only the start pointer is stored; the decoded info is discarded, and decoding serves to
    // check the entry and find where the next one starts.
    file.methodInfos_.PushBack(cursor_);
    if (!DecodeMethodInfo(cursor_, end_, info)) return false;
  }
  return true;
}

bool AbcReader::ReadMetadata(AbcFile& file) {
  uint32_t count = 0;
  if (!ReadCount(count, 2, false) || !file.metadata_.Reserve(count)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    file.metadata_.PushBack(cursor_);
    uint32_t name = 0;
    uint32_t items = 0;
    // Each metadata entry is a name followed by a count of key-value pairs, each pair at least two
    // bytes.
    if (!ReadVarint(name) || !ReadCount(items, 2, false)) return false;
    // The loop bound is formed in 64 bits, because items * 2 can exceed 32 bits.
    for (uint64_t j = 0; j < uint64_t(items) * 2; ++j) {
      uint32_t ignored = 0;
      if (!ReadVarint(ignored)) return false;
    }
  }
  return true;
}

bool AbcReader::ReadClasses(AbcFile& file) {
  uint32_t count = 0;
  // An instance info takes six bytes at least and a class info two.
  if (!ReadCount(count, 8, false) || !file.instanceInfos_.Reserve(count) || !file.classInfos_.Reserve(count)) return false;
  AbcInstanceHeader header;
  for (uint32_t i = 0; i < count; ++i) {
    file.instanceInfos_.PushBack(cursor_);
    uint32_t init = 0;
    // Each instance info holds its header, its interface list, its constructor index and its
    // traits; the constructor index is only checked for sign.
    if (!DecodeInstanceHeader(cursor_, end_, header) || !SkipIndexList(cursor_, end_) || !ReadIndex(init) ||
        !SkipTraits(cursor_, end_)) {
      return false;
    }
  }
  AbcClassInfo info;
  for (uint32_t i = 0; i < count; ++i) {
    file.classInfos_.PushBack(cursor_);
    if (!DecodeClassInfo(cursor_, end_, info)) return false;
  }
  return true;
}

bool AbcReader::ReadScripts(AbcFile& file) {
  // scriptList_ points at the script count, the place from which scripts are walked later.
  file.scriptList_ = cursor_;
  uint32_t count = 0;
  if (!ReadCount(count, 2, false)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t init = 0;
    if (!ReadIndex(init) || !SkipTraits(cursor_, end_)) return false;
  }
  return true;
}

bool AbcReader::ReadMethodBodies(AbcFile& file) {
  uint32_t count = 0;
  // Five header varints, the code length, the exception count and the trait count.
  if (!ReadCount(count, 8, false) || !file.methodBodies_.Reserve(count)) return false;
  AbcFiveVarints header;
  AbcFiveVarints exception;
  for (uint32_t i = 0; i < count; ++i) {
    file.methodBodies_.PushBack(cursor_);
    uint32_t codeLength = 0;
    uint32_t exceptions = 0;
    // The code itself is skipped; only its length is checked against the end.
    if (!DecodeFiveVarints(cursor_, end_, header) || !ReadVarint(codeLength) || !SkipBytes(cursor_, end_, codeLength) ||
        !ReadCount(exceptions, 5, false)) {
      return false;
    }
    for (uint32_t j = 0; j < exceptions; ++j) {
      if (!DecodeFiveVarints(cursor_, end_, exception)) return false;
    }
    if (!SkipTraits(cursor_, end_)) return false;
    // A body naming a method the file does not have would write outside the method table.
    const uint32_t method = header.values[0];
    if (method >= file.methodToBody_.GetSize()) return false;
    // A later body for the same method replaces the earlier mapping. The mapping is written only
    // after the body's traits have been read, so a body that fails leaves its method at -1.
    file.methodToBody_[method] = int32_t(i);
  }
  return true;
}

}  // namespace Calyxa::Orl::AS3
