/*
 * Converts one value between type codes in two stages. Converts first decides from the pair of
 * codes alone whether the conversion exists, and only then does ZnxConvertValue dispatch on the
 * source. Text goes to the data-type parsers through FromText, while vectors, time, blobs,
 * distances and dates each have their own case. Every other scalar is read by ReadNumber into a
 * Number and written by WriteNumber, so each destination needs one write path whatever the scalar
 * source. Each path reads or copies the source before writing, since destination and source may be
 * the same storage.
 */
#include "sdk/object/znx_convert_value.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <limits>

#include "sdk/foundation/znx_blob.h"
#include "sdk/foundation/znx_date_time.h"
#include "sdk/foundation/znx_distance.h"
#include "sdk/foundation/znx_half_float.h"
#include "sdk/foundation/znx_number_text.h"
#include "sdk/foundation/znx_string.h"
#include "sdk/foundation/znx_time.h"
#include "sdk/foundation/znx_type_codes.h"
#include "sdk/foundation/znx_type_values.h"
#include "sdk/object/znx_data_type.h"

namespace {

// Linear scan of a short list; an empty list matches nothing.
bool OneOf(int32_t code, std::initializer_list<int32_t> codes) {
  for (int32_t c : codes) {
    if (c == code) return true;
  }
  return false;
}

// The destinations each source converts to.
bool Converts(int32_t s, int32_t d) {
  // Pure check of the pair, made before any byte is read or written, so a false answer leaves the
  // destination as it was; unlisted source codes fall to the default and convert to nothing.
  switch (s) {
    case eZnxChar:
    case eZnxUChar:
    case eZnxInt:
    case eZnxEnum:
    case eZnxStringList:
    case eZnxBool:
    case eZnxFloat:
    case eZnxDouble:
      return (d >= 1 && d <= 14) || OneOf(d, {17, -17, 18, 21});
    case eZnxShort:
      return (d >= 3 && d <= 14) || OneOf(d, {17, -17, 18, 21});
    case eZnxUShort:
      return (d >= 4 && d <= 14) || OneOf(d, {17, -17, 18, 21});
    case eZnxUInt:
      return (d >= 5 && d <= 14) || OneOf(d, {17, -17, 18, 21});
    case eZnxLongLong:
    case eZnxULongLong:
      return (d >= 5 && d <= 14 && d != eZnxFloat) || OneOf(d, {17, -17, 18, 21});
    case eZnxHalfFloat:
      return OneOf(d, {8, 11, 12, 13, 14, 18, 21});
    case eZnxDouble2:
      return OneOf(d, {12, 13, 18, 21});
    case eZnxDouble3:
    case eZnxDouble4:
      return OneOf(d, {12, 14, 15, 18, 21});
    case eZnxDouble4x4:
      return OneOf(d, {12, 16, 18, 21});
    case eZnxTime:
      return OneOf(d, {12, 18, 19, 21});
    case eZnxString:
      return (d >= 1 && d <= 7) || OneOf(d, {9, 10, 17, -17, 12, 18, 21, 23});
    case eZnxBlob:
      return OneOf(d, {18, 21});
    case eZnxDistance:
      return OneOf(d, {8, 11, 12, 18, 22});
    case eZnxDateTime:
      return OneOf(d, {18, 23});
    default:
      return false;  // references and codes without values
  }
}

// A scalar source: an integer bit pattern (sign-extended for signed types) or a float value.
struct Number {
  bool floating = false;
  bool isUnsigned = false;
  // Signed sources are sign-extended, so int8_t -3 is held as 0xFFFFFFFFFFFFFFFD and narrowing it
  // back to any width still gives -3.
  uint64_t bits = 0;
  double value = 0.0;  // for floating sources; floats are held exactly
};

Number ReadNumber(const void* src, int32_t type) {
  Number n;
  // The int64_t cast gives sign extension; for unsigned sources the bits are then replaced by the
  // zero-extended value, so a uint64_t above 2^63 keeps its exact bits.
  auto as = [&](auto v, bool isUnsigned) {
    n.isUnsigned = isUnsigned;
    n.bits = static_cast<uint64_t>(static_cast<int64_t>(v));
    if (isUnsigned) n.bits = static_cast<uint64_t>(v);
  };
  switch (type) {
    case eZnxChar: { int8_t v; std::memcpy(&v, src, 1); as(v, false); break; }
    case eZnxUChar: { uint8_t v; std::memcpy(&v, src, 1); as(v, true); break; }
    // Any nonzero byte becomes 1, so a bool reads only as 0 or 1.
    case eZnxBool: { uint8_t v; std::memcpy(&v, src, 1); as(v != 0 ? 1 : 0, true); break; }
    case eZnxShort: { int16_t v; std::memcpy(&v, src, 2); as(v, false); break; }
    case eZnxUShort: { uint16_t v; std::memcpy(&v, src, 2); as(v, true); break; }
    case eZnxInt: case eZnxEnum: case eZnxStringList: {
      int32_t v; std::memcpy(&v, src, 4); as(v, false); break;
    }
    case eZnxUInt: { uint32_t v; std::memcpy(&v, src, 4); as(v, true); break; }
    case eZnxLongLong: { int64_t v; std::memcpy(&v, src, 8); as(v, false); break; }
    case eZnxULongLong: { uint64_t v; std::memcpy(&v, src, 8); as(v, true); break; }
    case eZnxFloat: { float v; std::memcpy(&v, src, 4); n.floating = true; n.value = v; break; }
    case eZnxDouble: { double v; std::memcpy(&v, src, 8); n.floating = true; n.value = v; break; }
    case eZnxHalfFloat: {
      uint16_t v; std::memcpy(&v, src, 2);
      n.floating = true;
      // Half floats widen through float, which holds every half value exactly; 0x3E00 reads as
      // 1.5.
      n.value = ZnxHalfFloat::FromBits(v).ToFloat();
      break;
    }
    // Other codes leave the zeroed Number, which reads as integer 0.
    default: break;
  }
  return n;
}

double AsDouble(const Number& n) {
  if (n.floating) return n.value;
  return n.isUnsigned ? static_cast<double>(n.bits) : static_cast<double>(static_cast<int64_t>(n.bits));
}

float AsFloat(const Number& n) {
  // Doubles narrow through ZnxNarrowToFloat; the tests expect 1e300 to become float infinity.
  if (n.floating) return ZnxNarrowToFloat(n.value);
  return n.isUnsigned ? static_cast<float>(n.bits) : static_cast<float>(static_cast<int64_t>(n.bits));
}

// Truncation toward zero; values beyond the 64-bit range saturate and NaN gives 0 instead of
// the undefined conversion.
uint64_t FloatToSignedBits(double v) {
  if (std::isnan(v)) return 0;
  // 2^63 is the first double above INT64_MAX; exactly -2^63 still converts directly.
  if (v >= 9223372036854775808.0) return static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  if (v < -9223372036854775808.0) return static_cast<uint64_t>(std::numeric_limits<int64_t>::min());
  return static_cast<uint64_t>(static_cast<int64_t>(v));
}

// Values from 2^63 up to below 2^64 cannot pass through int64_t, so 2^63 is subtracted, the rest
// converted and the top bit set: 1.5e19 becomes 5776627963145224192 plus 2^63, that is
// 15000000000000000000. Below 2^63 the signed path runs, so -1.0 gives all ones.
uint64_t FloatToUnsigned64(double v) {
  constexpr double kTop = 9223372036854775808.0;  // 2^63
  if (std::isnan(v)) return 0;
  if (v >= 2 * kTop) return std::numeric_limits<uint64_t>::max();
  if (v >= kTop) return static_cast<uint64_t>(static_cast<int64_t>(v - kTop)) | (uint64_t{1} << 63);
  return FloatToSignedBits(v);
}

// Integer sources keep their bits, so a narrower destination takes the low bytes (0x123456789 into
// 32 bits gives 0x23456789). Floating sources truncate toward zero first, using the unsigned path
// only for ULongLong, so 300.0 into UChar gives 300 and then its low byte, 44.
uint64_t IntegerBits(const Number& n, int32_t destination) {
  if (!n.floating) return n.bits;
  return destination == eZnxULongLong ? FloatToUnsigned64(n.value) : FloatToSignedBits(n.value);
}

// Every component gets the same scalar: -2 into Double2 gives (-2, -2). memcpy avoids assuming the
// destination's alignment.
void WriteDoubles(void* dst, double v, int count) {
  for (int i = 0; i < count; ++i) std::memcpy(static_cast<char*>(dst) + i * sizeof(double), &v, sizeof v);
}

// This is an assignment, so the destination must already hold a constructed ZnxString.
void AssignText(void* dst, const char* text) { *static_cast<ZnxString*>(dst) = text; }

void AssignBlob(void* dst, const void* bytes, size_t size) {
  static_cast<ZnxBlob*>(dst)->Assign(bytes, static_cast<int32_t>(size));
}

// Components are joined by commas at six decimals: {0.5, -1} gives "0.500000,-1.000000".
ZnxString FixedText(const double* values, int count) {
  ZnxString text;
  char piece[400];
  for (int i = 0; i < count; ++i) {
    if (i) text += ",";
    ZnxFormatDouble(piece, sizeof piece, values[i], 'f', 6);
    text += piece;
  }
  return text;
}

// Dispatches on the destination. Signed and unsigned codes of one width share a case because both
// store the low bytes of the same bits. Destinations without a case answer false.
bool WriteNumber(void* dst, int32_t d, const Number& n, const void* src, int32_t s) {
  switch (d) {
    case eZnxChar:
    case eZnxUChar: {
      uint8_t v = static_cast<uint8_t>(IntegerBits(n, d));
      std::memcpy(dst, &v, 1);
      return true;
    }
    case eZnxShort:
    case eZnxUShort: {
      uint16_t v = static_cast<uint16_t>(IntegerBits(n, d));
      std::memcpy(dst, &v, 2);
      return true;
    }
    case eZnxUInt:
    case eZnxInt:
    case eZnxEnum:
    case eZnxStringList: {
      uint32_t v = static_cast<uint32_t>(IntegerBits(n, d));
      std::memcpy(dst, &v, 4);
      return true;
    }
    case eZnxLongLong:
    case eZnxULongLong: {
      uint64_t v = IntegerBits(n, d);
      std::memcpy(dst, &v, 8);
      return true;
    }
    case eZnxHalfFloat: {
      // Half floats are made from the float value, so 65535.0 rounds to the largest finite half,
      // 0x7BFF.
      uint16_t v = ZnxHalfFloat(AsFloat(n)).Bits();
      std::memcpy(dst, &v, 2);
      return true;
    }
    case eZnxBool: {
      // NaN is not zero, so it reads as true.
      uint8_t v = n.floating ? !(n.value == 0.0) : n.bits != 0;
      std::memcpy(dst, &v, 1);
      return true;
    }
    case eZnxFloat: {
      float v = AsFloat(n);
      std::memcpy(dst, &v, 4);
      return true;
    }
    case eZnxDouble:
      WriteDoubles(dst, AsDouble(n), 1);
      return true;
    case eZnxDouble2:
      WriteDoubles(dst, AsDouble(n), 2);
      return true;
    case eZnxDouble3:
      WriteDoubles(dst, AsDouble(n), 3);
      return true;
    case eZnxString: {
      char text[400];
      // Bool sources print as words, not digits.
      if (s == eZnxBool) {
        std::snprintf(text, sizeof text, "%s", n.bits ? "true" : "false");
      } else if (n.floating) {
        // Six fixed decimals: 2.5 gives "2.500000".
        ZnxFormatDouble(text, sizeof text, n.value, 'f', 6);
      } else if (n.isUnsigned) {
        std::snprintf(text, sizeof text, "%" PRIu64, n.bits);
      } else {
        std::snprintf(text, sizeof text, "%" PRId64, static_cast<int64_t>(n.bits));
      }
      AssignText(dst, text);
      return true;
    }
    case eZnxBlob:
      // The raw source bytes, sized by the source type: an int gives a four-byte blob.
      AssignBlob(dst, src, ZnxTypeValueSize(s));
      return true;
    default:
      return false;
  }
}

// Text goes through the data types' text parsers, so that a property read from text and a
// value converted from text agree.
bool FromText(void* dst, int32_t d, const ZnxString& text) {
  switch (d) {
    case eZnxChar: return ZnxDataType::ParseChar(dst, text);
    case eZnxUChar: return ZnxDataType::ParseUChar(dst, text);
    case eZnxShort: return ZnxDataType::ParseShort(dst, text);
    case eZnxUShort: return ZnxDataType::ParseUShort(dst, text);
    case eZnxUInt: return ZnxDataType::ParseUInt(dst, text);
    case eZnxInt:
    case eZnxEnum:
    case eZnxStringList:
      return ZnxDataType::ParseInt(dst, text);
    case eZnxLongLong: return ZnxDataType::ParseLongLong(dst, text);
    case eZnxULongLong: return ZnxDataType::ParseULongLong(dst, text);
    case eZnxBool: return ZnxDataType::ParseBool(dst, text);
    case eZnxDouble: return ZnxDataType::ParseDouble(dst, text);
    case eZnxString: *static_cast<ZnxString*>(dst) = text; return true;
    // The blob takes the characters without a terminator, so "bytes" gives five bytes.
    case eZnxBlob: AssignBlob(dst, text.Buffer(), text.GetLen()); return true;
    // The text is parsed into a local first, so a text that fails to parse leaves the
    // destination's date as it was.
    case eZnxDateTime: {
      ZnxDateTime date;
      if (!date.Parse(text.Buffer())) return false;
      *static_cast<ZnxDateTime*>(dst) = date;
      return true;
    }
    default:
      return false;
  }
}

}  // namespace

bool ZnxConvertValue(void* destination, int32_t destinationType, const void* source,
                     int32_t sourceType) {
  // Null pointers and unsupported pairs fail before anything is written.
  if (!destination || !source) return false;
  if (!Converts(sourceType, destinationType)) return false;
  const int32_t d = destinationType;
  // Taken from the source code and used for every raw copy below.
  const size_t sourceSize = ZnxTypeValueSize(sourceType);

  switch (sourceType) {
    case eZnxString: {
      // Copy first: the destination may be the source itself.
      ZnxString text(*static_cast<const ZnxString*>(source));
      return FromText(destination, d, text);
    }
    case eZnxDouble2:
    case eZnxDouble3:
    case eZnxDouble4:
    case eZnxDouble4x4: {
      // Room for the largest vector source, a 4x4 of sixteen doubles (128 bytes).
      double v[16];
      std::memcpy(v, source, sourceSize);
      // A 4x4 counts as four, so its text holds only its first four stored doubles.
      int count = sourceType == eZnxDouble2 ? 2 : sourceType == eZnxDouble3 ? 3 : 4;
      switch (d) {
        case eZnxDouble:
          // Only the first component survives.
          WriteDoubles(destination, v[0], 1);
          return true;
        case eZnxString:
          *static_cast<ZnxString*>(destination) = FixedText(v, count);
          return true;
        case eZnxBlob:
          // All of the source's bytes go in, so a 4x4 gives 128.
          AssignBlob(destination, v, sourceSize);
          return true;
        case eZnxDouble4:
          // Three doubles leave the destination's fourth component alone.
          std::memcpy(destination, v, (sourceType == eZnxDouble3 ? 3 : 4) * sizeof(double));
          return true;
        default:
          // Same type, or four doubles into three.
          std::memcpy(destination, v, ZnxTypeValueSize(d));
          return true;
      }
    }
    case eZnxTime: {
      int64_t ticks;
      // A time is carried as its 64-bit tick count.
      std::memcpy(&ticks, source, 8);
      switch (d) {
        case eZnxDouble:
          // Seconds as a double: one and a half seconds of ticks give 1.5.
          WriteDoubles(destination, ZnxTime(ticks).GetSecondDouble(), 1);
          return true;
        case eZnxString: {
          char text[128];
          ZnxTime(ticks).GetTimeString(text, sizeof text, 5, 0, ZnxTime::kDefaultProtocol);
          AssignText(destination, text);
          return true;
        }
        case eZnxBlob:
          AssignBlob(destination, &ticks, 8);
          return true;
        default:
          // The remaining destination is a time, so the ticks are copied unchanged.
          std::memcpy(destination, &ticks, 8);
          return true;
      }
    }
    case eZnxBlob: {
      if (d == eZnxString) {
        // Only a fixed placeholder is written; the bytes are never shown as text.
        AssignText(destination, "<blob>");
      } else {
        *static_cast<ZnxBlob*>(destination) = *static_cast<const ZnxBlob*>(source);
      }
      return true;
    }
    case eZnxDistance: {
      const ZnxDistance& distance = *static_cast<const ZnxDistance*>(source);
      switch (d) {
        case eZnxString: {
          char text[400];
          // Value, a space and the unit name: 1.5 m gives "1.500000 m".
          ZnxFormatDouble(text, sizeof text, static_cast<double>(distance.Value()), 'f', 6);
          ZnxString value(text);
          value += " ";
          value += distance.UnitName();
          *static_cast<ZnxString*>(destination) = value;
          return true;
        }
        case eZnxDistance:
          *static_cast<ZnxDistance*>(destination) = distance;
          return true;
        default: {
          Number n;
          n.floating = true;
          // Numeric destinations receive the length in inches: 2.54 cm gives 1.0 and 1 ft gives
          // 12.0.
          n.value = distance.ValueInInches();
          return WriteNumber(destination, d, n, source, sourceType);
        }
      }
    }
    case eZnxDateTime: {
      const ZnxDateTime& date = *static_cast<const ZnxDateTime*>(source);
      // Formatting is left to ZnxDateTime; the tests expect an empty string for a default date.
      if (d == eZnxString) {
        *static_cast<ZnxString*>(destination) = date.Format();
      } else {
        *static_cast<ZnxDateTime*>(destination) = date;
      }
      return true;
    }
    default: {
      // A scalar into its own type is a copy: NaN payloads of half floats stay as they were.
      if (d == sourceType) {
        // memmove, because a same-type destination and source may overlap.
        std::memmove(destination, source, sourceSize);
        return true;
      }
      // Read before writing: source and destination may overlap.
      Number n = ReadNumber(source, sourceType);
      unsigned char bytes[8];
      // Eight bytes hold the widest scalar; WriteNumber takes this copy for blob destinations.
      std::memcpy(bytes, source, sourceSize);
      return WriteNumber(destination, d, n, bytes, sourceType);
    }
  }
}
