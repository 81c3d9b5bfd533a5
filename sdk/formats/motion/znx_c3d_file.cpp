/*
 * Reads and writes the binary layer of C3D files. Reading goes through one 512-byte buffer:
 * LoadBlock fills mData, and ReadRaw serves bytes from it, loading the following block when it
 * runs out. Every typed reader is built on ReadRaw and converts from fileProcessor to
 * hostProcessor. ReadProcessorType sets that layout and rewinds to block 0, so it precedes
 * ReadHeader, and ReadParameter is then called until it returns null. Writing bypasses the buffer:
 * little-endian words and DEC floats go straight to mFile, any failure is latched in mWriteFailed,
 * and patch records let words be rewritten later.
 */
#include "sdk/formats/motion/znx_c3d_file.h"

#include <sys/types.h>

#include <cmath>
#include <cstring>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_number_text.h"

namespace {

// Output position of each input byte, and the adjustment of the sign-and-exponent byte, for a
// float going from processor type f to type h (both 1 to 3).
constexpr int32_t kPermutation[3][3][4] = {
    {{0, 1, 2, 3}, {2, 3, 0, 1}, {3, 2, 1, 0}},  // from Intel to Intel, DEC, SGI
    {{2, 3, 0, 1}, {0, 1, 2, 3}, {1, 0, 3, 2}},  // from DEC
    {{3, 2, 1, 0}, {1, 0, 3, 2}, {0, 1, 2, 3}},  // from SGI
};
// Indexed [from-1][to-1] and added to the destination's exponent byte, kExponentByte[to-1], after
// the bytes are permuted.
constexpr int32_t kAdjustment[3][3] = {{0, 1, 0}, {-1, 0, -1}, {0, 1, 0}};
// The byte that holds the sign and the high exponent bits, by processor type.
constexpr int32_t kExponentByte[3] = {3, 1, 0};

constexpr int32_t kHeaderKey = 12345;
// The gap between the frame-rate float and the key word. It is skipped on read and zero-filled on
// write.
constexpr int32_t kReservedBytes = 274;

// Falling back to Intel keeps every table index of type - 1 within 0 .. 2.
int32_t ValidProcessor(int32_t type) { return type >= 1 && type <= 3 ? type : ZnxC3dFile::eIntel; }

// The file's element type byte for a value type code; 0 for a type the file does not know.
int8_t FileType(uint32_t type) {
  // The inverse of ReadValue's mapping. A 0 makes WriteParameter return false.
  switch (type) {
    case ZnxC3dValue::kCharacter: return -1;
    case ZnxC3dValue::kByte: return 1;
    case ZnxC3dValue::kInt16: return 2;
    case ZnxC3dValue::kFloat: return 4;
    default: return 0;
  }
}

int16_t ClampToWord(double value) {
  // NaN is the only value unequal to itself and maps to 0. In-range values truncate toward zero:
  // 40000.0 gives 32767, and -12.7 gives -12.
  if (!(value == value)) return 0;
  if (value >= 32767.0) return 32767;
  if (value <= -32768.0) return -32768;
  return int16_t(value);
}

}  // namespace

ZnxC3dFile::ZnxC3dFile() = default;

ZnxC3dFile::~ZnxC3dFile() = default;

void ZnxC3dFile::ResetReader() {
  mPosition = 0;
  mHeld = 0;
  // -1 means no block is held, so the next LoadBlock always seeks.
  mBlock = -1;
  mAtEnd = false;
  mSectionEnded = false;
}

// ---- reading --------------------------------------------------------------------------------

bool ZnxC3dFile::LoadBlock(int32_t block) {
  if (!mFile || block < 0) return false;
  // After a full block the stream already sits at the next one, so sequential reads skip the seek;
  // e.g. block 4 after a full block 3 is read without fseeko. After a short block a seek is always
  // made.
  const bool next = block == mBlock + 1 && mHeld == kBlockSize;
  if (!next && fseeko(mFile, off_t(block) * kBlockSize, SEEK_SET) != 0) {
    mAtEnd = true;
    return false;
  }
  const size_t read = std::fread(mData, 1, kBlockSize, mFile);
  mBlock = block;
  mHeld = int32_t(read);
  mPosition = 0;
  // Zero bytes read marks the end. A partial read is kept, and mHeld below kBlockSize then marks
  // the last block.
  mAtEnd = read == 0;
  return !mAtEnd;
}

bool ZnxC3dFile::GoToBlock(int32_t block) {
  // A reader that moves reads the parameter records afresh.
  mSectionEnded = false;
  // Returning to the block in hand just rewinds the position, with no I/O.
  if (block == mBlock && mBlock >= 0 && mHeld > 0) {
    mPosition = 0;
    mAtEnd = false;
    return true;
  }
  return LoadBlock(block);
}

bool ZnxC3dFile::ReadRaw(uint8_t* out, int32_t count) {
  while (count > 0) {
    if (mAtEnd) return false;
    if (mPosition >= mHeld) {
      // A short block is the last of the file.
      if (mHeld < kBlockSize || !LoadBlock(mBlock + 1)) {
        mAtEnd = true;
        return false;
      }
    }
    // The smaller of what is asked and what the buffer still holds. A null out discards the bytes,
    // which is how skipping within a read works.
    const int32_t take = count < mHeld - mPosition ? count : mHeld - mPosition;
    if (out) {
      std::memcpy(out, mData + mPosition, size_t(take));
      out += take;
    }
    mPosition += take;
    count -= take;
  }
  return true;
}

bool ZnxC3dFile::ReadByte(uint8_t& value) { return ReadRaw(&value, 1); }

int32_t ZnxC3dFile::ReadBytes(char* buffer, int32_t count) {
  int32_t read = 0;
  for (; read < count; ++read) {
    uint8_t c = 0;
    if (!ReadByte(c)) break;
    buffer[read] = char(c);
  }
  // The terminator is written even after a short read, so the buffer needs count + 1 bytes; the
  // returned count shows the shortfall.
  buffer[read] = 0;
  return read;
}

bool ZnxC3dFile::ReadWord(uint16_t& value) {
  uint8_t b[2];
  if (!ReadRaw(b, 2)) return false;
  // Only SGI orders words big-endian, so bytes swap when exactly one side is SGI. An Intel file on
  // an Intel host reads 0x34 0x12 as 0x1234.
  const bool swap = (fileProcessor == eSgi) != (hostProcessor == eSgi);
  value = swap ? uint16_t(b[0] << 8 | b[1]) : uint16_t(b[1] << 8 | b[0]);
  return true;
}

bool ZnxC3dFile::ReadFloat(float& value) {
  uint8_t b[4];
  if (!ReadRaw(b, 4)) return false;
  ConvertFloat(b, fileProcessor, hostProcessor);
  std::memcpy(&value, b, 4);
  return true;
}

bool ZnxC3dFile::Skip(int64_t count) {
  if (mAtEnd) return false;
  if (count <= 0) return true;
  // An absolute target offset. At block 2, position 500, skipping 20 gives 1544: block 3, position
  // 8, which LoadBlock reads without a seek.
  const int64_t target = GetReadOffset() + count;
  const int64_t block = target / kBlockSize;
  const int32_t position = int32_t(target % kBlockSize);
  if (block == mBlock || (position == 0 && block == mBlock + 1 && mHeld == kBlockSize)) {
    // Within the block in hand, or just at its end: the next read loads what follows.
    if (block == mBlock + 1) {
      // Leaving the position at mHeld makes the next ReadRaw load the following block.
      mPosition = mHeld;
      return true;
    }
    // A position beyond the bytes of a short block lies past the end of the file.
    mAtEnd = position > mHeld;
    if (!mAtEnd) mPosition = position;
    return !mAtEnd;
  }
  if (block > INT32_MAX || !LoadBlock(int32_t(block))) {
    mAtEnd = true;
    return false;
  }
  mAtEnd = position > mHeld;
  if (!mAtEnd) mPosition = position;
  return !mAtEnd;
}

void ZnxC3dFile::ConvertFloat(uint8_t bytes[4], int32_t from, int32_t to) {
  from = ValidProcessor(from);
  to = ValidProcessor(to);
  if (from == to) return;
  uint8_t out[4] = {};
  const int32_t* p = kPermutation[from - 1][to - 1];
  // Input byte i goes to output position p[i].
  for (int32_t i = 0; i < 4; ++i) out[p[i]] = bytes[i];
  // Zero (and negative zero) keep their bytes.
  const bool zero = bytes[0] == 0 && (bytes[1] & 0x7F) == 0 && bytes[2] == 0 && bytes[3] == 0;
  if (!zero) {
    // The adjustment wraps modulo 256 in the byte.
    out[kExponentByte[to - 1]] = uint8_t(out[kExponentByte[to - 1]] + kAdjustment[from - 1][to - 1]);
    std::memcpy(bytes, out, 4);
  }
}

void ZnxC3dFile::EncodeDecFloat(float value, uint8_t out[4]) {
  uint32_t bits;
  std::memcpy(&bits, &value, 4);
  // The bytes are taken from the value's bits by shifts, so the result does not depend on host
  // byte order.
  const uint8_t b0 = uint8_t(bits), b1 = uint8_t(bits >> 8), b2 = uint8_t(bits >> 16), b3 = uint8_t(bits >> 24);
  out[0] = b2;
  // A top byte of 0x80, as in -0.0, is written as 0.
  out[1] = b3 == 0x80 ? 0 : b3;
  out[2] = b0;
  out[3] = b1;
  // Nonzero encodings get 1 added to the sign-and-exponent byte. 1.0f (0x3F800000) becomes 0x80
  // 0x40 0x00 0x00.
  if (out[0] || out[1] || out[2] || out[3]) out[1] = uint8_t(out[1] + 1);
}

bool ZnxC3dFile::ReadProcessorType() {
  if (!mFile || fseeko(mFile, 515, SEEK_SET) != 0) return false;
  const int c = std::fgetc(mFile);
  if (c == EOF) return false;
  fileProcessor = ValidProcessor(c - 83);
  // The byte was read from the stream directly, so the buffer is dropped and GoToBlock(0) reloads
  // it with a seek.
  mBlock = -1;
  mHeld = 0;
  return GoToBlock(0);
}

bool ZnxC3dFile::ReadHeader() {
  // Zeroed first so that a failed read leaves no events from an earlier file.
  eventCount = 0;
  if (!GoToBlock(0)) return false;
  // Word 1 is two bytes in file order whatever the layout: start block, then 0x50.
  uint8_t first[2];
  if (!ReadRaw(first, 2)) return false;
  const uint16_t word1 = uint16_t(first[1] << 8 | first[0]);
  if ((word1 & 0xF000) != 0x5000) return false;
  // The low 12 bits; bytes 0x02 0x50 give 0x5002, which is parameter block 2.
  parameterStart = word1 & 0x0FFF;
  uint16_t w[5];
  for (uint16_t& word : w) {
    if (!ReadWord(word)) return false;
  }
  pointCount = w[0];
  analogPerFrame = w[1];
  firstFrame = w[2];
  lastFrame = w[3];
  maxGap = w[4];
  if (lastFrame < firstFrame) return false;
  uint16_t start = 0, samples = 0;
  if (!ReadFloat(scale) || !ReadWord(start) || !ReadWord(samples) || !ReadFloat(frameRate)) return false;
  dataStart = start;
  analogSamples = samples;
  // A negative scale is kept and selects float points. Zero, NaN, or anything outside (0.001,
  // 1000) becomes the default.
  if (!(scale < 0.0f) && !(scale > 0.001f && scale < 1000.0f)) scale = kDefaultScale;
  if (!(frameRate > 0.001f && frameRate < 1000.0f)) frameRate = kDefaultRate;
  uint16_t key = 0, count = 0;
  if (!Skip(kReservedBytes) || !ReadWord(key) || !ReadWord(count)) return false;
  // Events that would run past the header block are none of this file's.
  if (count > kMaxEvents) return true;
  for (int32_t i = 0; i < count; ++i) {
    events[i] = ZnxC3dEvent();
    if (!ReadFloat(events[i].time)) return false;
  }
  for (int32_t i = 0; i < count; ++i) {
    uint8_t shown = 0;
    if (!ReadByte(shown)) return false;
    // Inverted: a display byte of 0 means shown.
    events[i].displayed = shown == 0 ? 1 : 0;
  }
  for (int32_t i = 0; i < count; ++i) {
    if (ReadBytes(events[i].label, 4) != 4) return false;
  }
  eventCount = count;
  return true;
}

bool ZnxC3dFile::ReadValue(ZnxC3dParameter& parameter, int64_t& budget) {
  uint8_t typeByte = 0, n = 0;
  // budget holds the bytes left in this record; every byte read is taken from it.
  if (budget < 1 || !ReadByte(typeByte)) return false;
  --budget;
  // A type byte of 0 carries no value.
  if (typeByte == 0) return true;
  uint32_t type = 0;
  switch (int8_t(typeByte)) {
    case -1: type = ZnxC3dValue::kCharacter; break;
    case 1: type = ZnxC3dValue::kByte; break;
    case 2: type = ZnxC3dValue::kInt16; break;
    case 4: type = ZnxC3dValue::kFloat; break;
    default: break;
  }
  if (budget < 1 || !ReadByte(n)) return false;
  --budget;
  int32_t dimensions[ZnxC3dValue::kMaxDimensions] = {};
  for (int32_t i = 0; i < n; ++i) {
    uint8_t d = 0;
    if (budget < 1 || !ReadByte(d)) return false;
    --budget;
    // The file lists the fastest-varying dimension first; memory the slowest.
    dimensions[n - 1 - i] = d;
  }
  const int32_t size = int32_t(type & 0xF);
  // No more elements than the record's bytes can hold.
  const int64_t room = size > 0 ? budget / size : 0;
  ZnxC3dValue* value = ZnxC3dValue::Create(type, n, dimensions, nullptr, room);
  if (!value) return false;
  parameter.SetValue(value);
  char* data = static_cast<char*>(value->GetData());
  for (int64_t i = 0; i < value->GetElementCount(); ++i) {
    switch (type) {
      case ZnxC3dValue::kCharacter:
      case ZnxC3dValue::kByte: {
        uint8_t b = 0;
        if (!ReadByte(b)) return false;
        // Byte elements are stored as 0 or 1; characters are stored as read.
        data[i] = char(type == ZnxC3dValue::kByte ? (b != 0) : b);
        break;
      }
      case ZnxC3dValue::kInt16: {
        uint16_t word = 0;
        if (!ReadWord(word)) return false;
        std::memcpy(data + 2 * i, &word, 2);
        break;
      }
      default: {
        float f = 0.0f;
        if (!ReadFloat(f)) return false;
        std::memcpy(data + 4 * i, &f, 4);
        break;
      }
    }
    budget -= size;
  }
  return true;
}

ZnxC3dParameter* ZnxC3dFile::ReadParameter() {
  if (mSectionEnded) return nullptr;
  uint8_t lengthByte = 0, idByte = 0;
  if (!ReadByte(lengthByte) || !ReadByte(idByte)) return nullptr;
  // A signed length: a negative value marks a locked record, and its magnitude is the name length.
  const int32_t length = int8_t(lengthByte);
  if (length == 0 || idByte == 0) {
    // Later calls return null until GoToBlock clears the flag.
    mSectionEnded = true;
    return nullptr;
  }
  ZnxC3dParameter* parameter = ZnxNew<ZnxC3dParameter>();
  if (!parameter) return nullptr;
  parameter->locked = length < 0 ? 1 : 0;
  parameter->id = int8_t(idByte);
  // Names are cut to 31 characters; the rest is read past, so the records stay in step.
  char name[130];
  const int32_t count = length < 0 ? -length : length;
  // On a failed read the record built so far is still returned.
  if (ReadBytes(name, count) != count) return parameter;
  parameter->SetName(name);
  uint16_t offset = 0;
  if (!ReadWord(offset)) return parameter;
  // The offset counts from its own word onward, so offset 20 leaves 18 bytes for the value and
  // description.
  int64_t budget = int64_t(offset) - 2;
  if (offset < 2) {
    // The last record of some writers: its fields run to the data, and nothing follows it.
    mSectionEnded = true;
    // Offset 0 runs the record up to block dataStart, counted from 1. For dataStart 10 at read
    // offset 1200 that is 9*512 - 1200 = 3408 bytes. Offset 1 gives -1, so no field is read.
    budget = offset == 0 && dataStart > 0 ? int64_t(dataStart - 1) * kBlockSize - GetReadOffset() : -1;
    // No more than an offset could have given it.
    if (budget > 0xFFFF - 2) budget = 0xFFFF - 2;
  }
  // Groups carry no value, only a description.
  if (!parameter->IsGroup() && budget > 0 && !ReadValue(*parameter, budget)) return parameter;
  if (budget > 0) {
    uint8_t describe = 0;
    if (!ReadByte(describe)) return parameter;
    --budget;
    // Limited by both the length byte and the bytes left.
    const int32_t take = budget < describe ? int32_t(budget) : describe;
    char text[256];
    if (ReadBytes(text, take) != take) return parameter;
    budget -= take;
    parameter->SetDescription(text);
  }
  // Leftover bytes are skipped so that the next record starts where the offset points.
  if (budget > 0 && !mSectionEnded) Skip(budget);
  return parameter;
}

bool ZnxC3dFile::ReadPoint(ZnxC3dPoint& point, int32_t skipAfter) {
  // A nonnegative scale means integer coordinates. Word 100 with scale 0.1 and unit factor 0.1
  // reads as 1.0. The camera byte's low six bits give the mask, and its high bit marks the point
  // invalid.
  if (scale >= 0.0f) {
    uint16_t x = 0, y = 0, z = 0;
    uint8_t residual = 0, cameras = 0;
    if (!ReadWord(x) || !ReadWord(y) || !ReadWord(z) || !ReadByte(residual) || !ReadByte(cameras)) return false;
    const double factor = double(scale) * unitFactor;
    point.x = int16_t(x) * factor;
    point.y = int16_t(y) * factor;
    point.z = int16_t(z) * factor;
    point.residual = residual * unitFactor;
    point.cameraMask = uint16_t(cameras & 0x3F);
    point.valid = (cameras & 0x80) ? 0 : 1;
  } else {
    float x = 0, y = 0, z = 0, w = 0;
    if (!ReadFloat(x) || !ReadFloat(y) || !ReadFloat(z) || !ReadFloat(w)) return false;
    point.x = x * unitFactor;
    point.y = y * unitFactor;
    point.z = z * unitFactor;
    point.residual = 0.0;
    point.cameraMask = 0;
    // Bit 15 of the fourth value as an integer: -1.0 marks a point not seen.
    const double truncated = std::trunc(double(w));
    // NaN or a huge value becomes -1, which has bit 15 set, so the point is invalid.
    const int64_t flag = truncated == truncated && std::fabs(truncated) < 9e18 ? int64_t(truncated) : -1;
    point.valid = (flag & 0x8000) ? 0 : 1;
  }
  // skipAfter bytes follow the point, such as analog samples, and are passed over.
  return skipAfter <= 0 || Skip(skipAfter);
}

// ---- writing --------------------------------------------------------------------------------

bool ZnxC3dFile::WriteBytes(const void* data, int64_t count) {
  if (!mFile) return false;
  // A failure is latched: later writes still run but report false.
  if (count > 0 && std::fwrite(data, 1, size_t(count), mFile) != size_t(count)) mWriteFailed = true;
  return !mWriteFailed;
}

bool ZnxC3dFile::WriteByte(uint8_t value) { return WriteBytes(&value, 1); }

bool ZnxC3dFile::WriteRepeated(uint8_t value, int64_t count) {
  uint8_t run[kBlockSize];
  std::memset(run, value, sizeof run);
  while (count > 0) {
    // Written in runs of at most one block.
    const int64_t take = count < kBlockSize ? count : kBlockSize;
    if (!WriteBytes(run, take)) return false;
    count -= take;
  }
  return !mWriteFailed;
}

bool ZnxC3dFile::WriteWord(uint16_t value) {
  // Low byte first, by shifts, whatever the host.
  const uint8_t b[2] = {uint8_t(value), uint8_t(value >> 8)};
  return WriteBytes(b, 2);
}

bool ZnxC3dFile::WriteWordPatch(uint16_t value, ZnxC3dHeaderPatch& patch) {
  patch.value = value;
  // The offset is recorded before the word is written.
  patch.offset = Tell();
  return WriteWord(value);
}

bool ZnxC3dFile::WriteDecFloat(float value) {
  uint8_t b[4];
  EncodeDecFloat(value, b);
  return WriteBytes(b, 4);
}

int64_t ZnxC3dFile::Tell() { return mFile ? int64_t(ftello(mFile)) : -1; }

bool ZnxC3dFile::Seek(int64_t offset) {
  if (!mFile || offset < 0 || fseeko(mFile, off_t(offset), SEEK_SET) != 0) {
    mWriteFailed = true;
    return false;
  }
  return true;
}

bool ZnxC3dFile::RewritePatch(ZnxC3dHeaderPatch& patch, uint16_t value) {
  // A negative offset means the patch was never written.
  if (patch.offset < 0) return false;
  patch.value = value;
  return Seek(patch.offset) && WriteWord(value);
}

bool ZnxC3dFile::WriteHeader() {
  const int64_t begin = Tell();
  // The parameter start word, written as block 2, gets a patch record.
  WriteWordPatch(uint16_t(0x5000 | 2), startPatch);
  WriteWord(uint16_t(pointCount));
  WriteWord(uint16_t(analogPerFrame));
  WriteWord(uint16_t(firstFrame));
  WriteWord(uint16_t(lastFrame));
  WriteWord(uint16_t(maxGap));
  WriteDecFloat(scale);
  WriteWordPatch(uint16_t(dataStart), dataStartPatch);
  WriteWord(uint16_t(analogSamples));
  WriteDecFloat(frameRate);
  WriteRepeated(0, kReservedBytes);
  WriteWord(kHeaderKey);
  // An event count out of range writes zero events.
  const int32_t count = eventCount > 0 && eventCount <= kMaxEvents ? eventCount : 0;
  WriteWord(uint16_t(count));
  for (int32_t i = 0; i < count; ++i) WriteDecFloat(events[i].time);
  for (int32_t i = 0; i < count; ++i) WriteByte(events[i].displayed ? 0 : 1);
  for (int32_t i = 0; i < count; ++i) WriteBytes(events[i].label, 4);
  const int64_t used = Tell() - begin;
  // With no events the header is 300 bytes, so 212 zero bytes fill out the block. Each event adds
  // 9 bytes.
  WriteRepeated(0, kBlockSize - used);
  return !mWriteFailed;
}

bool ZnxC3dFile::WriteParameter(const ZnxC3dParameter& parameter, ZnxC3dHeaderPatch* wordPatch) {
  const int32_t length = int32_t(std::strlen(parameter.name));
  WriteByte(uint8_t(int8_t(parameter.locked ? -length : length)));
  WriteByte(uint8_t(parameter.id));
  WriteBytes(parameter.name, length);
  const int64_t offsetAt = Tell();
  // A placeholder, filled in at the end once the record's size is known.
  WriteWord(0);
  int64_t valueBytes = 0;
  const ZnxC3dValue* value = parameter.IsGroup() ? nullptr : parameter.value;
  if (!parameter.IsGroup()) {
    const int8_t type = value ? FileType(value->GetType()) : 0;
    if (type == 0) return false;
    WriteByte(uint8_t(type));
    const int32_t n = value->GetDimensionCount();
    int64_t elements = 1;
    for (int32_t i = 0; i < n; ++i) elements *= value->GetDimension(i);
    // Scalars are written with a dimension count of 0. Otherwise the dimensions are written in
    // reverse, fastest-varying first as the file lists them.
    if (n == 0 || (n == 1 && value->GetDimension(0) == 1)) {
      WriteByte(0);
      valueBytes = 2;
    } else {
      WriteByte(uint8_t(n));
      for (int32_t i = n - 1; i >= 0; --i) WriteByte(uint8_t(value->GetDimension(i)));
      valueBytes = 2 + n;
    }
    for (int64_t i = 0; i < elements; ++i) {
      switch (value->GetType()) {
        case ZnxC3dValue::kInt16:
          // Only a single-element 16-bit value gets a patch record.
          if (wordPatch && elements == 1) {
            WriteWordPatch(uint16_t(value->GetElementInt64(i)), *wordPatch);
          } else {
            WriteWord(uint16_t(value->GetElementInt64(i)));
          }
          break;
        case ZnxC3dValue::kFloat: WriteDecFloat(ZnxNarrowToFloat(value->GetElementDouble(i))); break;
        default: WriteByte(uint8_t(value->GetElementInt64(i))); break;
      }
    }
    valueBytes += elements * value->GetElementSize();
  }
  const int32_t describe = parameter.description ? int32_t(std::strlen(parameter.description)) : 0;
  const int32_t written = describe > 255 ? 255 : describe;
  WriteByte(uint8_t(written));
  WriteBytes(parameter.description, written);
  // The offset counts its own word, the type and dimension bytes, the elements, the length byte
  // and the description. A scalar 16-bit value with no description gives 2 + 4 + 1 + 0 = 7.
  const int64_t offset = 2 + valueBytes + 1 + written;
  // An offset above 0xFFFF does not fit the word and latches failure.
  if (offset > 0xFFFF) mWriteFailed = true;
  const int64_t end = Tell();
  // Seeks back to fill in the offset, then returns to the record's end.
  Seek(offsetAt);
  WriteWord(uint16_t(offset));
  Seek(end);
  return !mWriteFailed;
}

bool ZnxC3dFile::WritePoint(const ZnxC3dPoint& point, double pointScale, double factor) {
  if (pointScale >= 0.0) {
    // Beyond the 16-bit range a coordinate is held at the range's end, not wrapped round.
    const double step = pointScale * factor;
    // Each coordinate is divided by scale times factor and truncated. x 1.0 with scale 0.1 and
    // factor 0.1 gives 100, which is ReadPoint's inverse.
    WriteWord(uint16_t(ClampToWord(std::trunc(point.x / step))));
    WriteWord(uint16_t(ClampToWord(std::trunc(point.y / step))));
    WriteWord(uint16_t(ClampToWord(std::trunc(point.z / step))));
    WriteByte(0);
    // The residual is written as 0. A camera byte of 128 marks an invalid point.
    return WriteByte(point.valid ? 0 : 128);
  }
  // Float points are divided by the factor only, and a fourth value of -1.0 marks them invalid, as
  // ReadPoint expects.
  WriteDecFloat(ZnxNarrowToFloat(point.x / factor));
  WriteDecFloat(ZnxNarrowToFloat(point.y / factor));
  WriteDecFloat(ZnxNarrowToFloat(point.z / factor));
  return WriteDecFloat(point.valid ? 0.0f : -1.0f);
}
