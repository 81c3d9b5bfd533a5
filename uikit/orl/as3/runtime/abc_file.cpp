/*
 * String, namespace-set and method lookups for AbcFile, each made from a recorded position with
 * reads bounded by the end of the file's bytes. A position outside the data or a read that runs
 * out makes the lookup return false, -1 or 0.
 */
#include "uikit/orl/as3/runtime/abc_file.h"

#include "uikit/orl/as3/runtime/abc_decoders.h"
#include "uikit/orl/as3/vm/abc_read.h"

namespace Calyxa::Orl::AS3 {

AbcFile::AbcFile(const uint8_t* data, uint32_t length, const char* name) : data_(data), dataLength_(length), name_(name) {}

bool AbcFile::GetString(uint32_t index, const char*& text, uint32_t& length) const {
  if (index >= pool_.strings.GetSize()) return false;
  const uint8_t* position = pool_.strings[index];
  AbcText decoded;
  // Entry 0 may point at a length byte of its own, outside the data.
  const uint8_t* end = GetDataEnd();
  // When entry 0's position is outside the data, the end is moved to one byte past it, so only its
  // single length byte can be read.
  if (index == 0 && position && (position < data_ || position >= end)) end = position + 1;
  // Every other entry must point inside the data; a null position is refused instead of being read
  // as the empty text.
  if (index != 0 && (!position || position < data_ || position >= end)) return false;
  if (!DecodeString(position, end, decoded)) return false;
  text = decoded.text;
  length = decoded.length;
  return true;
}

bool AbcFile::GetNamespaceSet(uint32_t index, ArrayBuf<uint32_t>& out) const {
  out.Resize(0);
  if (index == 0 || index >= pool_.namespaceSets.GetSize()) return false;
  const uint8_t* cursor = pool_.namespaceSets[index];
  const uint8_t* end = GetDataEnd();
  if (!cursor || cursor < data_ || cursor >= end) return false;
  uint32_t count = 0;
  // Each index takes at least one byte: a count the bytes cannot hold is refused before any room
  // is taken for it.
  if (!ReadVarint(cursor, end, count) || count > uint32_t(end - cursor)) return false;
  if (!out.Reserve(count)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t ns = 0;
    // Namespace index 0 is refused along with any index past the pool. On failure, out may still
    // hold the indexes read before it.
    if (!ReadVarint(cursor, end, ns) || ns == 0 || ns >= pool_.namespaces.GetSize()) return false;
    out.PushBack(ns);
  }
  return true;
}

int64_t AbcFile::GetBodyMethodIndex(uint32_t body) const {
  if (body >= methodBodies_.GetSize()) return -1;
  const uint8_t* cursor = methodBodies_[body];
  uint32_t method = 0;
  // A body's first varint is the index of its method; a read that runs out also gives -1.
  return ReadVarint(cursor, GetDataEnd(), method) ? int64_t(method) : -1;
}

uint32_t AbcFile::GetMethodParamCount(uint32_t method) const {
  if (method >= methodInfos_.GetSize()) return 0;
  const uint8_t* cursor = methodInfos_[method];
  uint32_t count = 0;
  // The first varint of a method info is its parameter count. A read that runs out returns 0, the
  // same as a method with no parameters.
  return ReadVarint(cursor, GetDataEnd(), count) ? count : 0;
}

}  // namespace Calyxa::Orl::AS3
