#pragma once
// The renderer over the platform's GPU layer: the device, swap chain and frame targets, the
// fixed pipeline states, the scene programs, the constant buffers, the grid and axis buffers,
// and the operations the frame's passes drive.
#include "platform/gpu/gpu_device.h"
#include "viewer/pixel_program_cache.h"
#include "viewer/scene_constant_buffers.h"
#include "viewer/scene_renderer.h"
#include "viewer/scene_shaders.h"
#include "viewer/sliced_draw.h"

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
  void ClearTextureSlot(int32_t slot) override;
  void BindMainTarget() override;
  void SetPass(int32_t pass) override;
  void UpdateLights() override;
  void SetRasterizerState(int32_t index) override;
  void SetBlendEnabled(bool on) override;
  void SetDepthState(int32_t index) override;
  void BindDefaultMaterial() override;
  void Present() override;
  void DrawGrid() override;
  void DrawAxis() override;
  bool ReadBack(void* destination, uint32_t width, uint32_t height) override;
  SceneDisplayObject* GetDisplayObject(ZnxObject* object) override;

  // The handler of viewer event 0: the mesh programs, once a scene has content.
  bool CreateSceneShaders();
  bool CreateVertexProgram(int32_t index);
  bool CreatePixelProgram(int32_t index);
  // The vertex program and input layout of a standard format; false (outputs untouched) when
  // the format is none of the five.
  bool SelectVertexProgram(const VertexFormat& format, GpuProgram** program, GpuInputLayout** layout) const;

  // In passes 2 and 3 of a shaded frame, binds the pixel program specialised for a draw with
  // these material features (PixelMaterialFeatures) under the frame's lights and shadows; the
  // choice is kept in the caller's record and looked up again only when its key changes.
  // Without a specialised program the pass's general program stays bound.
  void BindMaterialPixelProgram(uint32_t materialFeatures, PixelProgramChoice& choice);
  // The vertex program a mesh draw binds instead of its format's full one: the lean twin
  // while the bound pixel program reads no texture coordinates or tangents and the draw is no
  // patch list, else the full program itself.
  GpuProgram* VertexProgramForDraw(GpuProgram* full, bool patches) const;
  // Off: every draw takes its pass's general program, as for comparing the two.
  void SetProgramSpecialisation(bool on) { mSpecialisePrograms = on; }
  bool IsProgramSpecialisation() const { return mSpecialisePrograms; }
  const PixelProgramCache& GetSpecialisedPrograms() const { return mSpecialisedPrograms; }
  // Triangles per slice of a large mesh draw (viewer/sliced_draw.h); 0 draws each mesh in one
  // call, as for comparing the two.
  void SetDrawSliceTriangles(uint32_t triangles) { mDrawSliceTriangles = triangles; }
  uint32_t GetDrawSliceTriangles() const { return mDrawSliceTriangles; }

  GpuDevice& GetDevice() { return mDevice; }
  GpuContext* GetContext() { return mDevice.IsCreated() ? &mDevice.GetContext() : nullptr; }
  GpuProgram* GetHullProgram() const { return mHullProgram; }
  GpuProgram* GetDomainProgram() const { return mDomainProgram; }
  GpuBuffer* GetPerUpdateViewBuffer() const { return mCbPerUpdateView; }
  GpuBuffer* GetPerNodeBuffer() const { return mCbPerNode; }
  GpuBuffer* GetPerMeshBuffer() const { return mCbPerMesh; }
  GpuBuffer* GetPerMaterialBuffer() const { return mCbPerMaterial; }
  GpuBuffer* GetPerSkinBuffer() const { return mTbPerSkin; }
  const CbPerUpdateLights& GetLightConstants() const { return mLightConstants; }

 private:
  bool CreateDeviceAndTargets();
  bool CreatePipeline();

  GpuDevice mDevice;
  bool mPipelineReady = false;
  GpuDepthStencilState* mDepthStates[2] = {};
  GpuRasterizerState* mRasterizerStates[5] = {};
  GpuSampler* mSamplers[3] = {};
  GpuBlendState* mBlendState = nullptr;
  GpuProgram* mVertexPrograms[kSceneProgramCount] = {};
  GpuInputLayout* mInputLayouts[kSceneProgramCount] = {};
  GpuProgram* mPixelPrograms[kSceneProgramCount] = {};
  GpuProgram* mUnshadowedPixelProgram = nullptr;
  // Light entries of the current frame that read a shadow map.
  int32_t mShadowEntries = 0;
  // The light kinds of the current frame (PixelLightFeatures) and the pass's general program.
  uint32_t mLightFeatures = 0;
  GpuProgram* mPassPixelProgram = nullptr;
  // Whether the bound pixel program reads texture coordinates or the tangent frame.
  bool mSurfaceInputsRead = true;
  GpuProgram* mLeanVertexPrograms[kSceneProgramCount] = {};
  bool mSpecialisePrograms = true;
  uint32_t mDrawSliceTriangles = SlicedDraw::kSliceTriangles;
  PixelProgramCache mSpecialisedPrograms;
  PixelProgramChoice mDefaultMaterialChoice;
  GpuProgram* mHullProgram = nullptr;
  GpuProgram* mDomainProgram = nullptr;
  GpuBuffer* mCbPerUpdateView = nullptr;
  GpuBuffer* mCbPerUpdateSettings = nullptr;
  GpuBuffer* mCbPerUpdateLights = nullptr;
  GpuBuffer* mCbPerNode = nullptr;
  GpuBuffer* mCbPerMesh = nullptr;
  GpuBuffer* mCbPerMaterial = nullptr;
  GpuBuffer* mTbPerSkin = nullptr;
  GpuBuffer* mGridVertexBuffer = nullptr;
  GpuBuffer* mAxisVertexBuffer = nullptr;
  // Per-frame blocks live here, so that a frame allocates nothing.
  CbPerUpdateLights mLightConstants{};
};
