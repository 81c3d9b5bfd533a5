/*
 * Decoders for ABC entries whose positions the reader recorded: each reads varints and bytes
 * through ReadVarint and ReadU8, moving the caller's cursor and stopping with false as soon as a
 * read would pass end. Entries that hold lists record where the list starts and then skip over it,
 * so the cursor lands on the next entry. SkipTraits and DecodeTrait call each other through
 * DecodeClassInfo, so every trait in a class is checked once when the class is decoded.
 */
#include "uikit/orl/as3/runtime/abc_decoders.h"

#include "uikit/orl/as3/runtime/abc_file.h"
#include "uikit/orl/as3/vm/abc_read.h"

namespace Calyxa::Orl::AS3 {

namespace {

// Each varint is read into one scratch value and thrown away; a count of 0 reads nothing and
// succeeds.
bool SkipVarints(const uint8_t*& cursor, const uint8_t* end, uint64_t n) {
  uint32_t ignored = 0;
  for (uint64_t i = 0; i < n; ++i) {
    if (!ReadVarint(cursor, end, ignored)) return false;
  }
  return true;
}

}  // namespace

bool DecodeMethodInfo(const uint8_t*& cursor, const uint8_t* end, AbcMethodInfo& out) {
  uint32_t name = 0;
  if (!ReadVarint(cursor, end, out.paramCount) || !ReadVarint(cursor, end, out.returnType)) return false;
  // The parameter types are not decoded here, only located: paramTypes points at the first of
  // paramCount varints, and SkipVarints moves past them.
  out.paramTypes = cursor;
  if (!SkipVarints(cursor, end, out.paramCount) || !ReadVarint(cursor, end, name) || !ReadU8(cursor, end, out.flags)) {
    return false;
  }
  // These are reset before the flags are checked, so a method without optional or named parameters
  // reports zero options and null lists rather than values left from an earlier decode into the
  // same record.
  out.optionCount = 0;
  out.options = nullptr;
  out.paramNames = nullptr;
  if (out.flags & AbcMethodInfo::Flag_HasOptional) {
    if (!ReadVarint(cursor, end, out.optionCount)) return false;
    out.options = cursor;
    // Each option is a value index varint followed by one kind byte; both are read only to find
    // where the options end.
    for (uint32_t i = 0; i < out.optionCount; ++i) {
      uint32_t index = 0;
      uint32_t kind = 0;
      if (!ReadVarint(cursor, end, index) || !ReadU8(cursor, end, kind)) return false;
    }
  }
  if (out.flags & AbcMethodInfo::Flag_HasParamNames) {
    // Parameter names come after the options, one string index per declared parameter, so
    // paramCount bounds this list too.
    out.paramNames = cursor;
    if (!SkipVarints(cursor, end, out.paramCount)) return false;
  }
  return true;
}

bool DecodeFiveVarints(const uint8_t*& cursor, const uint8_t* end, AbcFiveVarints& out) {
  for (uint32_t& v : out.values) {
    if (!ReadVarint(cursor, end, v)) return false;
  }
  return true;
}

bool DecodeTraitHeader(const uint8_t*& cursor, const uint8_t* end, AbcTraitHeader& out) {
  return ReadVarint(cursor, end, out.name) && !IsNegativeField(out.name) && ReadU8(cursor, end, out.kind) &&
         ReadVarint(cursor, end, out.id) && !IsNegativeField(out.id) && ReadVarint(cursor, end, out.index) &&
         !IsNegativeField(out.index);
}

bool DecodeTrait(const uint8_t*& cursor, const uint8_t* end, AbcTrait& out) {
  if (!DecodeTraitHeader(cursor, end, out.header)) return false;
  out.value = 0;
  out.metadata = AbcTraitMetadata();
  // Only the low nibble is the kind; the attribute bits above it are tested separately for
  // metadata.
  const uint32_t kind = out.header.kind & 0x0F;
  if (kind == AbcTraitHeader::Kind_Slot || kind == AbcTraitHeader::Kind_Const) {
    uint32_t index = 0;
    uint32_t valueKind = 0;
    if (!ReadVarint(cursor, end, index)) return false;
    // A value index of 0 has no kind byte after it, and valueKind stays 0.
    if (index != 0 && (!ReadU8(cursor, end, valueKind) || !IsConstantKind(valueKind))) return false;
    // The index goes in the high 32 bits and the kind in the low 32 bits; index 3 with kind byte 6
    // gives 0x0000000300000006.
    out.value = uint64_t(index) << 32 | valueKind;
  }
  // Metadata indexes come after the slot value, so they are read only once the value has been
  // consumed.
  if (out.header.kind & AbcTraitHeader::Attr_Metadata) return DecodeTraitMetadata(cursor, end, out.metadata);
  return true;
}

bool DecodeTraitMetadata(const uint8_t*& cursor, const uint8_t* end, AbcTraitMetadata& out) {
  if (!ReadVarint(cursor, end, out.count)) return false;
  out.first = cursor;
  return SkipVarints(cursor, end, out.count);
}

bool DecodeOptionDetail(const uint8_t*& cursor, const uint8_t* end, AbcOptionDetail& out) {
  return ReadVarint(cursor, end, out.index) && !IsNegativeField(out.index) && ReadU8(cursor, end, out.kind);
}

bool DecodeInstanceHeader(const uint8_t*& cursor, const uint8_t* end, AbcInstanceHeader& out) {
  if (!ReadVarint(cursor, end, out.name) || IsNegativeField(out.name) || !ReadVarint(cursor, end, out.superName) ||
      IsNegativeField(out.superName) || !ReadU8(cursor, end, out.flags)) {
    return false;
  }
  out.protectedNs = 0;
  return !(out.flags & AbcInstanceHeader::Flag_ProtectedNs) || ReadVarint(cursor, end, out.protectedNs);
}

bool DecodeClassInfo(const uint8_t*& cursor, const uint8_t* end, AbcClassInfo& out) {
  if (!ReadVarint(cursor, end, out.staticInit) || IsNegativeField(out.staticInit)) return false;
  out.traits = cursor;
  // The class traits are checked one by one here, which also moves the cursor to the end of the
  // class entry.
  return SkipTraits(cursor, end);
}

bool DecodeMetadataHeader(const uint8_t*& cursor, const uint8_t* end, const AbcConstPool& pool, AbcMetadataHeader& out) {
  uint32_t name = 0;
  if (!ReadVarint(cursor, end, name) || !ReadVarint(cursor, end, out.itemCount)) return false;
  out.name = AbcText();
  // A name index of 0, or one past the string table, leaves the name as the empty text while the
  // header still succeeds.
  if (name != 0 && name < pool.strings.GetSize()) return DecodeString(pool.strings[name], end, out.name);
  return true;
}

bool DecodeIndexPair(const uint8_t*& cursor, const uint8_t* end, uint32_t& first, uint32_t& second) {
  return ReadVarint(cursor, end, first) && ReadVarint(cursor, end, second);
}

bool SkipIndexList(const uint8_t*& cursor, const uint8_t* end) {
  uint32_t count = 0;
  return ReadVarint(cursor, end, count) && SkipVarints(cursor, end, count);
}

bool SkipTraits(const uint8_t*& cursor, const uint8_t* end) {
  uint32_t count = 0;
  if (!ReadVarint(cursor, end, count)) return false;
  // A single trait record is reused for each entry, because only success matters here.
  AbcTrait trait;
  for (uint32_t i = 0; i < count; ++i) {
    if (!DecodeTrait(cursor, end, trait)) return false;
  }
  return true;
}

double GetDouble(const AbcConstPool& pool, uint32_t index, const uint8_t* end) {
  if (index == 0 || index >= pool.doubleCount || !pool.firstDouble) return 0.0;
  const uint8_t* cursor = pool.firstDouble;
  double value = 0.0;
  // Entry 0 is not stored, so entry i sits (i - 1) * 8 bytes past firstDouble; index 3 skips 16
  // bytes. The product is taken in 64 bits.
  if (!SkipBytes(cursor, end, uint64_t(index - 1) * 8) || !ReadDouble(cursor, end, value)) return 0.0;
  return value;
}

bool DecodeString(const uint8_t* position, const uint8_t* end, AbcText& out) {
  out = AbcText();
  if (!position) return true;
  uint32_t length = 0;
  // The length is compared with the bytes left after its own varint, so the whole text lies within
  // the data.
  if (!ReadVarint(position, end, length) || length > uint64_t(end - position)) return false;
  out.text = reinterpret_cast<const char*>(position);
  out.length = length;
  return true;
}

}  // namespace Calyxa::Orl::AS3
