/*
 * Translates one SDL event per call into at most two viewer input records, plus a dropped file
 * name, a capture change or a quit flag. State kept between calls supplies what a single event
 * lacks: the buttons held, the last window size for a restore, whether the current drop has given
 * its file, and the modifiers of the last key event. AddMouse and AddResize append to the records
 * array, whose two slots only a resize fills.
 */
#include "platform/window/event_translator.h"

#include <SDL2/SDL_stdinc.h>

#include <algorithm>

#include "platform/window/key_codes.h"

namespace {

// Unknown buttons give 0, so setting or clearing that bit leaves the held buttons as they are.
uint32_t ButtonBit(uint8_t sdlButton) {
  switch (sdlButton) {
    case SDL_BUTTON_LEFT: return kButtonLeft;
    case SDL_BUTTON_RIGHT: return kButtonRight;
    case SDL_BUTTON_MIDDLE: return kButtonMiddle;
    case SDL_BUTTON_X1: return kButtonExtra1;
    case SDL_BUTTON_X2: return kButtonExtra2;
    default: return 0;
  }
}

}  // namespace

// Begin is always 1 x 1 and a 0 x 0 size ends as 1 x 1; the pair takes both slots, so `out` must
// hold no record yet.
void EventTranslator::AddResize(TranslatedEvent& out, int32_t width, int32_t height) const {
  // SDL has no start and end of a border drag, so every size change is a whole resize: the
  // renderer releases its targets at 11 and rebuilds them at 13.
  ViewerInputEvent begin;
  begin.kind = kInputResizeBegin;
  begin.size.width = 1;
  begin.size.height = 1;
  ViewerInputEvent end;
  end.kind = kInputResizeEnd;
  end.size.width = std::max(width, 1);
  end.size.height = std::max(height, 1);
  out.events[out.count++] = begin;
  out.events[out.count++] = end;
}

void EventTranslator::AddMouse(TranslatedEvent& out, int32_t kind, uint32_t modifiers, int32_t x,
                               int32_t y) const {
  ViewerInputEvent e;
  e.kind = kind;
  e.mouse.modifiers = modifiers;
  // The button set as the caller has already updated it, so a press reports its own button held
  // and a release no longer does.
  e.mouse.buttons = mButtons;
  e.mouse.x = static_cast<float>(x) * mScaleX;
  e.mouse.y = static_cast<float>(y) * mScaleY;
  e.mouse.wheel = 0.0f;
  out.events[out.count++] = e;
}

TranslatedEvent EventTranslator::Translate(const SDL_Event& event, const InputState& state) {
  TranslatedEvent out;
  // A quick Shift+4 is often released before its events are polled: the state then no longer
  // holds Shift, the key event still does.
  const uint16_t modState = mModStateKnown ? mModState : state.modState;
  switch (event.type) {
    case SDL_QUIT:
      out.quit = true;
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      // Stored before the virtual-key check, so a key without a number still sets the modifiers
      // that later pointer events use.
      mModState = event.key.keysym.mod;
      mModStateKnown = true;
      int32_t vk = VirtualKeyFromSdl(event.key.keysym.sym);
      if (vk == 0) break;
      ViewerInputEvent e;
      e.kind = event.type == SDL_KEYDOWN ? kInputKeyDown : kInputKeyUp;
      e.key.modifiers = KeyModifiersFromSdl(event.key.keysym.mod);
      e.key.keyCode = vk;
      out.events[out.count++] = e;
      break;
    }
    case SDL_MOUSEMOTION:
      // Motion carries SDL's full button mask, which replaces the set built from press and release
      // events.
      mButtons = ButtonsFromSdl(event.motion.state);
      AddMouse(out, kInputMouseMove, MouseModifiersFromSdl(modState), event.motion.x,
               event.motion.y);
      break;
    case SDL_MOUSEBUTTONDOWN:
      mButtons |= ButtonBit(event.button.button);
      AddMouse(out, event.button.clicks >= 2 ? kInputDoubleClick : kInputButtonDown,
               MouseModifiersFromSdl(modState), event.button.x, event.button.y);
      out.capture = 1;
      break;
    case SDL_MOUSEBUTTONUP:
      mButtons &= ~ButtonBit(event.button.button);
      AddMouse(out, kInputButtonUp, MouseModifiersFromSdl(modState), event.button.x,
               event.button.y);
      out.capture = -1;
      break;
    case SDL_MOUSEWHEEL: {
      float notches = event.wheel.preciseY;
      if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
      ViewerInputEvent e;
      e.kind = kInputWheel;
      e.mouse.modifiers = 0;
      e.mouse.buttons = 0;
      // The polled pointer gives the position, and the record carries neither modifiers nor
      // buttons.
      e.mouse.x = static_cast<float>(state.pointerX) * mScaleX;
      e.mouse.y = static_cast<float>(state.pointerY) * mScaleY;
      e.mouse.wheel = notches;
      out.events[out.count++] = e;
      break;
    }
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          // Stored in drawable pixels before any clamping: 512 at scale 2 gives 1024, while 0
          // stays 0 and only the record is raised to 1.
          mLastWidth = static_cast<int32_t>(static_cast<float>(event.window.data1) * mScaleX);
          mLastHeight = static_cast<int32_t>(static_cast<float>(event.window.data2) * mScaleY);
          AddResize(out, mLastWidth, mLastHeight);
          break;
        case SDL_WINDOWEVENT_MINIMIZED:
          // The last size is left as it is, so the restore below can give it back.
          AddResize(out, 1, 1);
          break;
        case SDL_WINDOWEVENT_RESTORED:
          // Restoring from the task bar keeps the size, so SDL reports no size change; the
          // targets made 1 x 1 by minimising must grow back.
          AddResize(out, mLastWidth, mLastHeight);
          break;
        default:
          break;
      }
      break;
    case SDL_DROPBEGIN:
      mDropTaken = false;
      break;
    case SDL_DROPFILE:
      // Only a non-null first file is taken; the rest of the drop gives empty names until the next
      // begin or complete clears the flag.
      if (!mDropTaken && event.drop.file) {
        out.droppedFile = event.drop.file;
        mDropTaken = true;
      }
      break;
    case SDL_DROPCOMPLETE:
      mDropTaken = false;
      break;
    default:
      break;
  }
  return out;
}
