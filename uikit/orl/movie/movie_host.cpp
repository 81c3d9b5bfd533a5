/*
 * Forwards host requests for script variables, calls, object creation and garbage collection to
 * the script root, and handles frame jumps and the movie clock itself. Each forwarder except
 * Invoke clears its out value first, so a caller sees an empty value when there is no script root
 * or the call fails. GetTimer either replays a recorded clock value or computes the elapsed time
 * on the scale of startTimeMs_. When a timer recording state is installed and not in playback, it
 * stores that value under the key "timer".
 */
#include "uikit/kernel/timer.h"
#include "uikit/orl/host_value.h"
#include "uikit/orl/movie/movie_impl.h"
#include "uikit/orl/movie/movie_states.h"
#include "uikit/orl/movie_data_def.h"
#include "uikit/orl/movie_def_impl.h"
#include "uikit/orl/movie_root_hooks.h"

#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace Calyxa::Orl {

bool MovieImpl::GetVariable(AS3::HostValue* out, const char* path) {
  // out must be non-null: it is cleared before any check, so a null path or a missing root still
  // leaves it empty.
  out->Clear();
  return scriptRoot_ && path && scriptRoot_->GetVariable(out, path);
}

bool MovieImpl::Invoke(const char* path, AS3::HostValue* out, const char* format, ...) {
  // Unlike the other forwarders, Invoke leaves out untouched here; clearing or filling it is up to
  // InvokeV.
  if (!scriptRoot_ || !path) return false;
  va_list args;
  va_start(args, format);
  const bool done = scriptRoot_->InvokeV(path, out, format, args);
  va_end(args);
  return done;
}

bool MovieImpl::CreateObject(AS3::HostValue* out, const char* className, const AS3::HostValue* args, uint32_t count) {
  out->Clear();
  // A null className makes a plain "Object".
  return scriptRoot_ && scriptRoot_->CreateObject(out, className ? className : "Object", args, count);
}

bool MovieImpl::CreateArray(AS3::HostValue* out) {
  out->Clear();
  return scriptRoot_ && scriptRoot_->CreateArray(out);
}

bool MovieImpl::CreateFunction(AS3::HostValue* out, AS3::FunctionHandler* handler, void* userData) {
  out->Clear();
  return scriptRoot_ && scriptRoot_->CreateFunction(out, handler, userData);
}

bool MovieImpl::GotoLabeledFrame(const char* label, int32_t offset) {
  if (!stage_ || !movieDef_ || !label) return false;
  int32_t frame = -1;
  if (movieDef_->GetDataDef()->GetLabeledFrame(label, &frame, false)) {
    // Signed: a negative offset past frame 0 goes to frame 0, not to the last frame.
    const int64_t target = int64_t(frame) + offset;
    // Example: a label on frame 10 with offset 5 goes to frame 15; with offset -15 the target is
    // -5 and becomes 0; a sum past UINT32_MAX is held at UINT32_MAX.
    GotoFrame(target > 0 ? uint32_t(target < int64_t(UINT32_MAX) ? target : int64_t(UINT32_MAX)) : 0);
    return true;
  }
  LogScriptError("MovieImpl::GotoLabeledFrame('%s') unknown label", label);
  return false;
}

uint64_t MovieImpl::GetTimer() {
  // GetStateAddRef hands back a counted reference, so each path below that has a recording
  // releases it before returning.
  auto* recording = static_cast<TimerRecording*>(stateBag_.GetStateAddRef(State_TimerRecording));
  if (recording && recording->IsPlayback()) {
    String text;
    uint64_t value = 0;
    // A missing key leaves value at 0; from_chars stops at the first non-digit, so text "12ab"
    // replays 12 and text starting with a letter replays 0.
    if (recording->GetValue("timer", &text)) {
      const char* begin = text.ToCStr();
      std::from_chars(begin, begin + std::strlen(begin), value);
    }
    recording->Release();
    return value;
  }
  // While paused the clock stands where the pause began.
  const uint64_t now = IsPaused() ? pauseStartMs_ : Timer::GetTicks() / 1000;
  const uint64_t value = now - startTimeMs_;
  // Recording without playback: the live value is stored for a later replay.
  if (recording) {
    char text[24];
    // 24 bytes hold any 64-bit decimal, which has at most 20 digits, plus the terminator.
    std::snprintf(text, sizeof(text), "%llu", static_cast<unsigned long long>(value));
    recording->SetValue("timer", text);
    recording->Release();
  }
  return value;
}

void MovieImpl::ForceCollectGarbage(uint32_t kind) {
  if (!scriptRoot_) return;
  static constexpr unsigned kFlags[] = {0x8, 0x10, 0x20};
  // Kinds 0 to 2 pick a table entry; any larger kind gets no table bits at all.
  unsigned flags = kind < 3 ? kFlags[kind] : 0;
  // The low bit is added when there is no render root or a restart is under way, whatever the
  // kind.
  if (!renderRoot_ || (flags2_ & Flag2_Restarting)) flags |= 0x1;
  scriptRoot_->ForceCollect(flags);
}

void MovieImpl::SuspendGarbageCollection(bool suspend) {
  if (scriptRoot_) scriptRoot_->SuspendGarbageCollection(suspend);
}

void MovieImpl::ScheduleGarbageCollection(uint32_t kind) {
  static constexpr uint8_t kModes[] = {0x8, 0x18, 0x28};
  // An out-of-range kind falls back to kind 0's mode rather than to 0.
  if (scriptRoot_) scriptRoot_->SetCollectorMode(kind < 3 ? kModes[kind] : 0x8);
}

// The movie's block is the last thing its heap holds for it: freeing the block lets the heap go.
int32_t MovieImpl::ReleaseMovie() { return Release(); }

}  // namespace Calyxa::Orl
