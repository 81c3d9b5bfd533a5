#pragma once
// The viewer itself: the SDK manager, the scene shown with its camera and take lists, the
// playback state, the renderer and the event map through which the core calls back into the
// application, the renderer and the screens.
#include <cstdint>
#include <map>
#include <string>

#include "platform/window/viewer_input_event.h"
#include "sdk/foundation/znx_array.h"
#include "sdk/foundation/znx_string.h"
#include "sdk/foundation/znx_time.h"
#include "sdk/foundation/znx_vector4.h"
#include "viewer/viewer_event_handler.h"

class SceneRenderer;
class UiMovieManager;
class ZnxAnimStack;
class ZnxCamera;
class ZnxCameraManipulator;
class ZnxIOSettings;
class ZnxManager;
class ZnxNode;
class ZnxScene;
struct GraphicsStartupDesc;
struct ViewOptions;

// The ids under which settings are saved (event 5 carries a pointer to one).
enum ViewerSettingId : int32_t {
  kSettingTimeProtocol = 0,
  kSettingLoopEnable = 1,
  kSettingSnapOnFramesEnable = 2,
  kSettingShowGrid = 3,
  kSettingShowAxis = 4,
  kSettingShowStatistics = 5,
  kSettingDisplayMode = 6,
  kSettingLightsEnable = 7,
  kSettingShadowsEnable = 8,
  kSettingShadingMode = 9,
  kSettingWireframeOverlayEnable = 10,
  kSettingTessellationEnable = 11,
  kSettingTessellationMode = 12,
  kSettingTessellationFactor = 13,
  kSettingDeformationsEnable = 14,
  kSettingVerticalSyncEnable = 15,
  kSettingInterfaceScale = 16,
  kSettingCullingEnable = 17,
};

// The scene and node names the viewer gives and recognises.
extern const char* const kImportSceneName;   // "File"
extern const char* const kEmptySceneName;    // "Empty Scene"

class ViewerCore {
 public:
  ViewerCore();
  virtual ~ViewerCore();
  ViewerCore(const ViewerCore&) = delete;
  ViewerCore& operator=(const ViewerCore&) = delete;

  // ---- events ----
  // Replaces the handler of an id that has one.
  bool AddEventHandler(int32_t id, const ViewerEventHandler& handler);
  bool RemoveEventHandler(int32_t id);
  // The handler's result; false when the id has no handler.
  bool FireEvent(int32_t id, void* argument = nullptr);

  // ---- graphics and life cycle ----
  // Creates the renderer (when there is none) and initialises it; false leaves the error
  // text set (GetLastErrorText).
  bool InitGraphics(const GraphicsStartupDesc& desc, int32_t uiFlag);
  void Shutdown();
  bool IsSceneReady() const { return mReady && mScene != nullptr; }

  // One idle turn: the playback step and the renderer's scene update; then the frame.
  void Update();
  void Render();
  // Resize events go to the renderer first; keys become commands, the mouse drives the
  // camera manipulator.
  void HandleInput(const ViewerInputEvent& event);
  bool HandleResize(const ViewerInputEvent& event);
  void HandleKey(const ViewerInputEvent& event);
  void HandleMouse(const ViewerInputEvent& event);
  void HandleCameraCommand(const ViewerInputEvent& event);
  // Frames every shown node with the camera manipulator.
  void FrameScene();

  // ---- view options (the setters do nothing without a renderer) ----
  void SetDisplayMode(int32_t mode);
  void SetShadingMode(int32_t mode);
  void SetLightsEnabled(bool on);
  void SetShadowsEnabled(bool on);
  void SetWireframeOverlay(bool on);
  void SetTessellationEnabled(bool on);
  void SetShowGrid(bool on);
  void SetShowAxis(bool on);
  void SetShowStatistics(bool on);
  void SetTessellationMode(int32_t mode);
  void SetTessellationFactor(float factor);
  void SetDeformationsEnabled(bool on);
  void SetCullingEnabled(bool on);
  void SetVerticalSync(bool on);
  // These act without a renderer as well.
  void SetTimeProtocol(int32_t protocol);
  void SetLoopEnabled(bool on);
  void SetSnapOnFrames(bool on);
  void SetInterfaceScale(float scale);
  // The UI movie manager's scale; 1.0 without a manager.
  float GetInterfaceScale() const;
  void ToggleLights();
  void ToggleShadows();
  void ToggleTessellation();
  void ToggleWireframeOverlay();
  void CycleDisplayMode();

  // ---- scenes ----
  // Imports the file (quotes removed, path cleaned) and shows it; no path or an empty one
  // shows the empty scene. False when the file could not be opened or imported; a file that
  // cannot be opened leaves the current scene in place. An Acclaim skeleton (.asf) or motion
  // (.amc) brings the other file of its pair along (viewer/acclaim_pairs.h).
  bool LoadScene(const char* utf8Path);
  // The second file of a pair into the current scene, with the first one's options.
  bool ImportSecondFile(const char* path, ZnxIOSettings* settings);
  void PrepareScene(ZnxScene* scene);
  void OnSceneLoaded();
  void ClearScene();
  static bool OnImportProgress(void* core, float percent, const char* text);
  // Appends the node, and below it every node that inherits its hiding, to the array; each
  // node once. Iterative, with a visited set, since scene files can hold cycles.
  static void CollectHiddenNodes(ZnxNode* node, bool hiddenByParent, ZnxArray<ZnxNode*>& nodes);
  void SetSceneBounds(const ZnxVector4& lower, const ZnxVector4& upper);
  // Polygons of the meshes made displayable since the scene was loaded (the statistics).
  void AddPolygonCount(int64_t count) { mPolygonCount += count; }
  int64_t GetPolygonCount() const { return mPolygonCount; }

  // ---- state read by the other parts of the viewer ----
  ZnxManager* GetManager() const { return mManager; }
  ZnxScene* GetScene() const { return mScene; }
  // The folder for what readers unpacked while importing the current scene; empty without one.
  const ZnxString& GetSceneFolder() const { return mSceneFolder; }
  SceneRenderer* GetRenderer() const { return mRenderer; }
  UiMovieManager* GetUiMovieManager() const { return mUiMovieManager; }
  ZnxCameraManipulator* GetCameraManipulator() const { return mCameraManipulator; }
  const ZnxArray<ZnxVector4>& GetSceneBounds() const { return mSceneBounds; }
  const ZnxArray<ZnxNode*>& GetDrawnNodes() const { return mDrawnNodes; }
  const ZnxArray<ZnxCamera*>& GetCameras() const { return mCameras; }
  const ZnxArray<ZnxAnimStack*>& GetTakes() const { return mTakes; }
  ZnxCamera* GetSelectedCamera() const { return mSelectedCamera; }
  ZnxAnimStack* GetCurrentTake() const { return mCurrentTake; }
  const ZnxTime& GetCurrentTime() const { return mCurrentTime; }
  bool IsPlaying() const { return mPlaying; }
  float GetLoadProgress() const { return mLoadProgress; }
  const ZnxString& GetLoadProgressText() const { return mLoadProgressText; }
  int32_t GetTimeMode() const { return mTimeMode; }
  // Why the last LoadScene failed (the importer's status text); empty after a success.
  const ZnxString& GetLoadError() const { return mLoadError; }
  // What the message screen tells about the last file asked for: why it could not be opened, on
  // one line; empty after a success or when no file was asked for.
  const std::string& GetLoadMessage() const { return mLoadMessage; }

  // ---- cameras, takes and playback ----
  // The take whose range playback uses (0 to 5 s without one); playback pauses only for the
  // switch.
  void SetCurrentTake(ZnxAnimStack* take);
  void SelectTake(int32_t index);
  void NextTake();
  void SelectCamera(int32_t index);
  void NextCamera();
  // The playback step: the exact time advances by the elapsed seconds, looping or stopping at
  // the end; the camera manipulator is updated whether playing or not.
  void Advance(float elapsedSeconds);
  // Exact time clamped into the range; the current time is it, snapped to the nearest frame
  // when snapping is on, and clamped again.
  void SetTime(const ZnxTime& time);
  // Ignored while playing or when the slider has not moved.
  void SetTimeFromSlider(double frames);
  void GoToStart();
  void GoToEnd();
  void StepBackward();
  void StepForward();
  void TogglePlay() { mPlaying = !mPlaying; }

  int32_t GetCameraCount() const { return mCameras.GetCount(); }
  // "No Camera" outside the list or for a camera without a node.
  const char* GetCameraName(int32_t index) const;
  int32_t GetCurrentCameraIndex() const;
  int32_t GetTakeCount() const { return mTakes.GetCount() > 0 ? mTakes.GetCount() : 1; }
  // "Take 001" outside the list.
  const char* GetTakeName(int32_t index) const;
  int32_t GetCurrentTakeIndex() const;
  const ZnxString& GetCurrentTimeText();
  const ZnxString& GetStopTimeText();
  double GetCurrentFrame() const;
  void GetPlayRange(ZnxTime* start, ZnxTime* stop) const;
  const ZnxTime& GetExactTime() const { return mExactTime; }
  bool IsLoopEnabled() const { return mLoop; }
  bool IsSnapOnFramesEnabled() const { return mSnapOnFrames; }
  int32_t GetTimeProtocol() const { return mTimeProtocol; }
  // 0 hours, 1 minutes, 2 seconds: where the time texts start.
  int32_t GetFirstTimeField() const { return mFirstTimeField; }
  const char* GetSceneName() const;

 protected:
  // Events 3 and 5 and a fresh evaluation after a view option changed.
  void OnViewOptionChanged(int32_t settingId);
  void SetBoolOption(bool ViewOptions::*option, bool on, int32_t settingId);
  // Makes the renderer; the application's start-up and tests may give another one.
  virtual SceneRenderer* CreateRenderer();
  // Makes the UI movie manager once the renderer stands; tests may give another one (or none).
  virtual UiMovieManager* CreateUiMovieManager(uint8_t uiFlag);

 private:
  std::map<int32_t, ViewerEventHandler> mEventMap;
  SceneRenderer* mRenderer = nullptr;
  bool mReady = false;
  ZnxManager* mManager = nullptr;
  ZnxScene* mScene = nullptr;
  ZnxString mSceneFolder;
  ZnxArray<ZnxNode*> mDrawnNodes;
  ZnxArray<ZnxCamera*> mCameras;
  ZnxArray<ZnxAnimStack*> mTakes;
  ZnxCamera* mSelectedCamera = nullptr;
  ZnxArray<ZnxVector4> mSceneBounds;
  ZnxTime mExactTime;
  ZnxTime mCurrentTime;
  ZnxAnimStack* mCurrentTake = nullptr;
  ZnxTime mPlayStart;
  ZnxTime mPlayStop;
  bool mPlaying = false;
  bool mLoop = true;
  bool mSnapOnFrames = true;
  int32_t mTimeMode = 3;
  int32_t mTimeProtocol = 1;
  int32_t mFirstTimeField = 0;
  UiMovieManager* mUiMovieManager = nullptr;
  ZnxCameraManipulator* mCameraManipulator = nullptr;
  float mLoadProgress = 0.0f;
  ZnxString mLoadProgressText;
  ZnxString mLoadError;
  std::string mLoadMessage;
  int64_t mPolygonCount = 0;
  // The time texts with what they were made from; remade when one of those changes.
  struct TimeTextCache {
    bool made = false;
    ZnxTime time;
    int32_t mode = 0;
    int32_t protocol = 0;
    int32_t firstField = 0;
    ZnxString text;
  };
  TimeTextCache mCurrentTimeText;
  TimeTextCache mStopTimeText;
  const ZnxString& MakeTimeText(TimeTextCache& cache, const ZnxTime& time);
};
