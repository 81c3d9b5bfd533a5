/*
 * Reads property values out of the archive tree. Like object handles, property handles share
 * ownership of the archive through aliasing shared_ptrs. A sampled property turns a selector into
 * a clamped sample index and then a slot; scalars use one slot per sample and arrays two (payload,
 * then dimensions). The bytes read from the Ogawa file are checked against the property's data
 * type. Numeric scalars convert to double through PlainValue, and strings are split on
 * terminators, with wide strings re-encoded as UTF-8.
 */
#include "sdk/formats/alembic/archive/abc_property.h"

#include <Imath/half.h>

#include <cstring>

namespace Abc {

namespace {

// Uses the GCC/Clang builtin; false when a*b overflows 64 bits, and product must then be ignored.
bool ProductFits(uint64_t a, uint64_t b, uint64_t& product) { return !__builtin_mul_overflow(a, b, &product); }

void AppendUtf8(std::string& out, uint32_t code) {
  // Codes past U+10FFFF and lone surrogates become U+FFFD.
  if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
  if (code < 0x80) {
    out += char(code);
  } else if (code < 0x800) {
    out += char(0xC0 | code >> 6);
    out += char(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += char(0xE0 | code >> 12);
    out += char(0x80 | (code >> 6 & 0x3F));
    out += char(0x80 | (code & 0x3F));
  } else {
    out += char(0xF0 | code >> 18);
    out += char(0x80 | (code >> 12 & 0x3F));
    out += char(0x80 | (code >> 6 & 0x3F));
    out += char(0x80 | (code & 0x3F));
  }
}

double PlainValue(PlainOldDataType pod, const uint8_t* at) {
  uint64_t bits = 0;
  // Only the pod's own width is copied into the zeroed word, and the casts below give signed pods
  // their sign: an int8 byte 0xFF yields -1.0, where uint8 would yield 255.0.
  std::memcpy(&bits, at, PODNumBytes(pod));
  switch (pod) {
    case kBooleanPOD:
    case kUint8POD: return double(uint8_t(bits));
    case kInt8POD: return double(int8_t(bits));
    case kUint16POD: return double(uint16_t(bits));
    case kInt16POD: return double(int16_t(bits));
    case kUint32POD: return double(uint32_t(bits));
    case kInt32POD: return double(int32_t(bits));
    case kUint64POD: return double(bits);
    case kInt64POD: return double(int64_t(bits));
    case kFloat16POD: {
      Imath::half half;
      // Float16 bits are converted through Imath::half to a float.
      half.setBits(uint16_t(bits));
      return double(float(half));
    }
    case kFloat32POD: {
      float value;
      std::memcpy(&value, at, sizeof value);
      return double(value);
    }
    case kFloat64POD: {
      double value;
      std::memcpy(&value, at, sizeof value);
      return value;
    }
    // Any other pod gives 0.0.
    default: return 0.0;
  }
}

// Splits string bytes into `count` values ended by NUL (narrow) or a zero unit (wide).
bool SplitStrings(const ByteSpan& bytes, bool wide, uint64_t count, std::vector<std::string>& values) {
  values.clear();
  const uint64_t unit = wide ? 4 : 1;
  // Wide strings use 4-byte units, so a byte count that is not a multiple of 4 is rejected.
  if (bytes.size % unit != 0) return false;
  uint64_t start = 0;
  // Stops after count values, so bytes past the last wanted terminator are ignored: "a\0b\0" with
  // count 1 gives just "a".
  for (uint64_t at = 0; at < bytes.size && values.size() < count; at += unit) {
    const bool end = wide ? ReadU32(bytes.data + at) == 0 : bytes.data[at] == 0;
    if (!end) continue;
    if (wide) {
      values.push_back(WideUnitsToUtf8(bytes.data + start, size_t((at - start) / 4)));
    } else {
      values.emplace_back(reinterpret_cast<const char*>(bytes.data + start), size_t(at - start));
    }
    start = at + unit;
  }
  // A final value without its terminator is never collected, so "a\0b" with count 2 fails.
  return values.size() == count;
}

}  // namespace

const std::string& NoName() {
  // Function-local statics give invalid handles a stable empty name and metadata to return by
  // reference.
  static const std::string name;
  return name;
}

const MetaData& NoMetaData() {
  static const MetaData metaData;
  return metaData;
}

std::string WideUnitsToUtf8(const uint8_t* units, size_t count) {
  std::string out;
  out.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    uint32_t code = ReadU32(units + 4 * i);
    // A high surrogate followed by a low one is one character of a 16-bit platform.
    if (code >= 0xD800 && code <= 0xDBFF && i + 1 < count) {
      const uint32_t next = ReadU32(units + 4 * (i + 1));
      if (next >= 0xDC00 && next <= 0xDFFF) {
        code = 0x10000 + ((code - 0xD800) << 10) + (next - 0xDC00);
        ++i;
      }
    }
    AppendUtf8(out, code);
  }
  return out;
}

const std::string& IPropertyBase::getName() const { return mReader ? mReader->name : NoName(); }

const MetaData& IPropertyBase::getMetaData() const { return mReader ? mReader->metaData : NoMetaData(); }

std::shared_ptr<const PropertyReader> IPropertyBase::OpenChild(const IPropertyBase& parent, std::string_view name,
                                                               PropertyType type) {
  // Only a compound has children, so asking a scalar or array for a child gives null.
  if (!parent.mReader || parent.mReader->type != kCompoundProperty) return nullptr;
  const PropertyReader* child = parent.mReader->child(name);
  // A child with the right name but another property type also gives null, so an IArrayProperty
  // opened on a compound is invalid.
  if (!child || child->type != type) return nullptr;
  // Aliasing: the child handle keeps the parent's ownership alive.
  return std::shared_ptr<const PropertyReader>(parent.mReader, child);
}

ICompoundProperty::ICompoundProperty(std::shared_ptr<const PropertyReader> reader)
    : IPropertyBase(reader && reader->type == kCompoundProperty ? std::move(reader) : nullptr) {}

PropertyHeader ICompoundProperty::getPropertyHeader(size_t i) const {
  PropertyHeader header;
  // Even out of range, name and metaData point at shared empty objects, so callers can dereference
  // them without a check.
  if (!mReader || i >= mReader->children.size()) {
    header.name = &NoName();
    header.metaData = &NoMetaData();
    return header;
  }
  const PropertyReader* child = mReader->children[i];
  header.name = &child->name;
  header.propertyType = child->type;
  header.dataType = child->dataType;
  header.metaData = &child->metaData;
  return header;
}

TimeSamplingPtr ISampledProperty::getTimeSampling() const {
  // An invalid property gets a fresh default TimeSampling rather than null.
  if (!mReader) return std::make_shared<const TimeSampling>();
  return mReader->archive->timeSamplings[mReader->timeSamplingIndex];
}

uint64_t ISampledProperty::getIndex(const ISampleSelector& selector) const {
  if (!mReader || mReader->numSamples == 0) return 0;
  const uint64_t index =
      selector.getIndex(*mReader->archive->timeSamplings[mReader->timeSamplingIndex], mReader->numSamples);
  // Clamped to the last sample: with 10 samples, a selector that resolves to 12 reads sample 9.
  return index < mReader->numSamples ? index : mReader->numSamples - 1;
}

bool IScalarProperty::getBytes(const ISampleSelector& selector, ByteSpan& bytes) const {
  uint64_t slot = 0;
  // A failed slotOf lookup gives false before any bytes are read.
  if (!mReader || !mReader->slotOf(getIndex(selector), slot)) return false;
  if (!ReadSamplePayload(*mReader->archive->file, mReader->slots[size_t(slot)], bytes)) return false;
  const DataType type = mReader->dataType;
  if (type.isString()) return true;
  // Non-string payloads must be exactly the type's byte count; string payloads are sized by their
  // terminators instead.
  return type.getNumBytes() != 0 && bytes.size == type.getNumBytes();
}

bool IScalarProperty::getDoubles(const ISampleSelector& selector, double* values, size_t count) const {
  ByteSpan bytes;
  // count must equal the extent, so a 3-component scalar needs count 3.
  if (!mReader || mReader->dataType.isString() || count != mReader->dataType.getExtent() ||
      !getBytes(selector, bytes)) {
    return false;
  }
  const PlainOldDataType pod = mReader->dataType.getPod();
  // Elements sit one pod width apart: for Float32 with extent 3, at offsets 0, 4 and 8.
  for (size_t i = 0; i < count; ++i) values[i] = PlainValue(pod, bytes.data + i * PODNumBytes(pod));
  return true;
}

bool IScalarProperty::getString(const ISampleSelector& selector, std::string& value) const {
  ByteSpan bytes;
  if (!mReader || !mReader->dataType.isString() || mReader->dataType.getExtent() == 0 || !getBytes(selector, bytes)) {
    return false;
  }
  std::vector<std::string> values;
  // All extent values must be present, but only the first is returned.
  if (!SplitStrings(bytes, mReader->dataType.getPod() == kWstringPOD, mReader->dataType.getExtent(), values)) {
    return false;
  }
  value = std::move(values[0]);
  return true;
}

bool IArrayProperty::get(const ISampleSelector& selector, ArraySampleView& sample) const {
  sample = {};
  uint64_t slot = 0;
  if (!mReader || !mReader->slotOf(getIndex(selector), slot)) return false;
  const OgawaFile& file = *mReader->archive->file;
  ByteSpan payload;
  // Array slots come in pairs: the payload at 2*slot and its dimensions at 2*slot+1.
  if (!ReadSamplePayload(file, mReader->slots[size_t(2 * slot)], payload)) return false;
  ByteSpan dims;
  std::string error;
  if (!file.ReadData(mReader->slots[size_t(2 * slot + 1)], dims, error)) return false;
  const DataType type = mReader->dataType;
  const uint64_t elementBytes = type.getNumBytes();
  uint64_t elements = 0;
  if (dims.size == 0) {
    // Rank 1 without stored dimensions: the count follows from the bytes.
    if (type.isString() || elementBytes == 0 || payload.size % elementBytes != 0) return false;
    elements = payload.size / elementBytes;
  } else {
    // Each dimension is an 8-byte count, multiplied in below with overflow checks: dimensions 4
    // and 3 give 12 elements.
    if (dims.size % 8 != 0) return false;
    elements = 1;
    for (uint64_t at = 0; at < dims.size; at += 8) {
      if (!ProductFits(elements, ReadU64(dims.data + at), elements)) return false;
    }
    uint64_t expected = 0;
    // With a 12-byte Float32 extent-3 type, 12 elements need exactly 144 payload bytes; string
    // payloads skip this because their length varies.
    if (!type.isString() && (!ProductFits(elements, elementBytes, expected) || expected != payload.size)) return false;
  }
  sample.data = payload.data;
  sample.byteSize = payload.size;
  sample.size = elements;
  sample.dataType = type;
  return true;
}

bool IArrayProperty::getStrings(const ISampleSelector& selector, std::vector<std::string>& values) const {
  values.clear();
  ArraySampleView sample;
  if (!mReader || !mReader->dataType.isString() || !get(selector, sample)) return false;
  uint64_t count = 0;
  // The string count is elements times extent: 5 elements of extent 2 give 10 strings.
  if (!ProductFits(sample.size, mReader->dataType.getExtent(), count)) return false;
  // Each value takes at least its terminator: a count the bytes cannot hold is damage.
  const uint64_t unit = mReader->dataType.getPod() == kWstringPOD ? 4 : 1;
  // Ten narrow strings need at least 10 bytes, so a claim of 1000 strings in 20 bytes fails before
  // any splitting.
  if (count > sample.byteSize / unit) return false;
  return SplitStrings({sample.data, sample.byteSize}, unit == 4, count, values);
}

}  // namespace Abc
