#pragma once
// The kit's ActionScript side of a host's input-method service (the movie's InputMethodState):
// it loads the IME candidate-list movie into the playing movie, hands the service's language-bar
// and status-window messages to the script objects the service named as calyxa.orl.IMEEventEx
// events, and keeps the focus on the text field while the user clicks in an IME window. The
// service makes it through AS3Support::CreateIMEManager and sets it up (movie, path, objects,
// handlers); without a service nothing makes one.

#include "uikit/kernel/kit_string.h"
#include "uikit/kernel/ref_count.h"
#include "uikit/orl/host_value.h"

#include <cstdint>

namespace Calyxa::Orl {
class DisplayObject;
class InputMethodState;
class MovieImpl;
}  // namespace Calyxa::Orl

namespace Calyxa::Orl::AS3 {

class FunctionHandler;
class MovieRoot;

class ImeMovieBridge : public RefCountBase {
 public:
  enum LoadState : int32_t { Load_None = 0, Load_Loading = 1, Load_Loaded = 2 };

  ImeMovieBridge() = default;

  // ---- what the service sets ----
  // The candidate-list movie's path grows by the text (relative paths resolve against the
  // playing movie's folder).
  void AppendPath(const char* text);
  const String& GetPath() const { return path_; }
  // The movie served (not counted: the service resets the bridge before the movie goes).
  void SetMovie(MovieImpl* movie) { movie_ = movie; }
  MovieImpl* GetMovie() const { return movie_; }
  // The owning service (not counted: it holds the bridge).
  void SetService(InputMethodState* service) { service_ = service; }
  // The display objects the messages go to (counted), and an explicit candidate-list field.
  void SetLangBarObject(DisplayObject* object) { Keep(langBar_, object); }
  void SetStatusWindowObject(DisplayObject* object) { Keep(statusWindow_, object); }
  void SetCandidateListField(DisplayObject* field) { Keep(candidateField_, field); }
  // The service's callbacks (counted): the one the candidate-list movie calls as its member
  // "SendIMEMessage", and the one language-bar objects call as "SendLangBarMessage".
  void SetHandlers(FunctionHandler* imeMessage, FunctionHandler* langBar);
  // Lets the loaded content go and forgets the movie.
  void Reset();
  // Stores the language-bar handler as the object's script member "SendLangBarMessage".
  void SetLangBarHandler(DisplayObject* object);

  // ---- the service's messages ----
  // Each reaches its target object (language bar or status window) as an IMEEventEx of its own
  // name with the text as `message`, only when the object listens for that name.
  void SetCurrentLanguage(const char* text) { DispatchMessage("SetCurrentLanguage", statusWindow_, text); }
  void SetSupportedLanguages(const char* text) { DispatchMessage("SetSupportedLanguages", langBar_, text); }
  void SetSupportedIMENames(const char* text) { DispatchMessage("SetSupportedIMENames", langBar_, text); }
  void SetCurrentInputLanguage(const char* text) { DispatchMessage("SetCurrentInputLanguage", langBar_, text); }
  void SetIMEName(const char* text) { DispatchMessage("SetIMEName", langBar_, text); }
  void SetConversionStatus(const char* text) { DispatchMessage("SetConversionStatus", statusWindow_, text); }
  void RemoveStatusWindow(const char* text) { DispatchMessage("RemoveStatusWindow", statusWindow_, text); }
  void DisplayStatusWindow(const char* text) { DispatchMessage("DisplayStatusWindow", statusWindow_, text); }

  // ---- queries and the focus ----
  // False without a movie; else reads "_global.orl_ime_candidate_list_state" and answers true.
  bool CandidateListStateQuery();
  // The focused object of controller 0's group is a text field that takes input-method text.
  bool IsImeTextFieldFocused();
  // Calls the function at the dotted path inside the loaded content; false where a member is
  // missing or there is no content.
  bool InvokeByPath(const char* path, const HostValue* args, unsigned count);
  // Before the movie moves the focus: the object that gets it (the old one when the click was in
  // an IME window), finishing the composition and switching the input method on or off.
  DisplayObject* FocusCheck(MovieImpl* movie, DisplayObject* oldFocus, DisplayObject* newFocus, DisplayObject* clicked);
  // The candidate-list content goes to the explicit field, else to the focused text field.
  void AttachCandidateList();

  // ---- the candidate-list movie ----
  // Queues its load through a flash.display.Loader once (true while loading or loaded); false
  // when a local file of the path is missing (the state stays Load_None, a later call retries).
  bool LoadCandidateList();
  int32_t GetLoadState() const { return loadState_; }
  const HostValue& GetContent() const { return content_; }
  // The load's completion: the content keeps "SendIMEMessage", the loader joins the stage, the
  // content's "Init" runs.
  void OnCandidateListLoaded();

 protected:
  ~ImeMovieBridge() override;

 private:
  static void Keep(DisplayObject*& slot, DisplayObject* object);
  MovieRoot* GetRoot() const;
  void DispatchMessage(const char* type, DisplayObject* target, const char* text);
  void AttachTo(DisplayObject* field);

  String path_;
  MovieImpl* movie_ = nullptr;
  InputMethodState* service_ = nullptr;
  DisplayObject* langBar_ = nullptr;
  DisplayObject* statusWindow_ = nullptr;
  DisplayObject* candidateField_ = nullptr;
  FunctionHandler* imeMessageHandler_ = nullptr;
  FunctionHandler* langBarHandler_ = nullptr;
  int32_t loadState_ = Load_None;
  HostValue loader_;
  HostValue content_;
};

}  // namespace Calyxa::Orl::AS3
