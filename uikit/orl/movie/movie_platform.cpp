/*
 * Forwards the movie's platform calls for multitouch, native extensions and instance services to
 * host-supplied states held in the movie's state bag. It also keeps the script error log, the
 * keyboard listener, render options and the IME candidate-list style. Each forwarding method takes
 * a reference to its state through HeldState for that one call and drops it on return, so a state
 * the host swaps or clears is seen at the next call. When the host has set no such state, a
 * forward answers false, zero, an empty string or null, or does nothing. The IME style is an
 * 11-int block from the movie's heap, allocated on the first set and freed by FreeIMEStyle.
 */
#include "uikit/kernel/keyboard_state.h"
#include "uikit/kernel/log.h"
#include "uikit/kernel/memory_heap.h"
#include "uikit/orl/movie/movie_impl.h"
#include "uikit/orl/movie/platform_states.h"
#include "uikit/render/context/context.h"
#include "uikit/render/drawable/drawable_image_context.h"

#include <cstdarg>

namespace Calyxa::Orl {

namespace {

// The state of that type from the movie's bag for one call, released after it.
template <typename T>
class HeldState {
 public:
  // Adopts the reference GetStateAddRef added. The cast trusts that the state stored under type is
  // a T, so each caller pairs the type with the matching T.
  HeldState(StateBag& bag, StateType type) : state_(static_cast<T*>(bag.GetStateAddRef(type))) {}
  // Drops the one reference taken in the constructor; a null state needs no release.
  ~HeldState() {
    if (state_) state_->Release();
  }
  // Copying is deleted so the single reference cannot be released twice by two holders.
  HeldState(const HeldState&) = delete;
  HeldState& operator=(const HeldState&) = delete;
  T* operator->() const { return state_; }
  explicit operator bool() const { return state_ != nullptr; }

 private:
  T* state_;
};

}  // namespace

bool MovieImpl::SetMultitouchInputMode(int32_t mode) {
  HeldState<MultitouchState> touch(stateBag_, State_Multitouch);
  // The mode is recorded only when a state exists and accepts it. A refused mode leaves
  // multitouchMode_ at its earlier value: the test keeps 2 after 9 is refused.
  if (!touch || !touch->SetInputMode(mode)) return false;
  multitouchMode_ = mode;
  return true;
}

uint32_t MovieImpl::GetMaxTouchPoints() {
  HeldState<MultitouchState> touch(stateBag_, State_Multitouch);
  // Zero means no host state as well as no touch points.
  return touch ? touch->GetMaxTouchPoints() : 0;
}

uint32_t MovieImpl::GetSupportedGestures() {
  HeldState<MultitouchState> touch(stateBag_, State_Multitouch);
  return touch ? touch->GetSupportedGestures() : 0;
}

bool MovieImpl::ExtensionCall(const char* extensionId, const char* contextType, const char* function,
                              uint32_t argCount, const AS3::HostValue* args, AS3::HostValue* result) {
  HeldState<NativeExtensionHandler> handler(stateBag_, State_NativeExtension);
  // False both when no extension handler is set and when the handler's call returns false.
  return handler && handler->Call(extensionId, contextType, function, argCount, args, result);
}

String MovieImpl::ExtensionGetDirectory(const char* extensionId) {
  HeldState<NativeExtensionHandler> handler(stateBag_, State_NativeExtension);
  return handler ? handler->GetDirectory(extensionId) : String();
}

void MovieImpl::ExtensionDispose(const char* extensionId, const char* contextType) {
  HeldState<NativeExtensionHandler> handler(stateBag_, State_NativeExtension);
  if (handler) handler->Dispose(extensionId, contextType);
}

void MovieImpl::ExtensionCreateContext(const char* extensionId, const char* contextType) {
  HeldState<NativeExtensionHandler> handler(stateBag_, State_NativeExtension);
  if (handler) handler->CreateContext(extensionId, contextType);
}

void* MovieImpl::ExtensionGetData(const char* extensionId, const char* contextType) {
  HeldState<NativeExtensionHandler> handler(stateBag_, State_NativeExtension);
  return handler ? handler->GetData(extensionId, contextType) : nullptr;
}

bool MovieImpl::ExtensionLookup(int32_t value, void* object, void* outRecord) {
  HeldState<NativeExtensionHandler> handler(stateBag_, State_NativeExtension);
  return handler && handler->Lookup(value, object, outRecord);
}

namespace {

// Only the two instance-service kinds have that form: another kind's state must not be called
// through it.
bool IsInstanceServiceKind(StateType kind) { return kind == State_InstanceService || kind == State_InstanceServiceB; }

// Any other kind becomes State_None, so the InstanceService cast below is only applied to states
// stored under one of the two instance-service kinds. Every method below then goes through the
// same null check.
StateType ServiceKindOrNone(StateType kind) { return IsInstanceServiceKind(kind) ? kind : State_None; }

}  // namespace

void MovieImpl::RegisterServiceInstance(StateType kind, uint32_t instance) {
  HeldState<InstanceService> service(stateBag_, ServiceKindOrNone(kind));
  if (service) service->RegisterInstance(instance);
}

void MovieImpl::UnregisterServiceInstance(StateType kind, uint32_t instance) {
  HeldState<InstanceService> service(stateBag_, ServiceKindOrNone(kind));
  if (service) service->UnregisterInstance(instance);
}

bool MovieImpl::IsServiceAvailable(StateType kind) {
  HeldState<InstanceService> service(stateBag_, ServiceKindOrNone(kind));
  // False for a kind that is not an instance service, for a missing state, or when the service
  // says so.
  return service && service->IsAvailable();
}

bool MovieImpl::IsServiceActive(StateType kind) {
  HeldState<InstanceService> service(stateBag_, ServiceKindOrNone(kind));
  return service && service->IsActive();
}

bool MovieImpl::IsServiceInstanceActive(StateType kind, uint32_t instance) {
  HeldState<InstanceService> service(stateBag_, ServiceKindOrNone(kind));
  return service && service->IsInstanceActive(instance);
}

void MovieImpl::SetServiceInstanceValue(StateType kind, uint32_t instance, int32_t value) {
  HeldState<InstanceService> service(stateBag_, ServiceKindOrNone(kind));
  if (service) service->SetInstanceValue(instance, value);
}

// Prefers the movie's own log state and falls back to the global log under the script-error id.
// Only one branch consumes the va_list, so one va_start/va_end pair suffices.
void MovieImpl::LogScriptError(const char* format, ...) {
  va_list args;
  va_start(args, format);
  if (LogState* logState = stateBag_.GetLogState()) {
    logState->LogScriptErrorVarg(format, args);
    // Balances the reference GetLogState handed out.
    logState->Release();
  } else if (Log* global = Log::GetGlobalLog()) {
    global->LogMessageVarg(LogMessageId{LogMessageId::ScriptError}, format, args);
  }
  va_end(args);
}

void MovieImpl::SetKeyboardStatesOwner(KeyboardListener* owner) {
  // Empty keyboard slots are skipped.
  for (KeyboardState* state : keyboardStates_) {
    if (state) state->SetListener(owner);
  }
}

void MovieImpl::SetRenderContextOption(uint32_t flag) {
  if (renderContext_) renderContext_->SetOptions(flag);
}

// Ready only when the main render context is ready and, if the drawable-image set has a context of
// its own, that one is ready too. No drawable images, or no own context, counts as ready.
bool MovieImpl::IsDisplayReady() {
  if (!renderContext_ || !renderContext_->IsReady()) return false;
  Render::Context* own = drawableImages_ ? drawableImages_->GetOwnContext() : nullptr;
  return !own || own->IsReady();
}

void MovieImpl::SetIMECandidateListStyle(const int32_t values[10], int32_t presentMask) {
  // The block is allocated once and reused by later calls. If allocation fails, the style silently
  // stays unset.
  if (!imeStyle_) imeStyle_ = static_cast<int32_t*>(heap_->Alloc(11 * sizeof(int32_t)));
  if (!imeStyle_) return;
  for (int i = 0; i < 10; ++i) imeStyle_[i] = values[i];
  // Slot 10 holds presentMask, after the ten style values.
  imeStyle_[10] = presentMask;
}

// Always writes all 11 slots, zero-filled when no style was ever set, so out must hold 11 ints.
void MovieImpl::GetIMEStyle(int32_t out[11]) const {
  for (int i = 0; i < 11; ++i) out[i] = imeStyle_ ? imeStyle_[i] : 0;
}

void MovieImpl::FreeIMEStyle() {
  if (imeStyle_) heap_->Free(imeStyle_);
  // Resetting to null lets the next set allocate afresh. Restart calls this, which is why the
  // style does not survive a restart.
  imeStyle_ = nullptr;
}

}  // namespace Calyxa::Orl
