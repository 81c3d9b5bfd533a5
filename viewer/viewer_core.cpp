#include "viewer/viewer_core.h"

#include "sdk/foundation/znx_alloc.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_camera.h"
#include "viewer/d3d11_scene_renderer.h"
#include "viewer/error_text.h"
#include "viewer/frame_clock.h"
#include "viewer/graphics_startup_desc.h"
#include "viewer/scene_renderer.h"
#include "viewer/vertex_format.h"

ViewerCore::ViewerCore()
    : mPlayStart(0), mPlayStop(5 * ZnxTime::kOneSecond) {
  mManager = ZnxManager::Create();
  // The time protocol as its setter applies it; no handler exists yet, so the two events
  // change nothing.
  ZnxTime::SetGlobalTimeProtocol(mTimeProtocol);
  int32_t settingId = 0;
  FireEvent(kEventRefreshScreens);
  FireEvent(kEventSaveSetting, &settingId);
  BuildStandardVertexFormats();
}

ViewerCore::~ViewerCore() {
  Shutdown();
  mLoadProgressText = "";
  mSceneBounds.Clear();
  mTakes.Clear();
  mCameras.Clear();
  mDrawnNodes.Clear();
  mEventMap.clear();
}

bool ViewerCore::AddEventHandler(int32_t id, const ViewerEventHandler& handler) {
  mEventMap[id] = handler;
  return true;
}

bool ViewerCore::RemoveEventHandler(int32_t id) { return mEventMap.erase(id) > 0; }

bool ViewerCore::FireEvent(int32_t id, void* argument) {
  auto it = mEventMap.find(id);
  if (it == mEventMap.end() || !it->second.function) return false;
  return it->second.function(it->second.context, argument);
}

SceneRenderer* ViewerCore::CreateRenderer() { return ZnxNew<D3D11SceneRenderer>(this); }

bool ViewerCore::InitGraphics(const GraphicsStartupDesc& desc, int32_t uiFlag) {
  (void)uiFlag;  // for the UI movie manager, which comes with the UI kit
  mReady = false;
  if (!mRenderer) {
    mRenderer = CreateRenderer();
    if (!mRenderer) {
      SetLastErrorText("Out of memory.");
      return false;
    }
  }
  if (!mRenderer->Initialize(desc)) return false;
  if (mSelectedCamera) mRenderer->SetCamera(mSelectedCamera);
  mReady = true;
  return true;
}

void ViewerCore::Shutdown() {
  ClearScene();
  if (mRenderer) {
    ZnxDelete(mRenderer);
    mRenderer = nullptr;
  }
  if (mManager) {
    mManager->Destroy();
    mManager = nullptr;
  }
}

void ViewerCore::SetCurrentTake(ZnxAnimStack* take) {
  // The playback range and stepping of a take come with playback; for now the take is kept
  // and playback stays stopped at the start.
  mCurrentTake = take;
  mPlaying = false;
  mExactTime = mPlayStart;
  mCurrentTime = mPlayStart;
}

void ViewerCore::Update() {
  FrameClock::Tick();
  if (mRenderer && mRenderer->IsReady()) mRenderer->Update(mCurrentTime);
}

void ViewerCore::Render() {
  if (mRenderer) mRenderer->RenderFrame();
}

void ViewerCore::HandleInput(const ViewerInputEvent& event) {
  if (!mRenderer) return;
  if (event.kind == kInputResizeBegin || event.kind == kInputResizing || event.kind == kInputResizeEnd) {
    mRenderer->OnWindowEvent(event);
  }
  if (event.kind == kInputKeyDown || event.kind == kInputKeyUp) HandleKey(event);
}

void ViewerCore::HandleKey(const ViewerInputEvent& event) {
  if (event.kind != kInputKeyDown) return;
  // Only Shift, Ctrl and Alt count; the right-hand and lock bits do not.
  uint32_t m = event.key.modifiers & 7u;
  // The rest of the key table (shading, display switches, playback, cameras) comes with the
  // view-option setters and playback.
  if (m == kModCtrl && event.key.keyCode == 'O') FireEvent(kEventOpenDialog);
}
