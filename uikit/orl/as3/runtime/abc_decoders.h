#pragma once
// The decoders of the ABC entries that the reader only records the position of: each takes a
// cursor placed at a recorded position and the end of the data, advances the cursor and fills a
// small record. Each fails, rather than read past the end, on data that runs out.

#include <cstdint>

namespace Calyxa::Orl::AS3 {

struct AbcConstPool;

struct AbcMethodInfo {
  enum Flags : uint32_t { Flag_HasOptional = 0x08, Flag_HasParamNames = 0x80 };
  uint32_t paramCount = 0;
  uint32_t returnType = 0;
  const uint8_t* paramTypes = nullptr;  // paramCount multiname indexes
  uint32_t flags = 0;
  uint32_t optionCount = 0;
  const uint8_t* options = nullptr;     // optionCount (value index, kind byte) pairs
  const uint8_t* paramNames = nullptr;  // paramCount string indexes
};

// A method body's header (method, largest stack, locals, initial scope depth, largest scope depth)
// or an exception entry (from, to, target, exception type, variable name).
struct AbcFiveVarints {
  uint32_t values[5] = {};
};

struct AbcTraitHeader {
  enum Kind : uint32_t {
    Kind_Slot = 0,
    Kind_Method = 1,
    Kind_Getter = 2,
    Kind_Setter = 3,
    Kind_Class = 4,
    Kind_Function = 5,
    Kind_Const = 6,
    Attr_Final = 0x10,
    Attr_Override = 0x20,
    Attr_Metadata = 0x40,
  };
  uint32_t name = 0;
  uint32_t kind = 0;   // the kind byte: kind in the low nibble, attributes above
  uint32_t id = 0;     // slot or disposition id
  uint32_t index = 0;  // type, method, class or function index
};

struct AbcTraitMetadata {
  uint32_t count = 0;
  const uint8_t* first = nullptr;
};

struct AbcTrait {
  AbcTraitHeader header;
  // Slot and constant traits: the value index in the upper half, its kind byte in the lower (0
  // with a value index of 0).
  uint64_t value = 0;
  AbcTraitMetadata metadata;

  uint32_t GetValueIndex() const { return uint32_t(value >> 32); }
  uint32_t GetValueKind() const { return uint32_t(value); }
};

struct AbcOptionDetail {
  uint32_t index = 0;
  uint32_t kind = 0;
};

struct AbcInstanceHeader {
  enum Flags : uint32_t { Flag_Sealed = 0x01, Flag_Final = 0x02, Flag_Interface = 0x04, Flag_ProtectedNs = 0x08 };
  uint32_t name = 0;
  uint32_t superName = 0;
  uint32_t flags = 0;
  uint32_t protectedNs = 0;
};

struct AbcClassInfo {
  uint32_t staticInit = 0;
  const uint8_t* traits = nullptr;  // at the trait count
};

struct AbcText {
  const char* text = "";
  uint32_t length = 0;
};

struct AbcMetadataHeader {
  AbcText name;
  uint32_t itemCount = 0;
};

bool DecodeMethodInfo(const uint8_t*& cursor, const uint8_t* end, AbcMethodInfo& out);
bool DecodeFiveVarints(const uint8_t*& cursor, const uint8_t* end, AbcFiveVarints& out);
// False also when the name, id or index is negative.
bool DecodeTraitHeader(const uint8_t*& cursor, const uint8_t* end, AbcTraitHeader& out);
// False also for a value kind byte that is not a constant kind.
bool DecodeTrait(const uint8_t*& cursor, const uint8_t* end, AbcTrait& out);
bool DecodeTraitMetadata(const uint8_t*& cursor, const uint8_t* end, AbcTraitMetadata& out);
// False also for a negative value index.
bool DecodeOptionDetail(const uint8_t*& cursor, const uint8_t* end, AbcOptionDetail& out);
// False also for a negative name or super name.
bool DecodeInstanceHeader(const uint8_t*& cursor, const uint8_t* end, AbcInstanceHeader& out);
// The static initialiser and the class traits, checked as every trait list; false when either
// fails.
bool DecodeClassInfo(const uint8_t*& cursor, const uint8_t* end, AbcClassInfo& out);
// The name through the pool's string table (index 0 or outside the pool: the empty text).
bool DecodeMetadataHeader(const uint8_t*& cursor, const uint8_t* end, const AbcConstPool& pool, AbcMetadataHeader& out);
bool DecodeIndexPair(const uint8_t*& cursor, const uint8_t* end, uint32_t& first, uint32_t& second);
// A count, then that many varints, read and dropped.
bool SkipIndexList(const uint8_t*& cursor, const uint8_t* end);
// A trait count and that many traits, each checked by DecodeTrait.
bool SkipTraits(const uint8_t*& cursor, const uint8_t* end);

// Double pool entry i: +0.0 for index 0 (and, as the pool's own bounds, for an index outside
// the pool or a double past the end).
double GetDouble(const AbcConstPool& pool, uint32_t index, const uint8_t* end);
// The text at a string position: a null position gives the empty text; false when the length or
// the bytes run past the end. No terminator, no UTF-8 check.
bool DecodeString(const uint8_t* position, const uint8_t* end, AbcText& out);

}  // namespace Calyxa::Orl::AS3
