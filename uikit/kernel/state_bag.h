#pragma once
// Loader and movie states: counted objects kept by a state bag under their 32-bit state type.
// A host installs its file opener, zlib support or log this way, and kit code finds them by
// type. A bag without a state of some type asks the bag it was created under.

#include "uikit/kernel/hash_table.h"
#include "uikit/kernel/lock.h"
#include "uikit/kernel/ref_count.h"

#include <cstdint>

namespace Calyxa {

class Log;
class LogState;

enum StateType : uint32_t {
  State_None = 0,
  State_Log = 2,
  State_ActionControl = 3,
  State_UserEventHandler = 4,
  State_ExternalInterface = 6,
  State_Multitouch = 7,
  State_NativeExtension = 8,
  State_VirtualKeyboard = 9,
  // Two host services that script instances register with (InstanceService).
  State_InstanceService = 10,
  State_InstanceServiceB = 11,
  State_FileOpener = 12,
  State_URLBuilder = 13,
  State_ImageCreator = 14,
  State_ImageFileRegistry = 15,
  // The parse control: its flags word turns on the loader's parse trace.
  State_LoaderOptions = 16,
  State_ProgressHandler = 17,
  State_ImportVisitor = 18,
  State_FontPackParams = 19,
  State_FontLib = 20,
  State_FontLibFileName = 21,
  State_FontProvider = 22,
  State_FontMap = 23,
  State_TaskManager = 24,
  State_TextClipboard = 25,
  State_TextKeyMap = 26,
  State_InputMethod = 27,
  State_ZlibSupport = 29,
  State_FontCompactorParams = 30,
  State_ImagePackerParams = 31,
  State_Audio = 32,
  State_Video = 33,
  State_TimerRecording = 34,
  // Where flash.net.SharedObject keeps its data between runs (shared_object.h); no host of this
  // program installs one.
  State_SharedObjectStore = 36,
  // Where a script's navigateToURL goes (url_navigator.h).
  State_UrlNavigator = 37,
  State_AS2Support = 39,
  State_AS3Support = 40,
};

class State : public RefCountBase {
 public:
  StateType GetStateType() const { return stateType_; }

 protected:
  explicit State(StateType type) : stateType_(type) {}

 private:
  StateType stateType_;
};

// The state interface. A holder that keeps its states in another bag answers the holder query
// with that bag; the other operations then go to it.
class StateBag {
 public:
  virtual StateBag* GetStateBag() = 0;
  virtual ~StateBag() = default;
  // Replaces the state of the type (the bag keeps its own reference); null removes it.
  virtual void SetState(StateType type, State* state);
  // The state with a reference added, or null.
  virtual State* GetStateAddRef(StateType type);
  // Fills out[i] for each of the types as GetStateAddRef does.
  virtual void GetStatesAddRef(State** out, const StateType* types, unsigned count);
  // Fills only the slots of out that are still null, each with a reference when the bag (or its
  // parent) has a state of types[i]; a caller collects several bags' states into one array.
  virtual void GetStates(State** out, const StateType* types, unsigned count);

  // The log: stored as a log state over it, found through that state.
  void SetLog(Log* log);
  LogState* GetLogState();
  // With a reference for the caller; the process-wide log when the state holds none.
  Log* GetLog();
};

class StateBagImpl : public StateBag {
 public:
  // `parent` is asked for the types this bag lacks; the bag keeps a reference to it only through
  // its owner, so the parent must outlive it.
  explicit StateBagImpl(StateBag* parent = nullptr) : parent_(parent) {}
  ~StateBagImpl() override;

  StateBag* GetStateBag() override { return this; }
  // A state is kept under the type it carries itself; a null state removes `type`.
  void SetState(StateType type, State* state) override;
  State* GetStateAddRef(StateType type) override;
  void GetStates(State** out, const StateType* types, unsigned count) override;

  // A movie's bag takes its level-0 definition's bag as parent when level 0 is set, and drops
  // it when the level goes; the bag's owner keeps the parent alive meanwhile.
  void SetParent(StateBag* parent);
  StateBag* GetParent() const { return parent_; }

 private:
  StateBag* parent_;
  HashTable<uint32_t, State*, IntHash4> states_;
  Lock lock_;
};

}  // namespace Calyxa
