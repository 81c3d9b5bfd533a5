#pragma once
// One playing instance of a loaded movie, made by its definition's CreateInstance on a heap of
// its own: the state bag that links it to the loader's services, the render context with the
// render root and top-most layer that the host draws through its display handle, the levels of
// display objects, the frame clock with its timers and tickers, the keyboard states, the view
// (viewport, scale mode, view matrix, background) and the host interface, which it forwards to
// its script root. Everything runs on the thread that made it, except Release.

#include "uikit/kernel/array_buf.h"
#include "uikit/kernel/hash_table.h"
#include "uikit/kernel/kit_string.h"
#include "uikit/kernel/ref_count.h"
#include "uikit/kernel/render_matrix.h"
#include "uikit/kernel/state_bag.h"
#include "uikit/orl/display/movie_def_entry.h"
#include "uikit/orl/movie/focus_group.h"
#include "uikit/orl/movie/input_queue.h"
#include "uikit/orl/movie/mouse_state.h"
#include "uikit/orl/movie/movie_viewport.h"
#include "uikit/orl/movie/registered_fonts.h"
#include "uikit/orl/movie/view_3d.h"
#include "uikit/orl/shape/drawing_context.h"

#include <cstdint>

namespace Calyxa {
struct ASStringNode;
class KeyboardListener;
class KeyboardState;
class Log;
class MemoryHeap;
class StatBag;
}  // namespace Calyxa

namespace Calyxa::Render {
class Context;
class DisplayHandle;
class DrawableImageContext;
class Image;
class RenderInterfaceProvider;
class TreeNode;
}  // namespace Calyxa::Render

namespace Calyxa::Orl {

class DisplayObject;
class FontManager;
class FontResource;
class FontStateBag;
class FSCommandHandler;
class HostStringCache;
class LoadStates;
class NamedCallback;
class NamedCallbackTable;
class TextAllocator;
class InteractiveObject;
class MovieDefImpl;
class MovieRootHooks;
class MovieTicker;
class MovieTimer;
class DisplayNameNode;
class ImageResource;
class LoadCompletion;
class ProfileStats;
class ResourceBindData;
class Resource;
class ScriptLoadRequest;
class SoundRenderer;

namespace AS3 {
class FunctionHandler;
class MovieRoot;
struct HostValue;
}  // namespace AS3

class MovieImpl : public RefCountBase, public StateBag {
 public:
  enum FlagBits : uint32_t {
    Flag_ViewportSet = 0x1,
    Flag_Advancing = 0x2,
    Flag_NoInvisibleAdvance = 0x4,
    Flag_Option8 = 0x8,
    Flag_Option10 = 0x10,
    Flag_Option20 = 0x20,
    Flag_ObjectOptionsOff = 0x40,
    Flag_DisplayChanged = 0x80,
    Flag_LevelsChanged = 0x100,
    Flag_Advanced = 0x200,
    Flag_Dirty = 0x400,
    Flag_StopInvisible = 0x800,
    // Scripts asked for verbose action output.
    Flag_ActionTracing = 0x1000,
    // A script asked the host to end the movie; nothing in the movie reacts to it.
    Flag_ExitRequested = 0x2000,
    Flag_ScriptOption = 0x4000,
    // A button press leaves the focus rectangle shown.
    Flag_PressKeepsFocusRect = 0x10000,
    Flag_BackgroundSet = 0x20000,
    Flag_Focused = 0x40000,
    Flag_RebuildAdvanceLists = 0x80000,
    Flag_Paused = 0x100000,
    Flag_Script = 0x200000,
    Flag_OptionBits = Flag_NoInvisibleAdvance | Flag_Option8 | Flag_Option10 | Flag_Option20 | Flag_ObjectOptionsOff,
  };
  // Two-bit settings of the script side in the flags word, by the shift of their low bit; a field
  // reads as -1 when both its bits are set.
  enum FlagField : uint32_t {
    // 1: mouse moves leave the focus rectangle shown.
    Flag_FieldMoveKeepsFocusRect = 22,
    // 1: arrow keys move the focus also without a shown rectangle.
    Flag_FieldArrowsWithoutRect = 24,
    // 1: Enter and Space press a focused sprite that is not a button.
    Flag_FieldEnterPresses = 26,
    // 1: keyboard focus sends no roll-over or roll-out.
    Flag_FieldFocusRectMode = 28,
    // Not 0: keys do not move the focus.
    Flag_FieldKeysNoFocus = 30,
  };
  enum Flag2Bits : uint32_t {
    Flag2_Secondary = 0x1,
    Flag2_FontsChanged = 0x2,
    Flag2_Restarting = 0x4,
    Flag2_Phase = 0x8,
    Flag2_EnterFrame = 0x10,
  };
  enum ScaleMode : int32_t { Scale_NoScale = 0, Scale_ShowAll = 1, Scale_ExactFit = 2, Scale_NoBorder = 3 };
  static constexpr uint32_t kMaxMice = 6;
  static constexpr uint32_t kKeyboardCount = 6;
  static constexpr float kDefaultFrameInterval = 1.0f / 12.0f;
  // A header's frame rate gives the frame interval. A rate of 0 (or none at all) would give an
  // infinite one: it plays at the default 12 frames a second; positive rates below this play
  // at it.
  static constexpr float kMinFrameRate = 1.0f / 60.0f;
  static float FrameIntervalOf(float frameRate);

  // Allocated on `heap`, the movie's own, which it keeps until its block is freed.
  explicit MovieImpl(MemoryHeap* heap);

  StateBag* GetStateBag() override { return &stateBag_; }
  MemoryHeap* GetHeap() const { return heap_; }
  uint32_t GetFlags() const { return flags_; }
  uint32_t GetFlags2() const { return flags2_; }

  // ---- script root and levels ----
  // The script root attaches itself (the movie keeps a reference until it goes).
  void SetScriptRoot(MovieRootHooks* root);
  MovieRootHooks* GetRootHooks() const { return scriptRoot_; }
  // The script root as the runtime's own class: for the runtime and its tests, which see that
  // class (the movie layer itself uses the hooks). A template, so that this layer need not.
  template <class Root = AS3::MovieRoot>
  Root* GetScriptRoot() const {
    return static_cast<Root*>(scriptRoot_);
  }
  // The script root starts with the definition played at level 0; false when it cannot.
  virtual bool InitRoot(MovieDefImpl* movieDef);
  // Adds a root display object (counted) at level n; false when the level is taken. Level 0
  // brings its definition (counted), whose states become the parent of the movie's bag.
  bool AddLevel(int32_t level, DisplayObject* root, MovieDefImpl* movieDef);
  // Unloads and removes level n; level 0 removes every level.
  bool RemoveLevel(int32_t level);
  size_t GetLevelCount() const { return levels_.GetSize(); }
  DisplayObject* GetLevelRoot(int32_t level) const;
  DisplayObject* GetStage() const { return stage_; }
  MovieDefImpl* GetMovieDef() const { return movieDef_; }

  // ---- frame clock ----
  // Runs the frames that `seconds` hold (at most catchUpFrames + 1 unless extra frames are due);
  // the seconds until the movie next needs an advance.
  virtual float Advance(float seconds, uint32_t catchUpFrames, bool capture);
  // Publishes the render tree's changes (with onlyIfChanged, only when there are any, or once
  // more after the last change).
  virtual void Capture(bool onlyIfChanged);
  void ForceCapture();
  // A new script drawing on the movie's render context (count 1 for the caller), which the
  // movie commits after each advance while it lives.
  DrawingContext* CreateDrawingContext();
  const DrawingContextList& GetDrawingContexts() const { return drawings_; }
  // Puts what scripts drew since the last frame into the render tree now (a frame does it at
  // its end): for readers of the tree within the frame, such as BitmapData.draw.
  void CommitDrawings() { drawings_.CommitChanged(); }
  bool GetDirtyFlag(bool clear);
  // A counted timer under a new id (ids are never reused); ClearTimer stops it.
  uint32_t AddTimer(MovieTimer* timer);
  void ClearTimer(uint32_t id);
  size_t GetTimerCount() const { return timers_.GetSize(); }
  // Stops and drops the timers of scripts of that definition.
  void DropTimersOf(const MovieDefImpl* movieDef);
  void AddTicker(MovieTicker* ticker);
  void RemoveTicker(MovieTicker* ticker);
  size_t GetTickerCount() const { return tickers_.GetSize(); }
  void SetExtraFrames(uint32_t frames) { extraFrames_ = frames; }
  uint64_t GetElapsedMicros() const { return elapsedMicros_; }
  float GetFrameTime() const { return frameTime_; }
  float GetFrameInterval() const { return frameInterval_; }
  // Keeps the resource (counted) until the renderer has finished the current capture.
  void KeepResourceAlive(Resource* resource);
  size_t GetKeptResourceCount() const { return keepAlive_.GetSize(); }
  void ReleaseKeptResources();
  // Takes the object (counted) out of its parent at the end of the frame.
  void AddPendingRemoval(DisplayObject* object);
  void ProcessPendingRemovals();
  // Lifts the object (counted) onto the top-most layer above all levels, in tree order among
  // the objects already there; its render node leaves its container and keeps, through the
  // capture step, the world transform it had there.
  void AddTopmost(DisplayObject* object);
  void RemoveTopmost(DisplayObject* object);
  size_t GetTopmostCount() const { return topmostObjects_.GetSize(); }
  DisplayObject* GetTopmostObject(size_t i) const { return topmostObjects_[i]; }
  // Where a top-most object came from: the render container it left, the object and its former
  // parent object (all counted), and the length of the path from that container to the render
  // root when its matrix was last computed (-1: compute it anew).
  struct TopmostRegistration {
    Render::TreeNode* FormerParent = nullptr;
    DisplayObject* Object = nullptr;
    DisplayObject* FormerParentObject = nullptr;
    int32_t PathLength = -1;
  };
  // Takes the object's registration out of the list; the caller owns its references (release
  // them with ReleaseTopmostRegistration). Without one, an empty registration.
  TopmostRegistration TakeTopmostRegistration(const DisplayObject* object);
  static void ReleaseTopmostRegistration(TopmostRegistration* registration);
  // The registration of `from` now follows `to` (which takes its place on the top-most layer)
  // and recomputes its matrix at the next capture.
  bool RetargetTopmostRegistration(const DisplayObject* from, DisplayObject* to);
  size_t GetTopmostRegistrationCount() const { return topmostEntries_.GetSize(); }
  // Script masks in use (a display object's mask set by a script, counted while it masks): a
  // mask's node is placed in the space of the node it masks, which the ancestors of either
  // change, so each capture places them again while there are any.
  void CountScriptMask(bool added) {
    if (added) ++scriptMasks_;
    else if (scriptMasks_ > 0) --scriptMasks_;
  }
  virtual void SetPause(bool paused);
  bool IsPaused() const { return (flags_ & Flag_Paused) != 0; }
  // Plays the level-0 definition again from its first frame: every level, script timer, pending
  // load, queued input, mouse and keyboard state and focus goes; with advanceAfter the first
  // frame runs at once.
  virtual void Restart(bool advanceAfter);

  // ---- script loads ----
  // Queues a load (counted) that the advance `delay` advances from now starts; false when the
  // request cannot be stored.
  bool QueueScriptLoad(ScriptLoadRequest* request, uint32_t delay = 0);
  // Starts the loads that are due and hands over the finished ones (called by Advance).
  void ProcessLoadQueue();
  size_t GetQueuedLoadCount() const { return loadQueue_.GetSize(); }
  size_t GetLoadCompletionCount() const { return completions_.GetSize(); }
  // Cancels every load and waits for the running ones at most the load wait limit; a fetch still
  // running then finishes on its own, holding nothing of the movie.
  void CancelLoads();
  void SetLoadWaitLimit(uint32_t milliseconds) { loadWaitLimitMs_ = milliseconds; }
  // The folder of the level-0 definition's file, up to and with its last "/" or "\"; false and
  // empty without a root or a separator. Script loads resolve against it.
  bool GetMovieDirectory(String* out) const;
  // The export of that name in the definition, else in the loaded definitions that import it,
  // directly or through a chain of imports, in the order they were first used.
  bool FindExportedResource(MovieDefImpl* movieDef, ResourceBindData* out, const String& name);
  // An image for a script or an HTML image tag (counted), or null: "img://" and "imgps://" names
  // through the image creator, confined to the movie's folder; other names as image exports of
  // the definition (a font or other export answers null).
  ImageResource* GetImageResource(MovieDefImpl* movieDef, const char* url);
  // The instance names of the root's display tree (counted, on the heap or the global heap), or
  // null without a root.
  DisplayNameNode* GetDisplayNameTree(MemoryHeap* heap);
  // The main timeline's 3D view and projection; nothing without one.
  void SetRootViewMatrix3D(const Render::Matrix3x4& m);
  void SetRootProjectionMatrix3D(const Render::Matrix4x4& m);

  // ---- platform services (0 or null without the host's state) ----
  // The movie keeps the mode when the multitouch state takes it.
  bool SetMultitouchInputMode(int32_t mode);
  int32_t GetMultitouchMode() const { return multitouchMode_; }
  uint32_t GetMaxTouchPoints();
  uint32_t GetSupportedGestures();
  bool ExtensionCall(const char* extensionId, const char* contextType, const char* function, uint32_t argCount,
                     const AS3::HostValue* args, AS3::HostValue* result);
  String ExtensionGetDirectory(const char* extensionId);
  void ExtensionDispose(const char* extensionId, const char* contextType);
  void ExtensionCreateContext(const char* extensionId, const char* contextType);
  void* ExtensionGetData(const char* extensionId, const char* contextType);
  // The input-method candidate list's ten style values and the mask of those given; kept until
  // a restart. GetIMEStyle writes the ten values and the mask, or eleven zeros.
  void SetIMECandidateListStyle(const int32_t values[10], int32_t presentMask);
  void GetIMEStyle(int32_t out[11]) const;
  // "instance1", "instance2", ... for objects that scripts create without a name.
  String MakeDefaultInstanceName();
  // A record the native extension handler looks up for the script runtime; false without one.
  bool ExtensionLookup(int32_t value, void* object, void* outRecord);
  // The script instance services a host may install (states 10 and 11); any other kind, or a
  // kind not installed, answers 0 and does nothing.
  void RegisterServiceInstance(StateType kind, uint32_t instance);
  void UnregisterServiceInstance(StateType kind, uint32_t instance);
  bool IsServiceAvailable(StateType kind);
  bool IsServiceActive(StateType kind);
  bool IsServiceInstanceActive(StateType kind, uint32_t instance);
  void SetServiceInstanceValue(StateType kind, uint32_t instance, int32_t value);
  // A script error through the movie's log state, which may filter it; without a log state to
  // the process-wide log.
  void LogScriptError(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // An image shown as a one-frame movie (the image at depth 1), made on the movie's heap with
  // the level-0 loader; `loadStates` may be null (the movie's are made). Null without an image,
  // a root or memory.
  MovieDefImpl* CreateImageMovieDef(Render::Image* image, uint32_t use, const char* url, LoadStates* loadStates);

  // ---- services shared with the script runtime and the renderer ----
  // The host's render interfaces, handed to the drawable-image context when it is made; a context
  // made before without them takes them too (one that has a back end's keeps it).
  void SetRenderInterfaceProvider(Render::RenderInterfaceProvider* provider);
  // The drawable images' context, made on first request (counted by the movie); null without a
  // render context.
  Render::DrawableImageContext* GetDrawableImageContext();
  // The text allocator every text of the movie's script heap shares, made on first request;
  // null without a script root.
  TextAllocator* GetTextAllocator();
  // Texts the host reads out of script arrays, kept alive until the next read; made on first
  // request, null without a script root.
  HostStringCache* GetHostStringCache();
  // Script callbacks by name (the movie holds the key and the record): a newer record for a
  // target already listed gives its data to the listed one and goes.
  bool AddNamedCallback(ASStringNode* key, NamedCallback* record);
  NamedCallback* GetNamedCallbacks(ASStringNode* key) const;
  // Forwarded to the render context.
  void SetRenderContextOption(uint32_t flag);
  // The render context, and the drawable images' own context when there is one, can still
  // publish captures.
  bool IsDisplayReady();

  // ---- advance lists ----
  // The head of the advance list (every object that wants per-frame work) and of the ordered
  // list that the frame walk follows; the objects keep the links.
  InteractiveObject* GetPlaylist() const { return playlist_; }
  void SetPlaylist(InteractiveObject* head) { playlist_ = head; }
  InteractiveObject* GetOptimizedPlaylist() const { return optimizedPlaylist_; }
  void SetOptimizedPlaylist(InteractiveObject* head) { optimizedPlaylist_ = head; }
  bool IsRebuildingAdvanceLists() const { return (flags_ & Flag_RebuildAdvanceLists) != 0; }
  // The next frame walk rebuilds the ordered list from the advance list under a new phase.
  void RequestAdvanceListRebuild() { flags_ |= Flag_RebuildAdvanceLists; }
  bool GetPhaseBit() const { return (flags2_ & Flag2_Phase) != 0; }
  // The enter-frame flag: the event dispatcher sets it whenever an "enterFrame" listener is added
  // or removed, so that the script runtime knows that its enter-frame work changed.
  void SetEnterFrameFlag() { flags2_ |= Flag2_EnterFrame; }
  bool GetEnterFrameFlag() const { return (flags2_ & Flag2_EnterFrame) != 0; }
  void ClearEnterFrameFlag() { flags2_ &= ~Flag2_EnterFrame; }
  // After scripts add or move children: each object of the advance list moves up to just after
  // the nearest earlier object under the same top-level object (the child of a level's root),
  // so that each top-level subtree advances together. The ordered list is rebuilt after a move.
  void RegroupAdvanceList();

  // ---- mouse and drags ----
  // What a mouse drags: the object (not counted), the grab offset and an optional bound
  // rectangle, all in the parent's twips. There is one record per mouse; a mouse is the
  // controller of the same number, so "per controller" and "per mouse" name the same six slots.
  struct DragState {
    DisplayObject* Object = nullptr;
    void* Owner = nullptr;  // the script runtime's reference
    bool LockCenter = false;
    bool Bound = false;
    Render::RectF BoundRect{0, 0, 0, 0};
    float OffsetX = 0;
    float OffsetY = 0;
    int32_t Controller = -1;
  };
  bool GetDragState(uint32_t controller, DragState* out) const;
  void SetDragState(uint32_t controller, const DragState& state);
  // A plain copy into the slot of the record's controller (0 to 5); the object is not counted.
  void StartDrag(const DragState& state);
  bool IsDragging(uint32_t mouse) const { return mouse < kMaxMice && drags_[mouse].Object; }
  void SetDragOwner(uint32_t mouse, void* owner);
  void StopDrag(uint32_t mouse);
  // Clears every drag of the object.
  void ReleaseDragsOf(const DisplayObject* object);
  // Stores lockCenter and the controller; without lockCenter also the grab offset: the object's
  // translation minus the mouse position in the parent's twips.
  void ComputeDragOffset(DragState* drag, bool lockCenter, uint32_t controller) const;
  // The mouse's position in movie twips.
  void GetMousePosition(uint32_t mouse, float* x, float* y) const;
  void SetMousePosition(uint32_t mouse, float x, float y);

  // ---- input ----
  // Queues host input for the next advance: 0 not taken, 1 focus event taken, 3 queued; an
  // input-method event answers what the input-method manager answers.
  uint32_t HandleEvent(const InputEvent& event);
  // Whether the movie takes the point (viewport pixels): kinds 0, 1 and 3 test the levels'
  // shapes with those test flags, kind 2 looks for a mouse target.
  bool HitTest(float x, float y, int32_t kind, uint32_t controller);
  // The object that takes mouse input at the point (twips): the top-most layer first, then the
  // levels from the last; never `ignore`.
  DisplayObject* FindTopMostEntity(float x, float y, uint32_t controller, bool testAll, const DisplayObject* ignore);
  // Viewport pixels and buttons of a mouse below the mouse count; false (nothing written) else.
  bool GetMouseState(uint32_t mouse, float* x, float* y, uint32_t* buttons) const;
  // A mouse's whole state as the host sees it: a move, then a press or release per changed bit.
  virtual void NotifyMouseState(float x, float y, uint32_t buttons, uint32_t mouse);
  void SetMovieFocus(bool focused);
  MouseState* GetMouse(uint32_t mouse) { return mouse < kMaxMice ? &mice_[mouse] : nullptr; }
  InputQueue& GetInputQueue() { return inputQueue_; }
  // Drains the input queue (called by Advance before the frames run).
  void ProcessInput();
  void UpdateCursor(uint32_t mouse, DisplayObject* entity);
  void SetCursorType(uint32_t mouse, int32_t type);
  // The normalised device point of the last hit test and the main timeline's 3D matrices.
  const View3DBlock& GetView3DBlock() const { return view3D_; }

  // ---- focus ----
  enum FocusKind : int32_t { Focus_Mouse = 1, Focus_Keyboard = 2, Focus_Host = 3 };
  static constexpr uint32_t kFocusGroups = 16;
  // False when either is above 15.
  bool SetControllerFocusGroup(uint32_t controller, uint32_t group);
  uint32_t GetFocusGroupCount() const { return focusGroupCount_; }
  FocusGroup& GetFocusGroup(uint32_t group) { return focusGroups_[group & 15]; }
  // Bit c set for every controller c of the group.
  uint32_t GetControllersOfGroup(uint32_t group) const;
  // The focused object of the controller's group, or null.
  DisplayObject* GetFocusedObject(uint32_t controller);
  bool SetFocus(DisplayObject* object, uint32_t controller, int32_t kind);
  bool SetFocusWithEvents(DisplayObject* object, DisplayObject* source, uint32_t controller, int32_t kind,
                          FocusMoveRequest* request);
  void SetFocusFromScript(DisplayObject* object, uint32_t controller, int32_t kind);
  void ResetFocus(uint32_t controller) { SetFocus(nullptr, controller, Focus_Host); }
  // The script root's side of a focus change: stores the new focus and notifies both objects.
  void ApplyFocusChange(DisplayObject* from, DisplayObject* to, uint32_t controller, int32_t kind);
  // Drops the object's focus in every group (it leaves the display tree).
  void ReleaseFocusOf(DisplayObject* object);
  void SetTabScope(DisplayObject* object, uint32_t controller);
  DisplayObject* GetModalClip(uint32_t controller);
  bool IsFocusedIn(uint32_t group, DisplayObject* object);
  bool IsFocusedAnywhere(DisplayObject* object);
  void HideFocusRect(uint32_t controller);
  bool IsFocusRectShown(uint32_t controller) { return focusGroups_[GetControllerFocusGroup(controller)].FocusRectShown; }
  bool AreFocusRectsDirty() const { return focusRectsDirty_; }
  // Tab and arrow navigation: fills the request with the candidate for the key press.
  void NavigateByKey(uint32_t keyCode, uint8_t modifiers, uint32_t keyboard, FocusMoveRequest* request);
  void BuildTabOrder(FocusMoveRequest* request);
  void BeginTabNavigation(FocusMoveRequest* request, uint32_t keyCode, uint32_t controller, uint8_t modifiers,
                          bool includeAll, FocusGroup* group);
  void ApplyTabNavigation(FocusMoveRequest* request);
  // Redraws the focus rectangles into their own layer above the levels.
  void DrawFocusRects();
  void FlushDrawing();
  Render::TreeNode* GetFocusRectLayer() const { return focusRectLayer_; }
  // A two-bit setting of the flags word (-1 when both bits are set).
  int32_t GetFlagField(uint32_t shift) const;
  void SetFlagField(uint32_t shift, uint32_t value) { flags_ = (flags_ & ~(3u << shift)) | ((value & 3u) << shift); }

  // ---- host interface ----
  bool GetVariable(AS3::HostValue* out, const char* path);
  bool Invoke(const char* path, AS3::HostValue* out, const char* format, ...);
  bool CreateObject(AS3::HostValue* out, const char* className, const AS3::HostValue* args, uint32_t count);
  bool CreateArray(AS3::HostValue* out);
  bool CreateFunction(AS3::HostValue* out, AS3::FunctionHandler* handler, void* userData);
  virtual bool GotoLabeledFrame(const char* label, int32_t offset);
  virtual void GotoFrame(uint32_t frame);
  virtual uint32_t GetCurrentFrame() const;
  virtual int32_t GetPlayState() const;
  virtual void SetPlayState(int32_t state);
  virtual void SetVisible(bool visible);
  // The host made the movie visible: the script root hears of it (flags are the host's, 0).
  void PostShow(uint32_t flags);
  virtual bool GetVisible() const;
  // Milliseconds since the movie started, without paused time.
  virtual uint64_t GetTimer();
  void ForceCollectGarbage(uint32_t kind);
  void SuspendGarbageCollection(bool suspend);
  void ScheduleGarbageCollection(uint32_t kind);
  // Drops a reference; the count left. The last one deletes the movie and then lets its heap go.
  int32_t ReleaseMovie();
  Render::DisplayHandle* const& GetDisplayHandle() const { return displayHandle_; }

  // ---- view ----
  virtual void SetViewport(const MovieViewport& viewport);
  void GetViewport(MovieViewport* out) const { *out = viewport_; }
  virtual void SetViewScaleMode(int32_t mode);
  int32_t GetViewScaleMode() const { return scaleMode_; }
  virtual void SetViewAlignment(int32_t alignment);
  int32_t GetViewAlignment() const { return alignment_; }
  // Pixels.
  Render::RectF GetVisibleFrameRect() const;
  // Twips.
  const Render::RectF& GetVisibleFrame() const { return visibleFrame_; }
  const Render::Matrix2x4& GetViewMatrix() const { return viewMatrix_; }
  float GetPixelScaleX() const { return pixelScaleX_; }
  float GetPixelScaleY() const { return pixelScaleY_; }
  float GetViewOffsetX() const { return viewOffsetX_; }
  float GetViewOffsetY() const { return viewOffsetY_; }
  float GetViewZoom() const { return viewZoom_; }
  void ResetViewMatrix();
  // Movie pixels of the root to viewport pixels, through an optional extra matrix applied
  // before the view matrix.
  Render::RectF LocalToViewportRect(const Render::RectF& in, const Render::Matrix2x4* extra) const;
  void LocalToViewportPoint(float out[2], const float in[2], const Render::Matrix2x4* extra) const;
  // A point of the display object a script path names (its own twips) to viewport pixels; false
  // when the path names no display object.
  bool PathPointToViewport(const char* path, const float in[2], float out[2], const Render::Matrix2x4* extra);
  // Changes the view so that the content rectangle (movie pixels) shows in the frame rectangle
  // (viewport pixels): 1 pans only, 2 may zoom in to half the frame's area, 4 aligns the min
  // edges instead of centring. Lasts until the view matrix is rebuilt.
  void FitRectToView(const Render::RectF& frame, const Render::RectF& content, uint32_t flags);
  void SetBackgroundColor(uint32_t color);
  uint32_t GetBackgroundColor() const { return backgroundColor_; }
  void SetBackgroundAlpha(float alpha);
  // Whether a background tag set the colour already (only the first one counts).
  bool IsBackgroundSet() const { return (flags_ & Flag_BackgroundSet) != 0; }
  void MarkBackgroundSet() { flags_ |= Flag_BackgroundSet; }
  float GetBackgroundAlpha() const { return float(backgroundColor_ >> 24) / 255.0f; }
  void SetEdgeAAMode(uint32_t mode);
  uint32_t GetEdgeAAMode() const;
  void GetSafeRect(int32_t out[4]) const;
  void SetSafeRect(const int32_t rect[4]);

  // ---- small settings ----
  uint64_t GetUserData() const { return userData_; }
  void SetUserData(uint64_t data) { userData_ = data; }
  void* GetHostContext() const { return hostContext_; }
  void SetHostContext(void* context) { hostContext_ = context; }
  bool IsAvailable() const { return true; }
  bool IsMovieFocused() const { return (flags_ & Flag_Focused) != 0; }
  uint32_t SetMouseCount(uint32_t n);
  uint32_t GetMouseCount() const { return mouseCount_; }
  uint32_t SetControllerCount(uint32_t n);
  uint32_t GetControllerCount() const { return controllerCount_; }
  uint32_t GetControllerFocusGroup(uint32_t controller) const;
  bool GetScriptFlag() const { return (flags_ & Flag_Script) != 0; }
  void SetScriptOption(bool on) { SetFlag(Flag_ScriptOption, on); }
  void SetNoInvisibleAdvance(bool on) { SetFlag(Flag_NoInvisibleAdvance, on); }
  void SetActionTracing(bool on) { SetFlag(Flag_ActionTracing, on); }
  void RequestExit() { flags_ |= Flag_ExitRequested; }
  bool IsExitRequested() const { return (flags_ & Flag_ExitRequested) != 0; }
  // Hidden sprites (and their interactive children) stop advancing.
  void SetStopInvisible(bool on) { SetFlag(Flag_StopInvisible, on); }
  void SetObjectOptionsOff(bool on) { SetFlag(Flag_ObjectOptionsOff, on); }
  bool GetSecondaryFlag() const { return (flags2_ & Flag2_Secondary) != 0; }
  KeyboardState* GetKeyboardState(uint32_t i) const { return i < kKeyboardCount ? keyboardStates_[i] : nullptr; }
  // The script runtime listens to all six keyboards (not counted; null stops it).
  void SetKeyboardStatesOwner(KeyboardListener* owner);
  // The script side's binding record; the script runtime clears it with nulls and 0.
  struct ScriptBinding {
    void* Target = nullptr;
    void* Owner = nullptr;
    int64_t Value = 0;
  };
  void SetBinding(void* target, void* owner, int64_t value) { binding_ = ScriptBinding{target, owner, value}; }
  const ScriptBinding& GetBinding() const { return binding_; }
  FontStateBag* GetFontStates() const { return fontStates_; }

  // ---- definitions in use ----
  // The entry of the definition and kind (imported into another movie's subtree or not), its
  // use counted: the one in the list, else a new one at the list's tail with the definition's
  // progress and a font manager of its own. Null when the heap refuses.
  MovieDefEntry* AcquireMovieDefEntry(MovieDefImpl* movieDef, bool imported);
  // The font manager of the first entry that has one and, when a definition is given, belongs
  // to it; null when none.
  FontManager* FindFontManager(const MovieDefImpl* movieDef) const;
  // Fonts registered by scripts for every definition's text: the pair's index, or -1. A change
  // reaches the text of every level at the next advance.
  int32_t RegisterFont(MovieDefImpl* movieDef, FontResource* font);
  // Also drops the definition's fonts from every font manager's cache.
  void UnregisterFontsOf(MovieDefImpl* movieDef);
  RegisteredFonts& GetRegisteredFonts() { return registeredFonts_; }
  // Each registered font once (not counted), for scripts that list the fonts; false when `out`
  // cannot grow.
  bool CollectRegisteredFonts(ArrayBuf<FontResource*>* out) const { return registeredFonts_.CollectFonts(out); }
  // The entries from the first to the last.
  template <typename F>
  void ForEachMovieDefEntry(F&& visit) const {
    for (MovieDefLink* link = movieDefs_.Next; link != &movieDefs_;) {
      MovieDefLink* next = link->Next;
      visit(static_cast<MovieDefEntry*>(link));
      link = next;
    }
  }
  // The movie's log without a reference: during an advance the one the advance fetched,
  // otherwise looked up in the state bag and kept.
  Log* GetLog();
  // The host's fscommand hook (the movie keeps a reference); null removes it.
  void SetFSCommandHandler(FSCommandHandler* handler);
  FSCommandHandler* GetFSCommandHandler() const { return fsCommandHandler_; }
  uint32_t NextInstanceNumber() { return ++instanceCounter_; }

  // ---- render tree ----
  Render::Context* GetRenderContext() const { return renderContext_; }
  Render::TreeNode* GetRenderRoot() const { return renderRoot_; }
  Render::TreeNode* GetTopmostLayer() const { return topmostLayer_; }

  // ---- profile statistics ----
  // Null only when out of memory at construction.
  ProfileStats* GetProfileStats() const { return profileStats_; }
  // Sums the profile markers into `bag` (when given); `reset` forgets them.
  void GetStats(StatBag* bag, bool reset);

 protected:
  ~MovieImpl() override;

 private:
  DrawingContextList drawings_;
  struct LevelEntry {
    int32_t Level;
    DisplayObject* Root;
  };
  struct KeptResource {
    uint64_t Capture;
    Resource* Item;
  };
  using TopmostEntry = TopmostRegistration;
  struct PointerHash {
    uint64_t operator()(MovieTicker* p) const;
  };

  void SetFlag(uint32_t bit, bool on) { flags_ = on ? (flags_ | bit) : (flags_ & ~bit); }
  // The advance's steps.
  void FetchAdvanceStates();
  void ReleaseAdvanceStates();
  float TickTimers();
  float TickTickers(float limit);
  void AdvanceDisplayObjects(bool newFrame, float fraction);
  void Publish();
  void RegisterTopmost(DisplayObject* formerParentObject, Render::TreeNode* formerParent, DisplayObject* object);
  void ClearTopmostEntries();
  void UpdateTopmostMatrices();
  // PlaceMaskNode for every masked object of the levels' trees, while script masks are in use.
  void PlaceScriptMasks();
  int32_t LevelOf(const DisplayObject* root) const;
  // Level start work and per-frame bookkeeping that the root's loaded frames decide.
  uint32_t GetRootLoadingFrame() const;
  // The view's steps.
  void RecomputeView();
  void BuildViewMatrix();
  void PushView();
  void InstallMovieViewport();
  void UnloadLevelRoot(DisplayObject* root, int32_t level);
  void ClearLevels();
  void StopAllTimers();
  void FreeIMEStyle();
  void FreeHostStrings();
  void FreeNamedCallbacks();

  MovieRootHooks* scriptRoot_ = nullptr;
  MemoryHeap* heap_;
  MovieDefImpl* movieDef_ = nullptr;
  DisplayObject* stage_ = nullptr;
  ArrayBuf<LevelEntry> levels_;
  uint32_t scriptMasks_ = 0;
  StateBagImpl stateBag_;
  Render::Context* renderContext_ = nullptr;
  Render::TreeNode* renderRoot_ = nullptr;
  Render::DisplayHandle* displayHandle_ = nullptr;
  Render::TreeNode* topmostLayer_ = nullptr;
  MovieViewport viewport_;
  float viewZoom_ = 1.0f;
  float pixelScaleX_ = 1.0f;
  float pixelScaleY_ = 1.0f;
  float viewOffsetX_ = 0;
  float viewOffsetY_ = 0;
  int32_t scaleMode_ = Scale_ShowAll;
  int32_t alignment_ = 0;
  Render::RectF visibleFrame_{0, 0, 0, 0};
  int32_t safeRect_[4] = {};
  Render::Matrix2x4 viewMatrix_;
  HashTable<MovieTicker*, bool, PointerHash> tickers_;
  Log* log_ = nullptr;
  State* userEventHandler_ = nullptr;
  FSCommandHandler* fsCommandHandler_ = nullptr;
  State* state5_ = nullptr;
  State* state6_ = nullptr;
  FontStateBag* fontStates_ = nullptr;
  // Sentinel of the entries' circular list.
  mutable MovieDefLink movieDefs_;
  RegisteredFonts registeredFonts_;
  State* frameTimeState_ = nullptr;
  SoundRenderer* frameTimeObject_ = nullptr;
  uint64_t elapsedMicros_ = 0;
  float frameTime_ = 0;
  float frameInterval_ = kDefaultFrameInterval;
  uint32_t extraFrames_ = 0;
  uint32_t backgroundColor_ = 0xFF000000;
  uint32_t mouseCount_ = 1;
  uint32_t controllerCount_ = 1;
  uint64_t userData_ = 0;
  KeyboardState* keyboardStates_[kKeyboardCount] = {};
  uint32_t instanceCounter_ = 0;
  ArrayBuf<DisplayObject*> topmostObjects_;
  ArrayBuf<TopmostEntry> topmostEntries_;
  uint64_t startTimeMs_ = 0;
  uint64_t pauseStartMs_ = 0;
  ArrayBuf<MovieTimer*> timers_;
  uint32_t timerCounter_ = 0;
  uint8_t controllerToFocusGroup_[16] = {};
  ArrayBuf<DisplayObject*> pendingRemovals_;
  struct QueuedLoad {
    ScriptLoadRequest* Request;
    uint32_t Due;
  };
  ArrayBuf<QueuedLoad> loadQueue_;
  ArrayBuf<LoadCompletion*> completions_;
  // The results ProcessLoadQueue is handing over, while it does.
  ArrayBuf<LoadCompletion*>* delivering_ = nullptr;
  uint32_t loadCounter_ = 0;
  uint32_t loadWaitLimitMs_ = 5000;
  int32_t multitouchMode_ = 0;
  // Ten style values and the presence mask, made on first use.
  int32_t* imeStyle_ = nullptr;
  uint32_t flags_ = 0;
  uint32_t flags2_ = 0;
  ArrayBuf<KeptResource> keepAlive_;
  uint8_t extraCaptures_ = 0;
  void* hostContext_ = nullptr;
  uint64_t advanceStartTicks_ = 0;
  uint8_t fontChangeMask_ = 0;
  InteractiveObject* playlist_ = nullptr;
  InteractiveObject* optimizedPlaylist_ = nullptr;
  // The frame walk's copy of a list, kept between frames so that a steady walk allocates nothing.
  ArrayBuf<InteractiveObject*> walkSnapshot_;
  DragState drags_[kMaxMice];
  InputQueue inputQueue_;
  MouseState mice_[kMaxMice];
  FocusGroup focusGroups_[kFocusGroups];
  uint32_t focusGroupCount_ = 1;
  bool focusRectsDirty_ = false;
  Render::TreeNode* focusRectLayer_ = nullptr;
  ProfileStats* profileStats_ = nullptr;
  View3DBlock view3D_;
  ScriptBinding binding_;
  Render::RenderInterfaceProvider* renderInterfaces_ = nullptr;
  Render::DrawableImageContext* drawableImages_ = nullptr;
  HostStringCache* hostStrings_ = nullptr;
  NamedCallbackTable* namedCallbacks_ = nullptr;

  void PushMouseRecord(uint32_t mouse, float x, float y, uint16_t buttons, int8_t wheel, uint8_t action);
  void PushKeyRecord(uint32_t charCode, uint32_t keyCode, uint8_t ascii, uint8_t modifiers, uint8_t keyboard, bool down);
  void ApplyLockBits(uint32_t keyboard, uint8_t bits);
  void ProcessMouseRecord(const InputRecord::MouseFields& record, uint32_t* seen);
  void ProcessKeyRecord(const InputRecord::KeyFields& record, FocusMoveRequest* request);
  void ResetTabOrders();
  void StoreDevicePoint(float x, float y);
  // The object in movie twips: bounds under the level matrix for navigation.
  bool FocusBoundsOf(DisplayObject* object, Render::RectF* out) const;
};

}  // namespace Calyxa::Orl
