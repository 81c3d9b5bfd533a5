/*
 * Connects the host's input-method service to the playing movie's ActionScript. It loads the
 * candidate-list movie through a script Loader. It stores the service's handlers as callable
 * script members. It turns service messages into calyxa.orl.IMEEventEx events and decides where
 * the focus goes when the user clicks. Setters fill counted fields, and GetRoot (null without
 * movie_) gates nearly every method, which returns quietly when it is null. Content exists only
 * after LoadCandidateList has queued the load and CandidateListListener has run
 * OnCandidateListLoaded, so InvokeByPath and AttachCandidateList do nothing before then.
 */
#include "uikit/orl/as3/runtime/ime_movie_bridge.h"

#include "uikit/kernel/sys_file.h"
#include "uikit/orl/as3/runtime/class_services.h"
#include "uikit/orl/as3/runtime/movie_root.h"
#include "uikit/orl/as3/vm/multiname.h"
#include "uikit/orl/as3/vm/object.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/display/display_object.h"
#include "uikit/orl/display/sprite.h"
#include "uikit/orl/movie/input_method_state.h"
#include "uikit/orl/movie/movie_impl.h"
#include "uikit/orl/script_part.h"
#include "uikit/orl/text/text_field.h"

#include <cstring>
#include <string>

namespace Calyxa::Orl::AS3 {

namespace {

// The candidate-list loader's "complete" listener: the bridge finishes the load.
class CandidateListListener : public FunctionHandler {
 public:
  // The listener counts the bridge until its destructor runs, so a late "complete" event never
  // reaches a freed bridge.
  explicit CandidateListListener(ImeMovieBridge* bridge) : bridge_(bridge) { bridge_->AddRef(); }
  // The script call's arguments and result are ignored; any call to this function finishes the
  // load.
  void Call(HostValue*, const HostValue*, unsigned, void*) override { bridge_->OnCandidateListLoaded(); }

 protected:
  ~CandidateListListener() override { bridge_->Release(); }

 private:
  ImeMovieBridge* bridge_;
};

// Null when the display object is null, has no script part, or the part has no AS3 object.
Object* ScriptObjectOf(DisplayObject* object) {
  ScriptPart* part = object ? object->GetScriptPart() : nullptr;
  return part ? part->GetAS3Object() : nullptr;
}

// Null for a null object and for any display object that is not a TextField.
TextField* AsTextField(DisplayObject* object) { return object ? dynamic_cast<TextField*>(object) : nullptr; }

}  // namespace

// Each counted reference is released through the same helpers that set it, with null as the new
// value.
ImeMovieBridge::~ImeMovieBridge() {
  Keep(langBar_, nullptr);
  Keep(statusWindow_, nullptr);
  Keep(candidateField_, nullptr);
  SetHandlers(nullptr, nullptr);
}

// AddRef comes before Release so storing the object already held (count 1) never drops it to zero
// in between.
void ImeMovieBridge::Keep(DisplayObject*& slot, DisplayObject* object) {
  if (object) object->AddRef();
  if (slot) slot->Release();
  slot = object;
}

// Same order as Keep: passing the handlers already held keeps them alive.
void ImeMovieBridge::SetHandlers(FunctionHandler* imeMessage, FunctionHandler* langBar) {
  if (imeMessage) imeMessage->AddRef();
  if (langBar) langBar->AddRef();
  if (imeMessageHandler_) imeMessageHandler_->Release();
  if (langBarHandler_) langBarHandler_->Release();
  imeMessageHandler_ = imeMessage;
  langBarHandler_ = langBar;
}

// Appends to the path; a null text changes nothing. Example: "ime/" then "list.swf" gives
// "ime/list.swf".
void ImeMovieBridge::AppendPath(const char* text) {
  if (!text) return;
  std::string path(path_.ToCStr(), path_.GetSize());
  path += text;
  path_ = path.c_str();
}

// The loader and content script values are cleared; movie_ is not counted, so it is only
// forgotten.
void ImeMovieBridge::Reset() {
  content_.Clear();
  loader_.Clear();
  movie_ = nullptr;
}

MovieRoot* ImeMovieBridge::GetRoot() const { return movie_ ? movie_->GetScriptRoot() : nullptr; }

// Nothing happens without root, VM, script object or handler. A script error raised by the
// property write is printed and cleared so it never reaches the service.
void ImeMovieBridge::SetLangBarHandler(DisplayObject* object) {
  MovieRoot* root = GetRoot();
  Object* target = ScriptObjectOf(object);
  if (!root || !target || !langBarHandler_ || !root->GetVM()) return;
  HostValue function;
  if (!root->CreateFunction(&function, langBarHandler_, nullptr)) return;
  MovieVM* vm = root->GetVM();
  Value callable;
  root->ToValue(function, callable);
  target->SetProperty(Multiname(vm->GetPublicNamespace(), Value(vm->MakeString("SendLangBarMessage"))), callable);
  if (vm->IsExceptionPending()) vm->OutputAndIgnoreException();
}

// The listener check comes first, so no event object is built for a target that does not listen
// for this type.
void ImeMovieBridge::DispatchMessage(const char* type, DisplayObject* target, const char* text) {
  MovieRoot* root = GetRoot();
  MovieVM* vm = root ? root->GetVM() : nullptr;
  Object* object = ScriptObjectOf(target);
  if (!vm || !object) return;
  const ClassServices& services = GetClassServices();
  // Listener tables key on interned names.
  const ASString name = vm->MakeConstString(type);
  if (!services.HasListenerFor(object, name.GetNode(), false)) return;
  // The constructor gets the type and two true flags; `made` receives the new event.
  HostValue args[3], made;
  args[0].SetString(type);
  args[1].SetBoolean(true);
  args[2].SetBoolean(true);
  // CreateObject runs the constructor and prints what it raised.
  if (!root->CreateObject(&made, "calyxa.orl.IMEEventEx", args, 3)) return;
  Value event;
  root->ToValue(made, event);
  if (!event.IsObject() || !event.GetObject()) return;
  event.GetObject()->SetProperty(Multiname(vm->GetPublicNamespace(), Value(vm->MakeString("message"))),
                                 Value(vm->MakeString(text ? text : "")));
  // The event is dispatched only when writing "message" raised nothing; either way a pending error
  // is printed and cleared.
  if (!vm->IsExceptionPending()) services.Dispatch(object, event, target);
  if (vm->IsExceptionPending()) vm->OutputAndIgnoreException();
}

// The value read is discarded: the answer depends only on whether a root exists.
bool ImeMovieBridge::CandidateListStateQuery() {
  MovieRoot* root = GetRoot();
  if (!root) return false;
  HostValue state;
  root->GetVariable(&state, "_global.orl_ime_candidate_list_state");
  return true;
}

// Only controller 0's focus is asked.
bool ImeMovieBridge::IsImeTextFieldFocused() {
  TextField* field = movie_ ? AsTextField(movie_->GetFocusedObject(0)) : nullptr;
  return field && field->AcceptsIME();
}

// Walks every dotted segment but the last with GetMember, each of which must give an object; the
// last segment is invoked on the final holder. Example: "a.b.Show" reads a from the content, then
// b from a, then invokes Show on b.
bool ImeMovieBridge::InvokeByPath(const char* path, const HostValue* args, unsigned count) {
  if (!GetRoot() || !path || !content_.HasObject()) return false;
  HostValue at;
  at.CopyFrom(content_);
  std::string rest(path);
  // Each pass erases the consumed segment and its dot, so `rest` ends as the last segment.
  for (size_t dot; (dot = rest.find('.')) != std::string::npos; rest.erase(0, dot + 1)) {
    HostValue next;
    if (!at.GetMember(rest.substr(0, dot).c_str(), &next) || !next.HasObject()) return false;
    at.CopyFrom(next);
  }
  return at.Invoke(rest.c_str(), nullptr, args, count);
}

// Only a text field gets the content, and only when that content is a script Sprite, which becomes
// its candidate-list font.
void ImeMovieBridge::AttachTo(DisplayObject* field) {
  TextField* text = AsTextField(field);
  if (!text || !content_.HasObject()) return;
  MovieRoot* root = GetRoot();
  if (!root) return;
  Value content;
  root->ToValue(content_, content);
  DisplayObject* object = content.IsObject() ? GetClassServices().GetDisplayObject(content.GetObject()) : nullptr;
  if (auto* sprite = object ? dynamic_cast<Sprite*>(object) : nullptr) text->SetIMECandidateListFont(sprite);
}

void ImeMovieBridge::AttachCandidateList() {
  if (candidateField_) {
    AttachTo(candidateField_);
  } else if (movie_) {
    AttachTo(movie_->GetFocusedObject(0));
  }
}

// Focus changes in movies other than the service's active one pass through unchanged. Without a VM
// the click walk is skipped. Errors from reading the marks are cleared silently rather than
// printed.
DisplayObject* ImeMovieBridge::FocusCheck(MovieImpl* movie, DisplayObject* oldFocus, DisplayObject* newFocus,
                                          DisplayObject* clicked) {
  if (!service_ || !service_->IsActiveMovie(movie)) return newFocus;
  MovieRoot* root = GetRoot();
  MovieVM* vm = root ? root->GetVM() : nullptr;
  // A click in an IME window (or inside one) leaves the focus where it was.
  for (DisplayObject* at = vm ? clicked : nullptr; at; at = at->GetParent()) {
    Object* object = ScriptObjectOf(at);
    if (!object) continue;
    // Any one true mark on the clicked object or any ancestor keeps the old focus.
    for (const char* mark : {"IsCandidateList", "IsStatusWindow", "isLanguageBar"}) {
      Value value;
      const bool found = object->GetProperty(Multiname(vm->GetPublicNamespace(), Value(vm->MakeString(mark))), value);
      if (vm->IsExceptionPending()) vm->ClearException();
      if (found && value.ToBoolean()) return oldFocus;
    }
  }
  TextField* next = AsTextField(newFocus);
  if (next) AttachTo(next);
  // Leaving a text field ends the composition. Losing all focus also turns input off and returns
  // null. Otherwise input is on only when the new focus is a text field that accepts IME text.
  if (AsTextField(oldFocus)) {
    service_->EndComposition();
    if (!newFocus) {
      service_->SetInputEnabled(false);
      return nullptr;
    }
  }
  service_->SetInputEnabled(next && next->AcceptsIME());
  return newFocus;
}

// Returns true without work once the state has left Load_None.
bool ImeMovieBridge::LoadCandidateList() {
  if (loadState_ != Load_None) return true;
  MovieRoot* root = GetRoot();
  if (!root || path_.IsEmpty()) return false;
  // A local candidate-list file must be there; a missing one may appear later (state stays 0).
  const char* path = path_.ToCStr();
  // A path without "://" is local. A relative path is appended directly to the movie's directory
  // string, with no separator added; movie_ is non-null here because the root came from it.
  if (!std::strstr(path, "://")) {
    String folder;
    if (path[0] != '/') movie_->GetMovieDirectory(&folder);
    const std::string file = std::string(folder.ToCStr(), folder.GetSize()) + path;
    auto* probe = new SysFile(file.c_str());
    const bool there = probe->IsValid();
    probe->Release();
    if (!there) return false;
  }
  // The state changes before the script objects are made.
  loadState_ = Load_Loading;
  HostValue url, request;
  url.SetString(path);
  if (!root->CreateObject(&loader_, "flash.display.Loader", nullptr, 0) ||
      !root->CreateObject(&request, "flash.net.URLRequest", &url, 1) || !loader_.HasObject() || !request.HasObject()) {
    return false;
  }
  HostValue info;
  if (!loader_.GetMember("contentLoaderInfo", &info)) return false;
  auto* listener = new CandidateListListener(this);
  HostValue listen[2];
  const bool made = root->CreateFunction(&listen[1], listener, nullptr);
  // The local reference is dropped whether or not the function was made.
  listener->Release();
  if (!made) return false;
  // addEventListener gets the event type first and the function second.
  listen[0].SetString("complete");
  info.Invoke("addEventListener", nullptr, listen, 2);
  loader_.Invoke("load", nullptr, &request, 1);
  return true;
}

// Content taken from the loader is kept only when none is held yet. "Init" runs last, after
// "SendIMEMessage" is set, the loader is on the stage and the candidate list is attached.
void ImeMovieBridge::OnCandidateListLoaded() {
  MovieRoot* root = GetRoot();
  MovieVM* vm = root ? root->GetVM() : nullptr;
  if (!vm || !loader_.HasObject()) return;
  HostValue info, content;
  loader_.GetMember("contentLoaderInfo", &info);
  info.GetMember("content", &content);
  if (!content_.HasObject()) content_.CopyFrom(content);
  if (!content_.HasObject()) return;
  if (imeMessageHandler_) {
    HostValue function;
    if (root->CreateFunction(&function, imeMessageHandler_, nullptr)) content_.SetMember("SendIMEMessage", function);
  }
  loadState_ = Load_Loaded;
  if (Object* stage = root->GetStageScriptObject()) {
    Value loader, ignored;
    root->ToValue(loader_, loader);
    // A script error from addChild is printed and cleared, so attaching and Init still run.
    stage->CallProperty(Multiname(vm->GetPublicNamespace(), Value(vm->MakeString("addChild"))), ignored, 1, &loader);
    if (vm->IsExceptionPending()) vm->OutputAndIgnoreException();
  }
  AttachCandidateList();
  content_.Invoke("Init");
}

}  // namespace Calyxa::Orl::AS3
