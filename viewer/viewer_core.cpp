/*
 * Implements the viewer core. The constructor makes the SDK manager, applies the time protocol and
 * builds the vertex formats. InitGraphics then creates the renderer and the UI movie manager, and
 * Shutdown removes them again. Each idle turn calls Update and then Render. HandleInput sends
 * resize events to the renderer and everything else to the screens first; what they leave becomes
 * a key command or drives the camera manipulator. FireEvent calls back into the application
 * through the event map.
 */
#include "viewer/viewer_core.h"

#include "sdk/foundation/znx_alloc.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_camera.h"
#include "sdk/scene/znx_camera_manipulator.h"
#include "viewer/d3d11_scene_renderer.h"
#include "viewer/error_text.h"
#include "viewer/frame_clock.h"
#include "viewer/graphics_startup_desc.h"
#include "viewer/ui_movie_manager.h"
#include "viewer/scene_renderer.h"
#include "viewer/vertex_format.h"
#include "viewer/view_options.h"

ViewerCore::ViewerCore()
    : mPlayStart(0), mPlayStop(5 * ZnxTime::kOneSecond) {
  mManager = ZnxManager::Create();
  // The time protocol as its setter applies it; no handler exists yet, so the two events
  // change nothing.
  ZnxTime::SetGlobalTimeProtocol(mTimeProtocol);
  // Id 0 is the time protocol's setting; the save event receives a pointer to this local, which
  // lives only for the call.
  int32_t settingId = 0;
  FireEvent(kEventRefreshScreens);
  FireEvent(kEventSaveSetting, &settingId);
  BuildStandardVertexFormats();
}

// Shutdown comes first, so the scene, screens, renderer and manager are gone before the lists they
// fill are emptied and the event map is cleared.
ViewerCore::~ViewerCore() {
  Shutdown();
  mLoadProgressText = "";
  mSceneBounds.Clear();
  mTakes.Clear();
  mCameras.Clear();
  mDrawnNodes.Clear();
  mEventMap.clear();
}

// Always succeeds; a second handler for the same id overwrites the first.
bool ViewerCore::AddEventHandler(int32_t id, const ViewerEventHandler& handler) {
  mEventMap[id] = handler;
  return true;
}

bool ViewerCore::RemoveEventHandler(int32_t id) { return mEventMap.erase(id) > 0; }

// An entry whose function is null counts as no handler, so the caller cannot tell it from an
// unknown id. The argument goes through untouched.
bool ViewerCore::FireEvent(int32_t id, void* argument) {
  auto it = mEventMap.find(id);
  if (it == mEventMap.end() || !it->second.function) return false;
  return it->second.function(it->second.context, argument);
}

SceneRenderer* ViewerCore::CreateRenderer() { return ZnxNew<D3D11SceneRenderer>(this); }

// mReady is cleared first, so IsSceneReady stays false after any failure. The renderer is reused
// on a later call and only reinitialised, and the UI movie manager is made only once. A camera
// chosen before graphics started is handed to the renderer here.
bool ViewerCore::InitGraphics(const GraphicsStartupDesc& desc, int32_t uiFlag) {
  mReady = false;
  if (!mRenderer) {
    mRenderer = CreateRenderer();
    if (!mRenderer) {
      SetLastErrorText("Out of memory.");
      return false;
    }
  }
  if (!mRenderer->Initialize(desc)) return false;
  if (!mUiMovieManager) mUiMovieManager = CreateUiMovieManager(static_cast<uint8_t>(uiFlag));
  if (mSelectedCamera) mRenderer->SetCamera(mSelectedCamera);
  mReady = true;
  return true;
}

UiMovieManager* ViewerCore::CreateUiMovieManager(uint8_t uiFlag) { return ZnxNew<UiMovieManager>(this, uiFlag); }

// Order: scene, UI movie manager, renderer, then the SDK manager. Each pointer is nulled, so the
// destructor's call after an earlier Shutdown deletes nothing twice.
void ViewerCore::Shutdown() {
  ClearScene();
  if (mUiMovieManager) {
    ZnxDelete(mUiMovieManager);
    mUiMovieManager = nullptr;
  }
  if (mRenderer) {
    ZnxDelete(mRenderer);
    mRenderer = nullptr;
  }
  if (mManager) {
    mManager->Destroy();
    mManager = nullptr;
  }
}

void ViewerCore::Update() {
  // Nothing advances while the renderer is not ready, for example between a resize's begin and
  // end.
  if (!mRenderer || !mRenderer->IsReady()) return;
  Advance(FrameClock::Tick());
  mRenderer->Update(mCurrentTime);
}

void ViewerCore::Render() {
  if (mRenderer) mRenderer->RenderFrame();
}

void ViewerCore::HandleInput(const ViewerInputEvent& event) {
  if (!mRenderer) return;
  const int32_t kind = event.kind;
  // Resize events are not consumed here; after the renderer sees them they still go on to the
  // screens.
  if (kind == kInputResizeBegin || kind == kInputResizing || kind == kInputResizeEnd) {
    HandleResize(event);
  }
  // The screens see the event first; what a screen takes goes no further.
  if (mUiMovieManager && mUiMovieManager->HandleInput(event)) return;
  if (kind == kInputKeyDown || kind == kInputKeyUp) {
    HandleKey(event);
  } else if (kind >= kInputButtonDown && kind <= kInputWheel) {
    HandleMouse(event);
  } else if (kind >= kInputCameraBegin && kind <= kInputCameraEnd) {
    HandleCameraCommand(event);
  }
}

bool ViewerCore::HandleResize(const ViewerInputEvent& event) {
  if (!mRenderer) return false;
  mRenderer->OnWindowEvent(event);
  if (mCameraManipulator) {
    const GraphicsStartupDesc& desc = mRenderer->GetStartupDesc();
    // The manipulator takes the viewport the renderer just rebuilt, so orbit and pan use the new
    // size.
    mCameraManipulator->ViewportWidth.Set(&desc.viewport.width, 11, true);
    mCameraManipulator->ViewportHeight.Set(&desc.viewport.height, 11, true);
  }
  return true;
}

void ViewerCore::HandleMouse(const ViewerInputEvent& event) {
  ZnxCameraManipulator* manipulator = mCameraManipulator;
  if (!manipulator) return;
  // Only the low three modifier bits count, and the tests below need an exact match.
  const uint32_t m = event.mouse.modifiers & 7u;
  const uint32_t buttons = event.mouse.buttons;
  const float x = event.mouse.x;
  const float y = event.mouse.y;
  switch (event.kind) {
    case kInputButtonDown:
      if (buttons == kButtonLeft) {
        // Left button orbits with no modifier, Shift+Ctrl, Alt or Ctrl+Alt; Shift alone pans and
        // Ctrl alone dollies. Every other combination starts nothing.
        if (m == 0 || m == (kModShift | kModCtrl) || m == kModAlt || m == (kModCtrl | kModAlt)) {
          manipulator->BeginAction(ZnxCameraManipulator::Orbit, x, y);
        } else if (m == kModShift) {
          manipulator->BeginAction(ZnxCameraManipulator::Pan, x, y);
        } else if (m == kModCtrl) {
          manipulator->BeginAction(ZnxCameraManipulator::Dolly, x, y);
        }
      } else if (buttons == kButtonRight) {
        if (m == 0) {
          if (mUiMovieManager) mUiMovieManager->ToggleScreen(kScreenHud);
        } else if (m == kModAlt) {
          // Alt+right dollies with Y inverted; the button-up case resets the inversion for every
          // button.
          const bool invert = true;
          manipulator->InvertY.Set(&invert, 9, true);
          manipulator->BeginAction(ZnxCameraManipulator::Dolly, x, y);
        }
      } else if (buttons == kButtonMiddle) {
        // The middle button pans unless Shift or Ctrl is held; Alt alone still pans.
        if ((m & (kModShift | kModCtrl)) == 0) {
          manipulator->BeginAction(ZnxCameraManipulator::Pan, x, y);
        }
      }
      break;
    case kInputDoubleClick:
      if (buttons == kButtonLeft && mRenderer) {
        const ViewOptions& options = mRenderer->GetViewOptions();
        // With deformations off the infinite time is passed instead of the current time.
        manipulator->FocusOnScreenPoint(x, y, options.CullingEnable,
                                        options.DeformationsEnable ? mCurrentTime : ZnxTime(ZnxTime::kInfinite));
      }
      break;
    case kInputMouseMove:
      if (manipulator->GetCurrentAction() != ZnxCameraManipulator::None) {
        manipulator->MoveAction(x, y, 0.0f);
      }
      break;
    case kInputButtonUp: {
      const bool invert = false;
      manipulator->InvertY.Set(&invert, 9, true);
      manipulator->EndAction();
      break;
    }
    case kInputWheel:
      // One wheel step of +1 dollies by -150.
      manipulator->DoAction(ZnxCameraManipulator::Dolly, 0.0f, event.mouse.wheel * -150.0f, 0.0f);
      break;
    default:
      break;
  }
}

void ViewerCore::HandleCameraCommand(const ViewerInputEvent& event) {
  if (!mCameraManipulator) return;
  // The third, fourth and fifth words of the record, read as floats.
  if (event.kind == kInputCameraBegin) {
    mCameraManipulator->BeginAction(ZnxCameraManipulator::FreePan, event.mouse.x, event.mouse.y);
  } else if (event.kind == kInputCameraMove) {
    // The wheel field carries the third coordinate of the free pan.
    mCameraManipulator->MoveAction(event.mouse.x, event.mouse.y, event.mouse.wheel);
  } else if (event.kind == kInputCameraEnd) {
    mCameraManipulator->EndAction();
  }
}

void ViewerCore::FrameScene() {
  if (!mCameraManipulator || !mRenderer) return;
  const bool deformations = mRenderer->GetViewOptions().DeformationsEnable;
  mCameraManipulator->FrameAll(deformations ? mCurrentTime : ZnxTime(ZnxTime::kInfinite));
}

void ViewerCore::HandleKey(const ViewerInputEvent& event) {
  // Releases are ignored; each command fires on key down only.
  if (event.kind != kInputKeyDown) return;
  // Only Shift, Ctrl and Alt count; the right-hand and lock bits do not.
  const uint32_t m = event.key.modifiers & 7u;
  const int32_t key = event.key.keyCode;
  // Keys act only under an exact modifier set: Shift+Ctrl+4, for instance, does nothing.
  if (m == 0) {
    switch (key) {
      case '4':
      case 0x70:  // F1
        SetShadingMode(0);
        break;
      case 0x71:  // F2
        SetShadingMode(1);
        break;
      case '5':
      case 0x72:  // F3
        SetShadingMode(2);
        break;
      case '6':
      case 0x73:  // F4
        SetShadingMode(3);
        break;
      case '7':
      case 0x74:  // F5
        ToggleLights();
        break;
      case '8':
      case 0x75:  // F6
        ToggleShadows();
        break;
      case '9':
      case 0x76:  // F7
        ToggleTessellation();
        break;
      case 'D':
        CycleDisplayMode();
        break;
      case 'A':
      case 'F':
        FrameScene();
        break;
      case 'C':
        NextCamera();
        break;
      case 'T':
        NextTake();
        break;
      case 0x0D:  // Enter
      case 0x20:  // Space
        TogglePlay();
        break;
      case 0x08:  // Backspace
      case 0x24:  // Home
        GoToStart();
        break;
      case 0x23:  // End
        GoToEnd();
        break;
      case 0x25:  // Left
      case 0xBC:  // comma
        StepBackward();
        break;
      case 0x27:  // Right
      case 0xBE:  // period
        StepForward();
        break;
      case 0x1B:  // Escape
        if (mUiMovieManager) mUiMovieManager->ShowExclusive(kScreenMenu, kScreensMenu);
        break;
      default:
        break;
    }
  } else if (m == kModShift) {
    // Shift+4 or Shift+F1 toggles the overlay, while plain 4 or F1 selects shading mode 0.
    if (key == '4' || key == 0x70) ToggleWireframeOverlay();
  } else if (m == kModCtrl) {
    // The dialog handler's result is ignored.
    if (key == 'O') FireEvent(kEventOpenDialog);
    if (key == 0x25) GoToStart();
    if (key == 0x27) GoToEnd();
  } else if (m == kModAlt) {
    if (key == 0xBC) StepBackward();
    if (key == 0xBE) StepForward();
  }
}
