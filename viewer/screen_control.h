#pragma once
// One control of a screen's movie, addressed by its path ("root.CameraList"): the value the
// movie gave for the path, and the operations the screens use on it through the value's host
// object interface (read and write a member, call a method, move a clip to a labelled frame).
// Every operation does nothing, and answers false, unless the path named an object when the
// control was read.
#include <cstdint>
#include <string>

#include "uikit/orl/host_value.h"

namespace Calyxa::Orl {
class MovieImpl;
}

using MovieValue = Calyxa::Orl::AS3::HostValue;

class ScreenControl {
 public:
  ScreenControl() = default;
  ScreenControl(const ScreenControl&) = delete;
  ScreenControl& operator=(const ScreenControl&) = delete;
  ~ScreenControl() { Release(); }

  // Reads the control at the path (nothing without a movie); whether it is an object.
  bool Read(Calyxa::Orl::MovieImpl* movie, const char* path);
  // Drops the value (and its reference on the control); the control is then no object. Before
  // the movie goes.
  void Release();
  bool IsObject() const;
  const std::string& GetPath() const { return mPath; }
  const MovieValue& GetValue() const { return mValue; }

  bool GetMember(const char* name, MovieValue* out) const;
  bool SetMember(const char* name, const MovieValue& value) const;
  bool SetBool(const char* name, bool value) const;
  bool SetInt(const char* name, int32_t value) const;
  bool SetNumber(const char* name, double value) const;
  bool SetText(const char* name, const char* text) const;
  // The member as a bool (a bool, or a number not 0); false when it is neither.
  bool GetBool(const char* name, bool* out) const;
  // Calls a method without arguments.
  bool Invoke(const char* method) const;
  bool GotoAndStop(const char* label) const;

 private:
  Calyxa::Orl::MovieImpl* mMovie = nullptr;
  std::string mPath;
  MovieValue mValue;
};
