#pragma once
// The renderer over the platform's GPU layer. Today it holds the device, the swap chain and
// the frame targets, resizes with the window and presents; the pipeline states, programs,
// buffers and passes that draw the scene come with the GPU renderer core.
#include "platform/gpu/gpu_device.h"
#include "viewer/scene_renderer.h"

class D3D11SceneRenderer : public SceneRenderer {
 public:
  explicit D3D11SceneRenderer(ViewerCore* core);
  ~D3D11SceneRenderer() override;

  bool Initialize(const GraphicsStartupDesc& desc) override;
  void Shutdown() override;
  bool IsReady() const override;
  void OnWindowEvent(const ViewerInputEvent& event) override;
  int32_t GetTextureSlotCount() const override { return 16; }
  void BeginFrame() override;
  void ClearDepth() override;
  void ClearTextureSlot(int32_t) override {}
  void BindMainTarget() override {}
  void SetPass(int32_t pass) override { SetCurrentPass(pass); }
  void UpdateLights() override {}
  void SetRasterizerState(int32_t) override {}
  void SetBlendEnabled(bool) override {}
  void SetDepthState(int32_t) override {}
  void BindDefaultMaterial() override {}
  void Present() override;
  void DrawGrid() override {}
  void DrawAxis() override {}
  bool ReadBack(void* destination, uint32_t width, uint32_t height) override;
  SceneDisplayObject* GetDisplayObject(ZnxObject* object) override;

  GpuDevice& GetDevice() { return mDevice; }

 private:
  bool CreateDeviceAndTargets();

  GpuDevice mDevice;
  bool mPipelineReady = false;
};
