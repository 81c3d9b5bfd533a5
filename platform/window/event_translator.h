#pragma once
// Turns SDL events into the viewer's input records, as the window procedure of the viewer's
// design turns window messages into them. Pure apart from its own small state, so that tests
// can feed it synthetic events.
#include <SDL2/SDL_events.h>

#include <cstdint>
#include <string>

#include "platform/window/viewer_input_event.h"

struct TranslatedEvent {
  ViewerInputEvent events[2];
  int32_t count = 0;
  // The first file of a drop; empty otherwise.
  std::string droppedFile;
  // +1 when the mouse should be captured, -1 when released, 0 for no change.
  int32_t capture = 0;
  bool quit = false;
};

// The live keyboard and pointer state, read when the event is polled. The modifiers of a key
// come from its event instead, and pointer events take them from the last key event before
// them: by the time a queued event is polled the keys may have changed. This state serves
// until the first key event.
struct InputState {
  uint16_t modState = 0;  // SDL_GetModState
  int32_t pointerX = 0;   // SDL_GetMouseState, window coordinates
  int32_t pointerY = 0;
};

class EventTranslator {
 public:
  // Window coordinates are multiplied by these when the drawable is larger than the window
  // (high-density displays).
  void SetPixelScale(float x, float y) {
    mScaleX = x;
    mScaleY = y;
  }
  int32_t GetLastWidth() const { return mLastWidth; }
  int32_t GetLastHeight() const { return mLastHeight; }

  TranslatedEvent Translate(const SDL_Event& event, const InputState& state);

 private:
  void AddResize(TranslatedEvent& out, int32_t width, int32_t height) const;
  void AddMouse(TranslatedEvent& out, int32_t kind, uint32_t modifiers, int32_t x,
                int32_t y) const;

  float mScaleX = 1.0f;
  float mScaleY = 1.0f;
  int32_t mLastWidth = 1024;
  int32_t mLastHeight = 768;
  uint32_t mButtons = 0;
  bool mDropTaken = false;
  // The modifier state as of the last key event translated, once there was one.
  uint16_t mModState = 0;
  bool mModStateKnown = false;
};
