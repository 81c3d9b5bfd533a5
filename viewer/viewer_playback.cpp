// The viewer core's cameras, takes and playback: the playback step, time setting and stepping,
// take and camera switching, and the texts and accessors the screens read.
#include "sdk/animation/znx_anim_stack.h"
#include "sdk/foundation/znx_time_span.h"
#include "sdk/scene/znx_camera.h"
#include "sdk/scene/znx_camera_manipulator.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"
#include "viewer/scene_renderer.h"
#include "viewer/ui_movie_manager.h"
#include "viewer/viewer_core.h"

namespace {

// The range used when no take is set: from zero to five seconds.
constexpr int64_t kPlaybackDefaultStop = 5 * ZnxTime::kOneSecond;

// One frame's length in ticks, which follows the global time mode; the playback test checks that
// it is a thirtieth of a second at 30 frames a second.
ZnxTime PlaybackOneFrame() { return ZnxTime(ZnxTime::GetOneFrameValue(0)); }

// 2 (seconds) when both ends lie below a minute, 1 (minutes) below an hour, else 0 (hours).
int32_t PlaybackFirstField(const ZnxTime& start, const ZnxTime& stop) {
  if (start.Get() < ZnxTime::kOneMinute && stop.Get() < ZnxTime::kOneMinute) return 2;
  if (start.Get() < ZnxTime::kOneHour && stop.Get() < ZnxTime::kOneHour) return 1;
  return 0;
}

}  // namespace

// The time is clamped to the play range before snapping and clamped again after, because snapping
// can move the shown time past an end. mExactTime keeps the unsnapped value, so small advances add
// up even while the shown frame stays the same.
void ViewerCore::SetTime(const ZnxTime& time) {
  mExactTime = time < mPlayStart ? mPlayStart : time > mPlayStop ? mPlayStop : time;
  mCurrentTime = mSnapOnFrames ? mExactTime.SnapToFrame(true) : mExactTime;
  if (mCurrentTime < mPlayStart) mCurrentTime = mPlayStart;
  if (mCurrentTime > mPlayStop) mCurrentTime = mPlayStop;
}

void ViewerCore::Advance(float elapsedSeconds) {
  if (mPlaying) {
    ZnxTime elapsed;
    elapsed.SetSecondDouble(elapsedSeconds);
    SetTime(mExactTime + elapsed);
    // SetTime has already clamped the exact time to the stop, so the overshoot is zero and looping
    // lands exactly on the start; with a one-second take, 0.6 s plus 0.6 s gives 0.
    if (mExactTime >= mPlayStop) {
      if (mLoop) {
        SetTime(mPlayStart + (mExactTime - mPlayStop));
      } else {
        SetTime(mPlayStop);
        mPlaying = false;
      }
    }
  }
  // The interface movies and the camera manipulator advance whether playback is running or not.
  if (mUiMovieManager) mUiMovieManager->Advance(elapsedSeconds);
  if (mCameraManipulator) {
    ZnxTime elapsed;
    elapsed.SetSecondDouble(elapsedSeconds);
    mCameraManipulator->Update(elapsed);
  }
}

void ViewerCore::SetTimeFromSlider(double frames) {
  // Moves of the slider are ignored while playing.
  if (mPlaying) return;
  const double current = mCurrentTime.GetFrameCountExact(0);
  // A request within 1e-6 frames of the shown frame changes nothing, so the exact time keeps its
  // part of a frame.
  if (frames - current <= 1e-6 && current - frames <= 1e-6) return;
  ZnxTime t;
  t.SetFrameExact(frames, 0);
  // The same clamp, snap and clamp steps as SetTime, starting from a frame count.
  mExactTime = t < mPlayStart ? mPlayStart : t > mPlayStop ? mPlayStop : t;
  mCurrentTime = mSnapOnFrames ? mExactTime.SnapToFrame(true) : mExactTime;
  if (mCurrentTime < mPlayStart) mCurrentTime = mPlayStart;
  if (mCurrentTime > mPlayStop) mCurrentTime = mPlayStop;
}

// Uses the lower end, so the time stays inside a range whose ends are reversed; GoToEnd uses the
// upper end in the same way.
void ViewerCore::GoToStart() { SetTime(mPlayStart < mPlayStop ? mPlayStart : mPlayStop); }

void ViewerCore::GoToEnd() { SetTime(mPlayStart < mPlayStop ? mPlayStop : mPlayStart); }

void ViewerCore::StepBackward() {
  mPlaying = false;
  // The step starts from the snapped frame, so a time between frames moves to a whole frame.
  // SetTime clamps the result, so stepping back from frame 0 stays at 0.
  SetTime(mCurrentTime.SnapToFrame(true) - PlaybackOneFrame());
}

void ViewerCore::StepForward() {
  mPlaying = false;
  SetTime(mCurrentTime.SnapToFrame(true) + PlaybackOneFrame());
}

void ViewerCore::SetCurrentTake(ZnxAnimStack* take) {
  // Playback is held off during the switch and restored at the end, so changing takes does not
  // stop a core that is playing.
  const bool wasPlaying = mPlaying;
  mPlaying = false;
  if (take != mCurrentTake) {
    // Only a different take invalidates the display objects and changes the scene's current stack;
    // the range and the time below are reset even when the same take is given again.
    if (mRenderer) mRenderer->InvalidateDisplayObjects();
    if (mScene) mScene->SetCurrentAnimationStack(take);
    mCurrentTake = take;
  }
  if (take) {
    ZnxTimeSpan span = take->GetLocalTimeSpan();
    mPlayStart = span.GetStart();
    mPlayStop = span.GetStop();
  } else {
    mPlayStart = ZnxTime(0);
    mPlayStop = ZnxTime(kPlaybackDefaultStop);
  }
  // The time restarts at the lower end of the new range.
  mExactTime = mPlayStart < mPlayStop ? mPlayStart : mPlayStop;
  mCurrentTime = mSnapOnFrames ? mExactTime.SnapToFrame(true) : mExactTime;
  if (mCurrentTime < mPlayStart) mCurrentTime = mPlayStart;
  if (mCurrentTime > mPlayStop) mCurrentTime = mPlayStop;
  // The time texts start at the largest unit the range reaches; for example, a stop of exactly one
  // minute gives field 1.
  mFirstTimeField = PlaybackFirstField(mPlayStart, mPlayStop);
  mPlaying = wasPlaying;
}

void ViewerCore::SelectTake(int32_t index) {
  // Choosing the take that is already current does nothing and fires no refresh.
  if (index < 0 || index >= mTakes.GetCount() || index == GetCurrentTakeIndex()) return;
  SetCurrentTake(mTakes[index]);
  FireEvent(kEventRefreshScreens);
}

void ViewerCore::NextTake() {
  if (mTakes.GetCount() < 2) return;
  // Wraps from the last take back to the first.
  SelectTake((GetCurrentTakeIndex() + 1) % mTakes.GetCount());
}

void ViewerCore::SelectCamera(int32_t index) {
  // A renderer is required, because the current camera is read from it and set on it.
  if (!mRenderer || index < 0 || index >= mCameras.GetCount() || index == GetCurrentCameraIndex()) return;
  ZnxCamera* camera = mCameras[index];
  if (mCameraManipulator) {
    ZnxProperty& property = mCameraManipulator->Camera;
    // The manipulator's Camera property is reconnected only when NotifySetRequest allows it; the
    // renderer's camera is set in either case.
    if (property.NotifySetRequest()) {
      property.DisconnectAllSources();
      property.ConnectSource(camera);
      property.NotifySetDone();
    }
  }
  mRenderer->SetCamera(camera);
  mSelectedCamera = camera;
  FireEvent(kEventRefreshScreens);
}

void ViewerCore::NextCamera() {
  if (mCameras.GetCount() <= 1) return;
  SelectCamera((GetCurrentCameraIndex() + 1) % mCameras.GetCount());
}

const char* ViewerCore::GetCameraName(int32_t index) const {
  if (index < 0 || index >= mCameras.GetCount()) return "No Camera";
  // A camera without a node gets the same fallback name as an index out of range.
  ZnxNode* node = mCameras[index]->GetNode(0);
  return node ? node->GetName() : "No Camera";
}

int32_t ViewerCore::GetCurrentCameraIndex() const {
  if (!mRenderer) return 0;
  for (int32_t i = 0; i < mCameras.GetCount(); ++i) {
    if (mCameras[i] == mRenderer->GetCamera()) return i;
  }
  // Index 0 is also reported when there is no renderer or when its camera is not in the list.
  return 0;
}

const char* ViewerCore::GetTakeName(int32_t index) const {
  if (index < 0 || index >= mTakes.GetCount()) return "Take 001";
  return mTakes[index]->GetName();
}

int32_t ViewerCore::GetCurrentTakeIndex() const {
  for (int32_t i = 0; i < mTakes.GetCount(); ++i) {
    if (mTakes[i] == mCurrentTake) return i;
  }
  return 0;
}

const ZnxString& ViewerCore::MakeTimeText(TimeTextCache& cache, const ZnxTime& time) {
  // The text is rebuilt only when the time or one of the settings that shape it has changed;
  // otherwise the cached string is returned, and the returned reference always points at the
  // cache's own string.
  if (!cache.made || cache.time != time || cache.mode != mTimeMode || cache.protocol != mTimeProtocol ||
      cache.firstField != mFirstTimeField) {
    cache.text = time.GetTimeText(mFirstTimeField, 4, mTimeMode, mTimeProtocol);
    cache.made = true;
    cache.time = time;
    cache.mode = mTimeMode;
    cache.protocol = mTimeProtocol;
    cache.firstField = mFirstTimeField;
  }
  return cache.text;
}

const ZnxString& ViewerCore::GetCurrentTimeText() { return MakeTimeText(mCurrentTimeText, mCurrentTime); }

const ZnxString& ViewerCore::GetStopTimeText() { return MakeTimeText(mStopTimeText, mPlayStop); }

double ViewerCore::GetCurrentFrame() const { return mCurrentTime.GetFrameCountExact(0); }

void ViewerCore::GetPlayRange(ZnxTime* start, ZnxTime* stop) const {
  if (start) *start = mPlayStart;
  if (stop) *stop = mPlayStop;
}

const char* ViewerCore::GetSceneName() const { return mScene ? mScene->GetName() : kEmptySceneName; }
