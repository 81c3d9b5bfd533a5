#include "uikit/orl/as3/classes/utils/byte_array.h"

#include "uikit/kernel/as_string.h"
#include "uikit/kernel/utf8.h"
#include "uikit/orl/as3/classes/toplevel/array_instance.h"
#include "uikit/orl/as3/classes/toplevel/error_classes.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/instance_traits.h"
#include "uikit/orl/as3/vm/class.h"
#include "uikit/orl/as3/vm/vm.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace Calyxa::Orl::AS3 {

namespace {

// The first block uncompress inflates into, and the most one inflate call is offered (zlib counts
// its output room in an unsigned int).
constexpr size_t kInflateFirstBlock = 65536;
constexpr size_t kInflateMaxStep = size_t(1) << 30;

bool StartsWith(const uint8_t* bytes, size_t size, const uint8_t* mark, size_t markSize) {
  return size >= markSize && std::memcmp(bytes, mark, markSize) == 0;
}

const uint8_t kUtf8Mark[3] = {0xEF, 0xBB, 0xBF};
const uint8_t kUtf16LowFirstMark[2] = {0xFF, 0xFE};
const uint8_t kUtf16HighFirstMark[2] = {0xFE, 0xFF};

}  // namespace

void ThrowEOFError(VM& vm) {
  // The id and message a script's catch reads: "Error #2030" (end of file).
  vm.ThrowErrorOfType(VM::Error(vm, 2030), kEOFErrorType);
}

ByteArrayInstance::ByteArrayInstance(InstanceTraits* traits) : ObjectInstance(traits) {
  // The class keeps the default encoding in its own field (byte_array_class.cpp).
  flags_ = ByteArrayDefaultEncoding(traits) & kEncodingMask;
}

bool ByteArrayInstance::HoldAtLeast(uint64_t n) {
  const size_t held = bytes_.GetSize();
  if (n <= held) return true;
  if (n > kMaxLength) {
    GetVM().ThrowRangeError(VM::Error(GetVM(), 1506));
    return false;
  }
  if (!bytes_.Resize(size_t(n))) {
    GetVM().RaiseMemoryError();
    return false;
  }
  std::memset(bytes_.GetData() + held, 0, size_t(n) - held);
  return true;
}

bool ByteArrayInstance::SetLength(uint32_t length) {
  if (!HoldAtLeast(length)) return false;
  length_ = length;
  if (position_ > length) position_ = length;
  return true;
}

bool ByteArrayInstance::Write(const void* data, size_t n) {
  const uint64_t end = uint64_t(position_) + n;
  // The source may lie in these very bytes, which growing moves: remember its offset.
  const uint8_t* source = static_cast<const uint8_t*>(data);
  const uint8_t* start = bytes_.GetData();
  const bool inside = n && start && source >= start && source < start + bytes_.GetSize();
  const size_t sourceOffset = inside ? size_t(source - start) : 0;
  if (!HoldAtLeast(end)) return false;
  if (inside) source = bytes_.GetData() + sourceOffset;
  if (n) std::memmove(bytes_.GetData() + position_, source, n);
  if (end > length_) length_ = uint32_t(end);
  position_ = uint32_t(end);
  return true;
}

bool ByteArrayInstance::Read(void* out, size_t n) {
  if (uint64_t(position_) + n > bytes_.GetSize()) {
    ThrowEOFError(GetVM());
    return false;
  }
  if (n) std::memcpy(out, bytes_.GetData() + position_, n);
  position_ += uint32_t(n);
  return true;
}

bool ByteArrayInstance::WriteOrdered(const uint8_t* bigEndian, size_t n) {
  uint8_t ordered[8];
  for (size_t i = 0; i < n; ++i) ordered[i] = IsLittleEndian() ? bigEndian[n - 1 - i] : bigEndian[i];
  return Write(ordered, n);
}

bool ByteArrayInstance::ReadOrdered(uint8_t* bigEndian, size_t n) {
  uint8_t ordered[8];
  if (!Read(ordered, n)) return false;
  for (size_t i = 0; i < n; ++i) bigEndian[i] = IsLittleEndian() ? ordered[n - 1 - i] : ordered[i];
  return true;
}

bool ByteArrayInstance::AssignBytes(const void* data, size_t n) {
  position_ = 0;
  const bool written = Write(data, n);
  position_ = 0;
  return written;
}

bool ByteArrayInstance::CopyOut(void* out, size_t n) {
  position_ = 0;
  if (n > bytes_.GetSize()) {
    ThrowEOFError(GetVM());
    return false;
  }
  if (n) std::memcpy(out, bytes_.GetData(), n);
  return true;
}

void ByteArrayInstance::Clear() {
  bytes_.Resize(0);
  bytes_.Reserve(0);
  length_ = 0;
  position_ = 0;
}

bool ByteArrayInstance::ReadUTFBytes(uint32_t n, ASString& out) {
  if (uint64_t(position_) + n > bytes_.GetSize()) {
    ThrowEOFError(GetVM());
    return false;
  }
  const uint8_t* at = n ? bytes_.GetData() + position_ : reinterpret_cast<const uint8_t*>("");
  if (n > 2 && StartsWith(at, n, kUtf8Mark, 3)) {
    position_ += 3;
    at += 3;
    n -= 3;
  }
  out = ASString(GetVM().GetStringManager()->CreateString(reinterpret_cast<const char*>(at), n));
  position_ += n;
  return true;
}

ASString ByteArrayInstance::ToText() {
  VM& vm = GetVM();
  const size_t held = bytes_.GetSize();
  const uint8_t* bytes = held ? bytes_.GetData() : reinterpret_cast<const uint8_t*>("");
  if (StartsWith(bytes, held, kUtf16LowFirstMark, 2)) return TextFromUtf16(vm, bytes + 2, held - 2, true);
  if (StartsWith(bytes, held, kUtf16HighFirstMark, 2)) return TextFromUtf16(vm, bytes + 2, held - 2, false);
  size_t skip = held > 3 && StartsWith(bytes, held, kUtf8Mark, 3) ? 3 : 0;
  return ASString(vm.GetStringManager()->CreateString(reinterpret_cast<const char*>(bytes) + skip, held - skip));
}

bool ByteArrayInstance::Compress() {
  if (length_ == 0) return true;
  uLongf size = compressBound(length_);
  std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[size]);
  if (!block) {
    GetVM().RaiseMemoryError();
    return false;
  }
  if (compress2(block.get(), &size, bytes_.GetData(), length_, 9) != Z_OK) {
    GetVM().RaiseMemoryError();
    return false;
  }
  length_ = 0;
  position_ = 0;
  if (!Write(block.get(), size)) return false;
  // The packed bytes replace the content: none of the plain ones stay held past them, where
  // toString and the reads would show them.
  bytes_.Resize(length_);
  return true;
}

bool ByteArrayInstance::Uncompress(uint32_t maxLength) {
  if (length_ == 0) return true;
  const size_t inputSize = length_;
  std::unique_ptr<uint8_t[]> input(new (std::nothrow) uint8_t[inputSize]);
  if (!input) {
    GetVM().RaiseMemoryError();
    return false;
  }
  std::memcpy(input.get(), bytes_.GetData(), inputSize);
  z_stream stream{};
  stream.next_in = input.get();
  stream.avail_in = uInt(inputSize);
  if (inflateInit(&stream) != Z_OK) {
    GetVM().RaiseMemoryError();
    return false;
  }
  // zlib inflates straight into the array's own block, which starts at four times the input
  // (what text usually packs to) and doubles when full: a piece buffer copied in by the write
  // step, on a block grown step by step, cost three to five times the inflate itself. One byte
  // past the cap shows a stream that would pass it.
  const size_t limit = size_t(maxLength) + 1;
  size_t produced = 0;
  int status = Z_OK;
  bool ok = true;
  while (true) {
    if (produced == bytes_.GetSize()) {
      const size_t held = bytes_.GetSize();
      const size_t want = std::min(limit, std::max({held * 2, inputSize * 4, kInflateFirstBlock}));
      if (want <= held || !bytes_.Reserve(want) || !bytes_.Resize(want)) {
        ok = false;
        break;
      }
    }
    const size_t room = std::min<size_t>(bytes_.GetSize() - produced, kInflateMaxStep);
    stream.next_out = bytes_.GetData() + produced;
    stream.avail_out = uInt(room);
    const uInt inputLeft = stream.avail_in;
    status = inflate(&stream, Z_NO_FLUSH);
    const size_t made = room - stream.avail_out;
    produced += made;
    if (produced > maxLength || status != Z_OK) break;
    // No progress with input left and room for output: the stream is cut short.
    if (made == 0 && stream.avail_in == inputLeft) {
      status = Z_BUF_ERROR;
      break;
    }
  }
  inflateEnd(&stream);
  const bool tooLong = produced > maxLength;
  if (tooLong) produced = maxLength;
  // The output replaces the content: the packed bytes held past it would otherwise follow it in
  // toString and the reads.
  bytes_.Resize(produced);
  length_ = uint32_t(produced);
  position_ = 0;
  if (!ok) {
    GetVM().RaiseMemoryError();
    return false;
  }
  if (tooLong || status != Z_STREAM_END) {
    GetVM().ThrowError(VM::Error(GetVM(), 1509));
    return false;
  }
  return true;
}

bool ByteArrayInstance::GetProperty(const Multiname& name, Value& out) {
  uint32_t index = 0;
  if (!ArrayIndexOfName(name, index)) return ObjectInstance::GetProperty(name, out);
  // Past the length there is no byte: undefined, as for an array's missing element (code that
  // grows an array reads its last index before storing there).
  if (index >= length_) {
    out.SetUndefined();
    return true;
  }
  out.SetUInt32(bytes_.GetData()[index]);
  return true;
}

bool ByteArrayInstance::SetProperty(const Multiname& name, const Value& value) {
  uint32_t index = 0;
  if (!ArrayIndexOfName(name, index)) return ObjectInstance::SetProperty(name, value);
  uint32_t byte = 0;
  if (!value.ToUInt32(byte)) return false;
  if (index >= length_ && !SetLength(index + 1)) return false;
  bytes_.GetData()[index] = uint8_t(byte & 255);
  return true;
}

bool ByteArrayInstance::HasProperty(const Multiname& name, bool ownOnly) {
  uint32_t index = 0;
  if (!ArrayIndexOfName(name, index)) return ObjectInstance::HasProperty(name, ownOnly);
  return index < length_;
}

ByteArrayInstance* AsByteArray(const Value& v) {
  if (!v.IsObject() || !v.GetObject() || v.GetObject()->GetTraits()->IsClassTraits()) return nullptr;
  return dynamic_cast<ByteArrayInstance*>(v.GetObject());
}

// ---- character sets ----

CharSet CharSetOfName(const char* name) {
  static const char* const kAscii[] = {"us-ascii", "ANSI_X3.4-1968", "ANSI_X3.4-1986", "ascii", "cp367",
                                       "csASCII", "IBM367", "ISO_646.irv:1991", "ISO646-US", "iso-ir-6us"};
  static const char* const kUtf8[] = {"utf-8", "unicode-1-1-utf-8", "unicode-2-0-utf-8", "x-unicode-2-0-utf-8"};
  static const char* const kUtf16[] = {"unicode", "utf-16"};
  if (!name) return CharSet::Unknown;
  for (const char* n : kAscii) {
    if (std::strcmp(n, name) == 0) return CharSet::Ascii;
  }
  for (const char* n : kUtf8) {
    if (std::strcmp(n, name) == 0) return CharSet::Utf8;
  }
  for (const char* n : kUtf16) {
    if (std::strcmp(n, name) == 0) return CharSet::Utf16;
  }
  return CharSet::Unknown;
}

ASString TextFromUtf16(VM& vm, const uint8_t* bytes, size_t size, bool littleEndian) {
  // Each unit becomes at most three UTF-8 bytes; a pair, four for two units.
  const size_t units = size / 2;
  ArrayBuf<char> text;
  if (!text.Resize(units * 3 + 1)) return vm.GetBuiltin(0);
  ptrdiff_t at = 0;
  for (size_t i = 0; i < units; ++i) {
    auto unitAt = [&](size_t k) {
      const uint8_t a = bytes[2 * k], b = bytes[2 * k + 1];
      return littleEndian ? uint32_t(a | (b << 8)) : uint32_t((a << 8) | b);
    };
    uint32_t ch = unitAt(i);
    if (ch >= 0xD800 && ch < 0xDC00 && i + 1 < units) {
      const uint32_t low = unitAt(i + 1);
      if (low >= 0xDC00 && low < 0xE000) {
        ch = 0x10000 + ((ch - 0xD800) << 10) + (low - 0xDC00);
        ++i;
      }
    }
    UTF8::EncodeChar(text.GetData(), ptrdiff_t(text.GetSize()), &at, ch);
  }
  return ASString(vm.GetStringManager()->CreateString(text.GetData(), size_t(at)));
}

bool AppendUtf16(ArrayBuf<uint8_t>& out, const ASString& text) {
  const char* cursor = text.ToCStr();
  const char* end = cursor + text.GetSize();
  while (cursor < end) {
    uint32_t ch = UTF8::DecodeNextChar(&cursor, end);
    if (ch > 0x10FFFF) ch = UTF8::ReplacementChar;
    uint16_t units[2];
    size_t count = 1;
    if (ch >= 0x10000) {
      units[0] = uint16_t(0xD800 + ((ch - 0x10000) >> 10));
      units[1] = uint16_t(0xDC00 + ((ch - 0x10000) & 0x3FF));
      count = 2;
    } else {
      units[0] = uint16_t(ch);
    }
    const size_t size = out.GetSize();
    if (!out.Resize(size + count * 2)) return false;
    for (size_t i = 0; i < count; ++i) {
      out[size + 2 * i] = uint8_t(units[i] & 0xFF);
      out[size + 2 * i + 1] = uint8_t(units[i] >> 8);
    }
  }
  return true;
}

}  // namespace Calyxa::Orl::AS3
