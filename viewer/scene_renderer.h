#pragma once
// The renderer's interface and what the abstract renderer itself holds: the start-up
// description, the view options, the grid and axis lines, the camera, the draw lists built
// from the scene's display objects, and the per-frame scene update.
#include <cstdint>

#include "platform/window/viewer_input_event.h"
#include "sdk/foundation/znx_array.h"
#include "sdk/foundation/znx_time.h"
#include "viewer/graphics_startup_desc.h"
#include "viewer/view_options.h"

class SceneDisplayObject;
class VertexData;
class ViewerCore;
class ZnxCamera;
class ZnxObject;

enum DrawListIndex : int32_t {
  kDrawListUnused = 0,
  kDrawListLights = 1,
  kDrawListOpaque = 2,
  kDrawListTransparent = 3,
  kDrawListOverlays = 4,
  kDrawListCount = 5,
};

class SceneRenderer {
 public:
  explicit SceneRenderer(ViewerCore* core);
  virtual ~SceneRenderer();
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;

  virtual bool Initialize(const GraphicsStartupDesc& desc) = 0;
  virtual void Shutdown() = 0;
  virtual bool IsReady() const = 0;
  virtual void OnWindowEvent(const ViewerInputEvent& event) = 0;
  virtual int32_t GetTextureSlotCount() const = 0;
  virtual void BeginFrame() = 0;
  virtual void ClearDepth() = 0;
  virtual void ClearTextureSlot(int32_t slot) = 0;
  virtual void BindMainTarget() = 0;
  virtual void SetPass(int32_t pass) = 0;
  virtual void UpdateLights() = 0;
  virtual void SetRasterizerState(int32_t index) = 0;
  virtual void SetBlendEnabled(bool on) = 0;
  virtual void SetDepthState(int32_t index) = 0;
  virtual void BindDefaultMaterial() = 0;
  virtual void Present() = 0;
  virtual void DrawGrid() = 0;
  virtual void DrawAxis() = 0;
  virtual bool ReadBack(void* destination, uint32_t width, uint32_t height) = 0;
  // Base version: only vertex-cache deformers get a display object here; the concrete
  // renderer's factory covers the other classes and falls back to this one.
  virtual SceneDisplayObject* GetDisplayObject(ZnxObject* object);
  // Evaluates the camera node every call and the drawn nodes when the time changed.
  virtual void Update(const ZnxTime& time);

  // The frame: the statistics, then the passes the renderer has, then the present.
  void RenderFrame();

  void SetStartupDesc(const GraphicsStartupDesc& desc) { mStartupDesc = desc; }
  const GraphicsStartupDesc& GetStartupDesc() const { return mStartupDesc; }
  GraphicsStartupDesc& GetStartupDescRef() { return mStartupDesc; }
  ViewOptions& GetViewOptions() { return mViewOptions; }
  const ViewOptions& GetViewOptions() const { return mViewOptions; }
  ViewerCore* GetViewerCore() const { return mCore; }

  void SetCamera(ZnxCamera* camera) { mCamera = camera; }
  ZnxCamera* GetCamera() const { return mCamera; }
  void SetHardwareSkinning(bool on) { mHardwareSkinning = on; }
  bool IsHardwareSkinning() const { return mHardwareSkinning; }
  // Turning support off also turns tessellation off; turning it on again does not.
  void SetTessellationSupported(bool on);
  bool IsTessellationSupported() const { return mTessellationSupported; }
  float GetFramesPerSecond() const { return mFramesPerSecond; }
  int32_t GetFrameMilliseconds() const { return mFrameMilliseconds; }
  int32_t GetCurrentPass() const { return mCurrentPass; }
  bool IsShadowsActive() const;
  bool IsTessellationActive() const;
  bool IsShadingModeFull() const { return mViewOptions.ShadingMode == 3; }
  bool OwnsDevice() const { return mOwnsDevice; }

  const VertexData* GetGridLines() const { return mGridLines; }
  const VertexData* GetAxisLines() const { return mAxisLines; }
  const ZnxArray<SceneDisplayObject*>& GetDrawList(int32_t index) const {
    return mDrawLists[index];
  }
  const ZnxTime& GetLastUpdateTime() const { return mLastUpdateTime; }

  // The next update evaluates the whole scene again.
  void InvalidateDisplayObjects();
  void BuildDrawLists();
  void DrawList(const ZnxArray<SceneDisplayObject*>& list);

 protected:
  void SetOwnsDevice(bool on) { mOwnsDevice = on; }
  void SetCurrentPass(int32_t pass) { mCurrentPass = pass; }

 private:
  ViewerCore* mCore;
  GraphicsStartupDesc mStartupDesc;
  ViewOptions mViewOptions;
  VertexData* mGridLines = nullptr;
  VertexData* mAxisLines = nullptr;
  bool mOwnsDevice = true;
  int32_t mCurrentPass = 2;
  ZnxCamera* mCamera = nullptr;
  ZnxArray<SceneDisplayObject*> mDrawLists[kDrawListCount];
  ZnxTime mLastUpdateTime{ZnxTime::kInfinite};
  float mFramesPerSecond = 0.0f;
  int32_t mFrameMilliseconds = 0;
  bool mHardwareSkinning = true;
  bool mTessellationSupported = true;
};
