#pragma once
// flash.utils.ByteArray: a growable run of bytes with a read/write position and a byte order,
// read and written as typed numbers, UTF-8 and multi-byte text, compressed in place with zlib,
// indexed like an array. Other classes (loaders, sockets, file streams, the host) hand bytes
// through it with the native operations below. flash.utils.Endian and the data interfaces live
// beside it (byte_array_class.cpp).
//
// The bytes held may outnumber the script-visible length: setting a smaller length keeps them,
// reads and bytesAvailable see every held byte, index access, compress and writeBytes' source
// range see only the length. compress and uncompress replace the content: they hold their output
// alone.

#include "uikit/kernel/array_buf.h"
#include "uikit/orl/as3/classes/toplevel/byte_view.h"
#include "uikit/orl/as3/classes/toplevel/class_info.h"
#include "uikit/orl/as3/classes/toplevel/library_traits.h"

#include <cstddef>
#include <cstdint>

namespace Calyxa::Orl::AS3 {

class ByteArrayInstance : public ObjectInstance, public ByteView {
 public:
  // Bits 0-2 of the flags: the object encoding; bit 3: little-endian.
  static constexpr uint32_t kEncodingMask = 7;
  static constexpr uint32_t kLittleEndianFlag = 8;
  // No byte array holds more: positions near 2^32 would otherwise ask for a 4 GiB buffer. A
  // write or a length beyond it raises RangeError 1506 and changes nothing.
  static constexpr uint32_t kMaxLength = 1u << 30;
  // uncompress stops with Error 1509 once its output would pass this (a small stream can claim
  // gigabytes).
  static constexpr uint32_t kMaxUncompressedLength = 256u << 20;

  // Empty, position 0, big-endian, the class's default object encoding.
  explicit ByteArrayInstance(InstanceTraits* traits);

  uint32_t GetLength() const { return length_; }
  uint32_t GetPosition() const { return position_; }
  void SetPosition(uint32_t position) { position_ = position; }
  bool IsLittleEndian() const { return (flags_ & kLittleEndianFlag) != 0; }
  void SetLittleEndian(bool little) { flags_ = little ? (flags_ | kLittleEndianFlag) : (flags_ & ~kLittleEndianFlag); }
  uint32_t GetObjectEncoding() const { return flags_ & kEncodingMask; }
  void SetObjectEncoding(uint32_t encoding) { flags_ = (flags_ & ~kEncodingMask) | (encoding & kEncodingMask); }
  // The held bytes: at least the length of them.
  uint8_t* GetData() { return bytes_.GetData(); }
  const uint8_t* GetData() const { return bytes_.GetData(); }
  size_t GetHeldSize() const { return bytes_.GetSize(); }
  // Held bytes past the position (0 when the position is at or past them).
  uint32_t GetBytesAvailable() const { return position_ < bytes_.GetSize() ? uint32_t(bytes_.GetSize() - position_) : 0; }

  // ---- the operations every script member and every native caller goes through ----
  // Each raises its script error (RangeError 1506 past kMaxLength, MemoryError 1000, EOFError)
  // and returns false, leaving the array as it stood.

  // The length setter: the held bytes grow to the length when they are fewer, the new ones 0
  // (they never shrink); the position drops to the length when it lay beyond.
  bool SetLength(uint32_t length);
  // The write step: n bytes at the position, growing the held bytes (zero filled) and the length
  // to the end; the position moves past them. data may point into this array's own bytes.
  bool Write(const void* data, size_t n);
  // The read step: n held bytes from the position into out; EOFError when fewer remain.
  bool Read(void* out, size_t n);
  // Bytes of a number in the array's order: reversed on a little-endian array, since numbers
  // are assembled most significant byte first.
  bool WriteOrdered(const uint8_t* bigEndian, size_t n);
  bool ReadOrdered(uint8_t* bigEndian, size_t n);
  // position := 0, the write step, position := 0.
  bool AssignBytes(const void* data, size_t n);
  // position := 0; EOFError when fewer than n bytes are held, else the first n bytes; position
  // := 0.
  bool CopyOut(void* out, size_t n);
  // Frees the bytes: length and position 0.
  void Clear();

  // Text: readUTFBytes' n bytes (a leading UTF-8 signature skipped when more follow), and the
  // whole held content as toString reads it (UTF-16 after a byte-order mark, else UTF-8).
  bool ReadUTFBytes(uint32_t n, ASString& out);
  ASString ToText();

  // In-place zlib: compress at level 9 in the zlib format; uncompress restores, raising Error
  // 1509 (with the bytes made so far kept) for a stream that is not complete. Either leaves the
  // output as the only bytes held.
  bool Compress();
  bool Uncompress(uint32_t maxLength = kMaxUncompressedLength);

  // Index access: a name that passes the array-index test reads the byte below the length
  // (undefined beyond), writes the low 8 bits (growing the length first).
  bool GetProperty(const Multiname& name, Value& out) override;
  bool SetProperty(const Multiname& name, const Value& value) override;
  bool HasProperty(const Multiname& name, bool ownOnly) override;

  const uint8_t* GetViewData() const override { return GetData(); }
  uint32_t GetViewLength() const override { return length_; }

 private:
  // Grows the held bytes (zero filled) to n; raises and returns false past kMaxLength or when
  // memory is short.
  bool HoldAtLeast(uint64_t n);

  uint32_t flags_ = 0;
  uint32_t position_ = 0;
  uint32_t length_ = 0;
  ArrayBuf<uint8_t, ContainerHeap::Owner> bytes_;
};

// The byte array behind a value, or null.
ByteArrayInstance* AsByteArray(const Value& v);

// The class's defaultObjectEncoding, which a new instance takes (3 before the class exists).
uint32_t ByteArrayDefaultEncoding(InstanceTraits* traits);

// Raises a new flash.errors.EOFError, made by name without a message.
void ThrowEOFError(VM& vm);

// The three lists of character-set names that readMultiByte and writeMultiByte know, matched
// exactly (letter case included).
enum class CharSet { Unknown, Ascii, Utf8, Utf16 };
CharSet CharSetOfName(const char* name);

// Text from UTF-16 code units (low byte first when littleEndian), surrogate pairs joined; an odd
// last byte is dropped.
ASString TextFromUtf16(VM& vm, const uint8_t* bytes, size_t size, bool littleEndian);
// The bytes of a text as UTF-16 code units, low byte first, characters beyond U+FFFF as pairs.
// False when memory is short.
bool AppendUtf16(ArrayBuf<uint8_t>& out, const ASString& text);

extern const ClassTypeRecord kByteArrayType;
extern const ClassInfoRecord kByteArrayClassInfo;
extern const ClassTypeRecord kEndianType;
extern const ClassInfoRecord kEndianClassInfo;
extern const ClassTypeRecord kIDataInputType;
extern const ClassInfoRecord kIDataInputClassInfo;
extern const ClassTypeRecord kIDataOutputType;
extern const ClassInfoRecord kIDataOutputClassInfo;
extern const ClassTypeRecord kIExternalizableType;
extern const ClassInfoRecord kIExternalizableClassInfo;

}  // namespace Calyxa::Orl::AS3
