/*
 * Keeps a registry of channel data type descriptors, which read, write, reset and compare channel
 * values held as raw memory. Each descriptor built with registration inserts itself, from the base
 * constructor, into one table sorted by name, and lookups bisect that table. The standard
 * descriptors live in a single lazily built static object. The public lookups build it first, so
 * the table is filled before anything reads it. Number, Time and the braced vector and matrix
 * types supply the text formats; derived descriptors reuse them and point at these as their base.
 */
#include "sdk/animation/curve_channel_data_type.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "sdk/foundation/znx_array.h"
#include "sdk/foundation/znx_number_text.h"
#include "sdk/foundation/znx_time.h"

namespace {

// Sorted by name, unsigned bytes; grows without bound so that later registrations are never
// dropped nor written past the end.
ZnxArray<const CurveChannelDataType*>& Table() {
  // Function-local static, so it is constructed on first use and not at an unordered moment during
  // static initialisation.
  static ZnxArray<const CurveChannelDataType*> table;
  return table;
}

// Insertion and Search must order names by this same comparison, or bisection misses entries.
int CompareNames(const char* a, const char* b) {
  return strcmp(a, b);  // strcmp compares as unsigned char
}

// Copies the work text into the caller's buffer, truncated to size - 1 characters.
bool CopyOut(char* buffer, int32_t size, const char* text) {
  // Keeps at most size - 1 characters. With size 4 and "12.50", it writes "12." and a terminator.
  if (!buffer || size < 1) return false;
  const size_t room = static_cast<size_t>(size) - 1;
  size_t length = strlen(text);
  if (length > room) length = room;
  memcpy(buffer, text, length);
  buffer[length] = '\0';
  buffer[size - 1] = '\0';
  return true;
}

// "{v0,v1,...}" with n values read like strtod; the closing brace must follow the last value.
bool ParseBraces(const char* text, double* values, int32_t n) {
  if (!text || *text != '{') return false;
  const char* cursor = text + 1;
  for (int32_t i = 0; i < n; ++i) {
    double value = 0.0;
    if (!ZnxScanDouble(cursor, value)) return false;
    values[i] = value;
    const char expected = (i + 1 < n) ? ',' : '}';
    if (*cursor != expected) return false;
    ++cursor;
  }
  return true;
}

bool PrintBraces(char* buffer, int32_t size, const double* values, int32_t n) {
  if (!buffer || size < 1) return false;
  // Sized for the 16 channels of a matrix. If a piece leaves no room for a separator after it, or
  // the closing brace and terminator don't fit, the call fails and the caller's buffer is left
  // untouched.
  char work[16 * 48 + 4];
  size_t used = 0;
  work[used++] = '{';
  for (int32_t i = 0; i < n; ++i) {
    char piece[400];
    const size_t written = static_cast<size_t>(ZnxFormatDouble(piece, sizeof piece, values[i], 'f', 2));
    if (written + 1 >= sizeof(work) - used) return false;
    std::memcpy(work + used, piece, written);
    used += written;
    if (i + 1 < n) work[used++] = ',';
  }
  if (used + 2 > sizeof(work)) return false;
  work[used++] = '}';
  work[used] = '\0';
  return CopyOut(buffer, size, work);
}

class ScalarType : public CurveChannelDataType {
 public:
  explicit ScalarType(const char* name, const CurveChannelDataType* base = nullptr)
      : CurveChannelDataType(name, true) {
    // One double, one channel, and the given base.
    SetShape(8, 1, base);
  }
  bool Reset(void* value) const override {
    *static_cast<double*>(value) = 0.0;
    return true;
  }
  bool FromText(const char* text, void* value) const override {
    *static_cast<double*>(value) = ZnxLeadingDouble(text);
    return true;
  }
  // Two decimals, truncated to the caller's buffer by CopyOut.
  bool ToText(char* buffer, int32_t size, const void* value) const override {
    if (!buffer || size < 1) return false;
    char work[400];
    ZnxFormatDouble(work, sizeof(work), *static_cast<const double*>(value), 'f', 2);
    return CopyOut(buffer, size, work);
  }
};

// The vector, vector4 and matrix families: n doubles in brace form, with optional channel
// names (four; any later index reads "?").
class BracedType : public CurveChannelDataType {
 public:
  BracedType(const char* name, int32_t channels, const char* const* names,
             const CurveChannelDataType* base = nullptr)
      : CurveChannelDataType(name, true), mNames(names) {
    SetShape(channels * 8, channels, base);
  }
  bool Reset(void* value) const override {
    memset(value, 0, static_cast<size_t>(GetValueSize()));
    return true;
  }
  bool FromText(const char* text, void* value) const override {
    return ParseBraces(text, static_cast<double*>(value), GetChannelCount());
  }
  bool ToText(char* buffer, int32_t size, const void* value) const override {
    return PrintBraces(buffer, size, static_cast<const double*>(value), GetChannelCount());
  }
  // Matrix descriptors have no names and return null. Any index outside 0..3, negative ones
  // included, reads "?".
  const char* GetChannelName(int32_t index) const override {
    if (!mNames) return nullptr;
    return (index >= 0 && index < 4) ? mNames[index] : "?";
  }

 private:
  const char* const* mNames;
};

class TimeType : public CurveChannelDataType {
 public:
  explicit TimeType(const char* name) : CurveChannelDataType(name, true) {
    // Zero channels, so ValuesEqual compares time values byte by byte.
    SetShape(8, 0, nullptr);
  }
  bool Reset(void* value) const override {
    *static_cast<ZnxTime*>(value) = ZnxTime(0);
    return true;
  }
  // A null text stores a default-constructed time and still reports success.
  bool FromText(const char* text, void* value) const override {
    ZnxTime time;
    if (text) time.SetTimeString(text, 0, 2);
    *static_cast<ZnxTime*>(value) = time;
    return true;
  }
  bool ToText(char* buffer, int32_t size, const void* value) const override {
    if (!buffer || size < 1) return false;
    char work[64] = {};
    static_cast<const ZnxTime*>(value)->GetTimeString(work, sizeof(work), 5, 0, 2);
    return CopyOut(buffer, size, work);
  }
  const char* GetChannelName(int32_t) const override { return "?"; }
};

// Each table has four entries because GetChannelName indexes 0..3 without checking the channel
// count. Three-channel tables pad the fourth entry with "?".
constexpr const char* kXyzw[4] = {"x", "y", "z", "w"};
constexpr const char* kXyz[4] = {"x", "y", "z", "?"};
constexpr const char* kRgb[4] = {"r", "g", "b", "?"};
constexpr const char* kRgba[4] = {"r", "g", "b", "a"};
constexpr const char* kUv[4] = {"U", "V", "?", "?"};
constexpr const char* kHsb[4] = {"H", "S", "B", "?"};

// The 47 standard descriptors, registered in construction order.
struct StandardTypes {
  // Members are built in declaration order, so these bases exist before the descriptors that take
  // their address.
  ScalarType number{"Number"};
  TimeType time{"Time"};
  BracedType vector{"Vector", 3, kXyz};
  BracedType vector4{"Vector4", 4, kXyzw};
  BracedType matrix{"Matrix", 16, nullptr};

  ScalarType action{"Action", &number}, boolean{"Bool", &number},
      cameraIndex{"Camera Index", &number}, coneAngle{"Cone angle", &number},
      enumeration{"Enum", &number}, fieldOfView{"FieldOfView", &number},
      fieldOfViewX{"FieldOfViewX", &number}, fieldOfViewY{"FieldOfViewY", &number},
      floatType{"Float", &number}, fog{"Fog", &number},
      ikReachRotation{"IK Reach Rotation", &number},
      ikReachTranslation{"IK Reach Translation", &number}, integer{"Integer", &number},
      intensity{"Intensity", &number}, occlusion{"Occlusion", &number},
      opticalCenterX{"OpticalCenterX", &number}, opticalCenterY{"OpticalCenterY", &number},
      real{"Real", &number}, roll{"Roll", &number}, shape{"Shape", &number},
      timeWarp{"TimeWarp", &number}, visibility{"Visibility", &number},
      weight{"Weight", &number};

  BracedType lclRotation{"Lcl Rotation", 3, kXyz, &vector},
      lclScaling{"Lcl Scaling", 3, kXyz, &vector},
      lclTranslation{"Lcl Translation", 3, kXyz, &vector}, lookAt{"Look at", 3, kXyz, &vector},
      orientation{"Orientation", 3, kXyz, &vector}, rotation{"Rotation", 3, kXyz, &vector},
      scaling{"Scaling", 3, kXyz, &vector}, translation{"Translation", 3, kXyz, &vector};
  BracedType color{"Color", 3, kRgb, &vector};
  BracedType hsb{"HSB", 3, kHsb, &vector};
  BracedType translationUv{"Translation UV", 3, kUv, &vector};
  BracedType scalingUv{"Scaling UV", 3, kUv, &vector};
  BracedType lclQuaternion{"Lcl Quaternion", 4, kXyzw, &vector4},
      quaternion{"Quaternion", 4, kXyzw, &vector4};
  BracedType colorAndAlpha{"ColorAndAlpha", 4, kRgba, &vector4};
  BracedType matrixRotation{"Matrix Rotation", 16, nullptr, &matrix},
      matrixScaling{"Matrix Scaling", 16, nullptr, &matrix},
      matrixTransformation{"Matrix Transformation", 16, nullptr, &matrix},
      matrixTranslation{"Matrix Translation", 16, nullptr, &matrix};
};

// Built once, on first call. Building it registers every standard descriptor into the table.
const StandardTypes& Standard() {
  static const StandardTypes types;
  return types;
}

// On an empty table high is -1 and the result is null. With duplicate names, it returns whichever
// equal entry the bisection reaches.
const CurveChannelDataType* Search(const char* name) {
  const ZnxArray<const CurveChannelDataType*>& table = Table();
  int32_t low = 0;
  int32_t high = table.GetCount() - 1;
  while (low <= high) {
    const int32_t middle = low + (high - low) / 2;
    const int order = CompareNames(table[middle]->GetName(), name);
    if (order == 0) return table[middle];
    if (order < 0) {
      low = middle + 1;
    } else {
      high = middle - 1;
    }
  }
  return nullptr;
}

}  // namespace

// The base type starts as the descriptor itself. Registration runs here, before a derived
// constructor's SetShape, so at that point only the name is read. A null name becomes "".
CurveChannelDataType::CurveChannelDataType(const char* name, bool registerIt)
    : mName(name ? name : ""), mBaseType(this) {
  if (registerIt) RegisterDataType();
}

// The base descriptor supports no conversion, so each of these reports failure.
bool CurveChannelDataType::Reset(void*) const { return false; }
bool CurveChannelDataType::FromText(const char*, void*) const { return false; }
bool CurveChannelDataType::ToText(char*, int32_t, const void*) const { return false; }
const char* CurveChannelDataType::GetChannelName(int32_t) const { return nullptr; }

// Returns the descriptor already registered under this name, or null if there is none. The new
// descriptor is inserted anyway, after any equal names. The search walks back from the end, so
// names registered in order cost one comparison. Inserting "Color" into {"Bool", "Time"} stops at
// index 1.
const CurveChannelDataType* CurveChannelDataType::RegisterDataType() {
  const CurveChannelDataType* previous = Search(mName);
  ZnxArray<const CurveChannelDataType*>& table = Table();
  // Insertion keeps the order that a full re-sort would give; equal names go after.
  int32_t index = table.GetCount();
  while (index > 0 && CompareNames(table[index - 1]->GetName(), mName) > 0) --index;
  if (table.InsertAt(index, this) < 0) return previous;
  return previous;
}

// "Trigger" resolves to the Action descriptor without a table entry of its own. A null name
// returns null, after the standard set has been built.
const CurveChannelDataType* CurveChannelDataType::FindDataType(const char* name) {
  const StandardTypes& standard = Standard();
  if (!name) return nullptr;
  if (strcmp(name, "Trigger") == 0) return &standard.action;
  return Search(name);
}

int32_t CurveChannelDataType::GetDataTypeCount() {
  // Called for its side effect, so the standard descriptors are counted.
  Standard();
  return Table().GetCount();
}

const CurveChannelDataType* CurveChannelDataType::GetDataTypeAt(int32_t index) {
  Standard();
  return Table().GetAt(index);
}

// Time keeps Time. Every other type, vectors and matrices included, has Number components.
const CurveChannelDataType* CurveChannelDataType::GetComponentType(
    const CurveChannelDataType* type) {
  return type == Time() ? Time() : Number();
}

// Compared by address, so only these six standard descriptors count as discrete, not other types
// derived from Number.
bool CurveChannelDataType::IsDiscreteType(const CurveChannelDataType* type) {
  const StandardTypes& s = Standard();
  return type == &s.boolean || type == &s.action || type == &s.integer ||
         type == &s.enumeration || type == &s.cameraIndex || type == &s.visibility;
}

// For example, with tolerance 0.01, 1.004 and 1.0 are equal. The negated comparison makes a NaN
// channel unequal. Time and any type without channels compare GetValueSize bytes instead.
bool CurveChannelDataType::ValuesEqual(const CurveChannelDataType* type, const void* a,
                                       const void* b, double tolerance) {
  if (!type || !a || !b) return false;
  if (type != Time() && type->GetChannelCount() > 0) {
    const double* x = static_cast<const double*>(a);
    const double* y = static_cast<const double*>(b);
    for (int32_t i = 0; i < type->GetChannelCount(); ++i) {
      if (!(std::fabs(x[i] - y[i]) <= tolerance)) return false;
    }
    return true;
  }
  return memcmp(a, b, static_cast<size_t>(type->GetValueSize())) == 0;
}

// Each accessor returns an address inside the single static set, so the pointers can be compared
// for identity, as GetComponentType and IsDiscreteType do.
const CurveChannelDataType* CurveChannelDataType::Number() { return &Standard().number; }
const CurveChannelDataType* CurveChannelDataType::Time() { return &Standard().time; }
const CurveChannelDataType* CurveChannelDataType::Vector() { return &Standard().vector; }
const CurveChannelDataType* CurveChannelDataType::Vector4() { return &Standard().vector4; }
const CurveChannelDataType* CurveChannelDataType::Matrix() { return &Standard().matrix; }
const CurveChannelDataType* CurveChannelDataType::LclTranslation() {
  return &Standard().lclTranslation;
}
const CurveChannelDataType* CurveChannelDataType::LclRotation() { return &Standard().lclRotation; }
const CurveChannelDataType* CurveChannelDataType::LclScaling() { return &Standard().lclScaling; }
const CurveChannelDataType* CurveChannelDataType::LclQuaternion() {
  return &Standard().lclQuaternion;
}
const CurveChannelDataType* CurveChannelDataType::TimeWarp() { return &Standard().timeWarp; }
