/*
 * Each reader looks the name up only when the object is non-null and otherwise uses a default
 * ZnxProperty, whose IsValid check decides whether Get runs. Every double read or written passes
 * through ZnxV5Finite, while ints and bools keep their zero default.
 */
#pragma once
// Values of an object's properties by name as the version-5 writer writes them: numbers the
// layout can hold (a non-finite one becomes 0), 0 for a property the object lacks.

#include <cmath>
#include <cstdint>

#include "sdk/foundation/znx_type_codes.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/object/znx_object.h"
#include "sdk/object/znx_property.h"

// std::isfinite rejects NaN and both infinities, so NaN and -inf each return 0.0 while 1e308
// passes unchanged.
inline double ZnxV5Finite(double value) { return std::isfinite(value) ? value : 0.0; }

inline double ZnxV5Double(const ZnxObject* object, const char* name) {
  const ZnxProperty property = object ? object->FindProperty(name) : ZnxProperty();
  double value = 0.0;
  if (property.IsValid()) property.Get(&value, eZnxDouble);
  return ZnxV5Finite(value);
}

inline int32_t ZnxV5Int(const ZnxObject* object, const char* name) {
  const ZnxProperty property = object ? object->FindProperty(name) : ZnxProperty();
  int32_t value = 0;
  if (property.IsValid()) property.Get(&value, eZnxInt);
  return value;
}

inline bool ZnxV5Bool(const ZnxObject* object, const char* name) {
  const ZnxProperty property = object ? object->FindProperty(name) : ZnxProperty();
  bool value = false;
  if (property.IsValid()) property.Get(&value, eZnxBool);
  return value;
}

// Three doubles of a vector or colour property.
inline void ZnxV5Double3(const ZnxObject* object, const char* name, double (&out)[3]) {
  // Zeroing first gives {0, 0, 0} for an absent property, and the loop then clears each non-finite
  // component, so {1, NaN, 2} becomes {1, 0, 2}.
  out[0] = out[1] = out[2] = 0.0;
  const ZnxProperty property = object ? object->FindProperty(name) : ZnxProperty();
  if (property.IsValid()) property.Get(out, eZnxDouble3);
  for (double& value : out) value = ZnxV5Finite(value);
}

inline void ZnxV5WriteDoubles(ZnxFieldStream* stream, const char* field, const double* values, int32_t count) {
  stream->BeginField(field);
  // A zero or negative count skips the loop and leaves an empty field.
  for (int32_t i = 0; i < count; ++i) stream->WriteDouble(ZnxV5Finite(values[i]));
  stream->EndField();
}

inline void ZnxV5WriteDouble3(ZnxFieldStream* stream, const char* field, const ZnxObject* object,
                              const char* property) {
  double values[3];
  ZnxV5Double3(object, property, values);
  // The three values are already finite from ZnxV5Double3.
  stream->WriteDoublesField(field, values, 3);
}
