/*
 * Wraps one movie value looked up by path and forwards member reads and writes, method calls and
 * frame jumps to it. IsObject gates every operation: it needs a movie and an object, array or
 * display-object value. Read releases any previous value first, so the same control can be read
 * again.
 */
#include "viewer/screen_control.h"

#include "uikit/orl/movie/movie_impl.h"

using HostValue = Calyxa::Orl::AS3::HostValue;

bool ScreenControl::Read(Calyxa::Orl::MovieImpl* movie, const char* path) {
  Release();
  if (!movie || !path) return false;
  mMovie = movie;
  mPath = path;
  // A failed lookup leaves an empty value, so IsObject is false, while the movie and path stay
  // recorded.
  if (!movie->GetVariable(&mValue, path)) mValue.Clear();
  return IsObject();
}

void ScreenControl::Release() {
  mValue.Clear();
  mMovie = nullptr;
}

bool ScreenControl::IsObject() const {
  const uint32_t type = mValue.GetType();
  // Release clears mMovie, so a released control fails here even if its type were still an object.
  return mMovie && (type == HostValue::Type_Object || type == HostValue::Type_Array || type == HostValue::Type_DisplayObject);
}

bool ScreenControl::GetMember(const char* name, MovieValue* out) const {
  // out is cleared first, so a caller sees an empty value on every failure path.
  if (out) out->Clear();
  if (!IsObject() || !name || !out) return false;
  return mValue.GetMember(name, out);
}

bool ScreenControl::SetMember(const char* name, const MovieValue& value) const {
  return IsObject() && name && mValue.SetMember(name, value);
}

bool ScreenControl::SetBool(const char* name, bool value) const {
  HostValue v;
  v.SetBoolean(value);
  return SetMember(name, v);
}

bool ScreenControl::SetInt(const char* name, int32_t value) const {
  HostValue v;
  v.SetInt(value);
  return SetMember(name, v);
}

bool ScreenControl::SetNumber(const char* name, double value) const {
  HostValue v;
  v.SetNumber(value);
  return SetMember(name, v);
}

bool ScreenControl::SetText(const char* name, const char* text) const {
  HostValue v;
  // A null text is written as an empty string.
  v.SetString(text ? text : "");
  return SetMember(name, v);
}

bool ScreenControl::GetBool(const char* name, bool* out) const {
  HostValue v;
  if (!GetMember(name, &v)) return false;
  switch (v.GetType()) {
    case HostValue::Type_Boolean: *out = v.Payload.Boolean; return true;
    case HostValue::Type_Int: *out = v.Payload.Int != 0; return true;
    case HostValue::Type_UInt: *out = v.Payload.UInt != 0; return true;
    // Number == Number is false only for NaN, so NaN reads as false, and 0.5 reads as true.
    case HostValue::Type_Number: *out = v.Payload.Number != 0 && v.Payload.Number == v.Payload.Number; return true;
    // Strings, objects and other types leave out untouched.
    default: return false;
  }
}

bool ScreenControl::Invoke(const char* method) const { return IsObject() && method && mValue.Invoke(method); }

bool ScreenControl::GotoAndStop(const char* label) const { return IsObject() && label && mValue.GotoAndStop(label); }
