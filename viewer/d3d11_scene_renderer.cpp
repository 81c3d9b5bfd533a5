/*
 * Draws the scene through a Direct3D GPU device wrapper. Initialize makes the device and
 * back-buffer targets and then a fixed pipeline: depth, rasterizer, sampler and blend states,
 * program 0, constant buffers, and the grid and axis line buffers. The scene-loaded event then
 * compiles the programs for every vertex format. Each frame, BeginFrame clears the targets and
 * writes the settings, UpdateLights fills the light buffer and binds shadow maps, and SetPass
 * picks each pass's programs. Material binding may then swap in a specialised pixel program.
 * Resize events release and rebuild the targets, and Shutdown, also run by the destructor,
 * releases everything the renderer created.
 */
#include "viewer/d3d11_scene_renderer.h"

#include <cstring>

#include "sdk/scene/znx_camera.h"
#include "sdk/scene/znx_light.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"
#include "viewer/camera_display_object.h"
#include "viewer/display_object.h"
#include "viewer/display_object_factory.h"
#include "viewer/error_text.h"
#include "viewer/gpu_buffers.h"
#include "viewer/light_display_object.h"
#include "viewer/vertex_format.h"
#include "viewer/viewer_core.h"

namespace {

// Bytes per line vertex in the grid and axis buffers: the vertex count times this value sizes each
// buffer, and the same value is the bind stride.
constexpr uint32_t kLineStride = 24;
// Side in pixels of the square viewport the axis tripod is drawn into, placed at y = height − 80,
// the bottom-left corner in Direct3D's top-down viewport coordinates.
constexpr int32_t kTripodSize = 80;

// The fixed states of the passes.
GpuDepthStencilDesc RendererDepthState(bool write) {
  // write = true gives the state that writes depth, false one that only tests it. Both pass
  // fragments strictly nearer than the stored depth.
  GpuDepthStencilDesc d;
  d.depthEnable = true;
  d.depthWrite = write;
  d.depthFunc = GpuCompare::kLess;
  return d;
}

// frontCounterClockwise makes counter-clockwise triangles the front faces, so kBack culls
// clockwise ones. depthClip keeps clipping at the near and far planes.
GpuRasterizerDesc RendererRasterizer(bool wireframe, GpuCull cull, int32_t depthBias) {
  GpuRasterizerDesc d;
  d.wireframe = wireframe;
  d.cull = cull;
  d.frontCounterClockwise = true;
  d.depthBias = depthBias;
  d.depthClip = true;
  return d;
}

// -0.0001 in units of 2^-23, truncated toward zero.
constexpr int32_t kWireframeDepthBias = static_cast<int32_t>(-0.0001 * 8388608.0);
static_assert(kWireframeDepthBias == -838);

// The context is the renderer registered in the constructor; the handler's result is whether the
// scene's shaders were built.
bool RendererOnSceneLoaded(void* context, void*) {
  return static_cast<D3D11SceneRenderer*>(context)->CreateSceneShaders();
}

void RendererIdentity(float* m) {
  std::memset(m, 0, 16 * sizeof(float));
  m[0] = m[5] = m[10] = m[15] = 1.0f;
}

}  // namespace

// Registers for the scene-loaded event, so the per-format programs are compiled only once a scene
// is there. The destructor removes the handler by event kind.
D3D11SceneRenderer::D3D11SceneRenderer(ViewerCore* core) : SceneRenderer(core) {
  if (core) {
    ViewerEventHandler handler;
    handler.function = &RendererOnSceneLoaded;
    handler.context = this;
    core->AddEventHandler(kEventSceneLoaded, handler);
  }
}

D3D11SceneRenderer::~D3D11SceneRenderer() {
  Shutdown();
  ViewerCore* core = GetViewerCore();
  if (core) core->RemoveEventHandler(kEventSceneLoaded);
}

bool D3D11SceneRenderer::Initialize(const GraphicsStartupDesc& desc) {
  // An adopted Direct3D device has no GL counterpart: the renderer always makes its own
  // context on the window.
  SetOwnsDevice(desc.externalHandles[0] == nullptr);
  // When a device handle is passed in, the renderer does not own a device and initialisation fails
  // with the swap chain error text.
  if (!OwnsDevice()) {
    SetLastErrorText("Failed to create DirectX swap chain, device or device context.");
    return false;
  }
  // The description is stored before device creation, which reads the viewport and window from it.
  SetStartupDesc(desc);
  if (!CreateDeviceAndTargets()) return false;
  if (!CreatePipeline()) return false;
  return true;
}

bool D3D11SceneRenderer::CreateDeviceAndTargets() {
  const GraphicsStartupDesc& desc = GetStartupDesc();
  int32_t width = static_cast<int32_t>(desc.viewport.width);
  int32_t height = static_cast<int32_t>(desc.viewport.height);
  // On later calls, such as after a resize, the device is kept and only the back-buffer targets
  // are rebuilt at the new size. The first call needs a window and creates the device, swap chain
  // and targets together.
  if (mDevice.IsCreated()) {
    if (!mDevice.CreateTargets(width, height)) {
      SetLastErrorText("IDXGISwapChain::ResizeBuffers(1, %ud, %ud, DXGI_FORMAT_UNKNOWN, 0) failed.",
                       static_cast<unsigned>(width), static_cast<unsigned>(height));
      return false;
    }
  } else if (!desc.window || !mDevice.Create(*desc.window, width, height)) {
    SetLastErrorText(
        "D3D11CreateDeviceAndSwapChain(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, "
        "D3D11_CREATE_DEVICE_SINGLETHREADED, featureLevels, 6, D3D11_SDK_VERSION,\t\t\t\t\t%p, "
        "%p, %p, nullptr, %p) failed. (%s)",
        static_cast<const void*>(&desc), static_cast<void*>(&mDevice), static_cast<void*>(&mDevice),
        static_cast<void*>(&mDevice), mDevice.GetError().c_str());
    return false;
  }
  GpuContext& context = mDevice.GetContext();
  // A null target selects the main back buffer, as BindMainTarget also does.
  context.SetRenderTarget(nullptr);
  GpuViewport viewport{desc.viewport.x, desc.viewport.y, desc.viewport.width, desc.viewport.height,
                       desc.viewport.minDepth, desc.viewport.maxDepth};
  context.SetViewport(viewport);
  return true;
}

bool D3D11SceneRenderer::CreatePipeline() {
  // Once a call succeeds, later calls return at once. A failure part way leaves mPipelineReady
  // false, so a later call tries again.
  if (mPipelineReady) return true;
  GpuContext& context = mDevice.GetContext();
  BindMainTarget();
  void* self = this;
  for (int32_t i = 0; i < 2; ++i) {
    // i == 0 gives the depth-writing state, which is bound at once as the default; i == 1 only
    // tests depth. SetDepthState uses the same indices.
    if (!mDevice.CreateDepthStencilState(RendererDepthState(i == 0), &mDepthStates[i])) {
      SetLastErrorText("ID3D11Device::CreateDepthStencilState(%p, %p) failed.", self, static_cast<void*>(&mDepthStates[i]));
      return false;
    }
  }
  context.SetDepthStencilState(mDepthStates[0], 1);
  // SetRasterizerState uses these indices: 0 culls back faces, 1 culls front faces, 2 culls
  // nothing, 3 is wireframe without culling, and 4 is wireframe culling back faces. The negative
  // depth bias moves wireframe lines slightly nearer, so they win the kLess test against the
  // surfaces they outline.
  const GpuRasterizerDesc rasterizers[5] = {
      RendererRasterizer(false, GpuCull::kBack, 0), RendererRasterizer(false, GpuCull::kFront, 0),
      RendererRasterizer(false, GpuCull::kNone, 0),
      RendererRasterizer(true, GpuCull::kNone, kWireframeDepthBias),
      RendererRasterizer(true, GpuCull::kBack, kWireframeDepthBias)};
  for (int32_t i = 0; i < 5; ++i) {
    if (!mDevice.CreateRasterizerState(rasterizers[i], &mRasterizerStates[i])) {
      SetLastErrorText("ID3D11Device::CreateRasterizerState(%p, %p) failed.", self, static_cast<void*>(&mRasterizerStates[i]));
      return false;
    }
  }
  // Sampler 0 wraps and sampler 1 clamps, both with 16× anisotropic filtering. Sampler 2 compares
  // depth with LessEqual against a white border, so lookups outside a shadow map compare against
  // 1.
  GpuSamplerDesc samplers[3];
  samplers[0].filter = GpuFilter::kAnisotropic;
  samplers[0].address = GpuAddress::kWrap;
  samplers[0].maxAnisotropy = 16;
  samplers[0].compare = GpuCompare::kAlways;
  samplers[1] = samplers[0];
  samplers[1].address = GpuAddress::kClamp;
  samplers[2].filter = GpuFilter::kComparisonLinear;
  samplers[2].address = GpuAddress::kBorder;
  for (float& c : samplers[2].borderColor) c = 1.0f;
  samplers[2].maxAnisotropy = 1;
  samplers[2].compare = GpuCompare::kLessEqual;
  for (int32_t i = 0; i < 3; ++i) {
    if (!mDevice.CreateSampler(samplers[i], &mSamplers[i])) {
      SetLastErrorText("ID3D11Device::CreateSamplerState(%p, %p) failed.", self, static_cast<void*>(&mSamplers[i]));
      return false;
    }
  }
  // This is premultiplied-alpha blending: colour = src + dest × (1 − src alpha), and alpha is
  // combined the same way.
  GpuBlendDesc blend;
  blend.enable = true;
  blend.src = GpuBlendFactor::kOne;
  blend.dest = GpuBlendFactor::kInvSrcAlpha;
  blend.srcAlpha = GpuBlendFactor::kOne;
  blend.destAlpha = GpuBlendFactor::kInvSrcAlpha;
  blend.writeMask = 0xF;
  if (!mDevice.CreateBlendState(blend, &mBlendState)) {
    SetLastErrorText("ID3D11Device::CreateBlendState(%p, %p) failed.", self, static_cast<void*>(&mBlendState));
    return false;
  }
  // Program 0 is built here because the line pass (pass 4) uses it before any scene loads; the
  // other formats wait for the scene-loaded event.
  if (!CreateVertexProgram(0)) {
    SetLastErrorText("Vertex shaders/input layout creation failed.");
    return false;
  }
  if (!CreatePixelProgram(0)) {
    SetLastErrorText("Pixel shader creation failed.");
    return false;
  }
  // A device that cannot build the hull program still initialises, with tessellation marked
  // unsupported. A hull program without its domain program, however, is an error.
  if (!CompileSceneHullProgram(&mDevice, &mHullProgram)) {
    SetTessellationSupported(false);
  } else if (!CompileSceneDomainProgram(&mDevice, &mDomainProgram)) {
    SetLastErrorText("Hull/domain shaders creation failed.");
    return false;
  }
  // Every 4.x context blends bones on the GPU (feature level 11_0).
  struct {
    GpuBuffer** buffer;
    uint32_t size;
    const char* message;
  } const buffers[] = {
      {&mCbPerUpdateView, sizeof(CbPerUpdateView), "Constant buffer (cbPerUpdateView) creation failed."},
      {&mCbPerUpdateSettings, sizeof(CbPerUpdateSettings), "Constant buffer (cbPerUpdateSettings) creation failed."},
      {&mCbPerUpdateLights, sizeof(CbPerUpdateLights), "Constant buffer (cbPerUpdateLights) creation failed."},
      {&mCbPerNode, sizeof(CbPerNode), "Constant buffer (cbPerNode) creation failed."},
      {&mCbPerMesh, sizeof(CbPerMesh), "Constant buffer (cbPerMesh) creation failed."},
      {&mCbPerMaterial, sizeof(CbPerMaterial), "Constant buffer (cbPerMaterial) creation failed."},
      {&mTbPerSkin, sizeof(TbPerSkin), "Texture buffer (tbPerSkin) creation failed."},
  };
  // Each buffer is sized from its struct. The first one that cannot be created stops
  // initialisation with its own message.
  for (const auto& b : buffers) {
    if (!CreateConstantBuffer(b.buffer, b.size, &mDevice)) {
      SetLastErrorText("%s", b.message);
      return false;
    }
  }
  const VertexData* grid = GetGridLines();
  // Each line buffer is made once, and only when it has vertices. Otherwise it stays null and
  // DrawGrid or DrawAxis returns without drawing.
  if (!mGridVertexBuffer && grid && grid->GetVertexCount() > 0) {
    CreateStaticVertexBuffer(&mGridVertexBuffer, grid->GetVertexCount() * kLineStride, grid->GetVertexData(), &mDevice);
  }
  const VertexData* axis = GetAxisLines();
  if (!mAxisVertexBuffer && axis && axis->GetVertexCount() > 0) {
    CreateStaticVertexBuffer(&mAxisVertexBuffer, axis->GetVertexCount() * kLineStride, axis->GetVertexData(), &mDevice);
  }
  mPipelineReady = true;
  return true;
}

// Builds the program and its input layout together for one standard vertex format. If the layout
// fails, the program is released, so a format has both or neither. An existing program makes the
// call return true at once.
bool D3D11SceneRenderer::CreateVertexProgram(int32_t index) {
  if (index < 0 || index >= kSceneProgramCount) return false;
  if (mVertexPrograms[index]) return true;
  if (!CompileSceneVertexProgram(&mDevice, index, &mVertexPrograms[index])) return false;
  if (!CreateSceneInputLayout(&mDevice, index, &mInputLayouts[index])) {
    GpuRelease(mVertexPrograms[index]);
    return false;
  }
  return true;
}

bool D3D11SceneRenderer::CreatePixelProgram(int32_t index) {
  if (index < 0 || index >= kSceneProgramCount) return false;
  // An existing program returns true without compiling again.
  if (mPixelPrograms[index]) return true;
  return CompileScenePixelProgram(&mDevice, index, &mPixelPrograms[index]);
}

bool D3D11SceneRenderer::CreateSceneShaders() {
  ViewerCore* core = GetViewerCore();
  ZnxScene* scene = core ? core->GetScene() : nullptr;
  // The root node alone is no content.
  if (!scene || scene->GetNodeCount() <= 1) return true;
  // Once a scene has content, every vertex format gets its programs. Ones already built, such as
  // index 0, are skipped.
  for (int32_t i = 0; i < kSceneProgramCount; ++i) {
    if (!CreateVertexProgram(i)) {
      SetLastErrorText("Failed to create vertex shader (%d)!", i);
      return false;
    }
  }
  for (int32_t i = 0; i < kSceneProgramCount; ++i) {
    if (!CreatePixelProgram(i)) {
      SetLastErrorText("Failed to create pixel shader (%d)!", i);
      return false;
    }
  }
  // Optional: without it, frames without shadows use pixel program 3 itself.
  if (!mUnshadowedPixelProgram) CompileSceneUnshadowedPixelProgram(&mDevice, &mUnshadowedPixelProgram);
  // Optional too: without them every draw computes the full outputs.
  for (int32_t i = 1; i < kSceneProgramCount; ++i) {
    // Starts at 1, as VertexProgramForDraw does, so program 0 never gets a lean variant.
    if (!mLeanVertexPrograms[i]) CompileSceneLeanVertexProgram(&mDevice, i, &mLeanVertexPrograms[i]);
  }
  return true;
}

bool D3D11SceneRenderer::SelectVertexProgram(const VertexFormat& format, GpuProgram** program,
                                             GpuInputLayout** layout) const {
  // The format's index in the standard table chooses both the program and the layout. An unknown
  // format returns false and leaves the outputs untouched, and either output pointer may be null.
  int32_t index = FindStandardVertexFormat(format);
  if (index < 0) return false;
  if (program) *program = mVertexPrograms[index];
  if (layout) *layout = mInputLayouts[index];
  return true;
}

void D3D11SceneRenderer::Shutdown() {
  GpuRelease(mAxisVertexBuffer);
  GpuRelease(mGridVertexBuffer);
  GpuRelease(mTbPerSkin);
  GpuRelease(mCbPerMaterial);
  GpuRelease(mCbPerMesh);
  GpuRelease(mCbPerNode);
  GpuRelease(mCbPerUpdateLights);
  GpuRelease(mCbPerUpdateSettings);
  GpuRelease(mCbPerUpdateView);
  GpuRelease(mHullProgram);
  GpuRelease(mDomainProgram);
  mSpecialisedPrograms.Release();
  // mPassPixelProgram only points at a program held in another member, so it is cleared, not
  // released.
  mPassPixelProgram = nullptr;
  for (GpuProgram*& p : mPixelPrograms) GpuRelease(p);
  GpuRelease(mUnshadowedPixelProgram);
  for (int32_t i = 0; i < kSceneProgramCount; ++i) {
    GpuRelease(mInputLayouts[i]);
    GpuRelease(mVertexPrograms[i]);
    GpuRelease(mLeanVertexPrograms[i]);
  }
  GpuRelease(mBlendState);
  for (GpuSampler*& s : mSamplers) GpuRelease(s);
  for (GpuRasterizerState*& r : mRasterizerStates) GpuRelease(r);
  for (GpuDepthStencilState*& d : mDepthStates) GpuRelease(d);
  // The device is destroyed only when this renderer created it, and clearing mPipelineReady lets a
  // later Initialize build the pipeline again.
  if (OwnsDevice()) mDevice.Destroy();
  mPipelineReady = false;
}

// Frames draw only when the pipeline, the device and the back-buffer targets are all present.
// Between resize begin and end the targets are gone, so those frames are skipped.
bool D3D11SceneRenderer::IsReady() const {
  return mPipelineReady && mDevice.IsCreated() && mDevice.HasTargets();
}

void D3D11SceneRenderer::OnWindowEvent(const ViewerInputEvent& event) {
  if (!OwnsDevice() || !mDevice.IsCreated()) return;
  // Resize begin releases the targets and clears the bound state, so nothing still refers to the
  // swap chain buffers. Resize end stores the new size and the full-screen flag (the flag's low
  // byte) and rebuilds the targets through CreateDeviceAndTargets, which finds the device already
  // made.
  if (event.kind == kInputResizeBegin) {
    mDevice.ReleaseTargets();
    mDevice.GetContext().ClearState();
  } else if (event.kind == kInputResizeEnd) {
    GraphicsStartupDesc& desc = GetStartupDescRef();
    desc.viewport.width = static_cast<float>(event.size.width);
    desc.viewport.height = static_cast<float>(event.size.height);
    desc.fullScreen = (event.size.flag & 0xFF) != 0;
    CreateDeviceAndTargets();
  }
}

void D3D11SceneRenderer::BeginFrame() {
  if (!IsReady()) return;
  GpuContext& context = mDevice.GetContext();
  context.ClearState();
  // Clears the colour to mid grey and the depth to 1, the far value, so the first fragment at each
  // pixel passes the kLess test.
  context.ClearColor(0.5f, 0.5f, 0.5f, 1.0f);
  context.ClearDepthStencil(true, 1.0f, false, 0);
  const ViewOptions& options = GetViewOptions();
  CbPerUpdateSettings settings{};
  settings.gLightsEnabled = options.LightsEnable ? 1u : 0u;
  settings.gShadowsEnabled = options.ShadowsEnable ? 1u : 0u;
  // A map size of zero or less falls back to 1024, so the texel size is 1/1024 instead of a
  // division by zero; a size of 2048 gives 0.00048828125.
  settings.gShadowsTexelSize = 1.0f / static_cast<float>(options.ShadowMapSize > 0 ? options.ShadowMapSize : 1024);
  settings.gDeformationsEnabled = options.DeformationsEnable ? 1u : 0u;
  settings.gTessellationMode = options.TessellationMode;
  settings.gTessellationFactor = options.TessellationFactor;
  settings.gTessellationRange = options.TessellationRange;
  WriteBuffer(mCbPerUpdateSettings, sizeof(settings), &settings, &context);
  // The settings go to vertex slot b1; the view constants use b0 and the per-node constants b3.
  context.SetConstantBuffer(GpuStage::kVertex, 1, mCbPerUpdateSettings);
  for (int32_t i = 0; i < 3; ++i) context.SetSampler(i, mSamplers[i]);
  // Cube textures (reflection and image-based light) sample clamped; shadow maps compare.
  context.SetUnitSamplerSlot(10, 1);
  context.SetUnitSamplerSlot(14, 1);
  // Units 16 to 23 are the shadow maps that UpdateLights binds from slot 16 up, so they use the
  // comparison sampler.
  for (int32_t unit = 16; unit < 24; ++unit) context.SetUnitSamplerSlot(unit, 2);
}

void D3D11SceneRenderer::ClearDepth() {
  if (!IsReady()) return;
  mDevice.GetContext().ClearDepthStencil(true, 1.0f, false, 0);
}

void D3D11SceneRenderer::ClearTextureSlot(int32_t slot) {
  if (!mDevice.IsCreated()) return;
  // Slot 15 is the domain stage's displacement texture; the unit is the same in GL.
  mDevice.GetContext().SetTexture(slot, nullptr);
}

void D3D11SceneRenderer::BindMainTarget() {
  if (!mDevice.IsCreated()) return;
  GpuContext& context = mDevice.GetContext();
  context.SetRenderTarget(nullptr);
  const GraphicsViewport& v = GetStartupDesc().viewport;
  context.SetViewport(GpuViewport{v.x, v.y, v.width, v.height, v.minDepth, v.maxDepth});
}

void D3D11SceneRenderer::SetPass(int32_t pass) {
  // Only passes 0 to 4 are accepted. Anything else, or a missing device, is ignored without
  // changing the current pass.
  if (pass < 0 || pass > 4 || !mDevice.IsCreated()) return;
  SetCurrentPass(pass);
  GpuContext& context = mDevice.GetContext();
  mPassPixelProgram = nullptr;
  // The shadow pass and the wireframe colour read nothing of the surface; a shaded pass's
  // general program may read everything until a material chooses a specialised one.
  mSurfaceInputsRead = false;
  if (pass <= 1) {
    context.SetProgram(GpuStage::kPixel, nullptr);
  } else if (pass <= 3) {
    int32_t mode = GetViewOptions().ShadingMode;
    // Maps ShadingMode to a pixel program index: mode 0 uses program 4, and modes 1, 2 and 3 use
    // programs 1, 2 and 3. In mode 3, when the last UpdateLights bound no shadow maps, the
    // unshadowed variant is used if it compiled. Modes outside 0 to 3 leave the pixel program as
    // it was.
    static const int32_t kPixelByShading[4] = {4, 1, 2, 3};
    if (mode >= 0 && mode <= 3) {
      GpuProgram* program = mPixelPrograms[kPixelByShading[mode]];
      if (mode == 3 && mShadowEntries == 0 && mUnshadowedPixelProgram) program = mUnshadowedPixelProgram;
      context.SetProgram(GpuStage::kPixel, program);
      mPassPixelProgram = program;
      mSurfaceInputsRead = mode != 0;
    }
  } else {
    // Pass 4 draws line lists with program 0 and its layout. The hull and domain stages are
    // unbound so the lines do not pass through tessellation.
    context.SetTopology(GpuTopology::kLineList);
    context.SetInputLayout(mInputLayouts[0]);
    context.SetProgram(GpuStage::kVertex, mVertexPrograms[0]);
    context.SetProgram(GpuStage::kPixel, mPixelPrograms[0]);
    if (IsTessellationActive()) {
      context.SetProgram(GpuStage::kHull, nullptr);
      context.SetProgram(GpuStage::kDomain, nullptr);
    }
  }
}

void D3D11SceneRenderer::UpdateLights() {
  if (!mDevice.IsCreated()) return;
  GpuContext& context = mDevice.GetContext();
  ViewerCore* core = GetViewerCore();
  ZnxScene* scene = core ? core->GetScene() : nullptr;
  int32_t count = 0;
  if (scene && GetViewOptions().LightsEnable) count = scene->GetSourceObjectCount<ZnxLight>();
  // At most kMaxSceneLights lights are examined. Lights without a light display object, or that
  // are disabled, are skipped without taking a slot, so filled can end below count.
  if (count > kMaxSceneLights) count = kMaxSceneLights;
  // Type −1 ends the list. Setting it on slot 0 first terminates an empty list even when no light
  // gets filled.
  mLightConstants.gLights[0].Type = -1;
  int32_t filled = 0;
  // Shadow maps bind to texture slots from 16 up, one per shadowed light in list order;
  // mShadowEntries is their count.
  int32_t shadowSlot = 16;
  for (int32_t i = 0; i < count; ++i) {
    ZnxLight* light = scene->GetSourceObject<ZnxLight>(i);
    SceneDisplayObject* display = GetDisplayObject(light);
    if (!display || !display->IsLight()) continue;
    const LightRecord& record = static_cast<LightDisplayObject*>(display)->GetRecord();
    if (!record.enabled) continue;
    CbLight& entry = mLightConstants.gLights[filled++];
    ToFloat4(record.position, entry.Position);
    ToFloat4(record.color, entry.Color);
    ToFloat4(record.direction, entry.Direction);
    entry.Type = record.type;
    entry.Intensity = record.intensity;
    entry.Attenuation = record.attenuation;
    entry.Hotspot = record.hotspot;
    entry.Falloff = record.falloff;
    entry.UseShadow = (IsShadowsActive() && record.castsShadows) ? 1u : 0u;
    if (entry.UseShadow) {
      ToFloatMatrixTransposed(record.shadowMatrix, entry.ViewProjMatrix);
      context.SetTexture(shadowSlot++, static_cast<LightDisplayObject*>(display)->GetShadowMap());
    }
  }
  // A full list has no slot left for the −1 terminator, so none is written.
  if (filled < kMaxSceneLights) mLightConstants.gLights[filled].Type = -1;
  mShadowEntries = shadowSlot - 16;
  // The lights' feature bits are kept for BindMaterialPixelProgram, and mShadowEntries is kept for
  // SetPass and the program key. UpdateLights therefore runs before those in a frame for them to
  // see this frame's lights.
  mLightFeatures = PixelLightFeatures(mLightConstants, GetViewOptions().LightsEnable);
  WriteBuffer(mCbPerUpdateLights, sizeof(mLightConstants), &mLightConstants, &context);
  context.SetConstantBuffer(GpuStage::kPixel, 2, mCbPerUpdateLights);
}

void D3D11SceneRenderer::SetRasterizerState(int32_t index) {
  if (index < 0 || index > 4 || !mDevice.IsCreated()) return;
  mDevice.GetContext().SetRasterizerState(mRasterizerStates[index]);
}

void D3D11SceneRenderer::SetBlendEnabled(bool on) {
  if (!mDevice.IsCreated()) return;
  mDevice.GetContext().SetBlendState(on ? mBlendState : nullptr);
}

void D3D11SceneRenderer::SetDepthState(int32_t index) {
  if (index < 0 || index > 1 || !mDevice.IsCreated()) return;
  mDevice.GetContext().SetDepthStencilState(mDepthStates[index], 1);
}

void D3D11SceneRenderer::BindDefaultMaterial() {
  if (!mDevice.IsCreated()) return;
  GpuContext& context = mDevice.GetContext();
  CbPerMaterial material{};
  // The default material is an opaque grey (diffuse 0.4, opacity 1); every field not set here is
  // zero from value-initialisation.
  material.gAmbientGroundColor[3] = 1.0f;
  material.gAmbientSkyColor[3] = 1.0f;
  material.gDiffuseColor[0] = material.gDiffuseColor[1] = material.gDiffuseColor[2] = 0.4f;
  material.gDiffuseColor[3] = 1.0f;
  material.gOpacity = 1.0f;
  material.gShadowBias = 0.01f;
  material.gShadowMultiplier = 1.0f;
  WriteBuffer(mCbPerMaterial, sizeof(material), &material, &context);
  context.SetConstantBuffer(GpuStage::kPixel, 5, mCbPerMaterial);
  // The chosen program is cached in mDefaultMaterialChoice and reused while the key and the cache
  // generation stay the same.
  BindMaterialPixelProgram(PixelMaterialFeatures(material), mDefaultMaterialChoice);
}

void D3D11SceneRenderer::BindMaterialPixelProgram(uint32_t materialFeatures, PixelProgramChoice& choice) {
  const int32_t pass = GetCurrentPass();
  // Specialisation applies only when it is enabled, in shaded passes 2 and 3, and after SetPass
  // has chosen a general program; otherwise the program already bound stays.
  if (!mSpecialisePrograms || !mPassPixelProgram || pass < 2 || pass > 3 || !mDevice.IsCreated()) return;
  const uint32_t key = PixelProgramKey(GetViewOptions().ShadingMode, mShadowEntries > 0, materialFeatures | mLightFeatures);
  // A key of 0 returns without binding anything.
  if (key == 0) return;
  // The lookup is cached per material in choice. It runs again only when the key changes or the
  // program cache reports a new generation.
  if (key != choice.key || choice.generation != mSpecialisedPrograms.GetGeneration()) {
    choice.key = key;
    choice.generation = mSpecialisedPrograms.GetGeneration();
    choice.program = mSpecialisedPrograms.Find(&mDevice, key);
  }
  // A draw whose program could not be built takes the general one, which an earlier draw of
  // the pass may have replaced.
  mDevice.GetContext().SetProgram(GpuStage::kPixel, choice.program ? choice.program : mPassPixelProgram);
  // With a specialised program, surface inputs count as read only when the key's texture feature
  // bits (above its low three bits) are set. This flag decides whether VertexProgramForDraw may
  // pick a lean vertex program.
  mSurfaceInputsRead = !choice.program || ((key >> 3) & kPixelTextureFeatures) != 0;
}

GpuProgram* D3D11SceneRenderer::VertexProgramForDraw(GpuProgram* full, bool patches) const {
  // The lean variant is used only when specialisation is on, the bound pixel program reads no
  // surface inputs and the draw is not tessellated patches. The full program is matched by pointer
  // to find its format index.
  if (!mSpecialisePrograms || mSurfaceInputsRead || patches || !full) return full;
  for (int32_t i = 1; i < kSceneProgramCount; ++i) {
    if (mVertexPrograms[i] == full) return mLeanVertexPrograms[i] ? mLeanVertexPrograms[i] : full;
  }
  return full;
}

void D3D11SceneRenderer::Present() {
  if (!OwnsDevice()) return;
  ViewerCore* core = GetViewerCore();
  // Vertical sync is requested only when the startup description enables it and the scene is
  // ready.
  bool sync = GetStartupDesc().verticalSync && core && core->IsSceneReady();
  mDevice.Present(sync);
}

void D3D11SceneRenderer::DrawGrid() {
  if (!mGridVertexBuffer) return;
  GpuContext& context = mDevice.GetContext();
  CbPerNode node;
  // Grid vertices are already in world space, so the per-node world matrix (b3) is the identity.
  RendererIdentity(node.gWorldMatrix);
  WriteBuffer(mCbPerNode, sizeof(node), &node, &context);
  context.SetConstantBuffer(GpuStage::kVertex, 3, mCbPerNode);
  context.SetVertexBuffer(mGridVertexBuffer, kLineStride, 0);
  context.SetIndexBuffer(nullptr);
  const VertexData* grid = GetGridLines();
  context.Draw(grid ? grid->GetVertexCount() : 0, 0);
}

void D3D11SceneRenderer::DrawAxis() {
  if (!mAxisVertexBuffer) return;
  GpuContext& context = mDevice.GetContext();
  CbPerNode node;
  RendererIdentity(node.gWorldMatrix);
  WriteBuffer(mCbPerNode, sizeof(node), &node, &context);
  context.SetConstantBuffer(GpuStage::kVertex, 3, mCbPerNode);

  // Without a current camera display object, the tripod keeps the identity orientation with +Y up.
  ZnxAffineMatrix orientation;
  ZnxVector4 up(0, 1, 0, 0);
  ZnxCamera* camera = GetCamera();
  if (CameraDisplayObject* cameraDisplay = static_cast<CameraDisplayObject*>(
          camera ? FindDisplayObject(camera) : nullptr)) {
    orientation = cameraDisplay->GetOrientation();
    up = cameraDisplay->GetUp();
  }
  // The eye is the point (−100, 0, 0) carried by the camera's orientation, looking at the origin
  // with the camera's up, so the tripod turns with the main view.
  ZnxVector4 eye = orientation.MultiplyPoint(ZnxVector4(-100, 0, 0, 1));
  eye[3] = 1.0;
  ZnxMatrix view;
  view.SetLookTargetRightHanded(eye, ZnxVector4(0, 0, 0, 1), up);
  // x and y are scaled by 0.025, so before the divide by w, ±40 units reach the edges of the
  // tripod viewport.
  ZnxMatrix projection(0.025, 0, 0, 0, 0, 0.025, 0, 0, 0, 0, -1.0 / 999.0, 0, 0, 0, -1.0 / 999.0, 1);
  // The SDK composes right to left: the view applies first, then the projection.
  ZnxMatrix viewProjection = projection * view;
  CbPerUpdateView constants{};
  ToFloatMatrixTransposed(view.Data(), constants.gViewMatrix);
  ToFloatMatrixTransposed(projection.Data(), constants.gProjMatrix);
  ToFloatMatrixTransposed(viewProjection.Data(), constants.gViewProjMatrix);
  ToFloat4(eye.Data(), constants.gCameraPosition);
  constants.gCameraPosition[3] = 1.0f;
  // gViewportSize holds half the viewport size, as in CameraDrawable::Draw: 40 for the 80-pixel
  // tripod.
  constants.gViewportSize[0] = constants.gViewportSize[1] = kTripodSize / 2.0f;
  WriteBuffer(mCbPerUpdateView, sizeof(constants), &constants, &context);
  context.SetConstantBuffer(GpuStage::kVertex, 0, mCbPerUpdateView);

  const GraphicsViewport& main = GetStartupDesc().viewport;
  context.SetViewport(GpuViewport{0.0f, main.height - kTripodSize, static_cast<float>(kTripodSize),
                                  static_cast<float>(kTripodSize), 0.0f, 1.0f});
  context.SetVertexBuffer(mAxisVertexBuffer, kLineStride, 0);
  context.SetIndexBuffer(nullptr);
  const VertexData* axis = GetAxisLines();
  context.Draw(axis ? axis->GetVertexCount() : 0, 0);
  // Restores the main viewport so that later draws cover the whole window again.
  context.SetViewport(GpuViewport{main.x, main.y, main.width, main.height, main.minDepth, main.maxDepth});
}

bool D3D11SceneRenderer::ReadBack(void* destination, uint32_t width, uint32_t height) {
  // Fails while the targets are gone, as during a resize.
  if (!mDevice.HasTargets()) return false;
  return mDevice.ReadBack(destination, width, height);
}

SceneDisplayObject* D3D11SceneRenderer::GetDisplayObject(ZnxObject* object) {
  if (!object || !GetViewerCore()) return nullptr;
  // Created on the first request and found again through the object afterwards.
  if (HasDisplayObject(object)) return FindDisplayObject(object);
  SceneDisplayObject* created = CreateDisplayObjectByClass(object, GetViewerCore());
  // Classes the factory does not handle fall back to the base renderer's display object.
  if (!created) return SceneRenderer::GetDisplayObject(object);
  created->IsValid();
  return created;
}
