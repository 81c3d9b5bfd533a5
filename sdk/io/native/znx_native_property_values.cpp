/*
 * Turns the parts of a native property entry into state on a ZnxProperty. Flag letters become
 * single flag bits, "L" and "M" letters become four-bit masks, and a numeric type code picks both
 * the stream read and the stored kind of a value or a pair of limits. ReadNativePropertyValue
 * hands the int of an enum entry back through enumValue, and ReadNativePropertyLimits takes that
 * int, so for codes 17 and -17 the value has to be read before the limits. sixLayout chooses the
 * width of the limits.
 */
#include "sdk/io/native/znx_native_property_values.h"

#include <cstring>

#include "sdk/foundation/znx_date_time.h"
#include "sdk/foundation/znx_distance.h"
#include "sdk/foundation/znx_half_float.h"
#include "sdk/foundation/znx_matrix.h"
#include "sdk/foundation/znx_string.h"
#include "sdk/foundation/znx_time.h"
#include "sdk/foundation/znx_vector2.h"
#include "sdk/foundation/znx_vector3.h"
#include "sdk/foundation/znx_vector4.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/object/znx_property.h"

namespace {

// Four bits from bit 7 (0x780) and four from bit 11 (0x7800); a mask value of 15 shifted by 7
// fills the whole lock field.
constexpr uint32_t kLockMask = 0x780;
constexpr int32_t kLockShift = 7;
constexpr uint32_t kMuteMask = 0x7800;
constexpr int32_t kMuteShift = 11;

// SetFlag is called only when the current bit differs from the wanted one.
void MatchFlag(ZnxProperty& property, uint32_t bit, bool on) {
  if (property.HasFlag(bit) != on) property.SetFlag(bit, on);
}

// The value is shifted and then cut to the mask, so bits above the fourth are dropped; e.g. lock
// value 3 gives 3 << 7 = 0x180. A field that already holds that value is left alone; otherwise the
// whole field is cleared before the wanted bits go in, and a value of 0 only clears.
void SetMask(ZnxProperty& property, uint32_t mask, int32_t shift, int32_t value) {
  const uint32_t wanted = (static_cast<uint32_t>(value) << shift) & mask;
  const uint32_t flags = property.GetFlags();
  if ((flags & mask) == wanted) return;
  property.SetFlag(mask, false);
  if (wanted) property.SetFlag(wanted, true);
}

// 0 without the letter; else the value of the character after it (15 at the end).
int32_t MaskFromLetters(const char* letters, char letter) {
  // "AL3" gives 3, and a trailing "L" gives 15 because at[1] is the terminator. In "LM" the 'M'
  // follows 'L', so L also gets 15.
  const char* at = std::strchr(letters, letter);
  if (!at) return 0;
  return NativeMaskValue(at[1]);
}

void SetLimits(ZnxProperty& property, double minimum, double maximum) {
  property.SetMinLimit(minimum);
  property.SetMaxLimit(maximum);
}

double UnsignedToDouble(uint64_t value) {
  // Conversion of the full unsigned range: a set top bit adds 2^64 to the signed reading.
  return static_cast<double>(value);
}

}  // namespace

// '0', 'f' and uppercase letters are not in either range, so each of them gives 15 as well.
int32_t NativeMaskValue(char c) {
  if (c >= '1' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'e') return c - 'a' + 10;
  return 15;
}

void SetNativePropertyFlags(ZnxProperty& property, const char* letters) {
  // Null letters count as empty, so all four flags are cleared.
  if (!letters) letters = "";
  MatchFlag(property, 0x2, std::strchr(letters, 'A') != nullptr);
  MatchFlag(property, 0x10, std::strchr(letters, 'U') != nullptr);
  MatchFlag(property, 0x4, std::strchr(letters, '+') != nullptr);
  MatchFlag(property, 0x20, std::strchr(letters, 'H') != nullptr);
}

void SetNativePropertyMasks(ZnxProperty& property, const char* letters) {
  // Null letters count as empty, so both masks are cleared.
  if (!letters) letters = "";
  SetMask(property, kLockMask, kLockShift, MaskFromLetters(letters, 'L'));
  SetMask(property, kMuteMask, kMuteShift, MaskFromLetters(letters, 'M'));
}

// The comparison is exact and case-sensitive; null gives false.
bool IsValuelessDataType(const char* name) {
  return name && (std::strcmp(name, "event") == 0 || std::strcmp(name, "Action") == 0 ||
                  std::strcmp(name, "Compound") == 0);
}

void ReadNativePropertyValue(ZnxFieldStream* stream, ZnxProperty& property, int32_t code,
                             int32_t* enumValue) {
  // The second argument of Set is the stored kind. It equals the code in every case except 17 and
  // -17, which are stored as kind 10. Codes not listed here, 21 among them, read nothing and leave
  // the stream where it was.
  switch (code) {
    case 1: { int8_t v = stream->ReadByte(); property.Set(&v, 1); break; }
    case 2: { uint8_t v = stream->ReadUnsignedByte(); property.Set(&v, 2); break; }
    case 3: { int16_t v = stream->ReadShort(); property.Set(&v, 3); break; }
    case 4: { uint16_t v = stream->ReadUnsignedShort(); property.Set(&v, 4); break; }
    case 5: { uint32_t v = stream->ReadUInt(); property.Set(&v, 5); break; }
    case 6: { int64_t v = stream->ReadInt64(); property.Set(&v, 6); break; }
    case 7: { uint64_t v = stream->ReadUInt64(); property.Set(&v, 7); break; }
    // Read as a float and narrowed to a half float.
    case 8: { ZnxHalfFloat v(stream->ReadFloat()); property.Set(&v, 8); break; }
    case 9: { bool v = stream->ReadBool(); property.Set(&v, 9); break; }
    case 10: { int32_t v = stream->ReadInt(); property.Set(&v, 10); break; }
    case 11: { float v = stream->ReadFloat(); property.Set(&v, 11); break; }
    case 12: { double v = stream->ReadDouble(); property.Set(&v, 12); break; }
    case 13: {
      double d[2] = {0.0, 0.0};
      stream->ReadDoubles(d, 2);
      ZnxVector2 v(d[0], d[1]);
      property.Set(&v, 13);
      break;
    }
    case 14: {
      ZnxVector3 v;
      stream->ReadDoubles(v.mData, 3);
      property.Set(&v, 14);
      break;
    }
    case 15: {
      double d[4] = {0.0, 0.0, 0.0, 0.0};
      stream->ReadDoubles(d, 4);
      ZnxVector4 v(d[0], d[1], d[2], d[3]);
      property.Set(&v, 15);
      break;
    }
    case 16: {
      double d[16] = {};
      // Sixteen doubles, read in four runs of four, are passed to ZnxMatrix in the order they were
      // read.
      for (int32_t row = 0; row < 4; ++row) stream->ReadDoubles(d + row * 4, 4);
      ZnxMatrix v(d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7], d[8], d[9], d[10], d[11],
                  d[12], d[13], d[14], d[15]);
      property.Set(&v, 16);
      break;
    }
    case 17:
    case -17: {
      // Stored as a plain int. It is copied out only when the caller passed a pointer.
      int32_t v = stream->ReadInt();
      if (enumValue) *enumValue = v;
      property.Set(&v, 10);
      break;
    }
    case 18: {
      ZnxString v(stream->ReadString());
      property.Set(&v, 18);
      break;
    }
    case 19: {
      ZnxTime v = stream->ReadTime();
      property.Set(&v, 19);
      break;
    }
    case 22: {
      const float value = stream->ReadFloat();
      // The float is read into a local first because C++ leaves the order of a call's arguments
      // open, and the stream must give the float before the unit string.
      ZnxDistance v(value, stream->ReadString());
      property.Set(&v, 22);
      break;
    }
    case 23: {
      const char* text = stream->ReadString();
      ZnxDateTime v;
      // The string is consumed either way; an empty or unparsable date leaves the property
      // unchanged.
      if (text && *text && v.Parse(text)) property.Set(&v, 23);
      break;
    }
    default:
      break;
  }
}

void ReadNativePropertyLimits(ZnxFieldStream* stream, ZnxProperty& property, int32_t code,
                              int32_t enumValue, bool sixLayout) {
  // In every pair the minimum goes into a local before the maximum is read, because two reads
  // inside one call could run in either order.
  switch (code) {
    case 1: { double a = stream->ReadByte(); SetLimits(property, a, stream->ReadByte()); break; }
    case 2: {
      double a = stream->ReadUnsignedByte();
      SetLimits(property, a, stream->ReadUnsignedByte());
      break;
    }
    case 3: { double a = stream->ReadShort(); SetLimits(property, a, stream->ReadShort()); break; }
    case 4: {
      double a = stream->ReadUnsignedShort();
      SetLimits(property, a, stream->ReadUnsignedShort());
      break;
    }
    case 5: { double a = stream->ReadUInt(); SetLimits(property, a, stream->ReadUInt()); break; }
    case 6:
      // In the 7.x layout LongLong limits read nothing and the stream stays in place.
      if (sixLayout) {
        double a = static_cast<double>(stream->ReadInt64());
        SetLimits(property, a, static_cast<double>(stream->ReadInt64()));
      }
      break;
    case 7: {
      double a = UnsignedToDouble(stream->ReadUInt64());
      SetLimits(property, a, UnsignedToDouble(stream->ReadUInt64()));
      break;
    }
    case 8:
    case 11:
      // The 6.x layout reads two floats. The 7.x layout falls into code 12, so code 11 there reads
      // two doubles.
      if (sixLayout) {
        double a = stream->ReadFloat();
        SetLimits(property, a, stream->ReadFloat());
        break;
      }
      [[fallthrough]];
    case 12: { double a = stream->ReadDouble(); SetLimits(property, a, stream->ReadDouble()); break; }
    case 9:
      // Bools come back as limits of 0 and 1.
      if (sixLayout) {
        double a = stream->ReadBool() ? 1.0 : 0.0;
        SetLimits(property, a, stream->ReadBool() ? 1.0 : 0.0);
      } else {
        double a = stream->ReadDouble();
        SetLimits(property, a, stream->ReadDouble());
      }
      break;
    case 10: { double a = stream->ReadInt(); SetLimits(property, a, stream->ReadInt()); break; }
    case 17:
    case -17: {
      ZnxString names(stream->ReadString());
      const char* text = names.CStr();
      // Names are split at '~': "a~b~c" adds three values, "a~~b" adds an empty name between them,
      // and a trailing '~' adds nothing because the loop stops on the terminator. An empty string
      // adds no names.
      while (*text) {
        const char* end = std::strchr(text, '~');
        const size_t length = end ? static_cast<size_t>(end - text) : std::strlen(text);
        ZnxString name(text, static_cast<uint64_t>(length));
        property.AddEnumValue(name.CStr());
        if (!end) break;
        text = end + 1;
      }
      // The int read with the value is stored again once the names are added.
      property.Set(&enumValue, 10);
      break;
    }
    default:
      break;
  }
}
