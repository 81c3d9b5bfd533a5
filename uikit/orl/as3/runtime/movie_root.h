#pragma once
// The ActionScript 3 side of one movie, as far as its machine goes: the movie's memory context
// (heap, string manager, collector), the 67 builtin strings made from it, the output sink that
// writes what scripts and the machine print to the movie's log, and the MovieVM, made on first
// need. The movie instance drives it through the operations of its second half: starting with a
// definition, the frame steps, garbage-collection control and the host interface. Until the
// movie glue runs scripts, they answer as for a movie without scripts, and the level-0 root
// that Init adds is a plain container.

#include "uikit/kernel/array_buf.h"
#include "uikit/kernel/hash_table.h"
#include "uikit/kernel/kit_string.h"
#include "uikit/kernel/ref_count.h"
#include "uikit/orl/as3/runtime/action_queue.h"
#include "uikit/orl/as3/runtime/memory_context.h"
#include "uikit/orl/as3/runtime/movie_heap_limit.h"
#include "uikit/orl/as3/runtime/object_interface.h"
#include "uikit/orl/as3/runtime/socket_thread.h"
#include "uikit/orl/as3/vm/builtin_strings.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/as3/vm/vm_abc_file.h"
#include "uikit/orl/movie/weak_display_ref.h"
#include "uikit/orl/movie_root_hooks.h"

#include <chrono>
#include <cstdarg>
#include <cstdint>
#include <functional>

namespace Calyxa {
class ASStringManager;
class Log;
class MemoryHeap;
}  // namespace Calyxa

namespace Calyxa::Orl {
class DisplayNameNode;
class DisplayObject;
class MouseState;
class MovieDefImpl;
class MovieImpl;
class TextAllocator;
struct FocusMoveRequest;
struct InputRecord;
}  // namespace Calyxa::Orl

namespace Calyxa::Orl::AS3 {

class AbcDataBlob;
class ArrayInstance;
class AS3Stage;
class ContainerScriptPart;
class GcCollector;
class MovieVM;
struct HostValue;

// A host object behind a script function made by CreateFunction.
class FunctionHandler : public RefCountBase {
 public:
  virtual void Call(HostValue* result, const HostValue* args, unsigned count, void* userData) = 0;
};

class MovieRoot : public MovieRootHooks {
 public:
  // Log message types of the output kinds.
  static constexpr int32_t kErrorMessage = 0x34000;
  static constexpr int32_t kWarningMessage = 0x24000;
  static constexpr int32_t kInfoMessage = 0x6000;
  static constexpr int32_t kOtherMessage = 0x1000;

  // Keeps a reference to the memory context and the log (which may be null).
  MovieRoot(MemoryContext* context, Log* log);
  // A root over parts made by the caller: a memory context is made of them (with the limit
  // handler the heap's carried user limit and growth ask for).
  MovieRoot(MemoryHeap* heap, ASStringManager* strings, GcCollector* collector, Log* log);

  // Makes the VM, destroying an older one first; the new machine runs once. False when memory
  // ran out (there is no VM then). flag is the loader's bit for the bytecode translator.
  bool CreateVM(bool flag = false);
  MovieVM* GetVM() const { return vm_; }
  // How long one entry from the host into the movie's scripts may run before the script is
  // abandoned with ScriptTimeoutError 1502 (zero: no limit). The host's action control (state 3)
  // gives it when the movie starts, else VM::kDefaultScriptTimeLimit; kept for machines made later.
  void SetScriptTimeLimit(std::chrono::milliseconds limit);
  std::chrono::milliseconds GetScriptTimeLimit() const { return scriptTimeLimit_; }
  BuiltinStrings& GetBuiltins() { return builtins_; }
  VMOutput& GetOutput() { return output_; }
  MemoryHeap* GetHeap() const override { return heap_; }
  GcCollector* GetCollector() const { return collector_; }
  ASStringManager* GetStringManager() const override { return strings_; }

  // ---- the movie's side ----
  // Binds the root to its movie, which keeps a reference to the root until it goes, and gives the
  // movie the focus settings of these movies (mouse moves keep the focus rectangle, keyboard focus
  // sends no roll events).
  void AttachMovie(MovieImpl* movie);
  MovieImpl* GetMovieImpl() const override { return movie_; }
  // Where scripts' traces and errors go: the movie's log, which follows the states the host gave
  // the movie's loader (the movie is made before it is tied to them, so it is asked each time);
  // without a movie, the log the root was made with, else the process-wide one. Not counted.
  Log* GetLog() const;
  // 1 for movies of the first script version, 2 here.
  uint8_t GetScriptVersion() const override { return 2; }

  // Starts with the definition played at level 0: makes the VM (its flag from the host's action
  // control, state 3), adds the stage as the level-0 root with its Load event queued, and the
  // movie's main timeline "root1" as its child, which runs its first frame; values the host set
  // for either by path reach them. False when it cannot.
  bool Init(MovieDefImpl* movieDef) override;
  // The main timeline (the stage's first child), or null.
  DisplayObject* GetMainTimeline() const override;
  // The movie is about to take its display tree down: the queued actions, the listener tables,
  // the host's kept value and callbacks, the mice and the values waiting for paths let go of
  // their objects, which must not outlive the movie's render context; then the machine's list of
  // loaded ABC files is emptied between full collections. (The movie itself then empties its
  // levels; the machine goes with the root.) Running it again does no harm.
  void Shutdown() override;
  // The movie is being destroyed: nothing may reach it any more. Display trees that scripts
  // built and dropped are collected first, while the render context that holds their nodes
  // still stands.
  void OnMovieGone() override;
  // The frame's script work: the call frames still to run, then the action queue's levels 0 to 5
  // in order. An exception left by either is printed once and dropped.
  void RunQueuedActions() override { ProcessFrame(); }
  void ProcessFrame();
  ActionQueue& GetActionQueue() { return actionQueue_; }
  void ClearActionQueue() override { actionQueue_.Clear(); }
  // Executes the entries of one level until it is empty (appended ones included), at most
  // ActionQueue::kMaxRunPerLevel of them.
  void RunActionLevel(unsigned level);
  // Executes one entry: nothing when its display object is gone or unloaded.
  void ExecuteEntry(ActionQueue::Entry& entry);
  void MoveActionLevel(unsigned from, unsigned to) { actionQueue_.MoveLevel(from, to); }
  // The entries of the level lose the object (the clip go-to natives clear level 3 before they
  // change a clip's frame).
  void ClearActionLevelFor(unsigned level, DisplayObject* object) { actionQueue_.ClearLevelFor(level, object); }

  // ---- the listener registry (movie_root_listeners.cpp) ----
  // The display objects whose script objects listen for a frame or stage event, by the event's
  // kind, so that the frame and stage work visits only them. Held weakly, each once per kind.
  enum ListenerKind : uint32_t {
    Listener_EnterFrame = 2,
    Listener_Activate = 0x1000011,
    Listener_Deactivate = 0x1000012,
    Listener_Render = 0x1000013,
    Listener_Resize = 0x1000014,
    Listener_FrameConstructed = 0x1000015,
    Listener_ExitFrame = 0x1000016,
  };
  // Adds the object under the kind unless it is there already (dead entries met on the way are
  // emptied). False for another kind, a null object or when memory is short.
  bool RegisterListenerObject(uint32_t kind, DisplayObject* object);
  // Empties the object's entry under the kind; nothing when it has none.
  void UnregisterListenerObject(uint32_t kind, DisplayObject* object);
  // The live objects of the kind, in the order they registered; dead and emptied entries are
  // dropped on the way.
  void GetListenerObjects(uint32_t kind, ArrayBuf<DisplayObject*>& out);
  // A list a walk over the registry fills and gives back: the lists keep their room, so a
  // frame's broadcasts take no memory once they have grown. A walk inside a walk takes the next
  // list; past the last, null (the walk then makes its own).
  ArrayBuf<DisplayObject*>* TakeWalkList();
  void GiveBackWalkList(ArrayBuf<DisplayObject*>* list);
  // Call frames that ProcessFrame runs (constructors left waiting by the movie glue).
  void SetFramesToRun(unsigned count) { framesToRun_ = count; }
  unsigned GetFramesToRun() const { return framesToRun_; }
  // A new frame begins: every object that listens for "enterFrame" gets its EnterFrame.
  void OnNewFrame() override {
    actionQueue_.SettleSpares();
    BroadcastEnterFrame();
  }

  // ---- the stage, frames and broadcasts (frame_phase.cpp, movie_root_broadcast.cpp) ----
  // The stage: the level-0 root, or null.
  DisplayObject* GetStage() const;
  // The frame step (the frame-phase object's advance): the waiting constructor frames, levels 0
  // and 1, the frame phase, then level 6 behind level 3. Nothing when no frame advanced.
  void FrameStep(bool advanced);
  // Queues on level 3 the "frameConstructed" events, the frame scripts of the clips whose frame
  // advanced, and the "exitFrame" events, in this order.
  void RunFramePhase();
  // Something the frame phase's walk looks at changed (a companion made, a clip's frame advanced,
  // an object linked for advance): the next frame phase walks the advance list again. Between
  // such changes the walk would arm companions it armed already and find no advanced frame.
  void MarkFramePhaseWork() { framePhaseWork_ = true; }
  void QueueFrameScript(DisplayObject* clip, ContainerScriptPart* part, uint32_t frame);
  // Each object of the listener registry under the event's kind: its companion takes the event
  // (OnEvent, which queues it).
  void BroadcastFrameEvent(uint32_t eventId);
  void BroadcastEnterFrame() { BroadcastFrameEvent(EventId::Event_EnterFrame); }
  void BroadcastResize() { BroadcastFrameEvent(EventId::Event_Resize); }
  // Activate or Deactivate, run at once on each listed object.
  void BroadcastActivate(bool active);
  // The property of the parent's instance named by a named child becomes the child's instance.
  // An exception is printed and the parent flagged as failed.
  void BindTimelineName(DisplayObject* child);
  // After every advance; `frameRan` when it ran a frame (see Advance).
  void OnAfterAdvance(bool frameRan) override { Advance(frameRan); }
  // The per-advance step: until the main movie's loading has been reported complete, its
  // timeline's loaderInfo hears "init" once, then progress whenever `flag` is set or all is
  // loaded, and "complete" at the end (a timeline without a loaderInfo counts as reported at
  // once); the sockets' events reach their owners (ProcessSockets); a render that was asked for
  // tells the Render listeners and runs ProcessFrame; when `flag` is set, the collection asked
  // for since the last frame (CollectOnNextFrame, the heap's limit handler) runs and the
  // collector takes its per-frame step. Nothing is collected while collection is suspended.
  void Advance(bool flag);
  // A socket worker for a script socket (the owner, its native part, hears the events); the
  // root lists it and the caller gets a reference of its own. Null when memory ran out.
  SocketThread* CreateSocketThread(bool flag, SocketEventSink* owner) { return sockets_.Create(flag, owner); }
  // Once per update (Advance): the sockets' queued events reach their owners; workers whose
  // socket objects are gone are dropped.
  void ProcessSockets() { sockets_.Process(); }
  size_t GetSocketThreadCount() const { return sockets_.GetCount(); }
  // ---- script URL loads (movie_root_loads.cpp) ----
  // A URLLoader's load: queues an entry on the movie's load queue with the request's url text
  // (empty without a request), the method code (1 GET, 2 POST, 3 PUT, 4 DELETE, 0 other; POST
  // and PUT send the request's data), the loader and the request, flagged binary when the
  // loader's dataFormat is exactly "binary"; the movie's task manager fetches it. Returns at
  // once. Outside a playing movie the load fails as a missing file would. False when the
  // request could not be read (an exception is pending).
  bool LoadURL(Object* request, Object* loader, int methodCode);
  // On the movie's thread, a load's end: on failure the loader's "ioError" "Can't open <url>";
  // on success its data (bytes when binary, else by its dataFormat), then "open", "progress"
  // with the count as both loaded and total, and "complete".
  void CompleteURLLoad(Object* loader, const char* url, bool binary, const uint8_t* bytes, size_t size, bool success);

  // The events Advance hands a loaderInfo.
  enum LoaderEvent : uint32_t { LoaderEvent_Init, LoaderEvent_Progress, LoaderEvent_Complete };
  // Dispatches one of them on the loaderInfo through the event classes; "init" carries the
  // main timeline's instance as the content.
  virtual void DispatchLoaderEvent(Object* loaderInfo, LoaderEvent event, uint64_t loaded, uint64_t total);
  bool IsLoadingReported() const { return loadingReported_; }
  // The Stage's invalidate: on the next advance the Render listeners hear of it and the frame's
  // script work runs again.
  void RequestRender() { renderRequested_ = true; }
  bool IsRenderRequested() const { return renderRequested_; }
  // Tells the listeners of the Render event; the event glue does it (nothing here).
  virtual void NotifyRenderListeners() {}
  // The display object for a character: AS3Support::CreateCharacterInstance for this root.
  DisplayObject* CreateCharacterInstance(CharacterDef* character, MovieDefImpl* owner, DisplayObject* parent, int32_t id,
                                         uint32_t kind) override;
  // The root of the loaded movie that holds the object: from the object up, the first whose
  // script object has a loaderInfo and that starts a movie of its own; without an object, or
  // when none does, the main timeline.
  DisplayObject* GetRootOf(DisplayObject* object) const;
  // The instance names of the display tree from the level-0 root (counted, on `heap`, the
  // global heap when null), the node named after that root; null without one.
  DisplayNameNode* MakeNameTree(MemoryHeap* heap);
  void OnStageResized() override { BroadcastResize(); }
  void OnLevelsChanged() override {}
  // A restart: ResetForRestart lets the old run's script state go once the levels are gone;
  // OnMovieState(MovieState_Restart) comes before the definition plays again and once more at
  // the end of the restart.
  void ResetForRestart() override {}
  void OnMovieState(int32_t state) override { (void)state; }

  // ---- input and focus (movie_root_input.cpp) ----
  // The movie gained or lost the window focus.
  void OnMovieFocus(bool focused) override { (void)focused; }
  // The mouse update: from the mouse's new top object and its two button words, the roll-out,
  // mouse-out, drag-out and drag-over, release (mouse-up, click, double-click), wheel and move,
  // roll-over and mouse-over, and press events, in that order (mouse_update.cpp).
  void UpdateMouse(uint32_t mouse, MouseState* state) override;
  // Cursor names by kind: 0 "arrow", 1 "hand", 2 "ibeam", 3 "button", any other "auto".
  static const char* GetCursorName(uint32_t cursorKind);
  // A mouse that saw no record was re-evaluated after the display tree changed.
  void OnMouseReevaluated(uint32_t mouse) override { (void)mouse; }
  void OnMouseProcessed(uint32_t mouse) override { (void)mouse; }
  // Without a cursor event class, the host hears of the cursor (user event 23).
  void SetMouseCursor(uint32_t mouse, int32_t cursor) override;
  // The script side's say on a cursor change (a MouseCursorEvent on the stage while the
  // extensions are on); false when a listener prevented it.
  bool OfferCursorChange(uint32_t mouse, int32_t cursor);
  // The cursor type of a name: "arrow" 0, "hand" 1, "ibeam" 2, "button" 3, any other -1.
  static int32_t GetCursorType(const char* name);
  // A script chose the mouse's cursor by name (Mouse.cursor for mouse 0): the host hears of the
  // type, which the mouse keeps as its cursor and its forced cursor (-1, automatic, frees it).
  // A mouse index past the movie's mice is ignored.
  void SetMouseCursorByName(const char* name, uint32_t mouse);
  // Gamepad and multitouch records, as queued: a controller's analog input reaches the object its
  // controller focuses (the stage when none) as a calyxa.orl.GamePadAnalogEvent
  // "gamePadAnalogChange", bubbling, with its code, controller and axes, whatever the extensions
  // switch says. Touch records are not handled.
  void HandleHostRecord(const InputRecord& record) override;
  // Whether a focus change may happen; the request is the navigation step that asked, or null.
  bool ApproveFocusChange(DisplayObject* from, DisplayObject* to, uint32_t controller, int32_t kind,
                          FocusMoveRequest* request) override {
    return (void)from, (void)to, (void)controller, (void)kind, (void)request, true;
  }
  // Sets the focus of the controller: the movie applies the change and notifies both objects.
  void SetFocusTo(DisplayObject* from, DisplayObject* to, uint32_t controller, int32_t kind) override;
  void OnFocusChanged(uint32_t controller, DisplayObject* from, DisplayObject* to) override {
    (void)controller, (void)from, (void)to;
  }
  // Whether the object takes mouse input (the mouse-target test of the script version 2 movies).
  bool TakesMouseInput(DisplayObject* object) override;

  // An 8-bit nesting count: while it is not 0 no collection runs (the movie raises it around the
  // capture of its render tree). Lowering it at 0 or raising it at 255 does nothing, so that an
  // unbalanced caller cannot wrap it into a lock that never ends or a collection mid-capture.
  void SuspendGarbageCollection(bool suspend) override {
    if (suspend ? gcSuspendCount_ < 0xFF : gcSuspendCount_ > 0) gcSuspendCount_ = uint8_t(gcSuspendCount_ + (suspend ? 1 : -1));
  }
  void AdjustCollectorLock(bool raise) { SuspendGarbageCollection(raise); }
  uint8_t GetGcSuspendCount() const { return gcSuspendCount_; }
  // Flags 0x8, 0x10 or 0x20, with 0x1 when the movie has no render root or is restarting.
  void ForceCollect(unsigned flags) override;
  void SetCollectorMode(uint8_t mode) override { collectorMode_ = mode; }
  // Asks for a collection on the next frame, replacing what was asked before: generation 0 for
  // kind 0 (and any unknown kind), up to 1 for kind 1, up to 2 for kind 2.
  void CollectOnNextFrame(uint32_t kind);
  uint8_t GetCollectorMode() const { return collectorMode_; }

  // ---- unloading loaded movies (movie_root_unload.cpp) ----
  // How many loaded contents a movie definition shows: a loader's content adds a use; the count
  // a release leaves, 0 when that was the last user (or the definition had none).
  uint32_t AddMovieDefUse(const MovieDefImpl* def);
  uint32_t ReleaseMovieDefUse(const MovieDefImpl* def);
  uint32_t GetMovieDefUseCount(const MovieDefImpl* def) const;
  // How many definitions count as in use. Each holds a reference to its definition while it
  // counts, so that no other definition can take its address.
  size_t GetUsedMovieDefCount() const { return movieDefUses_.GetSize(); }
  // A Loader that goes (collected) while it still shows content: its use of the definition goes
  // with it, as an unload without stopping would take it.
  void ReleaseLoaderUse(const MovieDefImpl* def);
  // Takes every reference the root holds into the definition: its display objects leave the
  // listener registry, the action queue (UnloadFilter) and the mice's records.
  void PurgeMovieDef(const MovieDefImpl* def);
  // The unloading of a loader's content (unload and unloadAndStop, once the loader's own steps
  // have run): the content is told it is unloaded and removed, its definition loses a use, and
  // with `stop` the last user's definition is purged; with `collect` a collection is asked of the
  // collector (request flags 10).
  void UnloadContent(DisplayObject* content, bool stop, bool collect);
  // Loader.unload (stop and collect false) and unloadAndStop (stop true, collect its gc
  // argument): the content loader info hears "unload" and lets go of its content; the loader's
  // loads under way are cancelled; the content (the info's, else the loader's first child) is
  // unloaded as UnloadContent says and leaves the loader; then the collection is asked for.
  void UnloadLoader(Object* loader, bool stop, bool collect);
  static constexpr unsigned kUnloadCollectFlags = 10;
  // GetAbcFileMovieDef of the code running now, or else the movie's own definition. Timers,
  // registered fonts and script-made display objects take it (or their class's) so that the
  // definition's unloading reaches them.
  MovieDefImpl* GetRunningMovieDef() const;

  // ---- ABC code ----
  // The file key of a blob: its URL, then "[name]" when the name is not empty.
  static String MakeAbcFileKey(const AbcDataBlob& blob);
  // Runs one DoABC blob for a display object of the movie: the file of the blob's key in the
  // movie's domain is found, or read and bound to the VM (made on first need; no script runs),
  // and the movie keeps it (again each time). False when the reader refuses the bytes or binding
  // left an exception, which is printed once and dropped.
  bool ExecuteAbc(AbcDataBlob* blob, DisplayObject* sprite);
  size_t GetAbcFileCount() const { return abcFiles_.GetSize(); }
  VMAbcFile* GetAbcFile(size_t i) const { return abcFiles_[i].Get(); }
  // The definition whose sprite ran the file (the home of the classes it defines), while the
  // movie still holds that definition (its own, or one that shown content keeps); null for the
  // kit's own code, a file the root did not run, or a definition whose last content went.
  MovieDefImpl* GetAbcFileMovieDef(const VMAbcFile* file) const;

  // ---- host interface ----
  // Whether the path resolves.
  bool IsAvailable(const char* path);
  // The value a path names: a definition of that whole name in the loaded scripts first, else
  // the path's tokens from the main timeline ("root", "_root", "_level0", "" and ".x"), the Stage
  // ("stage") or, with no recognised prefix, the Stage's property. A token that no property
  // answers may name a child of the display object the walk is at (the Stage, the main timeline
  // or a child reached so far), whose script object it then stands for. False when a token does
  // not resolve, or names a value that is not an object while tokens follow (logged); an
  // exception raised on the way is printed and dropped.
  bool ResolvePath(Value& out, const char* path);
  // The script objects of the Stage and of the main timeline ("root1"): the ActionScript objects
  // of their script parts, null while they have none.
  virtual Object* GetStageScriptObject();
  virtual Object* GetMainTimelineScriptObject();
  // The out value is cleared first; false when the path does not resolve.
  bool GetVariable(HostValue* out, const char* path) override;
  // Element forms of GetVariableArray.
  enum ArrayForm : uint32_t { Array_Int, Array_Double, Array_Float, Array_String, Array_WideString, Array_Value };
  // The length of the Array the path names; 0 for anything else.
  uint32_t GetVariableArraySize(const char* path);
  // Copies min(count, length - first) elements of the Array the path names into the buffer, each
  // converted to the form (int32_t, double, float, UTF-8 text pointer, UTF-16 text pointer or
  // HostValue): undefined gives 0 or null. The texts stay valid until the next such call. False
  // when the path does not name an Array.
  bool GetVariableArray(ArrayForm form, const char* path, uint32_t first, void* buffer, uint32_t count);
  // Builds the arguments from the format (logging what it cannot read) and calls InvokeArgs;
  // `out` may be null and is left alone on failure.
  bool InvokeV(const char* path, HostValue* out, const char* format, va_list args) override;
  // Calls the value the path names with this undefined; the result goes to out (when given).
  // False when the path does not resolve or the call raised (printed once and dropped).
  virtual bool InvokeArgs(const char* path, HostValue* out, const HostValue* args, unsigned count);
  bool Invoke(const char* path, HostValue* out, const HostValue* args, unsigned count) {
    return InvokeArgs(path, out, args, count);
  }
  // A new instance of the named class (Object when null) in the current domain. A constructor
  // that raises prints "Exception in CreateObject("name"):" and the exception; out is undefined.
  bool CreateObject(HostValue* out, const char* className, const HostValue* args, unsigned count) override;
  bool CreateArray(HostValue* out) override;
  // An interned String of the UTF-8 or UTF-16 text as a host value (out undefined, false, for a
  // null text).
  bool CreateString(HostValue* out, const char* text);
  bool CreateStringW(HostValue* out, const char16_t* text);
  // How a host assignment by path may wait for its object: never (plain), when the object
  // cannot be reached or refuses the value (deferred), or always, also after it was set, for
  // every later object of the path (permanent).
  enum SetType : uint32_t { Set_Plain = 0, Set_Deferred = 1, Set_Permanent = 2 };
  // Sets the member that ends the path on the object the rest of the path names ("root.menu.x":
  // x of root.menu; a path without a dot names a member of the main timeline). By the set type,
  // the value waits for the display object of that path (ApplyPendingVariables); a waiting value
  // of the same member is replaced. An exception the setter raised is printed and dropped. False
  // when the value was neither set nor kept.
  bool SetVariable(const char* path, const HostValue& value, SetType type = Set_Deferred);
  // Fills `count` elements of the Array the path names, from index `first`, with the host data
  // in the element form (int32_t, double, float, UTF-8 or UTF-16 text pointers, HostValues); the
  // Array grows to first + count when shorter. A path that names no Array gets a new one through
  // SetVariable with the set type, whose result is the result. False when first + count passes
  // the largest Array length.
  bool SetVariableArray(ArrayForm form, const char* path, uint32_t first, const void* data, uint32_t count,
                        SetType type = Set_Deferred);
  // Sets the length of the Array the path names (true); any other path gets a new Array of that
  // length through SetVariable.
  bool SetVariableArraySize(const char* path, uint32_t count, SetType type = Set_Deferred);
  // Hands a display object the values waiting for its path: each is set on its script object;
  // the permanent ones stay for the next object of that path, in their order. Nothing happens
  // (the values wait) while the object has no script object.
  void ApplyPendingVariables(DisplayObject* object) override;
  // The values waiting under the path as display objects report theirs ("root.menu"), and how
  // many of them are permanent.
  size_t CountPendingVariables(const char* path, size_t* permanent = nullptr);
  // Keeps the script value of a host value for the host, in place of the one kept before; the
  // root releases it when it goes.
  void SetHostValue(const HostValue& value);
  const Value& GetHostValue() const { return hostValue_; }
  // The names that scripts offer the host (ExternalInterface.addCallback): Invoke calls the
  // callable of such a name before it looks for a path. An undefined or null callable takes the
  // name out. False when memory is short.
  bool AddCallback(const ASString& name, const Value& callable);
  // The callable of a registered name, or false.
  bool FindCallback(const char* name, Value& out) const;
  // A script function that calls the host's handler (counted while the function lives). It
  // reports the thunk limit of arguments (4095) and an Object result.
  bool CreateFunction(HostValue* out, FunctionHandler* handler, void* userData) override;
  // A script value as a host value: the requested type when the value asks for one, else the
  // value's own; strings, objects and closures come managed. A failed conversion leaves it
  // undefined.
  void FromValue(const Value& value, HostValue& out);
  // A host value as a script value; texts are interned.
  void ToValue(const HostValue& value, Value& out);
  ObjectInterface& GetObjectInterface() { return objectInterface_; }
  // The memory context (null only when a root made of loose parts could not make one) and its
  // heap's limit handler (without a context, one that guards no heap).
  MemoryContext* GetMemoryContext() const { return context_; }
  MovieHeapLimit& GetHeapLimit() { return context_ ? context_->GetLimitHandler() : spareLimit_; }
  // The text engine's format caches of the movie, kept by the memory context (by the spare
  // handler without one) and made on the root's heap on first request; null when memory runs out.
  TextAllocator* GetTextCache() override { return GetHeapLimit().MakeTextCache(heap_); }

  // ---- live extension contexts (movie_root_sensors.cpp) ----
  // The contexts createExtensionContext registered: plain pointers (each context takes itself
  // out as it goes or is disposed), no duplicates, emptied entries dropped on the next search.
  bool AddExtensionContext(Object* context, const char* extensionId, const char* contextType);
  void RemoveExtensionContext(Object* context);
  // The registered context of the extension id and the context type (an empty type also finds
  // one stored as "null"), searched from the last entry; null when none.
  Object* FindExtensionContext(const char* extensionId, const char* contextType);
  // The host's extension event, through the found context's movie-event dispatch; dropped (false)
  // when no context is registered under the ids.
  bool DispatchExtensionEvent(const char* extensionId, const char* contextType, const EventId& event);

  // ---- live sensors (movie_root_sensors.cpp) ----
  // The Accelerometer and Geolocation objects that hear the host's readings, by their ids: plain
  // pointers (each object takes itself out as it goes), no duplicates, emptied entries dropped
  // on the next search.
  bool AddAccelerometer(Object* sensor, uint32_t id) { return AddSensor(Sensor_Accelerometer, sensor, id); }
  void RemoveAccelerometer(Object* sensor) { RemoveSensor(Sensor_Accelerometer, sensor); }
  // The host's reading for the Accelerometer of that id, through its movie-event dispatch; false
  // when none has the id.
  bool DispatchAccelerometerEvent(uint32_t id, const EventId& event) { return DispatchSensorEvent(Sensor_Accelerometer, id, event); }
  bool AddGeolocation(Object* sensor, uint32_t id) { return AddSensor(Sensor_Geolocation, sensor, id); }
  void RemoveGeolocation(Object* sensor) { RemoveSensor(Sensor_Geolocation, sensor); }
  bool DispatchGeolocationEvent(uint32_t id, const EventId& event) { return DispatchSensorEvent(Sensor_Geolocation, id, event); }
  void DispatchGeolocationEventToAll(const EventId& event);
  size_t GetSensorCount(bool geolocation) const { return sensors_[geolocation ? Sensor_Geolocation : Sensor_Accelerometer].GetSize(); }

  // Reads the conversions of an Invoke format into `args` (at most `room`); the count read.
  // Unknown conversions and stray characters are logged as script errors and skipped.
  static unsigned ParseArguments(Log* log, const char* path, const char* format, va_list args, HostValue* out,
                                 unsigned room);

 protected:
  ~MovieRoot() override;

 private:
  MovieRoot(MemoryHeap* heap, ASStringManager* strings, GcCollector* collector, Log* log, MemoryContext* context);
  // The main timeline "root1" under the stage: its first frame, its instance of the document
  // class with its loaderInfo, its constructor, its "added" events and the first frame step.
  void StartMainTimeline(AS3Stage* stage, MovieDefImpl* movieDef);

  // Writes each text with the format "%s" to the root's log at the time of writing: kind 1 as an
  // error, 2 as a warning, 3 as information.
  class LogOutput : public VMOutput {
   public:
    explicit LogOutput(MovieRoot* root) : root_(root) {}
    void Output(int kind, const char* text) override;

   private:
    MovieRoot* root_;
  };

  MemoryHeap* heap_;
  ASStringManager* strings_;
  MovieImpl* movie_ = nullptr;
  uint8_t gcSuspendCount_ = 0;
  uint8_t collectorMode_ = 0x8;
  std::chrono::milliseconds scriptTimeLimit_ = VM::kDefaultScriptTimeLimit;
  GcCollector* collector_;
  Log* log_;
  BuiltinStrings builtins_;
  LogOutput output_;
  MovieVM* vm_ = nullptr;
  // The package part of ResolvePath's last whole-name lookup and its namespace: a host that
  // sets values under one owner again and again finds the namespace without making it. Let go
  // of before the machine goes.
  static constexpr unsigned kWalkLists = 4;
  ArrayBuf<DisplayObject*> walkLists_[kWalkLists];
  unsigned walkDepth_ = 0;
  struct PathPackage {
    String text;
    GcPtr<Namespace> ns;
  } pathPackage_;
  ObjectInterface objectInterface_;
  MemoryContext* context_ = nullptr;
  MovieHeapLimit spareLimit_;
  ActionQueue actionQueue_;
  static constexpr unsigned kListenerKinds = 7;
  ArrayBuf<WeakDisplayRef, ContainerHeap::Owner> listenerObjects_[kListenerKinds];
  // Per mouse: the top object of the last update, the objects entered (outermost first), and
  // per button the time (ms, 0 for none) and pixel position of the last click.
  static constexpr unsigned kMice = 6;
  static constexpr unsigned kButtons = 16;
  struct MouseTrack {
    WeakDisplayRef lastTop;
    ArrayBuf<WeakDisplayRef> entered;
    uint64_t clickTime[kButtons] = {};
    int32_t clickX[kButtons] = {};
    int32_t clickY[kButtons] = {};
  };
  MouseTrack mice_[kMice];
  // The texts of the last GetVariableArray (counted nodes) and its UTF-16 buffer.
  ArrayBuf<ASStringNode*, ContainerHeap::Owner> arrayStrings_;
  char16_t* wideBuffer_ = nullptr;
  size_t wideBytes_ = 0;
  void ReleaseArrayTexts();
  unsigned framesToRun_ = 0;
  bool framePhaseWork_ = true;
  uint32_t collectTicks_ = 0;
  uint32_t collectNumber_ = 0;
  Value hostValue_;
  struct Callback {
    ASStringNode* name;  // counted
    Value callable;
  };
  ArrayBuf<Callback, ContainerHeap::Owner> callbacks_;
  void ReleaseCallbacks();
  // The values waiting for display objects, by path text (interned, counted): each a list of
  // members in the order they were set.
  struct PendingVariable {
    ASStringNode* name;  // counted
    PendingVariable* next;
    bool permanent;
    Value value;
  };
  HashTable<ASStringNode*, PendingVariable*, PointerHash8, std::equal_to<ASStringNode*>, ContainerHeap::Owner> pending_;
  // Assigns a new Array to the path with SetVariable.
  bool AssignNewArray(const char* path, ArrayInstance* array, SetType type);
  bool AddPendingVariable(const char* path, size_t pathLength, const char* member, const Value& value, bool permanent);
  void FreePendingVariable(PendingVariable* item);
  void ReleasePendingVariables();
  // Advance's loading report on the main timeline's loaderInfo, until it is complete.
  void ReportLoading(bool flag);
  // Lets go of the files the definition's sprites ran, once its last content unloaded; stopped,
  // unloads them from the machine.
  void DropAbcFilesOf(const MovieDefImpl* def, bool stop);
  bool loadingReported_ = false;
  bool initDispatched_ = false;
  bool renderRequested_ = false;
  ArrayBuf<GcPtr<VMAbcFile>, ContainerHeap::Owner> abcFiles_;
  // The definition whose sprite ran each of abcFiles_ (same index; null when none), so that an
  // unloaded definition's scripts can be told apart.
  // Not counted: the entry is cleared when the definition's last content unloads, and a lookup
  // checks that the movie still holds the definition.
  ArrayBuf<MovieDefImpl*, ContainerHeap::Owner> abcFileDefs_;
  struct MovieDefUse {
    const MovieDefImpl* def;  // counted while listed
    uint32_t count;
  };
  ArrayBuf<MovieDefUse, ContainerHeap::Owner> movieDefUses_;
  SocketThreadList sockets_;

  enum SensorKind { Sensor_Accelerometer = 0, Sensor_Geolocation = 1, kSensorKinds = 2 };
  struct SensorEntry {
    Object* sensor;  // null once removed
    uint32_t id;
  };
  bool AddSensor(SensorKind kind, Object* sensor, uint32_t id);
  void RemoveSensor(SensorKind kind, Object* sensor);
  bool DispatchSensorEvent(SensorKind kind, uint32_t id, const EventId& event);
  ArrayBuf<SensorEntry, ContainerHeap::Owner> sensors_[kSensorKinds];
  struct ExtensionContextEntry {
    Object* context;  // null once removed
    String extensionId;
    String contextType;
  };
  ArrayBuf<ExtensionContextEntry, ContainerHeap::Owner> extensionContexts_;
};

}  // namespace Calyxa::Orl::AS3
