#pragma once
// The states through which a host tunes a playing movie: the options (state 3) whose bits the
// movie copies into its flags at every advance, the user event handler (state 4) that hears of
// cursor and scale-mode changes, and the timer recording (state 34) that makes the movie timer
// repeatable by recording its readings and playing them back.

#include "uikit/kernel/kit_string.h"
#include "uikit/kernel/state_bag.h"

#include <cstdint>

namespace Calyxa::Orl {

class MovieImpl;

class ActionControl : public State {
 public:
  enum Bits : uint32_t {
    Option_NoInvisibleAdvance = 0x1,
    Option_ObjectOptionsOff = 0x2,
    Option_Bit4 = 0x4,
    Option_Bit8 = 0x8,
    Option_Bit10 = 0x10,
  };
  explicit ActionControl(uint32_t flags = 0) : State(State_ActionControl), Flags(flags) {}
  uint32_t Flags;
  // How long one entry into a movie's scripts may run, in milliseconds, before the script is
  // abandoned (0: no limit). ActionScript 3's own limit by default.
  uint32_t ScriptTimeLimitMs = 15000;
};

// What a movie tells its host outside of script calls.
struct UserEvent {
  enum Type : uint32_t {
    Event_MouseReset = 21,    // also: show the pointer (flash.ui.Mouse.show)
    Event_HideMouse = 22,
    Event_SetCursor = 23,
    Event_ScaleModeOn = 24,   // a scale mode other than "no scale" was chosen
    Event_ScaleModeOff = 25,  // "no scale" was chosen
  };
  uint32_t Kind;
  uint32_t MouseIndex;
  uint32_t Value;  // the cursor type of Event_SetCursor
};

class UserEventHandler : public State {
 public:
  UserEventHandler() : State(State_UserEventHandler) {}
  virtual void HandleEvent(MovieImpl* movie, const UserEvent& event) = 0;
};

class TimerRecording : public State {
 public:
  TimerRecording() : State(State_TimerRecording) {}
  // Playing back: readings come from the recording instead of the clock.
  virtual bool IsPlayback() const = 0;
  // The text recorded under the key; false when there is none.
  virtual bool GetValue(const char* key, String* out) = 0;
  virtual void SetValue(const char* key, const char* text) = 0;
};

}  // namespace Calyxa::Orl
