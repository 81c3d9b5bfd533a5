// The values of the open field as the caller's types: scalars, texts, raw bytes, times and
// arrays, from binary records or ASCII texts, with a missing or mistyped value read as the
// type's zero.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_base64.h"
#include "sdk/foundation/znx_number_text.h"
#include "sdk/io/native/znx_array_compressor.h"
#include "sdk/io/native/znx_field_record.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/io/native/znx_field_stream_scan.h"
#include "sdk/io/native/znx_field_stream_state.h"

namespace {

namespace FR = ZnxFieldRecord;
namespace FS = ZnxFieldScan;

// What every array read hands back when there is nothing to give.
alignas(8) const uint8_t kEmptyArray[8] = {};

// Numbers in the file use '.' whatever the process locale says.
double TextToDouble(const char* text) { return ZnxLeadingDouble(text); }

}  // namespace

// Counts every value of the open occurrence, whatever the cursor position.
int32_t ZnxFieldStream::GetValueCount() const { return static_cast<int32_t>(FS::ValueCountOf(Current(), mState->binary)); }

// Values not yet taken by the cursor. Returns 0 when no field is open.
int32_t ZnxFieldStream::GetRemainingValueCount() const {
  ZnxFieldValues* v = Current();
  if (!v) return 0;
  return static_cast<int32_t>(FS::ValueCountOf(v, mState->binary) - v->cursor);
}

// Past the last value, or with no field open, this reports 'S'. In binary it returns the tag byte
// stored before the value; in ASCII a text starting with '*' marks an array and gives 'a'.
char ZnxFieldStream::GetValueType() const {
  ZnxFieldValues* v = Current();
  if (!v || v->cursor >= FS::ValueCountOf(v, mState->binary)) return 'S';
  if (mState->binary) return static_cast<char>(v->binary.list[v->binary.Offset(v->cursor)]);
  return v->ascii.texts[v->cursor][0] == '*' ? 'a' : 'S';
}

// ---- Typed reads ----------------------------------------------------------------------------

bool ZnxFieldStream::NextValue(int64_t* index) const {
  ZnxFieldValues* v = Current();
  if (!v || v->cursor >= FS::ValueCountOf(v, mState->binary)) return false;
  *index = v->cursor++;
  return true;
}

// out is zero-filled first, so a payload cut short by the end of the list leaves the rest zero.
// For example, a 4-byte int with only 2 bytes left copies 2. The payload starts one byte after the
// value's tag; returns false only when no payload byte remains.
bool ZnxFieldStream::ValueBytes(int64_t index, void* out, int32_t size) const {
  ZnxFieldValues* v = Current();
  std::memset(out, 0, static_cast<size_t>(size));
  int64_t payload = v->binary.Offset(index) + 1;
  int64_t available = v->binary.listLength - payload;
  if (available <= 0) return false;
  std::memcpy(out, v->binary.list + payload, static_cast<size_t>(available < size ? available : size));
  if (mState->swap) FR::SwapElements(out, 1, size);
  return true;
}

// For ASCII fields only; index must come from NextValue.
const char* ZnxFieldStream::ValueText(int64_t index) const { return Current()->ascii.texts[index]; }

// In ASCII the first character of the text is returned, so an empty text gives 0. In binary a tag
// other than 'C' gives 0, but the cursor has still moved past the value.
char ZnxFieldStream::ReadChar() {
  int64_t i;
  if (!NextValue(&i)) return 0;
  if (!mState->binary) return ValueText(i)[0];
  ZnxFieldValues* v = Current();
  if (v->binary.list[v->binary.Offset(i)] != 'C') return 0;
  char c;
  ValueBytes(i, &c, 1);
  return c;
}

// The binary path does not check the tag: it copies sizeof(Type) bytes whatever type was stored.
// The ASCII path applies Convert to the text t.
#define ZNX_INTEGER_READ(Name, Type, Convert)             \
  Type ZnxFieldStream::Name() {                            \
    int64_t i;                                             \
    if (!NextValue(&i)) return 0;                          \
    if (!mState->binary) {                                 \
      const char* t = ValueText(i);                        \
      return static_cast<Type>(Convert);                   \
    }                                                      \
    Type value;                                            \
    ValueBytes(i, &value, sizeof(Type));                   \
    return value;                                          \
  }

// Texts are parsed in base 10. The 32-bit reads parse with strtoull and keep the low 32 bits, so
// "-5" becomes 0xFFFFFFFB and casts back to -5, while "4000000000" fits ReadUInt.
ZNX_INTEGER_READ(ReadByte, int8_t, std::strtol(t, nullptr, 10))
ZNX_INTEGER_READ(ReadUnsignedByte, uint8_t, std::strtoul(t, nullptr, 10))
ZNX_INTEGER_READ(ReadShort, int16_t, std::strtol(t, nullptr, 10))
ZNX_INTEGER_READ(ReadUnsignedShort, uint16_t, std::strtoul(t, nullptr, 10))
ZNX_INTEGER_READ(ReadInt, int32_t, static_cast<uint32_t>(std::strtoull(t, nullptr, 10)))
ZNX_INTEGER_READ(ReadUInt, uint32_t, static_cast<uint32_t>(std::strtoull(t, nullptr, 10)))
ZNX_INTEGER_READ(ReadInt64, int64_t, std::strtoll(t, nullptr, 10))
ZNX_INTEGER_READ(ReadUInt64, uint64_t, std::strtoull(t, nullptr, 10))
#undef ZNX_INTEGER_READ

bool ZnxFieldStream::ReadBool() { return ReadInt() != 0; }

// A binary 'F' is copied and a 'D' narrowed; any other tag gives 0 with the cursor moved.
// Magnitudes below 2^-125 return 0, which covers denormals and the smallest normals.
float ZnxFieldStream::ReadFloat() {
  int64_t i;
  if (!NextValue(&i)) return 0.0f;
  float value = 0.0f;
  if (!mState->binary) {
    value = static_cast<float>(TextToDouble(ValueText(i)));
  } else {
    char type = static_cast<char>(Current()->binary.list[Current()->binary.Offset(i)]);
    if (type == 'F') {
      ValueBytes(i, &value, 4);
    } else if (type == 'D') {
      double d;
      ValueBytes(i, &d, 8);
      value = static_cast<float>(d);
    }
  }
  return std::fabs(value) < 0x1p-125f ? 0.0f : value;
}

// Mirrors ReadFloat, widening an 'F'. Magnitudes below 2^-1021 return 0, so the test's 1e-310
// reads as 0.0.
double ZnxFieldStream::ReadDouble() {
  int64_t i;
  if (!NextValue(&i)) return 0.0;
  double value = 0.0;
  if (!mState->binary) {
    value = TextToDouble(ValueText(i));
  } else {
    char type = static_cast<char>(Current()->binary.list[Current()->binary.Offset(i)]);
    if (type == 'D') {
      ValueBytes(i, &value, 8);
    } else if (type == 'F') {
      float f;
      ValueBytes(i, &f, 4);
      value = f;
    }
  }
  return std::fabs(value) < 0x1p-1021 ? 0.0 : value;
}

// ASCII returns the stored text itself. Binary needs tag 'S', then a 4-byte length, then the bytes
// at tag + 5; the length is clipped to the bytes present, or 0 if none. The restored text is
// duplicated into the occurrence's pool through ReplacePool, so the caller does not free it.
const char* ZnxFieldStream::ReadString() {
  int64_t i;
  if (!NextValue(&i)) return "";
  ZnxFieldValues* v = Current();
  if (!mState->binary) return ValueText(i);
  if (v->binary.list[v->binary.Offset(i)] != 'S') return "";
  uint32_t length;
  ValueBytes(i, &length, 4);
  int64_t payload = v->binary.Offset(i) + 5;
  int64_t available = v->binary.listLength - payload;
  int64_t n = static_cast<int64_t>(length) < available ? length : (available < 0 ? 0 : available);
  ZnxString text = FR::RestoreNamespace(reinterpret_cast<const char*>(v->binary.list + payload), n);
  return static_cast<const char*>(mState->current->ReplacePool(v, ZnxStrDup(text.CStr()), nullptr, 0));
}

// ASCII values are base64. For example, an 8-character text gets a 10-byte buffer (8*3/4+4); an
// empty text or a failed decode gives null with *length 0. Binary values have a 4-byte stored
// length after the tag, clipped to the bytes present and to INT32_MAX; a zero length gives null.
const void* ZnxFieldStream::ReadRaw(int32_t* length) {
  if (length) *length = 0;
  int64_t i;
  if (!NextValue(&i)) return nullptr;
  ZnxFieldValues* v = Current();
  if (!mState->binary) {
    const char* text = ValueText(i);
    int64_t n = static_cast<int64_t>(std::strlen(text));
    if (n == 0 || n > INT32_MAX) return nullptr;
    mState->current->ClearPool(v);
    void* decoded = ZnxMalloc(static_cast<size_t>(n * 3 / 4 + 4));
    int32_t got = ZnxBase64::Decode(text, static_cast<int32_t>(n), decoded, static_cast<int32_t>(n * 3 / 4 + 4));
    if (got <= 0) {
      ZnxFree(decoded);
      return nullptr;
    }
    if (length) *length = got;
    return mState->current->ReplacePool(v, decoded, nullptr, 0);
  }
  uint32_t stored;
  if (!ValueBytes(i, &stored, 4)) return nullptr;
  int64_t payload = v->binary.Offset(i) + 5;
  int64_t available = v->binary.listLength - payload;
  if (available <= 0 || stored == 0) return nullptr;
  int64_t n = static_cast<int64_t>(stored) < available ? stored : available;
  if (n > INT32_MAX) n = INT32_MAX;
  // A lazy block reuses its list buffer for the next record opened; the bytes handed out must
  // stay until the block is left, as an eager block's list does.
  const void* bytes = v->binary.list + payload;
  if (mState->current->lazy && !(bytes = mState->current->KeepCopy(bytes, n))) return nullptr;
  if (length) *length = static_cast<int32_t>(n);
  return bytes;
}

// NextValue only checks that a value exists; the cursor is then set back to i so that the nested
// ReadInt64 or ReadDouble consumes that same value. ASCII sections of version 2001 and up hold
// ticks, older ones hold seconds; binary 'L' holds ticks, and other tags are read as seconds.
ZnxTime ZnxFieldStream::ReadTime() {
  int64_t i;
  if (!NextValue(&i)) return ZnxTime(0);
  ZnxFieldValues* v = Current();
  if (!mState->binary) {
    v->cursor = i;
    if (GetCurrentSectionVersion() >= 2001) return ZnxTime(ReadInt64());
    ZnxTime t;
    t.SetSecondDouble(ReadDouble());
    return t;
  }
  if (v->binary.list[v->binary.Offset(i)] == 'L') {
    int64_t ticks;
    ValueBytes(i, &ticks, 8);
    return ZnxTime(ticks);
  }
  v->cursor = i;
  ZnxTime t;
  t.SetSecondDouble(ReadDouble());
  return t;
}

// Both values are read even when an out pointer is null, so the cursor always moves past two
// values.
void ZnxFieldStream::ReadTimeSpan(ZnxTime* start, ZnxTime* stop) {
  ZnxTime a = ReadTime();
  ZnxTime b = ReadTime();
  if (start) *start = a;
  if (stop) *stop = b;
}

const int64_t ZnxFieldValues::kUniform = 0;

namespace {

// Copies up to count values of the type from the cursor of a uniform binary record, each
// converted by convert(raw); the number copied, 0 when the record is not such a list.
template <typename T, typename Raw, typename Convert>
int64_t ReadUniformRun(ZnxFieldValues* v, bool swap, char type, T* values, int64_t count, Convert convert) {
  // Only a uniform record whose first tag matches qualifies. Each value is one tag byte plus the
  // raw payload, so for doubles the stride is 9 and the value at cursor 1 starts at list + 10.
  if (!v || !v->binary.IsUniform() || static_cast<char>(v->binary.list[0]) != type) return 0;
  // Clipped to the values left after the cursor.
  const int64_t n = std::min<int64_t>(count, v->binary.offsets.count - v->cursor);
  if (n <= 0) return 0;
  const int64_t stride = 1 + static_cast<int64_t>(sizeof(Raw));
  const uint8_t* at = v->binary.list + v->cursor * stride + 1;
  for (int64_t k = 0; k < n; ++k, at += stride) {
    Raw raw;
    std::memcpy(&raw, at, sizeof(Raw));
    if (swap) FR::SwapElements(&raw, 1, sizeof(Raw));
    values[k] = convert(raw);
  }
  // The cursor moves past the run, so the caller's one-by-one reads continue right after it.
  v->cursor += n;
  return n;
}

}  // namespace

// Always one value at a time; past the end each slot gets 0.0f.
void ZnxFieldStream::ReadFloats(float* values, int32_t count) {
  for (int32_t k = 0; k < count; ++k) values[k] = ReadFloat();
}

void ZnxFieldStream::ReadDoubles(double* values, int32_t count) {
  // A long list of doubles is copied in one run, each value as ReadDouble gives it.
  int32_t k = 0;
  if (mState->binary) {
    k = static_cast<int32_t>(ReadUniformRun<double, double>(Current(), mState->swap, 'D', values, count,
                                                             [](double d) { return std::fabs(d) < 0x1p-1021 ? 0.0 : d; }));
  }
  // Covers a non-uniform record, an ASCII field, and any slots left after the run; slots past the
  // end get 0.0.
  for (; k < count; ++k) values[k] = ReadDouble();
}

// Same as ReadDoubles for 'I' records; the run copies values unchanged.
void ZnxFieldStream::ReadInts(int32_t* values, int32_t count) {
  int32_t k = 0;
  if (mState->binary) {
    k = static_cast<int32_t>(
        ReadUniformRun<int32_t, int32_t>(Current(), mState->swap, 'I', values, count, [](int32_t i) { return i; }));
  }
  for (; k < count; ++k) values[k] = ReadInt();
}

// Opens, reads one value, and closes. def is returned only when the field is missing; a field
// present but without values gives the type's zero.
#define ZNX_FIELD_READ(Name, Type)                          \
  Type ZnxFieldStream::Name##Field(const char* name, Type def) { \
    if (!OpenField(name)) return def;                        \
    Type value = Name();                                     \
    CloseField();                                            \
    return value;                                            \
  }

ZNX_FIELD_READ(ReadChar, char)
ZNX_FIELD_READ(ReadByte, int8_t)
ZNX_FIELD_READ(ReadUnsignedByte, uint8_t)
ZNX_FIELD_READ(ReadShort, int16_t)
ZNX_FIELD_READ(ReadUnsignedShort, uint16_t)
ZNX_FIELD_READ(ReadInt, int32_t)
ZNX_FIELD_READ(ReadUInt, uint32_t)
ZNX_FIELD_READ(ReadBool, bool)
ZNX_FIELD_READ(ReadInt64, int64_t)
ZNX_FIELD_READ(ReadUInt64, uint64_t)
ZNX_FIELD_READ(ReadFloat, float)
ZNX_FIELD_READ(ReadDouble, double)
#undef ZNX_FIELD_READ

const char* ZnxFieldStream::ReadStringField(const char* name, const char* def) {
  // def is returned only when the field is absent; a present empty text comes back as "".
  if (!OpenField(name)) return def;
  ZnxFieldBlock* b = mState->current;
  const char* value = ReadString();
  // The text lives in the occurrence's pool, which stays with the block after the close.
  b->currentEntry->readIndex++;
  // Moving readIndex on and clearing the current entry and values makes the next open of the same
  // name reach the following occurrence.
  b->currentEntry = nullptr;
  b->currentValues = nullptr;
  return value;
}

const void* ZnxFieldStream::ReadRawField(const char* name, int32_t* length) {
  if (length) *length = 0;
  if (!OpenField(name)) return nullptr;
  const void* value = ReadRaw(length);
  CloseField();
  return value;
}

ZnxTime ZnxFieldStream::ReadTimeField(const char* name) {
  // A missing field gives ZnxTime(0), the same as a field with no value.
  if (!OpenField(name)) return ZnxTime(0);
  ZnxTime t = ReadTime();
  CloseField();
  return t;
}

void ZnxFieldStream::ReadTimeSpanField(const char* name, ZnxTime* start, ZnxTime* stop) {
  // Both outputs are zeroed when the field is missing.
  if (!OpenField(name)) {
    if (start) *start = ZnxTime(0);
    if (stop) *stop = ZnxTime(0);
    return;
  }
  ReadTimeSpan(start, stop);
  CloseField();
}

void ZnxFieldStream::ReadFloatsField(const char* name, float* values, int32_t count, const float* def) {
  // A missing field with a null def leaves values untouched; otherwise count values are copied
  // from def.
  if (!OpenField(name)) {
    if (def) std::memcpy(values, def, sizeof(float) * static_cast<size_t>(count));
    return;
  }
  ReadFloats(values, count);
  CloseField();
}

void ZnxFieldStream::ReadDoublesField(const char* name, double* values, int32_t count, const double* def) {
  if (!OpenField(name)) {
    if (def) std::memcpy(values, def, sizeof(double) * static_cast<size_t>(count));
    return;
  }
  ReadDoubles(values, count);
  CloseField();
}

// ---- Arrays ---------------------------------------------------------------------------------

namespace {

// zlib cannot expand data by more than about 1032:1; a larger declared size is a lie.
constexpr int64_t kMaxInflateRatio = 1040;

// Converts one ASCII array text. bool is any nonzero number; floats go through ZnxLeadingDouble;
// 64-bit types use strtoll or strtoull; 32-bit types keep the low 32 bits of strtoull, so
// negatives wrap as in ReadInt; smaller types use strtol.
template <typename T>
T FromText(const char* text) {
  if constexpr (std::is_same_v<T, bool>) {
    return ZnxLeadingDouble(text) != 0.0;
  } else if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>) {
    return static_cast<T>(ZnxLeadingDouble(text));
  } else if constexpr (std::is_signed_v<T> && sizeof(T) == 8) {
    return static_cast<T>(std::strtoll(text, nullptr, 10));
  } else if constexpr (sizeof(T) == 8) {
    return static_cast<T>(std::strtoull(text, nullptr, 10));
  } else if constexpr (sizeof(T) == 4) {
    return static_cast<T>(static_cast<uint32_t>(std::strtoull(text, nullptr, 10)));
  } else {
    return static_cast<T>(std::strtol(text, nullptr, 10));
  }
}

}  // namespace

// Never returns null: when there is nothing to give it returns kEmptyArray with *count 0. A
// non-zero type replaces the wanted tag. With a placer, values go into room the caller supplies;
// otherwise they land in the occurrence's pool.
template <typename T>
const T* ZnxFieldStream::ReadArrayOf(int32_t* count, char wanted, char type, ArrayPlacer place, void* context) {
  *count = 0;
  const T* empty = reinterpret_cast<const T*>(kEmptyArray);
  ZnxFieldValues* v = Current();
  if (!v || v->cursor >= FS::ValueCountOf(v, mState->binary)) return empty;
  const char expected = type ? type : wanted;
  int64_t i = v->cursor;
  // An ASCII array is a "*N" text whose N elements live in a separate block at valueBlocks[i]. The
  // cursor moves before any check, so a malformed array still uses up its value.
  if (!mState->binary) {
    const char* text = ValueText(i);
    if (text[0] != '*') return empty;
    v->cursor++;
    long long n = std::strtoll(text + 1, nullptr, 10);
    // Each array value has its own block: a field may hold several.
    const int64_t position = v->ascii.valueBlocks ? v->ascii.valueBlocks[i] : 0;
    if (n <= 0 || n > FR::kMaxArrayEntries || position <= 0) return empty;
    ZnxFieldBlock* block = nullptr;
    if (!ParseBlock(position, false, &block)) return empty;
    ZnxAutoFreePtr result;
    // Accepted only when the block has one name with one occurrence holding exactly N texts. For
    // "*3", that is three texts.
    if (block->NameCount() == 1 && block->entries[0].count == 1) {
      const ZnxFieldValues* only = block->Occurrence(block->entries[0], 0);
      if (static_cast<long long>(only->ascii.texts.size()) == n) {
        T* out = static_cast<T*>(ZnxMalloc(sizeof(T) * static_cast<size_t>(n)));
        for (long long k = 0; k < n; ++k) out[k] = FromText<T>(only->ascii.texts[k]);
        result.Reset(out);
      }
    }
    // The parsed block is recycled whatever the outcome; on the failure paths ZnxAutoFreePtr frees
    // the converted values.
    mState->RecycleBlock(block);
    if (!result.Get()) return empty;
    if (place) {
      void* room = place(context, n);
      if (!room) return empty;
      std::memcpy(room, result.Get(), sizeof(T) * static_cast<size_t>(n));
      *count = static_cast<int32_t>(n);
      return static_cast<const T*>(room);
    }
    *count = static_cast<int32_t>(n);
    return static_cast<const T*>(mState->current->ReplacePool(v, result.Release(), nullptr, 0));
  }
  // A tag mismatch returns before the cursor moves, which is what lets ArrayThenInt retry with the
  // right type.
  if (static_cast<char>(v->binary.list[v->binary.Offset(i)]) != expected) return empty;
  v->cursor++;
  const int32_t elementSize = FR::ArrayElementSize(expected);
  // The unsigned variants share the signed tag, so the element size, not the signedness, must
  // match T.
  if (elementSize != static_cast<int32_t>(sizeof(T))) return empty;
  // Three 32-bit words follow the tag: element count, encoding in the low byte, and stored byte
  // length. The data follows the header.
  uint32_t header[3];
  std::memcpy(header, v->binary.list + v->binary.Offset(i) + 1, 12);
  if (mState->swap) for (uint32_t& h : header) h = FR::Swap32(h);
  const int64_t n = header[0];
  const uint32_t encoding = header[1] & 0xFF;
  const int64_t stored = header[2];
  const uint8_t* bytes = v->binary.list + v->binary.Offset(i) + 1 + FR::kArrayHeaderSize;
  if (n <= 0 || n > FR::kMaxArrayEntries) return empty;
  const int64_t size = n * elementSize;
  // For example, 300 doubles are 2400 bytes. Stored data (encoding 0) needs stored == 2400.
  // Compressed data (encoding 1) needs 2400 <= stored*1040+64, so stored >= 3, and the size must
  // also pass ChargeInflatedArray. Other encodings give empty.
  if (encoding == 0) {
    if (size != stored) return empty;
  } else if (encoding == 1) {
    if (stored <= 0 || size > stored * kMaxInflateRatio + 64) return empty;
    if (!ChargeInflatedArray(size)) return empty;
  } else {
    return empty;
  }
  int64_t capacity = 0;
  // Placed values go straight to their room: no buffer of the stream's, no second copy.
  void* out = place ? place(context, n) : mState->buffers.TakeToFill(size, &capacity);
  if (!out) return empty;
  if (encoding == 0) {
    std::memcpy(out, bytes, static_cast<size_t>(size));
  } else if (!mState->inflater.InflateExactly(out, size, bytes, stored)) {
    if (!place) mState->buffers.Give(out, capacity);
    return empty;
  }
  // Bytes are swapped per element after the copy or inflate, so compressed data is swapped in its
  // final form.
  if (mState->swap) FR::SwapElements(out, n, elementSize);
  if (place) {
    *count = static_cast<int32_t>(n);
    return static_cast<const T*>(out);
  }
  if constexpr (std::is_same_v<T, bool>) {
    // A bool must hold 0 or 1; other stored bytes read as true.
    uint8_t* b = static_cast<uint8_t*>(out);
    // Normalizing bools to 0 or 1 happens only on this pooled path.
    for (int64_t k = 0; k < n; ++k) b[k] = b[k] != 0;
  }
  *count = static_cast<int32_t>(n);
  // The capacity goes with the buffer so the pool can later give it back to mState->buffers.
  return static_cast<const T*>(mState->current->ReplacePool(v, out, &mState->buffers, capacity));
}

// t replaces the default tag. Unsigned variants read the same stored arrays as their signed twins.
const bool* ZnxFieldStream::ReadBoolArray(int32_t* c, char t) { return ReadArrayOf<bool>(c, 'b', t); }
const int8_t* ZnxFieldStream::ReadCharArray(int32_t* c, char t) { return ReadArrayOf<int8_t>(c, 'c', t); }
const uint8_t* ZnxFieldStream::ReadUnsignedCharArray(int32_t* c, char t) { return ReadArrayOf<uint8_t>(c, 'c', t); }
const int16_t* ZnxFieldStream::ReadShortArray(int32_t* c, char t) { return ReadArrayOf<int16_t>(c, 'h', t); }
const uint16_t* ZnxFieldStream::ReadUnsignedShortArray(int32_t* c, char t) {
  return ReadArrayOf<uint16_t>(c, 'h', t);
}
const int32_t* ZnxFieldStream::ReadIntArray(int32_t* c, char t) { return ReadArrayOf<int32_t>(c, 'i', t); }
const uint32_t* ZnxFieldStream::ReadUnsignedIntArray(int32_t* c, char t) { return ReadArrayOf<uint32_t>(c, 'i', t); }
const float* ZnxFieldStream::ReadFloatArray(int32_t* c, char t) { return ReadArrayOf<float>(c, 'f', t); }
const double* ZnxFieldStream::ReadDoubleArray(int32_t* c, char t) { return ReadArrayOf<double>(c, 'd', t); }
const int64_t* ZnxFieldStream::ReadInt64Array(int32_t* c, char t) { return ReadArrayOf<int64_t>(c, 'l', t); }
const uint64_t* ZnxFieldStream::ReadUnsignedInt64Array(int32_t* c, char t) {
  return ReadArrayOf<uint64_t>(c, 'l', t);
}
// Unlike the plain reads, these return null rather than kEmptyArray when nothing was read.
int32_t* ZnxFieldStream::PlaceIntArray(int32_t* c, ArrayPlacer place, void* context, char t) {
  const int32_t* values = ReadArrayOf<int32_t>(c, 'i', t, place, context);
  return *c > 0 ? const_cast<int32_t*>(values) : nullptr;
}
double* ZnxFieldStream::PlaceDoubleArray(int32_t* c, ArrayPlacer place, void* context, char t) {
  const double* values = ReadArrayOf<double>(c, 'd', t, place, context);
  return *c > 0 ? const_cast<double*>(values) : nullptr;
}

